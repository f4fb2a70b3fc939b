#include "app/core/use_case.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::runTask;

class ThrowingUseCase : public UseCase<NoParams, int> {
public:
    using UseCase::UseCase;
protected:
    QCoro::Task<Result<int>> execute(std::optional<NoParams>) override
    {
        throw AppError(QStringLiteral("disk on fire"));
        co_return Result<int>::success(1);
    }
};

class ScriptedUseCase : public UseCase<QString, std::optional<QString>> {
public:
    ScriptedUseCase(std::shared_ptr<AppLogger> logger, Result<std::optional<QString>> outcome)
        : UseCase(std::move(logger)), outcome_(std::move(outcome)) {}
protected:
    QCoro::Task<Result<std::optional<QString>>> execute(std::optional<QString>) override
    {
        Result<std::optional<QString>> copy = outcome_; // co_return of a member would move from it
        co_return copy;
    }
private:
    Result<std::optional<QString>> outcome_;
};

class VoidUseCase : public UseCase<NoParams, void> {
public:
    using UseCase::UseCase;
protected:
    QCoro::Task<Result<void>> execute(std::optional<NoParams>) override { co_return Result<void>::success(); }
};

TEST(UseCaseTest, ThrownErrorBecomesFailureAndOneTaggedLine)
{
    LogCapture log;
    ThrowingUseCase useCase(std::make_shared<AppLogger>());
    const Result<int> result = runTask(useCase.call());
    ASSERT_FALSE(result.isSuccess());
    EXPECT_EQ(result.errorMessage(), QStringLiteral("Use case threw: disk on fire"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(), QStringLiteral("[error] [@ThrowingUseCase] Use case failed: Use case threw: disk on fire"));
}

TEST(UseCaseTest, OutcomesAndWhatIsLogged)
{
    struct Case {
        const char* name;
        Result<std::optional<QString>> outcome;
        bool success;
        QStringList logged;
    };
    const std::vector<Case> cases = {
        {"failure passes unchanged", Result<std::optional<QString>>::failure(QStringLiteral("auth.network")), false,
            {QStringLiteral("[error] [@ScriptedUseCase] Use case failed: auth.network")}},
        {"typed success without a value", Result<std::optional<QString>>::success(), false,
            {QStringLiteral("[error] [@ScriptedUseCase] Use case failed: null")}},
        {"success with an empty optional value", Result<std::optional<QString>>::success(std::nullopt), true, {}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ScriptedUseCase useCase(std::make_shared<AppLogger>(), c.outcome);
        const auto result = runTask(useCase.call(QStringLiteral("x")));
        EXPECT_EQ(result, c.outcome) << c.name;
        EXPECT_EQ(result.isSuccess(), c.success) << c.name;
        EXPECT_EQ(log.lines(), c.logged) << c.name;
    }
}

TEST(UseCaseTest, VoidSuccessIsSuccessAndSilent)
{
    LogCapture log;
    VoidUseCase useCase(std::make_shared<AppLogger>());
    EXPECT_TRUE(runTask(useCase.call()).isSuccess());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(ResultTest, SuccessRules)
{
    EXPECT_TRUE(Result<void>::success().isSuccess());
    const auto falseValue = Result<bool>::success(false);
    EXPECT_TRUE(falseValue.isSuccess());
    EXPECT_EQ(falseValue.value(), std::optional<bool>(false));
    const auto empty = Result<QString>::success();
    EXPECT_FALSE(empty.isSuccess());
    EXPECT_FALSE(empty.error().has_value());
    const auto failed = Result<QString>::failure(ApiError::fromException(QStringLiteral("User not authenticated")));
    EXPECT_FALSE(failed.isSuccess());
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("Exception: User not authenticated"));
}

} // namespace
} // namespace tavelin
