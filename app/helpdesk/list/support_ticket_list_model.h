#pragma once

#include "app/helpdesk/tickets/support_records.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tavelin {

// The cards of the support list: the visible tickets, with the one whose
// change is in flight marked busy.
class SupportTicketListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { TicketIdRole = Qt::UserRole + 1, SubjectRole, TypeNameRole, TypeLabelKeyRole, UpdatedTextRole, UnreadRole, OpenRole, BusyRole };

    // Formats a ticket's last change for the card, in the interface language.
    using TimeFormat = std::function<QString(const Instant&)>;

    explicit SupportTicketListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void show(std::vector<SupportTicket> tickets, std::optional<QString> busyTicketId, TimeFormat format);

private:
    std::vector<SupportTicket> tickets_;
    std::optional<QString> busyTicketId_;
    TimeFormat format_;
};

} // namespace tavelin
