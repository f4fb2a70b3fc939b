/*
 * Turns the route's item and the model's state into what the detail page displays: hero texts and
 * pictures, layout sizes, and programme and progress times. The functions hold no state and change
 * none of their arguments, so they can be called again on each update. Where both exist, loaded
 * details take precedence over the route's item, and a fallback picture is held back while details
 * are still loading.
 */
#include "app/browse/detail/detail_page_rules.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace tavelin {
namespace {

QString nonEmptyOr(const std::optional<QString>& value, const QString& otherwise)
{
    return value && !value->isEmpty() ? *value : otherwise;
}

// The backdrop, else nothing while the details are still on their way, else
// the poster.
QString backdropOf(const std::optional<QString>& backdropPath, bool stillLoading, const QString& posterUrl)
{
    if (backdropPath && !backdropPath->isEmpty()) return *backdropPath;
    return stillLoading ? QString() : posterUrl;
}

} // namespace

// Reads the first four characters as a number: "1999-03-31" gives "1999", while "31.03.1999" gives
// an empty text because "31.0" is no whole number.
QString heroYearText(const QString& releaseDate)
{
    const QString trimmed = releaseDate.trimmed();
    if (trimmed.size() < 4) return QString();
    bool ok = false;
    const int year = trimmed.left(4).toInt(&ok);
    return ok ? QString::number(year) : QString();
}

DetailHeroData buildDetailHeroData(const ContentDetailParams& params, const ContentDetailsState& state)
{
    DetailHeroData hero;
    if (const auto* routeMovie = std::get_if<Movie>(&params.item)) {
        const Movie& movie = state.movieDetails ? *state.movieDetails : *routeMovie;
        // True only while details may still bring a backdrop. After a failed load it is false, and
        // the poster is used instead.
        const bool stillLoading = !state.movieDetails && state.isLoading;
        hero.title = movie.name;
        hero.description = movie.description;
        hero.cast = movie.cast.isEmpty() ? movie.actors : movie.cast;
        hero.posterUrl = movie.coverBig.isEmpty() ? movie.cover : movie.coverBig;
        hero.backdropUrl = backdropOf(movie.backdropPath, stillLoading, hero.posterUrl);
        // Unknown values stay in the list as empty texts, so its positions are fixed.
        hero.metaItems = {heroYearText(movie.releaseDate), movie.genre, movie.director};
        hero.rating = movie.rating;
    } else if (const auto* routeSeries = std::get_if<Series>(&params.item)) {
        const Series& series = state.seriesDetails ? *state.seriesDetails : *routeSeries;
        const bool stillLoading = !state.seriesDetails && state.isLoading;
        hero.title = series.name;
        hero.description = series.description;
        hero.cast = series.cast;
        hero.posterUrl = series.cover;
        hero.backdropUrl = backdropOf(series.backdropPath, stillLoading, hero.posterUrl);
        hero.metaItems = {heroYearText(series.releaseDate), series.genre, series.director};
        hero.rating = series.rating;
    } else if (const auto* channel = std::get_if<LiveStream>(&params.item)) {
        hero.title = nonEmptyOr(channel->displayName, channel->name);
        hero.description = channel->description.value_or(QString());
        hero.posterUrl = channel->iconUrl.value_or(QString());
        // A channel has no separate backdrop, so its icon serves for both pictures.
        hero.backdropUrl = hero.posterUrl;
        hero.metaItems = {channel->language.value_or(QString())};
        hero.isLive = true;
    }
    return hero;
}

