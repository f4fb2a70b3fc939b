/*
 * Runs sign-in, sign-up and sign-out through AuthController and compares the states it publishes
 * and the analytics events it reports, both flattened to short strings by the describe overloads.
 * Real use cases sit between the controller and a fake repository whose next answers the tests
 * set, while the guest session works on an in-memory secure store. Every controller a test makes
 * writes to the same list of states and the same analytics recorder, so these are cleared where a
 * run must be judged alone. Sign-outs can be held at a gate to drop or close their holder half
 * way. A last test checks the mapping from error keys to message keys.
 */
#include "app/signin/auth_controller.h"

#include "app/users/session/auth_failure_keys.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"
#include "tests/users/fake_auth_repository.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::FakeAuthRepository;
using testing::runTask;

using Event = testing::RecordingAnalytics::Event;

QString describe(const AuthState& state)
{
    return std::visit(
        [](const auto& s) -> QString {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, AuthInitial>) return QStringLiteral("initial");
            if constexpr (std::is_same_v<S, AuthLoading>) return QStringLiteral("loading");
            if constexpr (std::is_same_v<S, AuthAuthenticated>) {
                return QStringLiteral("authenticated ") + s.user.email + (s.hasGuestData ? QStringLiteral(" +guest") : QString());
            }
            if constexpr (std::is_same_v<S, AuthSignedOut>) return QStringLiteral("signed out");
            if constexpr (std::is_same_v<S, AuthConfirmationPending>) return QStringLiteral("pending ") + s.email;
            if constexpr (std::is_same_v<S, AuthFailure>) return QStringLiteral("failure ") + s.titleKey + u' ' + s.messageKey;
        },
        state);
}

// Parameters follow the container's own order, which the expected texts show as alphabetical by
// key: method, reason, result. An event without parameters is just its name, such as "logout".
QString describe(const Event& event)
{
    QStringList parts{event.name};
    for (auto it = event.parameters.cbegin(); it != event.parameters.cend(); ++it) parts.append(it.key() + u'=' + it.value().toString());
    return parts.join(u' ');
}

class AuthControllerTest : public ::testing::Test {
protected:
    // Each call makes a new logger, new use cases and a new controller over the fixture's shared
    // repository, guest session and analytics. It reads those members at the time of the call, so
    // a replaced guestSession affects just the controllers made afterwards.
    std::shared_ptr<AuthController> makeController()
    {
        auto logger = std::make_shared<AppLogger>();
        AuthController::UseCases useCases;
        useCases.signInWithEmail = std::make_shared<SignInWithEmail>(repository, logger);
        useCases.signUpWithEmail = std::make_shared<SignUpWithEmail>(repository, logger);
        useCases.signInWithGoogle = std::make_shared<SignInWithGoogle>(repository, logger);
        useCases.signInWithApple = std::make_shared<SignInWithApple>(repository, logger);
        useCases.signOut = std::make_shared<SignOut>(repository, logger);
        useCases.hasGuestData = std::make_shared<HasGuestData>(guestSession, logger);
        useCases.endGuestSession = std::make_shared<EndGuestSession>(guestSession, logger);
        useCases.discardGuestData = std::make_shared<DiscardGuestData>(guestSession, logger);
        auto controller = std::make_shared<AuthController>(std::move(useCases), analytics);
        // Captures a raw pointer because a shared one, stored in the controller's own connection,
        // would keep the controller alive for good. The connection comes after construction, so
        // the starting state is not in the list.
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, [this, raw = controller.get()] { states.append(describe(raw->state())); });
        return controller;
    }
    QStringList eventTexts() const
    {
        QStringList texts;
        for (const Event& event : analytics->events) texts.append(describe(event));
        return texts;
    }
    // A guest profile that holds one provider account, the guest session on.
    void seedGuestProfile()
    {
        // Writes the stored JSON directly under the store's key, so a test starts from existing
        // guest data without going through the repository. The single account in it is what later
        // counts as guest data.
        secure->seed(SecureGuestProfileStore::kKey,
            QStringLiteral(R"({"version":1,"active":true,"accounts":[{"id":"g1","name":"P","username":"u","password":"p","url":"http://p.example",)"
                           R"("source_type":"xtream","created_at":"2026-01-01T00:00:00Z","last_used_at":null}],"favorites":[],"watch_later":[],)"
                           R"("continue_watching":[],"category_visibility":[]})"));
    }

    std::shared_ptr<FakeAuthRepository> repository = std::make_shared<FakeAuthRepository>();
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    // Uses secure in its initializer, so it has to stay declared after it: members are initialized
    // in declaration order.
    std::shared_ptr<GuestSessionRepositoryImpl> guestSession =
        std::make_shared<GuestSessionRepositoryImpl>(std::make_shared<SecureGuestProfileStore>(secure), [] { return false; });
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    QStringList states;
    testing::LogCapture log;
};

