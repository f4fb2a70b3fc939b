#pragma once

#include "app/catalog/guide/epg_loader.h"
#include "app/core/use_case.h"

#include <memory>

namespace tavelin {

// The guide of one live channel of an account.
class GetEpgUseCase : public UseCase<EpgRequest, EpgData> {
public:
    GetEpgUseCase(std::shared_ptr<EpgLoader> loader, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), loader_(std::move(loader)) {}

protected:
    QCoro::Task<Result<EpgData>> execute(std::optional<EpgRequest> request) override;

private:
    std::shared_ptr<EpgLoader> loader_;
};

} // namespace tavelin
