/*
 * Turns the service's rows and replies into typed records and picks the row that matters from a
 * feed's list. Fields read through textMember count as missing when they are of the wrong kind,
 * while those read through optionalJsonText throw, so the choice of helper decides whether bad
 * data is skipped or reported. Both newest-row lookups share one filter and sort, and differ only
 * in the condition they pass in.
 */
#include "app/player/remote/remote_play_records.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tavelin {
namespace {

// An empty text is still a value here, so a row whose "id" is "" is not filtered out by newestId.
std::optional<QString> textMember(const json::object& row, std::string_view key)
{
    const json::value* value = row.if_contains(key);
    if (!value || !value->is_string()) return std::nullopt;
    return fromJsonString(value->get_string());
}

// Filters first, then sorts pointers into the caller's array, so no row is copied. With a at
// "10:00", b at "12:00" and c at "12:00", the order is b, c, a and the result is b: the stable
// sort lets the earlier of two equal rows win.
std::optional<QString> newestId(const json::array& rows, const std::function<bool(const json::object&)>& wanted)
{
    std::vector<const json::object*> candidates;
    for (const json::value& row : rows) {
        const json::object* object = row.if_object();
        if (object && textMember(*object, "id") && wanted(*object)) candidates.push_back(object);
    }
    // Must precede the call to front, which is undefined on an empty vector.
    if (candidates.empty()) return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const json::object* a, const json::object* b) { return compareByCreatedAtDescending(*a, *b); });
    return textMember(*candidates.front(), "id");
}

} // namespace

std::optional<PlaybackTarget> PlaybackTarget::fromRow(const json::value& row)
{
    const json::object* object = row.if_object();
    if (!object) return std::nullopt;
    const std::optional<QString> deviceId = textMember(*object, "device_id");
    const std::optional<QString> seenText = textMember(*object, "last_seen_at");
    const std::optional<Instant> lastSeen = seenText ? Instant::parseIso8601(*seenText) : std::nullopt;
    if (!deviceId || deviceId->isEmpty() || !lastSeen) return std::nullopt;
    // "os" is read last, so a row already skipped for its id or date cannot throw because of it.
    return PlaybackTarget{*deviceId, *lastSeen, optionalJsonText(*object, "os")};
}

// A missing status equals none of the texts and so ends as invalid, like an unfamiliar one.
RemotePlaySendOutcome remotePlaySendOutcomeFrom(const std::optional<QString>& status)
{
    if (status == u"sent") return RemotePlaySendOutcome::sent;
    if (status == u"disabled") return RemotePlaySendOutcome::disabled;
    if (status == u"no_target") return RemotePlaySendOutcome::noTarget;
    if (status == u"invalid_account") return RemotePlaySendOutcome::invalidAccount;
    if (status == u"rate_limited") return RemotePlaySendOutcome::rateLimited;
    return RemotePlaySendOutcome::invalid;
}

// These names are not the service's texts: "no_target" is read as noTarget and reported as
// "noTarget", which remotePlaySendOutcomeFrom would turn into invalid.
QString memberName(RemotePlaySendOutcome outcome)
{
    switch (outcome) {
    case RemotePlaySendOutcome::sent: return QStringLiteral("sent");
    case RemotePlaySendOutcome::disabled: return QStringLiteral("disabled");
    case RemotePlaySendOutcome::invalid: return QStringLiteral("invalid");
    case RemotePlaySendOutcome::invalidAccount: return QStringLiteral("invalidAccount");
    case RemotePlaySendOutcome::noTarget: return QStringLiteral("noTarget");
    case RemotePlaySendOutcome::rateLimited: return QStringLiteral("rateLimited");
    }
    return QStringLiteral("invalid");
}

RemotePlaySendResult RemotePlaySendResult::fromReply(const json::object& reply)
{
    return RemotePlaySendResult{remotePlaySendOutcomeFrom(optionalJsonText(reply, "status")), optionalJsonText(reply, "id")};
}

// Accepts null so that the result of if_contains can be passed straight in. An unfamiliar status
// becomes unknown rather than an error.
RemotePlayStatus remotePlayStatusFrom(const json::value* status)
{
    if (!status || !status->is_string()) return RemotePlayStatus::unknown;
    const json::string_view text = status->get_string();
    if (text == "pending") return RemotePlayStatus::pending;
    if (text == "received") return RemotePlayStatus::received;
    if (text == "started") return RemotePlayStatus::started;
    if (text == "failed") return RemotePlayStatus::failed;
    if (text == "superseded") return RemotePlayStatus::superseded;
    if (text == "expired") return RemotePlayStatus::expired;
    return RemotePlayStatus::unknown;
}

RemotePlayCommandStatus RemotePlayCommandStatus::fromRow(const json::object& row)
{
    return RemotePlayCommandStatus{textMember(row, "id").value_or(QString()), remotePlayStatusFrom(row.if_contains("status")),
        optionalJsonText(row, "failure_reason")};
}

// The strict comparison gives false both ways for equal texts, as sorting requires. Text order
// matches time order only while the texts share one format: "9:00" would count as newer than
// "10:00".
bool compareByCreatedAtDescending(const json::object& a, const json::object& b)
{
    return textMember(a, "created_at").value_or(QString()) > textMember(b, "created_at").value_or(QString());
}

std::optional<QString> newestRowId(const json::array& rows)
{
    return newestId(rows, [](const json::object&) { return true; });
}

std::optional<QString> newestPendingRowId(const json::array& rows)
{
    // The status is checked before sorting, so a newer row that is "started" does not hide an
    // older one that is still "pending".
    return newestId(rows, [](const json::object& row) { return remotePlayStatusFrom(row.if_contains("status")) == RemotePlayStatus::pending; });
}

// Takes the first match without sorting. A row without a text id never matches, not even when
// commandId is empty.
std::optional<RemotePlayCommandStatus> commandStatusIn(const json::array& rows, const QString& commandId)
{
    for (const json::value& row : rows) {
        const json::object* object = row.if_object();
        if (object && textMember(*object, "id") == commandId) return RemotePlayCommandStatus::fromRow(*object);
    }
    return std::nullopt;
}

} // namespace tavelin
