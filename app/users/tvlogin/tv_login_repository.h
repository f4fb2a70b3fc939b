#pragma once

#include "app/core/app_logger.h"
#include "app/core/result.h"
#include "app/users/tvlogin/tv_login_status.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace tavelin {

class TvLoginApi;

// Approving or refusing a TV's sign-in request; every error is a Failure.
class TvLoginRepository {
public:
    virtual ~TvLoginRepository() = default;
    virtual QCoro::Task<Result<TvLoginStatus>> approve(QString code) = 0;
    virtual QCoro::Task<Result<TvLoginStatus>> deny(QString code) = 0;
};

// "not_found" is the failure "Code not found"; any other reply a status. A
// thrown error is logged and becomes "Failed to approve TV sign-in" or
// "Failed to reject TV sign-in", or the service's own message when the
// service refused the call.
class TvLoginRepositoryImpl final : public TvLoginRepository {
public:
    static inline const QString kNotFound = QStringLiteral("Code not found");

    TvLoginRepositoryImpl(std::shared_ptr<TvLoginApi> api, std::shared_ptr<AppLogger> logger);

    QCoro::Task<Result<TvLoginStatus>> approve(QString code) override;
    QCoro::Task<Result<TvLoginStatus>> deny(QString code) override;

private:
    QCoro::Task<Result<TvLoginStatus>> run(bool approving, QString code);

    std::shared_ptr<TvLoginApi> api_;
    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin
