#pragma once

#include "app/browse/detail/content_detail_params.h"
#include "app/browse/detail/content_details_model.h"
#include "app/catalog/lists/user_list_records.h"
#include "app/content/records/epg_data.h"
#include "app/core/instant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin {

// What the hero of the detail page shows. Movie and series fields come from
// the loaded details when there are some, else from the route's item.
struct DetailHeroData {
    QString title;
    QString description;
    QString cast;
    // Empty while a film or series without a backdrop still loads, so the
    // poster does not flash up before the real backdrop arrives.
    QString backdropUrl;
    QString posterUrl;
    QStringList metaItems;
    std::optional<double> rating;
    bool isLive = false;

    bool operator==(const DetailHeroData&) const = default;
};

DetailHeroData buildDetailHeroData(const ContentDetailParams& params, const ContentDetailsState& state);

// The header image of the compact page: the details' backdrop, else the
// route item's, else nothing while the details load, else the poster.
QString compactHeaderUrl(const ContentDetailParams& params, const ContentDetailsState& state);
// The compact header fades out over the first 200 px the body scrolls.
double compactHeaderOpacity(double scrollOffset);

// The year of a release date for the hero: the first four characters of the
// trimmed text when they are a number, else empty.
QString heroYearText(const QString& releaseDate);

// The hero's height for the window's height: 62 % of it, kept within 420..620.
int detailHeroHeight(double windowHeight);

// The episode grid's layout for the width it has.
struct EpisodeGridMetrics {
    int columns = 2;
    double tileWidth = 0;
    double rowHeight = 0;
    // Between tiles, both ways.
    static constexpr double kSpacing = 16;
};
EpisodeGridMetrics episodeGridMetrics(double width);

// The compact page's schedule: the programmes that start after now and
// before now + 24 hours, earliest first; the one on now is not among them.
QList<EpgProgram> programmesOfTheNextDay(const QList<EpgProgram>& programmes, const Instant& now);

// "HH:mm" in local time.
QString formatClockTime(const Instant& time);
// "HH:mm - HH:mm", only the start without an end, empty without a start.
QString scheduleTimeText(const EpgProgram& programme);

// The whole minutes left of an entry with a total (halves rounded away from
// zero), never below 0.
int minutesLeftOf(const WatchProgress& entry);

} // namespace tavelin
