#pragma once

#include <QString>

namespace tavelin {

// The app's one rule for comparing titles: full Unicode case folding (so a
// final sigma folds as σ and ß as ss), then the accented Latin and Turkish
// letters folded to their ASCII letter and the combining dot above dropped.
// Other letters (ø, œ, ł …) stay as case-folded. Text that folding leaves as
// it is comes back itself, without a copy.
QString foldSearchText(const QString& text);

} // namespace tavelin
