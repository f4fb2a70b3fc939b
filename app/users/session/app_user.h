#pragma once

#include "platform/backend/backend_session.h"

#include <QString>

#include <optional>

namespace tavelin {

// The signed-in user as the program sees it.
struct AppUser {
    QString id;
    QString email; // empty when the service user has none
    std::optional<QString> displayName;
    std::optional<QString> photoUrl;
    bool emailVerified = false;
    bool hasPassword = false;

    // The name from the metadata entry "full_name", the picture from
    // "avatar_url" (an entry that is missing or not text gives none); the
    // address counts as verified when it has a confirmation time; a password
    // exists when one of the identities is of the provider "email".
    static AppUser fromBackendUser(const BackendUser& user);

    bool operator==(const AppUser&) const = default;
};

// The outcome of a sign-in or sign-up.
class AuthResult {
public:
    // A session exists.
    static AuthResult signedInAs(AppUser user) { return AuthResult(std::move(user), true, false); }
    // The account exists but the e-mail must be confirmed before it can sign in.
    static AuthResult confirmationPendingFor(AppUser user) { return AuthResult(std::move(user), false, true); }

    const AppUser& user() const { return user_; }
    bool signedIn() const { return signedIn_; }
    bool confirmationPending() const { return confirmationPending_; }

    bool operator==(const AuthResult&) const = default;

private:
    AuthResult(AppUser user, bool signedIn, bool confirmationPending)
        : user_(std::move(user)), signedIn_(signedIn), confirmationPending_(confirmationPending) {}

    AppUser user_;
    bool signedIn_;
    bool confirmationPending_;
};

} // namespace tavelin
