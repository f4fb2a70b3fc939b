#include "app/providers/stalker/stalker_portal_client.h"

#include "app/core/errors.h"
#include "app/core/redaction.h"
#include "app/core/type_name.h"
#include "app/core/utf8.h"
#include "app/providers/stalker/stalker_endpoint_candidates.h"
#include "app/providers/stalker/stalker_short_guide.h"
#include "app/providers/streams/stream_url_policy.h"

#include <QStringDecoder>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("StalkerPortalClient");
const QByteArray kUserAgent =
    "Mozilla/5.0 (QtEmbedded; U; Linux; C) AppleWebKit/533.3 (KHTML, like Gecko) MAG200 stbapp ver: 2 rev: 250 Safari/533.3";

QString charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.size() > 8 && trimmed.first(8).compare("charset=", Qt::CaseInsensitive) == 0) {
            QByteArray value = trimmed.sliced(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.sliced(1, value.size() - 2);
            return QString::fromLatin1(value).trimmed().toLower();
        }
    }
    return {};
}

// Whether some multi-byte UTF-8 sequence is among the bytes.
bool holdsMultiByteUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0xC2 || lead > 0xF4) continue;
        const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length <= bytes.size() && findInvalidUtf8(bytes.sliced(i, length)) < 0) return true;
    }
    return false;
}

// JSON is UTF-8, so a reply that names no charset (or names UTF-8) is read
// as UTF-8: a stray byte in it reads as U+FFFD rather than turning every
// name of the page into mojibake. Only bytes without a single multi-byte
// UTF-8 sequence are taken as Latin-1. Another named charset is obeyed.
QByteArray portalBodyAsUtf8(const HttpResponse& response)
{
    const QString charset = charsetOf(response.header("Content-Type"));
    if (charset.isEmpty() || charset == u"utf-8" || charset == u"utf8") {
        if (findInvalidUtf8(response.body) < 0) return response.body;
        if (charset.isEmpty() && !holdsMultiByteUtf8(response.body)) return QString::fromLatin1(response.body).toUtf8();
        return replaceInvalidUtf8(response.body);
    }
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid()) {
        throw AppError(QStringLiteral("FormatException: Unsupported charset \"") + charset + u'"');
    }
    const QString text = decoder.decode(response.body);
    return text.toUtf8();
}

QByteArray encodedQuery(const StalkerQuery& query)
{
    QByteArray out;
    for (const auto& [name, value] : query) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

const json::value* jsOf(const std::optional<json::object>& reply)
{
    if (!reply) return nullptr;
    const json::value* js = reply->if_contains("js");
    return js && !js->is_null() ? js : nullptr;
}

const json::object* jsObjectOf(const std::optional<json::object>& reply)
{
    const json::value* js = jsOf(reply);
    return js && js->is_object() ? &js->as_object() : nullptr;
}

// "js" as a list, or its "data" list.
const json::array* jsListOf(const std::optional<json::object>& reply)
{
    const json::value* js = jsOf(reply);
    if (!js) return nullptr;
    if (js->is_array()) return &js->as_array();
    if (js->is_object()) {
        const json::value* data = js->as_object().if_contains("data");
        if (data && data->is_array()) return &data->as_array();
    }
    return nullptr;
}

// A profile names the box's account ("id") and, where the portal says,
// status 0; a portal that refuses a box answers an error, an empty "js", or
// a profile without an id or with another status.
bool isValidProfile(const json::object* js)
{
    if (!js) return false;
    const std::optional<QString> id = stalkerText(*js, "id");
    if (!id || id->trimmed().isEmpty() || id->trimmed() == u"0") return false;
    const std::optional<QString> status = stalkerText(*js, "status");
    return !status || status->trimmed() == u"0";
}

QString describeForLog(const std::exception& error)
{
    return demangledTypeName(typeid(error)) + u' ' + redactSensitiveText(describeException(error));
}

} // namespace

