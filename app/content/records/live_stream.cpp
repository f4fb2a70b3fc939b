/*
 * Converts live channels and the programmes attached to them between records and stored JSON, and
 * dumps them as text for logs. LiveStream reads its plain fields through the lenient record
 * readers and passes each nested programme object to TvProgrammeInfo. Optional fields are written
 * as null when absent, which keeps absent apart from empty. The two JSON methods of a type must
 * use the same keys, since a misspelt one would quietly read as missing.
 */
#include "app/content/records/live_stream.h"

#include "app/content/decoding/record_json.h"

namespace tavelin {

using namespace recordjson;

namespace {

QString orNull(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

// Only the clock is kept, without date or zone: an instant of 18:05 UTC shows as 20:05 where local
// time is UTC+2.
QString localClock(const Instant& time) { return time.toQDateTime().toLocalTime().toString(QStringLiteral("HH:mm")); }

} // namespace

QString TvProgrammeInfo::timeRange() const
{
    if (!startTime || !stopTime) return QStringLiteral("null");
    // A programme that runs past midnight reads like "23:30 - 00:15", as no date is shown.
    return localClock(*startTime) + QStringLiteral(" - ") + localClock(*stopTime);
}

QString TvProgrammeInfo::toString() const
{
    return QStringLiteral("TvProgrammeInfo(title: ") + orNull(title) + QStringLiteral(", timeRange: ") + timeRange()
        + QStringLiteral(", category: ") + orNull(category) + u')';
}

TvProgrammeInfo TvProgrammeInfo::fromJson(const json::object& object)
{
    TvProgrammeInfo info;
    info.title = optionalText(object, "title");
    info.description = optionalText(object, "description");
    info.category = optionalText(object, "category");
    info.genre = optionalText(object, "genre");
    info.startTime = optionalTime(object, "startTime");
    info.stopTime = optionalTime(object, "stopTime");
    info.language = optionalText(object, "language");
    info.rating = optionalText(object, "rating");
    return info;
}

json::object TvProgrammeInfo::toJson() const
{
    json::object object;
    object["title"] = textOrNull(title);
    object["description"] = textOrNull(description);
    object["category"] = textOrNull(category);
    object["genre"] = textOrNull(genre);
    object["startTime"] = timeOrNull(startTime);
    object["stopTime"] = timeOrNull(stopTime);
    object["language"] = textOrNull(language);
    object["rating"] = textOrNull(rating);
    return object;
}

namespace {

std::optional<TvProgrammeInfo> programmeOf(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(json::string_view(key.data(), key.size()));
    // An empty object still counts as a programme, one with every field absent; only a missing key
    // or a value that is no object gives none.
    if (!value || !value->is_object()) return std::nullopt;
    return TvProgrammeInfo::fromJson(value->get_object());
}

json::value programmeOrNull(const BoxedOptional<TvProgrammeInfo>& programme)
{
    return programme ? json::value(programme->toJson()) : json::value(nullptr);
}

} // namespace

LiveStream LiveStream::fromJson(const json::object& object)
{
    LiveStream stream;
    stream.name = text(object, "name");
    stream.url = text(object, "url");
    stream.iconUrl = optionalText(object, "iconUrl");
    // "0" is passed here again because assigning the result of text() replaces the field's
    // default; without it a missing key would leave an empty id.
    stream.categoryId = text(object, "categoryId", QStringLiteral("0"));
    stream.streamId = optionalText(object, "streamId");
    stream.tvArchive = optionalInteger(object, "tvArchive");
    stream.tvArchiveDuration = optionalInteger(object, "tvArchiveDuration");
    stream.displayName = optionalText(object, "displayName");
    stream.channelId = optionalText(object, "channelId");
    stream.currentProgramme = programmeOf(object, "currentProgramme");
    stream.nextProgramme = programmeOf(object, "nextProgramme");
    if (const json::value* today = object.if_contains("todayProgrammes"); today && today->is_array()) {
        // Filled only when the stored value is an array, so an empty array gives an empty list
        // while null or a missing key leaves the field absent.
        QList<TvProgrammeInfo> programmes;
        for (const json::value& item : today->get_array()) {
            if (item.is_object()) programmes.append(TvProgrammeInfo::fromJson(item.get_object()));
        }
        stream.todayProgrammes = std::move(programmes);
    }
    stream.description = optionalText(object, "description");
    stream.language = optionalText(object, "language");
    if (const json::value* headers = object.if_contains("httpHeaders"); headers && headers->is_object()) {
        OrderedTextMap map;
        for (const auto& member : headers->get_object()) {
            // A null header value becomes an empty text so the header stays listed, and a number
            // such as 1 becomes "1".
            map.insertOrAssign(fromJsonString(member.key()), valueText(member.value()).value_or(QString()));
        }
        stream.httpHeaders = std::move(map);
    }
    if (const json::value* ids = object.if_contains("categoryIds"); ids && ids->is_array()) {
        for (const json::value& item : ids->get_array()) {
            // Unlike a null header value, a null id is dropped: [5, null, "7"] gives "5" and "7".
            if (auto id = valueText(item)) stream.categoryIds.append(*id);
        }
    }
    return stream;
}

json::object LiveStream::toJson() const
{
    json::object object;
    object["name"] = toJsonString(name);
    object["url"] = toJsonString(url);
    object["iconUrl"] = textOrNull(iconUrl);
    object["categoryId"] = toJsonString(categoryId);
    object["streamId"] = textOrNull(streamId);
    object["tvArchive"] = integerOrNull(tvArchive);
    object["tvArchiveDuration"] = integerOrNull(tvArchiveDuration);
    object["displayName"] = textOrNull(displayName);
    object["channelId"] = textOrNull(channelId);
    object["currentProgramme"] = programmeOrNull(currentProgramme);
    object["nextProgramme"] = programmeOrNull(nextProgramme);
    if (todayProgrammes) {
        json::array list;
        for (const TvProgrammeInfo& programme : *todayProgrammes) list.push_back(programme.toJson());
        object["todayProgrammes"] = std::move(list);
    } else {
        // Null rather than an empty array, so that reading back gives an absent list again. The
        // headers below follow the same rule.
        object["todayProgrammes"] = nullptr;
    }
    object["description"] = textOrNull(description);
    object["language"] = textOrNull(language);
    if (httpHeaders) {
        json::object headers;
        for (const auto& [headerName, value] : *httpHeaders) {
            // Held in a local because the view on the next line takes both its pointer and its
            // size and owns no bytes itself.
            const QByteArray key = headerName.toUtf8();
            headers[json::string_view(key.constData(), static_cast<std::size_t>(key.size()))] = toJsonString(value);
        }
        object["httpHeaders"] = std::move(headers);
    } else {
        object["httpHeaders"] = nullptr;
    }
    // Written as an array even when empty; the field is not optional, so missing and empty both
    // read back as an empty list.
    json::array ids;
    for (const QString& id : categoryIds) ids.push_back(toJsonString(id));
    object["categoryIds"] = std::move(ids);
    return object;
}

QString LiveStream::toString() const
{
    QStringList lines;
    lines << QStringLiteral("LiveStream: ") + name << QStringLiteral("  URL: ") + url << QStringLiteral("  Category: ") + categoryId
          << QStringLiteral("  Stream ID: ") + orNull(streamId);
    // The guide block hangs on the channel id alone: without one, programmes and language that are
    // present are left out of the dump. The programme count shows 0 for an absent list as well as
    // for an empty one.
    if (channelId) {
        lines << QStringLiteral("  TV Guide Data:") << QStringLiteral("    Channel ID: ") + *channelId
              << QStringLiteral("    Display Name: ") + orNull(displayName)
              << QStringLiteral("    Current: ")
                + (currentProgramme ? orNull(currentProgramme->title) + QStringLiteral("  (") + currentProgramme->timeRange() + u')'
                                    : QStringLiteral("null"))
              << QStringLiteral("    Next: ")
                + (nextProgramme ? orNull(nextProgramme->title) + QStringLiteral(" (") + nextProgramme->timeRange() + u')'
                                 : QStringLiteral("null"))
              << QStringLiteral("    Today Programmes: ") + QString::number(todayProgrammes ? todayProgrammes->size() : 0)
              << QStringLiteral("    Language: ") + orNull(language);
    }
    return lines.join(u'\n');
}

} // namespace tavelin
