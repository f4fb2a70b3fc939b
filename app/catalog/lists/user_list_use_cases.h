/*
 * Declares the operations that callers run on the user lists, each with its own parameter struct
 * and a final class. A class inherits its constructor from UserListUseCase, which keeps the shared
 * repository and passes the logger to the base. Callers fill a struct, call execute() and await a
 * Result. The structs default to empty ids, which the checks refuse, so a forgotten id fails
 * before the repository is called.
 */
#pragma once

#include "app/catalog/lists/user_list_repositories.h"
#include "app/core/use_case.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// The four load structs have the same shape but stay distinct types, so the parameters of one list
// can't be passed to another's use case.
struct LoadCategoryVisibilityParams {
    QString accountId;
};
struct LoadContinueWatchingParams {
    QString accountId;
};
struct LoadWatchLaterParams {
    QString accountId;
};
struct LoadFavoritesParams {
    QString accountId;
};

// Account, content type and category together name the choice; visible is the value stored for
// them.
struct SaveCategoryVisibilityParams {
    QString accountId;
    StreamType contentType = StreamType::movie;
    QString categoryId;
    bool visible = true;
};

struct SaveProgressParams {
    QString accountId;
    QString streamId;
    StreamType streamType = StreamType::movie;
    // Absent when there is no series to record; the backend row then holds null.
    std::optional<QString> seriesId;
    // Must not be negative, and zero is allowed.
    std::int64_t duration = 0;
    // May be left out when the total isn't known, without failing the save.
    std::optional<std::int64_t> totalDuration;
};

struct RemoveProgressParams {
    QString accountId;
    // Blank entries are skipped, but at least one id must remain.
    QStringList streamIds;
    // Applies to all the ids, so streams of two types need two calls.
    StreamType streamType = StreamType::movie;
};

// wanted: the membership the caller wants; none flips it.
struct ToggleWatchLaterParams {
    QString accountId;
    QString streamId;
    StreamType streamType = StreamType::movie;
    // Optional so that false and no wish stay apart: false removes the stream, while an empty
    // value looks up the membership and reverses it.
    std::optional<bool> wanted;
};
// Field names must match those of ToggleWatchLaterParams, because one template reads both structs
// by name.
struct ToggleFavoriteParams {
    QString accountId;
    QString streamId;
    StreamType streamType = StreamType::movie;
    std::optional<bool> wanted;
};

// Every user-list use case checks its parameters first; a failed check
// touches nothing. execute() is public: the list holders run it without the
// base's failure log, which they replace with their own lines.
template <class Repository, class P, class V>
class UserListUseCase : public UseCase<P, V> {
public:
    // The repository must not be null, since repository() dereferences it unchecked.
    UserListUseCase(std::shared_ptr<Repository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase<P, V>(std::move(logger)), repository_(std::move(repository)) {}

    // Still pure, so each concrete use case must supply its own checks.
    QCoro::Task<Result<V>> execute(std::optional<P> param) override = 0;

protected:
    // Gives a mutable repository even from a const use case. The reference is good only while
    // something still owns the repository, normally this object.
    Repository& repository() const { return *repository_; }

private:
    std::shared_ptr<Repository> repository_;
};

// Fails on an empty account id and otherwise returns the repository's result unchanged.
class LoadCategoryVisibilityUseCase final
    : public UserListUseCase<CategoryVisibilityRepository, LoadCategoryVisibilityParams, std::vector<CategoryVisibility>> {
public:
    using UserListUseCase::UserListUseCase;
    QCoro::Task<Result<std::vector<CategoryVisibility>>> execute(std::optional<LoadCategoryVisibilityParams> param) override;
};

// Needs both an account id and a category id; success carries the stored record, not an echo of
// the parameters.
class SaveCategoryVisibilityUseCase final : public UserListUseCase<CategoryVisibilityRepository, SaveCategoryVisibilityParams, CategoryVisibility> {
public:
    using UserListUseCase::UserListUseCase;
    QCoro::Task<Result<CategoryVisibility>> execute(std::optional<SaveCategoryVisibilityParams> param) override;
};

class LoadContinueWatchingUseCase final
    : public UserListUseCase<ContinueWatchingRepository, LoadContinueWatchingParams, std::vector<WatchProgress>> {
public:
    using UserListUseCase::UserListUseCase;
    QCoro::Task<Result<std::vector<WatchProgress>>> execute(std::optional<LoadContinueWatchingParams> param) override;
};

// Success carries the stored progress.
class SaveProgressUseCase final : public UserListUseCase<ContinueWatchingRepository, SaveProgressParams, WatchProgress> {
public:
    using UserListUseCase::UserListUseCase;
    QCoro::Task<Result<WatchProgress>> execute(std::optional<SaveProgressParams> param) override;
};

// With void as the value type, the base's Result<V> is the same type as the VoidResult returned
// here.
class RemoveProgressUseCase final : public UserListUseCase<ContinueWatchingRepository, RemoveProgressParams, void> {
public:
    using UserListUseCase::UserListUseCase;
    QCoro::Task<VoidResult> execute(std::optional<RemoveProgressParams> param) override;
};

class LoadWatchLaterUseCase final : public UserListUseCase<WatchLaterRepository, LoadWatchLaterParams, std::vector<WatchLaterItem>> {
public:
    using UserListUseCase::UserListUseCase;
    QCoro::Task<Result<std::vector<WatchLaterItem>>> execute(std::optional<LoadWatchLaterParams> param) override;
};

// The result is the membership after the call.
class ToggleWatchLaterUseCase final : public UserListUseCase<WatchLaterRepository, ToggleWatchLaterParams, bool> {
public:
    using UserListUseCase::UserListUseCase;
    QCoro::Task<Result<bool>> execute(std::optional<ToggleWatchLaterParams> param) override;
};

class LoadFavoritesUseCase final : public UserListUseCase<FavoritesRepository, LoadFavoritesParams, std::vector<FavoriteItem>> {
public:
    using UserListUseCase::UserListUseCase;
    QCoro::Task<Result<std::vector<FavoriteItem>>> execute(std::optional<LoadFavoritesParams> param) override;
};

// Works as the watch-later toggle does, on the favourites repository.
class ToggleFavoriteUseCase final : public UserListUseCase<FavoritesRepository, ToggleFavoriteParams, bool> {
public:
    using UserListUseCase::UserListUseCase;
    QCoro::Task<Result<bool>> execute(std::optional<ToggleFavoriteParams> param) override;
};

} // namespace tavelin
