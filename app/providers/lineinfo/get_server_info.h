#pragma once

#include "app/content/accounts/provider_endpoint.h"
#include "app/core/result.h"
#include "app/core/use_case.h"
#include "app/providers/lineinfo/server_info.h"
#include "app/providers/xtream/xtream_client_cache.h"

#include <QCoroTask>

#include <memory>

namespace tavelin {

class PlaylistGuideService;
class StalkerPortalClient;

// Where the line status of an account comes from (the catalogue repository,
// which picks the road by the account's kind).
class ServerInfoSource {
public:
    virtual ~ServerInfoSource() = default;
    virtual QCoro::Task<Result<ServerInfo>> getServerInfo(ProviderEndpoint endpoint) = 0;
};

// The panel road: the account information within 20 s. A reply without the
// line and server objects (an HTML page, a captive portal) or one that says
// the credentials are refused ("auth": 0) fails: success must mean the
// account's content can be loaded.
QCoro::Task<Result<ServerInfo>> xtreamServerInfo(XtreamClientProvider& clients, ProviderEndpoint endpoint);

// The playlist road: the account's playlist (a copy from the same URL in the
// last 120 s is reused). Channels give status "Active" with their count; no
// channel gives "error_m3u_empty"; a failed load "Playlist unreachable: ...".
QCoro::Task<Result<ServerInfo>> playlistServerInfo(PlaylistGuideService& playlists, ProviderEndpoint endpoint, QString defaultCategoryName);

// The portal road: status "Active" when the portal answers a profile
// request, else "Portal handshake failed".
QCoro::Task<Result<ServerInfo>> portalServerInfo(StalkerPortalClient& portal, ProviderEndpoint endpoint);

// The line status of an account for the accounts screen and the line notice.
class GetServerInfo : public UseCase<ProviderEndpoint, ServerInfo> {
public:
    GetServerInfo(std::shared_ptr<ServerInfoSource> source, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), source_(std::move(source)) {}

protected:
    QCoro::Task<Result<ServerInfo>> execute(std::optional<ProviderEndpoint> endpoint) override;

private:
    std::shared_ptr<ServerInfoSource> source_;
};

} // namespace tavelin
