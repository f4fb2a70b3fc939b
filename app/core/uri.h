#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tavelin {

// Parses a URI text; text that is not a well-formed URI gives none.
std::optional<QUrl> parseUriSafely(const QString& text);

} // namespace tavelin
