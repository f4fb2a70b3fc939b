/*
 * Runs the cache clearing, guide, movie detail and series detail requests against the catalogue
 * repository. A missing parameter ends a request with a failure before the repository is called;
 * otherwise its parts are moved into the repository's task and that task is awaited. The guide and
 * detail requests pass the repository's result on unchanged, while the clearing builds its own.
 */
#include "app/catalog/loading/catalog_use_cases.h"

namespace tavelin {

QCoro::Task<Result<bool>> ClearCatalogCacheUseCase::execute(std::optional<ProviderEndpoint> endpoint)
{
    if (!endpoint) co_return Result<bool>::failure(QStringLiteral("Account info required"));
    // Holds the exception so that the logging and the failure return run after the handler has
    // ended.
    std::exception_ptr error;
    try {
        auto clearing = repository_->clearAccount(std::move(*endpoint));
        co_await std::move(clearing);
        co_return Result<bool>::success(true);
    } catch (...) {
        error = std::current_exception();
    }
    // The log line carries the error's description; the caller gets only a fixed text.
    logger().logError(QStringLiteral("Error clearing cache: ") + describeException(error), typeName());
    co_return Result<bool>::failure(QStringLiteral("Error clearing cache"));
}

QCoro::Task<Result<EpgData>> GetEpgUseCase::execute(std::optional<EpgRequest> request)
{
    if (!request) co_return Result<EpgData>::failure(QStringLiteral("Account info is required"));
    auto loading = repository_->loadEpg(std::move(request->endpoint), std::move(request->channel));
    co_return co_await std::move(loading);
}

QCoro::Task<Result<Movie>> GetMovieDetailsUseCase::execute(std::optional<DetailsRequest> request)
{
    if (!request) co_return Result<Movie>::failure(QStringLiteral("Movie ID is required"));
    auto loading = repository_->movieDetails(std::move(request->endpoint), request->id);
    co_return co_await std::move(loading);
}

QCoro::Task<Result<Series>> GetSeriesDetailsUseCase::execute(std::optional<DetailsRequest> request)
{
    if (!request) co_return Result<Series>::failure(QStringLiteral("Series ID is required"));
    auto loading = repository_->seriesDetails(std::move(request->endpoint), request->id);
    co_return co_await std::move(loading);
}

} // namespace tavelin
