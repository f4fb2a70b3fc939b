/*
 * Converts the instant to local time once, so that the date and the time describe the same local
 * moment.
 */
#include "app/helpdesk/views/support_time_text.h"

#include "app/kit/localization/date_formats.h"

namespace tavelin {

QString supportTimeText(const Instant& at, const QString& dateSkeleton, const QString& locale)
{
    const QDateTime local = at.toQDateTime().toLocalTime();
    return formatDateSkeleton(local, dateSkeleton, locale) + QLatin1Char(' ') + formatDateSkeleton(local, QStringLiteral("Hm"), locale);
}

} // namespace tavelin
