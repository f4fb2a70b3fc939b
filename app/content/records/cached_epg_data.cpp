/*
 * Turns a cached guide and its storage time into JSON and back, refusing with AppError an entry
 * whose guide is no object or whose time is out of range.
 */
#include "app/content/records/cached_epg_data.h"

#include "app/content/decoding/record_json.h"
#include "app/core/errors.h"

#include <cmath>

namespace tavelin {
namespace {

// 100,000,000 days of 86,400,000 ms. It lies below 2^53, so the cast to double in the range check
// is exact.
constexpr std::int64_t kEpochLimitMillis = 8640000000000000LL;

} // namespace

CachedEpgData CachedEpgData::fromJson(const json::object& object)
{
    const json::value* data = object.if_contains("epgData");
    if (!data || !data->is_object()) throw AppError(QStringLiteral("CachedEpgData: \"epgData\" is not an object"));
    CachedEpgData entry;
    entry.epgData = EpgData::fromJson(data->get_object());
    const std::optional<std::int64_t> millis = recordjson::optionalInteger(object, "cachedAt");
    // The raw value is checked beside the parsed one so that a number such as 1e300 is refused
    // even if it gave no integer; otherwise it would read as the epoch.
    const json::value* raw = object.if_contains("cachedAt");
    // A number too large for a whole millisecond count is out of range too.
    const bool outOfRange = (millis && (*millis > kEpochLimitMillis || *millis < -kEpochLimitMillis)) ||
        (raw && raw->is_number() && std::fabs(raw->to_number<double>()) > static_cast<double>(kEpochLimitMillis));
    if (outOfRange) throw AppError(QStringLiteral("CachedEpgData: \"cachedAt\" is out of range"));
    entry.cachedAt = Instant::fromMillisecondsSinceEpoch(millis.value_or(0), true);
    return entry;
}

json::object CachedEpgData::toJson() const
{
    json::object object;
    object["epgData"] = epgData.toJson();
    object["cachedAt"] = recordjson::timeValue(cachedAt);
    return object;
}

} // namespace tavelin
