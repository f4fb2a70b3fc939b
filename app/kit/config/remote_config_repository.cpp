/*
 * Joins the remote source and the local cache of the configuration and turns their exceptions into
 * plain results. fetch() asks the API, reports unread keys, starts a save on the side and returns
 * the parsed envelope. readCached() parses the saved text again with the same rules as a fresh
 * reply. Causes of failure go to the log, and callers see only a failed Result or none.
 */
#include "app/kit/config/remote_config_repository.h"

#include "app/core/detached_task.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("RemoteConfigRepository");

} // namespace

RemoteConfigRepository::RemoteConfigRepository(std::shared_ptr<RemoteConfigApi> api, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<RemoteConfigCache> cache, std::shared_ptr<Clock> clock)
    : api_(std::move(api)), logger_(std::move(logger)), cache_(std::move(cache)), clock_(std::move(clock))
{
}

QCoro::Task<Result<RemoteConfigEnvelope>> RemoteConfigRepository::fetch()
{
    std::optional<RuntimeConfigReply> reply;
    try {
        // The API also parses the reply, so shape and field errors land in the catch below, and a
        // reply that cannot be parsed is never saved.
        reply.emplace(co_await api_->fetchRuntimeConfig());
    } catch (...) {
        logger_->logError(QStringLiteral("Remote config fetch failed: ") + describeException(std::current_exception()), kTag);
        co_return Result<RemoteConfigEnvelope>::failure(kFetchFailure);
    }
    const QStringList unknown = unknownRemoteConfigKeys(reply->raw);
    if (!unknown.isEmpty()) {
        // Newer services may send more; what this build reads is used.
        logger_->logError(QStringLiteral("Remote config keys not read by this build: ") + unknown.join(QStringLiteral(", ")), kTag);
    }
    // The raw object is copied into the save's own coroutine, so it outlives this one; the
    // envelope can then be moved out.
    startDetached(save(reply->raw));
    co_return Result<RemoteConfigEnvelope>::success(std::move(reply->envelope));
}

// Catches everything itself, since fetch() starts it detached and no caller awaits its outcome.
QCoro::Task<> RemoteConfigRepository::save(json::object reply)
{
    try {
        auto saving = cache_->saveEnvelope(std::move(reply));
        co_await saving;
    } catch (...) {
        // The previous copy stays; the next good fetch tries again.
        logger_->logError(QStringLiteral("Saving the remote config failed: ") + describeException(std::current_exception()), kTag);
    }
}

QCoro::Task<std::optional<RemoteConfigEnvelope>> RemoteConfigRepository::readCached()
{
    try {
        const std::optional<QString> text = co_await cache_->readEnvelope();
        if (!text || text->isEmpty()) co_return std::nullopt;
        const json::value value = parseJson(text->toUtf8());
        // Thrown to reach the catch below, so this case is logged and gives none like a syntax
        // error or a mistyped strict field.
        if (!value.is_object()) throw AppError(QStringLiteral("the saved copy is not a JSON object"));
        const std::optional<Instant> savedAt = co_await cache_->readFetchedAt();
        // The fallback to the current time makes a copy without a readable save time look freshly
        // fetched.
        co_return parseRemoteConfigReply(value.get_object(), savedAt.value_or(clock_->localNow()));
    } catch (...) {
        logger_->logError(QStringLiteral("The saved remote config is not usable: ") + describeException(std::current_exception()), kTag);
    }
    co_return std::nullopt;
}

std::unique_ptr<ConfigTableWatch> RemoteConfigRepository::watchChanges()
{
    return api_->watchConfigTables();
}

} // namespace tavelin
