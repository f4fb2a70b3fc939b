/*
 * Routes a request for one channel's guide by the account's source type and turns the programmes
 * that come back into one EpgData filed under the channel's guide key. Playlist and portal
 * accounts are answered straight from their services, while the remaining kind goes through a
 * cache read, a chain of provider queries in askPanel and a cache write. isCachedEpgValid decides
 * whether that chain runs at all, and hasUsableProgramme decides after each stage whether the next
 * one is needed.
 */
#include "app/catalog/guide/epg_loader.h"

#include "app/catalog/guide/guide_cache_box.h"
#include "app/catalog/guide/playlist_guide_service.h"
#include "app/catalog/records/xtream_guide_records.h"
#include "app/core/errors.h"
#include "app/core/redaction.h"
#include "app/sources/stalker/stalker_portal_client.h"
#include "app/sources/xtream/xtream_client_cache.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("EpgLoader");

// The guide key becomes channelId, which is also the key the cache writes under, so a later read
// with the same guide key finds the entry. hasEpgData has to be set before the list is moved away.
EpgData guideOf(const EpgChannelRef& channel, QList<EpgProgram> programmes)
{
    EpgData data;
    data.channelId = channel.guideKey;
    data.channelName = channel.channelName.value_or(QString());
    data.hasEpgData = !programmes.isEmpty();
    data.programs = std::move(programmes);
    return data;
}

} // namespace

EpgChannelRef EpgChannelRef::fromLiveStream(const LiveStream& stream)
{
    EpgChannelRef channel;
    bool numeric = false;
    // A missing id becomes an empty string, which does not parse and so ends as 0, just as "abc"
    // does; "4711" gives 4711.
    const std::int64_t id = stream.streamId.value_or(QString()).toLongLong(&numeric);
    channel.streamId = numeric ? id : 0;
    // An empty guide id counts as missing; otherwise channels without one would share the empty
    // key.
    if (stream.channelId && !stream.channelId->isEmpty()) {
        channel.guideKey = *stream.channelId;
    } else {
        channel.guideKey = stream.streamId.value_or(QStringLiteral("0"));
    }
    channel.channelName = stream.displayName ? stream.displayName : std::optional<QString>(stream.name);
    return channel;
}

bool hasUsableProgramme(const QList<EpgProgram>& programmes, const Instant& now)
{
    for (const EpgProgram& programme : programmes) {
        std::optional<Instant> end = programme.endTime;
        // A programme that starts at 20:00 without an end counts as ending at 20:30. The test
        // below is strict, so at exactly 20:30 it no longer counts.
        if (!end && programme.startTime) end = programme.startTime->addMicroseconds(EpgLoader::kAssumedDurationMicros);
        if (end && end->isAfter(now)) return true;
    }
    return false;
}

bool isCachedEpgValid(const CachedEpgData& entry, const Instant& now)
{
    const QList<EpgProgram>& programmes = entry.epgData.programs;
    if (!programmes.isEmpty()) {
        // Later programmes do not keep the entry alive: with ends at 20:00 and 21:00 it is used at
        // 20:00 and stale at 20:01, so a guide is fetched anew once its first programme is over.
        const std::optional<Instant>& end = programmes.first().endTime;
        return end && !end->isBefore(now);
    }
    // The limit itself is already stale: an empty entry is used at 9:59 minutes of age and asked
    // for again at 10:00.
    return now.microsecondsSince(entry.cachedAt) < EpgLoader::kEmptyEntryMicros;
}

EpgLoader::EpgLoader(std::shared_ptr<XtreamClientProvider> clients, std::shared_ptr<GuideCacheBox> cache, std::shared_ptr<PlaylistGuideService> guides,
    std::shared_ptr<StalkerPortalClient> portals, CachedChannelIds cachedChannelIds, std::function<QString()> uncategorizedLabel,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock)
    : clients_(std::move(clients)), cache_(std::move(cache)), guides_(std::move(guides)), portals_(std::move(portals)),
      cachedChannelIds_(std::move(cachedChannelIds)), uncategorizedLabel_(std::move(uncategorizedLabel)), logger_(std::move(logger)),
      clock_(std::move(clock))
{
}

QCoro::Task<Result<EpgData>> EpgLoader::loadEpg(ProviderEndpoint endpoint, EpgChannelRef channel)
{
    // This branch stays outside the try block because playlistGuide catches its own errors and
    // answers with an empty guide.
    if (endpoint.sourceType() == AccountSourceType::m3u) {
        auto loading = playlistGuide(std::move(endpoint), std::move(channel));
        co_return co_await loading;
    }
    // Either a branch below or the handler fills this, so it holds a value when it is dereferenced
    // at the end.
    std::optional<Result<EpgData>> result;
    try {
        if (endpoint.sourceType() == AccountSourceType::stalker) {
            auto loading = portalGuide(std::move(endpoint), channel);
            result.emplace(co_await loading);
        } else {
            auto loading = panelGuide(std::move(endpoint), channel);
            result.emplace(co_await loading);
        }
    } catch (...) {
        // The exception text becomes part of the message the caller receives, so it is passed
        // through the redaction first.
        result.emplace(Result<EpgData>::failure(
            Failure(kFailureLabel + QStringLiteral(": ") + redactSensitiveText(describeException(std::current_exception())))));
    }
    co_return std::move(*result);
}

