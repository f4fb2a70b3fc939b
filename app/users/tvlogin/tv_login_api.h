#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace tavelin {

class BackendClient;

// The service's procedures over a TV's sign-in request, by the code in
// "XXXX-XXXX" form; each answers a status name or "not_found".
class TvLoginApi {
public:
    virtual ~TvLoginApi() = default;
    virtual QCoro::Task<QString> approve(QString code) = 0;
    virtual QCoro::Task<QString> deny(QString code) = 0;
};

// "tv_login_approve" and "tv_login_deny" with the parameter "p_user_code";
// a reply that is no text throws BackendReplyError.
class BackendTvLoginApi final : public TvLoginApi {
public:
    explicit BackendTvLoginApi(std::shared_ptr<BackendClient> client);

    QCoro::Task<QString> approve(QString code) override;
    QCoro::Task<QString> deny(QString code) override;

private:
    QCoro::Task<QString> call(QString procedure, QString code);

    std::shared_ptr<BackendClient> client_;
};

} // namespace tavelin
