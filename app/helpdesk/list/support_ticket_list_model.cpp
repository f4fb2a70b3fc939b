#include "app/helpdesk/list/support_ticket_list_model.h"

namespace tavelin {

int SupportTicketListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(tickets_.size());
}

QVariant SupportTicketListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SupportTicket& ticket = tickets_[static_cast<size_t>(index.row())];
    switch (role) {
    case TicketIdRole: return ticket.id;
    case Qt::DisplayRole:
    case SubjectRole: return ticket.subject;
    case TypeNameRole: return wireValue(ticket.type);
    case TypeLabelKeyRole: return labelKey(ticket.type);
    case UpdatedTextRole: return format_ ? format_(ticket.updatedAt) : QString();
    case UnreadRole: return ticket.isUnread();
    case OpenRole: return ticket.isOpen();
    case BusyRole: return busyTicketId_ == ticket.id;
    default: return {};
    }
}

QHash<int, QByteArray> SupportTicketListModel::roleNames() const
{
    return {{TicketIdRole, "ticketId"}, {SubjectRole, "subject"}, {TypeNameRole, "typeName"}, {TypeLabelKeyRole, "typeLabelKey"},
        {UpdatedTextRole, "updatedText"}, {UnreadRole, "unread"}, {OpenRole, "open"}, {BusyRole, "busy"}};
}

void SupportTicketListModel::show(std::vector<SupportTicket> tickets, std::optional<QString> busyTicketId, TimeFormat format)
{
    beginResetModel();
    tickets_ = std::move(tickets);
    busyTicketId_ = std::move(busyTicketId);
    format_ = std::move(format);
    endResetModel();
}

} // namespace tavelin
