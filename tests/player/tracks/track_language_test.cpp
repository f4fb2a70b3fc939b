/*
 * Checks how the free-form title and language tag of a media track become a language code with an
 * optional qualifier, and then a label for the user. Text is folded to plain lower-case letters,
 * split into words and matched against the alias tables, and the label is built from the result in
 * the translator's locale. The tables themselves are tested too, because a key that is not in
 * folded form could not be matched.
 */
#include "app/player/tracks/track_labels.h"
#include "app/player/tracks/track_language.h"
#include "tests/player/engine/player_test_rig.h"

#include <QSet>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// A null pointer means that the track has no such value, which differs from "", a value that is
// present but empty.
std::optional<QString> text(const char* value) { return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt; }

TEST(TrackLanguageTest, FoldingReadsTurkishAndCapitalisedWordsAlike)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"  Türkçe ", "turkce"},
        {"TÜRKÇE", "turkce"},
        // A capital dotted I lower-cases with a combining dot, which goes.
        {"İNGİLİZCE", "ingilizce"},
        {"İngilizce", "ingilizce"},
        {"ISPANYOLCA", "ispanyolca"},
        {"ıspanyolca", "ispanyolca"},
        {"Fransızca", "fransizca"},
        {"Çekçe Dublaj", "cekce dublaj"},
        {"Ğ Ö Ş Ü Â Ê Î Ô Û", "g o s u a e i o u"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(foldTrackText(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
}

TEST(TrackLanguageTest, TitlesSplitAtBlanksBarsSlashesCommasAndBrackets)
{
    EXPECT_EQ(splitTrackTitle(text("English (Forced)")), (QStringList{u"English"_qs, u"Forced"_qs}));
    // Neighbouring separators leave no empty parts, and a dot does not separate, so 5.1 stays
    // whole.
    EXPECT_EQ(splitTrackTitle(text(" [TR] Türkçe|Dublaj / 5.1,AC3 ")), (QStringList{u"TR"_qs, u"Türkçe"_qs, u"Dublaj"_qs, u"5.1"_qs, u"AC3"_qs}));
    EXPECT_TRUE(splitTrackTitle(text("   ")).isEmpty());
    EXPECT_TRUE(splitTrackTitle(std::nullopt).isEmpty());
}

TEST(TrackLanguageTest, DetectsTheLanguageAndQualifierOfAProviderTrack)
{
    struct Case {
        const char* title;
        const char* tag;
        std::optional<TrackLanguage> expected;
    };
    // A qualifier alone is not enough: Forced without a language gives nothing, while the tag und
    // counts as a language once commentary stands beside it. A tag that names no known language,
    // such as Deutsch, leaves the choice to the title. In Forced SDH both words are qualifiers and
    // the later one, sdh, is kept.
    const std::vector<Case> cases = {
        {"English (Forced)", nullptr, TrackLanguage{u"en"_qs, u"forced"_qs}},
        {"Türkçe Dublaj", nullptr, TrackLanguage{u"tr"_qs, u"dubbed"_qs}},
        {"TÜRKÇE", nullptr, TrackLanguage{u"tr"_qs, u""_qs}},
        // The tag outranks the title.
        {"English", "ger", TrackLanguage{u"de"_qs, u""_qs}},
        {"Forced", nullptr, std::nullopt},
        {"Forced SDH", "eng", TrackLanguage{u"en"_qs, u"sdh"_qs}},
        // Addresses are skipped; the language around them is still found.
        {"www.turkce.com English", nullptr, TrackLanguage{u"en"_qs, u""_qs}},
        {"www.english.com", nullptr, std::nullopt},
        {"subs.net French", nullptr, TrackLanguage{u"fr"_qs, u""_qs}},
        {nullptr, "pt-BR", TrackLanguage{u"pt"_qs, u""_qs}},
        {nullptr, "en_US", TrackLanguage{u"en"_qs, u""_qs}},
        {nullptr, " TUR ", TrackLanguage{u"tr"_qs, u""_qs}},
        {"Italian", "Deutsch", TrackLanguage{u"it"_qs, u""_qs}},
        // The first language word of the title wins; the last qualifier does.
        {"Ingilizce / Almanca orijinal dub", nullptr, TrackLanguage{u"en"_qs, u"dubbed"_qs}},
        {"Original", "", std::nullopt},
        {"Stereo 5.1", "zxx", std::nullopt},
        {"commentary", "und", TrackLanguage{u"und"_qs, u"commentary"_qs}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detectTrackLanguage(text(c.title), text(c.tag)), c.expected) << (c.title ? c.title : "-") << " / " << (c.tag ? c.tag : "-");
    }
    EXPECT_EQ(trackLanguageCode(MediaTrack{u"2"_qs, u"Türkçe"_qs, std::nullopt}), std::optional<QString>(u"tr"_qs));
    // The ids auto and no give no language, even with a tag that would otherwise be read as
    // English.
    EXPECT_EQ(trackLanguageCode(MediaTrack{u"auto"_qs, u"English"_qs, u"eng"_qs}), std::nullopt);
    EXPECT_EQ(trackLanguageCode(MediaTrack{u"no"_qs, std::nullopt, u"eng"_qs}), std::nullopt);
}

TEST(TrackLanguageTest, EveryCodeIsItsOwnAliasAndEveryAliasIsFolded)
{
    // Iterating the table yields its values, so the set reduces 166 aliases to the 40 codes they
    // lead to. The counts below have to change with the table.
    const QSet<QString> codes(LanguageAliases.begin(), LanguageAliases.end());
    EXPECT_EQ(LanguageAliases.size(), 166);
    EXPECT_EQ(codes.size(), 40);
    for (const QString& code : codes) EXPECT_EQ(LanguageAliases.value(code), code) << code.toStdString();
    for (auto it = LanguageAliases.begin(); it != LanguageAliases.end(); ++it) {
        EXPECT_EQ(foldTrackText(it.key()), it.key()) << it.key().toStdString();
        // As a tag and as a title, every alias names its language.
        EXPECT_EQ(languageCodeOf(it.key().toUpper()), std::optional<QString>(it.value())) << it.key().toStdString();
        EXPECT_EQ(detectTrackLanguage(it.key(), std::nullopt), (TrackLanguage{it.value(), u""_qs})) << it.key().toStdString();
    }
    EXPECT_EQ(QualifierAliases.size(), 9);
    for (auto it = QualifierAliases.begin(); it != QualifierAliases.end(); ++it) {
        // The language word in front is needed, since a qualifier by itself is not detected.
        EXPECT_EQ(detectTrackLanguage(u"en "_qs + it.key(), std::nullopt), (TrackLanguage{u"en"_qs, it.value()})) << it.key().toStdString();
    }
}

TEST(TrackLanguageTest, LabelsNameTheLanguageOrFallBackToThePlace)
{
    const auto translator = testing::englishTranslator();
    EXPECT_EQ(trackLanguageLabel(*translator, u"Audio 1"_qs, std::nullopt, u"English (Forced)"_qs), u"English (Forced)"_qs);
    EXPECT_EQ(trackLanguageLabel(*translator, u"Audio 1"_qs, u"tur"_qs, u"Dublaj"_qs), u"Turkish (Dubbed)"_qs);
    // No language is found in Forced, so the given fallback is used whole and the qualifier is
    // left out.
    EXPECT_EQ(trackLanguageLabel(*translator, u"Subtitle 2"_qs, std::nullopt, u"Forced"_qs), u"Subtitle 2"_qs);

    // The automatic and off entries get no label and no number. The other three are numbered by
    // their place, so the last is Audio 3 although Italian, the second, does not show its number.
    const QList<MediaTrack> audio{MediaTrack::autoTrack(), MediaTrack::noTrack(), {u"1"_qs, u"Stereo"_qs, std::nullopt},
        {u"2"_qs, std::nullopt, u"ita"_qs}, {u"3"_qs, u"Forced"_qs, std::nullopt}};
    EXPECT_EQ(engineTrackLabels(*translator, TrackKind::audio, audio), (QStringList{u"Audio 1"_qs, u"Italian"_qs, u"Audio 3"_qs}));
    EXPECT_EQ(engineTrackLabels(*translator, TrackKind::subtitle, audio), (QStringList{u"Subtitle 1"_qs, u"Italian"_qs, u"Subtitle 3"_qs}));

    // The same translator is switched over, so the label that follows takes both the language and
    // the qualifier from the Turkish texts.
    translator->setLocale(u"tr_TR"_qs);
    EXPECT_EQ(trackLanguageLabel(*translator, u"x"_qs, u"eng"_qs, u"Forced"_qs), u"İngilizce (Zorunlu)"_qs);
}

} // namespace
} // namespace tavelin
