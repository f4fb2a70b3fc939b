/*
 * Checks the layer between callers and the repository: parameters are validated there, and what
 * passes is handed on. A fake repository records its calls as lines of text, the method name
 * followed by its arguments, so a test sees both whether the repository was reached and exactly
 * what it was given. Tables hold the calls as functions, which start when the loop runs them, and
 * the recorded calls are cleared before each row.
 */
#include "app/users/session/auth_use_cases.h"

#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"
#include "tests/users/fake_auth_repository.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

class AuthUseCasesTest : public ::testing::Test {
protected:
    // Shared with the use cases under test, so the calls they make can be read here afterwards.
    std::shared_ptr<testing::FakeAuthRepository> repository = std::make_shared<testing::FakeAuthRepository>();
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    testing::LogCapture log;
};

// The checks run before the repository is asked; what passes them goes on
// as given (sign-in and sign-up trim nothing).
TEST_F(AuthUseCasesTest, SignInAndSignUpCheckTheirParametersFirst)
{
    // The table's lambdas capture these objects by reference, so they must live until the loop has
    // run its last row.
    SignInWithEmail signIn(repository, logger);
    SignUpWithEmail signUp(repository, logger);
    const struct {
        const char* name;
        std::function<QCoro::Task<Result<AuthResult>>()> call;
        QString failure; // empty: reaches the repository
        QString call_;
    } cases[] = {
        {"no sign-in parameters", [&] { return signIn.call(); }, QStringLiteral("Sign in parameters are required"), {}},
        {"empty e-mail", [&] { return signIn.call(SignInParams{QString(), QStringLiteral("pw")}); }, QStringLiteral("Email is required"), {}},
        {"empty password", [&] { return signIn.call(SignInParams{QStringLiteral("a@b.c"), QString()}); }, QStringLiteral("Password is required"), {}},
        {"untrimmed sign-in", [&] { return signIn.call(SignInParams{QStringLiteral(" a@b.c "), QStringLiteral(" pw ")}); }, {},
            QStringLiteral("signInWithEmail  a@b.c   pw ")},
        {"no sign-up parameters", [&] { return signUp.call(); }, QStringLiteral("Sign up parameters are required"), {}},
        {"sign-up without e-mail", [&] { return signUp.call(SignUpParams{QString(), QStringLiteral("secret")}); }, QStringLiteral("Email is required"), {}},
        {"sign-up without password", [&] { return signUp.call(SignUpParams{QStringLiteral("a@b.c"), QString()}); }, QStringLiteral("Password is required"), {}},
        {"five characters", [&] { return signUp.call(SignUpParams{QStringLiteral("a@b.c"), QStringLiteral("12345")}); },
            QStringLiteral("Password must be at least 6 characters"), {}},
        {"six characters", [&] { return signUp.call(SignUpParams{QStringLiteral("a@b.c"), QStringLiteral("123456")}); }, {},
            QStringLiteral("signUpWithEmail a@b.c 123456")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls and log lines would pile up from row to row; without this, the checks for an empty
        // list and for exactly one log line would see earlier rows.
        repository->calls.clear();
        log.clear();
        const Result<AuthResult> result = runTask(c.call());
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(result.isSuccess());
            EXPECT_EQ(repository->calls, QStringList{c.call_});
        } else {
            EXPECT_EQ(result.errorMessage(), c.failure);
            // A refused call must stop before the repository, not just return the right message.
            EXPECT_TRUE(repository->calls.isEmpty());
            EXPECT_EQ(log.linesContaining(QStringLiteral("Use case failed: ") + c.failure).size(), 1);
        }
    }
}

