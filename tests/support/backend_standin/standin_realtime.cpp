/*
 * Serves the realtime websocket: clients join topics, each bound to one table, and are told of row
 * changes there. A connection is checked for the public key and entered in the socket map, which
 * holds the channels of each socket; incoming messages add, update or remove channels, and a
 * change to a table is sent through those that match. The map decides who is served: messages from
 * a socket that is not in it are ignored. The remaining methods let a test disturb the connections
 * or count them.
 */
#include "tests/support/backend_standin/backend_standin.h"

#include "platform/backend/row_stream.h"
#include "tests/support/backend_standin/standin_wire.h"

#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace tavelin::testing {

void BackendStandin::acceptSocket(QTcpSocket* socket)
{
    // Peeking leaves the request in the socket, so the websocket server can still read the whole
    // handshake. The start of the request line must have arrived by now, or the socket is dropped.
    if (!socket->peek(4096).startsWith("GET /realtime/v1/websocket")) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    websockets_->handleConnection(socket);
}

void BackendStandin::onSocketConnected()
{
    while (QWebSocket* socket = websockets_->nextPendingConnection()) {
        if (QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("apikey")) != publicKey_) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid API key"));
            socket->deleteLater();
            continue;
        }
        // Entered before the signals are connected, since onRealtimeMessage() ignores a socket
        // that is not in the map.
        sockets_[socket] = {};
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) { onRealtimeMessage(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // The entry is gone if dropRealtimeConnections() took the socket over, which then
            // schedules the deletion itself.
            if (sockets_.erase(socket) != 0) socket->deleteLater();
        });
    }
}

