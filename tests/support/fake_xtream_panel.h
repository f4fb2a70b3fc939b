#pragma once

#include "tests/support/scripted_http_server.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace tavelin::testing {

// A panel's player_api.php on loopback. Accounts are checked on every call:
// unknown credentials get what real panels send, 200 with
// {"user_info":{"auth":0}}. Each action answers its scripted reply, "[]"
// when none is set; the call without an action answers the account's
// information unless a reply is scripted for it (action "").
class FakeXtreamPanel {
public:
    struct Account {
        QString username;
        QString password;
        // JSON texts of the line's fields, sent as they are.
        QByteArray auth = "1";
        QByteArray status = "\"Active\"";
        QByteArray expDate = "\"1893456000\"";
        QByteArray activeCons = "\"0\"";
        QByteArray maxConnections = "\"2\"";
    };

    explicit FakeXtreamPanel(ScriptedHttpServer& server);

    void addAccount(Account account);
    void setReply(const QString& action, ScriptedResponse reply);
    // Answers an action from the request itself (a detail reply per id, say);
    // wins over a scripted reply of the same action.
    void setHandler(const QString& action, RequestHandler handler);
    // The recorded replies of a real panel (testdata/xtream/<panel>) for the
    // six catalogue actions and the account call; false when they are absent.
    bool serveRecorded(const QString& panel);

    // "http://127.0.0.1:<port>"
    QString url() const { return server_.baseUrl(); }
    // The requests that reached player_api.php, in order.
    QList<RecordedRequest> requests() const;

    // The folder of the recorded replies, empty when the shared data is absent.
    static QString recordedDir();
    // A JSON list of category rows that is exactly `bytes` long (at least 64).
    static QByteArray categoryListOfSize(qsizetype bytes);

private:
    ScriptedResponse answer(const RecordedRequest& request) const;
    QByteArray accountInfoOf(const Account& account) const;

    ScriptedHttpServer& server_;
    QList<Account> accounts_;
    QMap<QString, ScriptedResponse> replies_;
    QMap<QString, RequestHandler> handlers_;
};

} // namespace tavelin::testing
