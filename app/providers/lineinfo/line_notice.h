#pragma once

#include "app/core/instant.h"
#include "app/providers/lineinfo/server_info.h"

#include <optional>

namespace tavelin {

enum class LineNoticeKind { expiresSoon, expiresToday, expired };

struct LineNotice {
    LineNoticeKind kind = LineNoticeKind::expired;
    // Whole local days to the expiry; 0 for expiresToday and expired.
    int daysLeft = 0;

    bool operator==(const LineNotice&) const = default;
};

// The notice a line deserves at `now`: expired (status or date), expiring
// today, or expiring within seven days; none otherwise.
std::optional<LineNotice> computeLineNotice(const ServerInfo& info, const Instant& now);

} // namespace tavelin
