/*
 * Takes a ForgotPasswordController from sending a reset code to setting the new password, against
 * a scripted repository and recorded analytics. sendCode stores the address in the state, and
 * resendCode and resetPassword work with that stored address, so it has to run first. Each test
 * compares the published states, and the recovery events show how the reset attempts ended. One
 * scripted field, passwordResult, answers both kinds of request and must be set before the call it
 * is meant for.
 */
#include "app/useraccount/forgot_password_controller.h"

#include "app/users/session/auth_failure_keys.h"
#include "tests/support/recording_analytics.h"
#include "tests/useraccount/flow_fixture.h"

namespace tavelin {
namespace {

using testing::runTask;

// Indexed by the enum value as well, so the order here must follow ForgotPasswordStatus, which has
// "verifying" at index 3.
const char* nameOf(ForgotPasswordStatus status)
{
    static const char* names[] = {"idle", "sendingCode", "awaitingCode", "verifying", "invalidCode", "error", "success"};
    return names[static_cast<int>(status)];
}

class ForgotPasswordControllerTest : public testing::FlowFixture<ForgotPasswordController> {
protected:
    void SetUp() override
    {
        controller = std::make_unique<ForgotPasswordController>(
            ForgotPasswordController::UseCases{useCase<SendPasswordResetCode>(), useCase<ResetPasswordWithCode>()}, analytics);
        record(*controller);
    }
    // The address is part of each description, so an expectation also checks that it survives the
    // later steps.
    QString describe(const ForgotPasswordState& s) const override
    {
        QStringList parts{QString::fromLatin1(nameOf(s.status)), s.email};
        if (s.codeSent) parts.append(QStringLiteral("sent"));
        if (s.errorText) parts.append(u'"' + *s.errorText + u'"');
        return parts.join(u' ');
    }
    // Reads the events without removing them: results pile up over a test until analytics->events
    // is cleared. An event of another name or type fails the test but still adds an entry.
    QStringList recoveryResults() const
    {
        QStringList results;
        for (const auto& event : analytics->events) {
            EXPECT_EQ(event.name, QStringLiteral("deep_link_result"));
            EXPECT_EQ(event.parameters.value(QStringLiteral("type")).toString(), QStringLiteral("recovery"));
            results.append(event.parameters.value(QStringLiteral("result")).toString());
        }
        return results;
    }

    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    std::unique_ptr<ForgotPasswordController> controller;
};

TEST_F(ForgotPasswordControllerTest, TheCodeAndANewPasswordResetIt)
{
    // With no address stored yet, a resend has nowhere to go and must not reach the repository.
    runTask(controller->resendCode());
    EXPECT_TRUE(repository->calls.isEmpty()) << "no address yet";

    // The surrounding blanks and the line break are trimmed before the address is stored, so the
    // later requests carry the clean form.
    runTask(controller->sendCode(QStringLiteral("  ada@example.com \n")));
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("sendingCode ada@example.com"), QStringLiteral("awaitingCode ada@example.com sent")}));

    repository->passwordResult = VoidResult::failure(authkeys::invalidResetCode);
    runTask(controller->resetPassword(QStringLiteral("111111"), QStringLiteral("new pass 1")));
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("verifying ada@example.com sent"), QStringLiteral("invalidCode ada@example.com sent")}));

    repository->passwordResult = VoidResult::success();
    // The code is trimmed like the address, while the password goes through with its inner blanks
    // intact.
    runTask(controller->resetPassword(QStringLiteral(" 123456 "), QStringLiteral("new pass 1")));
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("verifying ada@example.com sent"), QStringLiteral("success ada@example.com sent")}));
    EXPECT_FALSE(controller->state().showsCodeStep());
    EXPECT_EQ(repository->calls, (QStringList{QStringLiteral("sendPasswordResetCode ada@example.com"),
                                     QStringLiteral("resetPasswordWithCode 111111 ada@example.com new pass 1"),
                                     QStringLiteral("resetPasswordWithCode 123456 ada@example.com new pass 1")}));
    // Two resets give two results. Sending the code leaves no event.
    EXPECT_EQ(recoveryResults(), (QStringList{QStringLiteral("failure"), QStringLiteral("success")}));
}

