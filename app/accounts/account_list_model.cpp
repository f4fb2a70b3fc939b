/*
 * Keeps the account cards as a flat list that views read by role. New rows come in through show(),
 * which compares their ids with the old ones position by position and then either resets the model
 * or rewrites the rows that differ.
 */
#include "app/accounts/account_list_model.h"

#include <algorithm>

namespace tavelin {

int AccountListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const AccountCardRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case AccountIdRole: return row.accountId;
    case Qt::DisplayRole:
    case NameRole: return row.name;
    case UsernameRole: return row.username;
    case AddressRole: return row.address;
    case SourceTypeRole: return row.sourceType;
    case ActiveRole: return row.active;
    case HasPanelInfoRole: return row.panelInfo.has_value();
    // Without panel info the text roles give an empty string, not an invalid value, so a string
    // binding still gets a string.
    case ExpiryTextRole: return row.panelInfo ? row.panelInfo->expiry : QString();
    case ExpiryIsErrorRole: return row.panelInfo && row.panelInfo->expiryIsError;
    case ConnectionsTextRole: return row.panelInfo ? row.panelInfo->connections : QString();
    default: return {};
    }
}

QHash<int, QByteArray> AccountListModel::roleNames() const
{
    return {{AccountIdRole, "accountId"}, {NameRole, "name"}, {UsernameRole, "username"}, {AddressRole, "address"},
        {SourceTypeRole, "sourceType"}, {ActiveRole, "active"}, {HasPanelInfoRole, "hasPanelInfo"}, {ExpiryTextRole, "expiryText"},
        {ExpiryIsErrorRole, "expiryIsError"}, {ConnectionsTextRole, "connectionsText"}};
}

void AccountListModel::show(std::vector<AccountCardRow> rows)
{
    // Order counts: ids a, b arriving as b, a lead to a reset. The sizes are compared first
    // because std::equal reads rows_ as far as rows reaches.
    const bool sameIds = rows.size() == rows_.size()
        && std::equal(rows.begin(), rows.end(), rows_.begin(), [](const AccountCardRow& a, const AccountCardRow& b) { return a.accountId == b.accountId; });
    if (!sameIds) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        // Stored before the signal, since views call data() again when they receive it.
        rows_[i] = std::move(rows[i]);
        const QModelIndex changed = index(static_cast<int>(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

} // namespace tavelin
