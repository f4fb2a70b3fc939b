/*
 * Declares the operations run on an account's catalogue, each a thin step between a use case's
 * optional parameter and one repository call. Those that need only the endpoint share a template
 * that checks it once and then hands it to a virtual step. The others override the use case's own
 * entry and hold the repository through a second base. The repository is shared by pointer, and
 * the operations keep no catalogue data themselves.
 */
#pragma once

#include "app/catalog/guide/epg_request.h"
#include "app/catalog/loading/cached_categories.h"
#include "app/catalog/loading/catalog_repository.h"
#include "app/content/accounts/provider_endpoint.h"
#include "app/content/records/catalog_snapshot.h"
#include "app/content/records/epg_data.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/core/use_case.h"

#include <cstdint>
#include <memory>

namespace tavelin {

// The parameter of the two detail use cases: the account and the movie's
// stream id or the series id.
struct DetailsRequest {
    ProviderEndpoint endpoint;
    std::int64_t id = 0;
};

// The catalogue use cases that take the selected account's endpoint: each
// fails with "Account info is required" without one, before the repository
// is asked anything.
template <class V>
class CatalogEndpointUseCase : public UseCase<ProviderEndpoint, V> {
public:
    // The base is written with its arguments because it depends on V, and the short name is not
    // looked up in a dependent base.
    CatalogEndpointUseCase(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase<ProviderEndpoint, V>(std::move(logger)), repository_(std::move(repository)) {}

protected:
    // Final, so a derived class cannot go round the endpoint check; it supplies run instead.
    QCoro::Task<Result<V>> execute(std::optional<ProviderEndpoint> endpoint) final
    {
        if (!endpoint) co_return Result<V>::failure(QStringLiteral("Account info is required"));
        // The endpoint may be dereferenced only because of the check above.
        auto running = run(std::move(*endpoint));
        co_return co_await std::move(running);
    }
    // The one step a derived class adds. It is called with an endpoint that is present, and
    // execute awaits the task it returns, so an override can hand back the repository's task
    // without being a coroutine itself.
    virtual QCoro::Task<Result<V>> run(ProviderEndpoint endpoint) = 0;

    // Protected, because the run steps of the derived classes call it directly.
    std::shared_ptr<CatalogRepository> repository_;
};

// Passes false as the second argument of loadContent where RefreshCatalogUseCase passes true; that
// flag is the only difference between the two.
class LoadCatalogUseCase final : public CatalogEndpointUseCase<CatalogSnapshot> {
public:
    using CatalogEndpointUseCase::CatalogEndpointUseCase;

protected:
    QCoro::Task<Result<CatalogSnapshot>> run(ProviderEndpoint endpoint) override { return repository_->loadContent(std::move(endpoint), false); }
};

// A forced reload: a playlist is downloaded again even when it is fresh.
class RefreshCatalogUseCase final : public CatalogEndpointUseCase<CatalogSnapshot> {
public:
    using CatalogEndpointUseCase::CatalogEndpointUseCase;

protected:
    QCoro::Task<Result<CatalogSnapshot>> run(ProviderEndpoint endpoint) override { return repository_->loadContent(std::move(endpoint), true); }
};

// Asks for the cached snapshot instead of a load, so a caller chooses between the two by the use
// case it runs.
class GetCachedCatalogUseCase final : public CatalogEndpointUseCase<CatalogSnapshot> {
public:
    using CatalogEndpointUseCase::CatalogEndpointUseCase;

protected:
    QCoro::Task<Result<CatalogSnapshot>> run(ProviderEndpoint endpoint) override { return repository_->cachedSnapshot(std::move(endpoint)); }
};

// Follows the same path as the cached snapshot, but its result type is the categories, so V
// differs from the three classes above.
class GetCachedCategoriesUseCase final : public CatalogEndpointUseCase<CachedCategories> {
public:
    using CatalogEndpointUseCase::CatalogEndpointUseCase;

protected:
    QCoro::Task<Result<CachedCategories>> run(ProviderEndpoint endpoint) override { return repository_->cachedCategories(std::move(endpoint)); }
};

// The use cases below keep their repository here.
class CatalogUseCaseBase {
protected:
    // Protected, so the class serves only as a base.
    explicit CatalogUseCaseBase(std::shared_ptr<CatalogRepository> repository) : repository_(std::move(repository)) {}
    std::shared_ptr<CatalogRepository> repository_;
};

// Empties the account's cache; true when done.
class ClearCatalogCacheUseCase : public UseCase<ProviderEndpoint, bool>, CatalogUseCaseBase {
public:
    ClearCatalogCacheUseCase(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), CatalogUseCaseBase(std::move(repository)) {}

protected:
    // Turns an exception from the repository into a failure itself, which the endpoint template
    // does not do.
    QCoro::Task<Result<bool>> execute(std::optional<ProviderEndpoint> endpoint) override;
};

// The guide of one live channel of an account.
class GetEpgUseCase : public UseCase<EpgRequest, EpgData>, CatalogUseCaseBase {
public:
    GetEpgUseCase(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), CatalogUseCaseBase(std::move(repository)) {}

protected:
    QCoro::Task<Result<EpgData>> execute(std::optional<EpgRequest> request) override;
};

// The request's id goes to movieDetails, so it has to be a movie's stream id; the request type
// itself does not tell it from a series id.
class GetMovieDetailsUseCase : public UseCase<DetailsRequest, Movie>, CatalogUseCaseBase {
public:
    GetMovieDetailsUseCase(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), CatalogUseCaseBase(std::move(repository)) {}

protected:
    QCoro::Task<Result<Movie>> execute(std::optional<DetailsRequest> request) override;
};

// Takes the same request type as the movie details, but its id goes to seriesDetails and has to be
// a series id.
class GetSeriesDetailsUseCase : public UseCase<DetailsRequest, Series>, CatalogUseCaseBase {
public:
    GetSeriesDetailsUseCase(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), CatalogUseCaseBase(std::move(repository)) {}

protected:
    QCoro::Task<Result<Series>> execute(std::optional<DetailsRequest> request) override;
};

} // namespace tavelin
