#include "app/core/message_key.h"
#include "app/tvlogin/tv_login_approval_controller.h"
#include "app/users/tvlogin/tv_login_api.h"
#include "app/users/tvlogin/tv_login_repository.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/backend_standin/standin_tv_login.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/recording_crash_reporter.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using Step = ApproveTvLoginStep;

// One visit of the approval against the service stand-in: the real client,
// procedures and repository, a TV waiting with its code.
class TvLoginApprovalTest : public BackendFixture {
protected:
    // The user is signed in before the controller is built, and the TV's request is created last.
    // The listener is connected before any test acts, so steps holds each change but not the
    // initial entry state.
    void SetUp() override
    {
        BackendFixture::SetUp();
        signIn();
        // The fixture keeps ownership of the client. The empty deleter lets the API hold a shared
        // pointer to it without deleting it a second time.
        shared = std::shared_ptr<BackendClient>(client.get(), [](BackendClient*) {});
        auto api = std::make_shared<BackendTvLoginApi>(shared);
        repository = std::make_shared<TvLoginRepositoryImpl>(api, logger);
        approval = std::make_unique<TvLoginApprovalController>(repository, logger, analytics);
        // Both lists grow together, so the entries at one index belong to the same state change.
        QObject::connect(approval.get(), &StateHolderBase::stateChanged, [this] {
            steps.append(approval->state().step);
            resultsSentAt.append(int(analytics->events.size()));
        });
        tv = testing::createTvLoginRequest(standin);
    }

    // The step is checked straight after the call, without waiting, because submitting a code is
    // decided on the spot and asks no service. Works from the entry step, so a test that has
    // already reached an outcome calls enterCodeManually() first.
    void confirm(const QString& code)
    {
        approval->submitCode(code);
        ASSERT_EQ(approval->state().step, Step::confirming);
    }
    QString serviceStatus() const { return jsonTextMember(*testing::tvLoginRequestRow(standin, tv.userCode), "status"); }
    // Collects the result of each event in the order sent. It checks the name and type of every
    // one on the way, so an unrelated event fails the test and does not slip into the list
    // unnoticed.
    QStringList results() const
    {
        QStringList sent;
        for (const auto& event : analytics->events) {
            EXPECT_EQ(event.name, QStringLiteral("deep_link_result"));
            EXPECT_EQ(event.parameters.value(QStringLiteral("type")).toString(), QStringLiteral("tv_qr"));
            sent.append(event.parameters.value(QStringLiteral("result")).toString());
        }
        return sent;
    }
    void scriptProcedureReply(const char* procedure, const QByteArray& body, int status = 200)
    {
        testing::ScriptedResponse reply;
        reply.status = status;
        reply.headers = {{"Content-Type", "application/json"}};
        reply.body = body;
        standin.scriptReply(QByteArray("/rest/v1/rpc/") + procedure, reply);
    }

    testing::LogCapture logs;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<testing::RecordingAnalytics> analytics = std::make_shared<testing::RecordingAnalytics>();
    // Does not own the client; see SetUp.
    std::shared_ptr<BackendClient> shared;
    std::shared_ptr<TvLoginRepositoryImpl> repository;
    std::unique_ptr<TvLoginApprovalController> approval;
    testing::StandinTvLoginRequest tv;
    QList<Step> steps;
    // How many analytics events had been sent when each state came out.
    QList<int> resultsSentAt;
};

