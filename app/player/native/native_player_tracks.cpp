/*
 * Converts the native side's loosely typed track maps into track lists and a selection in one
 * pass: kindOf() sorts out the type, optionalText() reads the optional fields, and
 * readNativeTracks() fills the result.
 */
#include "app/player/native/native_player_tracks.h"

#include <QVariantMap>

#include <optional>

namespace tavelin {
namespace {

std::optional<QString> optionalText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    // A value of another type counts as absent: the number 5 gives nullopt, not the text "5".
    if (value.isNull() || value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

std::optional<TrackKind> kindOf(const QString& type)
{
    if (type == QStringLiteral("video")) return TrackKind::video;
    if (type == QStringLiteral("audio")) return TrackKind::audio;
    if (type == QStringLiteral("subtitle")) return TrackKind::subtitle;
    return std::nullopt;
}

} // namespace

NativeTracks readNativeTracks(const QVariantList& tracks, const TrackSelection& previous)
{
    // Starting from previous keeps a kind's old selection when no entry is selected, even if that
    // track is no longer listed.
    NativeTracks read{TrackLists::initial(), previous};
    for (const QVariant& entry : tracks) {
        const QVariantMap map = entry.toMap();
        const auto kind = kindOf(map.value(QStringLiteral("type")).toString());
        if (!kind) continue;
        const MediaTrack track{map.value(QStringLiteral("id")).toString(), optionalText(map, QStringLiteral("title")),
            optionalText(map, QStringLiteral("language"))};
        const bool selected = map.value(QStringLiteral("selected")).toBool();
        switch (*kind) {
        case TrackKind::video:
            read.lists.video.append(track);
            // With two selected entries of one kind the later one wins.
            if (selected) read.selection.video = track;
            break;
        case TrackKind::audio:
            read.lists.audio.append(track);
            if (selected) read.selection.audio = track;
            break;
        case TrackKind::subtitle:
            read.lists.subtitle.append(track);
            if (selected) read.selection.subtitle = track;
            break;
        }
    }
    return read;
}

} // namespace tavelin
