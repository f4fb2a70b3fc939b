/*
 * Builds the home content states, each an immutable value behind a shared pointer. Since equality
 * compares those pointers, the choice made in each factory between a static value and a new
 * allocation decides whether two results are equal.
 */
#include "app/browse/home/home_content_state.h"

namespace tavelin {
namespace {

std::shared_ptr<const HomeContentState::Value> shared(HomeContentState::Value value)
{
    return std::make_shared<const HomeContentState::Value>(std::move(value));
}

} // namespace

HomeContentState HomeContentState::initial()
{
    return HomeContentState(shared(HomeContentInitial{}));
}

HomeContentState HomeContentState::loading()
{
    // Every call returns this one pointer, so two loading states in a row are equal.
    static const auto value = shared(HomeContentLoading{});
    return HomeContentState(value);
}

HomeContentState HomeContentState::loaded(ProviderAccount account, CatalogSnapshot snapshot, bool refreshing, std::optional<RefreshOutcome> outcome)
{
    return HomeContentState(shared(HomeContentLoaded{std::move(account), std::move(snapshot), refreshing, outcome}));
}

HomeContentState HomeContentState::error(QString messageKey)
{
    // Allocated anew each time, so the same key failing twice gives two unequal states.
    return HomeContentState(shared(HomeContentError{std::move(messageKey), std::nullopt}));
}

HomeContentState HomeContentState::noAccountSelected()
{
    static const auto value = shared(HomeContentError{homeerror::kNoAccountSelected, std::nullopt});
    return HomeContentState(value);
}

HomeContentState HomeContentState::accountLoadFailed()
{
    static const auto value = shared(HomeContentError{homeerror::kAccountLoadFailed, std::nullopt});
    return HomeContentState(value);
}

HomeContentState HomeContentState::storageUnavailable(SecureStorageFailureReason reason)
{
    // One static per reason: a single one would keep the reason of its first call for good. Any
    // reason other than corruptKey is reported as unavailable, which retry does not answer with a
    // reset.
    static const auto unavailable = shared(HomeContentError{homeerror::kSecureStorageUnavailable, SecureStorageFailureReason::unavailable});
    static const auto corrupt = shared(HomeContentError{homeerror::kSecureStorageUnavailable, SecureStorageFailureReason::corruptKey});
    return HomeContentState(reason == SecureStorageFailureReason::corruptKey ? corrupt : unavailable);
}

HomeContentState HomeContentState::loadFailedGeneric()
{
    static const auto value = shared(HomeContentError{homeerror::kContentLoadGeneric, std::nullopt});
    return HomeContentState(value);
}

} // namespace tavelin
