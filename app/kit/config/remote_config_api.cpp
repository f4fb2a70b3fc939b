#include "app/kit/config/remote_config_api.h"

#include "app/kit/config/app_build_info.h"
#include "platform/backend/backend_client.h"

#include <utility>

namespace tavelin {

ConfigTableWatch::~ConfigTableWatch() = default;

void ConfigTableWatch::keep(std::unique_ptr<RowStream> feed)
{
    // The first delivery is the table as it stood when the feed joined, just
    // after the fetch that comes with the watch: fetching for it again (once
    // per table) would ask for what that fetch already brought. Unless a
    // change came while the rows were read, or the feed had trouble first
    // (its rows may then come much later).
    auto deliveriesAreChanges = std::make_shared<bool>(false);
    const auto fromNowOn = [deliveriesAreChanges] { *deliveriesAreChanges = true; };
    connect(feed.get(), &RowStream::changeHeard, this, fromNowOn);
    connect(feed.get(), &RowStream::rowsChanged, this, [this, deliveriesAreChanges] {
        if (!std::exchange(*deliveriesAreChanges, true)) return;
        Q_EMIT changed();
    });
    connect(feed.get(), &RowStream::failed, this, [this, fromNowOn](const QString& error) {
        fromNowOn();
        Q_EMIT failed(error);
    });
    feeds_.push_back(std::move(feed));
}

RemoteConfigApi::RemoteConfigApi(std::shared_ptr<BackendClient> client, std::function<BuildIdentity()> buildIdentity,
    std::shared_ptr<Clock> clock, Milliseconds timeout)
    : client_(std::move(client)), buildIdentity_(std::move(buildIdentity)), clock_(std::move(clock)), timeout_(timeout)
{
}

QCoro::Task<RuntimeConfigReply> RemoteConfigApi::fetchRuntimeConfig()
{
    const BuildIdentity identity = buildIdentity_();
    json::object params;
    params["p_platform"] = toJsonString(platformKey());
    if (identity.build) {
        params["p_build"] = *identity.build;
    } else {
        params["p_build"] = nullptr;
    }
    params["p_version"] = toJsonString(identity.version);
    // Started apart from the co_await: g++ 12 may destroy temporaries of a
    // co_await expression twice.
    auto call = client_->rpc(QStringLiteral("get_app_runtime_config"), std::move(params), timeout_);
    json::value reply = co_await call;
    if (!reply.is_object()) throw RemoteConfigShapeError();
    RuntimeConfigReply result;
    result.raw = std::move(reply.get_object());
    result.envelope = parseRemoteConfigReply(result.raw, clock_->localNow());
    co_return result;
}

std::unique_ptr<ConfigTableWatch> RemoteConfigApi::watchConfigTables()
{
    auto watch = std::make_unique<ConfigTableWatch>();
    watch->keep(client_->streamRows(QStringLiteral("app_config"), {QStringLiteral("key")}));
    watch->keep(client_->streamRows(QStringLiteral("app_releases"), {QStringLiteral("platform")}));
    return watch;
}

} // namespace tavelin
