/*
 * Checks the parameters of each user-list operation and passes valid ones to the repository.
 * Missing parameters are treated as default ones, whose empty ids fail the same checks, so there
 * is no separate null case. The loads share loadOf and the two toggles share toggleIn; both keep a
 * reference to the repository across awaits, so the use case that owns it must live until the task
 * is done.
 */
#include "app/catalog/lists/user_list_use_cases.h"

namespace tavelin {
namespace {

const QString kAccountRequired = QStringLiteral("An account id is required");
const QString kAccountAndStreamRequired = QStringLiteral("An account id and stream id are required");

// Adds or removes one stream; without a wanted state the list is asked first.
template <class Item, class Params>
QCoro::Task<Result<bool>> toggleIn(StreamListRepository<Item>& repository, Params params)
{
    if (params.accountId.isEmpty() || params.streamId.isEmpty()) co_return Result<bool>::failure(kAccountAndStreamRequired);
    // The fallback is only a placeholder: without a wanted state the lookup below replaces it.
    bool add = params.wanted.value_or(false);
    if (!params.wanted) {
        const Result<bool> present = co_await repository.contains(params.accountId, params.streamId, params.streamType);
        // With the current membership unknown there is no direction to flip to, so nothing is
        // changed.
        if (!present.isSuccess()) co_return Result<bool>::failure(*present.error());
        // Flips the membership: a stream that is present gives add = false, is removed, and the
        // call reports false.
        add = !*present.value();
    }
    // A stated wish gets here without a lookup, so wanting true for a stream already in the list
    // still calls add and reports true.
    if (add) {
        const Result<Item> added = co_await repository.add(params.accountId, params.streamId, params.streamType);
        if (!added.isSuccess()) co_return Result<bool>::failure(*added.error());
        co_return Result<bool>::success(true);
    }
    const VoidResult removed = co_await repository.remove(params.accountId, params.streamId, params.streamType);
    if (!removed.isSuccess()) co_return Result<bool>::failure(*removed.error());
    co_return Result<bool>::success(false);
}

// The list of one account; every load use case checks the id the same way.
template <class Records, class Repository, class Params>
QCoro::Task<Result<Records>> loadOf(Repository& repository, std::optional<Params> param)
{
    // Absent parameters and an empty id end in the same failure.
    const QString accountId = param ? param->accountId : QString();
    if (accountId.isEmpty()) co_return Result<Records>::failure(kAccountRequired);
    co_return co_await repository.load(accountId);
}

} // namespace

QCoro::Task<Result<std::vector<CategoryVisibility>>> LoadCategoryVisibilityUseCase::execute(std::optional<LoadCategoryVisibilityParams> param)
{
    // Not a coroutine itself: it hands on loadOf's task, and the parameters move into that task's
    // frame.
    return loadOf<std::vector<CategoryVisibility>>(repository(), std::move(param));
}

QCoro::Task<Result<CategoryVisibility>> SaveCategoryVisibilityUseCase::execute(std::optional<SaveCategoryVisibilityParams> param)
{
    // The default has empty ids, so absent parameters fail the check below.
    const SaveCategoryVisibilityParams p = param.value_or(SaveCategoryVisibilityParams{});
    if (p.accountId.isEmpty() || p.categoryId.isEmpty()) {
        co_return Result<CategoryVisibility>::failure(QStringLiteral("An account id and category id are required"));
    }
    co_return co_await repository().save(p.accountId, p.categoryId, p.contentType, p.visible);
}

QCoro::Task<Result<std::vector<WatchProgress>>> LoadContinueWatchingUseCase::execute(std::optional<LoadContinueWatchingParams> param)
{
    return loadOf<std::vector<WatchProgress>>(repository(), std::move(param));
}

QCoro::Task<Result<WatchProgress>> SaveProgressUseCase::execute(std::optional<SaveProgressParams> param)
{
    const SaveProgressParams p = param.value_or(SaveProgressParams{});
    if (p.accountId.isEmpty() || p.streamId.isEmpty()) co_return Result<WatchProgress>::failure(kAccountAndStreamRequired);
    // Zero is accepted, so progress at the very start can be saved.
    if (p.duration < 0) co_return Result<WatchProgress>::failure(QStringLiteral("Duration cannot be negative"));
    // The repository takes the duration before the ids, unlike the order of the fields in the
    // struct.
    co_return co_await repository().save(p.accountId, p.duration, p.seriesId, p.streamId, p.streamType, p.totalDuration);
}

QCoro::Task<VoidResult> RemoveProgressUseCase::execute(std::optional<RemoveProgressParams> param)
{
    const RemoveProgressParams p = param.value_or(RemoveProgressParams{});
    if (p.accountId.isEmpty()) co_return VoidResult::failure(kAccountRequired);
    // Blank ids are filtered out, not refused: "", "a", "" removes just "a", while a list of
    // blanks fails below.
    QStringList ids;
    for (const QString& id : p.streamIds) {
        if (!id.isEmpty()) ids.append(id);
    }
    // The backend source would treat an empty list as a quiet success; here the caller is told
    // that nothing was named.
    if (ids.isEmpty()) co_return VoidResult::failure(QStringLiteral("At least one stream id is required"));
    co_return co_await repository().remove(p.accountId, ids, p.streamType);
}

QCoro::Task<Result<std::vector<WatchLaterItem>>> LoadWatchLaterUseCase::execute(std::optional<LoadWatchLaterParams> param)
{
    return loadOf<std::vector<WatchLaterItem>>(repository(), std::move(param));
}

QCoro::Task<Result<bool>> ToggleWatchLaterUseCase::execute(std::optional<ToggleWatchLaterParams> param)
{
    // toggleIn takes the parameters by value, so the temporary made here lives on in its frame.
    return toggleIn<WatchLaterItem>(repository(), param.value_or(ToggleWatchLaterParams{}));
}

QCoro::Task<Result<std::vector<FavoriteItem>>> LoadFavoritesUseCase::execute(std::optional<LoadFavoritesParams> param)
{
    return loadOf<std::vector<FavoriteItem>>(repository(), std::move(param));
}

QCoro::Task<Result<bool>> ToggleFavoriteUseCase::execute(std::optional<ToggleFavoriteParams> param)
{
    return toggleIn<FavoriteItem>(repository(), param.value_or(ToggleFavoriteParams{}));
}

} // namespace tavelin
