/*
 * Answers the remote play procedures of the test backend from rows held by a BackendStandin. A TV
 * registers itself, a sender lists the TVs and sends one a command, and the TV claims that command
 * and then acknowledges it. A command moves from pending to received to started or failed, or
 * leaves that path as superseded or expired, and each handler acts only on the states it names.
 * The handlers share one RemotePlayBook, whose stamps give the order that sorting and "newest"
 * rely on. Their writes go through putRow, which applies no table rules, so the handlers do the
 * ownership checks themselves.
 */
#include "tests/support/backend_standin/standin_remote_play.h"

#include "tests/support/backend_standin/standin_wire.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>

namespace tavelin::testing {
namespace {

const QString kDevices = QStringLiteral("remote_play_devices");
const QString kCommands = QStringLiteral("remote_play_commands");
const QString kEvents = QStringLiteral("device_online_events");

// The state shared by the procedure handlers, with the lookups they have in common. It keeps only
// the last stamp; devices and commands live in the service's tables, so rows a test puts there
// directly count as well.
struct RemotePlayBook {
    BackendStandin* service = nullptr;
    std::int64_t lastStampMicros = 0;

    // Now, one microsecond after the last stamp at the least.
    Instant stamp()
    {
        const std::int64_t now = service->now().microsecondsSinceEpoch();
        // Two stamps within the same microsecond, or after the clock was set back, still rise:
        // with the last stamp at 1000, a clock at 1000 or 400 gives 1001, and a clock at 5000
        // gives 5000.
        lastStampMicros = std::max(now, lastStampMicros + 1);
        return Instant::fromMicrosecondsSinceEpoch(lastStampMicros);
    }
    static QString text(const Instant& at)
    {
        const std::int64_t micros = at.microsecondsSinceEpoch();
        const QString seconds = QDateTime::fromMSecsSinceEpoch(micros / 1000, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        // The fraction is padded to six digits because these texts are compared as strings: 42
        // microseconds become ".000042", which sorts before ".000100". Without the padding, ".42"
        // would sort after ".100".
        return seconds + QStringLiteral(".%1Z").arg(micros % 1000000, 6, 10, QChar(u'0'));
    }

    // Both ids must match, so a TV that has since been registered by another account is no longer
    // found for its earlier user.
    std::optional<json::object> deviceOf(const QString& userId, const QString& deviceId) const
    {
        for (const auto& row : service->rows(kDevices)) {
            const json::object& device = row.get_object();
            if (jsonTextMember(device, "device_id") == deviceId && jsonTextMember(device, "user_id") == userId) return device;
        }
        return std::nullopt;
    }
    bool ownsAccount(const QString& userId, const QString& accountId) const
    {
        const json::array accounts = service->rows(QStringLiteral("accounts"));
        return std::any_of(accounts.begin(), accounts.end(), [&](const json::value& row) {
            return jsonTextMember(row.get_object(), "user_id") == userId && jsonTextMember(row.get_object(), "id") == accountId;
        });
    }
    // Only a stored boolean false switches remote play off. A missing row, a missing value or one
    // of another type leaves it on, and the first row with the key decides.
    bool remotePlaySwitchedOff() const
    {
        for (const auto& row : service->rows(QStringLiteral("app_config"))) {
            const json::object& entry = row.get_object();
            if (jsonTextMember(entry, "key") != u"remote_play_enabled") continue;
            const json::value* value = entry.if_contains("value");
            return value && value->is_bool() && !value->get_bool();
        }
        return false;
    }
    // Counts the user's command rows whatever their status and target, so superseded commands
    // still use up the allowance. Refused sends write no row and cost nothing. A command exactly
    // 60 seconds old still counts; one whose created_at does not parse does not.
    int sendsInTheLastMinute(const QString& userId) const
    {
        const std::int64_t since = service->now().microsecondsSinceEpoch() - 60'000'000;
        int count = 0;
        for (const auto& row : service->rows(kCommands)) {
            const json::object& command = row.get_object();
            if (jsonTextMember(command, "user_id") != userId) continue;
            const auto created = Instant::parseIso8601(jsonTextMember(command, "created_at"));
            if (created && created->microsecondsSinceEpoch() >= since) ++count;
        }
        return count;
    }
    // Milliseconds since the command was created. An unreadable created_at gives 0, so such a
    // command is claimed rather than expired.
    std::int64_t ageMs(const json::object& command) const
    {
        const auto created = Instant::parseIso8601(jsonTextMember(command, "created_at"));
        return created ? service->now().microsecondsSinceEpoch() / 1000 - created->millisecondsSinceEpoch() : 0;
    }
    // Takes the whole command by value, since putRow stores the row as given and merges nothing: a
    // partial object would lose the payload and the ids. The caller's own copy stays usable
    // afterwards.
    void setStatus(json::object command, const QString& status, const std::optional<QString>& reason = std::nullopt)
    {
        command["status"] = toJsonString(status);
        // Written on each change, so without a reason the field is reset to null and keeps no
        // older text.
        command["failure_reason"] = reason ? json::value(toJsonString(*reason)) : json::value();
        command["updated_at"] = toJsonString(text(stamp()));
        service->putRow(kCommands, std::move(command));
    }
};

StandinReply notSignedIn() { return StandinReply::error(401, QStringLiteral("42501"), QStringLiteral("not signed in")); }
// Outcomes a client is expected to handle, such as "no_target" or "rate_limited", travel as a
// plain JSON reply with a status text, not as an error reply.
StandinReply status(const char* text) { return StandinReply::json(json::object{{"status", text}}); }

// Tells a text member from one that is missing or of another type. An empty text passes.
bool isText(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    return value && value->is_string();
}

// Adds the device or refreshes it, then logs an online event with the same time. The device is
// looked up by its id alone, because that is the table's primary key and one TV has one row
// whoever uses it.
StandinReply registerTvDevice(RemotePlayBook& book, const StandinCall& call)
{
    if (!call.userId) return notSignedIn();
    const json::object& p = call.body.as_object();
    const QString deviceId = jsonTextMember(p, "p_device_id");
    if (deviceId.isEmpty()) return StandinReply::error(400, QStringLiteral("22023"), QStringLiteral("p_device_id is required"));
    const QString seen = RemotePlayBook::text(book.stamp());
    // Stays empty for an unknown device. For a known one it starts as the stored row, so
    // created_at survives when the same user registers again and the TV keeps its place in the
    // list of targets.
    json::object device;
    for (const auto& row : book.service->rows(kDevices)) {
        if (jsonTextMember(row.get_object(), "device_id") == deviceId) device = row.get_object();
    }
    // A TV signed in to another account is that account's TV from now on.
    if (device.empty() || jsonTextMember(device, "user_id") != *call.userId) device["created_at"] = toJsonString(seen);
    device["device_id"] = toJsonString(deviceId);
    device["user_id"] = toJsonString(*call.userId);
    device["kind"] = "tv";
    // An omitted p_os is stored as null, replacing an earlier value, so that the key exists for
    // listPlaybackTargets to read.
    device["os"] = p.contains("p_os") ? p.at("p_os") : json::value();
    device["last_seen_at"] = toJsonString(seen);
    book.service->putRow(kDevices, device);
    book.service->putRow(kEvents, json::object{{"id", toJsonString(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                                      {"user_id", toJsonString(*call.userId)}, {"device_id", toJsonString(deviceId)}, {"created_at", toJsonString(seen)}});
    return status("ok");
}

StandinReply listPlaybackTargets(const RemotePlayBook& book, const StandinCall& call)
{
    if (!call.userId) return notSignedIn();
    std::vector<json::object> mine;
    for (const auto& row : book.service->rows(kDevices)) {
        if (jsonTextMember(row.get_object(), "user_id") == *call.userId) mine.push_back(row.get_object());
    }
    // Comparing the texts is enough because the stamps have a fixed width. A TV that changed
    // accounts got a new created_at and so comes last for its new user.
    std::stable_sort(mine.begin(), mine.end(),
        [](const json::object& a, const json::object& b) { return jsonTextMember(a, "created_at") < jsonTextMember(b, "created_at"); });
    json::array targets;
    for (const json::object& device : mine) {
        // at() throws on a missing key, so a device row a test puts in by hand needs device_id,
        // last_seen_at and os, as registerTvDevice writes them.
        targets.emplace_back(json::object{{"device_id", device.at("device_id")}, {"last_seen_at", device.at("last_seen_at")}, {"os", device.at("os")}});
    }
    return StandinReply::json(targets);
}

// Runs each check before the first write, so a refused send leaves the earlier commands to that TV
// as they were. The order of the checks decides which status is reported when several apply.
StandinReply sendRemotePlay(RemotePlayBook& book, const StandinCall& call)
{
    if (!call.userId) return notSignedIn();
    const json::object& p = call.body.as_object();
    if (book.remotePlaySwitchedOff()) return status("disabled");
    const json::value* payload = p.if_contains("p_payload");
    // The limit is on the serialized payload: 4096 passes and 4097 is invalid.
    if (!payload || !payload->is_object() || serializeJson(*payload).size() > kMaxPayloadBytes) return status("invalid");
    const json::object& content = payload->get_object();
    const QString type = jsonTextMember(content, "type");
    if ((type != u"movie" && type != u"series" && type != u"live") || !isText(content, "account_id") || !isText(content, "stream_id")) {
        return status("invalid");
    }
    const QString target = jsonTextMember(p, "p_target_device_id");
    if (!book.deviceOf(*call.userId, target)) return status("no_target");
    if (!book.ownsAccount(*call.userId, jsonTextMember(content, "account_id"))) return status("invalid_account");
    // Counts the sends already stored, so with a limit of 10 the eleventh within a minute is
    // refused.
    if (book.sendsInTheLastMinute(*call.userId) >= kSendsPerMinute) return status("rate_limited");

    // The TV plays only the newest command sent to it.
    for (const auto& row : book.service->rows(kCommands)) {
        const json::object& earlier = row.get_object();
        const QString state = jsonTextMember(earlier, "status");
        if (jsonTextMember(earlier, "user_id") == *call.userId && jsonTextMember(earlier, "target_device_id") == target
            && (state == u"pending" || state == u"received")) {
            book.setStatus(earlier, QStringLiteral("superseded"));
        }
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Taken after the superseding updates, so the new command is stamped later than they are.
    const QString now = RemotePlayBook::text(book.stamp());
    json::object command{{"id", toJsonString(id)}, {"user_id", toJsonString(*call.userId)}, {"source_device_id", p.contains("p_source_device_id") ? p.at("p_source_device_id") : json::value()},
        {"target_device_id", toJsonString(target)}, {"payload", *payload}, {"status", "pending"}, {"failure_reason", nullptr}, {"created_at", toJsonString(now)},
        {"updated_at", toJsonString(now)}};
    book.service->putRow(kCommands, std::move(command));
    return StandinReply::json(json::object{{"status", "sent"}, {"id", toJsonString(id)}});
}

StandinReply claimRemotePlay(RemotePlayBook& book, const StandinCall& call)
{
    if (!call.userId) return notSignedIn();
    const json::object& p = call.body.as_object();
    const QString device = jsonTextMember(p, "p_device_id");
    if (!book.deviceOf(*call.userId, device)) return StandinReply::error(403, QStringLiteral("42501"), QStringLiteral("not a TV of this user"));
    // Without a text p_id the newest pending command is chosen; with one, only that command will
    // do.
    const std::optional<QString> wanted = isText(p, "p_id") ? std::optional<QString>(jsonTextMember(p, "p_id")) : std::nullopt;
    std::optional<json::object> chosen;
    for (const auto& row : book.service->rows(kCommands)) {
        const json::object& command = row.get_object();
        if (jsonTextMember(command, "user_id") != *call.userId || jsonTextMember(command, "target_device_id") != device) continue;
        // A command is handed out once: after the first claim it is received, and a second claim
        // of it answers "none".
        if (jsonTextMember(command, "status") != u"pending") continue;
        if (wanted && jsonTextMember(command, "id") != *wanted) continue;
        if (!chosen || jsonTextMember(command, "created_at") > jsonTextMember(*chosen, "created_at")) chosen = command;
    }
    if (!chosen) return status("none");
    const std::int64_t age = book.ageMs(*chosen);
    // A command aged exactly 60000 ms is still handed out; at 60001 ms it expires. Only the chosen
    // command is expired here, and no other is tried in its place.
    if (age > kCommandLifetimeMs) {
        book.setStatus(*chosen, QStringLiteral("expired"));
        return status("expired");
    }
    book.setStatus(*chosen, QStringLiteral("received"));
    return StandinReply::json(json::object{{"status", "claimed"}, {"id", chosen->at("id")}, {"payload", chosen->at("payload")}, {"age_ms", age}});
}

// Finishes a command that was claimed. Since only a received one matches, a repeated
// acknowledgement, or one for a command superseded in the meantime, gets "not_found" and changes
// nothing.
StandinReply ackRemotePlay(RemotePlayBook& book, const StandinCall& call)
{
    if (!call.userId) return notSignedIn();
    const json::object& p = call.body.as_object();
    const QString outcome = jsonTextMember(p, "p_status");
    if (outcome != u"started" && outcome != u"failed") return StandinReply::error(400, QStringLiteral("22023"), QStringLiteral("p_status is started or failed"));
    const QString device = jsonTextMember(p, "p_device_id");
    const QString id = jsonTextMember(p, "p_id");
    for (const auto& row : book.service->rows(kCommands)) {
        const json::object& command = row.get_object();
        if (jsonTextMember(command, "id") != id || jsonTextMember(command, "user_id") != *call.userId || jsonTextMember(command, "target_device_id") != device
            || jsonTextMember(command, "status") != u"received") {
            continue;
        }
        // A reason is kept only for a failure; one sent along with "started" is dropped.
        const std::optional<QString> reason =
            outcome == u"failed" && isText(p, "p_reason") ? std::optional<QString>(jsonTextMember(p, "p_reason")) : std::nullopt;
        book.setStatus(command, outcome, reason);
        return status("ok");
    }
    return status("not_found");
}

} // namespace

// Call this before any device is registered: defineTable replaces the table together with its
// rows. The "accounts" and "app_config" tables are only read here, and without account rows each
// send that gets as far as the account check answers "invalid_account".
void defineRemotePlayService(BackendStandin& standin)
{
    StandinTable devices;
    devices.primaryKey = {QStringLiteral("device_id")};
    devices.ownerColumn = QStringLiteral("user_id");
    // Devices are the service's to write, through register_tv_device.
    devices.canWrite = [](const json::object&, const std::optional<QString>&) { return false; };
    standin.defineTable(kDevices, devices);

    // The handlers hold the book jointly, so stamps rise across all procedures and not just within
    // one. The book points back to the standin without owning it.
    auto book = std::make_shared<RemotePlayBook>();
    book->service = &standin;
    standin.onProcedure(QStringLiteral("register_tv_device"), [book](const StandinCall& call) { return registerTvDevice(*book, call); });
    standin.onProcedure(QStringLiteral("list_playback_targets"), [book](const StandinCall& call) { return listPlaybackTargets(*book, call); });
    standin.onProcedure(QStringLiteral("send_remote_play"), [book](const StandinCall& call) { return sendRemotePlay(*book, call); });
    standin.onProcedure(QStringLiteral("claim_remote_play"), [book](const StandinCall& call) { return claimRemotePlay(*book, call); });
    standin.onProcedure(QStringLiteral("ack_remote_play"), [book](const StandinCall& call) { return ackRemotePlay(*book, call); });
}

} // namespace tavelin::testing
