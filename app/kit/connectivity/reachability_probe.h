#pragma once

#include "app/core/http_client.h"
#include "app/core/scheduler.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>

namespace tavelin {

// Asks the Tavelin service whether it answers: a HEAD request without
// headers to each target at once, 4 s each. The first response of any
// status decides "reachable"; only when every request failed is the answer
// "unreachable".
class ReachabilityProbe {
public:
    static constexpr Milliseconds kTimeout{4000};

    // The service's health and table addresses under the base address.
    static QStringList targetsFor(const QString& baseUrl);

    explicit ReachabilityProbe(QStringList targets, std::shared_ptr<Scheduler> scheduler = systemScheduler(), Milliseconds timeout = kTimeout);
    virtual ~ReachabilityProbe() = default;

    virtual QCoro::Task<bool> call();

    const QStringList& targets() const { return targets_; }

private:
    std::shared_ptr<HttpClient> http();

    QStringList targets_;
    std::shared_ptr<Scheduler> scheduler_;
    Milliseconds timeout_;
    std::shared_ptr<HttpClient> http_;
};

} // namespace tavelin
