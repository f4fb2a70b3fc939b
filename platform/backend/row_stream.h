#pragma once

#include "app/core/json.h"
#include "platform/backend/realtime_client.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

class BackendClient;

// An equality filter of a feed: only rows whose column holds the value.
struct RowFilter {
    QString column;
    QString value;
};

// The rows of a table (or of the rows one filter selects), kept current over
// the realtime socket: once joined it reads the rows, then applies every row
// change by primary key and delivers the whole list after each. After a
// reconnect (or a join again) it reads the rows again, so changes missed
// meanwhile are not lost. Nothing ends the feed but its owner: a channel the
// service refuses or closes is joined again, and a read that fails is tried
// again after 1, 2, 5, then every 10 s; each such trouble is reported through
// failed(). Destroying the stream leaves its channel.
class RowStream : public QObject, private RealtimeChannelListener {
    Q_OBJECT
public:
    RowStream(BackendClient& client, QString table, QStringList primaryKey, std::optional<RowFilter> filter,
        QObject* parent = nullptr);
    ~RowStream() override;

    const json::array& rows() const { return rows_; }

Q_SIGNALS:
    void rowsChanged(const boost::json::array& rows);
    // A row change came over the channel; one heard while the rows are read
    // is in the list they are delivered with.
    void changeHeard();
    // A trouble the feed is getting over by itself (it goes on).
    void failed(const QString& error);

private:
    void onJoined() override;
    void onChange(const json::object& change) override;
    void onChannelDown(const QString& reason) override;

    QCoro::Task<> reload();
    void apply(const json::object& change);
    bool matchesFilter(const json::object& row) const;
    bool samePrimaryKey(const json::object& a, const json::object& b) const;
    void report(const QString& error);

    BackendClient& client_;
    QString table_;
    QStringList primaryKey_;
    std::optional<RowFilter> filter_;
    int channelId_ = 0;
    json::array rows_;
    bool loading_ = false;
    int generation_ = 0;
    std::vector<json::object> pending_;
    std::size_t readFailures_ = 0;
    std::unique_ptr<TimerHandle> retryTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
