#pragma once

#include "app/core/errors.h"
#include "app/core/instant.h"
#include "app/core/json.h"
#include "app/kit/config/localized_text.h"

#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

enum class AppUpdateStatus { none, optional, required };

// What the service says about newer builds.
struct AppUpdateInfo {
    AppUpdateStatus status = AppUpdateStatus::none;
    std::optional<QString> latestVersion;
    std::optional<qint64> latestBuild;
    std::optional<QString> storeUrl; // never empty
    LocalizedText releaseNotes;

    bool operator==(const AppUpdateInfo&) const = default;
};

// The service is under maintenance: the app waits on the gate.
struct MaintenanceNotice {
    LocalizedText title;
    LocalizedText body;
    std::optional<Instant> endsAt; // local time

    bool operator==(const MaintenanceNotice&) const = default;
};

enum class AnnouncementSeverity { info, warning, critical };

struct Announcement {
    QString id; // never empty
    AnnouncementSeverity severity = AnnouncementSeverity::info;
    bool dismissible = true;
    LocalizedText title;
    LocalizedText body;
    std::optional<QString> actionUrl; // never empty

    bool operator==(const Announcement&) const = default;
};

// The runtime configuration of the service for this platform. Equal by
// value; the flag map is shared between copies, so whoever follows the
// configuration can tell a newly read one (a new map, even with the same
// contents) from a copy of the one it had.
struct RemoteConfigEnvelope {
    std::shared_ptr<const json::object> flagMap = emptyFlagMap();
    AppUpdateInfo update;
    std::optional<MaintenanceNotice> maintenance;
    std::optional<Announcement> announcement;
    std::optional<Instant> fetchedAt;

    const json::object& flags() const { return *flagMap; }
    bool hasSameFlagMap(const RemoteConfigEnvelope& other) const { return flagMap == other.flagMap; }

    bool operator==(const RemoteConfigEnvelope& other) const
    {
        return *flagMap == *other.flagMap && update == other.update && maintenance == other.maintenance
            && announcement == other.announcement && fetchedAt == other.fetchedAt;
    }

    // The map of the built-in default envelope.
    static std::shared_ptr<const json::object> emptyFlagMap();
};

// The reply of get_app_runtime_config is not a JSON object.
class RemoteConfigShapeError : public AppError {
public:
    RemoteConfigShapeError() : AppError(QStringLiteral("get_app_runtime_config returned an unexpected shape")) {}
};

// A field of the reply has a JSON type the configuration cannot be read with.
class RemoteConfigFieldError : public AppError {
public:
    using AppError::AppError;
};

// Reads a reply object (also the cached copy). Lenient about values: a
// missing or odd value leaves its field empty. Strict about the types of
// "update.status", "update.latest_version" and "announcement.severity",
// which must be text or null: anything else raises RemoteConfigFieldError,
// and the reply is not used.
RemoteConfigEnvelope parseRemoteConfigReply(const json::object& reply, Instant fetchedAt);

// The top-level keys of a reply that the configuration does not read.
QStringList unknownRemoteConfigKeys(const json::object& reply);

} // namespace tavelin
