#pragma once

#include "app/core/app_logger.h"
#include "app/core/result.h"
#include "app/player/remote/remote_play_api.h"
#include "app/player/remote/remote_play_feed.h"
#include "app/player/remote/remote_play_records.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// Remote play as results: operations never throw, and streams end after
// their one failure.
class RemotePlayRepository {
public:
    virtual ~RemotePlayRepository() = default;

    virtual QCoro::Task<Result<std::vector<PlaybackTarget>>> listTargets() = 0;
    virtual QCoro::Task<Result<RemotePlaySendResult>> send(RemotePlayPayload payload, QString targetDeviceId) = 0;
    virtual QCoro::Task<Result<RemotePlayClaim>> claim(std::optional<QString> commandId) = 0;
    virtual QCoro::Task<Result<bool>> ack(QString commandId, std::optional<QString> reason, bool started) = 0;
    // The id of the newest online event of the user's devices; an empty
    // text while there is none.
    virtual std::unique_ptr<ResultFeed<QString>> watchOnlineEvents() = 0;
    // The id of the newest pending command addressed to this device.
    virtual std::unique_ptr<ResultFeed<QString>> watchPendingCommand() = 0;
    virtual std::unique_ptr<ResultFeed<RemotePlayCommandStatus>> watchCommandStatus(QString commandId) = 0;
};

// Over the service's procedures and feeds. Every error is logged as the
// operation's context, ": " and the error, and fails with that context, or
// with "You need to sign in" when nobody is signed in.
class BackendRemotePlayRepository final : public RemotePlayRepository {
public:
    static inline const QString kLogTag = QStringLiteral("BackendRemotePlayRepository");
    static inline const QString kNotUnderstood = QStringLiteral("The command is not understood by this build");

    BackendRemotePlayRepository(std::shared_ptr<RemotePlayApi> api, std::shared_ptr<AppLogger> logger)
        : api_(std::move(api)), logger_(std::move(logger)) {}

    QCoro::Task<Result<std::vector<PlaybackTarget>>> listTargets() override;
    QCoro::Task<Result<RemotePlaySendResult>> send(RemotePlayPayload payload, QString targetDeviceId) override;
    QCoro::Task<Result<RemotePlayClaim>> claim(std::optional<QString> commandId) override;
    QCoro::Task<Result<bool>> ack(QString commandId, std::optional<QString> reason, bool started) override;
    std::unique_ptr<ResultFeed<QString>> watchOnlineEvents() override;
    std::unique_ptr<ResultFeed<QString>> watchPendingCommand() override;
    std::unique_ptr<ResultFeed<RemotePlayCommandStatus>> watchCommandStatus(QString commandId) override;

    // Logs the context and the error; the failure the caller hands on.
    static Failure remotePlayFailure(const AppLogger& logger, const QString& context, const std::exception_ptr& error);

private:
    template <class T>
    std::unique_ptr<ResultFeed<T>> watchRowsAsResults(typename RowResultFeed<T>::Source source, typename RowResultFeed<T>::Mapper mapper);

    std::shared_ptr<RemotePlayApi> api_;
    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin
