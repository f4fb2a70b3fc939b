#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace tavelin {

// Parses a URI text; text that is not a well-formed URI gives none.
std::optional<QUrl> parseUriSafely(const QString& text);

// The host as an address writes it, an IPv6 literal in brackets
// ("[2001:db8::5]"); QUrl::host() gives it bare, which no address can carry.
QString authorityHost(const QUrl& url);

// A query key or value as a form writes it: letters, digits and "-._~" stay,
// a blank becomes "+", everything else is a UTF-8 percent escape ("%2A").
QString encodeQueryComponent(const QString& text);
// The form's query pairs in order, "+" read as a blank; a key without "=" has an empty value.
QList<QPair<QString, QString>> decodeFormQuery(const QString& encodedQuery);
// A URI component (a path segment): letters, digits and "-_.!~*'()" stay,
// everything else (a blank too) is a UTF-8 percent escape.
QString encodeUriComponent(const QString& text);

} // namespace tavelin
