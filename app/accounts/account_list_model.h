#pragma once

#include "app/accounts/account_card_info.h"
#include "app/content/accounts/provider_account.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tavelin {

// One saved account as its card shows it.
struct AccountCardRow {
    QString accountId;
    QString name;
    QString username;
    QString address;
    QString sourceType;
    bool active = false;
    // Panel accounts only, once their line status is known.
    std::optional<AccountPanelInfoLines> panelInfo;

    bool operator==(const AccountCardRow&) const = default;
};

// The saved accounts of the accounts page, in list order.
class AccountListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        AccountIdRole = Qt::UserRole + 1,
        NameRole,
        UsernameRole,
        AddressRole,
        SourceTypeRole,
        ActiveRole,
        HasPanelInfoRole,
        ExpiryTextRole,
        ExpiryIsErrorRole,
        ConnectionsTextRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows the rows; when only their contents changed, only those rows are
    // told, so a card keeps its keyboard focus when its line status arrives.
    void show(std::vector<AccountCardRow> rows);
    const std::vector<AccountCardRow>& rows() const { return rows_; }

private:
    std::vector<AccountCardRow> rows_;
};

} // namespace tavelin
