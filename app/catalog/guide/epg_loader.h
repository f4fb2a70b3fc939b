#pragma once

#include "app/catalog/records/cached_epg_data.h"
#include "app/catalog/records/epg_data.h"
#include "app/catalog/records/live_stream.h"
#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/result.h"
#include "app/core/scheduler.h"
#include "app/sources/accounts/provider_endpoint.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class GuideCacheBox;
class PlaylistGuideService;
class StalkerPortalClient;
class XtreamClientProvider;
class XtreamCode;

// The channel whose guide is asked for.
struct EpgChannelRef {
    // The numeric stream id; 0 when the channel has none or it is not a number.
    std::int64_t streamId = 0;
    // The guide's id of the channel when it has one, else its stream id as
    // text: the cache key and the id looked up in XMLTV guides.
    QString guideKey;
    std::optional<QString> channelName;

    // A catalogue channel: its guide id, else its stream id, else "0"; its
    // display name, else its name.
    static EpgChannelRef fromLiveStream(const LiveStream& stream);

    bool operator==(const EpgChannelRef&) const = default;
};

struct EpgRequest {
    ProviderEndpoint endpoint;
    EpgChannelRef channel;
};

// Some programme ends after now: its end time, or its start plus 30 minutes
// when it has none (a programme with neither never counts).
bool hasUsableProgramme(const QList<EpgProgram>& programmes, const Instant& now);
// A cached guide is used while its first programme has not ended (an end
// time equal to now still counts); a first programme without an end time
// makes it stale. A guide without programmes is used for 10 minutes.
bool isCachedEpgValid(const CachedEpgData& entry, const Instant& now);

// The guide of one live channel, by the account's kind: a playlist account
// reads the XMLTV guide its playlist names; a portal asks its short guide;
// a panel uses the guide cache and, when that is stale, asks the short guide,
// then the guide table, then the panel's XMLTV guide, and caches the answer.
class EpgLoader {
public:
    static constexpr Milliseconds kPanelCallLimit{10000};
    static constexpr std::int64_t kAssumedDurationMicros = 30LL * 60 * 1000000;
    static constexpr std::int64_t kEmptyEntryMicros = 600000000LL;
    static inline const QString kFailureLabel = QStringLiteral("Error fetching EPG data");

    // `cachedChannelIds` gives the guide ids of an account's cached live
    // channels (what a panel's XMLTV guide keeps); `uncategorizedLabel`
    // names the playlist group of channels without one.
    using CachedChannelIds = std::function<QCoro::Task<QSet<QString>>(QString accountKey)>;

    EpgLoader(std::shared_ptr<XtreamClientProvider> clients, std::shared_ptr<GuideCacheBox> cache, std::shared_ptr<PlaylistGuideService> guides,
        std::shared_ptr<StalkerPortalClient> portals, CachedChannelIds cachedChannelIds, std::function<QString()> uncategorizedLabel,
        std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock = systemClock());

    // Never fails for playlist accounts (errors are logged and give an empty
    // guide); for the others only errors outside the provider calls (client,
    // cache) give the failure "Error fetching EPG data: <redacted error>".
    QCoro::Task<Result<EpgData>> loadEpg(ProviderEndpoint endpoint, EpgChannelRef channel);

private:
    QCoro::Task<Result<EpgData>> playlistGuide(ProviderEndpoint endpoint, EpgChannelRef channel);
    QCoro::Task<Result<EpgData>> portalGuide(ProviderEndpoint endpoint, EpgChannelRef channel);
    QCoro::Task<Result<EpgData>> panelGuide(ProviderEndpoint endpoint, EpgChannelRef channel);
    QCoro::Task<EpgData> askPanel(std::shared_ptr<XtreamCode> client, ProviderEndpoint endpoint, EpgChannelRef channel);

    std::shared_ptr<XtreamClientProvider> clients_;
    std::shared_ptr<GuideCacheBox> cache_;
    std::shared_ptr<PlaylistGuideService> guides_;
    std::shared_ptr<StalkerPortalClient> portals_;
    CachedChannelIds cachedChannelIds_;
    std::function<QString()> uncategorizedLabel_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<Clock> clock_;
};

} // namespace tavelin
