/*
 * Turns a TV's code into one remote procedure call and hands the text of the reply back unread.
 * Approving and denying differ only in the procedure name, which call also puts into the error it
 * throws.
 */
#include "app/users/tvlogin/tv_login_api.h"

#include "app/core/json.h"
#include "platform/backend/backend_client.h"

namespace tavelin {

BackendTvLoginApi::BackendTvLoginApi(std::shared_ptr<BackendClient> client) : client_(std::move(client)) {}

QCoro::Task<QString> BackendTvLoginApi::approve(QString code) { return call(QStringLiteral("tv_login_approve"), std::move(code)); }

QCoro::Task<QString> BackendTvLoginApi::deny(QString code) { return call(QStringLiteral("tv_login_deny"), std::move(code)); }

QCoro::Task<QString> BackendTvLoginApi::call(QString procedure, QString code)
{
    json::object params;
    params["p_user_code"] = toJsonString(code);
    // Started apart from the co_await: g++ 12 may destroy temporaries of a
    // co_await expression twice.
    auto request = client_->rpc(procedure, std::move(params));
    const json::value reply = co_await request;
    // An empty text still passes here; a JSON null, number or object throws, so the caller's
    // co_await ends in an exception.
    if (!reply.is_string()) throw BackendReplyError(QStringLiteral("The reply of ") + procedure + QStringLiteral(" is not a text"));
    co_return fromJsonString(reply.get_string());
}

} // namespace tavelin
