#pragma once

#include "app/core/json.h"
#include "tests/support/scripted_http_server.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin::testing {

// A Stalker middleware portal on loopback, answering at one script path
// (every other path is a 404). It hands out tokens on handshake, refuses
// tokens it has expired with a reply that has no "js", pages its lists, and
// echoes a "create_link" command back as the link.
class FakeStalkerPortal {
public:
    explicit FakeStalkerPortal(ScriptedHttpServer& server, QByteArray scriptPath = "/stalker_portal/server/load.php");

    // The portal address as a user would type it.
    QString portalUrl(const QString& path = QStringLiteral("/")) const;

    // Content. Rows are JSON objects exactly as the portal sends them.
    json::array liveGenres;
    json::value movieCategories = json::array();
    json::array channels;
    json::array movies;
    json::array shortEpg;
    // "total_items" sent with each page; none leaves it out.
    std::optional<qint64> totalItems;
    bool totalFromRows = true;
    // "max_page_items"; none leaves it out (the client then assumes 14).
    std::optional<int> pageSize = 14;

    // How replies are written: the charset named in Content-Type (empty:
    // none) and the encoding of the body bytes.
    QByteArray charset = "utf-8";
    QByteArray bodyEncoding = "utf-8";
    // Bytes replaced in every encoded reply, to send what JSON text cannot
    // hold (a stray byte that is no UTF-8).
    QList<QPair<QByteArray, QByteArray>> rawReplacements;
    // Actions ("get_categories", "type/action" or a page, "type/action?p=2",
    // also accepted) that answer something other than JSON.
    QSet<QString> brokenActions;
    // create_link answers this instead of echoing the command.
    std::optional<QString> linkReply;
    // get_profile answers this whole reply instead of a valid profile.
    std::optional<json::value> profileReply;
    // Once a request for this action ("type/action") has been answered,
    // every token issued so far stops working (once).
    QString expireTokensAfter;

    // Every token issued so far stops working.
    void expireTokens() { validTokens_.clear(); }
    QStringList issuedTokens() const { return issued_; }
    int handshakes() const { return static_cast<int>(issued_.size()); }
    // Requests that reached the script path, as "type/action" with "p" for pages.
    QStringList actions() const { return actions_; }

private:
    ScriptedResponse respond(const RecordedRequest& request);
    ScriptedResponse answer(const RecordedRequest& request);
    ScriptedResponse reply(const json::value& value) const;

    ScriptedHttpServer& server_;
    QByteArray scriptPath_;
    QStringList issued_;
    QSet<QString> validTokens_;
    QStringList actions_;
};

} // namespace tavelin::testing
