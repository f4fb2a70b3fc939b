#include "app/providers/lineinfo/server_info.h"

#include "app/content/decoding/json_scalars.h"
#include "app/providers/xtream/xtream_account_info.h"

namespace tavelin {
namespace {

std::optional<QString> decimal(const std::optional<std::int64_t>& value)
{
    return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

std::optional<QString> timeText(const std::optional<Instant>& value)
{
    return value ? std::optional<QString>(serverInfoTimeText(*value)) : std::nullopt;
}

std::optional<std::int64_t> integerOf(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    const QByteArray utf8 = text->toUtf8();
    return parseDecimalInteger(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString orNull(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

} // namespace

QString serverInfoTimeText(const Instant& time)
{
    QString iso = Instant::fromMillisecondsSinceEpoch(time.millisecondsSinceEpoch(), true).toIso8601();
    iso[iso.indexOf(u'T')] = u' ';
    return iso;
}

ServerInfo ServerInfo::fromAccountInfo(const XtreamAccountInfo& info)
{
    const XtreamUserInfo& user = info.user_info;
    const XtreamServerInfo& server = info.server_info;
    ServerInfo result;
    result.status = user.status.value_or(QStringLiteral("unknown"));
    result.expDate = timeText(user.exp_date);
    result.maxConnections = decimal(user.max_connections);
    result.activeCons = decimal(user.active_cons);
    if (user.auth) result.auth = *user.auth ? 1 : 0;
    result.url = server.url;
    result.port = decimal(server.port);
    result.createdAt = timeText(user.created_at);
    if (user.is_trial) result.isTrial = *user.is_trial ? QStringLiteral("true") : QStringLiteral("false");
    result.message = user.message;
    result.httpsPort = decimal(server.https_port);
    result.serverProtocol = server.server_protocol;
    result.timezone = server.timezone;
    result.timeNow = timeText(server.time_now);
    result.allowedOutputFormats = user.allowed_output_formats;
    return result;
}

bool ServerInfo::isActive() const
{
    const QString normalized = status.trimmed().toLower();
    return normalized.isEmpty() || normalized == u"active" || normalized == u"unknown";
}

std::optional<Instant> ServerInfo::expiresAt() const
{
    if (!expDate || expDate->trimmed().isEmpty()) return std::nullopt;
    return Instant::parseIso8601(expDate->trimmed());
}

std::optional<std::int64_t> ServerInfo::activeConnections() const { return integerOf(activeCons); }

std::optional<std::int64_t> ServerInfo::maxConnectionsCount() const { return integerOf(maxConnections); }

QString ServerInfo::toString() const
{
    return QStringLiteral("ServerInfo(status: ") + status + QStringLiteral(", expDate: ") + orNull(expDate)
        + QStringLiteral(", maxConnections: ") + orNull(maxConnections) + QStringLiteral(", activeCons: ") + orNull(activeCons)
        + QStringLiteral(", auth: ") + (auth ? QString::number(*auth) : QStringLiteral("null")) + QStringLiteral(", url: ")
        + orNull(url) + QStringLiteral(", port: ") + orNull(port) + u')';
}

std::int64_t daysLeft(const Instant& expiry, const Instant& now)
{
    const QDate today = now.toQDateTime().toLocalTime().date();
    const QDate last = expiry.toQDateTime().toLocalTime().date();
    return today.daysTo(last);
}

} // namespace tavelin
