/*
 * Chooses a day's spotlight titles and flattens them into maps for the view. Both pickHeroItems
 * overloads run the template pick, which filters the list, settles on a pool, shuffles it by day
 * and turns the front of it into HeroItem values. The overloaded helpers hide where movie and
 * series fields differ, so pick itself names neither. Nothing is remembered between calls: the
 * same lists, hidden set and day give the same slides.
 */
#include "app/browse/hero/hero_items.h"

#include "app/core/message_key.h"

#include <QRegularExpression>

#include <random>

namespace tavelin {
namespace {

constexpr qsizetype kSlides = 5;
constexpr qsizetype kLeast = 3;
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

QString firstYear(const QString& releaseDate)
{
    // Takes the first run of four digits wherever it stands: "2019-05-01" gives "2019", and text
    // without such a run gives an empty string.
    static const QRegularExpression fourDigits(QStringLiteral("\\d{4}"));
    return fourDigits.match(releaseDate).captured();
}

QString categoryName(const QList<MediaCategory>& categories, const QString& id)
{
    for (const MediaCategory& category : categories) {
        if (category.id == id) return category.name;
    }
    return {};
}

bool hasPoster(const Movie& movie) { return !movie.cover.isEmpty() || !movie.coverBig.isEmpty(); }
bool hasPoster(const Series& series) { return !series.cover.isEmpty(); }
QString posterOf(const Movie& movie) { return movie.coverBig.isEmpty() ? movie.cover : movie.coverBig; }
QString posterOf(const Series& series) { return series.cover; }

template <class T>
bool isPreferred(const T& item)
{
    // A backdrop path can be set and still be empty, so both are tested before it counts.
    return (item.backdropPath && !item.backdropPath->isEmpty()) || !item.description.isEmpty();
}

HeroItem slideOf(const Movie& movie, const QString& genre)
{
    return {movie, QStringLiteral("movie"), messageKey(u"search_content_movie"), movie.name, posterOf(movie), movie.backdropPath.value_or(QString()),
        movie.description, genre, firstYear(movie.releaseDate)};
}

HeroItem slideOf(const Series& series, const QString& genre)
{
    return {series, QStringLiteral("series"), messageKey(u"search_content_series"), series.name, posterOf(series),
        series.backdropPath.value_or(QString()), series.description, genre, firstYear(series.releaseDate)};
}

template <class T>
QList<HeroItem> pick(const ItemList<T>& items, const QList<MediaCategory>& categories, const QSet<QString>& hidden, std::int64_t day)
{
    std::vector<const T*> candidates;
    std::vector<const T*> preferred;
    for (const T* item : items) {
        if (hidden.contains(item->categoryId) || !hasPoster(*item)) continue;
        candidates.push_back(item);
        if (isPreferred(*item)) preferred.push_back(item);
    }
    // The pools are never mixed: with 3 preferred among 40 candidates only those 3 become slides,
    // while with 2 preferred all 40 compete.
    std::vector<const T*>& chosen = static_cast<qsizetype>(preferred.size()) >= kLeast ? preferred : candidates;
    // Also protects the shuffle below, where size() - 1 on an empty vector would wrap to a huge
    // index.
    if (static_cast<qsizetype>(chosen.size()) < kLeast) return {};

    // Fisher-Yates over a generator seeded with the day: one order per day.
    std::mt19937_64 generator(static_cast<std::uint64_t>(day));
    // The standard fixes the output of mt19937_64 but not that of its distributions, so the plain
    // modulo keeps a day's order the same on every standard library.
    for (std::size_t i = chosen.size() - 1; i > 0; --i) std::swap(chosen[i], chosen[generator() % (i + 1)]);

    QList<HeroItem> slides;
    for (std::size_t i = 0; i < chosen.size() && slides.size() < kSlides; ++i) {
        const T& item = *chosen[i];
        slides.append(slideOf(item, item.genre.isEmpty() ? categoryName(categories, item.categoryId) : item.genre));
    }
    return slides;
}

} // namespace

QVariantList heroSlidesForView(const QList<HeroItem>& slides)
{
    QVariantList view;
    for (const HeroItem& slide : slides) {
        view.append(QVariantMap{{QStringLiteral("contentType"), slide.contentType}, {QStringLiteral("labelKey"), slide.labelKey},
            {QStringLiteral("title"), slide.title}, {QStringLiteral("posterUrl"), slide.posterUrl}, {QStringLiteral("backdropUrl"), slide.backdropUrl},
            {QStringLiteral("description"), slide.description}, {QStringLiteral("genre"), slide.genre}, {QStringLiteral("year"), slide.year}});
    }
    return view;
}

std::int64_t heroDayNumber(std::int64_t microsecondsSinceEpoch)
{
    // Rounded down, also before 1970.
    const std::int64_t day = microsecondsSinceEpoch / kMicrosPerDay;
    // Division truncates toward zero, so -1 microsecond gives day 0 with remainder -1 and is moved
    // to day -1; exactly one day before the epoch has remainder 0 and stays at -1.
    return microsecondsSinceEpoch % kMicrosPerDay < 0 ? day - 1 : day;
}

QList<HeroItem> pickHeroItems(const ItemList<Movie>& movies, const QList<MediaCategory>& categories, const QSet<QString>& hiddenCategoryIds,
    std::int64_t dayNumber)
{
    return pick(movies, categories, hiddenCategoryIds, dayNumber);
}

QList<HeroItem> pickHeroItems(const ItemList<Series>& series, const QList<MediaCategory>& categories, const QSet<QString>& hiddenCategoryIds,
    std::int64_t dayNumber)
{
    return pick(series, categories, hiddenCategoryIds, dayNumber);
}

} // namespace tavelin
