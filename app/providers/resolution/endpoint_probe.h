#pragma once

#include "app/core/clock.h"
#include "app/core/http_client.h"
#include "app/core/instant.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

enum class XtreamProbeOutcome { ok, badAuth, unreachable };

// What one candidate origin said about the credentials.
struct XtreamProbeAnswer {
    XtreamProbeOutcome outcome = XtreamProbeOutcome::unreachable;
    std::optional<QString> status;
    std::optional<Instant> expiry;

    bool operator==(const XtreamProbeAnswer&) const = default;
};

struct EndpointProbeResult {
    // The working origin, when one accepted the credentials.
    std::optional<QString> baseUrl;
    // Some candidate answered as a panel (even one that refused the login).
    bool reachedPanel = false;
    std::optional<QString> status;
    std::optional<Instant> expiresAt;

    // A status other than empty, "active" or "unknown", or an expiry that is
    // not after `now`.
    bool isInactive(const Instant& now) const;
};

// Finds the origin of a panel that accepts the credentials by asking
// player_api.php on each candidate, three at a time. Keeps no state between
// searches.
class EndpointProbe {
public:
    static constexpr Milliseconds kProbeTimeout{7000};
    static constexpr Milliseconds kSearchDeadline{24000};
    static constexpr int kBatchSize = 3;

    explicit EndpointProbe(std::shared_ptr<Clock> clock = systemClock(), std::shared_ptr<Scheduler> scheduler = systemScheduler());

    QCoro::Task<EndpointProbeResult> findWorkingBase(QString password, QString url, QString username);
    // Never raises: every error is `unreachable`.
    QCoro::Task<XtreamProbeAnswer> probe(QString candidate, QString username, QString password);

private:
    std::shared_ptr<Clock> clock_;
    HttpClient http_;
};

} // namespace tavelin
