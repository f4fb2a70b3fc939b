/*
 * Stores the last configuration reply, its save time and two user marks as separate texts under
 * fixed keys of one key-value store. Numbers and times are turned into text on writing and parsed
 * back on reading, where text that does not parse counts as none. Errors of the store pass through
 * to the caller.
 */
#include "app/kit/config/remote_config_cache.h"

namespace tavelin {

RemoteConfigCache::RemoteConfigCache(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock)
    : store_(std::move(store)), clock_(std::move(clock))
{
}

// Each store call is started apart from its co_await: g++ 12 may destroy
// temporaries of a co_await expression twice.
QCoro::Task<> RemoteConfigCache::saveEnvelope(json::object reply)
{
    // The reply goes first: if this write throws, the coroutine ends here and the earlier save
    // time stays untouched.
    auto envelope = store_->write(kEnvelopeKey, QString::fromUtf8(serializeJson(reply)));
    co_await envelope;
    auto savedAt = store_->write(kFetchedAtKey, clock_->now().toUtc().toIso8601());
    co_await savedAt;
}

QCoro::Task<std::optional<QString>> RemoteConfigCache::readEnvelope()
{
    auto reading = store_->read(kEnvelopeKey);
    co_return co_await reading;
}

QCoro::Task<std::optional<Instant>> RemoteConfigCache::readFetchedAt()
{
    auto reading = store_->read(kFetchedAtKey);
    const std::optional<QString> text = co_await reading;
    if (!text) co_return std::nullopt;
    co_return Instant::parseIso8601(*text);
}

QCoro::Task<std::optional<qint64>> RemoteConfigCache::readSkippedBuild()
{
    auto reading = store_->read(kSkippedBuildKey);
    const std::optional<QString> text = co_await reading;
    if (!text) co_return std::nullopt;
    bool ok = false;
    // toLongLong gives 0 for unreadable text, so only ok tells a stored "0" from something like
    // "12a".
    const qint64 build = text->toLongLong(&ok, 10);
    co_return ok ? std::optional<qint64>(build) : std::nullopt;
}

QCoro::Task<> RemoteConfigCache::writeSkippedBuild(qint64 build)
{
    auto writing = store_->write(kSkippedBuildKey, QString::number(build));
    co_await writing;
}

QCoro::Task<std::optional<QString>> RemoteConfigCache::readSeenAnnouncement()
{
    auto reading = store_->read(kSeenAnnouncementKey);
    co_return co_await reading;
}

QCoro::Task<> RemoteConfigCache::writeSeenAnnouncement(QString id)
{
    auto writing = store_->write(kSeenAnnouncementKey, std::move(id));
    co_await writing;
}

} // namespace tavelin
