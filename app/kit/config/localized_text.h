#pragma once

#include "app/core/json.h"

#include <QList>
#include <QPair>
#include <QString>

namespace tavelin {

// A text of the remote configuration in several languages: lower-case
// language codes to texts, in the order the service sent them. The empty map
// is the empty text.
class LocalizedText {
public:
    LocalizedText() = default;

    // Keeps every entry of a JSON object whose value is a text that is not
    // blank; the key lower-cased, the text as sent. A later entry whose key
    // lower-cases to an earlier one replaces its text. Anything that is not an
    // object gives the empty text.
    static LocalizedText fromJson(const json::value* value);

    // The text for the language code; else the English one; else the first;
    // else "".
    QString resolve(const QString& languageCode) const;

    bool isEmpty() const { return entries_.isEmpty(); }
    const QList<QPair<QString, QString>>& entries() const { return entries_; }
    void set(const QString& languageCode, const QString& text);

    bool operator==(const LocalizedText&) const = default;

private:
    QList<QPair<QString, QString>> entries_;
};

// The language code of an interface locale: "de_DE" → "de".
QString languageCodeOf(const QString& locale);

} // namespace tavelin