void BackendStandin::dropRealtimeConnections()
{
    // The map is emptied before the sockets are touched, so nothing that runs meanwhile finds a
    // dying one. Clearing it is needed because a moved-from map has no specified content.
    auto sockets = std::move(sockets_);
    sockets_.clear();
    for (auto& [socket, channels] : sockets) {
        // Without this, the abort would call back into the disconnected handler.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

// Ends the channels on one table while their sockets stay open, so a client can join again over
// the same connection. Only the system event carries an error payload; others are sent with an
// empty one.
void BackendStandin::interruptRealtimeChannels(const QString& table, const char* event)
{
    for (auto& [socket, channels] : sockets_) {
        for (auto it = channels.begin(); it != channels.end();) {
            if (it->second.table != table) {
                ++it;
                continue;
            }
            json::object payload;
            if (QByteArrayView(event) == "system") {
                payload["status"] = "error";
                payload["extension"] = "postgres_changes";
                payload["message"] = "Subscribing to PostgreSQL failed";
            }
            // Sent before the erase, as the topic and the join reference are read from the entry.
            sendMessage(socket, it->first, event, std::move(payload), it->second.joinRef);
            it = channels.erase(it);
        }
    }
}

// Bypasses the message envelope, so a test can send text that is not a valid message. It goes to
// all connected sockets, joined to a topic or not.
void BackendStandin::sendRawRealtimeText(const QString& text)
{
    for (auto& [socket, channels] : sockets_) socket->sendTextMessage(text);
}

int BackendStandin::realtimeConnectionCount() const { return static_cast<int>(sockets_.size()); }

int BackendStandin::realtimeChannelCount() const
{
    int count = 0;
    for (const auto& [socket, channels] : sockets_) count += static_cast<int>(channels.size());
    return count;
}

void BackendStandin::sendMessage(QWebSocket* socket, const QString& topic, const char* event, json::object payload, const QString& ref)
{
    json::object message;
    message["topic"] = toJsonString(topic);
    message["event"] = event;
    message["payload"] = std::move(payload);
    // An empty reference becomes null, which marks a message that answers no request.
    message["ref"] = ref.isEmpty() ? json::value() : json::value(toJsonString(ref));
    socket->sendTextMessage(fromJsonString(json::serialize(message)));
}

void BackendStandin::onRealtimeMessage(QWebSocket* socket, const QString& text)
{
    auto socketIt = sockets_.find(socket);
    if (socketIt == sockets_.end()) return;
    boost::system::error_code error;
    const QByteArray utf8 = text.toUtf8();
    const json::value value = json::parse(json::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), error);
    // Text that is not a JSON object is dropped without an answer, as there is no topic or
    // reference to reply to.
    if (error || !value.is_object()) return;
    const json::object& message = value.get_object();
    const QString topic = jsonTextMember(message, "topic");
    const QString event = jsonTextMember(message, "event");
    const QString ref = jsonTextMember(message, "ref");
    // A missing payload or one of another type becomes an empty object, so the lookups below need
    // no further check.
    const json::object payload = message.contains("payload") && message.at("payload").is_object() ? message.at("payload").get_object() : json::object();
    const auto reply = [&](const char* status, json::object response) {
        json::object body;
        body["status"] = status;
        body["response"] = std::move(response);
        // Carries the topic and reference of the request, by which the client matches the answer
        // to it.
        sendMessage(socket, topic, "phx_reply", std::move(body), ref);
    };
    // The user a token names (none for the public key) and when it expires; false when it is refused.
    const auto userOf = [&](const QString& token, Channel* channel) {
        // Cleared first, so changing to the public key removes the former user. It also means that
        // a refused token leaves the channel without one.
        channel->userId.reset();
        channel->tokenExpiresAt.reset();
        if (token.isEmpty() || token == publicKey_) return true;
        const auto claims = jwt_.verify(token);
        if (!claims) return false;
        const auto* exp = claims->if_contains("exp");
        if (!exp || !exp->is_int64() || exp->get_int64() * 1000000 <= now().microsecondsSinceEpoch()) return false;
        channel->userId = jsonTextMember(*claims, "sub");
        channel->tokenExpiresAt = exp->get_int64();
        return true;
    };

    // Belongs to the connection and not to a joined topic, so it is handled before the channel
    // lookup. With replies turned off the client hears nothing, as on a dead connection.
    if (topic == u"phoenix" && event == u"heartbeat") {
        if (heartbeatReplies_) reply("ok", {});
        return;
    }
    auto& channels = socketIt->second;
    if (event == u"phx_join") {
        // Built aside and stored once everything has been accepted, so a refused join leaves a
        // channel already on the topic as it was.
        Channel channel;
        if (!userOf(jsonTextMember(payload, "access_token"), &channel)) {
            reply("error", json::object{{"reason", "Invalid JWT"}});
            return;
        }
        const json::value* changes = payload.contains("config") && payload.at("config").is_object()
            ? payload.at("config").get_object().if_contains("postgres_changes") : nullptr;
        if (!changes || !changes->is_array() || changes->get_array().empty() || !changes->get_array()[0].is_object()) {
            reply("error", json::object{{"reason", "postgres_changes config missing"}});
            return;
        }
        // One channel follows one table: the first entry is used and further ones are not read.
        const json::object& change = changes->get_array()[0].get_object();
        channel.table = jsonTextMember(change, "table");
        if (tables_.find(channel.table) == tables_.end()) {
            reply("error", json::object{{"reason", "Unknown table"}});
            return;
        }
        const QString filter = jsonTextMember(change, "filter");
        if (!filter.isEmpty()) {
            const qsizetype eq = filter.indexOf(QStringLiteral("=eq."));
            // For user_id=eq.42 the position is 7, so the column is the first 7 characters and the
            // value starts at 11. The test refuses both a filter without this operator (-1) and
            // one without a column (0).
            if (eq <= 0) {
                reply("error", json::object{{"reason", "Unsupported filter"}});
                return;
            }
            channel.filter = qMakePair(filter.left(eq), filter.mid(eq + 4));
        }
        channel.joinRef = ref;
        channel.id = nextChannelId_++;
        json::object accepted = change;
        // The client learns the id here and finds it again in the ids of each change, which tells
        // it the subscription concerned.
        accepted["id"] = channel.id;
        channels[topic] = channel;
        reply("ok", json::object{{"postgres_changes", json::array{accepted}}});
        return;
    }
    auto channelIt = channels.find(topic);
    // Messages for a topic that was not joined get no answer.
    if (channelIt == channels.end()) return;
    if (event == u"phx_leave") {
        channels.erase(channelIt);
        reply("ok", {});
    } else if (event == u"access_token") {
        // Tried on a copy, because userOf() clears the user before it checks the token; a refused
        // token thus leaves the channel with its previous user and expiry.
        Channel updated = channelIt->second;
        if (userOf(jsonTextMember(payload, "access_token"), &updated)) {
            channelIt->second = updated;
            ++tokenUpdates_;
        }
    }
}

// Tells the listening channels about one changed row. Either record or old may be null when the
// change has no such side; a null side selects no channel, which also keeps it from being
// dereferenced below.
void BackendStandin::notifyChange(const QString& table, const char* type, const json::object* record, const json::object* old)
{
    auto tableIt = tables_.find(table);
    if (tableIt == tables_.end()) return;
    const auto selects = [](const Channel& channel, const json::object* row) {
        if (!row) return false;
        if (!channel.filter) return true;
        const auto* value = row->if_contains(toJsonString(channel.filter->first));
        // Compared as text, since the filter value was cut from a string. A row without the column
        // does not match.
        return value && jsonScalarText(*value) == channel.filter->second;
    };
    for (auto& [socket, channels] : sockets_) {
        for (const auto& [topic, channel] : channels) {
            if (channel.table != table) continue;
            // A channel whose token has run out hears nothing until it is given a new one.
            if (channel.tokenExpiresAt && *channel.tokenExpiresAt * 1000000 <= now().microsecondsSinceEpoch()) continue;
            // Either side is enough: with the filter status=eq.open, an update from open to closed
            // is heard through the old row. The filter and the visibility must both hold for the
            // same side.
            const bool heard = (selects(channel, record) && visibleTo(tableIt->second, *record, channel.userId))
                || (selects(channel, old) && visibleTo(tableIt->second, *old, channel.userId));
            if (!heard) continue;
            json::object data;
            data["schema"] = "public";
            data["table"] = toJsonString(table);
            data["commit_timestamp"] = toJsonString(now().toIso8601());
            data["type"] = type;
            // A missing side is sent as an empty object and not as null.
            data["record"] = record ? json::value(*record) : json::value(json::object());
            data["old_record"] = old ? json::value(*old) : json::value(json::object());
            json::object payload;
            payload["ids"] = json::array{channel.id};
            payload["data"] = std::move(data);
            sendMessage(socket, topic, "postgres_changes", std::move(payload), {});
        }
    }
}

} // namespace tavelin::testing
