/*
 * Answers the runtime configuration call from whatever the two tables hold at that moment. The
 * registered handler checks the body and the platform, then passes platform and build to the reply
 * builder. The builder first sorts the configuration rows into "config" and the top-level members,
 * then derives the update status from the release row. Nothing is kept between calls, so a changed
 * row shows in the next reply.
 */
#include "tests/support/backend_standin/standin_runtime_config.h"

#include "tests/support/backend_standin/standin_wire.h"

namespace tavelin::testing {
namespace {

// Anything but an integer (a missing member, null, text, a fraction) gives nullopt, which the
// update check takes as "no such limit". Both integer kinds are accepted because the JSON library
// keeps signed and unsigned values apart.
std::optional<qint64> integerMember(const json::object& row, std::string_view key)
{
    const auto* value = row.if_contains(key);
    if (!value) return std::nullopt;
    if (value->is_int64()) return value->get_int64();
    if (value->is_uint64()) return static_cast<qint64>(value->get_uint64());
    return std::nullopt;
}

} // namespace

json::object runtimeConfigReply(const BackendStandin& standin, const QString& platform, std::optional<qint64> build)
{
    json::object reply;
    json::object config;
    for (const auto& value : standin.rows(QStringLiteral("app_config"))) {
        const json::object& row = value.get_object();
        // A row without a platform, or with null, applies to every platform.
        const auto* rowPlatform = row.if_contains("platform");
        if (rowPlatform && !rowPlatform->is_null() && jsonTextMember(row, "platform") != platform) continue;
        const QString key = jsonTextMember(row, "key");
        const json::value content = row.contains("value") ? row.at("value") : json::value();
        // A null here leaves the member out of the reply, while a null under any other key stays
        // in "config" as null.
        if (key == u"maintenance" || key == u"announcement") {
            if (!content.is_null()) reply[toJsonString(key)] = content;
            continue;
        }
        config[toJsonString(key)] = content;
    }
    reply["config"] = std::move(config);

    for (const auto& value : standin.rows(QStringLiteral("app_releases"))) {
        const json::object& row = value.get_object();
        if (jsonTextMember(row, "platform") != platform) continue;
        const auto latest = integerMember(row, "latest_build");
        const auto minimum = integerMember(row, "min_build");
        QString status = QStringLiteral("none");
        // The order matters, as a build below the minimum is usually below the latest too. With
        // min_build 10 and latest_build 20, build 9 is "required", 10 to 19 "optional" and 20
        // "none".
        if (build && minimum && *build < *minimum) {
            status = QStringLiteral("required");
        } else if (build && latest && *build < *latest) {
            status = QStringLiteral("optional");
        }
        json::object update;
        update["status"] = toJsonString(status);
        update["latest_version"] = row.contains("latest_version") ? row.at("latest_version") : json::value();
        update["latest_build"] = row.contains("latest_build") ? row.at("latest_build") : json::value();
        update["store_url"] = row.contains("store_url") ? row.at("store_url") : json::value();
        // Missing notes become an empty object, where the other missing members become null.
        // Without a release row for the platform the reply has no "update" at all.
        update["release_notes"] = row.contains("release_notes") ? row.at("release_notes") : json::object();
        reply["update"] = std::move(update);
    }
    return reply;
}

void defineRuntimeConfigProcedure(BackendStandin& standin)
{
    const BackendStandin* service = &standin;
    standin.onProcedure(QStringLiteral("get_app_runtime_config"), [service](const StandinCall& call) {
        if (!call.body.is_object()) return StandinReply::error(400, QStringLiteral("PGRST102"), QStringLiteral("Invalid parameters"));
        const json::object& params = call.body.get_object();
        const QString platform = jsonTextMember(params, "p_platform");
        if (platform.isEmpty()) return StandinReply::error(400, QStringLiteral("22023"), QStringLiteral("p_platform is required"));
        std::optional<qint64> build;
        // A p_build of another type is no error: the build counts as unknown and the status stays
        // "none".
        if (const auto* value = params.if_contains("p_build"); value && value->is_int64()) build = value->get_int64();
        return StandinReply::json(runtimeConfigReply(*service, platform, build));
    });
}

} // namespace tavelin::testing
