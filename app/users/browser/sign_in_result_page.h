#pragma once

#include <QString>

namespace tavelin {

// "&", "<", ">" and the double quote as HTML entities, "&" first; single
// quotes stay.
QString escapeHtml(const QString& text);

// Where the page takes its font from; it reads well without it, in the
// system's sans-serif.
inline const QString kSignInPageFontStylesheet = QStringLiteral("https://fonts.googleapis.com/css2?family=Sora:wght@400;600;700&display=swap");

// The small page the browser shows when it comes back from a provider
// sign-in: the brand, a check or a cross, the title and the message (both
// escaped).
QString buildSignInResultPage(const QString& title, bool success, const QString& message);

} // namespace tavelin
