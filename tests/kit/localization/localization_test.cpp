/*
 * Tests how the interface language is chosen, how texts are looked up and filled in, how plural
 * forms are picked and how dates are written. Tests of the shipped texts read the program's own
 * translation files, while most translator tests write small tables into a temporary folder, so
 * that their expected texts do not depend on the shipped wording. A look-up goes from the current
 * locale's table to the English one and then to the key itself, and the text found has its plural
 * argument resolved and its placeholders filled. Tables must be written before the translator
 * loads them.
 */
#include "app/core/json.h"
#include "app/kit/localization/date_formats.h"
#include "app/kit/localization/localization.h"
#include "app/kit/localization/plural_forms.h"
#include "app/kit/localization/translator.h"
#include "platform/system/key_value_preferences.h"
#include "tests/kit/localization/translation_files.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::readTranslationFile;
using testing::runTask;

TEST(LocalizationTest, SupportedLocalesInTheirFixedOrder)
{
    EXPECT_EQ(supportedLocales(), QStringList({"tr_TR", "en_US", "de_DE", "es_ES", "fr_FR", "it_IT"}));
    // Locale codes are written with an underscore, file names with a hyphen.
    EXPECT_EQ(translationFileName(QStringLiteral("tr_TR")), QStringLiteral("tr-TR.json"));
}

TEST(LocalizationTest, ChoosingTheLanguageOfARun)
{
    // A saved code, if there is one, decides alone, and the system's is not asked. Either way the
    // language part is what is matched: "it_CH.UTF-8" comes down to "it" and so to it_IT, and
    // "fr-FR" is accepted like "fr_FR". A saved value that is a null string counts as nothing
    // saved, so de_CH leads to de_DE.
    const struct {
        std::optional<QString> saved;
        const char* system;
        const char* chosen;
    } cases[] = {
        {std::nullopt, "de_AT", "de_DE"},
        {std::nullopt, "pt_BR", "en_US"},
        {std::nullopt, "pt", "en_US"},
        {QStringLiteral("fr_FR"), "de_DE", "fr_FR"},
        {QStringLiteral("fr-FR"), "tr_TR", "fr_FR"},
        {std::nullopt, "tr_TR", "tr_TR"},
        {std::nullopt, "es-MX", "es_ES"},
        {std::nullopt, "it_CH.UTF-8", "it_IT"},
        {std::nullopt, "en_GB", "en_US"},
        {std::nullopt, "C", "en_US"},
        {QString(), "de_CH", "de_DE"},
        // A saved code the program does not know falls back to English, not to the system's.
        {QStringLiteral("pt_BR"), "de_DE", "en_US"},
        {QStringLiteral("xx"), "fr_FR", "en_US"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseInterfaceLocale(c.saved, QString::fromLatin1(c.system)), QString::fromLatin1(c.chosen))
            << (c.saved ? c.saved->toStdString() : "<none>") << " / " << c.system;
    }
}

TEST(LocalizationTest, TheCurrentLanguageIsFoundByItsLanguageAlone)
{
    // There is no Austrian option, so "de" alone leads to the German one.
    EXPECT_EQ(currentAppLanguage(QStringLiteral("de_AT")).locale, QStringLiteral("de_DE"));
    EXPECT_EQ(currentAppLanguage(QStringLiteral("it_IT")).nativeName, QStringLiteral("Italiano"));
    EXPECT_EQ(currentAppLanguage(QStringLiteral("pt_PT")).locale, QStringLiteral("en_US")) << "a language without an option is English";
}

// Every language carries every English key, with a text of its own.
TEST(LocalizationTest, EveryTranslationFileHasEveryKey)
{
    const QMap<QString, QString> english = readTranslationFile(kFallbackLocale);
    // Without this guard an empty English table would make the comparisons below pass without
    // checking a thing.
    ASSERT_FALSE(english.isEmpty());
    for (const QString& locale : supportedLocales()) {
        const QMap<QString, QString> texts = readTranslationFile(locale);
        // QMap keeps its keys sorted, so the lists can be compared directly, and an extra key
        // fails just as a missing one does.
        EXPECT_EQ(texts.keys(), english.keys()) << locale.toStdString();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            // readTranslationFile() gives an empty text for a value that is not a string, so such
            // a value fails here too.
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << locale.toStdString() << " " << it.key().toStdString();
            // Placeholders are names, never translated.
            static const QRegularExpression placeholder(QStringLiteral("\\{[a-z_]+\\}"));
            // Sorted before the comparison, because a translation may put its placeholders in
            // another order. Repeats count: a name used twice in English must appear twice. The
            // opening of a plural argument has a comma after its name and is not matched, but a
            // {date} inside one of its forms is.
            QStringList mine, theirs;
            for (const auto& m : placeholder.globalMatch(it.value())) mine << m.captured();
            for (const auto& m : placeholder.globalMatch(english.value(it.key()))) theirs << m.captured();
            mine.sort();
            theirs.sort();
            EXPECT_EQ(mine, theirs) << locale.toStdString() << " " << it.key().toStdString();
        }
    }
}

