/*
 * Converts guide entries and a channel's guide between records and stored JSON, and renders both
 * as log text. The guide handles its own fields and hands each entry to EpgProgram. Reading is
 * lenient: a field that cannot be read becomes empty, absent or false, and an unusable entry is
 * dropped.
 */
#include "app/content/records/epg_data.h"

#include "app/content/decoding/record_json.h"

#include <QStringList>

namespace tavelin {

using namespace recordjson;

namespace {

// An absent text and a text that reads "null" look the same here, so this form is for display and
// cannot be read back.
QString orNull(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }
QString orNull(const std::optional<Instant>& value) { return value ? value->toIso8601() : QStringLiteral("null"); }

} // namespace

QString EpgProgram::toString() const
{
    return QStringLiteral("EpgProgram(title: ") + orNull(title) + QStringLiteral(", startTime: ") + orNull(startTime)
        + QStringLiteral(", endTime: ") + orNull(endTime) + u')';
}

EpgProgram EpgProgram::fromJson(const json::object& object)
{
    // The values fill the fields by position, so this order must match the declaration of
    // EpgProgram; swapping the two texts or the two times would still compile.
    return EpgProgram{optionalText(object, "title"), optionalText(object, "description"), optionalTime(object, "startTime"),
        optionalTime(object, "endTime")};
}

json::object EpgProgram::toJson() const
{
    json::object object;
    object["title"] = textOrNull(title);
    object["description"] = textOrNull(description);
    object["startTime"] = timeOrNull(startTime);
    object["endTime"] = timeOrNull(endTime);
    return object;
}

QString EpgData::toString() const
{
    QStringList entries;
    for (const EpgProgram& program : programs) entries << program.toString();
    return QStringLiteral("EpgData(channelId: ") + channelId + QStringLiteral(", channelName: ") + channelName
        + QStringLiteral(", hasEpgData: ") + (hasEpgData ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(", programs: [") + entries.join(QStringLiteral(", ")) + QStringLiteral("])");
}

EpgData EpgData::fromJson(const json::object& object)
{
    EpgData data;
    data.channelId = text(object, "channelId");
    data.channelName = text(object, "channelName");
    // Only a real true counts: a stored "true" text is not trusted as data.
    const json::value* flag = object.if_contains("hasEpgData");
    data.hasEpgData = flag && flag->is_bool() && flag->get_bool();
    if (const json::value* programs = object.if_contains("programs"); programs && programs->is_array()) {
        // Items that are not objects are left out and the rest keep their order: an object, a null
        // and an object give two programmes.
        for (const json::value& item : programs->get_array()) {
            if (item.is_object()) data.programs.append(EpgProgram::fromJson(item.get_object()));
        }
    }
    return data;
}

json::object EpgData::toJson() const
{
    json::object object;
    object["channelId"] = toJsonString(channelId);
    object["channelName"] = toJsonString(channelName);
    // The flag is stored as it stands, not worked out from the list, so it can be true with no
    // programmes.
    object["hasEpgData"] = hasEpgData;
    json::array list;
    list.reserve(static_cast<std::size_t>(programs.size()));
    for (const EpgProgram& program : programs) list.push_back(program.toJson());
    object["programs"] = std::move(list);
    return object;
}

} // namespace tavelin
