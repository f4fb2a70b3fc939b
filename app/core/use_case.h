#pragma once

#include "app/core/app_logger.h"
#include "app/core/errors.h"
#include "app/core/result.h"
#include "app/core/type_name.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tavelin {

// The parameter type of a use case that takes none.
struct NoParams {
    bool operator==(const NoParams&) const = default;
};

// Logs a result that is not a success as "Use case failed: <message>", tagged
// with the use case's type; a typed success without a value logs "null".
template <class V>
void logUseCaseOutcome(const AppLogger& logger, const QString& useCaseType, const Result<V>& result)
{
    if (result.isSuccess()) {
        return;
    }
    const QString message = result.error() ? result.error()->message() : QStringLiteral("null");
    logger.logError(QStringLiteral("Use case failed: ") + message, useCaseType);
}

// Base of every use case. Callers go through call(), which never throws:
// anything thrown by execute() becomes the failure "Use case threw: <error>".
// Instances hold no per-call state, so one instance may run several calls at
// once.
template <class P, class V>
class UseCase {
public:
    using Param = P;
    using Value = V;

    explicit UseCase(std::shared_ptr<AppLogger> logger) : logger_(std::move(logger)) {}
    virtual ~UseCase() = default;

    QCoro::Task<Result<V>> call(std::optional<P> param = std::nullopt)
    {
        std::optional<Result<V>> result;
        try {
            result.emplace(co_await execute(std::move(param)));
        } catch (...) {
            result.emplace(Result<V>::failure(Failure(QStringLiteral("Use case threw: ") + describeException(std::current_exception()))));
        }
        logUseCaseOutcome(*logger_, typeName(), *result);
        co_return std::move(*result);
    }

    // The tag of this use case's log lines.
    virtual QString typeName() const { return demangledTypeName(typeid(*this)); }

protected:
    virtual QCoro::Task<Result<V>> execute(std::optional<P> param) = 0;
    const AppLogger& logger() const { return *logger_; }

private:
    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin
