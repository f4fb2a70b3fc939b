/*
 * Turns the service's JSON reply into a RemoteConfigEnvelope. parseRemoteConfigReply() hands each
 * top-level section to its own reader, and the readers share small helpers that decide what a
 * missing or mistyped member means. Most helpers answer with none, so one odd value costs only its
 * own field; strictText() throws instead and ends the whole parse. The same path serves fresh
 * replies and the saved copy.
 */
#include "app/kit/config/remote_config_envelope.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace tavelin {
namespace {

// The pointer refers into the object, so it is valid only while that object lives unchanged; null
// means the key is absent.
const json::value* member(const json::object& object, std::string_view key)
{
    return object.if_contains(key);
}

// A section of another type counts as absent: "update": [] reads just like a reply without
// "update".
const json::object* objectMember(const json::object& object, std::string_view key)
{
    const json::value* value = member(object, key);
    return value && value->is_object() ? &value->get_object() : nullptr;
}

// A member that must be text or null when present.
std::optional<QString> strictText(const json::object& object, std::string_view key, const char* path)
{
    const json::value* value = member(object, key);
    // Absent and null are the same here, while an empty text is passed on as it is.
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) {
        throw RemoteConfigFieldError(QStringLiteral("Remote config field ") + QString::fromLatin1(path) + QStringLiteral(" is not text"));
    }
    return fromJsonString(value->get_string());
}

// A text member used only when it is a non-empty text.
std::optional<QString> nonEmptyText(const json::object& object, std::string_view key)
{
    const json::value* value = member(object, key);
    if (!value || !value->is_string() || value->get_string().empty()) return std::nullopt;
    return fromJsonString(value->get_string());
}

// Accepts a build number in several JSON forms: 412, 412.9 and "412" all give 412. Text must be a
// whole decimal integer, so "412.9" gives none, as do booleans and null.
std::optional<qint64> buildNumber(const json::value* value)
{
    if (!value) return std::nullopt;
    if (value->is_int64()) return value->get_int64();
    if (value->is_uint64()) {
        const std::uint64_t number = value->get_uint64();
        // Values above the signed 64-bit maximum would turn negative in the cast below.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value->is_double()) {
        // Cuts towards zero, so -3.7 becomes -3. The check that follows must precede the cast,
        // because converting NaN, infinity or an out-of-range double to an integer is undefined;
        // 9.2e18 lies just under the limit of about 9.22e18.
        const double cut = std::trunc(value->get_double());
        // Out of range of a build number: none rather than a wrapped value.
        if (!std::isfinite(cut) || std::fabs(cut) >= 9.2e18) return std::nullopt;
        return static_cast<qint64>(cut);
    }
    if (value->is_string()) {
        bool ok = false;
        const qint64 number = fromJsonString(value->get_string()).toLongLong(&ok, 10);
        if (ok) return number;
    }
    return std::nullopt;
}

AppUpdateInfo readUpdate(const json::object* update)
{
    AppUpdateInfo info;
    if (!update) return info;
    const std::optional<QString> status = strictText(*update, "status", "update.status");
    // An empty optional equals neither text, so a missing status, like an unknown one, leaves the
    // default none.
    if (status == u"optional") {
        info.status = AppUpdateStatus::optional;
    } else if (status == u"required") {
        info.status = AppUpdateStatus::required;
    }
    info.latestVersion = strictText(*update, "latest_version", "update.latest_version");
    info.latestBuild = buildNumber(member(*update, "latest_build"));
    info.storeUrl = nonEmptyText(*update, "store_url");
    info.releaseNotes = LocalizedText::fromJson(member(*update, "release_notes"));
    return info;
}

// The object's presence alone makes a notice: even {} gives one, with empty texts and no end time.
std::optional<MaintenanceNotice> readMaintenance(const json::object* maintenance)
{
    if (!maintenance) return std::nullopt;
    MaintenanceNotice notice;
    notice.title = LocalizedText::fromJson(member(*maintenance, "title"));
    notice.body = LocalizedText::fromJson(member(*maintenance, "body"));
    if (const auto text = nonEmptyText(*maintenance, "ends_at")) {
        // An end time that cannot be parsed is dropped, but the notice still stands.
        if (const auto endsAt = Instant::parseIso8601(*text)) notice.endsAt = endsAt->toLocal();
    }
    return notice;
}

std::optional<Announcement> readAnnouncement(const json::object* object)
{
    if (!object) return std::nullopt;
    const auto id = nonEmptyText(*object, "id");
    // Comes before the severity is read, so an announcement without a usable id is dropped even if
    // its severity has a type that would otherwise raise an error.
    if (!id) return std::nullopt;
    Announcement announcement;
    announcement.id = *id;
    const std::optional<QString> severity = strictText(*object, "severity", "announcement.severity");
    if (severity == u"warning") {
        announcement.severity = AnnouncementSeverity::warning;
    } else if (severity == u"critical") {
        announcement.severity = AnnouncementSeverity::critical;
    }
    const json::value* dismissible = member(*object, "dismissible");
    // Only a JSON boolean counts; the text "false" leaves the announcement dismissible.
    announcement.dismissible = dismissible && dismissible->is_bool() ? dismissible->get_bool() : true;
    announcement.title = LocalizedText::fromJson(member(*object, "title"));
    announcement.body = LocalizedText::fromJson(member(*object, "body"));
    announcement.actionUrl = nonEmptyText(*object, "action_url");
    return announcement;
}

} // namespace

// Hands out one map, made on the first call, so default envelopes all pass hasSameFlagMap() with
// each other.
std::shared_ptr<const json::object> RemoteConfigEnvelope::emptyFlagMap()
{
    static const auto empty = std::make_shared<const json::object>();
    return empty;
}

RemoteConfigEnvelope parseRemoteConfigReply(const json::object& reply, Instant fetchedAt)
{
    RemoteConfigEnvelope envelope;
    const json::object* config = objectMember(reply, "config");
    // A new map on each parse, even when "config" is missing, because hasSameFlagMap() compares
    // pointers to recognise a new read. The contents are copied, as the reply stays with the
    // caller.
    envelope.flagMap = std::make_shared<const json::object>(config ? *config : json::object());
    envelope.update = readUpdate(objectMember(reply, "update"));
    envelope.maintenance = readMaintenance(objectMember(reply, "maintenance"));
    envelope.announcement = readAnnouncement(objectMember(reply, "announcement"));
    envelope.fetchedAt = fetchedAt;
    return envelope;
}

QStringList unknownRemoteConfigKeys(const json::object& reply)
{
    // Keep in step with the sections parseRemoteConfigReply() reads. The comparison is
    // case-sensitive, so "Config" is reported as unknown.
    static const QStringList known = {QStringLiteral("config"), QStringLiteral("update"), QStringLiteral("maintenance"),
        QStringLiteral("announcement")};
    QStringList unknown;
    for (const auto& entry : reply) {
        const QString key = fromJsonString(entry.key());
        if (!known.contains(key)) unknown.append(key);
    }
    return unknown;
}

} // namespace tavelin
