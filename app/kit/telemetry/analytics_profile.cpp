/*
 * Turns usage events into updated profiles and converts profiles to and from their stored JSON.
 * Reading goes through small helpers that settle, kind by kind, whether an unexpected value is
 * replaced or throws. Event parameters are read more leniently: a value of the wrong kind counts
 * as 0 or as absent and does not throw. applyAnalyticsEvent changes a copy, and nothing here reads
 * or writes storage, so keeping the result is up to the caller.
 */
#include "app/kit/telemetry/analytics_profile.h"

#include "app/core/errors.h"

#include <cmath>

namespace tavelin {
namespace {

QString keyName(std::string_view key)
{
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

[[noreturn]] void wrongKind(std::string_view key, const char* expected)
{
    throw AppError(QStringLiteral("AnalyticsProfile: \"") + keyName(key) + QStringLiteral("\" is not ") + QString::fromUtf8(expected));
}

// Doubles are cut toward zero, so a stored 12.9 reads as 12 and -12.9 as -12. A bool, a text or a
// container throws with the key's name.
std::int64_t numberToWhole(const json::value& value, std::string_view key)
{
    if (value.is_int64()) return value.get_int64();
    if (value.is_uint64()) return static_cast<std::int64_t>(value.get_uint64());
    if (value.is_double()) return static_cast<std::int64_t>(std::trunc(value.get_double()));
    wrongKind(key, "a number");
}

std::int64_t optionalWhole(const json::object& object, std::string_view key, std::int64_t fallback)
{
    const json::value* value = object.if_contains(key);
    // An explicit null counts as missing; only a present value of another kind gets as far as
    // throwing.
    if (!value || value->is_null()) return fallback;
    return numberToWhole(*value, key);
}

QString optionalText(const json::object& object, std::string_view key, const QString& fallback)
{
    const json::value* value = object.if_contains(key);
    if (!value || value->is_null()) return fallback;
    if (!value->is_string()) wrongKind(key, "a text");
    return fromJsonString(value->get_string());
}

// More forgiving than the counters: a time that is a number, an empty text or an unparsable one
// gives `now` and does not throw, so a damaged date does not cost the rest of the profile.
Instant lenientTime(const json::object& object, std::string_view key, const Instant& now)
{
    const json::value* value = object.if_contains(key);
    if (value && value->is_string() && !value->get_string().empty()) {
        if (const auto parsed = Instant::parseIso8601(fromJsonString(value->get_string()))) {
            return parsed->toUtc();
        }
    }
    return now.toUtc();
}

QMap<QString, std::int64_t> counterMap(const json::object& object, std::string_view key)
{
    QMap<QString, std::int64_t> out;
    const json::value* value = object.if_contains(key);
    // Something other than an object gives an empty map, but a non-numeric entry inside an object
    // throws, and the message then names the map's key, not the entry's. A null entry is kept with
    // the count 0.
    if (!value || !value->is_object()) return out;
    for (const auto& entry : value->get_object()) {
        out.insert(fromJsonString(entry.key()), entry.value().is_null() ? 0 : numberToWhole(entry.value(), key));
    }
    return out;
}

json::object counterJson(const QMap<QString, std::int64_t>& counters)
{
    json::object out;
    for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
        out[toJsonString(it.key())] = it.value();
    }
    return out;
}

std::optional<QString> textParameter(const AnalyticsParams& parameters, const QString& name)
{
    // A missing name gives an invalid QVariant, so a missing parameter and one that is not text
    // both end as none.
    const QVariant value = parameters.value(name);
    if (value.typeId() == QMetaType::QString) return value.toString();
    return std::nullopt;
}

} // namespace

std::int64_t lenientAnalyticsInt(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Infinity and NaN have no whole value and converting them would be undefined behaviour,
        // so they are ruled out before the cast.
        return std::isfinite(number) ? static_cast<std::int64_t>(std::trunc(number)) : 0;
    }
    case QMetaType::QString: {
        bool ok = false;
        // The whole trimmed text must be an integer: " 42 " gives 42, while "4.5" and "42s" give
        // 0.
        const qlonglong parsed = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    default:
        // A missing parameter ends here as an invalid variant, and so does a bool: true counts as
        // 0, not 1.
        return 0;
    }
}

AnalyticsProfile AnalyticsProfile::created(const QString& anonId, const Instant& now)
{
    AnalyticsProfile profile;
    profile.anonId = anonId;
    profile.firstOpenAt = now.toUtc();
    profile.lastOpenAt = now.toUtc();
    return profile;
}