TEST_F(TvLoginApprovalTest, ApprovingAWaitingTvSignsItIn)
{
    confirm(tv.userCode.toLower());
    testing::runTask(approval->approve());

    EXPECT_EQ(steps, (QList<Step>{Step::confirming, Step::working, Step::approved}));
    EXPECT_EQ(serviceStatus(), QStringLiteral("approved"));
    EXPECT_EQ(jsonTextMember(*testing::tvLoginRequestRow(standin, tv.userCode), "user_id"), userId);
    EXPECT_EQ(results(), QStringList{QStringLiteral("success")});
    // The count noted with the last state is 1, so the event was already out when approved
    // appeared. A 0 here would mean that a listener leaving on that state could do so before the
    // result was sent.
    EXPECT_EQ(resultsSentAt.last(), 1) << "the result goes out before the approved state";
    const QList<testing::StandinCall> calls = standin.calls(QStringLiteral("tv_login_approve"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(jsonTextMember(calls.first().body.as_object(), "p_user_code"), tv.userCode);
}

TEST_F(TvLoginApprovalTest, RejectingAWaitingTvRefusesIt)
{
    confirm(tv.userCode);
    // Same order as for an approval: the event first, then the denied state, which is a regular
    // outcome and reported as "denied", not as a failure.
    testing::runTask(approval->deny());

    EXPECT_EQ(approval->state().step, Step::denied);
    EXPECT_EQ(serviceStatus(), QStringLiteral("denied"));
    EXPECT_EQ(results(), QStringList{QStringLiteral("denied")});
    EXPECT_EQ(resultsSentAt.last(), 1);
}

TEST_F(TvLoginApprovalTest, AnExpiredRequestIsNotLetIn)
{
    confirm(tv.userCode);
    clock->advance(testing::kTvLoginLifetime + std::chrono::seconds(1));
    testing::runTask(approval->approve());

    EXPECT_EQ(approval->state().step, Step::error);
    EXPECT_EQ(approval->state().errorText, messageKey(u"tv_login_code_expired"));
    EXPECT_EQ(serviceStatus(), QStringLiteral("expired"));
    EXPECT_EQ(results(), QStringList{QStringLiteral("failure")});
}

TEST_F(TvLoginApprovalTest, AnUnknownCodeIsAFailureThatOnlyTheLogNames)
{
    // Picks a well-formed code that is not the waiting TV's, with a second choice in case the
    // first happens to be the one issued. It is confirmed like any other, since existence is
    // checked by the service on approval.
    confirm(QStringLiteral("ZZZZ-0000") == tv.userCode ? QStringLiteral("ZZZZ-0001") : QStringLiteral("ZZZZ-0000"));
    testing::runTask(approval->approve());

    EXPECT_EQ(approval->state().step, Step::error);
    EXPECT_EQ(approval->state().errorText, messageKey(u"tv_login_approve_failed"));
    // The user gets the general failure text; the reason is found in the log, exactly once.
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Approve TV sign-in failed: Code not found")).size(), 1) << logs.lines().join(u'\n').toStdString();
    EXPECT_EQ(serviceStatus(), QStringLiteral("pending")) << "another TV's request is untouched";
}

// One scripted answer and what must come of it. The name becomes part of the test's name, and an
// error of nullopt means the final state carries no error text.
struct ReplyCase {
    const char* name;
    QByteArray body;
    int status;
    Step step;
    std::optional<QString> error;
    QString result;
};

// GoogleTest finds this through the argument's type and prints the case by its name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

// Adds the parameter to the existing fixture, so these cases run with the same set-up and helpers
// as the tests above.
class TvLoginApprovalReplies : public TvLoginApprovalTest, public ::testing::WithParamInterface<ReplyCase> {};

// Whatever the service answers, exactly one result is sent, and before the final state. The code
// remains in the state in every outcome, errors included.
TEST_P(TvLoginApprovalReplies, EachReplyEndsInItsStepWithItsResultSentFirst)
{
    const ReplyCase& c = GetParam();
    scriptProcedureReply("tv_login_approve", c.body, c.status);
    confirm(tv.userCode);
    testing::runTask(approval->approve());

    EXPECT_EQ(approval->state().step, c.step);
    EXPECT_EQ(approval->state().errorText, c.error);
    EXPECT_EQ(approval->state().code, tv.userCode) << "the code stays for the outcome";
    EXPECT_EQ(results(), QStringList{c.result});
    EXPECT_EQ(resultsSentAt.last(), 1);
}

// The two error texts the table tells apart: the request is no longer valid, or the approval did
// not go through.
const QString kExpiredKey = messageKey(u"tv_login_code_expired");
const QString kFailedKey = messageKey(u"tv_login_approve_failed");

// A word the client does not know, such as "granted", is treated as expired and never as an
// approval. The known words pending and claimed, a body that is not a text and an error status all
// give the general failure. An object holding "approved" is therefore refused as well: the answer
// has to be the bare text. The last argument builds the test names from the case names, which must
// stay unique and limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ServiceReplies, TvLoginApprovalReplies,
    ::testing::Values(ReplyCase{"approved", "\"approved\"", 200, Step::approved, std::nullopt, QStringLiteral("success")},
        ReplyCase{"denied", "\"denied\"", 200, Step::denied, std::nullopt, QStringLiteral("denied")},
        ReplyCase{"expired", "\"expired\"", 200, Step::error, kExpiredKey, QStringLiteral("failure")},
        ReplyCase{"unknownWord", "\"granted\"", 200, Step::error, kExpiredKey, QStringLiteral("failure")},
        ReplyCase{"pending", "\"pending\"", 200, Step::error, kFailedKey, QStringLiteral("failure")},
        ReplyCase{"claimed", "\"claimed\"", 200, Step::error, kFailedKey, QStringLiteral("failure")},
        ReplyCase{"notAText", "{\"status\":\"approved\"}", 200, Step::error, kFailedKey, QStringLiteral("failure")},
        ReplyCase{"serviceError", "{\"code\":\"XX000\",\"message\":\"boom\"}", 500, Step::error, kFailedKey, QStringLiteral("failure")}),
    [](const auto& info) { return std::string(info.param.name); });

// All three tasks are created before the first is run to its end, and all are finished before the
// calls are counted. A single approve reaches the service, and the late reject neither sends
// anything nor changes the approved state.
TEST_F(TvLoginApprovalTest, ASecondApproveWhileTheFirstRunsSendsNothing)
{
    confirm(tv.userCode);
    auto first = approval->approve();
    auto second = approval->approve();
    auto reject = approval->deny();
    testing::runTask(std::move(first));
    testing::runTask(std::move(second));
    testing::runTask(std::move(reject));

    EXPECT_EQ(standin.calls(QStringLiteral("tv_login_approve")).size(), 1);
    EXPECT_TRUE(standin.calls(QStringLiteral("tv_login_deny")).isEmpty());
    EXPECT_EQ(approval->state().step, Step::approved);
}

// Three characters are not a code, so the state stays at entry with an error. Both decisions are
// then called directly: they finish without a request and without an analytics event, as no
// decision was made.
TEST_F(TvLoginApprovalTest, NothingIsSentWithoutAnAcceptedCode)
{
    approval->submitCode(QStringLiteral("ABC"));
    EXPECT_EQ(approval->state().step, Step::entry);
    EXPECT_EQ(approval->state().errorText, messageKey(u"tv_login_approve_invalid_code"));
    testing::runTask(approval->approve());
    testing::runTask(approval->deny());

    EXPECT_TRUE(standin.calls(QStringLiteral("tv_login_approve")).isEmpty());
    EXPECT_TRUE(standin.calls(QStringLiteral("tv_login_deny")).isEmpty());
    EXPECT_TRUE(analytics->events.isEmpty());
}

// A reject the service never took leaves the TV's request open: saying it
// was refused would let the user walk away from a TV that can still be let in.
TEST_F(TvLoginApprovalTest, ARejectTheServiceDidNotTakeShowsAnErrorNotRefused)
{
    confirm(tv.userCode);
    // The service cannot be reached for the deny procedure, so there is no answer at all. The
    // result is reported as "failure", since "denied" would claim a refusal that was not stored.
    standin.setFailure(testing::StandinFailure::unreachable, "/rest/v1/rpc/tv_login_deny");
    testing::runTask(approval->deny());

    EXPECT_EQ(approval->state().step, Step::error);
    EXPECT_EQ(approval->state().errorText, messageKey(u"tv_login_approve_failed"));
    EXPECT_EQ(results(), QStringList{QStringLiteral("failure")});
    EXPECT_EQ(serviceStatus(), QStringLiteral("pending"));

    // The error's way back leads to typing the code again, and this time the reject holds.
    standin.setFailure(testing::StandinFailure::none);
    // Going back clears both the code and the error text, which the comparison with two nullopt
    // members checks.
    approval->enterCodeManually();
    EXPECT_EQ(approval->state(), (TvLoginApprovalState{Step::entry, std::nullopt, std::nullopt}));
    confirm(tv.userCode);
    testing::runTask(approval->deny());
    EXPECT_EQ(approval->state().step, Step::denied);
    EXPECT_EQ(serviceStatus(), QStringLiteral("denied"));
}

// After the refusal the same code is entered again and approved. The answer is the stored status,
// denied, so the page shows the refusal and no error, and the request keeps its first decision.
TEST_F(TvLoginApprovalTest, ADecidedRequestCannotBeDecidedAgain)
{
    confirm(tv.userCode);
    testing::runTask(approval->deny());
    approval->enterCodeManually();
    confirm(tv.userCode);
    testing::runTask(approval->approve());

    EXPECT_EQ(approval->state().step, Step::denied) << "the service answers the request's own status";
    EXPECT_EQ(serviceStatus(), QStringLiteral("denied"));
}

TEST_F(TvLoginApprovalTest, ScanningTakesOnlyTextsThatHoldACode)
{
    approval->onCodeScanned(QStringLiteral("tavelin://tv-login?code=") + tv.userCode);
    EXPECT_EQ(approval->state().step, Step::entry) << "a scan counts only while scanning";

    approval->startScanning();
    // The link has the right code under the wrong scheme, the long text is 10000 letters, the
    // third has the right link with one more parameter, and the last has a control character among
    // eight valid ones. Dropping that character would leave ABCD1234, which has the shape of a
    // code, so the text must be refused as a whole.
    const QString refused[] = {QStringLiteral("https://tv-login.example?code=") + tv.userCode, QString(10000, u'A'),
        QStringLiteral("tavelin://tv-login?code=") + tv.userCode + QStringLiteral("&then=x"), QStringLiteral("AB\u0001CD1234")};
    // A refusal leaves the controller scanning with an error text, so the next text can still be
    // read. The failure message is cut to 60 characters because of the long entry.
    for (const QString& text : refused) {
        approval->onCodeScanned(text);
        EXPECT_EQ(approval->state().step, Step::scanning) << text.left(60).toStdString();
        EXPECT_EQ(approval->state().errorText, messageKey(u"tv_login_approve_invalid_code"));
    }
    // Accepted after four refusals: the code is stored in capitals and the error text of the last
    // refusal is gone.
    approval->onCodeScanned(QStringLiteral("tavelin://tv-login?code=") + tv.userCode.toLower());
    EXPECT_EQ(approval->state(), (TvLoginApprovalState{Step::confirming, tv.userCode, std::nullopt}));
    EXPECT_TRUE(standin.calls(QStringLiteral("tv_login_approve")).isEmpty());
}

TEST_F(TvLoginApprovalTest, TheTvGetsInOnceApprovedAndOnlyOnce)
{
    // Plays the TV's side, asking with its device code instead of the code the user types. A poll
    // can change the request: the first one after the approval gets approved, and the one after
    // that gets claimed. An extra poll between the checks would shift the answers.
    const auto poll = [this] {
        json::object params{{"p_device_code", toJsonString(tv.deviceCode)}};
        const json::value reply = testing::runTask(client->rpc(QStringLiteral("tv_login_poll"), params));
        return jsonTextMember(reply.as_object(), "status");
    };
    EXPECT_EQ(poll(), QStringLiteral("pending"));
    confirm(tv.userCode);
    testing::runTask(approval->approve());
    EXPECT_EQ(poll(), QStringLiteral("approved"));
    EXPECT_EQ(poll(), QStringLiteral("claimed"));
}

} // namespace
} // namespace tavelin