HttpHeaders stalkerHeaders(const QString& mac, const std::optional<QString>& token)
{
    HttpHeaders headers;
    headers.append(qMakePair(QByteArray("User-Agent"), kUserAgent));
    headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json,application/javascript,text/javascript,*/*")));
    headers.append(qMakePair(QByteArray("Cookie"), "mac=" + mac.toUtf8() + "; stb_lang=en; timezone=Europe/Istanbul"));
    if (token) headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));
    return headers;
}

OrderedTextMap stalkerPlaybackHeaders() { return OrderedTextMap{{QStringLiteral("User-Agent"), QString::fromLatin1(kUserAgent)}}; }

StalkerPortalClient::StalkerPortalClient(std::shared_ptr<AppLogger> logger, std::shared_ptr<Scheduler> scheduler)
    : logger_(std::move(logger)), http_(std::move(scheduler))
{
}

QCoro::Task<std::optional<json::object>> StalkerPortalClient::get(QString endpoint, QString mac, std::optional<QString> token, StalkerQuery query)
{
    const QString* type = query.find(QStringLiteral("type"));
    const QString* action = query.find(QStringLiteral("action"));
    const QString label = (type ? *type : QString()) + u'/' + (action ? *action : QString());

    HttpRequest request;
    request.url = QUrl(endpoint);
    request.url.setQuery(QString::fromLatin1(encodedQuery(query)), QUrl::StrictMode);
    request.headers = stalkerHeaders(mac, token);
    request.timeout = kRequestTimeout;
    request.maxBytes = kReplyCap;
    try {
        auto sendTask = http_.send(std::move(request));
        const HttpResponse response = co_await sendTask;
        if (response.status != 200) {
            logger_->logError(QStringLiteral("[STALKER] ") + label + QStringLiteral(" answered HTTP ") + QString::number(response.status), kTag);
            co_return std::nullopt;
        }
        json::value reply = parseJson(portalBodyAsUtf8(response));
        if (reply.is_object()) co_return std::move(reply.as_object());
        logger_->logError(QStringLiteral("[STALKER] ") + label + QStringLiteral(" answered something that is not a JSON object"), kTag);
    } catch (const std::exception& error) {
        logger_->logError(QStringLiteral("[STALKER] ") + label + QStringLiteral(" failed: ") + describeForLog(error), kTag);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> StalkerPortalClient::handshake(QString endpoint, QString mac)
{
    const StalkerQuery query{{QStringLiteral("type"), QStringLiteral("stb")}, {QStringLiteral("action"), QStringLiteral("handshake")},
        {QStringLiteral("token"), QString()}, {QStringLiteral("JsHttpRequest"), QStringLiteral("1-xml")}};
    const std::optional<QString> noToken;
    auto getTask = get(endpoint, mac, noToken, query);
    const std::optional<json::object> reply = co_await getTask;
    const json::object* js = jsObjectOf(reply);
    if (!js) co_return std::nullopt;
    const json::value* token = js->if_contains("token");
    if (!token || !token->is_string() || token->as_string().empty()) co_return std::nullopt;
    co_return fromJsonString(token->as_string());
}

QCoro::Task<std::optional<QString>> StalkerPortalClient::discoverEndpoint(QString mac, QString portalUrl)
{
    for (const QString& candidate : stalkerEndpointCandidates(portalUrl)) {
        auto handshakeTask = handshake(candidate, mac);
        const std::optional<QString> token = co_await handshakeTask;
        if (token) {
            sessions_.insert(sessionKey(portalUrl, mac), StalkerSession{candidate, *token});
            co_return candidate;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<StalkerSession> StalkerPortalClient::session(QString portalUrl, QString mac)
{
    const QString key = sessionKey(portalUrl, mac);
    if (const auto stored = sessions_.constFind(key); stored != sessions_.constEnd()) co_return *stored;

    std::shared_ptr<SharedLoad<std::optional<QString>>> discovery = discoveries_.value(key);
    if (!discovery || !discovery->isRunning()) {
        discovery = std::make_shared<SharedLoad<std::optional<QString>>>();
        discoveries_.insert(key, discovery);
    }
    // Named before co_await: g++ 12 destroys a lambda temporary of an awaited
    // expression twice.
    std::function<QCoro::Task<std::optional<QString>>()> discover = [this, key, mac, portalUrl, discovery]() -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> found;
        try {
            auto discoverEndpointTask = discoverEndpoint(mac, portalUrl);
            found = co_await discoverEndpointTask;
        } catch (...) {
            if (discoveries_.value(key) == discovery) discoveries_.remove(key);
            throw;
        }
        if (discoveries_.value(key) == discovery) discoveries_.remove(key);
        co_return found;
    };
    auto runTask = discovery->run(std::move(discover));
    const std::optional<QString> endpoint = co_await runTask;
    const auto stored = sessions_.constFind(key);
    if (!endpoint || stored == sessions_.constEnd()) {
        throw AppError(QStringLiteral("Stalker portal handshake failed for ") + portalUrl);
    }
    co_return *stored;
}

QCoro::Task<std::optional<json::object>> StalkerPortalClient::request(QString portalUrl, QString mac, StalkerSession given, StalkerQuery query)
{
    StalkerQuery full{{QStringLiteral("JsHttpRequest"), QStringLiteral("1-xml")}};
    for (const auto& [name, value] : query) full.insertOrAssign(name, value);
    // A load holds the session it started with; once a request has renewed
    // the token, the rest of the load goes on with the renewed one.
    const StalkerSession session = sessions_.value(sessionKey(portalUrl, mac), given);

    const std::optional<QString> currentToken = session.token;
    auto firstTask = get(session.endpoint, mac, currentToken, full);
    std::optional<json::object> first = co_await firstTask;
    if (jsOf(first)) co_return first;

    // Portals drop tokens: one new handshake on the same endpoint, one retry.
    auto handshakeTask = handshake(session.endpoint, mac);
    const std::optional<QString> token = co_await handshakeTask;
    if (!token) co_return first;
    sessions_.insert(sessionKey(portalUrl, mac), StalkerSession{session.endpoint, *token});
    auto repeatTask = get(session.endpoint, mac, token, full);
    co_return co_await repeatTask;
}

QCoro::Task<StalkerGenres> StalkerPortalClient::fetchGenres(QString portalUrl, QString mac, StalkerSession session, QString type)
{
    const QString action = type == u"itv" ? QStringLiteral("get_genres") : QStringLiteral("get_categories");
    const StalkerQuery query{{QStringLiteral("type"), type}, {QStringLiteral("action"), action}};
    auto requestTask = request(portalUrl, mac, session, query);
    const std::optional<json::object> reply = co_await requestTask;
    co_return readStalkerGenres(jsOf(reply));
}

QCoro::Task<QList<json::object>> StalkerPortalClient::fetchOrderedList(QString portalUrl, QString mac, StalkerSession session, QString type)
{
    QList<json::object> rows;
    for (int page = 1;; ++page) {
        if (page > kMaxPages) {
            logger_->logIf(QStringLiteral("[STALKER] ") + type + QStringLiteral(" list cut at ") + QString::number(kMaxPages) +
                    QStringLiteral(" pages (") + QString::number(rows.size()) +
                    QStringLiteral(" rows read); the rest of the catalogue is not loaded"),
                kTag);
            break;
        }
        StalkerQuery query{{QStringLiteral("type"), type}, {QStringLiteral("action"), QStringLiteral("get_ordered_list")}};
        query.insertOrAssign(type == u"itv" ? QStringLiteral("genre") : QStringLiteral("category"), QStringLiteral("*"));
        query.insertOrAssign(QStringLiteral("sortby"), QStringLiteral("number"));
        query.insertOrAssign(QStringLiteral("p"), QString::number(page));
        auto requestTask = request(portalUrl, mac, session, query);
        const std::optional<json::object> reply = co_await requestTask;
        // The page has had its repeat after a new handshake: the rows read
        // so far are not the catalogue, and must not pass for it.
        if (!jsOf(reply)) {
            throw AppError(QStringLiteral("Stalker portal ") + type + QStringLiteral(" list failed at page ") + QString::number(page) +
                QStringLiteral(" of the catalogue"));
        }
        const json::object* js = jsObjectOf(reply);
        if (!js) break;
        const json::value* data = js->if_contains("data");
        if (!data || !data->is_array() || data->as_array().empty()) break;
        for (const json::value& element : data->as_array()) {
            if (element.is_object()) rows.append(element.as_object());
        }
        const qint64 total = stalkerInteger(*js, "total_items").value_or(0);
        const qint64 pageSize = stalkerInteger(*js, "max_page_items").value_or(14);
        if (total > 0 && page * pageSize >= total) break;
    }
    co_return rows;
}

namespace {

// Ids, categories and commands of one list, and its records.
template <class Record, class Mapper>
QList<Record> buildRecords(const QList<json::object>& rows, const QString& type, const StalkerGenres& genres,
    QHash<QString, QString>& commands, QSet<QString>& usedCategories, Mapper mapper)
{
    const QStringList ids = assignStalkerIds(rows);
    QList<Record> records;
    records.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (ids[i].isEmpty()) continue;
        const QString category = stalkerCategoryOf(rows[i], genres);
        const QString command = stalkerText(rows[i], "cmd").value_or(QString());
        if (!command.isEmpty()) commands.insert(type + u':' + ids[i], command);
        std::optional<Record> record = mapper(rows[i], ids[i], category);
        if (!record) continue;
        usedCategories.insert(category);
        records.append(std::move(*record));
    }
    return records;
}

} // namespace

QCoro::Task<StalkerCatalog> StalkerPortalClient::loadCatalog(QString accountKey, QString mac, QString portalUrl, QString allLabel)
{
    auto sessionTask = session(portalUrl, mac);
    const StalkerSession current = co_await sessionTask;
    const QString itv = QStringLiteral("itv");
    const QString vod = QStringLiteral("vod");
    QHash<QString, QString> commands;
    StalkerCatalog catalog;

    auto liveGenresTask = fetchGenres(portalUrl, mac, current, itv);
    const StalkerGenres liveGenres = co_await liveGenresTask;
    auto liveRowsTask = fetchOrderedList(portalUrl, mac, current, itv);
    const QList<json::object> liveRows = co_await liveRowsTask;
    QSet<QString> liveUsed;
    catalog.channels = buildRecords<LiveStream>(liveRows, itv, liveGenres, commands, liveUsed, mapStalkerChannel);
    catalog.liveCategories = stalkerCategories(liveGenres, liveUsed, allLabel);

    // Films are a bonus: whatever goes wrong there, the channels still load.
    try {
        auto movieGenresTask = fetchGenres(portalUrl, mac, current, vod);
        const StalkerGenres movieGenres = co_await movieGenresTask;
        auto movieRowsTask = fetchOrderedList(portalUrl, mac, current, vod);
        const QList<json::object> movieRows = co_await movieRowsTask;
        QSet<QString> movieUsed;
        catalog.movies = buildRecords<Movie>(movieRows, vod, movieGenres, commands, movieUsed, mapStalkerMovie);
        catalog.movieCategories = stalkerCategories(movieGenres, movieUsed, allLabel);
    } catch (const std::exception& error) {
        catalog.movies.clear();
        catalog.movieCategories.clear();
        logger_->logError(QStringLiteral("[STALKER] film catalogue left empty: ") + describeForLog(error), kTag);
    }

    catalogs_.insert(accountKey, catalog);
    commandMaps_.insert(accountKey, std::move(commands));
    co_return catalog;
}

QCoro::Task<StalkerCatalog> StalkerPortalClient::catalogFor(QString accountKey, QString mac, QString portalUrl, QString allLabel)
{
    std::shared_ptr<SharedLoad<StalkerCatalog>> load = catalogLoads_.value(accountKey);
    if (!load || !load->isRunning()) {
        load = std::make_shared<SharedLoad<StalkerCatalog>>();
        catalogLoads_.insert(accountKey, load);
    }
    std::function<QCoro::Task<StalkerCatalog>()> loadOnce = [this, accountKey, mac, portalUrl, allLabel, load]() -> QCoro::Task<StalkerCatalog> {
        std::optional<StalkerCatalog> catalog;
        std::exception_ptr error;
        try {
            auto loadCatalogTask = loadCatalog(accountKey, mac, portalUrl, allLabel);
            catalog.emplace(co_await loadCatalogTask);
        } catch (...) {
            error = std::current_exception();
        }
        if (catalogLoads_.value(accountKey) == load) catalogLoads_.remove(accountKey);
        if (error) std::rethrow_exception(error);
        co_return std::move(*catalog);
    };
    auto runTask = load->run(std::move(loadOnce));
    co_return co_await runTask;
}

QCoro::Task<QList<EpgProgram>> StalkerPortalClient::shortEpg(QString channelId, QString mac, QString portalUrl)
{
    QList<EpgProgram> programmes;
    try {
        auto sessionTask = session(portalUrl, mac);
        const StalkerSession current = co_await sessionTask;
        const StalkerQuery query{{QStringLiteral("type"), QStringLiteral("itv")}, {QStringLiteral("action"), QStringLiteral("get_short_epg")},
            {QStringLiteral("ch_id"), channelId}};
        auto requestTask = request(portalUrl, mac, current, query);
        const std::optional<json::object> reply = co_await requestTask;
        if (const json::array* list = jsListOf(reply)) programmes = readStalkerShortGuide(*list);
    } catch (const std::exception& error) {
        logger_->logError(QStringLiteral("[STALKER] short EPG failed: ") + describeForLog(error), kTag);
        programmes.clear();
    }
    co_return programmes;
}

QCoro::Task<bool> StalkerPortalClient::checkProfile(QString mac, QString portalUrl)
{
    try {
        auto sessionTask = session(portalUrl, mac);
        const StalkerSession current = co_await sessionTask;
        const StalkerQuery query{{QStringLiteral("type"), QStringLiteral("stb")}, {QStringLiteral("action"), QStringLiteral("get_profile")}};
        auto requestTask = request(portalUrl, mac, current, query);
        const std::optional<json::object> reply = co_await requestTask;
        if (isValidProfile(jsObjectOf(reply))) co_return true;
        logger_->logError(QStringLiteral("[STALKER] profile check failed: the portal gave no profile for this box"), kTag);
    } catch (const std::exception& error) {
        logger_->logError(QStringLiteral("[STALKER] profile check failed: ") + redactSensitiveText(describeException(error)), kTag);
    }
    co_return false;
}

QCoro::Task<std::optional<StalkerLink>> StalkerPortalClient::createLink(
    QString accountKey, QString contentType, QString mac, QString portalUrl, QString streamId)
{
    const QString type = contentType == u"movie" ? QStringLiteral("vod") : QStringLiteral("itv");
    if (!commandMaps_.contains(accountKey)) {
        auto catalogTask = catalogFor(accountKey, mac, portalUrl);
        co_await catalogTask;
    }
    const QString command = commandMaps_.value(accountKey).value(type + u':' + streamId);
    if (command.isEmpty()) co_return std::nullopt;

    auto sessionTask = session(portalUrl, mac);
    const StalkerSession current = co_await sessionTask;
    const StalkerQuery query{{QStringLiteral("type"), type}, {QStringLiteral("action"), QStringLiteral("create_link")},
        {QStringLiteral("cmd"), command}, {QStringLiteral("forced_storage"), QStringLiteral("undefined")},
        {QStringLiteral("disable_ad"), QStringLiteral("0")}, {QStringLiteral("JsHttpRequest"), QStringLiteral("1-xml")}};
    auto requestTask = request(portalUrl, mac, current, query);
    const std::optional<json::object> reply = co_await requestTask;
    const json::object* js = jsObjectOf(reply);
    const json::value* cmd = js ? js->if_contains("cmd") : nullptr;
    if (!cmd || !cmd->is_string() || cmd->as_string().empty()) co_return std::nullopt;

    // Portals answer "ffmpeg http://…": the address is the last word when
    // that word is one.
    QString link = fromJsonString(cmd->as_string());
    const qsizetype space = link.lastIndexOf(u' ');
    if (space >= 0) {
        const QString tail = link.sliced(space + 1);
        if (tail.contains(QLatin1StringView("://"))) link = tail;
    }
    link = link.trimmed();
    if (!isAllowedStreamUrl(link)) {
        logger_->logError(QStringLiteral("[STALKER] ") + type + QStringLiteral("/create_link gave an address the player does not open"), kTag);
        co_return std::nullopt;
    }
    co_return StalkerLink{stalkerPlaybackHeaders(), link};
}

void StalkerPortalClient::forgetCatalog(const QString& accountKey)
{
    catalogs_.remove(accountKey);
    commandMaps_.remove(accountKey);
}

std::optional<StalkerCatalog> StalkerPortalClient::storedCatalog(const QString& accountKey) const
{
    const auto stored = catalogs_.constFind(accountKey);
    if (stored == catalogs_.constEnd()) return std::nullopt;
    return *stored;
}

} // namespace tavelin
