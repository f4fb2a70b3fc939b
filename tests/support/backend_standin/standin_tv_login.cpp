/*
 * Runs the sign-in of a TV as a small state machine over one table: a request starts as pending,
 * becomes approved, denied or expired, and an approved one becomes claimed when the TV polls. The
 * TV finds its request by device code and the user by the short user code. No timer is involved:
 * expiry is worked out, and written to the row, when a poll or a decision next looks at the
 * request.
 */
#include "tests/support/backend_standin/standin_tv_login.h"

#include "tests/support/backend_standin/standin_wire.h"

#include <QRandomGenerator>
#include <QUuid>

namespace tavelin::testing {
namespace {

const QString kRequests = QStringLiteral("tv_login_requests");

QString randomUserCode()
{
    static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString code;
    for (int i = 0; i < 8; ++i) {
        // The hyphen goes in before the fifth character, giving the form "ABCD-1234".
        if (i == 4) code.append(u'-');
        // bounded() leaves out its upper limit, so the index stays within the alphabet.
        code.append(kAlphabet.at(QRandomGenerator::global()->bounded(kAlphabet.size())));
    }
    return code;
}

std::optional<json::object> findBy(const BackendStandin& standin, std::string_view column, const QString& value)
{
    for (const auto& row : standin.rows(kRequests)) {
        if (jsonTextMember(row.get_object(), column) == value) return row.get_object();
    }
    return std::nullopt;
}

// The end itself counts as past: a request made for 600 seconds is still good just before second
// 600 and has run out at 600. A time that cannot be parsed also counts as run out.
bool hasRunOut(const BackendStandin& standin, const json::object& request)
{
    const auto expires = Instant::parseIso8601(jsonTextMember(request, "expires_at"));
    return !expires || standin.now().microsecondsSinceEpoch() >= expires->microsecondsSinceEpoch();
}

// The request's status now: a pending one past its time has expired.
QString settledStatus(BackendStandin& standin, json::object request)
{
    const QString status = jsonTextMember(request, "status");
    // Only a pending request can expire, so an approved one stays approved however late the TV
    // polls. The request is the function's own copy: the caller's still says "pending" afterwards,
    // and callers must go by the returned status.
    if (status == u"pending" && hasRunOut(standin, request)) {
        request["status"] = "expired";
        standin.putRow(kRequests, std::move(request));
        return QStringLiteral("expired");
    }
    return status;
}

// Shared by approve and deny; the verdict is both the status stored and the answer given.
StandinReply decide(BackendStandin& standin, const StandinCall& call, const char* verdict)
{
    if (!call.userId) return StandinReply::error(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
    const QString code = jsonTextMember(call.body.as_object(), "p_user_code");
    std::optional<json::object> request = findBy(standin, "user_code", code);
    if (!request) return StandinReply::json(json::string("not_found"));
    const QString status = settledStatus(standin, *request);
    // The first decision stands: denying a request that was approved answers "approved" and
    // changes nothing.
    if (status != u"pending") return StandinReply::json(toJsonString(status));
    (*request)["status"] = verdict;
    (*request)["user_id"] = toJsonString(*call.userId);
    standin.putRow(kRequests, std::move(*request));
    return StandinReply::json(json::string(verdict));
}

StandinReply poll(BackendStandin& standin, const StandinCall& call)
{
    std::optional<json::object> request = findBy(standin, "device_code", jsonTextMember(call.body.as_object(), "p_device_code"));
    if (!request) return StandinReply::json(json::object{{"status", "not_found"}});
    const QString status = settledStatus(standin, *request);
    // The status was read before this change, so the poll that claims the request still answers
    // "approved". The next poll answers "claimed".
    if (status == u"approved") {
        (*request)["status"] = "claimed";
        standin.putRow(kRequests, std::move(*request));
    }
    return StandinReply::json(json::object{{"status", toJsonString(status)}});
}

} // namespace

StandinTvLoginRequest createTvLoginRequest(BackendStandin& standin, std::chrono::seconds lifetime)
{
    StandinTvLoginRequest made{QUuid::createUuid().toString(QUuid::WithoutBraces), randomUserCode()};
    // Two waiting TVs never share a code.
    while (findBy(standin, "user_code", made.userCode)) made.userCode = randomUserCode();
    // The count is widened to 64 bits before it is scaled to microseconds: 600 seconds become
    // 600,000,000. A lifetime of zero gives a request that has already run out.
    const Instant expires = Instant::fromMicrosecondsSinceEpoch(standin.now().microsecondsSinceEpoch() + std::int64_t(lifetime.count()) * 1'000'000);
    standin.putRow(kRequests, json::object{{"id", toJsonString(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                                  {"device_code", toJsonString(made.deviceCode)}, {"user_code", toJsonString(made.userCode)},
                                  {"status", "pending"}, {"user_id", nullptr}, {"expires_at", toJsonString(expires.toIso8601())}});
    return made;
}

// Expiry is not applied here, so a request past its time still reads "pending" until a poll or a
// decision settles it.
std::optional<json::object> tvLoginRequestRow(const BackendStandin& standin, const QString& userCode) { return findBy(standin, "user_code", userCode); }

void defineTvLoginService(BackendStandin& standin)
{
    StandinTable requests;
    // The service's own: no user reads or writes them through the tables.
    requests.canRead = [](const json::object&, const std::optional<QString>&) { return false; };
    requests.canWrite = [](const json::object&, const std::optional<QString>&) { return false; };
    standin.defineTable(kRequests, requests);

    BackendStandin* service = &standin;
    standin.onProcedure(QStringLiteral("tv_login_start"), [service](const StandinCall&) {
        const StandinTvLoginRequest made = createTvLoginRequest(*service);
        // The row was stored by the call just above, so the lookup finds it; it is read back for
        // "expires_at", which the returned struct does not carry.
        const json::object row = *tvLoginRequestRow(*service, made.userCode);
        return StandinReply::json(json::object{{"device_code", toJsonString(made.deviceCode)}, {"user_code", toJsonString(made.userCode)},
            {"qr_uri", toJsonString(QStringLiteral("tavelin://tv-login?code=") + made.userCode)}, {"expires_at", row.at("expires_at")}});
    });
    standin.onProcedure(QStringLiteral("tv_login_poll"), [service](const StandinCall& call) { return poll(*service, call); });
    standin.onProcedure(QStringLiteral("tv_login_approve"), [service](const StandinCall& call) { return decide(*service, call, "approved"); });
    standin.onProcedure(QStringLiteral("tv_login_deny"), [service](const StandinCall& call) { return decide(*service, call, "denied"); });
}

} // namespace tavelin::testing