TEST_F(ForgotPasswordControllerTest, FailuresBecomeErrorsWithTheirTextsOrTheGenericKey)
{
    const struct {
        const char* name;
        QString email;
        VoidResult result;
        QString state;
        QStringList calls;
    } cases[] = {
        {"no @", QStringLiteral("ada.example.com"), VoidResult::success(), "error ada.example.com \"auth.invalid_email\"", {}},
        {"rate limited", QStringLiteral("ada@example.com"), VoidResult::failure(authkeys::rateLimited), "error ada@example.com \"auth.rate_limited\"",
            {QStringLiteral("sendPasswordResetCode ada@example.com")}},
        {"no text", QStringLiteral("ada@example.com"), VoidResult::failure(QString()), "error ada@example.com \"auth.generic\"",
            {QStringLiteral("sendPasswordResetCode ada@example.com")}},
    };
    // The controller is shared by the cases, but no code has been sent in any of them, so "sent"
    // must be missing from each state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repository->calls.clear();
        repository->passwordResult = c.result;
        runTask(controller->sendCode(c.email));
        // An address without @ is refused before any request, which is why its call list is empty.
        // A failure without a text is shown with the generic key.
        EXPECT_EQ(takeStates().last(), c.state);
        EXPECT_EQ(repository->calls, c.calls);
        EXPECT_FALSE(controller->state().showsCodeStep());
    }

    repository->passwordResult = VoidResult::success();
    runTask(controller->sendCode(QStringLiteral("ada@example.com")));
    repository->passwordResult = VoidResult::failure(authkeys::network);
    // From here the same status, error, keeps the code step because a code was sent before; in the
    // loop above it did not.
    runTask(controller->resetPassword(QStringLiteral("123456"), QStringLiteral("new pass 1")));
    EXPECT_EQ(takeStates().last(), QStringLiteral("error ada@example.com sent \"auth.network\""));
    EXPECT_TRUE(controller->state().showsCodeStep()) << "the code step stays";
    // The resend meets the network failure that is still scripted, and the state keeps both "sent"
    // and the step.
    runTask(controller->resendCode());
    EXPECT_EQ(takeStates().last(), QStringLiteral("error ada@example.com sent \"auth.network\""));
    // One result, from the one reset: the failed sends and the failed resend are not counted as
    // recovery attempts.
    EXPECT_EQ(recoveryResults(), QStringList{QStringLiteral("failure")});
}

TEST_F(ForgotPasswordControllerTest, AResetThatEndsAfterThePageWentIsStillTold)
{
    int announced = 0;
    controller->setSuccessAnnouncer([&announced] { announced += 1; });
    runTask(controller->sendCode(QStringLiteral("ada@example.com")));
    takeStates();
    repository->passwordResult = VoidResult::failure(authkeys::invalidResetCode);
    runTask(controller->resetPassword(QStringLiteral("111111"), QStringLiteral("new pass 1")));
    // A wrong code must not trigger the success message.
    EXPECT_EQ(announced, 0);
    repository->passwordResult = VoidResult::success();
    // States and events are emptied before close(), so what is found afterwards comes from the
    // reset that ran on the closed controller.
    takeStates();
    analytics->events.clear();
    controller->close();
    runTask(controller->resetPassword(QStringLiteral("123456"), QStringLiteral("new pass 1")));
    // A closed controller publishes no more states, but the event is still recorded and the
    // announcer still called. Both therefore have to work without the published state.
    EXPECT_TRUE(takeStates().isEmpty());
    EXPECT_EQ(recoveryResults(), QStringList{QStringLiteral("success")});
    EXPECT_EQ(announced, 1) << "the page that closed with the sign-out still has its message told";
}

} // namespace
} // namespace tavelin
