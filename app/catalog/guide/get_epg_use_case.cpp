/*
 * Turns a missing request into a failure before the loader is called, and moves a present one on
 * to it.
 */
#include "app/catalog/guide/get_epg_use_case.h"

namespace tavelin {

QCoro::Task<Result<EpgData>> GetEpgUseCase::execute(std::optional<EpgRequest> request)
{
    if (!request) co_return Result<EpgData>::failure(QStringLiteral("Account info is required"));
    auto loading = loader_->loadEpg(std::move(request->endpoint), std::move(request->channel));
    co_return co_await loading;
}

} // namespace tavelin
