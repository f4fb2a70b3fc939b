/*
 * Requests one movie's details from the panel and turns the reply into a typed record. The fetch
 * builds the address, sends the request, checks the status, decodes the bytes, parses them and
 * evens out a few fields before the record reads them. A wrong status, undecodable text, text that
 * is not JSON and a root that is not an object each end the fetch with an error naming what was
 * found. The helpers at the top serve those messages, the character set choice and the field
 * clean-up.
 */
#include "app/catalog/loading/vod_info_client.h"

#include "app/catalog/loading/content_failure.h"
#include "app/core/json.h"
#include "app/core/uri.h"
#include "app/core/utf8.h"

#include <QUrlQuery>

namespace tavelin {
namespace {

// Words for the error about a root that is not an object; the default branch covers the number
// kinds.
QString rootKind(const json::value& value)
{
    switch (value.kind()) {
    case json::kind::array: return QStringLiteral("a list");
    case json::kind::string: return QStringLiteral("a text");
    case json::kind::bool_: return QStringLiteral("a truth value");
    case json::kind::null: return QStringLiteral("null");
    case json::kind::object: return QStringLiteral("an object");
    default: return QStringLiteral("a number");
    }
}

QByteArray charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.toLower().startsWith("charset=")) {
            // Eight is the length of "charset=". A header of text/html; Charset="UTF-8" gives
            // utf-8 once the quotes are cut and the case is lowered.
            QByteArray value = trimmed.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
            return value.toLower();
        }
    }
    return {};
}

// The request address as it may be shown: the password's value as "***".
QString maskedUrl(const ProviderEndpoint& endpoint, std::int64_t id)
{
    // The parameters repeat those of requestUrl by hand, so a change there has to be made here
    // too.
    return endpoint.origin() + QStringLiteral("/player_api.php?username=") + encodeQueryComponent(endpoint.username())
        + QStringLiteral("&password=***&action=get_vod_info&vod_id=") + QString::number(id);
}

QString bodyExcerpt(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Lengths count UTF-16 units: a trimmed body of 300 is shown whole, one of 301 as its first
    // 300 and an ellipsis.
    if (trimmed.size() <= 300) return trimmed;
    return trimmed.left(300) + QStringLiteral("…");
}

// Edits the parsed reply in place. A date that cannot be normalized becomes null, while an absent
// one stays absent; a section that is missing or not an object is left as it came.
void normalizeForStrictReading(json::object& root)
{
    if (json::value* info = root.if_contains("info"); info && info->is_object()) {
        for (const char* key : {"release_date", "releasedate"}) {
            if (json::value* date = info->get_object().if_contains(key)) {
                const std::optional<QString> normalized = normalizeReleaseDate(*date);
                *date = normalized ? json::value(toJsonString(*normalized)) : json::value(nullptr);
            }
        }
    }
    if (json::value* data = root.if_contains("movie_data"); data && data->is_object()) {
        json::object& movieData = data->get_object();
        const json::value* extension = movieData.if_contains("container_extension");
        // A number or null is replaced and a missing key is added, so the reader finds a text
        // here.
        if (!extension || !extension->is_string()) movieData["container_extension"] = "";
    }
}

} // namespace

VodInfoClient::VodInfoClient(std::shared_ptr<Scheduler> scheduler, Milliseconds timeout) : http_(std::move(scheduler)), timeout_(timeout) {}

QUrl VodInfoClient::requestUrl(const ProviderEndpoint& endpoint, std::int64_t id)
{
    QUrl url(endpoint.origin() + QStringLiteral("/player_api.php"));
    const QString query = QStringLiteral("username=") + encodeQueryComponent(endpoint.username()) + QStringLiteral("&password=")
        + encodeQueryComponent(endpoint.password()) + QStringLiteral("&action=get_vod_info&vod_id=") + QString::number(id);
    // The values are already encoded, so strict mode is used, in which the query is not corrected
    // as it is set.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QString VodInfoClient::decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    const Utf8DecodeResult utf8 = decodeUtf8Strict(body);
    if (utf8.ok()) return utf8.text;
    const QByteArray charset = charsetOf(contentType);
    // Reached only for bytes that are not valid UTF-8. A lone byte 0xE9 is an error when the
    // header says utf-8, but is read as "é" when it names another character set or none.
    if (charset == "utf-8" || charset == "utf8") {
        throw CatalogCheckError(QStringLiteral("FormatException: Invalid UTF-8 byte (at offset ") + QString::number(utf8.errorOffset) + u')');
    }
    return QString::fromLatin1(body);
}

QCoro::Task<XtreamVodInfo> VodInfoClient::fetch(ProviderEndpoint endpoint, std::int64_t id)
{
    HttpRequest request;
    request.url = requestUrl(endpoint, id);
    request.timeout = timeout_;
    request.maxBytes = kReplyCap;
    auto sending = http_.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    const QString idText = QString::number(id);
    if (response.status != 200) {
        // Only shown in the error: read whatever the page holds.
        const Utf8DecodeResult utf8 = decodeUtf8Strict(response.body);
        // decodeBody is not used here because it can throw, and that error would hide the status.
        const QString page = utf8.ok() ? utf8.text : QString::fromLatin1(response.body);
        throw CatalogCheckError(QStringLiteral("get_vod_info for ") + idText + QStringLiteral(" failed with status ")
            + QString::number(response.status) + QStringLiteral(" at ") + maskedUrl(endpoint, id) + QStringLiteral(" | body: ")
            + bodyExcerpt(page));
    }
    const QString text = decodeBody(response.body, response.header("Content-Type"));
    json::value root;
    try {
        // The parser gets UTF-8 again, so a body that was read as ISO-8859-1 reaches it converted.
        root = parseJson(text.toUtf8());
    } catch (const AppError& error) {
        throw CatalogCheckError(QStringLiteral("get_vod_info for ") + idText + QStringLiteral(" is not JSON: ") + error.text());
    }
    if (!root.is_object()) {
        throw CatalogCheckError(QStringLiteral("get_vod_info for ") + idText + QStringLiteral(" gave ") + rootKind(root)
            + QStringLiteral(", not an object"));
    }
    // Has to run before fromJson, which reads the same object.
    normalizeForStrictReading(root.get_object());
    co_return XtreamVodInfo::fromJson(root.get_object());
}

} // namespace tavelin
