#pragma once

#include "app/content/decoding/json_decoder.h"

#include <QByteArrayView>

#include <functional>
#include <vector>

namespace tavelin {

// The objects of a reply as readObjectList reads them at "$", and the
// context that holds the reply's remarks.
struct JsonObjectListReply {
    JsonDecodeContext context;
    std::vector<JsonObjectItem> items;
};

// readObjectList at the root of a reply that is still bytes, keeping only
// the objects `wanted` accepts. A list is read one item at a time and never
// held whole: a reply of a million empty objects costs what its wanted
// objects cost, where a parse of the whole list would take tens of bytes per
// item. Every other reply (an object, a single value, text that is not JSON)
// is parsed whole. Either way the remarks are those of decodeWithDiagnostics
// with readObjectList, in the same order.
JsonObjectListReply readObjectListReply(QByteArrayView payload, const std::function<bool(const json::object&)>& wanted);

} // namespace tavelin
