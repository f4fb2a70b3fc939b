#pragma once

#include "app/content/decoding/json_decoder.h"
#include "app/core/instant.h"
#include "app/core/json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavelin {

// The user's line as the panel describes it.
struct XtreamUserInfo {
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> message;
    std::optional<bool> auth;
    std::optional<QString> status;
    std::optional<Instant> exp_date;
    std::optional<bool> is_trial;
    std::optional<std::int64_t> active_cons;
    std::optional<Instant> created_at;
    std::optional<std::int64_t> max_connections;
    std::optional<QStringList> allowed_output_formats;

    json::object toJson() const;
    bool operator==(const XtreamUserInfo&) const = default;
};

struct XtreamServerInfo {
    std::optional<bool> xui;
    std::optional<QString> version;
    std::optional<std::int64_t> revision;
    std::optional<QString> url;
    std::optional<std::int64_t> port;
    std::optional<std::int64_t> https_port;
    std::optional<QString> server_protocol;
    std::optional<std::int64_t> rtmp_port;
    std::optional<Instant> timestamp_now;
    std::optional<Instant> time_now;
    std::optional<QString> timezone;

    json::object toJson() const;
    bool operator==(const XtreamServerInfo&) const = default;
};

// The reply of player_api.php without an action. Both parts are always
// there; a part the reply lacked (or sent as anything but an object) is
// empty and flagged.
struct XtreamAccountInfo {
    XtreamUserInfo user_info;
    XtreamServerInfo server_info;
    bool hasUserInfo = false;
    bool hasServerInfo = false;

    // {"user_info": …, "server_info": …}, date-times as ISO-8601 text.
    json::object toJson() const;
};

XtreamAccountInfo decodeXtreamAccountInfo(const json::value& root, JsonDecodeContext& context);

} // namespace tavelin
