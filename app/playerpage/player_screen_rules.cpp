/*
 * Pure rules behind the player screen: when to offer or start the next episode, how labels and
 * times read, and what a hand-over to another device carries. Nothing here keeps state between
 * calls; the up-next memory lives in the flags the caller passes in, which are cleared here but
 * never set. Each result depends on the arguments alone, so the up-next decision can be repeated
 * on every playback update.
 */
#include "app/playerpage/player_screen_rules.h"

#include "app/player/tracks/track_language.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavelin {
namespace {

// Shorter episodes get no card near their end; a duration of zero, as when none is known yet,
// falls in this group too.
constexpr Micros kShortEpisode{300'000'000};
constexpr Micros kCardFrom{60'000'000};
constexpr Micros kCountdownFrom{10'000'000};
constexpr Micros kNewItemBefore{3'000'000};

UpNextDecision hide() { return {NextEpisodeStep::hide, std::nullopt, 0}; }
UpNextDecision keep() { return {NextEpisodeStep::keep, std::nullopt, 0}; }
UpNextDecision advance() { return {NextEpisodeStep::advance, std::nullopt, 0}; }

} // namespace

// The order of the checks matters: an error hides the offer before any flag is touched, so a
// dismissal survives it, while an ineligible item forgets it.
UpNextDecision decideUpNext(const UpNextInput& input, UpNextFlags& flags)
{
    if (input.hasError) return hide();
    if (!input.eligible) {
        flags.reset();
        return hide();
    }
    // The first seconds of an item: whatever was chosen belonged to the one before.
    if (!input.completed && input.position < kNewItemBefore) flags.reset();
    if (input.duration < kShortEpisode) {
        // Either flag blocks a second fallback, since completion may be reported on several
        // updates in a row.
        if (input.completed && !flags.advanced && !flags.dismissed) return {NextEpisodeStep::startFallback, std::nullopt, 0};
        return keep();
    }
    if (input.completed) return advance();
    const Micros remaining = input.duration - input.position;
    if (remaining <= Micros(0)) return advance();
    if (remaining > kCardFrom) {
        // Seeking back out of the last minute makes the offer new again.
        flags.reset();
        return hide();
    }
    // Keeping leaves the caller's present stage alone, so a dismissed card does not return while
    // the position stays in the last minute.
    if (flags.dismissed || flags.advanced) return keep();
    if (remaining <= kCountdownFrom) {
        const int seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(remaining).count());
        // Truncation could give 0 in the final second, hence the lower bound: 9.4 s left shows 9,
        // 0.4 s shows 1.
        return {NextEpisodeStep::show, NextEpisodeStage::countdown, std::clamp(seconds, 1, 10)};
    }
    return {NextEpisodeStep::show, NextEpisodeStage::compact, 0};
}

QString episodeLabel(const PlayerQueueItem* item, const QString& collectionTitle)
{
    if (!item) return QString();
    if (!item->subtitle.isEmpty()) return item->subtitle;
    if (!item->season || !item->episode) return QString();
    const QString base = QStringLiteral("S%1E%2").arg(*item->season).arg(*item->episode);
    const QString title = item->title.trimmed();
    // A title that only repeats the collection's name would add nothing to the number.
    if (title.isEmpty() || title == collectionTitle) return base;
    static const QRegularExpression numbered(QStringLiteral("[Ss]\\s*(\\d{1,3})\\s*[ ._\\-xX]*[Ee]\\s*(\\d{1,3})"));
    const QRegularExpressionMatch match = numbered.match(title);
    // Comparing as numbers ignores leading zeros: for season 1, episode 2, "S01E02 Pilot" is
    // returned unchanged, while plain "Pilot" becomes "S1E2 · Pilot".
    if (match.hasMatch() && match.captured(1).toLongLong() == *item->season && match.captured(2).toLongLong() == *item->episode) return title;
    return base + QStringLiteral(" · ") + title;
}

QString formatPlaybackTime(Micros duration)
{
    // Negative durations count as zero. 3725 s gives "1:02:05" and 65 s gives "01:05"; hours
    // appear only from one hour on.
    const std::int64_t totalSeconds = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const std::int64_t hours = totalSeconds / 3600;
    const std::int64_t wholeMinutes = totalSeconds / 60;
    const std::int64_t minutes = wholeMinutes - hours * 60;
    const std::int64_t seconds = totalSeconds - wholeMinutes * 60;
    const auto twoDigits = [](std::int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours >= 1) return QString::number(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds);
    return twoDigits(minutes) + u':' + twoDigits(seconds);
}

// Searches through videoFitName, so both directions share one spelling; an unknown or empty name
// falls back to contain.
VideoFit videoFitFromName(const QString& name)
{
    for (VideoFit fit : {VideoFit::contain, VideoFit::cover, VideoFit::fill, VideoFit::fitWidth, VideoFit::fitHeight}) {
        if (videoFitName(fit) == name) return fit;
    }
    return VideoFit::contain;
}

QString videoFitName(VideoFit fit)
{
    switch (fit) {
    case VideoFit::contain: return QStringLiteral("contain");
    case VideoFit::cover: return QStringLiteral("cover");
    case VideoFit::fill: return QStringLiteral("fill");
    case VideoFit::fitWidth: return QStringLiteral("fitWidth");
    case VideoFit::fitHeight: return QStringLiteral("fitHeight");
    }
    return QStringLiteral("contain");
}

// Yields nothing unless the page arguments, account and item are present, the content type is
// recognised and the item has an id.
std::optional<RemotePlayPayload> buildHandOverPayload(const HandOverInput& input)
{
    if (!input.params || !input.account || !input.item) return std::nullopt;
    const std::optional<RemotePlayContentType> type = remotePlayContentTypeFrom(input.params->contentType);
    if (!type || input.item->id.isEmpty()) return std::nullopt;
    RemotePlayPayload payload;
    payload.type = *type;
    payload.accountId = input.account->id();
    payload.streamId = input.item->id;
    if (*type == RemotePlayContentType::series) payload.seriesId = input.params->seriesId;
    payload.containerExtension = input.item->containerExtension;
    payload.seasonNumber = input.item->season;
    payload.episodeNumber = input.item->episode;
    payload.title = input.title;
    if (input.account->endpoint().sourceType() == AccountSourceType::m3u) payload.channelKey = input.item->guideChannelId;
    // Live content has no position to resume, and a start at zero is left unset.
    if (*type != RemotePlayContentType::live && input.position > Micros(0)) {
        payload.startPosition = std::chrono::duration_cast<std::chrono::milliseconds>(input.position);
    }
    payload.wasPlaying = input.playing;
    payload.audioLanguage = trackLanguageCode(input.audio);
    // Switched-off subtitles are sent as an explicit flag, which keeps them distinct from a track
    // whose language is unknown.
    const bool subtitlesOff = input.subtitle.id == MediaTrack::kNoId;
    if (!subtitlesOff) payload.subtitleLanguage = trackLanguageCode(input.subtitle);
    payload.subtitlesOff = subtitlesOff;
    return payload;
}

} // namespace tavelin
