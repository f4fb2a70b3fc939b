/*
 * Builds the request bodies for the subtitle service and reads its search reply. The two bodies
 * differ by their "action". Reading is strict about the outer shape and lenient inside it: a reply
 * without a list throws, while an unusable element is skipped and the rest keep their order.
 */
#include "app/player/subtitles/online_subtitle.h"

#include "app/core/errors.h"

namespace tavelin {
namespace {

// A member's text: a text as it stands, a number or a truth value in its text
// form; none when absent, null, a list or an object.
std::optional<QString> memberText(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(key);
    if (!value) return std::nullopt;
    return jsonScalarText(*value);
}

} // namespace

json::object subtitleSearchBody(const SubtitleSearchQuery& query)
{
    json::object body;
    body["action"] = "search";
    // Unset fields are left out of the body rather than sent as null.
    if (query.tmdbId) body["tmdbId"] = *query.tmdbId;
    const QString title = query.title.trimmed();
    if (!title.isEmpty()) body["title"] = toJsonString(title);
    if (query.year) body["year"] = *query.year;
    const QString cast = query.cast.trimmed();
    if (!cast.isEmpty()) body["cast"] = toJsonString(cast);
    if (query.season) body["season"] = *query.season;
    if (query.episode) body["episode"] = *query.episode;
    json::array languages;
    // Keeps the order of preference; with no languages an empty list is still sent.
    for (const QString& language : query.languages) languages.emplace_back(toJsonString(language));
    body["languages"] = std::move(languages);
    body["allLanguages"] = true;
    return body;
}

json::object subtitleDownloadBody(const OnlineSubtitle& subtitle)
{
    // The language goes back exactly as the search reply gave it, which may be empty.
    return json::object{{"action", "download"}, {"id", toJsonString(subtitle.id)}, {"language", toJsonString(subtitle.language)}};
}

QList<OnlineSubtitle> readSubtitleSearchReply(const json::value& reply)
{
    const json::object* object = reply.if_object();
    // Null both for a reply that is no object and for a missing key, so the one test below covers
    // these and a value of the wrong kind.
    const json::value* list = object ? object->if_contains("subtitles") : nullptr;
    if (!list || !list->is_array()) throw AppError(QStringLiteral("FormatException: Unexpected subtitle search response"));
    QList<OnlineSubtitle> hits;
    for (const json::value& element : list->get_array()) {
        const json::object* entry = element.if_object();
        if (!entry) continue;
        const json::value* id = entry->if_contains("id");
        // Downloads are requested and cached by id, so a hit without a text id is dropped. A
        // numeric id such as 42 is dropped too, although memberText accepts numbers for the other
        // fields.
        if (!id || !id->is_string()) continue;
        OnlineSubtitle hit;
        hit.id = fromJsonString(id->get_string());
        hit.language = memberText(*entry, "language").value_or(QString());
        // Needs the language read first, since that stands in for an absent label.
        hit.label = memberText(*entry, "label").value_or(hit.language);
        hit.release = memberText(*entry, "release").value_or(QString());
        const json::value* impaired = entry->if_contains("hearingImpaired");
        // Only a JSON true counts; the text "true" or the number 1 gives false.
        hit.hearingImpaired = impaired && impaired->is_bool() && impaired->get_bool();
        hits.append(std::move(hit));
    }
    return hits;
}

} // namespace tavelin
