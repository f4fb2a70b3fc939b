#include "app/kit/localization/localization.h"
#include "app/kit/localization/plural_forms.h"
#include "tests/kit/localization/translation_files.h"
#include "tests/kit/source_files.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

// Every message key the program uses must be in all six translation files,
// with a text of its own. The keys are collected from the sources by one rule,
// which is also the rule for writing them:
//
//   C++ (app/, platform/, host/): a key is written as messageKey(u"key")
//       (app/core/message_key.h), where it is handed on to be shown (a
//       failure message such as "error_m3u_empty", a label key) and where the
//       code looks it up itself (translator.t(messageKey(u"key"))).
//   QML (every .qml file under app/): a key is the literal first argument of
//       Tr.t("key"); texts are never written in QML as English literals.
//
// A key put together at run time from a prefix is not seen by this rule: list
// each of its values with messageKey(u"…") next to where it is put together.
// A screen that shows a failure's message translates it with Tr.t(message),
// so the failure keys are found where the failures are made.

namespace tavelin {
namespace {

using testing::lineOf;
using testing::programSources;
using testing::readTranslationFile;
using testing::sourceRoot;

struct KeyUse {
    QString file; // relative to the source folder
    int line = 0;
};

QMap<QString, KeyUse> collect(const QMap<QString, QString>& files, const QRegularExpression& pattern, int group)
{
    QMap<QString, KeyUse> keys;
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        for (const QRegularExpressionMatch& match : pattern.globalMatch(file.value())) {
            if (!keys.contains(match.captured(group))) {
                keys.insert(match.captured(group), {file.key(), lineOf(file.value(), match.capturedStart())});
            }
        }
    }
    return keys;
}

QMap<QString, KeyUse> keysUsedInCpp()
{
    static const QRegularExpression marker(QStringLiteral(R"re(\bmessageKey\(\s*u"([^"\\]+)"\s*\))re"));
    auto files = programSources({QStringLiteral("app"), QStringLiteral("platform"), QStringLiteral("host")}, {QStringLiteral("*.cpp"), QStringLiteral("*.h")});
    files.remove(QStringLiteral("app/core/message_key.h"));
    return collect(files, marker, 1);
}

QMap<QString, KeyUse> keysUsedInQml()
{
    static const QRegularExpression lookup(QStringLiteral(R"re(\bTr\.t\(\s*(["'])([^"'\\]+)\1)re"));
    return collect(programSources({QStringLiteral("app")}, {QStringLiteral("*.qml")}), lookup, 2);
}

// Texts that are rightly the same as the English one in a language
// ("Series" is Spanish too), as "<locale>/<key>".
const QSet<QString> kSameAsEnglishOnPurpose = {
    QStringLiteral("es-ES/nav_series"),
    QStringLiteral("it-IT/label_password"),
    // Language names that several languages share with English.
    QStringLiteral("de-DE/language_hi"),
    QStringLiteral("de-DE/language_ur"),
    QStringLiteral("es-ES/language_hi"),
    QStringLiteral("es-ES/language_ur"),
    QStringLiteral("fr-FR/language_hi"),
    QStringLiteral("it-IT/language_hi"),
    QStringLiteral("it-IT/language_ur"),
    QStringLiteral("de-DE/button_ok"),
    // Settings words those languages write as English does.
    QStringLiteral("it-IT/desktop_settings_section_account"),
    QStringLiteral("fr-FR/desktop_settings_section_sources"),
    QStringLiteral("de-DE/desktop_settings_version"),
    QStringLiteral("fr-FR/desktop_settings_version"),
    QStringLiteral("fr-FR/button_ok"),
    QStringLiteral("it-IT/button_ok"),
    // Player words those languages took over as they are.
    QStringLiteral("de-DE/player_audio"),
    QStringLiteral("es-ES/player_audio"),
    QStringLiteral("fr-FR/player_audio"),
    QStringLiteral("it-IT/player_audio"),
    QStringLiteral("de-DE/player_live"),
    QStringLiteral("de-DE/player_pause"),
    QStringLiteral("fr-FR/player_pause"),
    QStringLiteral("fr-FR/player_volume"),
    QStringLiteral("it-IT/player_volume"),
    // The player's menus: words several languages share with English, and
    // formats made only of placeholders and units.
    QStringLiteral("tr-TR/player_speed_normal"),
    QStringLiteral("tr-TR/player_subtitle_size_normal"),
    QStringLiteral("de-DE/player_speed_normal"),
    QStringLiteral("de-DE/player_subtitle_size_normal"),
    QStringLiteral("es-ES/player_speed_normal"),
    QStringLiteral("es-ES/player_subtitle_size_normal"),
    QStringLiteral("tr-TR/player_subtitle_language_count"),
    QStringLiteral("de-DE/player_subtitle_language_count"),
    QStringLiteral("es-ES/player_subtitle_language_count"),
    QStringLiteral("fr-FR/player_subtitle_language_count"),
    QStringLiteral("it-IT/player_subtitle_language_count"),
    QStringLiteral("de-DE/player_subtitle_sync_value"),
    QStringLiteral("es-ES/player_subtitle_sync_value"),
    QStringLiteral("fr-FR/player_subtitle_sync_value"),
    QStringLiteral("it-IT/player_subtitle_sync_value"),
};

TEST(TranslationKeysTest, EveryKeyTheProgramUsesIsTranslatedInEveryLanguage)
{
    QMap<QString, KeyUse> used = keysUsedInCpp();
    ASSERT_FALSE(used.isEmpty()) << "no messageKey(u\"…\") found under " << sourceRoot().toStdString();
    const QMap<QString, KeyUse> qml = keysUsedInQml();
    ASSERT_FALSE(qml.isEmpty()) << "no Tr.t(\"…\") found in the QML under app/";
    for (auto it = qml.cbegin(); it != qml.cend(); ++it) {
        if (!used.contains(it.key())) used.insert(it.key(), it.value());
    }

    const QMap<QString, QString> english = readTranslationFile(kFallbackLocale);
    for (const QString& locale : supportedLocales()) {
        const QString fileName = translationFileName(locale);
        const QMap<QString, QString> texts = readTranslationFile(locale);
        for (auto key = used.cbegin(); key != used.cend(); ++key) {
            const std::string where = key.value().file.toStdString() + ":" + std::to_string(key.value().line);
            const QString text = texts.value(key.key());
            if (text.trimmed().isEmpty()) {
                ADD_FAILURE() << fileName.toStdString() << " has no text for \"" << key.key().toStdString() << "\" (used in " << where << ")";
            } else if (text == key.key()) {
                ADD_FAILURE() << fileName.toStdString() << " gives \"" << key.key().toStdString() << "\" its own key as text";
            } else if (locale != kFallbackLocale && text == english.value(key.key())
                       && !kSameAsEnglishOnPurpose.contains(fileName.section(QLatin1Char('.'), 0, 0) + QLatin1Char('/') + key.key())) {
                ADD_FAILURE() << fileName.toStdString() << " keeps the English text of \"" << key.key().toStdString() << "\": \"" << text.toStdString()
                              << "\"";
            }
        }
    }
}

// The plural categories a language gives whole numbers: every one of them
// is needed, since a count can be any of these numbers.
QSet<QString> categoriesOfCounts(const QString& locale)
{
    const PluralCategories categories(locale);
    QSet<QString> found;
    for (int n = 0; n <= 1100; ++n) found.insert(categories.categoryOf(n));
    for (double n : {1e4, 1e5, 1e6, 2e6, 1e7, 1e9, 1001000.0}) found.insert(categories.categoryOf(n));
    return found;
}

// A text that counts something holds, in every language, the same plural
// arguments as in English, each with a form for every category the
// language's rules give a count, and none for a category they never give.
TEST(TranslationKeysTest, CountTextsHaveTheFormsOfEachLanguagesPluralRules)
{
    const QMap<QString, QString> english = readTranslationFile(kFallbackLocale);
    int pluralTexts = 0;
    for (const QString& locale : supportedLocales()) {
        const QString fileName = translationFileName(locale);
        const QSet<QString> needed = categoriesOfCounts(locale);
        ASSERT_TRUE(needed.contains(QStringLiteral("one")) && needed.contains(QStringLiteral("other"))) << locale.toStdString();
        const QMap<QString, QString> texts = readTranslationFile(locale);
        for (auto text = texts.cbegin(); text != texts.cend(); ++text) {
            const std::string where = fileName.toStdString() + " \"" + text.key().toStdString() + "\"";
            const std::optional<QList<PluralArgument>> arguments = pluralArguments(text.value());
            const std::optional<QList<PluralArgument>> inEnglish = pluralArguments(english.value(text.key()));
            if (!arguments) {
                ADD_FAILURE() << where << " has a malformed plural argument: " << text.value().toStdString();
                continue;
            }
            QStringList names, englishNames;
            for (const PluralArgument& argument : *arguments) names.append(argument.name);
            for (const PluralArgument& argument : inEnglish.value_or(QList<PluralArgument>())) englishNames.append(argument.name);
            names.sort();
            englishNames.sort();
            EXPECT_EQ(names, englishNames) << where << " counts other things than the English text";
            for (const PluralArgument& argument : *arguments) {
                ++pluralTexts;
                QSet<QString> written;
                for (const auto& [selector, form] : argument.forms) {
                    if (selector.startsWith(u'=')) continue;
                    written.insert(selector);
                    EXPECT_TRUE(needed.contains(selector)) << where << " has a form \"" << selector.toStdString() << "\" its language never uses";
                }
                for (const QString& category : needed) {
                    EXPECT_TRUE(written.contains(category)) << where << " lacks the form \"" << category.toStdString() << "\" for " << argument.name.toStdString();
                }
            }
        }
    }
    EXPECT_GT(pluralTexts, 0) << "no text counts anything";
}

// A number placeholder followed by a word counts that word, and the word
// takes the plural rules of the language: it is written as a plural
// argument, not as "{n} results" (which reads "1 results").
TEST(TranslationKeysTest, EveryCountIsAPluralArgument)
{
    static const QRegularExpression bareCount(QStringLiteral(R"re(\{(n|count|days|minutes|seconds)\}\s+\p{L}{2,})re"));
    const QMap<QString, QString> english = readTranslationFile(kFallbackLocale);
    for (auto text = english.cbegin(); text != english.cend(); ++text) {
        QString outside = text.value();
        const QList<PluralArgument> arguments = pluralArguments(outside).value_or(QList<PluralArgument>());
        for (auto argument = arguments.crbegin(); argument != arguments.crend(); ++argument) {
            outside.remove(argument->start, argument->end - argument->start);
        }
        const QRegularExpressionMatch match = bareCount.match(outside);
        EXPECT_FALSE(match.hasMatch()) << "\"" << text.key().toStdString() << "\" counts with \"" << match.captured().toStdString()
                                       << "\"; write it as {" << match.captured(1).toStdString() << ", plural, one {…} other {…}}";
    }
}

// Texts a user reads come from the translation files: a QML text, label,
// title, tooltip or accessible name is never an English literal.
TEST(TranslationKeysTest, NoQmlTextIsWrittenInEnglish)
{
    // The product's name and the mask of a TV's sign-in code (the letters a
    // TV shows) are the same in every language.
    static const QSet<QString> sameInEveryLanguage = {QStringLiteral("Tavelin"), QStringLiteral("XXXX-XXXX")};
    static const QRegularExpression literalText(QStringLiteral(
        R"re(\b(text|title|label|placeholderText|tooltip|Accessible\.name|Accessible\.description|ToolTip\.text)\s*:\s*(["'])([^"'\n]*[A-Za-z]{2}[^"'\n]*)\2)re"));
    const QMap<QString, QString> files = programSources({QStringLiteral("app")}, {QStringLiteral("*.qml")});
    ASSERT_FALSE(files.isEmpty());
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        for (const QRegularExpressionMatch& match : literalText.globalMatch(file.value())) {
            if (sameInEveryLanguage.contains(match.captured(3))) continue;
            ADD_FAILURE() << file.key().toStdString() << ":" << lineOf(file.value(), match.capturedStart()) << " writes " << match.captured(1).toStdString()
                          << " as the literal \"" << match.captured(3).toStdString() << "\"; use Tr.t(\"…\")";
        }
    }
}

} // namespace
} // namespace tavelin
