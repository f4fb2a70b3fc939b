#include "app/core/uri.h"

namespace tavelin {

std::optional<QUrl> parseUriSafely(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        // Strict mode refuses characters that a browser would simply escape
        // (a blank in a path); accept those, but nothing that breaks structure.
        url = QUrl(text, QUrl::TolerantMode);
        if (!url.isValid()) {
            return std::nullopt;
        }
    }
    return url;
}

} // namespace tavelin