QString compactHeaderUrl(const ContentDetailParams& params, const ContentDetailsState& state)
{
    std::optional<QString> fromDetails;
    std::optional<QString> fromRoute;
    if (const auto* routeMovie = std::get_if<Movie>(&params.item)) {
        if (state.movieDetails) fromDetails = state.movieDetails->backdropPath;
        fromRoute = routeMovie->backdropPath;
    } else if (const auto* routeSeries = std::get_if<Series>(&params.item)) {
        if (state.seriesDetails) fromDetails = state.seriesDetails->backdropPath;
        fromRoute = routeSeries->backdropPath;
    }
    // The header looks at the details' backdrop first and then at the route's, whereas the hero
    // takes one source as a whole. The poster comes last, once loading is over.
    if (fromDetails && !fromDetails->isEmpty()) return *fromDetails;
    const bool stillLoading = !state.movieDetails && !state.seriesDetails && state.isLoading;
    return backdropOf(fromRoute, stillLoading, buildDetailHeroData(params, state).posterUrl);
}

// Fades in proportion to the scrolling: offset 50 gives 0.75, and 200 or more gives 0. The clamp
// also keeps a negative offset from overscrolling at 1.
double compactHeaderOpacity(double scrollOffset)
{
    return std::clamp(1.0 - scrollOffset / 200.0, 0.0, 1.0);
}

// A window 900 high gives 558. At 600 the share would be 372 and is raised to 420; at 1200 it
// would be 744 and is cut to 620.
int detailHeroHeight(double windowHeight)
{
    return static_cast<int>(std::lround(std::clamp(0.62 * windowHeight, 420.0, 620.0)));
}

EpisodeGridMetrics episodeGridMetrics(double width)
{
    EpisodeGridMetrics metrics;
    const double spacing = EpisodeGridMetrics::kSpacing;
    const double target = width < 700 ? 260 : (width < 1100 ? 300 : 340);
    // One spacing is added to the width because n tiles have only n - 1 gaps. If the spacing were
    // 20, width 1000 would give 1020 / 320, rounded to 3 columns. There are at least two columns,
    // also for a width of zero.
    metrics.columns = width > 0 ? std::max(2, static_cast<int>(std::lround((width + spacing) / (target + spacing)))) : 2;
    // The tiles share exactly what the gaps leave, so a row fills the width; the target only
    // decides the column count. Very small widths give 0, not a negative size.
    metrics.tileWidth = std::max(0.0, (width - spacing * (metrics.columns - 1)) / metrics.columns);
    metrics.rowHeight = metrics.tileWidth * 9 / 16 + 52;
    return metrics;
}

QList<EpgProgram> programmesOfTheNextDay(const QList<EpgProgram>& programmes, const Instant& now)
{
    const Instant horizon = now.addSeconds(24 * 3600);
    QList<EpgProgram> coming;
    for (const EpgProgram& programme : programmes) {
        // Both bounds are strict: a programme already running, or one starting exactly 24 hours
        // from now, is left out.
        if (programme.startTime && programme.startTime->isAfter(now) && programme.startTime->isBefore(horizon)) coming.append(programme);
    }
    // The comparison may dereference the start times because the loop kept only programmes that
    // have one. Programmes with equal starts stay in their given order.
    std::stable_sort(coming.begin(), coming.end(), [](const EpgProgram& a, const EpgProgram& b) { return a.startTime->isBefore(*b.startTime); });
    return coming;
}

// Shows the time in the device's time zone, on a 24-hour clock.
QString formatClockTime(const Instant& time)
{
    return QDateTime::fromMSecsSinceEpoch(time.millisecondsSinceEpoch()).toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString scheduleTimeText(const EpgProgram& programme)
{
    if (!programme.startTime) return QString();
    if (!programme.endTime) return formatClockTime(*programme.startTime);
    return formatClockTime(*programme.startTime) + QStringLiteral(" - ") + formatClockTime(*programme.endTime);
}

int minutesLeftOf(const WatchProgress& entry)
{
    if (!entry.totalDuration) return 0;
    // Both durations are in seconds: 5400 in total with 3000 watched leaves 2400, shown as 40
    // minutes. Progress beyond the total would be negative and becomes 0 below.
    const double minutes = std::round(static_cast<double>(*entry.totalDuration - entry.duration) / 60.0);
    return std::max(0, static_cast<int>(minutes));
}

} // namespace tavelin
