#include "app/composition/account_cache_wipe.h"
#include "app/composition/catalog_cache_wipe.h"
#include "app/storage/stored_record.h"
#include "app/users/session/auth_failure_keys.h"
#include "app/users/session/auth_repository_impl.h"
#include "tests/support/box_test_environment.h"
#include "tests/users/session_fixture.h"

#include <QDir>
#include <QFileInfo>

namespace tavelin {
namespace {

using testing::runTask;
using testing::ScriptedResponse;

// Box names that a wipe must remove, in the lower case the files carry on disk. They cover names
// with a key suffix, one with a further part after the key, and "cachedepgdata" with no suffix at
// all.
const QStringList kCatalogueBoxes{QStringLiteral("cachedmovie_k1"), QStringLiteral("cachedseries_k1"), QStringLiteral("cachedlivestream_k2"),
    QStringLiteral("cachedmediacategory_k1_movie"), QStringLiteral("cachedepgdata_k1"), QStringLiteral("cachedepgdata"),
    QStringLiteral("listsignature_k1")};

// The real source, except that its sign-out, once it has run, fails as a
// service that cannot be told would: with a failure or with an exception.
class FailingSignOut final : public AuthRemoteSource {
public:
    // The two ways a sign-out can go wrong for its caller: a returned failure, or an exception
    // that comes out where the task is awaited.
    enum class Way { reportsFailure, throws };
    FailingSignOut(std::shared_ptr<AuthRemoteSource> real, Way way) : real_(std::move(real)), way_(way) {}

    // Awaits the real sign-out first and drops its result, so the session has already been handled
    // when the failure appears. The repository therefore meets an error after the fact, not a
    // sign-out that never ran.
    QCoro::Task<VoidResult> signOut() override
    {
        (void)co_await real_->signOut();
        if (way_ == Way::throws) throw AppError(QStringLiteral("revoke lost"));
        co_return VoidResult::failure(QStringLiteral("Sign out failed: revoke lost"));
    }
    // From here on the calls go straight to the real source and hand back its task, so sign-out is
    // the one behaviour that differs.
    QCoro::Task<Result<bool>> checkAuthStatus(bool acceptVerifiedMarker) override { return real_->checkAuthStatus(acceptVerifiedMarker); }
    QCoro::Task<Result<std::optional<AppUser>>> getCurrentUser() override { return real_->getCurrentUser(); }
    QCoro::Task<Result<AuthResult>> signInWithEmail(QString email, QString password) override { return real_->signInWithEmail(email, password); }
    QCoro::Task<Result<AuthResult>> signUpWithEmail(QString email, QString password) override { return real_->signUpWithEmail(email, password); }
    QCoro::Task<Result<AuthResult>> signInWithGoogle() override { return real_->signInWithGoogle(); }
    QCoro::Task<Result<AuthResult>> signInWithApple() override { return real_->signInWithApple(); }
    QCoro::Task<VoidResult> sendPasswordResetCode(QString email) override { return real_->sendPasswordResetCode(email); }
    QCoro::Task<VoidResult> sendPasswordChangeCode(QString email) override { return real_->sendPasswordChangeCode(email); }
    QCoro::Task<VoidResult> resetPasswordWithCode(QString code, QString email, QString newPassword) override
    {
        return real_->resetPasswordWithCode(code, email, newPassword);
    }
    QCoro::Task<VoidResult> updatePassword(QString code, QString email, QString newPassword) override
    {
        return real_->updatePassword(code, email, newPassword);
    }
    QCoro::Task<VoidResult> requestAccountDeletionCode() override { return real_->requestAccountDeletionCode(); }
    QCoro::Task<VoidResult> deleteOwnAccount(QString code) override { return real_->deleteOwnAccount(code); }

private:
    std::shared_ptr<AuthRemoteSource> real_;
    Way way_;
};

// The repository over the real source, the keychain's user entries, the
// encrypted account boxes and the catalogue boxes of a temporary folder.
class AuthRepositoryTest : public testing::SessionFixture {
protected:
    // The base set-up comes first because the repository is built over its source. The record
    // reader is registered before the account store is made and used, and the store must exist
    // before repositoryOver hands it to the account wipe.
    void SetUp() override
    {
        SessionFixture::SetUp();
        registerRecordReader<CachedAccount>(ServiceLocator::instance());
        accounts = std::make_shared<SecureAccountStore>(boxes.manager);
        repository = repositoryOver(source);
    }
    // Builds a repository over the given source but with the fixture's own caches and boxes. A
    // test can thus swap the source and still inspect the same files and entries afterwards.
    std::unique_ptr<AuthRepositoryImpl> repositoryOver(std::shared_ptr<AuthRemoteSource> remote)
    {
        return std::make_unique<AuthRepositoryImpl>(std::move(remote), userCache, std::make_shared<AppLogger>(), std::make_shared<AccountCacheWipe>(accounts),
            [this] {
                // Looks the user up at the time of the call, not when the repository is built. The
                // repository is made in SetUp, before anyone has signed in, so an id taken then
                // would be missing.
                const auto user = client->currentUser();
                return user ? std::optional<QString>(user->id) : std::nullopt;
            },
            std::make_shared<CatalogCacheWipe>(std::make_shared<CatalogBoxStore>(std::make_shared<AppLogger>(), boxes.opener)));
    }
    // The locator is one instance for the whole process, so the reader registered in SetUp would
    // otherwise still be there for the next test.
    void TearDown() override { ServiceLocator::instance().reset(); }

