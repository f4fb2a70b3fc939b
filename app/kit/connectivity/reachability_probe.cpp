#include "app/kit/connectivity/reachability_probe.h"

#include "app/core/completion.h"
#include "app/core/detached_task.h"

namespace tavelin {
namespace {

struct Race {
    int outstanding = 0;
    bool reachable = false;
    std::shared_ptr<Completion> decided = std::make_shared<Completion>();
};

QCoro::Task<> probeOne(std::shared_ptr<HttpClient> http, QString target, Milliseconds timeout, std::shared_ptr<Race> race)
{
    HttpRequest request;
    request.url = QUrl(target);
    request.method = "HEAD";
    request.timeout = timeout;
    request.followRedirects = false;
    // The status decides at once. The reply is left to end by itself (a
    // HEAD reply has no body): aborted from its own head signal, Qt fails
    // it a second time when its end, already under way, arrives.
    bool answered = false;
    std::function<void(const HttpResponse&)> onHead = [&answered, race](const HttpResponse&) {
        answered = true;
        race->reachable = true;
        race->decided->complete();
    };
    try {
        auto streaming = http->stream(std::move(request), std::move(onHead), {});
        co_await streaming;
        answered = true;
    } catch (...) {
        // A transport error or the time-out counts against this target only.
    }
    if (answered) race->reachable = true;
    if (answered || --race->outstanding == 0) race->decided->complete();
}

} // namespace

QStringList ReachabilityProbe::targetsFor(const QString& baseUrl)
{
    QString base = baseUrl;
    while (base.endsWith(u'/')) base.chop(1);
    if (base.isEmpty()) return {};
    return {base + QStringLiteral("/auth/v1/health"), base + QStringLiteral("/rest/v1/")};
}

ReachabilityProbe::ReachabilityProbe(QStringList targets, std::shared_ptr<Scheduler> scheduler, Milliseconds timeout)
    : targets_(std::move(targets)), scheduler_(std::move(scheduler)), timeout_(timeout)
{
}

std::shared_ptr<HttpClient> ReachabilityProbe::http()
{
    if (!http_) http_ = std::make_shared<HttpClient>(scheduler_);
    return http_;
}

QCoro::Task<bool> ReachabilityProbe::call()
{
    if (targets_.isEmpty()) co_return true;
    auto race = std::make_shared<Race>();
    race->outstanding = static_cast<int>(targets_.size());
    for (const QString& target : targets_) {
        // The slower requests run to their own end; the race ignores them.
        startDetached(probeOne(http(), target, timeout_, race));
    }
    auto waiter = Completion::waitFor(race->decided);
    co_await waiter;
    co_return race->reachable;
}

} // namespace tavelin
