/*
 * Reads a language and a qualifier out of the loose tags and titles that media tracks carry. Text
 * is folded to plain lower-case letters and looked up in two alias tables, tags after their region
 * is cut off and titles word by word. detectTrackLanguage joins both sources, and
 * trackLanguageCode applies it to an engine track.
 */
#include "app/player/tracks/track_language.h"

#include <QRegularExpression>

#include <initializer_list>
#include <utility>

namespace tavelin {
namespace {

// Turns rows of one code and its aliases into a flat alias-to-code map. An alias listed in two
// rows ends up with the later row's code, because insert replaces.
QHash<QString, QString> aliasTable(std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> rows)
{
    QHash<QString, QString> table;
    for (const auto& [code, aliases] : rows) {
        for (const char* alias : aliases) table.insert(QString::fromLatin1(alias), QString::fromLatin1(code));
    }
    return table;
}

} // namespace

// Aliases must be written as foldTrackText leaves them: lookups fold their text first, so a key
// with a capital or a "ç" would never match. "und" is an entry like the others, so a tag of "und"
// settles the language and title words are not asked. The table is filled during static
// initialization, so initializers of globals in other source files must not read it.
const QHash<QString, QString> LanguageAliases = aliasTable({
    {"tr", {"tr", "tur", "turkish", "turkce", "turk"}},
    {"en", {"en", "eng", "english", "ingilizce"}},
    {"fr", {"fr", "fre", "fra", "french", "fransizca"}},
    {"de", {"de", "ger", "deu", "german", "almanca"}},
    {"uk", {"uk", "ukr", "ukrainian", "ukraynaca"}},
    {"es", {"es", "spa", "spanish", "ispanyolca"}},
    {"it", {"it", "ita", "italian", "italyanca"}},
    {"ru", {"ru", "rus", "russian", "rusca"}},
    {"ar", {"ar", "ara", "arabic", "arapca"}},
    {"pt", {"pt", "por", "portuguese", "portekizce"}},
    {"nl", {"nl", "dut", "nld", "dutch", "hollandaca"}},
    {"pl", {"pl", "pol", "polish", "lehce"}},
    {"ro", {"ro", "rum", "ron", "romanian", "romence"}},
    {"el", {"el", "gre", "ell", "greek", "yunanca"}},
    {"zh", {"zh", "chi", "zho", "chinese", "cince"}},
    {"ja", {"ja", "jpn", "japanese", "japonca"}},
    {"ko", {"ko", "kor", "korean", "korece"}},
    {"hu", {"hu", "hun", "hungarian", "macarca"}},
    {"cs", {"cs", "cze", "ces", "czech", "cekce"}},
    {"sv", {"sv", "swe", "swedish", "isvecce"}},
    {"no", {"no", "nor", "norwegian", "norvecce"}},
    {"da", {"da", "dan", "danish", "danca"}},
    {"fi", {"fi", "fin", "finnish", "fince"}},
    {"he", {"he", "heb", "hebrew", "ibranice"}},
    {"fa", {"fa", "per", "fas", "persian", "farsca"}},
    {"ku", {"ku", "kur", "kurdish", "kurtce"}},
    {"az", {"az", "aze", "azerbaijani", "azerice"}},
    {"sq", {"sq", "alb", "sqi", "albanian", "arnavutca"}},
    {"sr", {"sr", "srp", "serbian", "sirpca"}},
    {"hr", {"hr", "hrv", "croatian", "hirvatca"}},
    {"bs", {"bs", "bos", "bosnian", "bosnakca"}},
    {"bg", {"bg", "bul", "bulgarian", "bulgarca"}},
    {"sk", {"sk", "slo", "slk", "slovak", "slovakca"}},
    {"hi", {"hi", "hin", "hindi"}},
    {"ur", {"ur", "urd", "urdu"}},
    {"id", {"id", "ind", "indonesian", "endonezce"}},
    {"ms", {"ms", "may", "msa", "malay"}},
    {"th", {"th", "tha", "thai", "tayca"}},
    {"vi", {"vi", "vie", "vietnamese", "vietnamca"}},
    {"und", {"und"}},
});

// Titles are looked up one word at a time, so an alias with a blank in it could not match.
const QHash<QString, QString> QualifierAliases = aliasTable({
    {"original", {"original", "orijinal", "orjinal"}},
    {"forced", {"forced"}},
    {"sdh", {"sdh"}},
    {"commentary", {"commentary"}},
    {"dubbed", {"dubbed", "dublaj", "dub"}},
});

QString foldTrackText(const QString& text)
{
    // QString lower-cases without regard to the system locale, so "I" becomes a dotted "i" on a
    // Turkish system too. Lower-casing comes first because the letter table below holds small
    // letters only.
    QString folded = text.trimmed().toLower();
    // A capital dotted I lower-cases to "i" followed by a combining dot.
    folded.remove(QChar(0x0307));
    folded.replace(QChar(0x0131), u'i');
    static const std::pair<char16_t, char16_t> kLetters[] = {
        {u'ç', u'c'}, {u'ğ', u'g'}, {u'ı', u'i'}, {u'ö', u'o'}, {u'ş', u's'}, {u'ü', u'u'},
        {u'â', u'a'}, {u'ê', u'e'}, {u'î', u'i'}, {u'ô', u'o'}, {u'û', u'u'},
    };
    for (const auto& [from, to] : kLetters) folded.replace(QChar(from), QChar(to));
    return folded;
}

QStringList splitTrackTitle(const std::optional<QString>& title)
{
    if (!title || title->trimmed().isEmpty()) return {};
    // Dots and hyphens do not separate, which keeps a dotted host name whole for isNoiseToken.
    // "English (Forced) | 5.1" gives "English", "Forced" and "5.1"; the empty piece after a
    // closing bracket at the end is skipped.
    static const QRegularExpression kSeparators(QStringLiteral("[\\s|/,\\[\\]\\(\\)]+"));
    return title->split(kSeparators, Qt::SkipEmptyParts);
}

bool isNoiseToken(const QString& token)
{
    const QString folded = foldTrackText(token);
    // The marks count anywhere in the word, not just at its start or end.
    for (const char* mark : {"www.", "http", ".net", ".org", ".com"}) {
        if (folded.contains(QLatin1String(mark))) return true;
    }
    return false;
}

std::optional<QString> languageCodeOf(const std::optional<QString>& tag)
{
    if (!tag) return std::nullopt;
    const QString trimmed = tag->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    static const QRegularExpression kRegionSeparator(QStringLiteral("[-_]"));
    // "pt-BR" is cut to "pt" and "ENG" folds to "eng". A tag that starts with the separator leaves
    // empty text, which no alias matches.
    const QString base = foldTrackText(trimmed.split(kRegionSeparator).first());
    const auto found = LanguageAliases.constFind(base);
    if (found == LanguageAliases.constEnd()) return std::nullopt;
    return *found;
}

std::optional<TrackLanguage> detectTrackLanguage(const std::optional<QString>& title, const std::optional<QString>& tag)
{
    std::optional<QString> code = languageCodeOf(tag);
    QString qualifier;
    // The loop runs on after the language is known, since a later word may be a qualifier. Without
    // a tag, "Turkish English Dublaj" gives "tr" from the first language word and "dubbed" from
    // the last word.
    for (const QString& token : splitTrackTitle(title)) {
        if (isNoiseToken(token)) continue;
        const QString folded = foldTrackText(token);
        // Qualifiers are tried first, so a word found there is not also looked up as a language.
        if (const auto found = QualifierAliases.constFind(folded); found != QualifierAliases.constEnd()) {
            qualifier = *found;
        } else if (!code) {
            if (const auto language = LanguageAliases.constFind(folded); language != LanguageAliases.constEnd()) code = *language;
        }
    }
    if (!code) return std::nullopt;
    return TrackLanguage{*code, qualifier};
}

std::optional<QString> trackLanguageCode(const MediaTrack& track)
{
    if (!track.isReal()) return std::nullopt;
    const std::optional<TrackLanguage> language = detectTrackLanguage(track.title, track.language);
    if (!language) return std::nullopt;
    return language->code;
}

} // namespace tavelin