json::object AnalyticsProfile::toJson() const
{
    json::object out;
    out["schemaVersion"] = schemaVersion;
    out["anonId"] = toJsonString(anonId);
    out["firstOpenAt"] = toJsonString(firstOpenAt.toUtc().toIso8601());
    out["lastOpenAt"] = toJsonString(lastOpenAt.toUtc().toIso8601());
    out["appOpenCount"] = appOpenCount;
    out["totalWatchSeconds"] = totalWatchSeconds;
    out["meaningfulWatchCount"] = meaningfulWatchCount;
    out["watchSecondsByType"] = counterJson(watchSecondsByType);
    out["screenSecondsByName"] = counterJson(screenSecondsByName);
    out["searchCount"] = searchCount;
    out["favoriteToggleCount"] = favoriteToggleCount;
    out["iptvAccountCount"] = iptvAccountCount;
    return out;
}

AnalyticsProfile AnalyticsProfile::fromJson(const json::object& object, const Instant& now)
{
    AnalyticsProfile profile;
    profile.anonId = optionalText(object, "anonId", QString());
    profile.firstOpenAt = lenientTime(object, "firstOpenAt", now);
    profile.lastOpenAt = lenientTime(object, "lastOpenAt", now);
    profile.appOpenCount = optionalWhole(object, "appOpenCount", 0);
    profile.totalWatchSeconds = optionalWhole(object, "totalWatchSeconds", 0);
    profile.meaningfulWatchCount = optionalWhole(object, "meaningfulWatchCount", 0);
    profile.watchSecondsByType = counterMap(object, "watchSecondsByType");
    profile.screenSecondsByName = counterMap(object, "screenSecondsByName");
    profile.searchCount = optionalWhole(object, "searchCount", 0);
    profile.favoriteToggleCount = optionalWhole(object, "favoriteToggleCount", 0);
    profile.iptvAccountCount = optionalWhole(object, "iptvAccountCount", 0);
    // Taken as stored and not checked; applyAnalyticsEvent sets it back to 1 in the next profile
    // it returns.
    profile.schemaVersion = optionalWhole(object, "schemaVersion", 1);
    return profile;
}

AnalyticsProfile AnalyticsProfile::fromJson(const json::object& object)
{
    return fromJson(object, systemClock()->now());
}

std::optional<AnalyticsProfile> applyAnalyticsEvent(const AnalyticsProfile& profile, const QString& eventName,
    const AnalyticsParams& parameters, const Instant& now)
{
    AnalyticsProfile next = profile;
    // Every written profile is of the current schema.
    next.schemaVersion = 1;
    const auto intParam = [&](const char* name) { return lenientAnalyticsInt(parameters.value(QString::fromLatin1(name))); };

    if (eventName == QStringLiteral("app_open")) {
        next.appOpenCount += 1;
        next.lastOpenAt = now.toUtc();
    } else if (eventName == QStringLiteral("screen_time")) {
        const auto screen = textParameter(parameters, QStringLiteral("screen_name"));
        const std::int64_t seconds = intParam("seconds");
        // The check comes after the cut to a whole number, so 0.8 seconds has become 0 and stores
        // nothing. The seconds that pass are added to the screen's entry, which operator[] starts
        // at 0 for a new name.
        if (!screen || seconds <= 0) return std::nullopt;
        next.screenSecondsByName[*screen] += seconds;
    } else if (eventName == QStringLiteral("watch_heartbeat")) {
        const std::int64_t elapsed = intParam("elapsed_sec");
        if (elapsed <= 0) return std::nullopt;
        next.totalWatchSeconds += elapsed;
        // The type is optional and the total is not, so the sums by type can stay below the total:
        // 30 seconds with a type and 30 without give a total of 60 and 30 by type.
        if (const auto type = textParameter(parameters, QStringLiteral("content_type"))) {
            next.watchSecondsByType[*type] += elapsed;
        }
    } else if (eventName == QStringLiteral("watch_meaningful")) {
        next.meaningfulWatchCount += 1;
    } else if (eventName == QStringLiteral("search")) {
        next.searchCount += 1;
    } else if (eventName == QStringLiteral("favorite_toggle") || eventName == QStringLiteral("watch_later_toggle")) {
        next.favoriteToggleCount += 1;
    } else if (eventName == QStringLiteral("iptv_account_add") || eventName == QStringLiteral("iptv_account_select")
        || eventName == QStringLiteral("iptv_account_delete")) {
        const std::int64_t count = intParam("account_count");
        if (count < 0) return std::nullopt;
        // The parameter is the whole count and replaces the stored one: with 2 stored and 3 sent
        // the result is 3, not 5. The three events are handled alike, so adding and deleting need
        // no arithmetic here.
        next.iptvAccountCount = count;
    } else {
        // "app_first_open", which announceAnalyticsSession logs, ends here too: the profile keeps
        // no count for it.
        return std::nullopt;
    }
    return next;
}

} // namespace tavelin
