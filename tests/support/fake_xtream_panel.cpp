/*
 * Serves one path, where the action in the query selects the reply. Credentials are checked first,
 * so scripted content reaches known accounts only; then a handler wins over a scripted reply, and
 * that over the defaults. Both maps are keyed by action, with the empty key for the call that
 * names none. Recorded replies go into the same map as scripted ones, so whichever was set last
 * for an action counts.
 */
#include "tests/support/fake_xtream_panel.h"

#include <QDir>
#include <QFile>

namespace tavelin::testing {

FakeXtreamPanel::FakeXtreamPanel(ScriptedHttpServer& server) : server_(server)
{
    // The panel must stay in place while the server can call this handler, which keeps `this`.
    server_.on("/player_api.php", [this](const RecordedRequest& request) { return answer(request); });
}

void FakeXtreamPanel::addAccount(Account account) { accounts_.append(std::move(account)); }

void FakeXtreamPanel::setReply(const QString& action, ScriptedResponse reply) { replies_.insert(action, std::move(reply)); }

void FakeXtreamPanel::setHandler(const QString& action, RequestHandler handler) { handlers_.insert(action, std::move(handler)); }

// An unset variable and a folder that does not exist look the same to the caller: both give an
// empty string.
QString FakeXtreamPanel::recordedDir()
{
    const QByteArray shared = qgetenv("TAVELIN_SHARED_DIR");
    if (shared.isEmpty()) return {};
    const QString dir = QDir(QString::fromLocal8Bit(shared)).filePath(QStringLiteral("testdata/xtream"));
    return QDir(dir).exists() ? dir : QString();
}

bool FakeXtreamPanel::serveRecorded(const QString& panel)
{
    const QString dir = recordedDir();
    if (dir.isEmpty()) return false;
    // The empty key makes the recorded auth.json replace the generated account information. Logins
    // are still checked against accounts_, so a test has to add an account as well.
    const QMap<QString, QString> files = {{QString(), QStringLiteral("auth.json")},
        {QStringLiteral("get_live_categories"), QStringLiteral("get_live_categories.json")},
        {QStringLiteral("get_vod_categories"), QStringLiteral("get_vod_categories.json")},
        {QStringLiteral("get_series_categories"), QStringLiteral("get_series_categories.json")},
        {QStringLiteral("get_live_streams"), QStringLiteral("get_live_streams.json")},
        {QStringLiteral("get_vod_streams"), QStringLiteral("get_vod_streams.json")},
        {QStringLiteral("get_series"), QStringLiteral("get_series.json")}};
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        QFile file(QDir(dir).filePath(panel + u'/' + it.value()));
        // Stops at the first file that cannot be opened; replies set before it stay in place.
        if (!file.open(QIODevice::ReadOnly)) return false;
        setReply(it.key(), ScriptedResponse::json(file.readAll()));
    }
    return true;
}

QList<RecordedRequest> FakeXtreamPanel::requests() const
{
    QList<RecordedRequest> calls;
    // Calls with refused credentials are included, since the server's record is filtered by path
    // alone.
    for (const RecordedRequest& request : server_.requests()) {
        if (request.path == "/player_api.php") calls.append(request);
    }
    return calls;
}

QByteArray FakeXtreamPanel::categoryListOfSize(qsizetype bytes)
{
    // [{"category_id":"1","category_name":"xxxx…"}] with the name padded to the size.
    const QByteArray head = R"([{"category_id":"1","category_name":")";
    const QByteArray tail = R"("}])";
    // The head takes 37 bytes and the tail 3, so a size of 64 leaves 24 for the name.
    return head + QByteArray(bytes - head.size() - tail.size(), 'x') + tail;
}

QByteArray FakeXtreamPanel::accountInfoOf(const Account& account) const
{
    // The account's byte fields are inserted as raw JSON, so a string must bring its own quotes:
    // "\"Active\"" gives a string, "1" a number. Username and password are quoted here but not
    // escaped, so they must hold no quotes or backslashes. The port is the server's real one.
    return QByteArray(R"({"user_info":{"username":")") + account.username.toUtf8() + R"(","password":")" + account.password.toUtf8()
        + R"(","message":"Welcome","auth":)" + account.auth + R"(,"status":)" + account.status + R"(,"exp_date":)" + account.expDate
        + R"(,"is_trial":"0","active_cons":)" + account.activeCons + R"(,"created_at":"1519083710","max_connections":)"
        + account.maxConnections + R"(,"allowed_output_formats":["m3u8","ts"]},"server_info":{"url":"127.0.0.1","port":")"
        + QByteArray::number(server_.port())
        + R"(","https_port":"25463","server_protocol":"http","rtmp_port":"25462","timezone":"Europe/London","timestamp_now":1535230020,"time_now":"2018-08-25 21:47:00"}})";
}

ScriptedResponse FakeXtreamPanel::answer(const RecordedRequest& request) const
{
    const QString username = request.queryValue(QStringLiteral("username")).value_or(QString());
    const QString password = request.queryValue(QStringLiteral("password")).value_or(QString());
    const Account* account = nullptr;
    // The loop runs to the end, so of two accounts with the same credentials the one added last is
    // used. Missing parameters compare as empty strings.
    for (const Account& candidate : accounts_) {
        if (candidate.username == username && candidate.password == password) account = &candidate;
    }
    if (!account) return ScriptedResponse::json(R"({"user_info":{"auth":0}})");

    const QString action = request.queryValue(QStringLiteral("action")).value_or(QString());
    // Looked up by presence, so a handler or reply set for the empty action also takes the place
    // of the account information below.
    if (const auto handler = handlers_.constFind(action); handler != handlers_.constEnd()) return (*handler)(request);
    if (const auto scripted = replies_.constFind(action); scripted != replies_.constEnd()) return *scripted;
    if (action.isEmpty()) return ScriptedResponse::json(accountInfoOf(*account));
    // An action nobody scripted looks like an empty list, not an error.
    return ScriptedResponse::json("[]");
}

} // namespace tavelin::testing
