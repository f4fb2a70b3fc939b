#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin {

// One interface language, as the language picker offers it.
struct LanguageOption {
    QString locale;     // "tr_TR"
    QString nativeName; // "Türkçe"
    QString labelKey;   // "language_tr"

    bool operator==(const LanguageOption&) const = default;
};

inline const QString kFallbackLocale = QStringLiteral("en_US");

// The six interface languages in their fixed order, Turkish first.
const QList<LanguageOption>& languageOptions();
QStringList supportedLocales();

// The language of a run: the saved choice when there is one, otherwise the
// system's locale; the supported locale with the same language and country,
// else the first with the same language, else English.
QString chooseInterfaceLocale(const std::optional<QString>& saved, const QString& systemLocale);

// The option of the locale's language (the country is not compared); English
// for a language without one.
const LanguageOption& currentAppLanguage(const QString& locale);

// "tr_TR" → "tr-TR.json".
QString translationFileName(const QString& locale);

} // namespace tavelin
