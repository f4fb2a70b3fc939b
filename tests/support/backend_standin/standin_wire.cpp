#include "tests/support/backend_standin/standin_wire.h"

#include "app/core/errors.h"
#include "platform/backend/backend_transport.h"

namespace tavelin::testing {

ScriptedResponse jsonReply(const json::value& value, int status) { return ScriptedResponse::json(serializeJson(value), status); }

ScriptedResponse authErrorReply(int status, const QString& code, const QString& message)
{
    json::object body;
    // Here "code" is the numeric HTTP status and the textual code goes in "error_code"; in the
    // table interface's form "code" is the text.
    body["code"] = status;
    body["error_code"] = toJsonString(code);
    body["msg"] = toJsonString(message);
    return jsonReply(body, status);
}

ScriptedResponse restErrorReply(int status, const QString& code, const QString& message, const QString& details)
{
    json::object body;
    body["code"] = toJsonString(code);
    body["message"] = toJsonString(message);
    // Empty details are sent as null, not as an empty string.
    body["details"] = details.isEmpty() ? json::value() : json::value(toJsonString(details));
    body["hint"] = nullptr;
    return jsonReply(body, status);
}

std::optional<json::object> bodyObject(const RecordedRequest& request)
{
    // A blank body is sorted out first, so the parser is not asked to read it.
    if (request.body.trimmed().isEmpty()) return std::nullopt;
    try {
        json::value value = parseJson(request.body);
        if (value.is_object()) return std::move(value.get_object());
    } catch (const AppError&) {
        // A body that is not JSON reads as no body; the route answers 400.
    }
    return std::nullopt;
}


} // namespace tavelin::testing
