/*
 * Builds the texts the player's option sheets show and splits subtitle search hits by language.
 * The label functions turn a value into text through the translator passed in and keep nothing
 * between calls. The two list functions test a hit's language against the same wanted languages
 * with the same comparison, so a hit lands either in the preferred list or in a group, never in
 * both.
 */
#include "app/playerpage/menus/sheet_labels.h"

#include "app/core/message_key.h"
#include "app/kit/localization/translator.h"
#include "app/player/tracks/track_labels.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

QString speedLabel(const Translator& translator, double rate)
{
    // An exact comparison is enough here, since 1.0 and the other listed speeds have exact binary
    // forms.
    if (rate == 1.0) return translator.t(messageKey(u"player_speed_normal"));
    // The shortest form that reads back as the rate: 2, 0.5, 0.75.
    return QString::number(rate, 'g', 15) + QStringLiteral("\u00D7");
}

QString sleepTimerLabel(const Translator& translator, int minutes)
{
    if (minutes == 0) return translator.t(messageKey(u"player_switch_off"));
    return translator.t(messageKey(u"player_sleep_timer_minutes"), {{QStringLiteral("n"), minutes}});
}

QString subtitleSizeLabel(const Translator& translator, double scale)
{
    QString name;
    // The names cover ranges, not just the listed scales: 0.8 is small, 1.25 falls through to
    // large and 1.5 is already huge.
    if (scale < 1.0) {
        name = messageKey(u"player_subtitle_size_small");
    } else if (scale == 1.0) {
        name = messageKey(u"player_subtitle_size_normal");
    } else if (scale >= 1.5) {
        name = messageKey(u"player_subtitle_size_huge");
    } else {
        name = messageKey(u"player_subtitle_size_large");
    }
    // Rounded rather than cut: 1.15 * 100 comes out just under 115 and would otherwise read 114%.
    return translator.t(name) + kLabelSeparator + QString::number(std::lround(scale * 100)) + u'%';
}

QString switchLabel(const Translator& translator, bool on)
{
    return translator.t(on ? messageKey(u"player_switch_on") : messageKey(u"player_switch_off"));
}

QString videoFitLabel(const Translator& translator, VideoFit fit)
{
    switch (fit) {
    case VideoFit::contain: return translator.t(messageKey(u"player_aspect_contain"));
    case VideoFit::cover: return translator.t(messageKey(u"player_aspect_cover"));
    case VideoFit::fill: return translator.t(messageKey(u"player_aspect_stretch"));
    case VideoFit::fitWidth: return translator.t(messageKey(u"player_aspect_fit_width"));
    case VideoFit::fitHeight: return translator.t(messageKey(u"player_aspect_fit_height"));
    }
    // Reached only by a value outside the cases above; with no default, a compiler can warn about
    // an enumerator that has no case.
    return {};
}

QString onlineSubtitleLabel(const Translator& translator, const OnlineSubtitle& subtitle, bool downloading)
{
    QStringList parts{trackLanguageLabel(translator, subtitle.label, subtitle.language, std::nullopt)};
    if (subtitle.hearingImpaired) parts.append(translator.t(messageKey(u"player_subtitle_hearing_impaired")));
    if (!subtitle.release.isEmpty()) parts.append(subtitle.release);
    QString label = parts.join(kLabelSeparator);
    if (downloading) label += kLabelSeparator + translator.t(messageKey(u"player_subtitle_downloading"));
    return label;
}

QList<OnlineSubtitle> preferredSubtitles(const QList<OnlineSubtitle>& results, const QStringList& languages)
{
    QList<OnlineSubtitle> preferred;
    for (const OnlineSubtitle& result : results) {
        if (languages.contains(result.language)) preferred.append(result);
    }
    return preferred;
}

QList<SubtitleLanguageGroup> subtitleLanguageGroups(const QList<OnlineSubtitle>& results, const QStringList& languages)
{
    QList<SubtitleLanguageGroup> groups;
    for (const OnlineSubtitle& result : results) {
        // The match is case-sensitive, so "EN" is not covered by a wanted "en" and gets a group.
        if (languages.contains(result.language)) continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const SubtitleLanguageGroup& g) { return g.code == result.language; });
        if (group == groups.end()) {
            groups.append({result.language, result.label, 1});
        } else {
            group->label = result.label;
            group->count += 1;
        }
    }
    // Stable, so groups of equal size stay in the order of their first hits: de 1, fr 3, it 1
    // becomes fr, de, it.
    std::stable_sort(groups.begin(), groups.end(), [](const SubtitleLanguageGroup& a, const SubtitleLanguageGroup& b) { return a.count > b.count; });
    return groups;
}

} // namespace tavelin
