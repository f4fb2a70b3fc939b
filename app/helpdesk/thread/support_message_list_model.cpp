/*
 * Gives a conversation's messages to the view and, at each show, makes the smallest change that
 * fits: refreshed time texts when the messages are equal, inserted rows when new ones only follow
 * the old, a full reset otherwise.
 */
#include "app/helpdesk/thread/support_message_list_model.h"

namespace tavelin {

int SupportMessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(messages_.size());
}

QVariant SupportMessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SupportMessage& message = messages_[static_cast<size_t>(index.row())];
    switch (role) {
    case MessageIdRole: return message.id;
    case Qt::DisplayRole:
    case BodyRole: return message.body;
    case FromUserRole: return message.isFromUser();
    // Calling an empty std::function would throw, so the text stays empty until show has set a
    // format.
    case TimeTextRole: return format_ ? format_(message.createdAt) : QString();
    default: return {};
    }
}

QHash<int, QByteArray> SupportMessageListModel::roleNames() const
{
    return {{MessageIdRole, "messageId"}, {BodyRole, "body"}, {FromUserRole, "fromUser"}, {TimeTextRole, "timeText"}};
}

void SupportMessageListModel::show(std::vector<SupportMessage> messages, TimeFormat format)
{
    format_ = std::move(format);
    if (messages == messages_) {
        // The format may be new although the messages are not. An empty list has no first or last
        // row to name.
        if (!messages_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {TimeTextRole});
        return;
    }
    // Going from 3 messages to 5 with the same first 3 inserts rows 3 to 4.
    if (messages.size() > messages_.size() && std::equal(messages_.begin(), messages_.end(), messages.begin())) {
        const int first = rowCount();
        beginInsertRows({}, first, static_cast<int>(messages.size()) - 1);
        messages_ = std::move(messages);
        endInsertRows();
        return;
    }
    beginResetModel();
    messages_ = std::move(messages);
    endResetModel();
}

} // namespace tavelin
