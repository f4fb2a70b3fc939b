/*
 * Drives a DeleteAccountController over real use cases and a scripted repository, and compares the
 * states it publishes, written as short strings, with the expected ones. SetUp has the controller
 * load the email and then drops the states recorded so far, so a test starts with an empty record.
 * From there sendWithRetry takes the flow to the code step, with a manual clock in place of the
 * real pause, and confirmDeletion goes on to the deletion and the sign-out. The repository's call
 * log shows which requests went out and in what order.
 */
#include "app/useraccount/delete_account_controller.h"

#include "app/users/session/auth_failure_keys.h"
#include "tests/support/manual_scheduler.h"
#include "tests/useraccount/flow_fixture.h"

namespace tavelin {
namespace {

using testing::runTask;

// The enum value is the index into the array, so the names must stand in the order of the
// enumerators. An enumerator inserted in the middle shifts the names after it, and one beyond the
// seventh reads past the end.
const char* nameOf(DeleteAccountStatus status)
{
    static const char* names[] = {"idle", "sendingCode", "awaitingCode", "deleting", "invalidCode", "error", "success"};
    return names[static_cast<int>(status)];
}

class DeleteAccountControllerTest : public testing::FlowFixture<DeleteAccountController> {
protected:
    void SetUp() override
    {
        // The user has to be in place before loadEmail below asks for it.
        repository->currentUser = Result<std::optional<AppUser>>::success(testing::FakeAuthRepository::user());
        controller = std::make_unique<DeleteAccountController>(
            DeleteAccountController::UseCases{useCase<GetCurrentUser>(), useCase<RequestAccountDeletionCode>(), useCase<DeleteOwnAccount>(), useCase<SignOut>()},
            scheduler);
        // Recording starts before loadEmail, so whatever the loading publishes lands in the list
        // and is thrown away by takeStates at the end.
        record(*controller);
        runTask(controller->loadEmail());
        takeStates();
    }
    // The optional parts appear when they are set: status error with codeSent and a text becomes:
    // error sent "auth.network". A missing "sent" in an expectation therefore claims that codeSent
    // is false.
    QString describe(const DeleteAccountState& s) const override
    {
        QStringList parts{QString::fromLatin1(nameOf(s.status))};
        if (s.codeSent) parts.append(QStringLiteral("sent"));
        if (s.errorText) parts.append(u'"' + *s.errorText + u'"');
        return parts.join(u' ');
    }
    // Sends the code; a retry, when one waits, finds `second` and runs after the pause.
    void sendWithRetry(VoidResult first, std::optional<VoidResult> second)
    {
        repository->deletionCodeResult = first;
        bool done = false;
        // The coroutine reaches its captures through this lambda object, so the lambda must live
        // until the task has ended. A temporary called on the spot would leave the captures
        // dangling after the first suspension.
        auto run = [&]() -> QCoro::Task<> {
            co_await controller->sendCode();
            done = true;
        };
        // A QCoro task starts running at the call, so the first request is under way before the
        // second result is set below.
        auto task = run();
        if (second) {
            EXPECT_FALSE(done) << "the retry waits";
            repository->deletionCodeResult = *second;
            // 599 ms and then 1 ms pin the pause at 600 ms: one step short of it the task must
            // still be waiting.
            scheduler->advance(Milliseconds(599));
            EXPECT_FALSE(done);
            scheduler->advance(Milliseconds(1));
        }
        // Without a second result the clock has not moved, so an unexpected retry would keep
        // waiting for it and fail here.
        EXPECT_TRUE(testing::waitUntil([&] { return done; }));
    }

    std::shared_ptr<testing::ManualScheduler> scheduler = std::make_shared<testing::ManualScheduler>();
    std::unique_ptr<DeleteAccountController> controller;
};

TEST_F(DeleteAccountControllerTest, TheFirstRequestIsRetriedOnceExceptAfterARateLimit)
{
    const struct {
        const char* name;
        VoidResult first;
        std::optional<VoidResult> second;
        QString last;
        int requests;
    } cases[] = {
        {"at once", VoidResult::success(), std::nullopt, "awaitingCode sent", 1},
        {"network, then mailed", VoidResult::failure(authkeys::network), VoidResult::success(), "awaitingCode sent", 2},
        {"rate limited: the code already sent is the one", VoidResult::failure(authkeys::rateLimited), std::nullopt,
            "awaitingCode sent \"auth.rate_limited\"", 1},
        {"twice a service error", VoidResult::failure(authkeys::generic), VoidResult::failure(authkeys::generic), "error \"auth.generic\"", 2},
        {"an error, then the network", VoidResult::failure(authkeys::generic), VoidResult::failure(authkeys::network), "error \"auth.network\"", 2},
        {"an error, then a rate limit", VoidResult::failure(authkeys::generic), VoidResult::failure(authkeys::rateLimited),
            "awaitingCode sent \"auth.rate_limited\"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A second SetUp gives each case a new controller in its first state. The repository and
        // the scheduler stay the same objects, which is why the call log is emptied by hand.
        SetUp();
        repository->calls.clear();
        sendWithRetry(c.first, c.second);
        const QStringList states = takeStates();
        EXPECT_EQ(states.first(), QStringLiteral("sendingCode"));
        // A rate limit ends in awaitingCode with its text, also when it answers the retry:
        // generic, then rateLimited makes two requests and still reaches the code step.
        EXPECT_EQ(states.last(), c.last);
        EXPECT_EQ(repository->calls.count(QStringLiteral("requestAccountDeletionCode")), c.requests);
    }
}

TEST_F(DeleteAccountControllerTest, TheCodeStepOnceReachedIsNeverLeftByAFailure)
{
    sendWithRetry(VoidResult::success(), std::nullopt);
    takeStates();

    repository->deletionCodeResult = VoidResult::failure(authkeys::rateLimited);
    // The clock is not advanced here, and the exact list allows one sendingCode and one outcome.
    runTask(controller->resendCode());
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("sendingCode sent"), QStringLiteral("awaitingCode sent \"auth.rate_limited\"")}))
        << "a resend is not retried";