    // Saves one account under the given user, which creates a box of that user's own:
    // "another-user" ends up as cachedaccount_another-user.
    void cacheAccountOf(const QString& user)
    {
        CachedAccount account;
        account.id = QStringLiteral("acc-") + user;
        account.name = QStringLiteral("Panel");
        account.username = QStringLiteral("u");
        account.password = QStringLiteral("p");
        account.url = QStringLiteral("http://panel.example");
        account.createdAt = clock->now();
        runTask(accounts->save(user, account));
    }
    void fillBoxes(const QStringList& names)
    {
        // One entry is written to each box so that there is a file on disk for boxFiles to find.
        for (const QString& name : names) {
            const auto box = runTask(boxes.opener->open(name, AppLogger()));
            runTask(box->put(QStringLiteral("entry"), QStringLiteral(R"({"x":1})")));
        }
    }
    // Gives the box names without their four-character ".box" ending, sorted, so that two lists
    // can be compared whatever order the folder gives. Expected lists must be sorted too.
    QStringList boxFiles() const
    {
        QStringList names = QDir(boxes.boxFolder()).entryList({QStringLiteral("*.box")}, QDir::Files);
        for (QString& name : names) name.chop(4);
        names.sort();
        return names;
    }
    // Looks for the id entry alone, as the sign that a user is cached.
    bool userCached() const { return store->values().contains(SecureUserCache::kId); }
    // The local traces of a signed-in user, the others' traces and a box that is no catalogue.
    void leaveTraces()
    {
        // Dereferences the current user, so a test must call signIn before leaveTraces.
        runTask(userCache->save(AppUser::fromBackendUser(*client->currentUser())));
        cacheAccountOf(userId);
        cacheAccountOf(QStringLiteral("another-user"));
        fillBoxes(kCatalogueBoxes);
        fillBoxes({QStringLiteral("PlayerSettings"), QStringLiteral("cachedmoviextra")});
        // The four extra boxes are the two account boxes, PlayerSettings and cachedmoviextra,
        // which makes 7 + 4 = 11 files. It holds only if the folder was empty before. A failed
        // assertion here leaves this helper but not the test that called it.
        ASSERT_EQ(boxFiles().size(), kCatalogueBoxes.size() + 4);
    }
    // What a wipe must spare. "cachedmoviextra" begins with "cachedmovie" but has no underscore
    // after it, so a wipe that matched by bare prefix would delete it by mistake. The list is not
    // in sorted order; callers sort it.
    QStringList tracesLeft() const
    {
        return {QStringLiteral("playersettings"), QStringLiteral("cachedaccount_another-user"), QStringLiteral("cachedmoviextra")};
    }

