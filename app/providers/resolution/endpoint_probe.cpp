/*
 * Tries the candidate origins of a panel in batches and reports the first one that accepts the
 * login. Each probe sends one request, and its reply is sorted into ok, badAuth or unreachable.
 * Only ok ends the search early; badAuth is remembered, so that a refused login can be told from a
 * panel that was not found. The status and expiry read from the accepting reply are judged later,
 * against a time the caller supplies.
 */
#include "app/providers/resolution/endpoint_probe.h"

#include "app/core/json.h"
#include "app/core/uri.h"
#include "app/core/when_all.h"
#include "app/providers/resolution/xtream_base_candidates.h"
#include "app/providers/xtream/xtream_http_client.h"

#include <vector>

namespace tavelin {
namespace {

// An account reply is a few hundred bytes; anything far larger is not one.
constexpr qint64 kProbeReplyCap = 1024 * 1024;

// Accepts true, the number 1 in any JSON number form, or exactly the text "1". Everything else
// counts as a refusal, including the text "true".
bool isAuthorised(const json::value& auth)
{
    if (auth.is_bool()) return auth.get_bool();
    if (auth.is_int64()) return auth.get_int64() == 1;
    if (auth.is_uint64()) return auth.get_uint64() == 1;
    if (auth.is_double()) return auth.get_double() == 1.0;
    if (auth.is_string()) return auth.get_string() == "1";
    return false;
}

// Reads seconds since the epoch from a number or a text, so 1700000000 and "1700000000" give the
// same instant. Zero, negative and unreadable values give none, which isInactive takes as a line
// without an expiry.
std::optional<Instant> expiryOf(const json::value* value)
{
    if (!value) return std::nullopt;
    std::optional<std::int64_t> seconds;
    if (value->is_int64()) seconds = value->get_int64();
    else if (value->is_uint64()) seconds = static_cast<std::int64_t>(std::min<std::uint64_t>(value->get_uint64(), INT64_MAX / 1000000));
    else if (value->is_double()) {
        const double real = value->get_double();
        // The range is tested before the cast because converting a double that does not fit the
        // integer type is undefined; NaN fails the test as well. A fraction is cut off.
        if (real > 0 && real < static_cast<double>(INT64_MAX / 1000000)) seconds = static_cast<std::int64_t>(real);
    } else if (value->is_string()) {
        bool ok = false;
        const qlonglong parsed = fromJsonString(value->get_string()).trimmed().toLongLong(&ok, 10);
        if (ok) seconds = parsed;
    }
    // The upper bound keeps the multiplication into microseconds below within 64 bits.
    if (!seconds || *seconds <= 0 || *seconds > INT64_MAX / 1000000) return std::nullopt;
    return Instant::fromMicrosecondsSinceEpoch(*seconds * 1000000);
}

// A reply counts as coming from a panel once it is a JSON object holding a "user_info" object;
// before that point every exit is the default answer, unreachable. After it, a missing "auth" is a
// refusal, not an unreachable origin.
XtreamProbeAnswer answerOf(const HttpResponse& response)
{
    if (response.status != 200) return {};
    // Read as the panel client reads its replies: a byte order mark is skipped.
    const QByteArrayView text = withoutByteOrderMark(response.body);
    boost::system::error_code error;
    const json::value body = json::parse(json::string_view(text.data(), static_cast<std::size_t>(text.size())), error);
    if (error || !body.is_object()) return {};
    const json::value* userInfo = body.get_object().if_contains("user_info");
    if (!userInfo || !userInfo->is_object()) return {};
    const json::object& line = userInfo->get_object();
    const json::value* auth = line.if_contains("auth");
    if (!auth || !isAuthorised(*auth)) return {XtreamProbeOutcome::badAuth, std::nullopt, std::nullopt};
    std::optional<QString> status;
    if (const json::value* text = line.if_contains("status"); text && text->is_string()) status = fromJsonString(text->get_string());
    return {XtreamProbeOutcome::ok, status, expiryOf(line.if_contains("exp_date"))};
}

} // namespace

// The status is judged first: "Expired" makes the line inactive even with an expiry in the future,
// while " Active " passes after trimming and lowering. Without a status only the expiry decides,
// and with neither the line counts as active.
bool EndpointProbeResult::isInactive(const Instant& now) const
{
    const QString normalised = status.value_or(QString()).trimmed().toLower();
    if (!normalised.isEmpty() && normalised != u"active" && normalised != u"unknown") return true;
    return expiresAt && !expiresAt->isAfter(now);
}

EndpointProbe::EndpointProbe(std::shared_ptr<Clock> clock, std::shared_ptr<Scheduler> scheduler)
    : clock_(std::move(clock)), http_(std::move(scheduler))
{
}

// The texts are taken by value so that they live in the coroutine's frame while the request is
// pending.
QCoro::Task<XtreamProbeAnswer> EndpointProbe::probe(QString candidate, QString username, QString password)
{
    HttpRequest request;
    // Both credentials are encoded, since a raw "&" or "#" in a password would cut the parameter
    // short.
    request.url = QUrl(candidate + QStringLiteral("/player_api.php?username=") + encodeQueryComponent(username)
        + QStringLiteral("&password=") + encodeQueryComponent(password));
    request.headers = {
        {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 Safari/537.36"},
        {"Accept", "application/json, text/plain, */*"},
    };
    request.timeout = kProbeTimeout;
    request.maxBytes = kProbeReplyCap;
    try {
        const HttpResponse response = co_await http_.send(std::move(request));
        co_return answerOf(response);
    } catch (...) {
        // A candidate that cannot be reached is the normal case for most of
        // the list; the outcome says all there is to say.
        co_return XtreamProbeAnswer{};
    }
}

QCoro::Task<EndpointProbeResult> EndpointProbe::findWorkingBase(QString password, QString url, QString username)
{
    const QString user = username.trimmed();
    const QString pass = password.trimmed();
    const QStringList candidates = xtreamBaseCandidates(url);
    EndpointProbeResult result;
    if (user.isEmpty() || pass.isEmpty() || candidates.isEmpty()) co_return result;

    // The deadline is tested only between batches, so a batch already begun runs to its end. If
    // each batch takes the full 7 seconds, batches start at 0, 7, 14 and 21 seconds; a fifth would
    // start at 28 and is skipped.
    const Instant deadline = clock_->now().addMilliseconds(kSearchDeadline.count());
    for (qsizetype start = 0; start < candidates.size(); start += kBatchSize) {
        if (clock_->now().isAfter(deadline)) break;
        const QStringList batch = candidates.mid(start, kBatchSize);
        std::vector<QCoro::Task<XtreamProbeAnswer>> probes;
        for (const QString& candidate : batch) probes.push_back(probe(candidate, user, pass));
        const std::vector<XtreamProbeAnswer> answers = co_await whenAll(std::move(probes));
        // Answer i belongs to candidate i of the batch. The scan follows candidate order, so the
        // earlier candidate wins even when a later one replied sooner.
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (answers[i].outcome == XtreamProbeOutcome::badAuth) result.reachedPanel = true;
            if (answers[i].outcome == XtreamProbeOutcome::ok) {
                result.baseUrl = batch[static_cast<qsizetype>(i)];
                result.reachedPanel = true;
                result.status = answers[i].status;
                result.expiresAt = answers[i].expiry;
                co_return result;
            }
        }
    }
    co_return result;
}

} // namespace tavelin
