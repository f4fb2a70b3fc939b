#pragma once

#include "app/core/json.h"
#include "app/core/scheduler.h"
#include "platform/backend/backend_config.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWebSocket;

namespace tavelin {

// What a channel of the realtime socket hears.
class RealtimeChannelListener {
public:
    virtual ~RealtimeChannelListener() = default;
    // The service accepted the join (again, after a reconnect).
    virtual void onJoined() = 0;
    // One row change: {"type": "INSERT"|"UPDATE"|"DELETE", "record", "old_record", ...}.
    virtual void onChange(const json::object& change) = 0;
    // The channel is down: the service refused the join, reported an error
    // on the channel, or closed it. The client joins it again after a pause
    // (onJoined follows once that holds); only unsubscribing ends it.
    virtual void onChannelDown(const QString& reason) = 0;
};

// The one WebSocket of the client at /realtime/v1/websocket, speaking the
// channel protocol of the service: "phx_join" with the row-change config of a
// table, "postgres_changes" deliveries, a heartbeat every 25 s, and
// "access_token" when the session's token changes. The socket opens with the
// first channel and closes with the last; a dropped socket (or a heartbeat
// left unanswered) reconnects after 1, 2, 5, then every 10 s and joins every
// channel again. A channel that the service refuses, reports an error on
// ("phx_error", a "system" error) or closes ("phx_close") is joined again
// after the same pauses, counted for that channel.
class RealtimeClient : public QObject {
    Q_OBJECT
public:
    static constexpr Milliseconds kHeartbeatInterval{25000};
    static constexpr std::array<Milliseconds, 4> kReconnectDelays{
        Milliseconds(1000), Milliseconds(2000), Milliseconds(5000), Milliseconds(10000)};

    // accessToken gives the token a join presents: the session's, refreshed
    // first when it is about to run out, so a socket that comes back after
    // a long pause does not join with a token the service refuses.
    RealtimeClient(BackendConfig config, std::shared_ptr<Scheduler> scheduler, std::function<QCoro::Task<QString>()> accessToken,
        QObject* parent = nullptr);
    ~RealtimeClient() override;

    // Row changes of a table, optionally filtered ("target_device_id=eq.abc").
    // The listener must outlive the subscription.
    int subscribe(const QString& table, const std::optional<QString>& filter, RealtimeChannelListener* listener);
    void unsubscribe(int channelId);
    // Hands a new access token to every joined channel.
    void updateAccessToken();
    // Closes the socket for good, for the end of the run: no message of it
    // is handled any more, nothing reconnects or joins again, and a later
    // subscription opens no socket.
    void stop();

    bool isConnected() const;

private:
    struct Channel {
        QString topic;
        QString table;
        std::optional<QString> filter;
        RealtimeChannelListener* listener;
        QString joinRef; // the ref of the pending or accepted join; empty until one is sent
        bool joined = false;
        std::size_t failures = 0;                // in a row, since the last join that held
        std::unique_ptr<TimerHandle> rejoinTimer; // set while waiting to join again
    };

    void openSocket();
    void closeSocket();
    void onConnected();
    void onSocketLost();
    void onMessage(const QString& text);
    // Marks the channel down, tells its listener and joins it again later.
    void channelDown(int channelId, const QString& reason);
    // Joins every channel not yet asked for, with a fresh token.
    QCoro::Task<> joinChannels();
    QCoro::Task<> pushAccessToken();
    QString send(const QString& topic, const char* event, json::object payload, const QString& joinRef = {});
    void heartbeat();

    BackendConfig config_;
    std::shared_ptr<Scheduler> scheduler_;
    std::function<QCoro::Task<QString>()> accessToken_;
    QPointer<QWebSocket> socket_;
    std::map<int, Channel> channels_;
    int nextChannelId_ = 1;
    int nextRef_ = 1;
    std::size_t reconnectAttempt_ = 0;
    bool stopped_ = false;
    QString pendingHeartbeat_;
    std::unique_ptr<TimerHandle> heartbeatTimer_;
    std::unique_ptr<TimerHandle> reconnectTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
