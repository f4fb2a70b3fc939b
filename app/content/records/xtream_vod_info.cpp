/*
 * Reads the reply for one film into XtreamVodInfo and writes such a record out again as a key map.
 * fromJson requires both parts to be objects, then fills them field by field with two kinds of
 * helper: strict ones throw AppError and so give up the whole reply, loose ones turn an unreadable
 * value into an absent one. Choosing a helper for a field therefore decides whether a bad value
 * costs the field or the film. normalizeReleaseDate stands apart: fromJson does not apply it to
 * the dates it reads.
 */
#include "app/content/records/xtream_vod_info.h"

#include "app/content/decoding/json_scalars.h"
#include "app/content/decoding/record_json.h"
#include "app/core/errors.h"

#include <QRegularExpression>

#include <cmath>

namespace tavelin {
namespace {

using recordjson::integerOrNull;
using recordjson::isoTimeOrNull;
using recordjson::realOrNull;
using recordjson::textListOrNull;
using recordjson::textOrNull;

// Folds a missing key and a JSON null into one nullptr, so callers test once. An empty text, 0 and
// false still count as present. The pointer leads into the object and is valid only while that
// object lives unchanged.
const json::value* present(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(json::string_view(key.data(), key.size()));
    return value && !value->is_null() ? value : nullptr;
}

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }

// Only a missing or null value is absent here. An empty text is kept as such, and a number is
// refused: "year": 2020 throws, "year": "2020" is read.
std::optional<QString> strictText(const json::object& object, std::string_view key)
{
    const json::value* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw AppError(u'"' + keyText(key) + QStringLiteral("\" is not a text"));
    return fromJsonString(value->get_string());
}

// A number truncated toward zero or a text holding a decimal integer; anything else is absent.
std::optional<std::int64_t> looseInteger(const json::value& value)
{
    if (value.is_int64()) return value.get_int64();
    // Checked before the cast: 9223372036854775808 is one above the largest signed value and
    // becomes absent instead of negative.
    if (value.is_uint64()) {
        const auto number = value.get_uint64();
        return number <= static_cast<std::uint64_t>(INT64_MAX) ? std::optional<std::int64_t>(static_cast<std::int64_t>(number)) : std::nullopt;
    }
    if (value.is_double()) {
        // The range check has to come first, since converting a double that does not fit the
        // integer type is undefined. 7.9 gives 7 and -7.9 gives -7.
        const double number = value.get_double();
        return fitsInt64(number) ? std::optional<std::int64_t>(static_cast<std::int64_t>(std::trunc(number))) : std::nullopt;
    }
    if (value.is_string()) return parseDecimalInteger(trimBlanks(asStdView(value.get_string())));
    return std::nullopt;
}

// A missing key, a null and an unreadable value all give the same result, so a caller cannot tell
// them apart.
std::optional<std::int64_t> looseInteger(const json::object& object, std::string_view key)
{
    const json::value* value = present(object, key);
    return value ? looseInteger(*value) : std::nullopt;
}

// Takes each of the three JSON number kinds as well as a number written as text. A boolean, list
// or object is absent rather than an error.
std::optional<double> looseReal(const json::object& object, std::string_view key)
{
    const json::value* value = present(object, key);
    if (!value) return std::nullopt;
    if (value->is_number()) return value->to_number<double>();
    if (value->is_string()) return parseDecimalNumber(trimBlanks(asStdView(value->get_string())));
    return std::nullopt;
}

// Seconds since 1970 as a number or a non-empty text holding an integer.
std::optional<Instant> epochSeconds(const json::object& object, std::string_view key)
{
    const json::value* value = present(object, key);
    if (!value) return std::nullopt;
    if (value->is_string() && value->get_string().empty()) return std::nullopt;
    const std::optional<std::int64_t> seconds = looseInteger(*value);
    // Beyond this a time is not representable; such a value is treated as absent.
    constexpr std::int64_t kLimitSeconds = 8640000000000LL;
    // Both limits are themselves allowed. The check also guards the multiplication below: at most
    // 8640000000000 * 1000 = 8640000000000000 milliseconds, well inside 64 bits.
    if (!seconds || *seconds > kLimitSeconds || *seconds < -kLimitSeconds) return std::nullopt;
    return Instant::fromMillisecondsSinceEpoch(*seconds * 1000, true);
}

// Strict twice over: a value that is not a text throws in strictText, and a text that does not
// parse throws here with the text in the message. Only a missing or null date is absent.
std::optional<Instant> isoDate(const json::object& object, std::string_view key)
{
    const std::optional<QString> text = strictText(object, key);
    if (!text) return std::nullopt;
    const std::optional<Instant> parsed = Instant::parseIso8601(*text);
    if (!parsed) throw AppError(u'"' + keyText(key) + QStringLiteral("\" is not an ISO-8601 date: ") + *text);
    return parsed;
}

// A value without a scalar text form, such as a nested object, is kept as its serialized JSON
// instead of being dropped.
QString valueTextForm(const json::value& value)
{
    if (auto scalar = jsonScalarText(value)) return *scalar;
    return QString::fromStdString(json::serialize(value));
}

// A single value counts as a list of one, and nulls inside a list are skipped: ["a", null, "b"]
// gives two texts. A missing or null value is absent, while [] gives an empty list.
std::optional<QStringList> textList(const json::object& object, std::string_view key)
{
    const json::value* value = present(object, key);
    if (!value) return std::nullopt;
    QStringList out;
    if (value->is_array()) {
        for (const json::value& item : value->get_array()) {
            if (!item.is_null()) out.append(valueTextForm(item));
        }
    } else {
        out.append(valueTextForm(*value));
    }
    return out;
}

// Elements that looseInteger cannot read are skipped, so positions may shift: [1, "2", null] gives
// 1 and 2, and a bare 5 gives a list of one. A lone unreadable value gives an empty list, not an
// absent one.
std::optional<QList<std::int64_t>> integerList(const json::object& object, std::string_view key)
{
    const json::value* value = present(object, key);
    if (!value) return std::nullopt;
    QList<std::int64_t> out;
    if (value->is_array()) {
        for (const json::value& item : value->get_array()) {
            if (const auto id = looseInteger(item)) out.append(*id);
        }
    } else if (const auto id = looseInteger(*value)) {
        out.append(*id);
    }
    return out;
}

// Does not go through present(), as missing, null and wrongly typed values all have to throw here.
// The result refers into root and is not a copy.
const json::object& requireObject(const json::object& root, std::string_view key)
{
    const json::value* value = root.if_contains(json::string_view(key.data(), key.size()));
    if (!value || !value->is_object()) throw AppError(u'"' + keyText(key) + QStringLiteral("\" is not an object"));
    return value->get_object();
}

XtreamMovieData readMovieData(const json::object& data)
{
    XtreamMovieData out;
    out.stream_id = looseInteger(data, "stream_id");
    out.name = strictText(data, "name");
    out.title = strictText(data, "title");
    out.year = strictText(data, "year");
    out.added = epochSeconds(data, "added");
    out.category_id = looseInteger(data, "category_id");
    out.category_ids = integerList(data, "category_ids");
    // The one field of this part that must be there: a missing key or a null throws too, unlike in
    // strictText. An empty text passes.
    const json::value* extension = data.if_contains("container_extension");
    if (!extension || !extension->is_string()) throw AppError(QStringLiteral("\"container_extension\" is not a text"));
    out.container_extension = fromJsonString(extension->get_string());
    out.custom_sid = strictText(data, "custom_sid");
    out.direct_source = strictText(data, "direct_source");
    return out;
}

XtreamVodInfoDetails readDetails(const json::object& info)
{
    XtreamVodInfoDetails out;
    out.kinopoisk_url = strictText(info, "kinopoisk_url");
    out.tmdb_id = looseInteger(info, "tmdb_id");
    out.name = strictText(info, "name");
    out.o_name = strictText(info, "o_name");
    out.cover_big = strictText(info, "cover_big");
    out.movie_image = strictText(info, "movie_image");
    out.release_date = isoDate(info, "release_date");
    out.episode_run_time = looseInteger(info, "episode_run_time");
    out.youtube_trailer = strictText(info, "youtube_trailer");
    out.director = strictText(info, "director");
    out.actors = strictText(info, "actors");
    out.cast = strictText(info, "cast");
    out.description = strictText(info, "description");
    out.plot = strictText(info, "plot");
    out.age = strictText(info, "age");
    out.mpaa_rating = strictText(info, "mpaa_rating");
    out.rating_count_kinopoisk = looseInteger(info, "rating_count_kinopoisk");
    out.country = strictText(info, "country");
    out.genre = strictText(info, "genre");
    out.backdrop_path = textList(info, "backdrop_path");
    out.duration_secs = looseInteger(info, "duration_secs");
    out.duration = strictText(info, "duration");
    out.bitrate = looseInteger(info, "bitrate");
    out.rating = looseReal(info, "rating");
    // A key of its own beside "release_date". Both are read strictly, so an unreadable date under
    // either one refuses the reply.
    out.releasedate = isoDate(info, "releasedate");
    // The list is copied as it stands; its elements are neither checked nor converted.
    if (const json::value* subtitles = present(info, "subtitles")) {
        if (!subtitles->is_array()) throw AppError(QStringLiteral("\"subtitles\" is not a list"));
        out.subtitles = subtitles->get_array();
    }
    return out;
}

// Reads an optional sign and the digits after it, stopping at the first other character:
// "2019-05-01" gives 2019 and "-0044-03-15" gives -44.
std::optional<std::int64_t> leadingYear(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::int64_t year = 0;
    // Set after the sign, so that a sign with no digit behind it counts as no year.
    const qsizetype start = i;
    while (i < text.size() && text[i].isDigit() && i - start < 6) year = year * 10 + (text[i++].unicode() - u'0');
    if (i == start) return std::nullopt;
    return negative ? -year : year;
}

} // namespace

