#pragma once

#include <QString>

namespace tavelin {

// The text itself when it is 1 to 120 letters, digits, "_" or "-"; otherwise
// "h-" and the lower-case hexadecimal SHA-1 of its UTF-8 bytes, so that any
// owner key gives a safe file name.
QString sanitizeBoxKey(const QString& key);

// prefix + "_" + sanitizeBoxKey(ownerKey).
QString boxNameFor(const QString& prefix, const QString& ownerKey);

} // namespace tavelin
