#pragma once

#include "app/content/accounts/account_url_rules.h"

#include <QString>

#include <optional>

namespace tavelin {

// How the form takes a new account: a pasted playlist, panel or portal
// text, or the panel's fields typed one by one.
enum class AccountInputMode { m3u, manual };

QString accountInputModeName(AccountInputMode mode);
// "m3u" or "manual"; anything else is manual.
AccountInputMode accountInputModeFromName(const QString& name);

// The form's fields, to say which one a message is about.
enum class AccountFormField { none, name, serverUrl, username, password, m3uUrl };

QString accountFormFieldName(AccountFormField field);

// What the form holds when it is submitted.
struct AccountFormInput {
    QString name;
    QString username;
    QString password;
    QString serverUrl;
    QString m3uUrl;
    AccountInputMode mode = AccountInputMode::manual;
};

// The draft to save, or the message key that refuses it with the field it
// is about; never both.
struct AccountFormOutcome {
    std::optional<QString> messageKey;
    AccountFormField field = AccountFormField::none;
    std::optional<AccountDraft> draft;

    static AccountFormOutcome refused(QString key, AccountFormField field) { return {std::move(key), field, std::nullopt}; }
    static AccountFormOutcome accepted(AccountDraft draft) { return {std::nullopt, AccountFormField::none, std::move(draft)}; }
};

// The longest text a field takes: addresses may carry long tokens, names
// and credentials are short. A paste beyond that is a mistake, not an
// account.
inline constexpr qsizetype kMaxFormAddressLength = 2048;
inline constexpr qsizetype kMaxFormTextLength = 256;

// The account the form describes. `editing` is the kind of the account
// being edited, none when a new one is added. An edited playlist is its
// address alone; an edited portal is its MAC address and portal address
// (it has no password, and stays a portal); an edited panel, and a new one
// typed by hand, are the manual fields. Nothing is refused that the account
// rules would take, apart from texts too long for any account, addresses
// with blanks or schemes other than http and https, and MAC addresses
// written in another notation.
AccountFormOutcome buildAccountDraft(const AccountFormInput& input, std::optional<AccountSourceType> editing, bool stalkerMagEnabled);

// The panel fields, checked in order: user name, password, server address
// given, then a server address that can be reached.
std::optional<AccountFormOutcome> checkManualFields(const AccountFormInput& input);

// True when the text names a scheme other than http or https ("file:",
// "javascript:", "rtmp://"); a host followed by a port is no scheme.
bool hasUnsupportedScheme(const QString& text);

} // namespace tavelin