// The record is built in a local, so when a reader throws the caller gets no partly filled one.
// "info" is read first, and its errors hide those in "movie_data".
XtreamVodInfo XtreamVodInfo::fromJson(const json::object& object)
{
    XtreamVodInfo out;
    out.info = readDetails(requireObject(object, "info"));
    out.movie_data = readMovieData(requireObject(object, "movie_data"));
    return out;
}

json::object XtreamMovieData::toKeyMap() const
{
    json::object map;
    map["stream_id"] = integerOrNull(stream_id);
    map["name"] = textOrNull(name);
    map["title"] = textOrNull(title);
    map["year"] = textOrNull(year);
    // Read as seconds since 1970 but written as a time text, so the map does not have the reply's
    // own form.
    map["added"] = isoTimeOrNull(added);
    map["category_id"] = integerOrNull(category_id);
    // Keeps the difference integerList makes: an absent list becomes null, an empty one [].
    if (category_ids) {
        json::array ids;
        for (const std::int64_t id : *category_ids) ids.push_back(id);
        map["category_ids"] = std::move(ids);
    } else {
        map["category_ids"] = nullptr;
    }
    map["container_extension"] = toJsonString(container_extension);
    map["custom_sid"] = textOrNull(custom_sid);
    map["direct_source"] = textOrNull(direct_source);
    return map;
}

