#pragma once

#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/content/records/catalog_snapshot.h"
#include "app/content/records/series.h"
#include "app/content/records/stream_type.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavelin {

// The rules of the detail screen that decide what plays and what the page
// shows: pure functions over the records and the user-list states.

// The seasons in ascending order, each season's episodes by episode number
// (equal numbers keep their stored order), all in one list: the order the
// episodes play in.
QList<Episode> flattenSeriesEpisodes(const Series& series);
// The episode after the one with this id in the flattened order; none when
// that episode is missing or last.
std::optional<Episode> nextEpisodeAfter(const Series& series, const QString& episodeId);

// The first entry (newest first) of the loaded list for this id: a series
// entry by its series id, any other by its stream id. None when the id is
// absent or empty or the list is not loaded.
std::optional<WatchProgress> findProgressEntry(const ContinueWatchingState& state, const std::optional<QString>& id, StreamType type);
// Position over total, clamped to 0..1; 0 without a total.
double progressFractionOf(const WatchProgress& entry);
// The progress of one episode: its series entry, when it has a total.
std::optional<double> episodeProgressFraction(const ContinueWatchingState& state, const QString& episodeId);
// An entry is finished at 95 % of a known total.
bool isFinished(const WatchProgress& entry);

// "detail_play", "detail_resume" or "detail_next_episode".
QString primaryActionLabelKey(const ContinueWatchingState& state, const std::optional<QString>& itemId, StreamType type,
    const std::optional<Series>& seriesDetails);
// The index in the flattened episodes at which the series resumes: the
// entry's episode, or the one after it when the entry is finished and another
// follows. None without an entry or when its episode is not in the list.
std::optional<int> resumeEpisodeIndex(const QList<Episode>& episodes, const ContinueWatchingState& state, const std::optional<QString>& seriesId);
// The index of the first episode of the season; 0 when it has none.
int firstEpisodeIndexOfSelectedSeason(const QList<Episode>& episodes, std::int64_t selectedSeason);

// The first four characters of the trimmed date as a year; none for a
// shorter text or one that does not start with a number.
std::optional<int> releaseYearOf(const QString& releaseDate);
// The name of the category in the snapshot's live or movie categories;
// empty without a snapshot or when none has that id.
QString categoryNameOf(const QString& categoryId, const std::optional<CatalogSnapshot>& snapshot, bool live);
// A channel name for display: emoji, pictographs, private-use and
// replacement characters, joiners and phonetic and super- or subscript
// letters removed, runs of blanks made one, no blanks at the ends.
QString cleanChannelName(const QString& name);

// Where trailers are watched. The watch host is a subdomain of the main domain.
struct TrailerSite {
    QString watchHost = QStringLiteral("www.youtube.com");
    QString mainDomain = QStringLiteral("youtube.com");
    QString shortLinkHost = QStringLiteral("youtu.be");
};
// A trailer field as a link: a bare video id becomes the site's watch
// address; a secure link to the site itself is kept; anything else is none,
// so a detail page never opens an arbitrary address from a provider.
std::optional<QString> trailerUrlOf(const QString& trailer, const TrailerSite& site = TrailerSite());

bool isFavorite(const FavoritesState& state, const std::optional<QString>& id, StreamType type);
bool isInWatchLater(const WatchLaterState& state, const std::optional<QString>& id, StreamType type);

} // namespace tavelin
