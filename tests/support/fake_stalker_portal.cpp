/*
 * Answers a portal's requests from lists and switches a test can change at any moment. The server
 * hands each request to respond, which lets answer choose the reply and may then expire the
 * tokens. In answer the order matters: the action is logged, broken actions fail, a handshake
 * issues a token, and what is left needs a token that is still valid. The issued tokens are kept
 * apart from the valid ones, so expiring them does not lower the handshake count.
 */
#include "tests/support/fake_stalker_portal.h"

#include <QStringEncoder>

namespace tavelin::testing {
namespace {

// The refusal in answer goes out without this wrapper, which is how a client tells it from
// content.
json::value jsReply(json::value js)
{
    json::object out;
    out["js"] = std::move(js);
    return out;
}

} // namespace

FakeStalkerPortal::FakeStalkerPortal(ScriptedHttpServer& server, QByteArray scriptPath) : server_(server), scriptPath_(std::move(scriptPath))
{
    // The handler keeps `this`, so the portal has to stay at its address while the server can
    // still call it.
    server_.onAny([this](const RecordedRequest& request) { return respond(request); });
}

QString FakeStalkerPortal::portalUrl(const QString& path) const { return server_.baseUrl() + path; }

ScriptedResponse FakeStalkerPortal::reply(const json::value& value) const
{
    const QByteArray utf8 = serializeJson(value);
    QByteArray body = utf8;
    if (bodyEncoding != "utf-8") {
        QStringEncoder encoder(bodyEncoding.constData());
        body = encoder.encode(QString::fromUtf8(utf8));
    }
    // Replacements run on the encoded bytes, so each pair must be written in bodyEncoding; a later
    // pair also sees what an earlier one put in.
    for (const auto& [from, to] : rawReplacements) body.replace(from, to);
    const QByteArray type = charset.isEmpty() ? QByteArray("application/json") : "application/json; charset=" + charset;
    return ScriptedResponse::text(body, 200, type);
}

ScriptedResponse FakeStalkerPortal::respond(const RecordedRequest& request)
{
    ScriptedResponse answered = answer(request);
    // Checked after the answer is made, so the triggering request is still served. The prefix
    // match lets "itv/get_ordered_list" fire on "itv/get_ordered_list?p=2" too.
    if (!expireTokensAfter.isEmpty() && !actions_.isEmpty() && actions_.last().startsWith(expireTokensAfter)) {
        expireTokensAfter.clear();
        validTokens_.clear();
    }
    return answered;
}

ScriptedResponse FakeStalkerPortal::answer(const RecordedRequest& request)
{
    if (request.path != scriptPath_) return ScriptedResponse::statusOnly(404);
    const QString type = request.queryValue(QStringLiteral("type")).value_or(QString());
    const QString action = request.queryValue(QStringLiteral("action")).value_or(QString());
    const std::optional<QString> page = request.queryValue(QStringLiteral("p"));
    // Logged before any refusal, so failed calls show up as well; the broken-action check below
    // reads this same entry.
    actions_.append(type + u'/' + action + (page ? QStringLiteral("?p=") + *page : QString()));

    if (brokenActions.contains(action) || brokenActions.contains(type + u'/' + action) || brokenActions.contains(actions_.last())) {
        return ScriptedResponse::html("<html><body>Service temporarily unavailable</body></html>");
    }
    if (action == u"handshake") {
        // The number comes from the issued list, which never shrinks: after "tok1secret" expires
        // the next is "tok2secret", not a reuse.
        const QString token = QStringLiteral("tok%1secret").arg(issued_.size() + 1);
        issued_.append(token);
        validTokens_.insert(token);
        json::object js;
        js["token"] = toJsonString(token);
        return reply(jsReply(js));
    }
    const QByteArray authorization = request.header("Authorization");
    const QString token = authorization.startsWith("Bearer ") ? QString::fromUtf8(authorization.sliced(7)) : QString();
    if (!validTokens_.contains(token)) {
        json::object refused;
        refused["error"] = "Authorization failed";
        return reply(refused);
    }

    if (action == u"get_profile") {
        // Sent without the "js" wrapper, so a test can shape the whole reply.
        if (profileReply) return reply(*profileReply);
        json::object profile;
        profile["id"] = "1";
        profile["status"] = 0;
        return reply(jsReply(profile));
    }
    if (action == u"get_genres") return reply(jsReply(liveGenres));
    if (action == u"get_categories") return reply(jsReply(movieCategories));
    if (action == u"get_short_epg") return reply(jsReply(shortEpg));
    if (action == u"create_link") {
        json::object js;
        js["cmd"] = toJsonString(linkReply.value_or(request.queryValue(QStringLiteral("cmd")).value_or(QString())));
        return reply(jsReply(js));
    }
    if (action == u"get_ordered_list") {
        const json::array& rows = type == u"itv" ? channels : movies;
        // An unset or non-positive page size falls back to 14 for slicing, while "max_page_items"
        // below still sends the value as set.
        const int size = pageSize.value_or(14) > 0 ? pageSize.value_or(14) : 14;
        const qint64 number = page ? page->toLongLong() : 1;
        json::array data;
        // With 30 rows and a size of 14, page 3 covers indexes 28 and 29. Page 0, or a "p" that is
        // no number, covers -14 to -1 and gives an empty list.
        for (qint64 i = (number - 1) * size; i < static_cast<qint64>(rows.size()) && i < number * size; ++i) {
            if (i >= 0) data.push_back(rows[static_cast<std::size_t>(i)]);
        }
        json::object js;
        // A set total goes out as a number, one counted from the rows as a string.
        if (totalItems) js["total_items"] = *totalItems;
        else if (totalFromRows) js["total_items"] = toJsonString(QString::number(rows.size()));
        if (pageSize) js["max_page_items"] = *pageSize;
        js["data"] = std::move(data);
        return reply(jsReply(js));
    }
    return reply(jsReply(json::array()));
}

} // namespace tavelin::testing
