/*
 * Maps the many spellings of a locale onto one of the supported ones. parseLocale() brings saved,
 * system and table locales to the same pair of language and country, so that plain string
 * comparison is enough. The table in languageOptions() supplies the candidates, and its order
 * decides which one wins when several share a language.
 */
#include "app/kit/localization/localization.h"

#include "app/core/message_key.h"

#include <QRegularExpression>

namespace tavelin {
namespace {

struct LocaleParts {
    QString language;
    QString country;
};

// Retired ISO 639 codes that some systems still report.
QString currentLanguageCode(const QString& code)
{
    static const QList<QPair<QString, QString>> retired = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    // The comparison is case-sensitive, so the code must arrive in lower case; a code that is not
    // listed comes back unchanged.
    for (const auto& entry : retired) {
        if (entry.first == code) return entry.second;
    }
    return code;
}

// "de_AT", "de-AT", "de_AT.UTF-8" and "de" all read as language and country.
LocaleParts parseLocale(const QString& text)
{
    QString body = text.trimmed();
    // Each cut keeps the whole text when its mark is absent. "de_DE.UTF-8@euro" is already "de_DE"
    // after this one; "de_DE@euro" needs the next.
    body = body.left(body.indexOf(u'.') < 0 ? body.size() : body.indexOf(u'.'));
    body = body.left(body.indexOf(u'@') < 0 ? body.size() : body.indexOf(u'@'));
    // Blank text yields no parts and leaves both fields empty, which matches no supported locale.
    const QStringList parts = body.split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    LocaleParts out;
    if (!parts.isEmpty()) out.language = currentLanguageCode(parts[0].toLower());
    if (parts.size() > 1) out.country = parts[1].toUpper();
    return out;
}

} // namespace

const QList<LanguageOption>& languageOptions()
{
    static const QList<LanguageOption> options = {
        {QStringLiteral("tr_TR"), QStringLiteral("Türkçe"), messageKey(u"language_tr")},
        {QStringLiteral("en_US"), QStringLiteral("English"), messageKey(u"language_en")},
        {QStringLiteral("de_DE"), QStringLiteral("Deutsch"), messageKey(u"language_de")},
        {QStringLiteral("es_ES"), QStringLiteral("Español"), messageKey(u"language_es")},
        {QStringLiteral("fr_FR"), QStringLiteral("Français"), messageKey(u"language_fr")},
        {QStringLiteral("it_IT"), QStringLiteral("Italiano"), messageKey(u"language_it")},
    };
    return options;
}

QStringList supportedLocales()
{
    QStringList out;
    for (const LanguageOption& option : languageOptions()) {
        out.append(option.locale);
    }
    return out;
}

QString chooseInterfaceLocale(const std::optional<QString>& saved, const QString& systemLocale)
{
    // A blank saved choice counts as none. A saved choice that matches nothing ends at the
    // fallback; the system's locale is not tried after it.
    const LocaleParts wanted = parseLocale(saved && !saved->trimmed().isEmpty() ? *saved : systemLocale);
    const QStringList supported = supportedLocales();
    // The exact pass must finish before the language-only pass starts, or an earlier entry of the
    // same language could hide an exact match. "de_AT" finds nothing here and becomes "de_DE"
    // below; "pt_BR" fails both passes and becomes "en_US".
    for (const QString& locale : supported) {
        const LocaleParts candidate = parseLocale(locale);
        if (candidate.language == wanted.language && candidate.country == wanted.country) return locale;
    }
    for (const QString& locale : supported) {
        if (parseLocale(locale).language == wanted.language) return locale;
    }
    return kFallbackLocale;
}

const LanguageOption& currentAppLanguage(const QString& locale)
{
    const QString language = parseLocale(locale).language;
    // Set while the loop passes the fallback's entry. The dereference at the end relies on
    // kFallbackLocale being in the table, so the two must change together.
    const LanguageOption* english = nullptr;
    for (const LanguageOption& option : languageOptions()) {
        if (parseLocale(option.locale).language == language) return option;
        if (option.locale == kFallbackLocale) english = &option;
    }
    return *english;
}

QString translationFileName(const QString& locale)
{
    QString name = locale;
    name.replace(u'_', u'-');
    return name + QStringLiteral(".json");
}

} // namespace tavelin
