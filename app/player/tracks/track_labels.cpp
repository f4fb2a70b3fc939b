/*
 * Turns a track's tag and title into translated menu text. Language detection supplies a code and
 * a qualifier, two tables map these to message keys, and the translator gives the words. When no
 * language is found, the caller's fallback is returned; for engine lists that is a numbered name.
 */
#include "app/player/tracks/track_labels.h"

#include "app/core/message_key.h"
#include "app/kit/localization/translator.h"
#include "app/player/tracks/track_language.h"

#include <QHash>

namespace tavelin {
namespace {

// The text key of every language code and qualifier that detection gives.
const QHash<QString, QString>& languageKeys()
{
    // Built once, on the first call. The keys must cover the codes in LanguageAliases: a code
    // without a row here would look up an empty message key and lose its label.
    static const QHash<QString, QString> keys = {
        {u"tr"_qs, messageKey(u"language_tr")}, {u"en"_qs, messageKey(u"language_en")}, {u"fr"_qs, messageKey(u"language_fr")},
        {u"de"_qs, messageKey(u"language_de")}, {u"uk"_qs, messageKey(u"language_uk")}, {u"es"_qs, messageKey(u"language_es")},
        {u"it"_qs, messageKey(u"language_it")}, {u"ru"_qs, messageKey(u"language_ru")}, {u"ar"_qs, messageKey(u"language_ar")},
        {u"pt"_qs, messageKey(u"language_pt")}, {u"nl"_qs, messageKey(u"language_nl")}, {u"pl"_qs, messageKey(u"language_pl")},
        {u"ro"_qs, messageKey(u"language_ro")}, {u"el"_qs, messageKey(u"language_el")}, {u"zh"_qs, messageKey(u"language_zh")},
        {u"ja"_qs, messageKey(u"language_ja")}, {u"ko"_qs, messageKey(u"language_ko")}, {u"hu"_qs, messageKey(u"language_hu")},
        {u"cs"_qs, messageKey(u"language_cs")}, {u"sv"_qs, messageKey(u"language_sv")}, {u"no"_qs, messageKey(u"language_no")},
        {u"da"_qs, messageKey(u"language_da")}, {u"fi"_qs, messageKey(u"language_fi")}, {u"he"_qs, messageKey(u"language_he")},
        {u"fa"_qs, messageKey(u"language_fa")}, {u"ku"_qs, messageKey(u"language_ku")}, {u"az"_qs, messageKey(u"language_az")},
        {u"sq"_qs, messageKey(u"language_sq")}, {u"sr"_qs, messageKey(u"language_sr")}, {u"hr"_qs, messageKey(u"language_hr")},
        {u"bs"_qs, messageKey(u"language_bs")}, {u"bg"_qs, messageKey(u"language_bg")}, {u"sk"_qs, messageKey(u"language_sk")},
        {u"hi"_qs, messageKey(u"language_hi")}, {u"ur"_qs, messageKey(u"language_ur")}, {u"id"_qs, messageKey(u"language_id")},
        {u"ms"_qs, messageKey(u"language_ms")}, {u"th"_qs, messageKey(u"language_th")}, {u"vi"_qs, messageKey(u"language_vi")},
        {u"und"_qs, messageKey(u"language_und")},
    };
    return keys;
}

// Pairs with the values of QualifierAliases in the same way, so a new qualifier needs a row in
// both.
const QHash<QString, QString>& qualifierKeys()
{
    static const QHash<QString, QString> keys = {
        {u"original"_qs, messageKey(u"language_qualifier_original")}, {u"forced"_qs, messageKey(u"language_qualifier_forced")},
        {u"sdh"_qs, messageKey(u"language_qualifier_sdh")}, {u"commentary"_qs, messageKey(u"language_qualifier_commentary")},
        {u"dubbed"_qs, messageKey(u"language_qualifier_dubbed")},
    };
    return keys;
}

} // namespace

QString trackLanguageLabel(const Translator& translator, const QString& fallback, const std::optional<QString>& tag,
    const std::optional<QString>& title)
{
    // Detection takes the title first and the tag second, the reverse of this function's
    // parameters. Both have the same type, so the compiler would accept them swapped.
    const std::optional<TrackLanguage> language = detectTrackLanguage(title, tag);
    if (!language) return fallback;
    QString label = translator.t(languageKeys().value(language->code));
    // Tag "eng" with title "Forced" gives code "en" and qualifier "forced", so the label is the
    // language's name followed by the qualifier's in parentheses.
    if (!language->qualifier.isEmpty()) label += QStringLiteral(" (") + translator.t(qualifierKeys().value(language->qualifier)) + u')';
    return label;
}

QStringList engineTrackLabels(const Translator& translator, TrackKind kind, const QList<MediaTrack>& tracks)
{
    const QString fallbackKey = kind == TrackKind::subtitle ? messageKey(u"player_subtitle_n") : messageKey(u"player_audio_n");
    QStringList labels;
    int n = 0;
    for (const MediaTrack& track : tracks) {
        // Skipped before counting, so pseudo tracks take neither a number nor a label. An index
        // into the labels is therefore a place among the real tracks, not in the list passed in.
        if (!track.isReal()) continue;
        ++n;
        // n counts the named tracks too: an English audio track followed by an unknown one gives
        // the English label and then the fallback with n = 2.
        const QString fallback = translator.t(fallbackKey, {{QStringLiteral("n"), n}});
        labels.append(trackLanguageLabel(translator, fallback, track.language, track.title));
    }
    return labels;
}

} // namespace tavelin
