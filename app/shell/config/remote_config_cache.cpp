/*
 * Keeps the last configuration reply, the time it was fetched, the build the user skipped and the
 * announcement already seen as texts in a key-value store. Each value has its own key and is read
 * and written on its own; an absent key reads as none.
 */
#include "app/shell/config/remote_config_cache.h"

namespace tavelin {

RemoteConfigCache::RemoteConfigCache(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock)
    : store_(std::move(store)), clock_(std::move(clock))
{
}

QCoro::Task<> RemoteConfigCache::saveEnvelope(json::object reply)
{
    co_await store_->write(kEnvelopeKey, QString::fromUtf8(serializeJson(reply)));
    // Written after the reply, so a failed first write leaves the old time in place and never
    // dates a reply that was not stored.
    co_await store_->write(kFetchedAtKey, clock_->now().toUtc().toIso8601());
}

QCoro::Task<std::optional<QString>> RemoteConfigCache::readEnvelope()
{
    co_return co_await store_->read(kEnvelopeKey);
}

QCoro::Task<std::optional<Instant>> RemoteConfigCache::readFetchedAt()
{
    const std::optional<QString> text = co_await store_->read(kFetchedAtKey);
    if (!text) co_return std::nullopt;
    co_return Instant::parseIso8601(*text);
}

QCoro::Task<std::optional<qint64>> RemoteConfigCache::readSkippedBuild()
{
    const std::optional<QString> text = co_await store_->read(kSkippedBuildKey);
    if (!text) co_return std::nullopt;
    bool ok = false;
    const qint64 build = text->toLongLong(&ok, 10);
    // Text that is not a whole decimal number counts as no skipped build: "140" gives 140, "1.4"
    // gives none.
    co_return ok ? std::optional<qint64>(build) : std::nullopt;
}

QCoro::Task<> RemoteConfigCache::writeSkippedBuild(qint64 build)
{
    co_await store_->write(kSkippedBuildKey, QString::number(build));
}

QCoro::Task<std::optional<QString>> RemoteConfigCache::readSeenAnnouncement()
{
    co_return co_await store_->read(kSeenAnnouncementKey);
}

QCoro::Task<> RemoteConfigCache::writeSeenAnnouncement(QString id)
{
    co_await store_->write(kSeenAnnouncementKey, id);
}

} // namespace tavelin
