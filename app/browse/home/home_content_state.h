#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/content/records/catalog_snapshot.h"
#include "app/core/message_key.h"
#include "app/storage/secure_storage_failure.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace tavelin {

// What a manual refresh, or a failed background fetch, found. Each refresh
// has its own id, so the home screen reports every outcome once.
struct RefreshOutcome {
    int refreshId = 0;
    // Items of the fetched snapshot that the shown one lacked.
    int newCount = 0;
    bool changed = false;
    bool failed = false;

    bool operator==(const RefreshOutcome&) const = default;
};

struct HomeContentInitial {};
// The cache had nothing to show; the provider is being asked.
struct HomeContentLoading {};
struct HomeContentLoaded {
    ProviderAccount account;
    CatalogSnapshot snapshot;
    // True only while a manual refresh runs.
    bool refreshing = false;
    // Set only on the state that ends a refresh.
    std::optional<RefreshOutcome> outcome;
};
struct HomeContentError {
    QString messageKey;
    // Why the encrypted store could not be read, for the storage error.
    std::optional<SecureStorageFailureReason> storageFailure;
};

// One state of the home content. States compare by identity: each newly
// built state is published, even when its fields equal the current one's;
// the shared states (loading, and the errors of a fixed key) are published
// once in a row.
class HomeContentState {
public:
    using Value = std::variant<HomeContentInitial, HomeContentLoading, HomeContentLoaded, HomeContentError>;

    static HomeContentState initial();
    static HomeContentState loading();
    static HomeContentState loaded(ProviderAccount account, CatalogSnapshot snapshot, bool refreshing = false,
        std::optional<RefreshOutcome> outcome = std::nullopt);
    // A new error state with that key.
    static HomeContentState error(QString messageKey);
    // The shared error states.
    static HomeContentState noAccountSelected();
    static HomeContentState accountLoadFailed();
    static HomeContentState storageUnavailable(SecureStorageFailureReason reason);
    static HomeContentState loadFailedGeneric();

    template <class T>
    bool is() const { return std::holds_alternative<T>(*value_); }
    template <class T>
    const T* as() const { return std::get_if<T>(value_.get()); }

    bool operator==(const HomeContentState& other) const { return value_ == other.value_; }

private:
    explicit HomeContentState(std::shared_ptr<const Value> value) : value_(std::move(value)) {}
    std::shared_ptr<const Value> value_;
};

namespace homeerror {
inline const QString kNoAccountSelected = messageKey(u"home_error_no_account_selected");
inline const QString kAccountLoadFailed = messageKey(u"home_error_account_load_failed");
inline const QString kSecureStorageUnavailable = messageKey(u"home_error_secure_storage_unavailable");
inline const QString kContentLoadGeneric = messageKey(u"error_content_load_generic");
} // namespace homeerror

} // namespace tavelin
