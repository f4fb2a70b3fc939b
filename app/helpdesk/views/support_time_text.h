#pragma once

#include "app/core/instant.h"

#include <QString>

namespace tavelin {

// An instant in local time as the support pages show it: the date by the
// given CLDR skeleton ("yMMMd", "MMMd"), a blank, and 24-hour hours and
// minutes, in the interface language's own order and words.
QString supportTimeText(const Instant& at, const QString& dateSkeleton, const QString& locale);

} // namespace tavelin
