#pragma once

#include "app/browse/content/item_list.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <variant>

namespace tavelin {

// One slide of the compact home's hero carousel.
struct HeroItem {
    std::variant<Movie, Series> item;
    QString contentType;
    QString labelKey;
    QString title;
    QString posterUrl;
    QString backdropUrl;
    QString description;
    QString genre;
    QString year;
};

// Whole days since 1970-01-01 UTC of a moment given in microseconds.
std::int64_t heroDayNumber(std::int64_t microsecondsSinceEpoch);

// Up to five titles worth a slide, shuffled by the day so that one day
// always shows the same ones in the same order: those of visible categories
// with a poster, the ones with a backdrop or a description first when there
// are at least three of them; none with fewer than three.
QList<HeroItem> pickHeroItems(const ItemList<Movie>& movies, const QList<MediaCategory>& categories, const QSet<QString>& hiddenCategoryIds,
    std::int64_t dayNumber);
QList<HeroItem> pickHeroItems(const ItemList<Series>& series, const QList<MediaCategory>& categories, const QSet<QString>& hiddenCategoryIds,
    std::int64_t dayNumber);

// The slides as the carousel view reads them: maps of labelKey, title,
// posterUrl, backdropUrl, description, genre and year.
QVariantList heroSlidesForView(const QList<HeroItem>& slides);

// Picks again only when the lists are other objects, the day has turned or
// the hidden categories have changed; one for movies and one for series.
template <class T>
class HeroPicker {
public:
    const QList<HeroItem>& pick(const ItemList<T>& items, const QList<MediaCategory>& categories, const QSet<QString>& hiddenCategoryIds,
        std::int64_t dayNumber)
    {
        const bool same = picked_ && items.isSameList(items_) && categories.isSharedWith(categories_) && dayNumber == day_
            && hiddenCategoryIds == hidden_;
        if (!same) {
            items_ = items;
            categories_ = categories;
            hidden_ = hiddenCategoryIds;
            day_ = dayNumber;
            result_ = pickHeroItems(items, categories, hiddenCategoryIds, dayNumber);
            picked_ = true;
        }
        return result_;
    }

private:
    bool picked_ = false;
    ItemList<T> items_;
    QList<MediaCategory> categories_;
    QSet<QString> hidden_;
    std::int64_t day_ = 0;
    QList<HeroItem> result_;
};

} // namespace tavelin
