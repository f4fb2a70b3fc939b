#pragma once

#include "app/core/clock.h"
#include "app/core/json.h"
#include "platform/backend/backend_config.h"
#include "tests/support/backend_standin/standin_jwt.h"
#include "tests/support/scripted_http_server.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWebSocket;
class QWebSocketServer;

namespace tavelin::testing {

// The kind of value a column holds, as the stand-in checks what is written.
enum class StandinColumnKind { text, boolean, integer, timestamp };

struct StandinColumn {
    StandinColumnKind kind = StandinColumnKind::text;
    // A column that may not be null must be written on insert (or stamped).
    bool nullable = true;
};

// How a table of the stand-in treats rows.
struct StandinTable {
    QStringList primaryKey{QStringLiteral("id")};
    // Rows that belong to a row of another table: (this table's column, that
    // table); they go with it when an account is deleted.
    std::optional<std::pair<QString, QString>> ownedThrough;
    // Rows belong to the user whose id this column holds: others' rows are
    // invisible (reads, updates, deletes, feeds), and writing a row for
    // another user (or as nobody) is refused with SQL state "42501".
    std::optional<QString> ownerColumn;
    // Conflict keys besides the primary key; a plain insert that clashes is
    // refused with "23505", an upsert merges into the row it clashes with.
    QList<QStringList> uniqueKeys;
    // Set to now on insert when absent; the second list also on every update.
    QStringList insertTimestamps;
    QStringList updateTimestamps;
    // Further rules, on top of the owner column: a row that canRead refuses
    // is invisible; a write that canWrite refuses answers "42501".
    std::function<bool(const json::object& row, const std::optional<QString>& userId)> canRead;
    std::function<bool(const json::object& row, const std::optional<QString>& userId)> canWrite;
    // When given, the table's schema, checked as the service would: a write
    // naming another column answers "PGRST204", a filter, order or select on
    // one "42703", a value of another kind "22P02", a missing or null value
    // of a column that may not be null "23502".
    std::map<QString, StandinColumn> columns;
};

// A procedure or edge-function call as the stand-in received it.
struct StandinCall {
    QString name;
    json::value body; // the named parameters, or the function's JSON body
    std::optional<QString> userId;
};

// What a scripted procedure or function answers.
struct StandinReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    Milliseconds delay{0};
    bool neverRespond = false;

    static StandinReply json(const json::value& value, int status = 200);
    static StandinReply text(QByteArray body, QByteArray contentType = "text/plain; charset=utf-8", int status = 200);
    // A PostgREST error body {"code", "message", "details", "hint"}.
    static StandinReply error(int status, const QString& code, const QString& message);
};

using StandinHandler = std::function<StandinReply(const StandinCall&)>;

// A mail the service sent, as its recipient would read it.
struct StandinMail {
    QString to;
    QString subject;
    QString code;
    Instant sentAt;
};

enum class StandinFailure {
    none,
    unreachable,   // connections refused, open sockets dropped
    serverError,   // every request answers 500
    malformedJson, // every request answers 200 with a body that is not JSON
    slow,          // every answer waits (real time) for the given delay
    stall,         // requests are read and never answered
};

// A local stand-in of the Tavelin service on loopback, speaking the wire
// format of the client: auth under /auth/v1/ (users, passwords, confirmation,
// HS256 tokens that expire on the given clock, rotating refresh tokens,
// revocation, recovery codes, PKCE authorize and exchange), tables under
// /rest/v1/ with filters and row rules, procedures and edge functions that
// tests script, and realtime row feeds at /realtime/v1/websocket fed by the
// table writes.
class BackendStandin : public QObject {
    Q_OBJECT
public:
    explicit BackendStandin(std::shared_ptr<Clock> clock = systemClock(), QString publicKey = QStringLiteral("standin-public-key"),
        QObject* parent = nullptr);
    ~BackendStandin() override;

