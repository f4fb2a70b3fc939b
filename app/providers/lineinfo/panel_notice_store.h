#pragma once

#include "app/core/clock.h"
#include "app/core/secure_key_value_store.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace tavelin {

// Remembers, per account, the local day on which the line notice was last
// shown, so that it is shown once a day.
class PanelNoticeStore {
public:
    virtual ~PanelNoticeStore() = default;
    virtual QCoro::Task<bool> shownToday(QString accountKey) = 0;
    virtual QCoro::Task<> markShown(QString accountKey) = 0;
};

// The day as "YYYY-MM-DD" in the keychain entry "panel_notice_day_<key>".
// Store errors reach the caller.
class SecurePanelNoticeStore final : public PanelNoticeStore {
public:
    explicit SecurePanelNoticeStore(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock = systemClock());

    QCoro::Task<bool> shownToday(QString accountKey) override;
    QCoro::Task<> markShown(QString accountKey) override;

    static QString entryKey(const QString& accountKey) { return QStringLiteral("panel_notice_day_") + accountKey; }

private:
    QString today() const;

    std::shared_ptr<SecureKeyValueStore> store_;
    std::shared_ptr<Clock> clock_;
};

} // namespace tavelin
