#pragma once

#include "app/core/instant.h"
#include "app/core/json.h"
#include "app/player/remote/remote_play_payload.h"

#include <QString>

#include <chrono>
#include <optional>

namespace tavelin {

// A TV of the signed-in user that commands can be sent to.
struct PlaybackTarget {
    QString deviceId;
    Instant lastSeenAt;
    std::optional<QString> os;

    bool operator==(const PlaybackTarget&) const = default;

    // A row of "list_playback_targets": none for a row to skip (no non-empty
    // "device_id" text, or a "last_seen_at" that is no date-time text);
    // throws AppError for an "os" of another kind.
    static std::optional<PlaybackTarget> fromRow(const json::value& row);
};

enum class RemotePlaySendOutcome { sent, disabled, invalid, invalidAccount, noTarget, rateLimited };

// The outcome of a reply's "status"; anything but the five texts is invalid.
RemotePlaySendOutcome remotePlaySendOutcomeFrom(const std::optional<QString>& status);
// The outcome's member name, as analytics reports it ("invalidAccount").
QString memberName(RemotePlaySendOutcome outcome);

// What "send_remote_play" answered.
struct RemotePlaySendResult {
    RemotePlaySendOutcome outcome = RemotePlaySendOutcome::invalid;
    std::optional<QString> commandId;

    bool operator==(const RemotePlaySendResult&) const = default;

    // Throws AppError when "status" or "id" is there but not text.
    static RemotePlaySendResult fromReply(const json::object& reply);
};

enum class RemotePlayStatus { pending, received, started, failed, superseded, expired, unknown };

RemotePlayStatus remotePlayStatusFrom(const json::value* status);

// The state of one command, as its row in "remote_play_commands" has it.
struct RemotePlayCommandStatus {
    QString id;
    RemotePlayStatus status = RemotePlayStatus::unknown;
    std::optional<QString> failureReason;

    bool operator==(const RemotePlayCommandStatus&) const = default;

    // Throws AppError for a "failure_reason" that is there but not text.
    static RemotePlayCommandStatus fromRow(const json::object& row);
};

// A command this device claimed: what to play and how long it waited.
struct RemotePlayCommand {
    QString id;
    RemotePlayPayload payload;
    std::chrono::milliseconds age{0};

    bool operator==(const RemotePlayCommand&) const = default;
};

// None when there was nothing to claim.
using RemotePlayClaim = std::optional<RemotePlayCommand>;

struct RemotePlaySendRequest {
    QString targetDeviceId;
    RemotePlayPayload payload;
};

struct RemotePlayAck {
    QString commandId;
    bool started = false;
    std::optional<QString> reason;
};

// The order of the feeds' rows: "created_at" compared as text, greatest
// (newest) first; a row without a text there comes last.
bool compareByCreatedAtDescending(const json::object& a, const json::object& b);

// The mappers of the feeds' row lists. Rows whose "id" is not text are
// ignored; none when no row qualifies.
// The id of the newest row: the newest online event.
std::optional<QString> newestRowId(const json::array& rows);
// The id of the newest row whose "status" is "pending".
std::optional<QString> newestPendingRowId(const json::array& rows);
// The status of the first row with the command's id.
std::optional<RemotePlayCommandStatus> commandStatusIn(const json::array& rows, const QString& commandId);

} // namespace tavelin
