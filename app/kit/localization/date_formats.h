#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

namespace tavelin {

// Makes the date-format data (CLDR patterns through ICU) of the six interface
// languages ready before the first screen formats a date.
QCoro::Task<> initDateFormats();

// A time in local time, formatted by a CLDR skeleton ("yMMMd") for a locale
// ("tr_TR"): the locale's own order, words and punctuation.
QString formatDateSkeleton(const QDateTime& time, const QString& skeleton, const QString& locale);

} // namespace tavelin
