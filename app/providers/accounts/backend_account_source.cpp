/*
 * Reads and changes the signed-in user's account rows on the service and turns each outcome,
 * thrown errors included, into an ApiResponse. The public methods hand run a lambda with the
 * actual request; run fetches the client, requires a signed-in user, awaits the lambda and wraps
 * its value. Helpers and lambdas report an unusable reply by throwing, which run logs and turns
 * into a failure with the operation's own text. Reading, creating and updating go through
 * procedures, while the last-used stamp and deletion work on the table directly.
 */
#include "app/providers/accounts/backend_account_source.h"

#include "app/kit/backend/backend_access.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("BackendAccountSource");

// Creating and updating share these parameters except for two: createAccount sends the source type
// but no id, updateAccount sends the id but no source type.
json::object rowParams(const RemoteAccountRow& row, bool withId, bool withType)
{
    json::object params;
    if (withId) params["p_id"] = toJsonString(row.id);
    params["p_name"] = toJsonString(row.name);
    params["p_username"] = toJsonString(row.username);
    params["p_password"] = toJsonString(row.password);
    params["p_url"] = toJsonString(row.url);
    if (withType) params["p_source_type"] = toJsonString(accountSourceTypeName(row.sourceType));
    return params;
}

std::vector<RemoteAccountRow> readRows(const json::value& reply)
{
    // One malformed element fails the whole list, so a caller never takes a partial list for the
    // complete one. An empty array is valid and gives no rows.
    if (!reply.is_array()) throw AppError(QStringLiteral("The reply is not a list of accounts"));
    std::vector<RemoteAccountRow> rows;
    for (const auto& element : reply.get_array()) {
        if (!element.is_object()) throw AppError(QStringLiteral("An account row is not an object"));
        rows.push_back(RemoteAccountRow::fromJson(element.get_object()));
    }
    return rows;
}

// A filter that matches no row leaves an empty list rather than an error, so the update and the
// deletion by id must check the reply themselves. They select the ids of the touched rows for this
// check.
void requireMatchedRows(const json::value& reply)
{
    if (!reply.is_array() || reply.get_array().empty()) {
        throw AppError(QStringLiteral("No account with this id exists on the service"));
    }
}

} // namespace

// An empty provider is replaced by one that asks for the process-wide client. The provider is
// called anew for each operation, so a client exchanged later is picked up.
BackendAccountSource::BackendAccountSource(ClientProvider client, std::shared_ptr<Clock> clock)
    : client_(client ? std::move(client) : ClientProvider([] { return backendClientInstance(); })), clock_(std::move(clock))
{
}

template <class T>
QCoro::Task<ApiResponse<T>> BackendAccountSource::run(QString operation, QString failureText,
    std::function<QCoro::Task<T>(BackendClient&, const QString&)> call)
{
    QString errorText;
    try {
        std::shared_ptr<BackendClient> client = client_();
        const std::optional<BackendUser> user = client->currentUser();
        // A missing user ends the call here, without a log entry and without the operation's
        // failure text in front.
        if (!user) co_return ApiResponse<T>::failed(ApiError::fromException(QStringLiteral("User not authenticated")));
        // The lambdas are coroutines that read their captures after a wait. They stay valid
        // because call is held by value in this coroutine's frame, as are the client and the user
        // whose id is passed by reference.
        T value = co_await call(*client, user->id);
        co_return ApiResponse<T>::ok(std::move(value));
    } catch (const std::exception& error) {
        // Only the text leaves the handler. A network error and an AppError thrown by readRows
        // take the same path: for getMyAccounts the caller sees "Failed to fetch accounts: "
        // followed by this text.
        errorText = describeException(error);
    }
    AppLogger().logError(operation + QStringLiteral(" failed on the backend: ") + errorText, kTag);
    co_return ApiResponse<T>::failed(ApiError::fromException(failureText + errorText));
}

QCoro::Task<ApiResponse<std::vector<RemoteAccountRow>>> BackendAccountSource::getMyAccounts()
{
    using Rows = std::vector<RemoteAccountRow>;
    return run<Rows>(QStringLiteral("getMyAccounts"), QStringLiteral("Failed to fetch accounts: "),
        [](BackendClient& client, const QString&) -> QCoro::Task<Rows> {
            const json::value reply = co_await client.rpc(QStringLiteral("get_my_accounts"));
            co_return readRows(reply);
        });
}

QCoro::Task<ApiResponse<NoData>> BackendAccountSource::createAccount(RemoteAccountRow row)
{
    return run<NoData>(QStringLiteral("createAccount"), QStringLiteral("Failed to save account: "),
        [row](BackendClient& client, const QString&) -> QCoro::Task<NoData> {
            // The reply is not read: a call that does not throw counts as created, and the caller
            // gets no row or id back.
            co_await client.rpc(QStringLiteral("create_account"), rowParams(row, false, true));
            co_return NoData{};
        });
}

QCoro::Task<ApiResponse<RemoteAccountRow>> BackendAccountSource::updateAccount(RemoteAccountRow row)
{
    return run<RemoteAccountRow>(QStringLiteral("updateAccount"), QStringLiteral("Failed to update account: "),
        [row](BackendClient& client, const QString&) -> QCoro::Task<RemoteAccountRow> {
            const json::value reply = co_await client.rpc(QStringLiteral("update_account"), rowParams(row, true, false));
            std::vector<RemoteAccountRow> rows = readRows(reply);
            // An empty list passes readRows, but here it means that no account was updated. The
            // check must also come before front(), which is undefined on an empty vector.
            if (rows.empty()) throw AppError(QStringLiteral("update_account returned no row"));
            co_return rows.front();
        });
}

QCoro::Task<ApiResponse<NoData>> BackendAccountSource::updateLastUsed(QString accountId, std::optional<Instant> at)
{
    // The time is fixed when the method is called, before any waiting, so a slow request does not
    // shift it. A given time of 14:00 at two hours ahead of UTC is sent as 12:00 UTC.
    const QString stamp = at.value_or(clock_->now()).toUtc().toIso8601();
    return run<NoData>(QStringLiteral("updateLastUsed"), QStringLiteral("Failed to update account: "),
        [accountId, stamp](BackendClient& client, const QString& userId) -> QCoro::Task<NoData> {
            // UTC with "Z": a zone-less local time reads as another instant on
            // the service and orders wrongly across a change of time zone.
            TableQuery query = client.from(QStringLiteral("accounts"))
                                   .update(json::object{{"last_used_at", toJsonString(stamp)}})
                                   .eq(QStringLiteral("id"), accountId)
                                   .eq(QStringLiteral("user_id"), userId)
                                   .select(QStringLiteral("id"))
                                   .returning();
            const json::value rows = co_await query.execute();
            requireMatchedRows(rows);
            co_return NoData{};
        });
}

QCoro::Task<ApiResponse<NoData>> BackendAccountSource::deleteAccount(QString accountId)
{
    return run<NoData>(QStringLiteral("deleteAccount"), QStringLiteral("Failed to delete account: "),
        [accountId](BackendClient& client, const QString& userId) -> QCoro::Task<NoData> {
            // The row must match both the account id and the signed-in user's id. An id that
            // belongs to another user thus matches nothing and ends as a failure in
            // requireMatchedRows.
            TableQuery query = client.from(QStringLiteral("accounts"))
                                   .remove()
                                   .eq(QStringLiteral("id"), accountId)
                                   .eq(QStringLiteral("user_id"), userId)
                                   .select(QStringLiteral("id"))
                                   .returning();
            const json::value rows = co_await query.execute();
            requireMatchedRows(rows);
            co_return NoData{};
        });
}

} // namespace tavelin
