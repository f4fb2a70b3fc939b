/*
 * Turns an endpoint and an item's id into a StreamSource, or into a failure with a readable text.
 * GetStreamSource unpacks its parameters for StreamSourceBuilder, which switches on the account's
 * source type. An xtream account gets its source from a plain function call, an m3u account from a
 * playlist entry that is looked up before and, if needed, after a load, and a stalker account from
 * a link the portal creates. Exceptions from the playlist load and from the portal call are caught
 * here and end as failed results.
 */
#include "app/providers/streams/stream_source_builder.h"

#include "app/core/errors.h"
#include "app/core/message_key.h"
#include "app/core/redaction.h"
#include "app/kit/localization/translator.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/stalker/stalker_portal_client.h"

namespace tavelin {
namespace {

QString quoted(const QString& text) { return u'"' + text + u'"'; }

} // namespace

QString uncategorizedLabel(const Translator& translator)
{
    const QString key = messageKey(u"category_uncategorized");
    const QString text = translator.t(key);
    // The translator handing back the key itself is taken as the sign that there is no
    // translation.
    return text == key ? QStringLiteral("Uncategorized") : text;
}

StreamSourceBuilder::StreamSourceBuilder(std::shared_ptr<PlaylistGuideService> playlists, std::shared_ptr<StalkerPortalClient> portals,
    std::function<QString()> uncategorizedLabel, std::shared_ptr<AppLogger> logger)
    : playlists_(std::move(playlists)), portals_(std::move(portals)), uncategorizedLabel_(std::move(uncategorizedLabel)),
      logger_(std::move(logger))
{
}

QCoro::Task<Result<StreamSource>> StreamSourceBuilder::buildStreamSource(ProviderEndpoint endpoint, QString contentType, QString streamId,
    QString extensions, QString title, std::optional<std::int64_t> durationSecs)
{
    switch (endpoint.sourceType()) {
    case AccountSourceType::stalker: {
        // The task gets a name before it is awaited because g++ 12 mishandles temporaries inside
        // co_await expressions. The extensions stop here, since a portal link is asked for by id
        // alone.
        auto building = portalSource(std::move(endpoint), std::move(contentType), std::move(streamId), std::move(title), durationSecs);
        co_return co_await std::move(building);
    }
    case AccountSourceType::m3u: {
        auto building = playlistSource(std::move(endpoint), std::move(contentType), std::move(streamId), std::move(title));
        co_return co_await std::move(building);
    }
    case AccountSourceType::xtream:
        break;
    }
    // Only xtream reaches this point, by leaving the switch. Nothing is awaited on this road.
    co_return xtreamStreamSource(endpoint, contentType, streamId, extensions, title, durationSecs);
}

QCoro::Task<Result<StreamSource>> StreamSourceBuilder::portalSource(
    ProviderEndpoint endpoint, QString contentType, QString streamId, QString title, std::optional<std::int64_t> durationSecs)
{
    // Checked before the portal is contacted, so "series" fails without a request.
    if (contentType != u"live" && contentType != u"movie") {
        co_return Result<StreamSource>::failure(QStringLiteral("Portal cannot stream ") + quoted(contentType));
    }
    std::optional<StalkerLink> link;
    try {
        // The local copy of the pointer keeps the client alive while this coroutine is suspended.
        std::shared_ptr<StalkerPortalClient> portals = portals_;
        auto creating = portals->createLink(endpoint.accountKey(), contentType, endpoint.username(), endpoint.url(), streamId);
        link = co_await std::move(creating);
    } catch (...) {
        // The exception's text passes through redactSensitiveText before it becomes part of the
        // failure.
        co_return Result<StreamSource>::failure(
            QStringLiteral("Portal link error: ") + redactSensitiveText(describeException(std::current_exception())));
    }
    // No link and a link with an empty address are the same failure to the caller.
    if (!link || link->url.isEmpty()) {
        co_return Result<StreamSource>::failure(QStringLiteral("Portal create_link failed for ") + quoted(streamId));
    }
    co_return Result<StreamSource>::success(StreamSource{streamId, contentType, title, link->url, {}, durationSecs, link->headers});
}

QCoro::Task<Result<StreamSource>> StreamSourceBuilder::playlistSource(ProviderEndpoint endpoint, QString contentType, QString streamId, QString title)
{
    if (contentType != u"live") co_return Result<StreamSource>::failure(QStringLiteral("M3U playlists only stream live channels"));
    std::shared_ptr<PlaylistGuideService> playlists = playlists_;
    const QString key = endpoint.accountKey();
    std::optional<PlaylistEntry> entry = playlists->playlistEntry(key, streamId);
    // Only a missing entry starts a load; an entry with an empty address goes straight to the
    // failure below. If id "42" is still unknown after a successful load, the second lookup stays
    // empty and the text ends in "42" with its quotes.
    if (!entry) {
        try {
            // The label is asked for at each load, not stored at construction. The call sits
            // inside the try, so its exceptions are logged too.
            auto loading = playlists->loadPlaylist(key, uncategorizedLabel_(), endpoint.url());
            co_await std::move(loading);
            entry = playlists->playlistEntry(key, streamId);
        } catch (...) {
            // A playlist that cannot be loaded leaves every channel of the
            // account without an address: the failure below is what the
            // player gets; the cause goes to the log.
            logger_->logError(QStringLiteral("Playlist load for a stream source failed: ") + describeException(std::current_exception()),
                QStringLiteral("CatalogRepository"));
        }
    }
    if (!entry || entry->url.isEmpty()) {
        co_return Result<StreamSource>::failure(QStringLiteral("No playlist URL for channel ") + quoted(streamId));
    }
    // The type is known to be "live" after the first check. A live channel carries no duration,
    // and an entry without headers gives an empty map.
    co_return Result<StreamSource>::success(
        StreamSource{streamId, QStringLiteral("live"), title, entry->url, {}, std::nullopt, entry->headers.value_or(OrderedTextMap{})});
}

QCoro::Task<Result<StreamSource>> GetStreamSource::execute(std::optional<StreamSourceParams> params)
{
    if (!params) co_return Result<StreamSource>::failure(QStringLiteral("Stream source params are required"));
    // The builder takes its arguments by value, so the task works on its own copies of these
    // fields.
    auto building = builder_->buildStreamSource(params->endpoint, params->contentType, params->streamId, params->extensions, params->title,
        params->durationSecs);
    co_return co_await std::move(building);
}

} // namespace tavelin
