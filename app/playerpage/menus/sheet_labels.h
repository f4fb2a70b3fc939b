#pragma once

#include "app/player/engine/playback_state.h"
#include "app/player/subtitles/online_subtitle.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavelin {

class Translator;

// One entry of an option sheet.
struct SheetOption {
    QVariant value;
    QString label;
    bool selected = false;

    bool operator==(const SheetOption&) const = default;
};

// Joins the parts of a menu label.
inline const QString kLabelSeparator = QStringLiteral("  \u00B7  ");

inline const QList<double> kPlaybackSpeeds{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
inline const QList<int> kSleepTimerMinutes{0, 15, 30, 60, 90};
inline const QList<double> kSubtitleScales{0.8, 1.0, 1.25, 1.5};
inline const QList<VideoFit> kVideoFits{VideoFit::contain, VideoFit::cover, VideoFit::fill, VideoFit::fitWidth, VideoFit::fitHeight};

// "Normal" at 1.0, else the rate as "2×" or "0.75×".
QString speedLabel(const Translator& translator, double rate);
// "Off" at 0, else "n minutes".
QString sleepTimerLabel(const Translator& translator, int minutes);
// The size's name and its percentage ("Large  ·  125%").
QString subtitleSizeLabel(const Translator& translator, double scale);
QString switchLabel(const Translator& translator, bool on);
QString videoFitLabel(const Translator& translator, VideoFit fit);
// The hit's language (or label), the hearing-impaired mark and the release,
// with "downloading" while it is being downloaded.
QString onlineSubtitleLabel(const Translator& translator, const OnlineSubtitle& subtitle, bool downloading);

// The hits of one language outside the wanted ones.
struct SubtitleLanguageGroup {
    // The hits' language as the service wrote it.
    QString code;
    // The label of the group's last hit.
    QString label;
    int count = 0;

    bool operator==(const SubtitleLanguageGroup&) const = default;
};

// The hits in one of the wanted languages, in their order.
QList<OnlineSubtitle> preferredSubtitles(const QList<OnlineSubtitle>& results, const QStringList& languages);
// The other hits grouped by language, the largest group first.
QList<SubtitleLanguageGroup> subtitleLanguageGroups(const QList<OnlineSubtitle>& results, const QStringList& languages);

} // namespace tavelin
