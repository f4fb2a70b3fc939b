#include "app/providers/lineinfo/get_server_info.h"

#include "app/core/message_key.h"
#include "app/core/redaction.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "app/providers/xtream/request_exception.h"

namespace tavelin {
namespace {

constexpr Milliseconds kAccountInfoLimit{20000};

Result<ServerInfo> serverInfoFailure(const QString& text)
{
    return Result<ServerInfo>::failure(QStringLiteral("Error fetching server info: ") + redactSensitiveText(text));
}

} // namespace

QCoro::Task<Result<ServerInfo>> xtreamServerInfo(XtreamClientProvider& clients, ProviderEndpoint endpoint)
{
    XtreamAccountInfo info;
    try {
        std::shared_ptr<XtreamCode> client = clients.clientFor(endpoint);
        info = co_await client->accountInfo(kAccountInfoLimit);
    } catch (const XtreamException& error) {
        co_return serverInfoFailure(error.message());
    } catch (...) {
        co_return serverInfoFailure(describeException(std::current_exception()));
    }
    // Panels refuse credentials with a line part alone ({"user_info":{"auth":0}}).
    if (info.user_info.auth == false) {
        co_return serverInfoFailure(QStringLiteral("The panel refused the user name or password"));
    }
    if (!info.hasUserInfo || !info.hasServerInfo) {
        co_return serverInfoFailure(QStringLiteral("The panel's reply holds no account information"));
    }
    co_return Result<ServerInfo>::success(ServerInfo::fromAccountInfo(info));
}

QCoro::Task<Result<ServerInfo>> playlistServerInfo(PlaylistGuideService& playlists, ProviderEndpoint endpoint, QString defaultCategoryName)
{
    M3uParseResult playlist;
    try {
        auto loadPlaylistTask = playlists.loadPlaylist(endpoint.accountKey(), defaultCategoryName, endpoint.url());
        playlist = co_await loadPlaylistTask;
    } catch (...) {
        co_return Result<ServerInfo>::failure(
            QStringLiteral("Playlist unreachable: ") + redactSensitiveText(describeException(std::current_exception())));
    }
    if (playlist.channels.isEmpty()) co_return Result<ServerInfo>::failure(messageKey(u"error_m3u_empty"));
    ServerInfo info;
    info.status = QStringLiteral("Active");
    info.channelCount = playlist.channels.size();
    co_return Result<ServerInfo>::success(info);
}

QCoro::Task<Result<ServerInfo>> portalServerInfo(StalkerPortalClient& portal, ProviderEndpoint endpoint)
{
    auto checkProfileTask = portal.checkProfile(endpoint.username(), endpoint.url());
    const bool answers = co_await checkProfileTask;
    if (!answers) co_return Result<ServerInfo>::failure(QStringLiteral("Portal handshake failed"));
    ServerInfo info;
    info.status = QStringLiteral("Active");
    co_return Result<ServerInfo>::success(info);
}

QCoro::Task<Result<ServerInfo>> GetServerInfo::execute(std::optional<ProviderEndpoint> endpoint)
{
    if (!endpoint) co_return Result<ServerInfo>::failure(QStringLiteral("Account info is required"));
    co_return co_await source_->getServerInfo(std::move(*endpoint));
}

} // namespace tavelin
