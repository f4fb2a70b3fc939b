/*
 * Feeds table changes to listeners over one web socket shared by all channels. subscribe()
 * registers a channel and opens the socket when needed; onConnected() starts the heartbeat and
 * joinChannels(), and replies come back through onMessage(). A filled joinRef means that a join
 * was sent, joined that the service confirmed it. Failures have two levels: onSocketLost()
 * reconnects and joins every channel again, while channelDown() retries a single channel on its
 * own timer.
 */
#include "platform/backend/realtime_client.h"

#include "app/core/app_logger.h"
#include "platform/backend/backend_transport.h"

#include <QWebSocket>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("RealtimeClient");

} // namespace

RealtimeClient::RealtimeClient(BackendConfig config, std::shared_ptr<Scheduler> scheduler, std::function<QCoro::Task<QString>()> accessToken,
    QObject* parent)
    : QObject(parent), config_(std::move(config)), scheduler_(std::move(scheduler)), accessToken_(std::move(accessToken))
{
}

RealtimeClient::~RealtimeClient()
{
    *alive_ = false;
    closeSocket();
}

bool RealtimeClient::isConnected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

int RealtimeClient::subscribe(const QString& table, const std::optional<QString>& filter, RealtimeChannelListener* listener)
{
    const int id = nextChannelId_++;
    // The id keeps topics apart when a table is subscribed twice; onMessage() finds the channel by
    // topic alone.
    Channel channel{QStringLiteral("realtime:") + table + QStringLiteral(":") + QString::number(id), table, filter, listener, {}, false, 0, {}};
    channels_.emplace(id, std::move(channel));
    // While a socket is still connecting or a reconnect is waiting, nothing is started here:
    // onConnected() will join the new channel with the others.
    if (isConnected()) {
        joinChannels();
    } else if (!stopped_ && !socket_ && !reconnectTimer_) {
        openSocket();
    }
    return id;
}

void RealtimeClient::unsubscribe(int channelId)
{
    auto it = channels_.find(channelId);
    if (it == channels_.end()) return;
    // Sent before the erase, because the message needs the channel's topic and joinRef.
    if (isConnected()) send(it->second.topic, "phx_leave", {}, it->second.joinRef);
    channels_.erase(it);
    // Without channels the socket is not kept, and a waiting reconnect is cancelled as well.
    if (channels_.empty()) closeSocket();
}

// Does nothing while disconnected, since joinChannels() asks for a current token after each
// connect.
void RealtimeClient::updateAccessToken()
{
    if (isConnected()) pushAccessToken();
}

QCoro::Task<> RealtimeClient::pushAccessToken()
{
    std::weak_ptr<bool> alive = alive_;
    const QString token = co_await accessToken_();
    // The client or the connection may have gone during the wait for the token, so no member is
    // touched before this check.
    if (alive.expired() || !isConnected()) co_return;
    for (auto& [id, channel] : channels_) {
        if (!channel.joined) continue;
        json::object payload;
        payload["access_token"] = toJsonString(token);
        send(channel.topic, "access_token", std::move(payload), channel.joinRef);
    }
}

// The channels stay registered but their retries are dropped, and stopped_ keeps a later
// subscribe() from opening a socket.
void RealtimeClient::stop()
{
    stopped_ = true;
    for (auto& [id, channel] : channels_) channel.rejoinTimer.reset();
    closeSocket();
}

void RealtimeClient::openSocket()
{
    reconnectTimer_.reset();
    QString base = config_.baseUrl;
    if (base.startsWith(u"https://")) base.replace(0, 5, QStringLiteral("wss"));
    else if (base.startsWith(u"http://")) base.replace(0, 4, QStringLiteral("ws"));
    const QUrl url = QUrl::fromEncoded((base + QStringLiteral("/realtime/v1/websocket")).toUtf8()
        + "?apikey=" + encodeQueryValue(config_.publicKey) + "&vsn=1.0.0");

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Set before the handlers are connected; each compares its own socket with socket_, so a late
    // signal of a replaced socket has no effect.
    socket_ = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket == socket_) onConnected();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == socket_) onMessage(text);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket == socket_) onSocketLost();
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        // A failed connection attempt is handled here. An error on a socket that is not yet
        // unconnected is left to the disconnected signal.
        if (socket == socket_ && socket->state() == QAbstractSocket::UnconnectedState) onSocketLost();
    });
    socket->open(url);
}

