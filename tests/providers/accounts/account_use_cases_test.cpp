/*
 * Checks the account use cases and SelectedAccountResolver against a fake repository whose list
 * the test sets directly. The use cases validate their input, call the repository and log
 * failures; the resolver sits on top of GetSelectedAccount and remembers the account it found
 * until reset(). The fake counts list loads separately from other calls, which shows when an
 * answer was remembered or a call was refused early. Its reads can also be held on a manual
 * scheduler, so a test can act while one is waiting.
 */
#include "app/providers/accounts/account_use_cases.h"
#include "app/providers/accounts/selected_account_resolver.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

// The id doubles as the name, and the creation time is fixed, so accounts made here differ just in
// id and last use.
ProviderAccount accountAt(const QString& id, std::optional<Instant> lastUsed)
{
    return ProviderAccount(id, id, ProviderEndpoint(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://x.example"), AccountSourceType::xtream),
        Instant::fromUtcFields(2026, 1, 1).value(), lastUsed);
}

// A repository whose list the test sets; a list read can be held until the test moves time.
class FakeAccountRepository final : public AccountRepository {
public:
    QCoro::Task<Result<std::vector<ProviderAccount>>> getAllAccounts() override
    {
        // Counted before the wait, so a held read is included as soon as it starts. The list is
        // copied after the wait and therefore holds what the test has set by then, not what was
        // there when the read began.
        ++loads;
        if (holdReads) co_await scheduler->delay(Milliseconds(1000));
        co_return Result<std::vector<ProviderAccount>>::success(std::vector<ProviderAccount>(accounts));
    }
    QCoro::Task<Result<ProviderAccount>> addAccount(ProviderAccount account) override
    {
        // Kept so that a test can inspect the account AddAccount built. This method does not raise
        // calls, which covers updates, last-used stamps and deletes.
        added = account;
        co_return Result<ProviderAccount>::success(std::move(account));
    }
    QCoro::Task<Result<ProviderAccount>> updateAccount(ProviderAccount account) override { return passed(std::move(account)); }
    QCoro::Task<Result<ProviderAccount>> markLastUsed(QString id) override { return passed(accountAt(id, std::nullopt)); }
    QCoro::Task<VoidResult> deleteAccount(QString) override
    {
        ++calls;
        co_return VoidResult::success();
    }
    QCoro::Task<VoidResult> resetLocalStore() override { co_return VoidResult::success(); }

    std::vector<ProviderAccount> accounts;
    std::optional<ProviderAccount> added;
    bool holdReads = false;
    int loads = 0;
    int calls = 0;
    std::shared_ptr<testing::ManualScheduler> scheduler = std::make_shared<testing::ManualScheduler>();

private:
    QCoro::Task<Result<ProviderAccount>> passed(ProviderAccount account)
    {
        ++calls;
        co_return Result<ProviderAccount>::success(std::move(account));
    }
};

class AccountUseCasesTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeAccountRepository> repository = std::make_shared<FakeAccountRepository>();
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    testing::LogCapture log;
};

TEST_F(AccountUseCasesTest, TheSelectedAccountIsTheOneUsedLast)
{
    const Instant t = Instant::fromUtcFields(2026, 3, 1, 10).value();
    struct Case {
        const char* name;
        std::vector<ProviderAccount> accounts;
        std::optional<QString> selected;
    };
    // The comparison is strict and exact to the microsecond: an equal time does not displace an
    // earlier entry, and an account without a last use is not chosen at all. Having no selected
    // account is still a success, with an empty account in the result.
    const std::vector<Case> cases{
        {"equal times: the first wins", {accountAt("a", t), accountAt("b", std::nullopt), accountAt("c", t)}, QStringLiteral("a")},
        {"one microsecond later wins", {accountAt("a", t), accountAt("b", t.addMicroseconds(1))}, QStringLiteral("b")},
        {"never used", {accountAt("a", std::nullopt), accountAt("b", std::nullopt)}, std::nullopt},
        {"no accounts", {}, std::nullopt},
    };
    // One use case serves all the cases while the list changes beneath it, so it must read the
    // repository on each call.
    GetSelectedAccount useCase(repository, logger);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        repository->accounts = c.accounts;
        const auto result = runTask(useCase.call());
        ASSERT_TRUE(result.isSuccess());
        const auto& account = result.value()->account;
        EXPECT_EQ(account ? std::optional<QString>(account->id()) : std::nullopt, c.selected);
    }
}

