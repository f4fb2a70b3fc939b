/*
 * Decides which episode plays, what the main button says and which texts and links the page shows.
 * flattenSeriesEpisodes fixes the play order that nextEpisodeAfter walks and that
 * resumeEpisodeIndex expects in the list it is given. findProgressEntry and isFinished serve both
 * the label and the resume index, so the button and the episode that starts agree. Apart from the
 * compiled patterns, nothing is kept between calls.
 */
#include "app/browse/detail/detail_rules.h"

#include "app/catalog/lists/user_list_records.h"
#include "app/core/message_key.h"
#include "app/kit/links/external_links.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <map>

namespace tavelin {

QList<Episode> flattenSeriesEpisodes(const Series& series)
{
    // The map's keys put the seasons in ascending order whatever order they are stored in, so
    // seasons stored as 2, 1 play as 1, 2.
    std::map<std::int64_t, QList<Episode>> bySeason;
    for (const auto& [season, episodes] : series.seasonEpisodes) bySeason[season].append(episodes);
    QList<Episode> flat;
    for (auto& [season, episodes] : bySeason) {
        std::stable_sort(episodes.begin(), episodes.end(), [](const Episode& a, const Episode& b) { return a.episodeNumber < b.episodeNumber; });
        flat.append(episodes);
    }
    return flat;
}

std::optional<Episode> nextEpisodeAfter(const Series& series, const QString& episodeId)
{
    const QList<Episode> flat = flattenSeriesEpisodes(series);
    for (qsizetype i = 0; i < flat.size(); ++i) {
        // With a repeated id the first match decides, even when it is the last episode and the
        // answer is none.
        if (flat[i].id != episodeId) continue;
        if (i + 1 < flat.size()) return flat[i + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<WatchProgress> findProgressEntry(const ContinueWatchingState& state, const std::optional<QString>& id, StreamType type)
{
    if (!id || id->isEmpty()) return std::nullopt;
    const auto* loaded = state.as<ContinueWatchingLoaded>();
    if (!loaded) return std::nullopt;
    for (const WatchProgress& entry : loaded->items) {
        if (entry.streamType != type) continue;
        // An entry without a series id is compared by its stream id. In a series entry the stream
        // id names the episode, which is what the label and the resume index read from the result.
        if (entry.seriesId.value_or(entry.streamId) == *id) return entry;
    }
    return std::nullopt;
}

double progressFractionOf(const WatchProgress& entry)
{
    // Without this check 0 over 0 would be NaN, which clamping does not repair. With a total of
    // 3600, a position of 1800 gives 0.5 and one of 4000 gives 1.
    if (!entry.totalDuration || *entry.totalDuration == 0) return 0;
    return std::clamp(static_cast<double>(entry.duration) / static_cast<double>(*entry.totalDuration), 0.0, 1.0);
}

std::optional<double> episodeProgressFraction(const ContinueWatchingState& state, const QString& episodeId)
{
    const auto* loaded = state.as<ContinueWatchingLoaded>();
    if (!loaded) return std::nullopt;
    for (const WatchProgress& entry : loaded->items) {
        if (entry.streamType != StreamType::series || entry.streamId != episodeId) continue;
        // None instead of 0 lets the caller tell an unknown length from an episode that has just
        // begun.
        if (!entry.totalDuration || *entry.totalDuration == 0) return std::nullopt;
        return progressFractionOf(entry);
    }
    return std::nullopt;
}

bool isFinished(const WatchProgress& entry)
{
    // For a total of 3600 the limit is 3420: a position of 3420 counts as finished, 3419 does not.
    return entry.totalDuration && *entry.totalDuration > 0
        && static_cast<double>(entry.duration) >= 0.95 * static_cast<double>(*entry.totalDuration);
}

QString primaryActionLabelKey(const ContinueWatchingState& state, const std::optional<QString>& itemId, StreamType type,
    const std::optional<Series>& seriesDetails)
{
    const std::optional<WatchProgress> entry = findProgressEntry(state, itemId, type);
    if (!entry) return messageKey(u"detail_play");
    // Until the series details are there, a following episode cannot be looked up, so a saved
    // entry reads as resume.
    if (type != StreamType::series || !seriesDetails) return messageKey(u"detail_resume");
    if (!entry->totalDuration || *entry->totalDuration <= 0) return messageKey(u"detail_resume");
    if (isFinished(*entry) && nextEpisodeAfter(*seriesDetails, entry->streamId)) return messageKey(u"detail_next_episode");
    return messageKey(u"detail_resume");
}

std::optional<int> resumeEpisodeIndex(const QList<Episode>& episodes, const ContinueWatchingState& state, const std::optional<QString>& seriesId)
{
    const std::optional<WatchProgress> entry = findProgressEntry(state, seriesId, StreamType::series);
    if (!entry) return std::nullopt;
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        if (episodes[i].id != entry->streamId) continue;
        // A finished last episode has nothing after it and is returned itself. Of three episodes,
        // finishing index 1 gives 2, and finishing index 2 also gives 2.
        if (isFinished(*entry) && i + 1 < episodes.size()) return static_cast<int>(i + 1);
        return static_cast<int>(i);
    }
    return std::nullopt;
}

int firstEpisodeIndexOfSelectedSeason(const QList<Episode>& episodes, std::int64_t selectedSeason)
{
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        if (episodes[i].seasonNumber == selectedSeason) return static_cast<int>(i);
    }
    // Also returned for an empty list, so callers must rule that out before indexing.
    return 0;
}

std::optional<int> releaseYearOf(const QString& releaseDate)
{
    const QString trimmed = releaseDate.trimmed();
    if (trimmed.size() < 4) return std::nullopt;
    bool ok = false;
    // The flag is needed because a failed conversion also returns 0. "2024-05-01" gives 2024, "May
    // 2024" gives none.
    const int year = trimmed.left(4).toInt(&ok);
    if (!ok) return std::nullopt;
    return year;
}

QString categoryNameOf(const QString& categoryId, const std::optional<CatalogSnapshot>& snapshot, bool live)
{
    if (!snapshot) return QString();
    const QList<MediaCategory>& categories = live ? snapshot->liveCategories : snapshot->vodCategories;
    for (const MediaCategory& category : categories) {
        if (category.id == categoryId) return category.name;
    }
    return QString();
}

QString cleanChannelName(const QString& name)
{
    // Matched per code point: a character outside the basic plane goes whole,
    // never half a surrogate pair.
    static const QRegularExpression symbols(QStringLiteral(
        "[\\x{10000}-\\x{10FFFF}\\x{2600}-\\x{27BF}\\x{2B00}-\\x{2BFF}\\x{E000}-\\x{F8FF}\\x{FE0F}\\x{FFFD}\\x{200D}"
        "\\x{0250}-\\x{02FF}\\x{1D00}-\\x{1DBF}\\x{2070}-\\x{209F}]"));
    // The Unicode option makes \s match blanks outside ASCII too, such as the no-break space. A
    // single blank of any kind is left as it is.
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"), QRegularExpression::UseUnicodePropertiesOption);
    QString cleaned = name;
    // Symbols go first because removing one can leave two blanks side by side: "News ★ HD" becomes
    // "News", two blanks, "HD", and the next step joins them.
    cleaned.remove(symbols);
    cleaned.replace(blanks, QStringLiteral(" "));
    return cleaned.trimmed();
}

std::optional<QString> trailerUrlOf(const QString& trailer, const TrailerSite& site)
{
    const QString trimmed = trailer.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // The anchors demand exactly eleven characters from a set that needs no escaping in a query,
    // so the id can be appended to it unchanged.
    static const QRegularExpression videoId(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    if (videoId.match(trimmed).hasMatch()) {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(site.watchHost);
        url.setPath(QStringLiteral("/watch"));
        url.setQuery(QStringLiteral("v=") + trimmed);
        return url.toString(QUrl::FullyEncoded);
    }
    if (!isStoreLink(trimmed)) return std::nullopt;
    const QString host = QUrl(trimmed).host().toLower();
    const QString domain = site.mainDomain.toLower();
    if (host.isEmpty()) return std::nullopt;
    // The dot in front of the domain keeps the match on a label boundary: "m.youtube.com" passes,
    // "notyoutube.com" does not. Both sides are lowercased, but the link is returned with its own
    // spelling.
    if (host == site.shortLinkHost.toLower() || host == domain || host.endsWith(u'.' + domain)) return trimmed;
    return std::nullopt;
}

bool isFavorite(const FavoritesState& state, const std::optional<QString>& id, StreamType type)
{
    const auto* loaded = state.as<FavoritesLoaded>();
    // The key combines type and id, so the type passed must be the one the item was stored under.
    // A list that is not loaded, or an absent id, reads as not a favourite.
    return loaded && id && loaded->keys.contains(contentItemKey(type, *id));
}

bool isInWatchLater(const WatchLaterState& state, const std::optional<QString>& id, StreamType type)
{
    const auto* loaded = state.as<WatchLaterLoaded>();
    return loaded && id && loaded->keys.contains(contentItemKey(type, *id));
}

} // namespace tavelin
