#include "app/kit/localization/date_formats.h"

#include "app/core/errors.h"
#include "app/kit/localization/localization.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>

namespace tavelin {
namespace {

icu::UnicodeString toUnicode(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// One pattern generator per locale, made once; building one reads ICU's data.
icu::DateTimePatternGenerator& generatorFor(const QString& locale)
{
    static std::map<QString, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
    auto it = generators.find(locale);
    if (it == generators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.toUtf8().constData()), status));
        if (U_FAILURE(status) || !generator) {
            throw AppError(QStringLiteral("No date patterns for ") + locale + QStringLiteral(": ") + QString::fromUtf8(u_errorName(status)));
        }
        it = generators.emplace(locale, std::move(generator)).first;
    }
    return *it->second;
}

} // namespace

QCoro::Task<> initDateFormats()
{
    for (const QString& locale : supportedLocales()) {
        generatorFor(locale);
    }
    co_return;
}

QString formatDateSkeleton(const QDateTime& time, const QString& skeleton, const QString& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = generatorFor(locale).getBestPattern(toUnicode(skeleton), status);
    if (U_FAILURE(status)) {
        throw AppError(QStringLiteral("No date pattern for ") + skeleton + QStringLiteral(": ") + QString::fromUtf8(u_errorName(status)));
    }
    icu::SimpleDateFormat format(pattern, icu::Locale(locale.toUtf8().constData()), status);
    if (U_FAILURE(status)) {
        throw AppError(QStringLiteral("Cannot format dates for ") + locale + QStringLiteral(": ") + QString::fromUtf8(u_errorName(status)));
    }
    icu::UnicodeString out;
    format.format(static_cast<UDate>(time.toMSecsSinceEpoch()), out);
    return fromUnicode(out);
}

} // namespace tavelin
