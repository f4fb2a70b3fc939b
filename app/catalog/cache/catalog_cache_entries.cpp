/*
 * Turns catalogue records into the JSON envelopes of the cache and back. The four toJson methods
 * share one builder, and the four fromJson methods share the helpers that fetch the record object,
 * the account text and the time. A missing record object or an out-of-range time leaves a reader
 * as AppError, so no partly filled entry results. Times are written through storedMillis, so an
 * entry that is written and read again carries whole milliseconds.
 */
#include "app/catalog/cache/catalog_cache_entries.h"

#include "app/content/decoding/json_scalars.h"
#include "app/content/decoding/record_json.h"
#include "app/core/clock.h"
#include "app/core/errors.h"

#include <cmath>

namespace tavelin {
namespace {

// The limit applies on both sides of the epoch. It is below 2^53, so its conversion to double in
// the checks below is exact, and times 1000 it is 8.64e18, which still fits a signed 64-bit count
// of microseconds.
constexpr std::int64_t kEpochLimitMillis = 8640000000000000LL;

// The result refers into `entry`, so it is valid only while that object lives unchanged. A null or
// a value of another type counts as missing.
const json::object& recordObject(const json::object& entry, std::string_view key)
{
    const json::value* value = entry.if_contains(json::string_view(key.data(), key.size()));
    if (!value || !value->is_object()) {
        throw AppError(QStringLiteral("Cached entry has no \"") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))
            + QStringLiteral("\" object"));
    }
    return value->get_object();
}

QString accountIdOf(const json::object& entry) { return recordjson::text(entry, "accountId"); }

// The stored time, or `fallback` when absent or unreadable; beyond the
// representable range the entry is refused.
Instant cachedAtOf(const json::object& entry, const Instant& fallback)
{
    const json::value* value = entry.if_contains("cachedAt");
    if (!value || value->is_null()) return fallback;
    std::optional<std::int64_t> millis;
    if (value->is_int64()) {
        millis = value->get_int64();
    } else if (value->is_uint64()) {
        // Checked before the cast, since a value above the signed 64-bit maximum would turn
        // negative.
        if (value->get_uint64() > static_cast<std::uint64_t>(kEpochLimitMillis)) throw AppError(QStringLiteral("Cached time out of range"));
        millis = static_cast<std::int64_t>(value->get_uint64());
    } else if (value->is_double()) {
        // Drops the fraction towards zero: 1500.9 gives 1500 and -1.5 gives -1. NaN and infinity
        // pass through trunc, and converting them or a too large double to an integer is
        // undefined, so the check stands before the cast.
        const double number = std::trunc(value->get_double());
        if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(kEpochLimitMillis)) {
            throw AppError(QStringLiteral("Cached time out of range"));
        }
        millis = static_cast<std::int64_t>(number);
    } else if (const std::optional<QString> text = recordjson::valueText(*value)) {
        const QByteArray bytes = text->toUtf8();
        millis = parseDecimalInteger(trimBlanks(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
        if (!millis) {
            // A number too long for 64 bits is out of range rather than unreadable.
            const auto number = parseDecimalNumber(trimBlanks(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
            // This second parse only decides between refusing and falling back: a number it finds
            // within the limit leaves `millis` empty, and the fallback is used.
            if (number && std::fabs(*number) > static_cast<double>(kEpochLimitMillis)) throw AppError(QStringLiteral("Cached time out of range"));
        }
    }
    if (!millis) return fallback;
    if (*millis > kEpochLimitMillis || *millis < -kEpochLimitMillis) throw AppError(QStringLiteral("Cached time out of range"));
    return Instant::fromMillisecondsSinceEpoch(*millis, true);
}

// Evaluated before cachedAtOf runs, so without `readAt` the clock is asked even for an entry that
// holds its own time. Passing one `readAt` for a whole list avoids this and gives its entries the
// same fallback.
Instant readTime(const std::optional<Instant>& readAt) { return readAt ? *readAt : systemClock()->now(); }

// `recordKey` must be the name that the matching fromJson passes to recordObject, or the entry
// cannot be read back.
json::object envelope(const char* recordKey, json::object record, const QString& accountId, const Instant& cachedAt)
{
    json::object entry;
    entry[recordKey] = std::move(record);
    entry["accountId"] = toJsonString(accountId);
    entry["cachedAt"] = storedMillis(cachedAt);
    return entry;
}

CategoryType categoryTypeOf(const json::object& entry)
{
    const std::optional<QString> name = recordjson::optionalText(entry, "type");
    // An empty optional equals no name, so an entry without a type falls through to movie.
    if (name == categoryTypeName(CategoryType::series)) return CategoryType::series;
    if (name == categoryTypeName(CategoryType::live)) return CategoryType::live;
    return CategoryType::movie;
}

} // namespace

std::int64_t storedMillis(const Instant& time)
{
    const std::int64_t micros = time.microsecondsSinceEpoch();
    // Integer division rounds towards zero, so negative times are negated and rounded up first:
    // -1500 gives -(2499 / 1000) = -2, where plain division would give -1.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

QString entryText(const json::object& entry)
{
    const std::string text = json::serialize(entry);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

CachedMovie CachedMovie::fromJson(const json::object& object, std::optional<Instant> readAt)
{
    const json::object& record = recordObject(object, "movie");
    return CachedMovie{Movie::fromJson(record), accountIdOf(object), cachedAtOf(object, readTime(readAt))};
}

json::object CachedMovie::toJson() const { return envelope("movie", movie.toJson(), accountId, cachedAt); }

CachedSeries CachedSeries::fromJson(const json::object& object, std::optional<Instant> readAt)
{
    const json::object& record = recordObject(object, "series");
    return CachedSeries{Series::fromJson(record), accountIdOf(object), cachedAtOf(object, readTime(readAt))};
}

json::object CachedSeries::toJson() const { return envelope("series", series.toJson(), accountId, cachedAt); }

CachedLiveStream CachedLiveStream::fromJson(const json::object& object, std::optional<Instant> readAt)
{
    const json::object& record = recordObject(object, "liveStream");
    return CachedLiveStream{LiveStream::fromJson(record), accountIdOf(object), cachedAtOf(object, readTime(readAt))};
}

json::object CachedLiveStream::toJson() const { return envelope("liveStream", liveStream.toJson(), accountId, cachedAt); }

CachedMediaCategory CachedMediaCategory::fromJson(const json::object& object, std::optional<Instant> readAt)
{
    const json::object& record = recordObject(object, "category");
    return CachedMediaCategory{MediaCategory::fromJson(record), accountIdOf(object), cachedAtOf(object, readTime(readAt)), categoryTypeOf(object)};
}

json::object CachedMediaCategory::toJson() const
{
    json::object entry = envelope("category", category.toJson(), accountId, cachedAt);
    // Written with the same categoryTypeName that categoryTypeOf compares against, so the two
    // spellings cannot drift apart.
    entry["type"] = toJsonString(categoryTypeName(type));
    return entry;
}


} // namespace tavelin