TEST_F(AuthUseCasesTest, PasswordFlowsTrimWhatTheyCheckAndPassTheRestAsGiven)
{
    SendPasswordResetCode send(repository, logger);
    ResetPasswordWithCode reset(repository, logger);
    UpdatePassword update(repository, logger);
    // Trimming differs by flow. The reset address is trimmed before it is sent; a reset code is
    // trimmed too, but the address and new password beside it keep their blanks. An update trims
    // nothing, so the code " 1 " arrives as given. The parameter types also order their fields
    // differently: an update takes the new password first and the code last, while the recorded
    // call has the code first.
    const struct {
        const char* name;
        std::function<QCoro::Task<VoidResult>()> call;
        // Empty for rows that must succeed, as a successful result has an empty error message.
        // That lets one comparison below serve both outcomes.
        QString failure;
        QString call_;
    } cases[] = {
        {"no address", [&] { return send.call(); }, QStringLiteral("auth.invalid_email"), {}},
        {"blank address", [&] { return send.call(PasswordResetEmail{QStringLiteral("   ")}); }, QStringLiteral("auth.invalid_email"), {}},
        {"no @", [&] { return send.call(PasswordResetEmail{QStringLiteral("ada.example.com")}); }, QStringLiteral("auth.invalid_email"), {}},
        {"address with blanks", [&] { return send.call(PasswordResetEmail{QStringLiteral("  ada@example.com \n")}); }, {},
            QStringLiteral("sendPasswordResetCode ada@example.com")},
        {"reset without parameters", [&] { return reset.call(); }, QStringLiteral("Recovery code and new password required"), {}},
        {"blank code", [&] { return reset.call(ResetPasswordParams{QStringLiteral("a@b.c"), QStringLiteral("  "), QStringLiteral("new")}); },
            QStringLiteral("Recovery code and new password required"), {}},
        {"no new password", [&] { return reset.call(ResetPasswordParams{QStringLiteral("a@b.c"), QStringLiteral("123456"), QString()}); },
            QStringLiteral("Recovery code and new password required"), {}},
        {"reset", [&] { return reset.call(ResetPasswordParams{QStringLiteral(" a@b.c"), QStringLiteral(" 123456 "), QStringLiteral(" new ")}); }, {},
            QStringLiteral("resetPasswordWithCode 123456  a@b.c  new ")},
        {"update without parameters", [&] { return update.call(); }, QStringLiteral("New password is required"), {}},
        {"update without new password", [&] { return update.call(UpdatePasswordParams{QString(), QStringLiteral("a@b.c"), QStringLiteral("1")}); },
            QStringLiteral("New password is required"), {}},
        {"update", [&] { return update.call(UpdatePasswordParams{QStringLiteral("new"), QStringLiteral("a@b.c"), QStringLiteral(" 1 ")}); }, {},
            QStringLiteral("updatePassword  1  a@b.c new")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repository->calls.clear();
        const VoidResult result = runTask(c.call());
        EXPECT_EQ(result.errorMessage(), c.failure);
        // An empty expected call means that nothing may be recorded, so a refused row fails if the
        // repository was reached.
        EXPECT_EQ(repository->calls, c.call_.isEmpty() ? QStringList() : QStringList{c.call_});
    }
}

TEST_F(AuthUseCasesTest, TheStatusCheckTakesTheMarkerOnlyWhenAskedTo)
{
    CheckAuthStatus check(repository, logger);
    // Without parameters the use case passes false, so the service is asked unless the caller
    // explicitly accepts the marker.
    EXPECT_EQ(runTask(check.call()), Result<bool>::success(true));
    EXPECT_EQ(runTask(check.call(CheckAuthStatusParams{true})), Result<bool>::success(true));
    EXPECT_EQ(repository->calls, (QStringList{QStringLiteral("checkAuthStatus false"), QStringLiteral("checkAuthStatus true")}));

    GetCurrentUser current(repository, logger);
    // Success and having a user are separate facts: the outer result says the lookup worked, the
    // inner optional says whether anyone is signed in.
    const Result<std::optional<AppUser>> none = runTask(current.call());
    EXPECT_TRUE(none.isSuccess()) << "no user is a success";
    EXPECT_FALSE(none.value()->has_value());
}

} // namespace
} // namespace tavelin
