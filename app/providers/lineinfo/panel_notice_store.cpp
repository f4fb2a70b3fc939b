#include "app/providers/lineinfo/panel_notice_store.h"

#include <QDate>
#include <QDateTime>

namespace tavelin {

SecurePanelNoticeStore::SecurePanelNoticeStore(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock)
    : store_(std::move(store)), clock_(std::move(clock))
{
}

QString SecurePanelNoticeStore::today() const
{
    const QDate date = clock_->localNow().toQDateTime().toLocalTime().date();
    return QString::number(date.year()) + u'-' + QStringLiteral("%1").arg(date.month(), 2, 10, QChar(u'0')) + u'-'
        + QStringLiteral("%1").arg(date.day(), 2, 10, QChar(u'0'));
}

QCoro::Task<bool> SecurePanelNoticeStore::shownToday(QString accountKey)
{
    auto reading = store_->read(entryKey(accountKey));
    const std::optional<QString> day = co_await std::move(reading);
    co_return day && *day == today();
}

QCoro::Task<> SecurePanelNoticeStore::markShown(QString accountKey)
{
    auto writing = store_->write(entryKey(accountKey), today());
    co_await std::move(writing);
}

} // namespace tavelin
