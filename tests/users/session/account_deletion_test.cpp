#include "app/users/session/auth_failure_keys.h"
#include "tests/support/backend_standin/standin_account_deletion.h"
#include "tests/users/session_fixture.h"

namespace tavelin {
namespace {

using testing::runTask;
using testing::ScriptedResponse;

// Both the request for a code and its check go to this path, so a reply scripted for it affects
// the two steps alike.
const QByteArray kFunctionPath = "/functions/v1/account-deletion-step-up";

// The deletion through the source, against the service's own rules.
class AccountDeletionTest : public testing::SessionFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the sign-in; the tests then start as the user known by
        // userId, kEmail and kPassword.
        SessionFixture::SetUp();
        signIn();
    }
    // The code of the last mail to the address.
    QString lastCodeTo(const QString& email) const
    {
        // Searches from the newest mail back, since an address may have had several codes. Without
        // a mail to the address the result is an empty string.
        for (auto it = standin.outbox().crbegin(); it != standin.outbox().crend(); ++it) {
            if (it->to == email) return it->code;
        }
        return {};
    }
    VoidResult request() { return runTask(source->requestAccountDeletionCode()); }
    VoidResult remove(const QString& code) { return runTask(source->deleteOwnAccount(code)); }
    // Adds three rows that carry the owner's id in their text. The message has no user_id and
    // belongs to the owner through its ticket, so a deletion that looks at user_id alone would
    // leave it behind.
    void putOwnRows(const QString& owner)
    {
        standin.putRow(QStringLiteral("favorites"), json::object{{"id", toJsonString(owner + QStringLiteral("-fav"))}, {"user_id", toJsonString(owner)}});
        standin.putRow(QStringLiteral("support_tickets"), json::object{{"id", toJsonString(owner + QStringLiteral("-t"))}, {"user_id", toJsonString(owner)}});
        standin.putRow(QStringLiteral("support_messages"), json::object{{"id", toJsonString(owner + QStringLiteral("-m"))}, {"ticket_id", toJsonString(owner + QStringLiteral("-t"))}});
    }
    int rowsNaming(const QString& owner) const
    {
        int count = 0;
        for (const char* table : {"favorites", "support_tickets", "support_messages"}) {
            for (const auto& row : standin.rows(QString::fromLatin1(table))) {
                // Looks for the owner's id anywhere in the row's JSON and counts a row once
                // however often it occurs, so an untouched owner has 3.
                count += QString::fromStdString(json::serialize(row)).contains(owner) ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(AccountDeletionTest, TheMailedCodeDeletesTheUserAndEveryRowOfTheirsAndNothingElse)
{
    // A second user with the same kinds of rows shows that the deletion stops at its own user.
    const QString other = standin.addUser(QStringLiteral("bob@example.com"), QStringLiteral("bob secret 1"));
    putOwnRows(userId);
    putOwnRows(other);

    ASSERT_TRUE(request().isSuccess());
    const QString code = lastCodeTo(kEmail);
    ASSERT_EQ(code.size(), 6);
    EXPECT_TRUE(remove(code).isSuccess());

    EXPECT_FALSE(standin.hasUser(userId));
    EXPECT_EQ(rowsNaming(userId), 0);
    EXPECT_EQ(rowsNaming(other), 3);
    EXPECT_TRUE(client->auth().currentSession()) << "the session stays until the sign-out";
    EXPECT_TRUE(log.linesContaining(code).isEmpty());
    // The right password is refused like a wrong one, because the account is gone.
    EXPECT_EQ(runTask(source->signInWithEmail(kEmail, kPassword)).errorMessage(), authkeys::invalidCredentials);
}

TEST_F(AccountDeletionTest, ARefusedStepTellsWhyAndDeletesNothing)
{
    ASSERT_TRUE(request().isSuccess());
    EXPECT_EQ(request().errorMessage(), authkeys::rateLimited) << "a second code within a minute";
    const QString code = lastCodeTo(kEmail);
    // Picks a code that is surely wrong: normally 111111, or 222222 if the mailed code happens to
    // be 111111.
    const QString wrong = code == u"111111" ? QStringLiteral("222222") : QStringLiteral("111111");
    // Uses up the allowed attempts. Each is answered as a wrong code; the refusal for too many
    // tries begins with the next one, whatever code it brings.
    for (int attempt = 0; attempt < testing::kDeletionCodeAttempts; ++attempt) EXPECT_EQ(remove(wrong).errorMessage(), authkeys::invalidResetCode);
    EXPECT_EQ(remove(code).errorMessage(), authkeys::rateLimited) << "after too many wrong codes even the right one is refused";
    EXPECT_TRUE(standin.hasUser(userId));

    // The limit on requests has to run out before another code is mailed.
    clock->advance(std::chrono::seconds(testing::kDeletionCodeIntervalSeconds));
    ASSERT_TRUE(request().isSuccess());
    // Exactly the lifetime is already too late: the code must be used before that moment.
    clock->advance(std::chrono::seconds(testing::kDeletionCodeLifetimeSeconds));
    EXPECT_EQ(remove(lastCodeTo(kEmail)).errorMessage(), authkeys::invalidResetCode) << "an expired code";
    EXPECT_TRUE(standin.hasUser(userId));
    // The refusals came at the check of the code, so the deleting procedure was not called even
    // once.
    EXPECT_TRUE(standin.calls(QStringLiteral("delete_own_account")).isEmpty());
}

TEST_F(AccountDeletionTest, EachFailureOfTheServiceHasItsKey)
{
    // An empty requestKey means the request is expected to succeed. That happens with the 200
    // replies: asking for a code accepts them whatever their body, while the deletion needs a
    // proof in it that is a string.
    const struct {
        const char* name;
        QByteArray path;
        std::optional<ScriptedResponse> reply;
        testing::StandinFailure failure;
        QString requestKey;
        QString deleteKey;
    } cases[] = {
        {"offline", {}, std::nullopt, testing::StandinFailure::unreachable, authkeys::network, authkeys::network},
        {"an HTML error page", kFunctionPath, ScriptedResponse::html("<html>Bad gateway</html>", 502), testing::StandinFailure::none, authkeys::generic,
            authkeys::generic},
        {"a service error", kFunctionPath, ScriptedResponse::json(R"({"error":"boom"})", 500), testing::StandinFailure::none, authkeys::generic,
            authkeys::generic},
        {"a page in place of the proof", kFunctionPath, ScriptedResponse::html("<html>ok</html>", 200), testing::StandinFailure::none, QString(),
            authkeys::generic},
        {"no proof", kFunctionPath, ScriptedResponse::json(R"({"ok":true})", 200), testing::StandinFailure::none, QString(), authkeys::generic},
        {"a number as proof", kFunctionPath, ScriptedResponse::json(R"({"proof":42})", 200), testing::StandinFailure::none, QString(),
            authkeys::generic},
        {"a proof the procedure refuses", kFunctionPath, ScriptedResponse::json(R"({"proof":"forged"})", 200), testing::StandinFailure::none,
            QString(), authkeys::generic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply) standin.scriptReply(c.path, c.reply);
        standin.setFailure(c.failure);
        EXPECT_EQ(request().errorMessage(), c.requestKey);
        // The code need not be a real one, since each case fails through the scripted reply or the
        // lost connection.
        EXPECT_EQ(remove(QStringLiteral("123456")).errorMessage(), c.deleteKey);
        standin.setFailure(testing::StandinFailure::none);
        if (c.reply) standin.scriptReply(c.path, std::nullopt);
        // Moves past the interval between codes, so that no round can be refused for following the
        // last one too closely.
        clock->advance(std::chrono::seconds(testing::kDeletionCodeIntervalSeconds));
        EXPECT_TRUE(standin.hasUser(userId));
    }
    // A proof, and then the procedure answers with an error page.
    standin.scriptReply(kFunctionPath, ScriptedResponse::json(R"({"proof":"p"})", 200));
    standin.scriptReply("/rest/v1/rpc/delete_own_account", ScriptedResponse::html("<html>Internal error</html>", 500));
    EXPECT_EQ(remove(QStringLiteral("123456")).errorMessage(), authkeys::generic);
    EXPECT_TRUE(standin.hasUser(userId));
    // Both counts cover the whole test. The step-up's 500 comes from the case "a service error",
    // as the HTML page there has status 502; the 42501 comes from the forged proof.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Account deletion step-up failed: status=500")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("delete_own_account failed: 42501")).size(), 1);
}

TEST_F(AccountDeletionTest, AProofIsGoodOnceAndOnlyForItsOwnUser)
{
    ASSERT_TRUE(request().isSuccess());
    // Calls the function directly to get hold of the proof unspent; deleteOwnAccount would pass it
    // on to the procedure at once.
    const json::value proof = runTask(client->invokeFunction(QStringLiteral("account-deletion-step-up"),
        json::object{{"operation", "verify"}, {"code", toJsonString(lastCodeTo(kEmail))}}));
    const QString proofText = fromJsonString(proof.as_object().at("proof").as_string());

    // Another user signed in on another client cannot spend it.
    const QString other = standin.addUser(QStringLiteral("eve@example.com"), QStringLiteral("eve secret 1"));
    // A secure store of her own gives this client a separate session, while the clock and the
    // backend are shared.
    auto eve = std::make_unique<BackendClient>(standin.config(), std::make_shared<InMemorySecureStore>(), clock, scheduler);
    runTask(eve->auth().signInWithPassword(QStringLiteral("eve@example.com"), QStringLiteral("eve secret 1")));
    EXPECT_EQ(errorOf<PostgrestError>(eve->rpc(QStringLiteral("delete_own_account"), json::object{{"p_step_up_proof", toJsonString(proofText)}}))->code(),
        QStringLiteral("42501"));
    EXPECT_TRUE(standin.hasUser(other));

    // The refused try did not use the proof up: it still works for the user it was made for.
    runTask(client->rpc(QStringLiteral("delete_own_account"), json::object{{"p_step_up_proof", toJsonString(proofText)}}));
    EXPECT_FALSE(standin.hasUser(userId));
}

// Whatever the service answers, a failed step says why and changes nothing, and neither
// the mailed code, the new password nor the proof reaches a log line (and
// with it a crash report).
TEST_F(AccountDeletionTest, AFailedStepChangesNothingAndLogsNoCodePasswordOrProof)
{
    enum class Step { change, reset, deletion };
    const QString newPassword = QStringLiteral("Пароль 🔑 שלום 1");
    // Must be the same text as in the reply below, because the search of the log at the end looks
    // for this string.
    const QString proof = QStringLiteral("pr-7f3a9c");
    const auto proofReply = ScriptedResponse::json(R"({"proof":"pr-7f3a9c"})", 200);
    const struct {
        const char* name;
        Step step;
        QByteArray path;
        std::optional<ScriptedResponse> reply;
        testing::StandinFailure failure;
        // The failure text, or how it starts.
        QString key;
    } cases[] = {
        {"a change offline", Step::change, {}, std::nullopt, testing::StandinFailure::unreachable, authkeys::network},
        {"a reset offline", Step::reset, {}, std::nullopt, testing::StandinFailure::unreachable, authkeys::network},
        {"a deletion offline", Step::deletion, {}, std::nullopt, testing::StandinFailure::unreachable, authkeys::network},
        // The sign-in client counts a gateway or server fault as a fetch to try again.
        {"the code's check answers a page", Step::change, "/auth/v1/verify", ScriptedResponse::html("<html>Bad gateway</html>", 502),
            testing::StandinFailure::none, authkeys::network},
        {"the code's check fails", Step::reset, "/auth/v1/verify", ScriptedResponse::json(R"({"msg":"internal"})", 500), testing::StandinFailure::none,
            authkeys::network},
        {"the new password answers a page", Step::change, "/auth/v1/user", ScriptedResponse::html("<html>Internal error</html>", 500),
            testing::StandinFailure::none, QStringLiteral("Failed to update password: ")},
        {"the new password is refused", Step::reset, "/auth/v1/user",
            ScriptedResponse::json(R"({"code":422,"error_code":"weak_password","msg":"Password is too weak"})", 422), testing::StandinFailure::none,
            authkeys::weakPassword},
        {"the step-up answers a page", Step::deletion, kFunctionPath, ScriptedResponse::html("<html>Bad gateway</html>", 502),
            testing::StandinFailure::none, authkeys::generic},
        {"the procedure fails after the proof", Step::deletion, "/rest/v1/rpc/delete_own_account",
            ScriptedResponse::html("<html>Internal error</html>", 500), testing::StandinFailure::none, authkeys::generic},
    };
    QStringList codes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An hour clears the interval between deletion codes and the hourly limit on recovery
        // mails, so each round gets its code.
        clock->advance(std::chrono::hours(1));
        if (c.step == Step::deletion) {
            ASSERT_TRUE(request().isSuccess());
        } else {
            // The reset cases use a code from this call too; both ways of setting a password
            // accept it.
            ASSERT_TRUE(runTask(source->sendPasswordChangeCode(kEmail)).isSuccess());
        }
        const QString code = lastCodeTo(kEmail);
        codes.append(code);
        // Replies are scripted after the code has been mailed. The request for a deletion code
        // uses the step-up path as well, so an earlier script would swallow it and no mail would
        // arrive.
        if (c.reply) standin.scriptReply(c.path, c.reply);
        // When the procedure is the step that fails, the step-up hands out the known proof, so the
        // log search has a fixed text to look for.
        if (c.path.startsWith("/rest/")) standin.scriptReply(kFunctionPath, proofReply);
        standin.setFailure(c.failure);
        QString failure;
        switch (c.step) {
        case Step::change: failure = runTask(source->updatePassword(code, kEmail, newPassword)).errorMessage(); break;
        case Step::reset: failure = runTask(source->resetPasswordWithCode(code, kEmail, newPassword)).errorMessage(); break;
        case Step::deletion: failure = remove(code).errorMessage(); break;
        }
        // Every string starts with an empty one, so a case without a key would pass unnoticed; the
        // first condition rules that out. The comparison is by prefix because some messages go on
        // with details.
        EXPECT_TRUE(!c.key.isEmpty() && failure.startsWith(c.key)) << failure.toStdString();
        standin.setFailure(testing::StandinFailure::none);
        standin.scriptReply(c.path, std::nullopt);
        // Cleared in every round, as the proof reply may have been set in addition to the case's
        // own path.
        standin.scriptReply(kFunctionPath, std::nullopt);
        EXPECT_TRUE(standin.hasUser(userId));
    }
    // With an empty log the search below would find nothing and prove nothing.
    ASSERT_FALSE(log.lines().isEmpty()) << "the failures were logged";
    const QStringList secrets = QStringList(codes) << newPassword << proof;
    for (const QString& secret : secrets) EXPECT_EQ(log.linesContaining(secret), QStringList()) << secret.toStdString();
    EXPECT_TRUE(runTask(source->signInWithEmail(kEmail, kPassword)).isSuccess()) << "the password is the old one";
}

TEST_F(AccountDeletionTest, ASignedInChangeReportsWhatTheSignedOutResetHides)
{
    // The same refusal is given to both calls: the signed-out reset reports success in spite of
    // it, the signed-in change reports an error.
    const auto refusal = ScriptedResponse::json(R"({"code":422,"error_code":"validation_failed","msg":"Unable to validate email address"})", 422);
    standin.scriptReply("/auth/v1/recover", refusal);
    EXPECT_TRUE(runTask(source->sendPasswordResetCode(kEmail)).isSuccess()) << "nobody learns which addresses have an account";
    EXPECT_EQ(runTask(source->sendPasswordChangeCode(kEmail)).errorMessage(), authkeys::generic);
    standin.scriptReply("/auth/v1/recover", std::nullopt);

    // The service's own limit on recovery mails reaches both as a rate limit.
    const int before = standin.outbox().size();
    // The full hourly number still goes through, so the two calls refused by the script did not
    // count towards the limit.
    for (int sent = 0; sent < testing::BackendStandin::kRecoveryMailsPerHour; ++sent) ASSERT_TRUE(runTask(source->sendPasswordChangeCode(kEmail)).isSuccess());
    EXPECT_EQ(standin.outbox().size(), before + testing::BackendStandin::kRecoveryMailsPerHour);
    EXPECT_EQ(runTask(source->sendPasswordChangeCode(kEmail)).errorMessage(), authkeys::rateLimited);
    // Unlike the refused address above, the rate limit is not hidden from the signed-out reset.
    EXPECT_EQ(runTask(source->sendPasswordResetCode(kEmail)).errorMessage(), authkeys::rateLimited);
    clock->advance(std::chrono::hours(1));
    EXPECT_TRUE(runTask(source->sendPasswordChangeCode(kEmail)).isSuccess());
}

} // namespace
} // namespace tavelin
