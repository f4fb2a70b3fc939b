/*
 * Maps a category's id and name to a two-key JSON object and back, with no check that either text
 * is filled.
 */
#include "app/content/records/media_category.h"

#include "app/content/decoding/record_json.h"

namespace tavelin {

MediaCategory MediaCategory::fromJson(const json::object& object)
{
    return MediaCategory{recordjson::text(object, "id"), recordjson::text(object, "name")};
}

json::object MediaCategory::toJson() const
{
    json::object object;
    object["id"] = toJsonString(id);
    object["name"] = toJsonString(name);
    return object;
}

} // namespace tavelin