// Every field gets its key, with null for an absent value, so the set of keys does not depend on
// the reply. A new field has to be added both here and in readDetails.
json::object XtreamVodInfoDetails::toKeyMap() const
{
    json::object map;
    map["kinopoisk_url"] = textOrNull(kinopoisk_url);
    map["tmdb_id"] = integerOrNull(tmdb_id);
    map["name"] = textOrNull(name);
    map["o_name"] = textOrNull(o_name);
    map["cover_big"] = textOrNull(cover_big);
    map["movie_image"] = textOrNull(movie_image);
    map["release_date"] = isoTimeOrNull(release_date);
    map["episode_run_time"] = integerOrNull(episode_run_time);
    map["youtube_trailer"] = textOrNull(youtube_trailer);
    map["director"] = textOrNull(director);
    map["actors"] = textOrNull(actors);
    map["cast"] = textOrNull(cast);
    map["description"] = textOrNull(description);
    map["plot"] = textOrNull(plot);
    map["age"] = textOrNull(age);
    map["mpaa_rating"] = textOrNull(mpaa_rating);
    map["rating_count_kinopoisk"] = integerOrNull(rating_count_kinopoisk);
    map["country"] = textOrNull(country);
    map["genre"] = textOrNull(genre);
    map["backdrop_path"] = textListOrNull(backdrop_path);
    map["duration_secs"] = integerOrNull(duration_secs);
    map["duration"] = textOrNull(duration);
    map["bitrate"] = integerOrNull(bitrate);
    map["rating"] = realOrNull(rating);
    map["releasedate"] = isoTimeOrNull(releasedate);
    map["subtitles"] = subtitles ? json::value(*subtitles) : json::value(nullptr);
    return map;
}

json::object XtreamVodInfo::toKeyMap() const
{
    json::object map;
    map["info"] = info.toKeyMap();
    map["movie_data"] = movie_data.toKeyMap();
    return map;
}

std::optional<QString> normalizeReleaseDate(const json::value& value)
{
    if (!value.is_string()) return std::nullopt;
    const QString trimmed = fromJsonString(value.get_string()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (Instant::parseIso8601(trimmed)) {
        const std::optional<std::int64_t> year = leadingYear(trimmed);
        // A date that parses but lies in year 1 or before gives none at once: "0001-01-01" must
        // not reach the year fallback below.
        if (year && *year > 1) return trimmed;
        return std::nullopt;
    }
    // Reached only by texts that are not ISO-8601. "1999 (USA)" becomes "1999-01-01"; "05/2010"
    // gives none because the four digits must come first.
    static const QRegularExpression fourDigits(QStringLiteral("^([0-9]{4})"));
    const QRegularExpressionMatch match = fourDigits.match(trimmed);
    if (match.hasMatch() && match.captured(1).toInt() > 1) return match.captured(1) + QStringLiteral("-01-01");
    return std::nullopt;
}

} // namespace tavelin