    bool start(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const;
    const QString& publicKey() const { return publicKey_; }
    BackendConfig config() const { return BackendConfig{baseUrl(), publicKey_}; }
    // The stand-in's clock: token expiry and the times it stamps.
    Instant now() const { return clock_->now(); }

    // Auth.
    QString addUser(const QString& email, const QString& password, bool confirmed = true, json::object metadata = {});
    std::optional<QString> userIdFor(const QString& email) const;
    void confirmUser(const QString& email);
    void setAutoConfirmSignUps(bool on) { autoConfirm_ = on; }
    void setAccessTokenLifetime(std::chrono::seconds lifetime) { tokenLifetime_ = lifetime; }
    // Token replies carry these "expires_in" and "expires_at" members in
    // place of the real ones (a null one is left out), as a misconfigured
    // service might send them; the token itself keeps its real lifetime.
    void setTokenReplyLifetime(std::optional<json::value> expiresIn, std::optional<json::value> expiresAt)
    {
        replyExpiresIn_ = std::move(expiresIn);
        replyExpiresAt_ = std::move(expiresAt);
    }
    // The last recovery code mailed to the address, as the user would read it.
    std::optional<QString> recoveryCodeFor(const QString& email) const;
    // Recovery mails to one address within an hour; one more is refused with 429.
    static constexpr int kRecoveryMailsPerHour = 5;
    // Wrong recovery codes for one address; after them the code is void (429)
    // until a new one is mailed.
    static constexpr int kRecoveryCodeGuesses = 5;
    std::optional<QString> emailOf(const QString& userId) const;
    // Deletes the user for good: the sessions end, and every row of theirs in
    // every table goes, with the rows that belong to those rows; feeds hear it.
    void deleteUser(const QString& userId);
    bool hasUser(const QString& userId) const { return users_.count(userId) != 0; }

    // Mail: everything sent, oldest first; the listener hears each mail as it goes.
    void sendMail(StandinMail mail);
    const QList<StandinMail>& outbox() const { return outbox_; }
    void setMailListener(std::function<void(const StandinMail&)> listener) { mailListener_ = std::move(listener); }
    std::optional<QString> lastSignUpRedirect() const { return lastSignUpRedirect_; }
    // Who signs in at the provider's page during a browser sign-in; none
    // makes the provider send the browser back with an error.
    void setProviderAccount(const QString& provider, std::optional<QString> email, json::object metadata = {});
    // Ends every session of the user on the server side.
    void revokeSessionsOf(const QString& userId);
    int activeSessionCount() const;

    // Tables.
    void defineTable(const QString& name, StandinTable rules);
    json::array rows(const QString& table) const;
    // Writes a row as the service itself would (no row rules); feeds hear it.
    void putRow(const QString& table, json::object row);

    // Procedures and edge functions.
    void onProcedure(const QString& name, StandinHandler handler);
    void onFunction(const QString& name, StandinHandler handler);
    QList<StandinCall> calls(const QString& name) const;

    // Failure switches, for every path or only those starting with pathPrefix.
    void setFailure(StandinFailure failure, QByteArray pathPrefix = {}, Milliseconds delay = Milliseconds(3000));
    // A reply that replaces what the stand-in would answer on one path, until cleared.
    void scriptReply(const QByteArray& path, std::optional<ScriptedResponse> response);
    // Closes every realtime socket, as a network drop would.
    void dropRealtimeConnections();
    // Ends every joined channel of the table from the service's side, as a
    // crashed or closed channel does: each hears the event ("phx_error",
    // "phx_close", or "system" with status "error") and is forgotten.
    void interruptRealtimeChannels(const QString& table, const char* event);
    // Sends a text as it stands to every realtime socket, as a broken
    // service or a proxy might.
    void sendRawRealtimeText(const QString& text);
    // While off, realtime heartbeats go unanswered.
    void setHeartbeatReplies(bool on) { heartbeatReplies_ = on; }
    int realtimeConnectionCount() const;
    // Channels joined right now, over all sockets.
    int realtimeChannelCount() const;
    // New access tokens handed to joined channels so far.
    int realtimeTokenUpdateCount() const { return tokenUpdates_; }

    QList<RecordedRequest> requests() const { return http_.requests(); }
    QList<RecordedRequest> requestsTo(const QByteArray& path) const;
    void clearRequests() { http_.clearRequests(); }

private:
    struct User {
        QString id;
        QString email;
        QByteArray salt;
        QByteArray passwordHash;
        bool confirmed = false;
        json::object metadata;
        QString provider = QStringLiteral("email");
        QString createdAt;
    };
    struct Session {
        QString userId;
        bool revoked = false;
    };
    struct RefreshToken {
        QString sessionId;
        bool used = false;
    };
    struct Code {
        QString value;
        Instant expiresAt;
        int wrongGuesses = 0;
    };
    struct PkceGrant {
        QString userId;
        QString challenge;
    };
    struct Table {
        StandinTable rules;
        json::array rows;
    };
    struct Channel {
        QString table;
        std::optional<QPair<QString, QString>> filter;
        std::optional<QString> userId;
        std::optional<std::int64_t> tokenExpiresAt; // seconds since the epoch; deliveries stop after it
        QString joinRef;
        int id = 0;
    };
    struct Caller {
        std::optional<QString> userId;
        std::optional<ScriptedResponse> refusal;
    };

    ScriptedResponse route(const RecordedRequest& request);

    // Auth (standin_auth.cpp).
    ScriptedResponse routeAuth(const RecordedRequest& request, const QByteArray& path);
    ScriptedResponse signUp(const RecordedRequest& request);
    ScriptedResponse token(const RecordedRequest& request);
    ScriptedResponse userEndpoint(const RecordedRequest& request);
    ScriptedResponse logout(const RecordedRequest& request);
    ScriptedResponse recover(const RecordedRequest& request);
    ScriptedResponse verify(const RecordedRequest& request);
    ScriptedResponse authorize(const RecordedRequest& request);
    ScriptedResponse sessionReply(const QString& userId, const std::optional<QString>& existingSession = std::nullopt);
    json::object userJson(const User& user) const;
    User* findUserByEmail(const QString& email);
    User* findUserById(const QString& id);
    QString createUser(const QString& email, const QString& password, bool confirmed, json::object metadata, const QString& provider);
    // The user of a bearer token: none for the public key; a refusal for a
    // token that is forged, expired or of a revoked session.
    Caller callerOf(const RecordedRequest& request, bool authStyleErrors) const;

    // Tables, procedures, functions (standin_rest.cpp).
    ScriptedResponse routeRest(const RecordedRequest& request, const QByteArray& path);
    ScriptedResponse routeTable(const RecordedRequest& request, const QString& name, const std::optional<QString>& userId);
    ScriptedResponse routeCall(const RecordedRequest& request, const QString& name, const std::map<QString, StandinHandler>& handlers,
        bool function);
    bool visibleTo(const Table& table, const json::object& row, const std::optional<QString>& userId) const;
    bool writableBy(const Table& table, const json::object& row, const std::optional<QString>& userId) const;

    // Realtime (standin_realtime.cpp).
    void acceptSocket(QTcpSocket* socket);
    void onSocketConnected();
    void onRealtimeMessage(QWebSocket* socket, const QString& text);
    void notifyChange(const QString& table, const char* type, const json::object* record, const json::object* old);
    void sendMessage(QWebSocket* socket, const QString& topic, const char* event, json::object payload, const QString& ref);

    QString newId();

    std::shared_ptr<Clock> clock_;
    QString publicKey_;
    ScriptedHttpServer http_;
    QWebSocketServer* websockets_;
    quint16 port_ = 0;
    StandinJwt jwt_;
    std::map<QString, User> users_;
    std::map<QString, Session> sessions_;
    std::map<QString, RefreshToken> refreshTokens_;
    std::map<QString, Code> recoveryCodes_; // by e-mail
    std::map<QString, QList<Instant>> recoveryMails_; // by e-mail, the last hour's
    QList<StandinMail> outbox_;
    std::function<void(const StandinMail&)> mailListener_;
    std::map<QString, PkceGrant> pkceGrants_;
    std::map<QString, std::pair<std::optional<QString>, json::object>> providerAccounts_;
    std::optional<QString> lastSignUpRedirect_;
    bool autoConfirm_ = false;
    std::chrono::seconds tokenLifetime_{3600};
    std::optional<json::value> replyExpiresIn_;
    std::optional<json::value> replyExpiresAt_;
    std::map<QString, Table> tables_;
    std::map<QString, StandinHandler> procedures_;
    std::map<QString, StandinHandler> functions_;
    QList<StandinCall> calls_;
    StandinFailure failure_ = StandinFailure::none;
    QByteArray failurePrefix_;
    Milliseconds failureDelay_{3000};
    std::map<QByteArray, ScriptedResponse> scripted_;
    std::map<QWebSocket*, std::map<QString, Channel>> sockets_;
    bool heartbeatReplies_ = true;
    int tokenUpdates_ = 0;
    int nextChannelId_ = 1;
};

} // namespace tavelin::testing
