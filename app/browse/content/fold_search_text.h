#pragma once

#include <QString>

namespace tavelin {

// The app's one rule for comparing titles: lower case (the full Unicode
// mapping), then the accented Latin and Turkish letters folded to their
// ASCII letter and the combining dot above dropped. Other letters (ø, ß, œ,
// ł …) stay as lower-cased. Text that needs nothing beyond lower-casing
// comes back as the lower-cased text itself, without a copy.
QString foldSearchText(const QString& text);

} // namespace tavelin