    const struct {
        const char* name;
        QString code;
        VoidResult result;
        QString state;
    } cases[] = {
        {"blanks only: refused before a request", QStringLiteral("   "), VoidResult::success(), "error sent \"Verification code required\""},
        {"a wrong code", QStringLiteral("111111"), VoidResult::failure(authkeys::invalidResetCode), "invalidCode sent"},
        {"the network", QStringLiteral("123456"), VoidResult::failure(authkeys::network), "error sent \"auth.network\""},
    };
    // The cases share one controller, so each starts from the failure before it. "deleting sent"
    // as the first state also shows that the previous error text is gone by then.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repository->deletionResult = c.result;
        runTask(controller->confirmDeletion(c.code));
        EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("deleting sent"), c.state}));
        EXPECT_TRUE(controller->state().showsCodeStep());
    }
    EXPECT_FALSE(repository->calls.contains(QStringLiteral("signOut")));
    // Two entries for three cases: the blank code published "deleting" but reached no request,
    // although the repository would have answered it with success.
    EXPECT_EQ(repository->calls.filter(QStringLiteral("deleteOwnAccount")), (QStringList{QStringLiteral("deleteOwnAccount 111111"), QStringLiteral("deleteOwnAccount 123456")}));
}

TEST_F(DeleteAccountControllerTest, ADeletionSignsOutBeforeItsSuccessAlsoWhenTheSignOutFails)
{
    sendWithRetry(VoidResult::success(), std::nullopt);
    takeStates();
    // The account is already deleted when the sign-out fails, so this text must not show up in the
    // final state.
    repository->signOutResult = VoidResult::failure(QStringLiteral("Sign out failed: offline"));
    runTask(controller->confirmDeletion(QStringLiteral(" 123456 ")));
    EXPECT_EQ(takeStates(), (QStringList{QStringLiteral("deleting sent"), QStringLiteral("success sent")}));
    // The last two calls prove the order, and the code arrives trimmed: " 123456 " is sent as
    // "123456".
    EXPECT_EQ(repository->calls.mid(repository->calls.size() - 2), (QStringList{QStringLiteral("deleteOwnAccount 123456"), QStringLiteral("signOut")}));
    // codeSent is still true in "success sent", so the code step depends on the status as well.
    EXPECT_FALSE(controller->state().showsCodeStep());
}

TEST_F(DeleteAccountControllerTest, TheDeletionIsToldBeforeTheSignOutThatClosesThePage)
{
    sendWithRetry(VoidResult::success(), std::nullopt);
    QStringList order;
    // The announcer notes how many sign-outs were requested at the moment it is called, which
    // turns the order of the two into a comparable text.
    controller->setSuccessAnnouncer([&order, this] { order.append(QStringLiteral("told, sign-outs so far: ") + QString::number(repository->calls.count(QStringLiteral("signOut")))); });
    // The gate holds the sign-out open until complete() is called, which gives the test time to
    // remove the controller in between.
    repository->signOutGate = std::make_shared<Completion>();
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await controller->confirmDeletion(QStringLiteral("123456"));
        done = true;
    };
    auto task = run();
    EXPECT_EQ(order, QStringList{QStringLiteral("told, sign-outs so far: 0")});
    // The sign-out watcher replaces the page while the sign-out runs.
    controller.reset();
    // confirmDeletion is resumed after its controller was destroyed, so what follows the sign-out
    // must not need the controller.
    repository->signOutGate->complete();
    EXPECT_TRUE(testing::waitUntil([&] { return done; }));
    EXPECT_EQ(repository->signOutsFinished, 1);
    EXPECT_EQ(order.size(), 1);
}

TEST_F(DeleteAccountControllerTest, TheCopyKeepsAnErrorTextThatIsNotGiven)
{
    // A field left out of copyWith keeps its old value, while one given as an empty optional
    // clears it. Merging the two cases would either lose error texts or make them impossible to
    // remove.
    const DeleteAccountState withError = DeleteAccountState{}.copyWith({.errorText = QStringLiteral("auth.network")});
    EXPECT_EQ(withError.copyWith({.status = DeleteAccountStatus::awaitingCode}).errorText, QStringLiteral("auth.network"));
    EXPECT_FALSE(withError.copyWith({.errorText = std::optional<QString>()}).errorText);
}

TEST_F(DeleteAccountControllerTest, EachFailureTextHasItsLine)
{
    EXPECT_EQ(deletionErrorKey(authkeys::rateLimited), QStringLiteral("error_delete_account_code_already_sent"));
    EXPECT_EQ(deletionErrorKey(authkeys::network), QStringLiteral("auth_error_network"));
    // Any text without a line of its own falls back to the general one, as these four do.
    for (const QString& other : {authkeys::generic, authkeys::invalidResetCode, QStringLiteral("Verification code required"), QString()}) {
        EXPECT_EQ(deletionErrorKey(other), QStringLiteral("error_send_verification_code"));
    }
}

} // namespace
} // namespace tavelin