QCoro::Task<Result<EpgData>> EpgLoader::playlistGuide(ProviderEndpoint endpoint, EpgChannelRef channel)
{
    try {
        const QString accountKey = endpoint.accountKey();
        auto loadingPlaylist = guides_->playlistFor(accountKey, uncategorizedLabel_(), endpoint.url());
        // The playlist itself is not used here. It is awaited so that loading has finished before
        // the guide is looked up under the same account key.
        co_await loadingPlaylist;
        auto lookingUp = guides_->playlistGuideProgrammes(accountKey, channel.guideKey);
        QList<EpgProgram> programmes = co_await lookingUp;
        co_return Result<EpgData>::success(guideOf(channel, std::move(programmes)));
    } catch (...) {
        logger_->logError(QStringLiteral("[M3U] EPG lookup failed: ") + describeException(std::current_exception()), kTag);
    }
    // Reached only after a logged error; the caller sees a success with hasEpgData false.
    co_return Result<EpgData>::success(guideOf(channel, {}));
}

QCoro::Task<Result<EpgData>> EpgLoader::portalGuide(ProviderEndpoint endpoint, EpgChannelRef channel)
{
    // A stream id of 0 stands for a missing or non-numeric id, so the portal is then asked with
    // the guide key instead.
    const QString portalChannel = channel.streamId >= 1 ? QString::number(channel.streamId) : channel.guideKey;
    auto asking = portals_->shortEpg(portalChannel, endpoint.username(), endpoint.url());
    QList<EpgProgram> programmes = co_await asking;
    co_return Result<EpgData>::success(guideOf(channel, std::move(programmes)));
}

QCoro::Task<Result<EpgData>> EpgLoader::panelGuide(ProviderEndpoint endpoint, EpgChannelRef channel)
{
    const QString accountKey = endpoint.accountKey();
    auto reading = cache_->cachedEpg(accountKey, channel.guideKey);
    const std::optional<CachedEpgData> entry = co_await reading;
    // A valid entry ends the call here, before a client is obtained or the provider is asked.
    if (entry && isCachedEpgValid(*entry, clock_->now())) co_return Result<EpgData>::success(entry->epgData);

    std::shared_ptr<XtreamCode> client = clients_->clientFor(endpoint);
    auto asking = askPanel(std::move(client), endpoint, channel);
    EpgData data = co_await asking;
    // An empty answer is cached too, so an unreachable panel is asked again
    // only after ten minutes.
    auto writing = cache_->cacheEpg(accountKey, data);
    // cacheEpg takes its own copy of the guide, so data is still whole and can be moved into the
    // result after the write.
    co_await writing;
    co_return Result<EpgData>::success(std::move(data));
}

// Tries the sources in order and stops at the first with a programme that has not ended. The short
// guide and the table each have their own handler, so an error in one leads on to the next source
// instead of ending the load.
QCoro::Task<EpgData> EpgLoader::askPanel(std::shared_ptr<XtreamCode> client, ProviderEndpoint endpoint, EpgChannelRef channel)
{
    XtreamLiveStream request;
    request.stream_id = channel.streamId;
    request.epg_channel_id = channel.guideKey;
    request.name = channel.channelName;

    QList<EpgProgram> programmes;
    try {
        auto asking = client->shortEpg(request, kPanelCallLimit);
        const XtreamShortEpg shortEpg = co_await asking;
        programmes = shortEpgToEpgData(shortEpg, channel.guideKey, channel.channelName.value_or(QString())).programs;
    } catch (...) {
        logger_->logError(QStringLiteral("[EPG] Short EPG failed: ") + describeException(std::current_exception()), kTag);
    }

    // The clock is read again after each wait, because a call can take seconds and a programme may
    // end meanwhile.
    if (!hasUsableProgramme(programmes, clock_->now())) {
        try {
            auto asking = client->epgTable(request, kPanelCallLimit);
            const XtreamDataTable table = co_await asking;
            QList<EpgProgram> fromTable = tableToProgrammes(table);
            // Ended programmes of the short guide are kept unless the table
            // has something better.
            if (hasUsableProgramme(fromTable, clock_->now())) programmes = std::move(fromTable);
        } catch (...) {
            logger_->logError(QStringLiteral("[EPG] EPG table failed: ") + describeException(std::current_exception()), kTag);
        }
    }

    // The panel's whole XMLTV guide is the last resort, and only for a
    // channel with a guide id of its own.
    if (!hasUsableProgramme(programmes, clock_->now()) && !channel.guideKey.isEmpty() && channel.guideKey != QString::number(channel.streamId)) {
        const QString accountKey = endpoint.accountKey();
        const CachedChannelIds cachedChannelIds = cachedChannelIds_;
        // Captures copies rather than this, so the provider does not depend on the loader's
        // lifetime. A coroutine lambda reads its captures from the closure object, so whoever
        // receives it must keep it alive while the task still needs them. Without a source of
        // channel ids it gives nullopt, which is distinct from an empty set.
        WantedChannelProvider wanted = [cachedChannelIds, accountKey]() -> QCoro::Task<std::optional<QSet<QString>>> {
            if (!cachedChannelIds) co_return std::nullopt;
            auto reading = cachedChannelIds(accountKey);
            co_return co_await reading;
        };
        auto lookingUp = guides_->panelGuideProgrammes(accountKey, channel.guideKey, std::move(wanted), endpoint.xmltvUrl());
        QList<EpgProgram> fromGuide = co_await lookingUp;
        // If this fails too, ended programmes from the short guide remain. With one that ended at
        // 19:00 and the time now 20:00, the caller still gets it, but the cached copy is stale at
        // once and the next load asks again.
        if (hasUsableProgramme(fromGuide, clock_->now())) programmes = std::move(fromGuide);
    }
    co_return guideOf(channel, std::move(programmes));
}

} // namespace tavelin
