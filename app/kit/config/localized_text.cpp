/*
 * Turns a JSON object of translations into a list of language and text pairs and picks one for
 * display. fromJson() passes each usable entry to set(), which keeps one text per code, and
 * resolve() searches the list in order.
 */
#include "app/kit/config/localized_text.h"

#include <QRegularExpression>

namespace tavelin {

LocalizedText LocalizedText::fromJson(const json::value* value)
{
    LocalizedText text;
    if (!value || !value->is_object()) return text;
    for (const auto& entry : value->get_object()) {
        if (!entry.value().is_string()) continue;
        const QString content = fromJsonString(entry.value().get_string());
        // Skipped so that resolve() falls back to another language instead of giving a blank text.
        if (content.trimmed().isEmpty()) continue;
        text.set(fromJsonString(entry.key()).toLower(), content);
    }
    return text;
}

// Compares the code as given, so callers pass it in lower case, the form resolve() looks for.
void LocalizedText::set(const QString& languageCode, const QString& text)
{
    for (auto& entry : entries_) {
        if (entry.first == languageCode) {
            entry.second = text;
            return;
        }
    }
    entries_.append({languageCode, text});
}

QString LocalizedText::resolve(const QString& languageCode) const
{
    const QString wanted = languageCode.toLower();
    for (const auto& entry : entries_) {
        if (entry.first == wanted) return entry.second;
    }
    for (const auto& entry : entries_) {
        if (entry.first == u"en") return entry.second;
    }
    return entries_.isEmpty() ? QString() : entries_.first().second;
}

QString languageCodeOf(const QString& locale)
{
    // Without a separator the whole locale is the code: "pt-BR" gives "pt", "DE" gives "de".
    const qsizetype cut = locale.indexOf(QRegularExpression(QStringLiteral("[_-]")));
    return (cut < 0 ? locale : locale.left(cut)).toLower();
}

} // namespace tavelin