    testing::BoxTestEnvironment boxes;
    // Initialised when the fixture is constructed, before SetUp runs, so it uses the store the
    // base class holds at that point.
    std::shared_ptr<SecureUserCache> userCache = std::make_shared<SecureUserCache>(store);
    std::shared_ptr<SecureAccountStore> accounts;
    std::unique_ptr<AuthRepositoryImpl> repository;
};

TEST_F(AuthRepositoryTest, SignOutWipesTheUsersLocalTracesAlsoWhenTheServiceIsAway)
{
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        signIn();
        leaveTraces();
        // The service is cut off after signIn and leaveTraces, since signing in needs it.
        if (offline) standin.setFailure(testing::StandinFailure::unreachable);
        EXPECT_TRUE(runTask(repository->signOut()).isSuccess());
        standin.setFailure(testing::StandinFailure::none);
        EXPECT_FALSE(client->auth().currentSession());
        EXPECT_FALSE(userCached());
        QStringList left = tracesLeft();
        left.sort();
        EXPECT_EQ(boxFiles(), left);
        // Removes the three spared boxes, or the next round would start with them and its
        // assumption of an empty folder would fail.
        for (const QString& name : boxFiles()) runTask(boxes.manager->deleteBoxFromDisk(name, AppLogger()));
    }
}

TEST_F(AuthRepositoryTest, ASignOutTheServiceFailsIsReportedAndStillWipesTheUsersLocalTraces)
{
    for (const auto way : {FailingSignOut::Way::reportsFailure, FailingSignOut::Way::throws}) {
        SCOPED_TRACE(way == FailingSignOut::Way::throws ? "throws" : "reports a failure");
        signIn();
        leaveTraces();
        // Uses the fixture's caches through a second repository, so the traces left above are the
        // ones it has to wipe.
        const auto failing = repositoryOver(std::make_shared<FailingSignOut>(source, way));
        const VoidResult result = runTask(failing->signOut());
        // Both ways must come out as a failure with this prefix; an exception may not escape from
        // the repository's sign-out.
        EXPECT_TRUE(result.errorMessage().startsWith(QStringLiteral("Sign out failed: "))) << result.errorMessage().toStdString();
        EXPECT_FALSE(userCached());
        QStringList left = tracesLeft();
        left.sort();
        EXPECT_EQ(boxFiles(), left);
        for (const QString& name : boxFiles()) runTask(boxes.manager->deleteBoxFromDisk(name, AppLogger()));
    }
}

TEST_F(AuthRepositoryTest, AFailureToForgetTheCachedUserIsReportedButTheRestIsStillWiped)
{
    signIn();
    leaveTraces();
    // Set after the traces are saved, so what fails is the removal of the user's entries during
    // the sign-out.
    store->setFailing(InMemorySecureStore::Operation::remove, true);
    const VoidResult result = runTask(repository->signOut());
    // The two prefixes show the nesting: the cache's own message is wrapped by that of the
    // sign-out. The box check below proves that the wipe went on after this error.
    EXPECT_TRUE(result.errorMessage().startsWith(QStringLiteral("Sign out failed: Failed to clear user: "))) << result.errorMessage().toStdString();
    EXPECT_FALSE(client->auth().currentSession());
    QStringList left = tracesLeft();
    left.sort();
    EXPECT_EQ(boxFiles(), left);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Clearing user failed: ")).size(), 1);
}

TEST_F(AuthRepositoryTest, ADeletionWipesTheUsersLocalTracesButAFailedOneLeavesThemAll)
{
    signIn();
    leaveTraces();
    // Taken before the wrong code is tried, so the later comparison shows that a refused deletion
    // removed no box and added none.
    const QStringList everything = boxFiles();
    runTask(repository->requestAccountDeletionCode());
    const QString code = standin.outbox().last().code;
    // Picks a guess that is sure to differ from the mailed code: 111111, or 222222 when the code
    // happens to be 111111.
    const QString wrong = code == u"111111" ? QStringLiteral("222222") : QStringLiteral("111111");
    EXPECT_EQ(runTask(repository->deleteOwnAccount(wrong)).errorMessage(), authkeys::invalidResetCode);
    EXPECT_TRUE(userCached());
    EXPECT_EQ(boxFiles(), everything);

    ASSERT_TRUE(runTask(repository->deleteOwnAccount(code)).isSuccess());
    EXPECT_FALSE(userCached());
    QStringList left = tracesLeft();
    left.sort();
    EXPECT_EQ(boxFiles(), left);
    EXPECT_TRUE(client->auth().currentSession()) << "the sign-out that follows ends the session";
}

TEST_F(AuthRepositoryTest, AStatusCheckThatFindsTheSessionGoneWipesAndOneThatCannotFinishDoesNot)
{
    // The service's answer to the user fetch is broken: the check cannot
    // finish, and the user stays signed in with every trace.
    signIn();
    leaveTraces();
    // A user record without an id, sent with status 200: a reply arrives but cannot be used. The
    // check is called with false so that a stored marker cannot answer in place of the request.
    standin.scriptReply("/auth/v1/user", ScriptedResponse::json(R"({"email":"ada@example.com"})", 200));
    EXPECT_EQ(runTask(repository->checkAuthStatus(false)), Result<bool>::success(true));
    EXPECT_EQ(log.linesContaining(QStringLiteral("❌ Error checking auth status: ")).size(), 1);
    EXPECT_TRUE(userCached());
    EXPECT_EQ(boxFiles().size(), kCatalogueBoxes.size() + 4);
    // Takes the scripted reply away, so the service answers for itself again; otherwise the
    // refusal below would not be seen.
    standin.scriptReply("/auth/v1/user", std::nullopt);

    // The service has ended the session: both tokens are refused.
    standin.revokeSessionsOf(userId);
    EXPECT_EQ(runTask(repository->checkAuthStatus(true)), Result<bool>::success(false));
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_FALSE(userCached());
    QStringList left = tracesLeft();
    left.sort();
    EXPECT_EQ(boxFiles(), left);

    // Nobody signed in: false, and nothing is touched.
    fillBoxes({QStringLiteral("cachedmovie_k3")});
    // The box is made after the wipe and must stay: a false answer with no session to lose is not
    // a reason to wipe.
    EXPECT_EQ(runTask(repository->checkAuthStatus(true)), Result<bool>::success(false));
    EXPECT_TRUE(boxFiles().contains(QStringLiteral("cachedmovie_k3")));
}

TEST_F(AuthRepositoryTest, OnlySignInsThatEndSignedInCacheTheUser)
{
    // Success alone does not mean signed in. A sign-up may succeed and still wait for its
    // confirmation, and then there is no user to cache.
    EXPECT_EQ(runTask(repository->signUpWithEmail(QStringLiteral("bo@example.com"), kPassword)).value()->confirmationPending(), true);
    EXPECT_FALSE(userCached()) << "a pending sign-up caches nothing";
    EXPECT_EQ(runTask(repository->signInWithEmail(kEmail, QStringLiteral("wrong"))).errorMessage(), authkeys::invalidCredentials);
    EXPECT_FALSE(userCached());

    const Result<AuthResult> signedIn = runTask(repository->signInWithEmail(kEmail, kPassword));
    ASSERT_TRUE(signedIn.isSuccess());
    EXPECT_EQ(store->values().value(SecureUserCache::kId), userId);
    EXPECT_EQ(store->values().value(SecureUserCache::kEmail), kEmail);
}

TEST_F(AuthRepositoryTest, TheCurrentUserComesFromTheSessionElseFromTheCache)
{
    EXPECT_EQ(runTask(repository->getCurrentUser()), Result<std::optional<AppUser>>::success(std::nullopt));

    signIn();
    // The first value() belongs to the result and the second to the optional user, so this line
    // needs both a success and a user.
    const AppUser user = runTask(repository->getCurrentUser()).value()->value();
    EXPECT_EQ(user.id, userId);
    EXPECT_EQ(store->values().value(SecureUserCache::kId), userId) << "a session user is cached";

    // The session goes without a sign-out (a local drop): the cached user answers.
    runTask(client->auth().signOut());
    // Saves the user explicitly, so the answer below does not depend on what earlier steps left in
    // the cache. With the session gone, the cache is the one place the user can come from.
    runTask(userCache->save(user));
    EXPECT_EQ(runTask(repository->getCurrentUser()).value()->value(), user);
}

} // namespace
} // namespace tavelin
