/*
 * Decodes the panel's account reply into a user record and a server record, and writes such
 * records back as JSON. The presence flags are taken from the raw reply before the fields are
 * read, because afterwards a missing part and an empty object look alike. The field readers share
 * one context and receive the path of their part. Writing back gives both objects whether or not
 * the reply had them, and leaves the flags out.
 */
#include "app/providers/xtream/xtream_account_info.h"

#include "app/content/decoding/record_json.h"

namespace tavelin {
namespace {

using recordjson::boolOrNull;
using recordjson::integerOrNull;
using recordjson::isoTimeOrNull;
using recordjson::textListOrNull;
using recordjson::textOrNull;

// A part counts only as an object: panels answer "[]" for parts they lack.
bool present(const json::value& root, std::string_view key)
{
    // The root is tested first, so get_object is reached only for an object. A "user_info" of {}
    // counts as present, one of [] does not, and a root that is itself a list has neither part.
    return root.is_object() && jsonMember(root.get_object(), key).is_object();
}

} // namespace

XtreamAccountInfo decodeXtreamAccountInfo(const json::value& root, JsonDecodeContext& context)
{
    XtreamAccountInfo info;
    info.hasUserInfo = present(root, "user_info");
    info.hasServerInfo = present(root, "server_info");

    // The paths only tell the readers where in the reply a field stands; the values come from the
    // object passed beside them. Both must name the same part, or a problem would be placed under
    // the wrong one.
    const JsonPath& top = JsonPath::root();
    const JsonPath userPath = top.member("user_info");
    const json::object& user = readRequiredObject(root, "user_info", context);
    XtreamUserInfo& u = info.user_info;
    u.username = readString(user, "username", context, userPath);
    u.password = readString(user, "password", context, userPath);
    u.message = readString(user, "message", context, userPath);
    u.auth = readBool(user, "auth", context, userPath);
    u.status = readString(user, "status", context, userPath);
    // Read as a point in time, not as a number, like created_at below and the two clock fields of
    // the server part.
    u.exp_date = readDateTime(user, "exp_date", context, userPath);
    u.is_trial = readBool(user, "is_trial", context, userPath);
    u.active_cons = readInt(user, "active_cons", context, userPath);
    u.created_at = readDateTime(user, "created_at", context, userPath);
    u.max_connections = readInt(user, "max_connections", context, userPath);
    u.allowed_output_formats = readStringList(user, "allowed_output_formats", context, userPath);

    const JsonPath serverPath = top.member("server_info");
    const json::object& server = readRequiredObject(root, "server_info", context);
    // Same pattern as the user part, with serverPath in place of userPath.
    XtreamServerInfo& s = info.server_info;
    s.xui = readBool(server, "xui", context, serverPath);
    s.version = readString(server, "version", context, serverPath);
    s.revision = readInt(server, "revision", context, serverPath);
    s.url = readString(server, "url", context, serverPath);
    s.port = readInt(server, "port", context, serverPath);
    s.https_port = readInt(server, "https_port", context, serverPath);
    s.server_protocol = readString(server, "server_protocol", context, serverPath);
    s.rtmp_port = readInt(server, "rtmp_port", context, serverPath);
    s.timestamp_now = readDateTime(server, "timestamp_now", context, serverPath);
    s.time_now = readDateTime(server, "time_now", context, serverPath);
    s.timezone = readString(server, "timezone", context, serverPath);
    return info;
}

json::object XtreamUserInfo::toJson() const
{
    json::object object;
    // The keys repeat the spelling the decoder reads, so a renamed field has to change in both
    // places.
    object["username"] = textOrNull(username);
    object["password"] = textOrNull(password);
    object["message"] = textOrNull(message);
    object["auth"] = boolOrNull(auth);
    object["status"] = textOrNull(status);
    // An absent date still gets its key, so a reader of this object finds the same set of keys for
    // every account.
    object["exp_date"] = isoTimeOrNull(exp_date);
    object["is_trial"] = boolOrNull(is_trial);
    object["active_cons"] = integerOrNull(active_cons);
    object["created_at"] = isoTimeOrNull(created_at);
    object["max_connections"] = integerOrNull(max_connections);
    object["allowed_output_formats"] = textListOrNull(allowed_output_formats);
    return object;
}

json::object XtreamServerInfo::toJson() const
{
    json::object object;
    object["xui"] = boolOrNull(xui);
    object["version"] = textOrNull(version);
    object["revision"] = integerOrNull(revision);
    object["url"] = textOrNull(url);
    // Ports stay integers here, unlike the port text of ServerOrigin.
    object["port"] = integerOrNull(port);
    object["https_port"] = integerOrNull(https_port);
    object["server_protocol"] = textOrNull(server_protocol);
    object["rtmp_port"] = integerOrNull(rtmp_port);
    object["timestamp_now"] = isoTimeOrNull(timestamp_now);
    object["time_now"] = isoTimeOrNull(time_now);
    object["timezone"] = textOrNull(timezone);
    return object;
}

json::object XtreamAccountInfo::toJson() const
{
    json::object object;
    // With hasUserInfo false this is still an object, built from a record whose fields are unset.
    // Code that must tell the cases apart needs the flag, not this JSON.
    object["user_info"] = user_info.toJson();
    object["server_info"] = server_info.toJson();
    return object;
}

} // namespace tavelin
