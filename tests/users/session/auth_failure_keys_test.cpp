/*
 * Checks two conversions on hand-made input, with no fixture and no service: an authentication
 * error turned into a failure key, and a JSON user record turned into an AppUser. The first goes
 * through a table of errors and the keys they must give, the second through a full and a sparse
 * record. The tests share no state, so their order does not matter.
 */
#include "app/users/session/app_user.h"
#include "app/users/session/auth_failure_keys.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavelin {
namespace {

// The rows are tried in order: a code beats the status, a status beats the
// kind of error.
TEST(MapAuthErrorTest, TriesItsRowsInOrder)
{
    // The message is the same "m" in every error built here, so these rows can differ by status
    // and code alone.
    const auto api = [](const char* status, const char* code) {
        return std::make_shared<AuthApiError>(QStringLiteral("m"), QString::fromLatin1(status), QString::fromLatin1(code));
    };
    // Pairs of rows fix the precedence. Status 429 alone gives rateLimited, yet 429 with
    // weak_password gives weakPassword; a retryable error gives network, yet with status 429 it
    // gives rateLimited. Codes match by exact case: "Invalid_Credentials" falls through to
    // generic.
    const struct {
        std::shared_ptr<AuthError> error;
        QString key;
    } cases[] = {
        {api("400", "email_not_confirmed"), authkeys::emailNotConfirmed},
        {api("429", "email_not_confirmed"), authkeys::emailNotConfirmed},
        {api("400", "invalid_credentials"), authkeys::invalidCredentials},
        {api("422", "email_exists"), authkeys::emailAlreadyRegistered},
        {api("422", "user_already_exists"), authkeys::emailAlreadyRegistered},
        {api("429", "weak_password"), authkeys::weakPassword},
        {api("400", "email_address_invalid"), authkeys::invalidEmail},
        {api("429", ""), authkeys::rateLimited},
        {api("400", "over_email_send_rate_limit"), authkeys::rateLimited},
        {std::make_shared<AuthRetryableFetchError>(QStringLiteral("offline"), QStringLiteral("0"), QString()), authkeys::network},
        {std::make_shared<AuthRetryableFetchError>(QStringLiteral("busy"), QStringLiteral("429"), QString()), authkeys::rateLimited},
        {api("400", "Invalid_Credentials"), authkeys::generic},
        {std::make_shared<AuthSessionMissingError>(), authkeys::generic},
        {api("500", ""), authkeys::generic},
    };
    for (const auto& c : cases) {
        // Names the failing row by its error text, since the expectation below is shared by the
        // whole table.
        SCOPED_TRACE(c.error->text().toStdString());
        EXPECT_EQ(mapAuthError(*c.error), c.key);
    }
}

TEST(AppUserTest, IsBuiltFromTheServiceUserRecord)
{
    const BackendUser full = BackendUser::fromJson(json::object{{"id", "u-1"}, {"email", "ada@example.com"},
        {"user_metadata", json::object{{"full_name", "Ada L."}, {"avatar_url", "https://img.example/a.png"}}},
        {"email_confirmed_at", "2026-01-01T00:00:00Z"}, {"identities", json::array{json::object{{"provider", "google"}}, json::object{{"provider", "email"}}}}});
    EXPECT_EQ(AppUser::fromBackendUser(full),
        (AppUser{QStringLiteral("u-1"), QStringLiteral("ada@example.com"), QStringLiteral("Ada L."), QStringLiteral("https://img.example/a.png"), true, true}));

    // No metadata, a name that is not text, no confirmation, no identities.
    const BackendUser bare = BackendUser::fromJson(
        json::object{{"id", "u-2"}, {"user_metadata", json::object{{"full_name", 7}}}, {"email_confirmed_at", nullptr}});
    // A missing e-mail becomes an empty string, while a missing or non-text name becomes nullopt;
    // callers must tell these two forms of absence apart.
    EXPECT_EQ(AppUser::fromBackendUser(bare), (AppUser{QStringLiteral("u-2"), QString(), std::nullopt, std::nullopt, false, false}));
}

} // namespace
} // namespace tavelin
