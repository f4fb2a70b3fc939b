#pragma once

#include "app/core/use_case.h"
#include "app/player/remote/remote_play_repository.h"

#include <memory>
#include <vector>

namespace tavelin {

// The TVs of the signed-in user.
class ListPlaybackTargets : public UseCase<NoParams, std::vector<PlaybackTarget>> {
public:
    ListPlaybackTargets(std::shared_ptr<RemotePlayRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), repository_(std::move(repository)) {}

protected:
    QCoro::Task<Result<std::vector<PlaybackTarget>>> execute(std::optional<NoParams>) override { return repository_->listTargets(); }

private:
    std::shared_ptr<RemotePlayRepository> repository_;
};

// Sends a payload to a TV; "Command params are required" without a request.
class SendRemotePlay : public UseCase<RemotePlaySendRequest, RemotePlaySendResult> {
public:
    SendRemotePlay(std::shared_ptr<RemotePlayRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), repository_(std::move(repository)) {}

protected:
    QCoro::Task<Result<RemotePlaySendResult>> execute(std::optional<RemotePlaySendRequest> request) override;

private:
    std::shared_ptr<RemotePlayRepository> repository_;
};

// Claims a command for this device: the given one, or the newest pending one.
class ClaimRemotePlay : public UseCase<std::optional<QString>, RemotePlayClaim> {
public:
    ClaimRemotePlay(std::shared_ptr<RemotePlayRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), repository_(std::move(repository)) {}

protected:
    QCoro::Task<Result<RemotePlayClaim>> execute(std::optional<std::optional<QString>> commandId) override;

private:
    std::shared_ptr<RemotePlayRepository> repository_;
};

// Reports how a claimed command went; "Ack params are required" without one.
class AckRemotePlay : public UseCase<RemotePlayAck, bool> {
public:
    AckRemotePlay(std::shared_ptr<RemotePlayRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), repository_(std::move(repository)) {}

protected:
    QCoro::Task<Result<bool>> execute(std::optional<RemotePlayAck> ack) override;

private:
    std::shared_ptr<RemotePlayRepository> repository_;
};

// The three feeds hand a stream of results back, not one result, so they
// are plain callables over the repository.

// The status of one command as its row changes; without an id, a feed of
// the one failure "Command id is required".
class WatchCommandStatus {
public:
    explicit WatchCommandStatus(std::shared_ptr<RemotePlayRepository> repository) : repository_(std::move(repository)) {}
    virtual ~WatchCommandStatus() = default;
    virtual std::unique_ptr<ResultFeed<RemotePlayCommandStatus>> call(std::optional<QString> commandId);

private:
    std::shared_ptr<RemotePlayRepository> repository_;
};

// The id of the newest online event of the user's devices, at every change.
class WatchDeviceOnlineEvents {
public:
    explicit WatchDeviceOnlineEvents(std::shared_ptr<RemotePlayRepository> repository) : repository_(std::move(repository)) {}
    virtual ~WatchDeviceOnlineEvents() = default;
    virtual std::unique_ptr<ResultFeed<QString>> call() { return repository_->watchOnlineEvents(); }

private:
    std::shared_ptr<RemotePlayRepository> repository_;
};

// The id of the newest pending command addressed to this device.
class WatchPendingCommands {
public:
    explicit WatchPendingCommands(std::shared_ptr<RemotePlayRepository> repository) : repository_(std::move(repository)) {}
    virtual ~WatchPendingCommands() = default;
    virtual std::unique_ptr<ResultFeed<QString>> call() { return repository_->watchPendingCommand(); }

private:
    std::shared_ptr<RemotePlayRepository> repository_;
};

} // namespace tavelin
