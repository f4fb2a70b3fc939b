#pragma once

#include "app/core/json.h"
#include "platform/backend/backend_transport.h"
#include "tests/support/scripted_http_server.h"

#include <optional>

namespace tavelin::testing {

// Reply and request helpers shared by the parts of the stand-in.
ScriptedResponse jsonReply(const json::value& value, int status = 200);
// The auth service's error form: {"code": status, "error_code": code, "msg": message}.
ScriptedResponse authErrorReply(int status, const QString& code, const QString& message);
// The table interface's error form: {"code", "message", "details", "hint"}.
ScriptedResponse restErrorReply(int status, const QString& code, const QString& message, const QString& details = {});
// The request body as a JSON object; none when it is empty or not an object.
std::optional<json::object> bodyObject(const RecordedRequest& request);

} // namespace tavelin::testing
