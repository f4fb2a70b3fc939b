/*
 * Follows the password controller's published states without a window. SetUp connects it to a
 * scripted repository and starts recording; describe() turns a state into a short line, and
 * takeStates() hands over the lines gathered since the last call. Tests run a task to its end,
 * then compare those lines and the repository's calls. The controller keeps the password between
 * sendCode and verifyAndUpdate, so the order of these calls matters throughout.
 */
#include "app/useraccount/change_password_controller.h"

#include "app/users/session/auth_failure_keys.h"
#include "tests/useraccount/flow_fixture.h"

namespace tavelin {
namespace {

using testing::runTask;

// The names are looked up by the enum's numeric value. They must stay in the enum's order, and a
// new status needs its name at the same place, or the index points to a wrong entry or past the
// end.
const char* nameOf(ChangePasswordStatus status)
{
    static const char* names[] = {"idle", "sendingCode", "awaitingCode", "verifying", "invalidCode", "error", "success"};
    return names[static_cast<int>(status)];
}

class ChangePasswordControllerTest : public testing::FlowFixture<ChangePasswordController> {
protected:
    void SetUp() override
    {
        AppUser user = testing::FakeAuthRepository::user();
        // The fake user comes with a password; without this line the tests could not start from
        // setting a first one.
        user.hasPassword = false;
        repository->currentUser = Result<std::optional<AppUser>>::success(user);
        controller = std::make_unique<ChangePasswordController>(
            ChangePasswordController::UseCases{useCase<GetCurrentUser>(), useCase<SendPasswordChangeCode>(), useCase<UpdatePassword>()});
        // Recording starts before load(), so that the state published by the load is caught as
        // well.
        record(*controller);
    }
    QString describe(const ChangePasswordState& s) const override
    {
        // The parts have a fixed order and an unset flag adds nothing: a failed update on the code
        // step reads error sent "auth.network".
        QStringList parts{QString::fromLatin1(nameOf(s.status))};
        if (s.isLoading) parts.append(QStringLiteral("loading"));
        if (s.hasPassword) parts.append(QStringLiteral("has-password"));
        if (s.codeSent) parts.append(QStringLiteral("sent"));
        if (s.errorText) parts.append(u'"' + *s.errorText + u'"');
        return parts.join(u' ');
    }

    std::unique_ptr<ChangePasswordController> controller;
};

TEST_F(ChangePasswordControllerTest, AFirstPasswordIsSetWithTheMailedCodeAndThePaneTurnsToChanging)
{
    runTask(controller->load());
    EXPECT_EQ(takeStates(), QStringList{QStringLiteral("idle")});
    EXPECT_EQ(controller->state().email, QStringLiteral("ada@example.com"));

    // No password has been handed over yet, so both calls end without a request; the list of calls
    // below still has only the read of the user.
    runTask(controller->resendCode());
    runTask(controller->verifyAndUpdate(QStringLiteral("123456")));
    EXPECT_EQ(takeStates(), QStringList{}) << "nothing to resend or verify before a code was asked for (idle again is no new state)";
    EXPECT_EQ(repository->calls, QStringList{QStringLiteral("getCurrentUser")});

    runTask(controller->sendCode(QStringLiteral(" new pass 1 ")));
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("sendingCode"), QStringLiteral("awaitingCode sent")}));
    EXPECT_TRUE(controller->state().showsCodeStep());

    // After the set, the service knows the password: the next read says so.
    AppUser withPassword = testing::FakeAuthRepository::user();
    // Changed before the update because the controller reads the user again after a success. That
    // read brings the third state, where has-password appears.
    repository->currentUser = Result<std::optional<AppUser>>::success(withPassword);
    runTask(controller->verifyAndUpdate(QStringLiteral(" 123456\n")));
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("verifying sent"), QStringLiteral("success sent"), QStringLiteral("success has-password sent")}));
    // Of the two blanks before new, one separates the parts of the entry and the other belongs to
    // the password.
    EXPECT_EQ(repository->calls.mid(1), (QStringList{QStringLiteral("sendPasswordChangeCode ada@example.com"),
                                            QStringLiteral("updatePassword 123456 ada@example.com  new pass 1 "), QStringLiteral("getCurrentUser")}))
        << "the password as typed, the code trimmed";
    // The state still says sent, so showsCodeStep() must look at the status too and not at that
    // flag alone.
    EXPECT_FALSE(controller->state().showsCodeStep());

    runTask(controller->verifyAndUpdate(QStringLiteral("123456")));
    EXPECT_EQ(controller->state().status, ChangePasswordStatus::idle) << "the password was forgotten after its use";

    // A new round whose mail fails stays on the first step.
    takeStates();
    repository->passwordResult = VoidResult::failure(authkeys::generic);
    runTask(controller->sendCode(QStringLiteral("newer pass 2")));
    // The word sent is gone from both states: a new round starts over instead of carrying on with
    // the earlier code.
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("sendingCode has-password"), QStringLiteral("error has-password \"auth.generic\"")}));
    EXPECT_FALSE(controller->state().showsCodeStep());
}

