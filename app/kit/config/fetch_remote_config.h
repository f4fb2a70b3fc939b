/*
 * Wraps RemoteConfigRepository::fetch() as a parameterless use case: the optional parameter is
 * ignored, and an error of the fetch comes back as a failed Result already logged by the
 * repository rather than as an exception.
 */
#pragma once

#include "app/core/use_case.h"
#include "app/kit/config/remote_config_repository.h"

#include <memory>

namespace tavelin {

// Fetches the runtime configuration from the service.
class FetchRemoteConfig final : public UseCase<NoParams, RemoteConfigEnvelope> {
public:
    FetchRemoteConfig(std::shared_ptr<RemoteConfigRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), repository_(std::move(repository)) {}

protected:
    QCoro::Task<Result<RemoteConfigEnvelope>> execute(std::optional<NoParams>) override { return repository_->fetch(); }

private:
    std::shared_ptr<RemoteConfigRepository> repository_;
};

} // namespace tavelin
