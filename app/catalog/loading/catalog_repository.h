#pragma once

#include "app/catalog/cache/catalog_box_store.h"
#include "app/catalog/guide/epg_request.h"
#include "app/catalog/loading/cached_categories.h"
#include "app/catalog/loading/vod_info_client.h"
#include "app/content/accounts/provider_endpoint.h"
#include "app/content/records/catalog_snapshot.h"
#include "app/content/records/epg_data.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/content/records/xtream_vod_info.h"
#include "app/core/app_logger.h"
#include "app/core/background_executor.h"
#include "app/core/clock.h"
#include "app/core/result.h"
#include "app/core/scheduler.h"
#include "app/core/task_tracker.h"
#include "app/providers/lineinfo/get_server_info.h"
#include "app/providers/xtream/xtream_client_cache.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class PlaylistGuideService;
class StalkerPortalClient;

// What the catalogue asks of the guide half of the playlist service: load an
// account's guide after its playlist loaded (the repository starts it and
// does not wait), and forget an account whose cache is cleared. Either may be
// left empty.
struct PlaylistGuideHooks {
    std::function<QCoro::Task<>(QString accountKey)> ensureGuide;
    std::function<void(const QString& accountKey)> forget;
};

struct CatalogRepositoryOptions {
    Milliseconds sectionTimeout = Milliseconds{60000};
    Milliseconds detailTimeout = Milliseconds{20000};
    std::shared_ptr<Clock> clock = systemClock();
    std::shared_ptr<BackgroundExecutor> executor = defaultBackgroundExecutor();
    // Keeps the work nobody awaits: cache writes, series refreshes and the
    // guide loads a playlist starts.
    std::shared_ptr<TaskTracker> backgroundTasks = std::make_shared<TaskTracker>();
    // The translation of a key, or the fallback when there is none.
    std::function<QString(const QString& key, const QString& fallback)> translateOr;
    PlaylistGuideHooks guide;
    std::shared_ptr<VodInfoClient> vodInfo;
};

// The one way to an account's catalogue: fetched from its provider (an
// Xtream panel's six lists, a portal's channels and films, or a playlist's
// channels), read back from the local cache, cleared; plus a movie's and a
// series' details, a channel's guide and the line status. A load returns its
// snapshot at once and writes the cache in the background. Every operation
// returns a Result and never throws.
class CatalogRepository : public ServerInfoSource {
public:
    static constexpr Milliseconds kSectionTimeout{60000};
    static constexpr Milliseconds kDetailTimeout{20000};
    // Each of a panel's guide calls (short EPG, guide table).
    static constexpr Milliseconds kGuideCallTimeout{10000};
    static inline const QString kGuideFailureLabel = QStringLiteral("Error fetching EPG data");
    // Cached series details older than this are refreshed in the background.
    static constexpr std::int64_t kSeriesStaleMicros = 86400LL * 1000 * 1000;
    static inline const QString kTag = QStringLiteral("CatalogRepository");

    using Options = CatalogRepositoryOptions;

    CatalogRepository(std::shared_ptr<XtreamClientProvider> clients, std::shared_ptr<CatalogBoxStore> cache, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<PlaylistGuideService> playlists, std::shared_ptr<StalkerPortalClient> portals, Options options = {});

    // force matters only for playlists: it downloads the playlist again
    // instead of reusing one fetched in the last 120 s.
    QCoro::Task<Result<CatalogSnapshot>> loadContent(ProviderEndpoint endpoint, bool force);
    QCoro::Task<Result<CatalogSnapshot>> cachedSnapshot(ProviderEndpoint endpoint);
    QCoro::Task<Result<CachedCategories>> cachedCategories(ProviderEndpoint endpoint);
    // The non-empty guide ids of the account's cached channels.
    QCoro::Task<QSet<QString>> cachedChannelIds(QString accountKey);
    // Completes when the account's cache is gone.
    QCoro::Task<> clearAccount(ProviderEndpoint endpoint);

