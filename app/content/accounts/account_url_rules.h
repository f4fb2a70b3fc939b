#pragma once

#include "app/content/accounts/account_source_type.h"

#include <QString>

#include <optional>

namespace tavelin {

// The account data the form takes from what the user typed or pasted.
struct AccountDraft {
    std::optional<QString> name;
    QString username;
    QString password;
    QString url;
    AccountSourceType sourceType = AccountSourceType::xtream;

    bool operator==(const AccountDraft&) const = default;
};

// Either a message key saying what is wrong, or the draft; never both.
struct AccountDraftOutcome {
    std::optional<QString> messageKey;
    std::optional<AccountDraft> draft;

    static AccountDraftOutcome refused(QString key) { return {std::move(key), std::nullopt}; }
    static AccountDraftOutcome accepted(AccountDraft draft) { return {std::nullopt, std::move(draft)}; }
};

// What a panel link carries: "scheme://host[:port]" and the credentials.
struct XtreamLinkParts {
    QString base;
    QString username;
    QString password;

    bool operator==(const XtreamLinkParts&) const = default;
};

// The pasted text of the playlist input: a portal address with a MAC address
// (only when `macEnabled`), a panel link with credentials, or a playlist URL
// (never a guide file).
AccountDraftOutcome parseAccountInput(const QString& text, const QString& name, bool macEnabled);
// A http(s) link whose path is empty, "/" or ends in ".php", with non-empty
// "username" and "password" query values.
std::optional<XtreamLinkParts> detectXtreamUrl(const QString& text);
bool isHttpUrl(const QString& text);
// The manual form's server address: a host with a dot; "http://" is assumed
// for the test when no scheme is typed ("10.0.0.5:8080" passes).
bool isValidServerUrl(const QString& text);
// The playlist URL of an edited playlist account.
AccountDraftOutcome m3uEditDraft(const QString& url, const QString& name);

} // namespace tavelin