TEST_F(ChangePasswordControllerTest, FailuresKeepTheirStepAndOnlyAnErrorCarriesItsText)
{
    runTask(controller->load());
    takeStates();
    // The cases run on one controller, so each send also has to clear the error of the case before
    // it. A failure with an empty text gets the fallback send_code_failed.
    const struct {
        const char* name;
        VoidResult sendResult;
        QStringList afterSend;
    } sends[] = {
        {"rate limited", VoidResult::failure(authkeys::rateLimited), {"sendingCode", "error \"auth.rate_limited\""}},
        {"refused, now shown", VoidResult::failure(authkeys::generic), {"sendingCode", "error \"auth.generic\""}},
        {"a failure without text", VoidResult::failure(QString()), {"sendingCode", "error \"send_code_failed\""}},
    };
    for (const auto& c : sends) {
        SCOPED_TRACE(c.name);
        repository->passwordResult = c.sendResult;
        runTask(controller->sendCode(QStringLiteral("new pass 1")));
        EXPECT_EQ(takeStates(), c.afterSend);
        EXPECT_FALSE(controller->state().showsCodeStep()) << "a failed first send stays on the first step";
    }

    repository->passwordResult = VoidResult::success();
    runTask(controller->sendCode(QStringLiteral("new pass 1")));
    takeStates();
    // A wrong code has a status of its own and carries no text; other failures become error, with
    // a fallback where the text is empty.
    const struct {
        const char* name;
        VoidResult result;
        QString state;
    } verifies[] = {
        {"wrong code", VoidResult::failure(authkeys::invalidResetCode), "invalidCode sent"},
        {"dropped connection", VoidResult::failure(authkeys::network), "error sent \"auth.network\""},
        {"no text", VoidResult::failure(QString()), "error sent \"Failed to update password\""},
    };
    // The password is handed over once, before the loop, and serves three attempts: a failure
    // keeps it, while a success forgets it.
    for (const auto& c : verifies) {
        SCOPED_TRACE(c.name);
        repository->passwordResult = c.result;
        runTask(controller->verifyAndUpdate(QStringLiteral("123456")));
        EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("verifying sent"), c.state}));
        EXPECT_TRUE(controller->state().showsCodeStep());
    }

    // A failed resend keeps the code step; a good one clears the error.
    repository->passwordResult = VoidResult::failure(authkeys::rateLimited);
    // A resend takes no password and keeps sent while it runs, which is what separates it from a
    // first send.
    runTask(controller->resendCode());
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("sendingCode sent"), QStringLiteral("error sent \"auth.rate_limited\"")}));
    repository->passwordResult = VoidResult::success();
    runTask(controller->resendCode());
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("sendingCode sent"), QStringLiteral("awaitingCode sent")}));
}

TEST_F(ChangePasswordControllerTest, WithoutAUserTheSendFailsBeforeAnyRequest)
{
    repository->currentUser = Result<std::optional<AppUser>>::success(std::nullopt);
    runTask(controller->load());
    // The sending state is still published first; the missing address is noticed after that and
    // before the repository is asked.
    runTask(controller->sendCode(QStringLiteral("new pass 1")));
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("idle"), QStringLiteral("sendingCode"), QStringLiteral("error \"auth.invalid_email\"")}));
    EXPECT_EQ(repository->calls, QStringList{QStringLiteral("getCurrentUser")});
}

TEST_F(ChangePasswordControllerTest, TheCopyCarriesAnErrorTextOnlyWithTheStatusError)
{
    // The text survives only when the same call gives both the status error and a text. A copy
    // that changes something else therefore drops an old message.
    ChangePasswordState withError = ChangePasswordState{}.copyWith({.status = ChangePasswordStatus::error, .errorText = QStringLiteral("x")});
    EXPECT_EQ(withError.errorText, QStringLiteral("x"));
    EXPECT_FALSE(withError.copyWith({.isLoading = false}).errorText) << "no status given";
    EXPECT_FALSE(withError.copyWith({.status = ChangePasswordStatus::idle, .errorText = QStringLiteral("y")}).errorText) << "another status";
    EXPECT_FALSE(withError.copyWith({.status = ChangePasswordStatus::error}).errorText) << "no text given";
}

TEST_F(ChangePasswordControllerTest, AClosedControllerPublishesNothingMore)
{
    runTask(controller->load());
    takeStates();
    controller->close();
    // The task still runs to its end after close(); what must stop is the publishing of states.
    runTask(controller->sendCode(QStringLiteral("new pass 1")));
    EXPECT_TRUE(takeStates().isEmpty());
}

} // namespace
} // namespace tavelin
