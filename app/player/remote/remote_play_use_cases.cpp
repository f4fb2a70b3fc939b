/*
 * Checks that the parameters of each remote play action are present and then hands them to the
 * repository, whose result comes back unchanged.
 */
#include "app/player/remote/remote_play_use_cases.h"

namespace tavelin {

QCoro::Task<Result<RemotePlaySendResult>> SendRemotePlay::execute(std::optional<RemotePlaySendRequest> request)
{
    if (!request) co_return Result<RemotePlaySendResult>::failure(QStringLiteral("Command params are required"));
    co_return co_await repository_->send(std::move(request->payload), std::move(request->targetDeviceId));
}

// A missing parameter and a present one holding no id both reach the repository as no id, so
// unlike the other actions this one has no failure of its own.
QCoro::Task<Result<RemotePlayClaim>> ClaimRemotePlay::execute(std::optional<std::optional<QString>> commandId)
{
    co_return co_await repository_->claim(commandId ? std::move(*commandId) : std::nullopt);
}

QCoro::Task<Result<bool>> AckRemotePlay::execute(std::optional<RemotePlayAck> ack)
{
    if (!ack) co_return Result<bool>::failure(QStringLiteral("Ack params are required"));
    co_return co_await repository_->ack(std::move(ack->commandId), std::move(ack->reason), ack->started);
}

std::unique_ptr<ResultFeed<RemotePlayCommandStatus>> WatchCommandStatus::call(std::optional<QString> commandId)
{
    // The caller gets a feed carrying the failure, not a null pointer.
    if (!commandId) return std::make_unique<FailedFeed<RemotePlayCommandStatus>>(Failure(QStringLiteral("Command id is required")));
    return repository_->watchCommandStatus(std::move(*commandId));
}

} // namespace tavelin