    QCoro::Task<Result<Movie>> movieDetails(ProviderEndpoint endpoint, std::int64_t id);
    QCoro::Task<Result<Series>> seriesDetails(ProviderEndpoint endpoint, std::int64_t id);
    QCoro::Task<Result<ServerInfo>> serverInfo(ProviderEndpoint endpoint);

    // The guide of one live channel, by the account's kind: a playlist account
    // reads the XMLTV guide its playlist names; a portal asks its short guide;
    // a panel answers from the guide cache while that holds, else asks the
    // short EPG, then the guide table, then the panel's XMLTV guide, and
    // caches the answer (an empty one too). Never fails for playlists (errors
    // are logged and give an empty guide); for the others only errors outside
    // the provider calls (client, cache) give "Error fetching EPG data: …".
    QCoro::Task<Result<EpgData>> loadEpg(ProviderEndpoint endpoint, EpgChannelRef channel);
    QCoro::Task<Result<ServerInfo>> getServerInfo(ProviderEndpoint endpoint) override { return serverInfo(std::move(endpoint)); }

    QCoro::Task<XtreamVodInfo> fetchVodInfo(ProviderEndpoint endpoint, std::int64_t id);
    QCoro::Task<Series> fetchSeriesDetails(ProviderEndpoint endpoint, std::int64_t id);
    // Starts one background refresh per series id at a time.
    void scheduleSeriesRefresh(ProviderEndpoint endpoint, std::int64_t id);
    QCoro::Task<> refreshSeriesDetails(ProviderEndpoint endpoint, std::int64_t id);
    bool isRefreshingSeries(std::int64_t id) const { return refreshingSeriesIds_.contains(id); }

    // Starts the cache write of a load and returns at once. An absent list
    // leaves that part of the cache as it was; an empty one empties it.
    void cacheInBackground(QString accountKey, std::optional<QList<MediaCategory>> liveCategories, std::optional<QList<LiveStream>> liveStreams,
        std::optional<QList<MediaCategory>> vodCategories, std::optional<QList<Movie>> movies, std::optional<QList<Series>> series,
        std::optional<QList<MediaCategory>> seriesCategories);

    TaskTracker& backgroundTasks() { return *options_.backgroundTasks; }
    // The category name given to playlist channels without a group.
    QString uncategorizedCategory() const;

private:
    QCoro::Task<Result<CatalogSnapshot>> loadXtream(ProviderEndpoint endpoint);
    QCoro::Task<Result<CatalogSnapshot>> loadPortal(ProviderEndpoint endpoint);
    QCoro::Task<Result<CatalogSnapshot>> loadPlaylist(ProviderEndpoint endpoint, bool force);
    QCoro::Task<> writeInBackground(CacheWriteTicket ticket, std::optional<QList<MediaCategory>> liveCategories,
        std::optional<QList<LiveStream>> liveStreams, std::optional<QList<MediaCategory>> vodCategories, std::optional<QList<Movie>> movies,
        std::optional<QList<Series>> series, std::optional<QList<MediaCategory>> seriesCategories);
    QString translateOr(const QString& key, const QString& fallback) const;
    QCoro::Task<Result<EpgData>> playlistGuide(ProviderEndpoint endpoint, EpgChannelRef channel);
    QCoro::Task<Result<EpgData>> portalGuide(ProviderEndpoint endpoint, EpgChannelRef channel);
    QCoro::Task<Result<EpgData>> panelGuide(ProviderEndpoint endpoint, EpgChannelRef channel);
    QCoro::Task<EpgData> askPanel(std::shared_ptr<XtreamCode> client, ProviderEndpoint endpoint, EpgChannelRef channel);

    std::shared_ptr<XtreamClientProvider> clients_;
    std::shared_ptr<CatalogBoxStore> cache_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<PlaylistGuideService> playlists_;
    std::shared_ptr<StalkerPortalClient> portals_;
    Options options_;
    QSet<std::int64_t> refreshingSeriesIds_;
};

} // namespace tavelin