void RealtimeClient::closeSocket()
{
    heartbeatTimer_.reset();
    reconnectTimer_.reset();
    pendingHeartbeat_.clear();
    if (!socket_) return;
    QWebSocket* socket = socket_;
    // Cleared and disconnected before abort(), whose disconnected signal would otherwise be taken
    // for a lost connection and start a reconnect. deleteLater() is used because this can run
    // inside one of the socket's own signals.
    socket_.clear();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void RealtimeClient::onConnected()
{
    // A successful connect starts the waiting times from the first entry again.
    reconnectAttempt_ = 0;
    pendingHeartbeat_.clear();
    heartbeatTimer_ = scheduler_->repeating(kHeartbeatInterval, [this] { heartbeat(); });
    joinChannels();
}

void RealtimeClient::onSocketLost()
{
    if (reconnectTimer_) return;
    // Must come before the new timer is set, because closeSocket() also resets reconnectTimer_.
    closeSocket();
    // The reconnect joins every channel, those waiting to join again too.
    for (auto& [id, channel] : channels_) {
        channel.joined = false;
        channel.joinRef.clear();
        channel.rejoinTimer.reset();
    }
    if (channels_.empty()) return;
    // Attempt 0 waits for the first entry; once the list is used up, every further attempt waits
    // for the last one.
    const Milliseconds wait = kReconnectDelays[std::min(reconnectAttempt_, kReconnectDelays.size() - 1)];
    ++reconnectAttempt_;
    AppLogger().logError(QStringLiteral("Realtime connection lost, reconnecting in ") + QString::number(wait.count()) + QStringLiteral(" ms"), kTag);
    reconnectTimer_ = scheduler_->singleShot(wait, [this] { openSocket(); });
}

// Takes one channel out of service and plans its next join, leaving the socket and the other
// channels alone. Clearing joinRef also makes onMessage() ignore further error or close messages
// until the next join, so an error followed by a close counts as one failure.
void RealtimeClient::channelDown(int channelId, const QString& reason)
{
    auto it = channels_.find(channelId);
    if (it == channels_.end()) return;
    Channel& channel = it->second;
    channel.joined = false;
    channel.joinRef.clear();
    const Milliseconds wait = kReconnectDelays[std::min(channel.failures, kReconnectDelays.size() - 1)];
    ++channel.failures;
    channel.rejoinTimer = scheduler_->singleShot(wait, [this, channelId] {
        auto waiting = channels_.find(channelId);
        if (waiting == channels_.end()) return;
        // Reset before joining, since joinChannels() skips a channel whose timer is set. Without a
        // connection nothing is lost: onConnected() joins it later.
        waiting->second.rejoinTimer.reset();
        if (isConnected()) joinChannels();
    });
    AppLogger().logError(QStringLiteral("Realtime channel of ") + channel.table + QStringLiteral(" is down (") + reason
            + QStringLiteral("), joining again in ") + QString::number(wait.count()) + QStringLiteral(" ms"),
        kTag);
    // Last: the listener may unsubscribe, which takes the channel away.
    channel.listener->onChannelDown(reason);
}

// The reference of the last heartbeat stays in pendingHeartbeat_ until its reply arrives. If it is
// still there one interval later, the connection is treated as dead even though the socket
// reported nothing.
void RealtimeClient::heartbeat()
{
    if (!pendingHeartbeat_.isEmpty()) {
        AppLogger().logError(QStringLiteral("Realtime heartbeat went unanswered, reconnecting"), kTag);
        onSocketLost();
        return;
    }
    pendingHeartbeat_ = send(QStringLiteral("phoenix"), "heartbeat", {});
}

QCoro::Task<> RealtimeClient::joinChannels()
{
    std::weak_ptr<bool> alive = alive_;
    const QPointer<QWebSocket> socket = socket_;
    const QString token = co_await accessToken_();
    // The socket may have gone, or another join round got here first.
    if (alive.expired() || socket != socket_ || !isConnected()) co_return;
    for (auto& [id, channel] : channels_) {
        // joinRef is filled as soon as the join is sent, not when it is confirmed, so overlapping
        // rounds do not join a channel twice. A channel with a running timer keeps to its own
        // waiting time.
        if (!channel.joinRef.isEmpty() || channel.rejoinTimer) continue;
        json::object change;
        change["event"] = "*";
        change["schema"] = "public";
        change["table"] = toJsonString(channel.table);
        if (channel.filter) change["filter"] = toJsonString(*channel.filter);
        json::object config;
        config["postgres_changes"] = json::array{std::move(change)};
        json::object payload;
        payload["config"] = std::move(config);
        payload["access_token"] = toJsonString(token);
        channel.joined = false;
        channel.joinRef = send(channel.topic, "phx_join", std::move(payload));
    }
}

// Numbers each message and returns that number for matching the reply. A join passes no joinRef
// and so becomes its own: a join with ref "7" has join_ref "7", and a later leave with ref "12"
// still carries join_ref "7".
QString RealtimeClient::send(const QString& topic, const char* event, json::object payload, const QString& joinRef)
{
    const QString ref = QString::number(nextRef_++);
    json::object message;
    message["topic"] = toJsonString(topic);
    message["event"] = event;
    message["payload"] = std::move(payload);
    message["ref"] = toJsonString(ref);
    message["join_ref"] = toJsonString(joinRef.isEmpty() ? ref : joinRef);
    if (socket_) socket_->sendTextMessage(fromJsonString(json::serialize(message)));
    return ref;
}

void RealtimeClient::onMessage(const QString& text)
{
    json::object message;
    try {
        json::value value = parseJson(text.toUtf8());
        if (!value.is_object()) throw AppError(QStringLiteral("not an object"));
        message = std::move(value.get_object());
    } catch (const AppError& error) {
        AppLogger().logError(QStringLiteral("Unreadable realtime message skipped: ") + error.text(), kTag);
        return;
    }
    const QString topic = jsonTextMember(message, "topic");
    const QString event = jsonTextMember(message, "event");
    const QString ref = jsonTextMember(message, "ref");
    // Points into message, so it is valid only as long as that object is neither changed nor
    // destroyed.
    const json::object* payload = message.contains("payload") && message.at("payload").is_object() ? &message.at("payload").get_object() : nullptr;

    if (event == u"phx_reply" && topic == u"phoenix") {
        if (ref == pendingHeartbeat_) pendingHeartbeat_.clear();
        return;
    }
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& entry) { return entry.second.topic == topic; });
    // Messages for a channel that has been unsubscribed meanwhile end here, including the answer
    // to its leave.
    if (it == channels_.end()) return;
    const int id = it->first;
    Channel& channel = it->second;

    // The reference must be that of the current join: replies to an earlier join or to a token
    // update carry another one and are passed over.
    if (event == u"phx_reply" && ref == channel.joinRef && !channel.joined) {
        const QString status = payload ? jsonTextMember(*payload, "status") : QString();
        if (status == u"ok") {
            channel.joined = true;
            channel.failures = 0;
            // The channel is not used after this call, as the listener may unsubscribe and so
            // erase it.
            channel.listener->onJoined();
            return;
        }
        QString reason;
        if (payload && payload->contains("response") && payload->at("response").is_object()) {
            reason = jsonTextMember(payload->at("response").get_object(), "reason");
        }
        channelDown(id, QStringLiteral("join refused: ") + (reason.isEmpty() ? QStringLiteral("no reason given") : reason));
        return;
    }
    // The service's own word that the channel is gone (or broken), for a
    // channel that is joined or on its way.
    const bool live = channel.joined || !channel.joinRef.isEmpty();
    if (live && (event == u"phx_error" || event == u"phx_close")) {
        channelDown(id, event == u"phx_error" ? QStringLiteral("the service reported a channel error") : QStringLiteral("the service closed the channel"));
        return;
    }
    if (live && event == u"system" && payload && jsonTextMember(*payload, "status") == u"error") {
        const QString message = jsonTextMember(*payload, "message");
        channelDown(id, QStringLiteral("the service reported an error") + (message.isEmpty() ? QString() : QStringLiteral(": ") + message));
        return;
    }
    // Changes count only after the confirmed join, so a listener gets onJoined() before its first
    // onChange().
    if (event == u"postgres_changes" && channel.joined && payload) {
        const auto* data = payload->if_contains("data");
        if (data && data->is_object()) channel.listener->onChange(data->get_object());
    }
}

} // namespace tavelin
