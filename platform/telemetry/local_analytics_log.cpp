/*
 * Turns events and screen views into JSON lines and appends them to the log, trimming the file
 * when it passes its limit. Both kinds go through append, which stamps the time and adds the user
 * id and properties held at that moment, so a later change does not touch lines already written.
 * The file is opened and closed for each line. No lock is taken here, so calls must not overlap.
 */
#include "platform/telemetry/local_analytics_log.h"

#include "app/core/json.h"
#include "platform/telemetry/crash_report_service.h"
#include "platform/telemetry/telemetry_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tavelin {
namespace {

constexpr qsizetype kMaxText = 1000;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A parameter as written: texts redacted and cut like every other text.
json::value parameterJson(const QVariant& value)
{
    const json::value out = telemetryJsonValue(value);
    // Numbers, truth values and null pass through uncut.
    if (out.is_string()) {
        return toJsonString(telemetryText(fromJsonString(out.get_string()), kMaxText));
    }
    return out;
}

} // namespace

LocalAnalyticsLog::LocalAnalyticsLog(QString filePath, std::shared_ptr<Clock> clock, Limits limits)
    : filePath_(std::move(filePath)), clock_(std::move(clock)), limits_(limits)
{
}

void LocalAnalyticsLog::logEvent(const QString& name, const QVariantMap& parameters)
{
    append(QStringLiteral("event"), name, &parameters);
}

void LocalAnalyticsLog::logScreenView(const QString& screenName)
{
    append(QStringLiteral("screen_view"), screenName, nullptr);
}

void LocalAnalyticsLog::setUserProperty(const QString& name, const QString& value)
{
    // One entry per name: setting a name again replaces its value in place, and an empty value is
    // stored, not taken as removal.
    for (auto& entry : properties_) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    properties_.append({name, value});
}

void LocalAnalyticsLog::append(const QString& kind, const QString& name, const QVariantMap* parameters)
{
    if (!enabled_) {
        return;
    }
    json::object line;
    line["at"] = toJsonString(clock_->now().toIso8601());
    line["kind"] = toJsonString(kind);
    line["name"] = toJsonString(telemetryText(name, kMaxText));
    // A screen view has no params member, while an event without parameters has an empty one.
    if (parameters) {
        json::object params;
        for (auto it = parameters->cbegin(); it != parameters->cend(); ++it) {
            params[toJsonString(telemetryText(it.key(), kMaxText))] = parameterJson(it.value());
        }
        line["params"] = std::move(params);
    }
    line["userId"] = toJsonString(telemetryText(userId_, kMaxText));
    json::object props;
    for (const auto& entry : properties_) {
        props[toJsonString(entry.first)] = toJsonString(telemetryText(entry.second, kMaxText));
    }
    line["userProperties"] = std::move(props);

    const QByteArray body = serializeJson(line) + '\n';
    // Checked before the file is touched, so the log stays as it was. With the default 524288
    // bytes a line may take 131072, newline included.
    if (body.size() > maxLineBytes()) {
        throw TelemetryError(QStringLiteral("Dropped an analytics line of ") + QString::number(body.size()) + QStringLiteral(" bytes (") + name.left(40)
            + QStringLiteral("), over the limit of ") + QString::number(maxLineBytes()));
    }
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QFile file(filePath_);
    // Also narrows a log written before its permissions were kept tight.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly) || !file.setPermissions(kOwnerOnly) || file.write(body) < 0) {
        throw TelemetryError(QStringLiteral("Cannot write the analytics log ") + filePath_ + QStringLiteral(": ") + file.errorString());
    }
    const qint64 size = file.size();
    file.close();
    if (size > limits_.maxBytes) {
        // The new line is already in the file, so an error from trimming does not mean it was
        // lost.
        trim();
    }
}

// Keeps the newest lines that fit in half the limit, so that trimming runs
// now and then rather than on every line.
void LocalAnalyticsLog::trim()
{
    QFile in(filePath_);
    if (!in.open(QIODevice::ReadOnly)) {
        throw TelemetryError(QStringLiteral("Cannot read the analytics log ") + filePath_ + QStringLiteral(": ") + in.errorString());
    }
    const QList<QByteArray> lines = in.readAll().split('\n');
    in.close();
    QList<QByteArray> kept;
    qint64 total = 0;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        // The final newline leaves an empty last piece.
        if (lines[i].isEmpty()) continue;
        total += lines[i].size() + 1;
        // Stopping at the first line that does not fit keeps an unbroken run. With the default
        // limit and lines of 1024 bytes, newline included, the 513th line starts a trim that keeps
        // the newest 256. The line just added fits, as append allows it only a quarter of the
        // limit.
        if (total > limits_.maxBytes / 2) break;
        kept.prepend(lines[i]);
    }
    // The old log stays whole until commit replaces it.
    QSaveFile out(filePath_);
    QByteArray body;
    for (const QByteArray& line : kept) {
        body += line + '\n';
    }
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(kOwnerOnly) || out.write(body) < 0 || !out.commit()) {
        throw TelemetryError(QStringLiteral("Cannot trim the analytics log ") + filePath_ + QStringLiteral(": ") + out.errorString());
    }
}

} // namespace tavelin
