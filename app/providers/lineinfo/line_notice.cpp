#include "app/providers/lineinfo/line_notice.h"

namespace tavelin {
namespace {

constexpr std::int64_t kSoonDays = 7;

} // namespace

std::optional<LineNotice> computeLineNotice(const ServerInfo& info, const Instant& now)
{
    if (!info.isActive()) return LineNotice{LineNoticeKind::expired, 0};
    const std::optional<Instant> expiry = info.expiresAt();
    if (!expiry) return std::nullopt;
    if (!expiry->isAfter(now)) return LineNotice{LineNoticeKind::expired, 0};
    const std::int64_t days = daysLeft(*expiry, now);
    if (days < 1) return LineNotice{LineNoticeKind::expiresToday, 0};
    if (days <= kSoonDays) return LineNotice{LineNoticeKind::expiresSoon, static_cast<int>(days)};
    return std::nullopt;
}

} // namespace tavelin
