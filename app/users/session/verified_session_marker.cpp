#include "app/users/session/verified_session_marker.h"

#include <limits>

namespace tavelin {

VerifiedSessionMarker::VerifiedSessionMarker(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock, QString key,
    std::chrono::microseconds maxAge)
    : store_(std::move(store)), clock_(std::move(clock)), key_(std::move(key)), maxAge_(maxAge)
{
}

QCoro::Task<bool> VerifiedSessionMarker::isValidFor(QString userId)
{
    std::optional<QString> stored;
    try {
        stored = co_await store_->read(key_);
    } catch (const std::exception&) {
        // An unreadable marker is no marker: the network decides.
        co_return false;
    }
    if (!stored) co_return false;
    const qsizetype bar = stored->lastIndexOf(u'|');
    if (bar < 1) co_return false;
    if (QStringView(*stored).left(bar) != userId) co_return false;
    const QStringView millisText = QStringView(*stored).mid(bar + 1);
    bool ok = false;
    const qint64 millis = millisText.toLongLong(&ok);
    // Digits only: no sign, no blanks.
    if (!ok || millisText.isEmpty() || !millisText.front().isDigit()) co_return false;
    // Far in the future, and too large to count in microseconds.
    if (millis > std::numeric_limits<std::int64_t>::max() / 1000) co_return false;
    const std::int64_t ageMicros = clock_->now().microsecondsSinceEpoch() - millis * 1000;
    co_return ageMicros >= 0 && ageMicros < maxAge_.count();
}

QCoro::Task<> VerifiedSessionMarker::write(QString userId)
{
    try {
        co_await store_->write(key_, userId + u'|' + QString::number(clock_->now().millisecondsSinceEpoch()));
    } catch (const std::exception&) {
        // Without the marker the next start asks the service; nothing is lost.
    }
}

QCoro::Task<> VerifiedSessionMarker::clear()
{
    try {
        co_await store_->remove(key_);
    } catch (const std::exception&) {
        // A marker that outlives its session still names a user whose session is gone: the status check finds no session first.
    }
}

} // namespace tavelin
