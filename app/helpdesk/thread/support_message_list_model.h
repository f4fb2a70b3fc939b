#pragma once

#include "app/helpdesk/tickets/support_records.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace tavelin {

// The bubbles of a conversation, oldest first.
class SupportMessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { MessageIdRole = Qt::UserRole + 1, BodyRole, FromUserRole, TimeTextRole };
    using TimeFormat = std::function<QString(const Instant&)>;

    explicit SupportMessageListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Only a changed list resets the view, so that its scroll position stays.
    void show(std::vector<SupportMessage> messages, TimeFormat format);

private:
    std::vector<SupportMessage> messages_;
    TimeFormat format_;
};

} // namespace tavelin
