/*
 * Runs the remote play calls against the service and turns their outcomes into results. Each
 * operation awaits its request inside a try block, reads the reply there too, and passes what was
 * thrown to remotePlayFailure, which logs it and picks the message for the user. The three watch
 * methods build feeds from a source and a mapper through one shared helper, with the same failure
 * handling. Their callbacks hold copies of the shared pointers, not the repository itself.
 */
#include "app/player/remote/remote_play_repository.h"

#include "app/catalog/lists/user_list_sources.h"
#include "app/core/errors.h"

namespace tavelin {
namespace {

const QString kStreamFailed = QStringLiteral("Play on TV stream failed");

// A claimed reply this build cannot act on.
class NotUnderstoodError : public AppError {
public:
    // A type of its own lets claim tell this case from other errors and return its text instead of
    // the general one.
    NotUnderstoodError() : AppError(BackendRemotePlayRepository::kNotUnderstood) {}
};

} // namespace

// Static, so a feed's error callback can use it with just a logger. The error must not be null,
// since rethrowing a null exception pointer is undefined.
Failure BackendRemotePlayRepository::remotePlayFailure(const AppLogger& logger, const QString& context, const std::exception_ptr& error)
{
    logger.logError(context + QStringLiteral(": ") + describeException(error), kLogTag);
    try {
        // Rethrowing is how the stored exception's type is found out. Other types are dropped
        // here, having been logged above.
        std::rethrow_exception(error);
    } catch (const NotSignedInError&) {
        return Failure(QStringLiteral("You need to sign in"));
    } catch (...) {
    }
    return Failure(context);
}

QCoro::Task<Result<std::vector<PlaybackTarget>>> BackendRemotePlayRepository::listTargets()
{
    std::exception_ptr error;
    try {
        auto request = api_->listTargets();
        const json::array rows = co_await request;
        std::vector<PlaybackTarget> targets;
        for (const json::value& row : rows) {
            // Rows that give none are left out, but a row that throws, such as one with a numeric
            // "os", fails the whole list.
            if (std::optional<PlaybackTarget> target = PlaybackTarget::fromRow(row)) targets.push_back(std::move(*target));
        }
        co_return Result<std::vector<PlaybackTarget>>::success(std::move(targets));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<std::vector<PlaybackTarget>>::failure(remotePlayFailure(*logger_, QStringLiteral("Failed to list TVs"), error));
}

QCoro::Task<Result<RemotePlaySendResult>> BackendRemotePlayRepository::send(RemotePlayPayload payload, QString targetDeviceId)
{
    std::exception_ptr error;
    try {
        auto request = api_->send(std::move(targetDeviceId), payload.toJson());
        const json::object reply = co_await request;
        // The reply is read inside the try, so a malformed one also ends as a failure. A failure
        // therefore does not prove that the command was not sent.
        co_return Result<RemotePlaySendResult>::success(RemotePlaySendResult::fromReply(reply));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<RemotePlaySendResult>::failure(remotePlayFailure(*logger_, QStringLiteral("Failed to send the command"), error));
}

// Has three outcomes: a command, a success holding nothing when there was none to claim, and a
// failure.
QCoro::Task<Result<RemotePlayClaim>> BackendRemotePlayRepository::claim(std::optional<QString> commandId)
{
    std::exception_ptr error;
    try {
        auto request = api_->claim(std::move(commandId));
        const json::object reply = co_await request;
        const json::value* status = reply.if_contains("status");
        // Any status other than "claimed" counts as nothing to claim, not as an error.
        if (!status || !status->is_string() || status->get_string() != "claimed") co_return Result<RemotePlayClaim>::success(RemotePlayClaim());
        const json::value* id = reply.if_contains("id");
        // A key of the wrong kind in the payload throws on: a broken reply, not another build's command.
        const std::optional<RemotePlayPayload> payload = RemotePlayPayload::fromJson(reply.contains("payload") ? reply.at("payload") : json::value());
        // A missing payload was replaced by a null value above, for which fromJson gives none, so
        // it ends here as well.
        if (!id || !id->is_string() || !payload) throw NotUnderstoodError();
        std::chrono::milliseconds age{0};
        // Without "age_ms" the age stays zero; a fraction is cut off, so 1500.9 gives 1500 ms.
        if (const std::optional<double> ms = optionalJsonNumber(reply, "age_ms")) age = std::chrono::milliseconds(static_cast<std::int64_t>(*ms));
        co_return Result<RemotePlayClaim>::success(RemotePlayCommand{fromJsonString(id->get_string()), std::move(*payload), age});
    } catch (const NotUnderstoodError& unreadable) {
        logger_->logError(QStringLiteral("Failed to claim the command: ") + unreadable.text(), kLogTag);
        co_return Result<RemotePlayClaim>::failure(kNotUnderstood);
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<RemotePlayClaim>::failure(remotePlayFailure(*logger_, QStringLiteral("Failed to claim the command"), error));
}

QCoro::Task<Result<bool>> BackendRemotePlayRepository::ack(QString commandId, std::optional<QString> reason, bool started)
{
    std::exception_ptr error;
    try {
        // The API takes started before the reason, the reverse of this method's own order. A false
        // answer is still a success; failure means that something was thrown.
        auto request = api_->ack(std::move(commandId), started, std::move(reason));
        co_return Result<bool>::success(co_await request);
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<bool>::failure(remotePlayFailure(*logger_, QStringLiteral("Failed to report the outcome"), error));
}

// Defined in this source file, which is enough because its callers, the watch methods, are here
// too.
template <class T>
std::unique_ptr<ResultFeed<T>> BackendRemotePlayRepository::watchRowsAsResults(typename RowResultFeed<T>::Source source,
    typename RowResultFeed<T>::Mapper mapper)
{
    // Captures the logger rather than this, so the callback stays valid if the feed outlives the
    // repository.
    return std::make_unique<RowResultFeed<T>>(std::move(source), std::move(mapper),
        [logger = logger_](const std::exception_ptr& error) { return remotePlayFailure(*logger, kStreamFailed, error); });
}

std::unique_ptr<ResultFeed<QString>> BackendRemotePlayRepository::watchOnlineEvents()
{
    // An empty id while the user has no event yet: the first TV that ever
    // comes online is then news to a listener that skips the list it found.
    return watchRowsAsResults<QString>([api = api_] { return api->watchDeviceOnlineEvents(); },
        [](const json::array& rows) { return std::optional<QString>(newestRowId(rows).value_or(QString())); });
}

std::unique_ptr<ResultFeed<QString>> BackendRemotePlayRepository::watchPendingCommand()
{
    // The mapper gives none when no row is pending, unlike the online events, where an empty id
    // stands in.
    return watchRowsAsResults<QString>([api = api_] { return api->watchCommands(); }, newestPendingRowId);
}

std::unique_ptr<ResultFeed<RemotePlayCommandStatus>> BackendRemotePlayRepository::watchCommandStatus(QString commandId)
{
    // Both callbacks keep their own copy of the id, because the parameter is gone once this method
    // returns.
    return watchRowsAsResults<RemotePlayCommandStatus>([api = api_, commandId] { return api->watchCommand(commandId); },
        [commandId](const json::array& rows) { return commandStatusIn(rows, commandId); });
}

} // namespace tavelin