TEST_F(AccountUseCasesTest, ANewAccountIsNamedAfterItsHostWhenNoNameIsGiven)
{
    // The new id is the clock's time in whole milliseconds: 1767225600123456 microseconds give
    // 1767225600123, and the last three digits are cut off.
    auto clock = std::make_shared<testing::ManualClock>(Instant::fromMicrosecondsSinceEpoch(1767225600123456));
    AddAccount useCase(repository, logger, clock);
    struct Case {
        std::optional<QString> name;
        QString url;
        QString expectedName;
    };
    // A blank name counts as none and gives the host in lower case, without port or path. Text
    // that has no host is used whole, and a given name is trimmed. The user name keeps its spaces,
    // since it is a credential and must be passed on exactly.
    for (const Case& c : {Case{QStringLiteral("  "), QStringLiteral("http://Panel.Example:8080/get.php"), QStringLiteral("panel.example")},
             Case{std::nullopt, QStringLiteral("playlist.m3u"), QStringLiteral("playlist.m3u")},
             Case{QStringLiteral(" Home "), QStringLiteral("http://a.example"), QStringLiteral("Home")}}) {
        SCOPED_TRACE(c.url.toStdString());
        const auto result = runTask(useCase.call(AddAccountParams{c.name, QStringLiteral(" user "), QStringLiteral("pw"), c.url, AccountSourceType::m3u}));
        ASSERT_TRUE(result.isSuccess());
        EXPECT_EQ(repository->added->name(), c.expectedName);
        EXPECT_EQ(repository->added->id(), QStringLiteral("1767225600123"));
        EXPECT_EQ(repository->added->endpoint().username(), QStringLiteral(" user "));
        EXPECT_EQ(repository->added->createdAt(), clock->now());
        EXPECT_FALSE(repository->added->lastUsedAt());
    }
    EXPECT_EQ(runTask(useCase.call()).errorMessage(), QStringLiteral("Account parameters are required"));
}

TEST_F(AccountUseCasesTest, MissingIdsFailBeforeTheRepositoryIsAsked)
{
    UpdateAccount update(repository, logger);
    SelectAccount select(repository, logger);
    DeleteAccount remove(repository, logger);
    EXPECT_EQ(runTask(update.call(accountAt(QString(), std::nullopt))).errorMessage(), QStringLiteral("Account is required"));
    EXPECT_EQ(runTask(update.call()).errorMessage(), QStringLiteral("Account is required"));
    EXPECT_EQ(runTask(select.call(QString())).errorMessage(), QStringLiteral("Account ID is required"));
    EXPECT_EQ(runTask(remove.call()).errorMessage(), QStringLiteral("Account ID is required"));
    EXPECT_EQ(repository->calls, 0);
    // Two lines because select and remove share this text. The two failed updates are logged with
    // their own.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Use case failed: Account ID is required")).size(), 2);
    EXPECT_TRUE(runTask(remove.call(QStringLiteral("7"))).isSuccess());
    EXPECT_EQ(repository->calls, 1);
}

TEST_F(AccountUseCasesTest, TheResolverKeepsItsAccountUntilResetAndStartsOverWhenResetWhileWaiting)
{
    const Instant t = Instant::fromUtcFields(2026, 3, 1).value();
    SelectedAccountResolver resolver(std::make_shared<GetSelectedAccount>(repository, logger), QStringLiteral("favorites"));
    EXPECT_FALSE(resolver.isCurrent(QStringLiteral("a")));

    repository->accounts = {accountAt("a", t)};
    repository->holdReads = true;
    // Runs as far as the held read and waits there, so the reset() below arrives while the
    // resolver has no account yet.
    auto resolving = resolver.resolveAccountId();
    resolver.reset();
    repository->accounts = {accountAt("a", t), accountAt("b", t.addSeconds(1))};
    // The first second ends the read that the reset made stale, and the resolver starts another,
    // which needs a second of its own. Both reads would return b, since the fake copies its list
    // late, so the load count of 2 is what proves the fresh start.
    repository->scheduler->advance(Milliseconds(1000));
    repository->scheduler->advance(Milliseconds(1000));
    EXPECT_EQ(runTask(std::move(resolving)), QStringLiteral("b"));
    EXPECT_EQ(repository->loads, 2);
    EXPECT_TRUE(resolver.isCurrent(QStringLiteral("b")));

    // Kept: a newer choice does not show until the next reset.
    repository->holdReads = false;
    repository->accounts = {accountAt("a", t.addSeconds(9))};
    // The resolver does not notice changes by itself. Code that changes the selection has to call
    // reset() before the new account shows.
    EXPECT_EQ(runTask(resolver.resolveAccountId()), QStringLiteral("b"));
    EXPECT_EQ(repository->loads, 2);
    resolver.reset();
    EXPECT_EQ(runTask(resolver.resolveAccountId()), QStringLiteral("a"));
    EXPECT_EQ(resolver.cachedAccount()->id(), QStringLiteral("a"));
}

TEST_F(AccountUseCasesTest, WithoutASelectedAccountTheResolverLogsAndAsksAgainNextTime)
{
    SelectedAccountResolver resolver(std::make_shared<GetSelectedAccount>(repository, logger), QStringLiteral("watch later"));
    repository->accounts = {accountAt("a", std::nullopt)};
    EXPECT_EQ(runTask(resolver.resolveAccountId()), std::nullopt);
    EXPECT_EQ(runTask(resolver.resolveAccountId()), std::nullopt);
    // Finding no account is not remembered: each call loads again and logs again, so an account
    // chosen later is found without a reset().
    EXPECT_EQ(repository->loads, 2);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[@SelectedAccountResolver] No selected account available for watch later")).size(), 2);
}

} // namespace
} // namespace tavelin
