#pragma once

#include <QString>

namespace tavelin {

// The code field's rule for every edit, typed or pasted: capitals, only
// A-Z and 0-9 (a typed "-" too is dropped), at most eight, a "-" after the
// fourth. The caret then goes to the end.
QString formatTvCodeInput(const QString& text);

} // namespace tavelin