// Has to equal the address of the fake's default user, because the expected "authenticated" texts
// for that user are built from it.
const QString kAda = QStringLiteral("ada@example.com");

Result<AuthResult> fails(const QString& text) { return Result<AuthResult>::failure(text); }

// Every request publishes loading, then one outcome, and reports the attempt.
TEST_F(AuthControllerTest, SignInsEndInOneOutcomeAndReportOnlyKnownReasons)
{
    // The repository reports a pending confirmation as a success. Sign-in has to turn it into a
    // failure, and its event has no reason because there is no failure text to derive one from.
    const auto pending = Result<AuthResult>::success(AuthResult::confirmationPendingFor(FakeAuthRepository::user()));
    // The same key can end differently by method. A cancelled Apple sign-in returns to signed out
    // and reports nothing, while a cancelled Google one is a failure with an event. An unconfirmed
    // address gets a title of its own for e-mail but the usual one for Google. Text that is no
    // known key is reported as "other", so the address inside one of the samples does not reach
    // analytics.
    const struct {
        const char* name;
        QString method; // "email", "google", "apple"
        Result<AuthResult> result;
        QString outcome;
        QStringList events;
    } cases[] = {
        {"e-mail", "email", Result<AuthResult>::success(AuthResult::signedInAs(FakeAuthRepository::user())), "authenticated " + kAda,
            {"login method=email", "auth_result method=email result=success"}},
        {"wrong password", "email", fails(authkeys::invalidCredentials), "failure auth_error_sign_in_title auth_error_invalid_credentials",
            {"auth_result method=email reason=auth.invalid_credentials result=failure"}},
        {"unconfirmed address", "email", fails(authkeys::emailNotConfirmed), "failure title_confirm_email auth_error_email_not_confirmed",
            {"auth_result method=email reason=auth.email_not_confirmed result=failure"}},
        {"a sign-in without a session", "email", pending, "failure auth_error_sign_in_title auth_error_sign_in_generic",
            {"auth_result method=email result=failure"}},
        {"a failure text that is no key", "email", fails("Use case threw: bad reply from ada@example.com"),
            "failure auth_error_sign_in_title auth_error_sign_in_generic", {"auth_result method=email reason=other result=failure"}},
        {"google", "google", Result<AuthResult>::success(AuthResult::signedInAs(FakeAuthRepository::user())), "authenticated " + kAda,
            {"login method=google", "auth_result method=google result=success"}},
        {"google timed out", "google", fails("Sign in timed out. Please try again."), "failure auth_error_sign_in_title auth_error_google_generic",
            {"auth_result method=google reason=other result=failure"}},
        {"google offline", "google", fails(authkeys::network), "failure auth_error_sign_in_title auth_error_network",
            {"auth_result method=google reason=auth.network result=failure"}},
        {"google unconfirmed", "google", fails(authkeys::emailNotConfirmed), "failure auth_error_sign_in_title auth_error_email_not_confirmed",
            {"auth_result method=google reason=auth.email_not_confirmed result=failure"}},
        {"apple cancelled", "apple", fails(authkeys::cancelled), "signed out", {}},
        {"apple refused", "apple", fails(authkeys::generic), "failure auth_error_sign_in_title auth_error_apple_generic",
            {"auth_result method=apple reason=auth.generic result=failure"}},
        {"google cancelled", "google", fails(authkeys::cancelled), "failure auth_error_sign_in_title auth_error_google_generic",
            {"auth_result method=google reason=auth.cancelled result=failure"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller lets each row begin from the starting state instead of the previous
        // row's outcome.
        auto controller = makeController();
        states.clear();
        analytics->events.clear();
        // Just the answer for the row's own method is set; the others keep what earlier rows left.
        // Any method name other than the first two runs the Apple request.
        if (c.method == u"email") {
            repository->signIn = c.result;
            runTask(controller->signInWithEmail(kAda, QStringLiteral("pw")));
        } else if (c.method == u"google") {
            repository->google = c.result;
            runTask(controller->signInWithGoogle());
        } else {
            repository->apple = c.result;
            runTask(controller->signInWithApple());
        }
        // Comparing the whole list also rules out extra states, such as a second outcome or a
        // repeated loading.
        EXPECT_EQ(states, (QStringList{QStringLiteral("loading"), c.outcome}));
        EXPECT_EQ(eventTexts(), c.events);
    }
}

// Unlike sign-in, sign-up accepts a pending confirmation as its own state and reports it as a
// success with a reason. The sign_up event is sent when the user is signed in at once, not while
// the confirmation is outstanding.
TEST_F(AuthControllerTest, SignUpEitherSignsInWaitsForTheConfirmationOrFails)
{
    const struct {
        const char* name;
        Result<AuthResult> result;
        QString password;
        QString outcome;
        QStringList events;
    } cases[] = {
        {"signed in at once", Result<AuthResult>::success(AuthResult::signedInAs(FakeAuthRepository::user())), "secret1", "authenticated " + kAda,
            {"sign_up method=email", "auth_result method=email result=success"}},
        {"waiting for the confirmation", Result<AuthResult>::success(AuthResult::confirmationPendingFor(FakeAuthRepository::user("bo@example.com"))),
            "secret1", "pending bo@example.com", {"auth_result method=email reason=email_confirmation_pending result=success"}},
        {"a taken address", fails(authkeys::emailAlreadyRegistered), "secret1", "failure auth_error_sign_up_title auth_error_email_already_registered",
            {"auth_result method=email reason=auth.email_already_registered result=failure"}},
        {"a short password", fails(QString()), "12345", "failure auth_error_sign_up_title auth_error_sign_up_generic",
            {"auth_result method=email reason=other result=failure"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = makeController();
        states.clear();
        analytics->events.clear();
        repository->signUp = c.result;
        runTask(controller->signUp(kAda, c.password));
        EXPECT_EQ(states, (QStringList{QStringLiteral("loading"), c.outcome}));
        EXPECT_EQ(eventTexts(), c.events);
    }
}

TEST_F(AuthControllerTest, TheSignedInStepEndsTheGuestSessionAndToleratesAnUnreadableProfile)
{
    seedGuestProfile();
    auto controller = makeController();
    runTask(controller->signInWithEmail(kAda, QStringLiteral("pw")));
    // The suffix comes from the seeded account. It shows that guest data was still found, although
    // the guest session is ended in the same run.
    EXPECT_EQ(states.last(), "authenticated " + kAda + " +guest");
    // Parses the raw stored text rather than asking the repository, so the check is about what was
    // really written.
    const json::object profile = parseJson(secure->values().value(SecureGuestProfileStore::kKey).toUtf8()).as_object();
    EXPECT_EQ(profile.at("active"), json::value(false)) << "the guest session is over";
    EXPECT_EQ(profile.at("accounts").as_array().size(), 1U) << "its data stays for the move";

    // A profile that cannot be read fails both steps; the sign-in still succeeds.
    secure->setAllFailing(true);
    // A new repository over the failing store, so that nothing the earlier one may hold in memory
    // can stand in for a read. It has to be in place before makeController is called.
    guestSession = std::make_shared<GuestSessionRepositoryImpl>(std::make_shared<SecureGuestProfileStore>(secure), [] { return false; });
    auto another = makeController();
    states.clear();
    runTask(another->signInWithEmail(kAda, QStringLiteral("pw")));
    // No suffix this time: guest data that cannot be read is treated as absent.
    EXPECT_EQ(states, (QStringList{QStringLiteral("loading"), "authenticated " + kAda}));
}

TEST_F(AuthControllerTest, SignOutShowsOneGenericFailureWhateverWentWrong)
{
    auto controller = makeController();
    runTask(controller->signOut());
    EXPECT_EQ(states, (QStringList{QStringLiteral("loading"), QStringLiteral("signed out")}));
    EXPECT_EQ(eventTexts(), QStringList{QStringLiteral("logout")});

    states.clear();
    // The network key has a message of its own at sign-in; here it must give way to the generic
    // sign-out text.
    repository->signOutResult = VoidResult::failure(authkeys::network);
    runTask(controller->signOut());
    EXPECT_EQ(states, (QStringList{QStringLiteral("loading"), QStringLiteral("failure auth_error_sign_out_title auth_error_sign_out_generic")}));
}

// Sign-out is started by a throw-away holder that nobody waits for: the
// sign-out runs to its end when its holder is closed or gone, and another
// holder is not touched.
TEST_F(AuthControllerTest, HoldersAreIndependentAndASignOutOutlivesItsHolder)
{
    auto page = makeController();
    runTask(page->signInWithEmail(kAda, QStringLiteral("pw")));
    // A copy taken before the sign-outs, to show afterwards that this holder kept its state
    // although it shares the repository with the others.
    const AuthState pageState = page->state();

    // The fake's sign-out waits at this gate, which leaves time to drop the holder while the
    // request is under way. The second half installs a new gate, since a completed one would no
    // longer hold anything back.
    repository->signOutGate = std::make_shared<Completion>();
    auto throwAway = makeController();
    auto running = throwAway->signOut();
    // Gives up the test's only reference to the holder before the request can finish. The task is
    // not awaited either, so the end is observed through the repository's counter.
    throwAway.reset();
    repository->signOutGate->complete();
    ASSERT_TRUE(testing::waitUntil([&] { return repository->signOutsFinished == 1; }));
    EXPECT_EQ(page->state(), pageState);

    // A closed holder publishes nothing more, and its request still runs.
    repository->signOutGate = std::make_shared<Completion>();
    auto closing = makeController();
    // Removes what the two earlier holders published, so that the list shows the closing one
    // alone.
    states.clear();
    auto closedRun = closing->signOut();
    // Closing falls between the two states: loading is already out, and the outcome that follows
    // must be swallowed.
    closing->close();
    repository->signOutGate->complete();
    runTask(std::move(closedRun));
    EXPECT_EQ(states, QStringList{QStringLiteral("loading")});
    // Counts both sign-outs of this test, so the one whose holder was closed also ran to its end.
    EXPECT_EQ(repository->signOutsFinished, 2);
}

// The second argument is the fallback, returned when the key is absent or has no message of its
// own.
TEST(AuthErrorMessageKeyTest, OnlyExactKeysHaveTheirOwnMessage)
{
    EXPECT_EQ(authErrorMessageKey(QStringLiteral("auth.rate_limited"), QStringLiteral("d")), QStringLiteral("auth_error_rate_limited"));
    EXPECT_EQ(authErrorMessageKey(QStringLiteral("auth.weak_password"), QStringLiteral("d")), QStringLiteral("auth_error_weak_password"));
    EXPECT_EQ(authErrorMessageKey(QStringLiteral("auth.invalid_email"), QStringLiteral("d")), QStringLiteral("auth_error_invalid_email"));
    // The leading space alone is enough to miss the network message: keys are compared as they
    // are, without trimming.
    EXPECT_EQ(authErrorMessageKey(QStringLiteral(" auth.network"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(authErrorMessageKey(QStringLiteral("auth.invalid_reset_code"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(authErrorMessageKey(std::nullopt, QStringLiteral("d")), QStringLiteral("d"));
}

} // namespace
} // namespace tavelin