// Gives each test its own folder, removed with the fixture, and a preference store that several
// translators can share, as if the program had been started again.
class TranslatorTest : public ::testing::Test {
protected:
    void writeTable(const QString& locale, const QByteArray& json)
    {
        // The file object closes at the end of the function, which writes out its buffer, so a
        // translator created afterwards reads the whole table.
        QFile file(QDir(dir.path()).filePath(translationFileName(locale)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    QTemporaryDir dir;
    std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
};

TEST_F(TranslatorTest, LooksUpPlaceholdersFallsBackAndSavesTheChoice)
{
    // The key "only_english" is missing from the German table on purpose, to reach the fallback.
    writeTable(QStringLiteral("en_US"), R"({"greeting":"Hello {name}, {count} new","only_english":"Only here"})");
    writeTable(QStringLiteral("de_DE"), R"({"greeting":"Hallo {name}, {count} neu"})");
    Translator translator(preferences, dir.path());
    translator.initialize(QStringLiteral("de_AT"));
    // de_AT is resolved to de_DE, whose table is then in use.
    EXPECT_EQ(translator.locale(), QStringLiteral("de_DE"));
    EXPECT_EQ(translator.t(QStringLiteral("greeting"), {{QStringLiteral("name"), QStringLiteral("Ada")}, {QStringLiteral("count"), 3}}),
        QStringLiteral("Hallo Ada, 3 neu"));
    EXPECT_EQ(translator.t(QStringLiteral("only_english")), QStringLiteral("Only here"));
    // A key found in neither table comes back as it is, so a missing text shows on screen as its
    // key.
    EXPECT_EQ(translator.t(QStringLiteral("no_such_key")), QStringLiteral("no_such_key"));
    EXPECT_FALSE(preferences->value(Translator::kLocalePreference).has_value()) << "the system locale is not saved";

    const int revision = translator.revision();
    translator.setLocale(QStringLiteral("en_US"));
    // The revision has to grow with each switch, because QML bindings read it to learn that their
    // texts are out of date.
    EXPECT_GT(translator.revision(), revision);
    EXPECT_EQ(preferences->value(Translator::kLocalePreference), QStringLiteral("en_US"));
    // An argument that was not passed leaves its placeholder standing; it is not replaced by
    // nothing.
    EXPECT_EQ(translator.t(QStringLiteral("greeting"), {{QStringLiteral("name"), QStringLiteral("Ada")}}), QStringLiteral("Hello Ada, {count} new"));

    // A second translator on the same preferences stands for the next run: the system says German,
    // but the English saved by setLocale() is taken.
    Translator later(preferences, dir.path());
    later.initialize(QStringLiteral("de_DE"));
    EXPECT_EQ(later.locale(), QStringLiteral("en_US")) << "the saved choice wins over the system";
}

TEST(PlaceholderTest, ValuesAreFilledInOnceAndTakenAsTheyStand)
{
    // The text is gone through once, and inserted values are not searched again. In the first case
    // the name brings in "{count} News", which stays as written; replacing one argument after the
    // other could turn it into "3 News". Likewise "{a}{b}" becomes "{b}x" and not "xx". The last
    // case shows that backslash, dollar and percent marks in a value are not read as references.
    const struct {
        const char* text;
        QVariantMap arguments;
        const char* expected;
    } cases[] = {
        {"{name}: {count} new", {{"name", "{count} News"}, {"count", 3}}, "{count} News: 3 new"},
        {"{a}{b}", {{"a", "{b}"}, {"b", "x"}}, "{b}x"},
        {"{count} of {count}", {{"count", 2}}, "2 of 2"},
        {"{missing} stays, {name} goes", {{"name", "Ada"}}, "{missing} stays, Ada goes"},
        {"no placeholder", {{"name", "Ada"}}, "no placeholder"},
        {"{name}", {{"name", "\\1 $1 %1"}}, "\\1 $1 %1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(substitutePlaceholders(QString::fromUtf8(c.text), c.arguments).toStdString(), std::string(c.expected)) << c.text;
    }
}

// A count text takes the form its language's plural rules give the number:
// French counts 0 as one and a million as many, Turkish and English only 1.
TEST_F(TranslatorTest, CountTextsFollowThePluralRulesOfTheLanguage)
{
    // Holds its own JSON quotes, so it can be joined into the table below as a complete value.
    const QByteArray results = R"("{n, plural, one {# result} other {# results}}")";
    // "left" has a form for exactly 0, which goes before the category: English puts 0 under
    // "other", yet the text is "Nothing left". "broken" has no "other" form and is therefore no
    // valid plural argument.
    writeTable(QStringLiteral("en_US"), R"({"results":)" + results + R"(,
        "left":"{n, plural, =0 {Nothing left} one {# day left, until {date}} other {# days left, until {date}}}",
        "broken":"{n, plural, one {# result}} for {who}"})");
    writeTable(QStringLiteral("fr_FR"), R"({"results":"{n, plural, one {# résultat} many {# de résultats} other {# résultats}}"})");
    // The Turkish "one" form carries an extra mark, because otherwise the two forms would read the
    // same and the test could not tell which was picked.
    writeTable(QStringLiteral("tr_TR"), R"({"results":"{n, plural, one {# sonuç (tek)} other {# sonuç}}"})");
    writeTable(QStringLiteral("it_IT"), R"({"results":"{n, plural, one {# risultato} many {# di risultati} other {# risultati}}"})");
    Translator translator(preferences, dir.path());
    // The number picks the form, but # is replaced by the argument as it was passed: "1.000.000"
    // counts as a million in Italian, takes the "many" form and keeps its dots in the result.
    const struct {
        const char* locale;
        const char* key;
        QVariantMap arguments;
        const char* expected;
    } cases[] = {
        {"en_US", "results", {{"n", 1}}, "1 result"},
        {"en_US", "results", {{"n", 0}}, "0 results"},
        {"en_US", "results", {{"n", 2}}, "2 results"},
        // QML hands counts over as text.
        {"en_US", "results", {{"n", "1"}}, "1 result"},
        {"en_US", "results", {{"n", "8623"}}, "8623 results"},
        // Without a number the general form stands, its placeholder unfilled.
        {"en_US", "results", {{"n", "many"}}, "many results"},
        {"en_US", "results", {}, "{n} results"},
        {"en_US", "left", {{"n", 0}, {"date", "5 May"}}, "Nothing left"},
        {"en_US", "left", {{"n", 1}, {"date", "5 May"}}, "1 day left, until 5 May"},
        {"en_US", "left", {{"n", 3}, {"date", "5 May"}}, "3 days left, until 5 May"},
        // A text without its general form is shown as written, not guessed at.
        {"en_US", "broken", {{"n", 1}, {"who", "Ada"}}, "{n, plural, one {# result}} for Ada"},
        {"fr_FR", "results", {{"n", 0}}, "0 résultat"},
        {"fr_FR", "results", {{"n", 1}}, "1 résultat"},
        {"fr_FR", "results", {{"n", 2}}, "2 résultats"},
        {"fr_FR", "results", {{"n", 1000000}}, "1000000 de résultats"},
        {"tr_TR", "results", {{"n", 1}}, "1 sonuç (tek)"},
        {"tr_TR", "results", {{"n", 0}}, "0 sonuç"},
        // A count written with the language's digit grouping is read as one.
        {"it_IT", "results", {{"n", "1.000.000"}}, "1.000.000 di risultati"},
        {"it_IT", "results", {{"n", "1"}}, "1 risultato"},
    };
    for (const auto& c : cases) {
        // One translator serves each case in turn, so the plural rules have to change along with
        // the table.
        translator.setLocale(QString::fromLatin1(c.locale));
        EXPECT_EQ(translator.t(QString::fromLatin1(c.key), c.arguments).toStdString(), std::string(c.expected)) << c.locale << " " << c.key;
    }
}

TEST(PluralFormsTest, ArgumentsAreReadWithTheirFormsOrNotAtAll)
{
    const QString text = QStringLiteral("Saved with {count, plural, one {# channel} other {# channels}} and {date}.");
    // Three results are possible: a list of arguments, an empty list for a text that has none, and
    // no value for a malformed text.
    const std::optional<QList<PluralArgument>> read = pluralArguments(text);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1);
    EXPECT_EQ(read->at(0).name, QStringLiteral("count"));
    // start is the opening brace and end lies one past the closing one, so end - start is the
    // length of the whole argument.
    EXPECT_EQ(text.mid(read->at(0).start, read->at(0).end - read->at(0).start),
        QStringLiteral("{count, plural, one {# channel} other {# channels}}"));
    // Forms keep the order they are written in, and their # is not filled in yet.
    EXPECT_EQ(read->at(0).forms, (QList<QPair<QString, QString>>{{"one", "# channel"}, {"other", "# channels"}}));
    EXPECT_EQ(pluralArguments(u"{date} only"), QList<PluralArgument>{});
    // In turn: the closing brace and the "other" form are missing, the outer brace is missing, a
    // form has no braces, and a form has no selector.
    for (const char* malformed : {"{n, plural, one {# a}", "{n, plural, one {# a} other {# b}", "{n, plural, one # a other {# b}}",
             "{n, plural, {# a} other {# b}}"}) {
        EXPECT_FALSE(pluralArguments(QString::fromLatin1(malformed))) << malformed;
    }
}

TEST_F(TranslatorTest, AnUnreadableFileIsLoggedAndTextsFallBack)
{
    // Created before the translator, so that it hears the messages logged while the tables are
    // read.
    LogCapture log;
    writeTable(QStringLiteral("en_US"), R"({"title":"Title"})");
    writeTable(QStringLiteral("fr_FR"), "{not json");
    Translator translator(preferences, dir.path());
    translator.initialize(QStringLiteral("fr_FR"));
    EXPECT_EQ(translator.t(QStringLiteral("title")), QStringLiteral("Title"));
    // The broken file is reported exactly once, even though a text has been looked up since.
    EXPECT_EQ(log.linesContaining(QStringLiteral("[@Translator] Reading translations")).size(), 1);
}

TEST_F(TranslatorTest, QmlBindingsFollowALanguageSwitch)
{
    // No folder is passed, so the shipped texts are used. Declared before the engine, the
    // translator is destroyed after it, and the engine's bindings never outlive the object they
    // read.
    Translator translator(preferences);
    translator.initialize(QStringLiteral("en_US"));
    QQmlEngine engine;
    qmlRegisterSingletonInstance("Tavelin.LocalizationTest", 1, 0, "Translator", &translator);
    QQmlComponent component(&engine);
    // A binding is evaluated again when a property it has read changes, and a call to t() alone
    // gives it nothing to watch. Reading revision first ties the label to the language; the comma
    // operator then drops that value and returns the text.
    component.setData(R"(import QtQml
import Tavelin.LocalizationTest
QtObject { property string label: Translator.revision, Translator.t("language_de") })",
        QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("label").toString(), QStringLiteral("German"));
    translator.setLocale(QStringLiteral("fr_FR"));
    // The label is right straight after the switch, without a turn of the event loop.
    EXPECT_EQ(object->property("label").toString(), QStringLiteral("Allemand"));
    translator.setLocale(QStringLiteral("tr_TR"));
    EXPECT_EQ(object->property("label").toString(), QStringLiteral("Almanca"));
}

TEST(DateFormatsTest, SkeletonsFollowEachLocale)
{
    runTask(initDateFormats());
    // Noon in the system's own zone keeps the date at 5 March wherever the test runs.
    const QDateTime time(QDate(2026, 3, 5), QTime(12, 0), QTimeZone::systemTimeZone());
    // A skeleton names the fields and how long they are; order, punctuation and padding come from
    // the locale. That is why "yMd" gives "05/03/2026" in French, with the day first and zeros
    // added.
    EXPECT_EQ(formatDateSkeleton(time, QStringLiteral("yMMMd"), QStringLiteral("en_US")), QStringLiteral("Mar 5, 2026"));
    EXPECT_EQ(formatDateSkeleton(time, QStringLiteral("yMMMd"), QStringLiteral("de_DE")), QStringLiteral("5. März 2026"));
    EXPECT_EQ(formatDateSkeleton(time, QStringLiteral("yMMMMd"), QStringLiteral("tr_TR")), QStringLiteral("5 Mart 2026"));
    EXPECT_EQ(formatDateSkeleton(time, QStringLiteral("yMd"), QStringLiteral("fr_FR")), QStringLiteral("05/03/2026"));
}

TEST(DateFormatsTest, DatesAreFormattedOnSeveralThreadsWhileTheFormatsAreMade)
{
    // Start-up makes the formats on a worker while the screens may already
    // format dates on theirs.
    const QDateTime time(QDate(2026, 3, 5), QTime(12, 0), QTimeZone::systemTimeZone());
    // Threads only count their mismatches here, and the total is checked once at the end. The
    // counter is atomic because several threads may raise it at the same time.
    std::atomic<int> wrong{0};
    std::vector<std::thread> formatting;
    // Each locale appears twice, so threads meet both on the same format and on different ones.
    for (const QString locale : {QStringLiteral("de_DE"), QStringLiteral("tr_TR"), QStringLiteral("de_DE"), QStringLiteral("tr_TR")}) {
        // The locale is copied because the loop variable changes while the thread runs; the
        // counter can be a reference because the threads are joined before it goes away.
        formatting.emplace_back([&wrong, locale, time] {
            const QString expected = locale == u"de_DE" ? QStringLiteral("5. März 2026") : QStringLiteral("5 Mar 2026");
            for (int i = 0; i < 200; ++i) {
                if (formatDateSkeleton(time, QStringLiteral("yMMMd"), locale) != expected) ++wrong;
            }
        });
    }
    // Runs with the threads already started and not held back, so making the formats can overlap
    // with their use.
    runTask(initDateFormats());
    // Joining comes before the count is read, so that it is final, and before the vector is
    // destroyed, since destroying a thread that is still joinable ends the program.
    for (std::thread& thread : formatting) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace tavelin
