#include "app/kit/localization/date_formats.h"

#include "app/core/background_work.h"
#include "app/core/errors.h"
#include "app/kit/localization/localization.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>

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

// Made on a worker at start-up and used wherever dates are formatted: the
// table and its generators (whose lookups change them) go one thread at a time.
std::mutex generatorsMutex;

// One pattern generator per locale, made once; building one reads ICU's data.
// The caller holds generatorsMutex.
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
    // Reading ICU's data for six languages takes a while: on a worker, so
    // that start-up's main thread goes on meanwhile.
    const QStringList locales = supportedLocales();
    auto preparing = runInBackground([locales] {
        const std::lock_guard<std::mutex> lock(generatorsMutex);
        for (const QString& locale : locales) generatorFor(locale);
        return true;
    });
    co_await preparing;
}

QString formatDateSkeleton(const QDateTime& time, const QString& skeleton, const QString& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString pattern;
    {
        const std::lock_guard<std::mutex> lock(generatorsMutex);
        pattern = generatorFor(locale).getBestPattern(toUnicode(skeleton), status);
    }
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
