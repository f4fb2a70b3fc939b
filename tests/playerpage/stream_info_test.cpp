/*
 * Feeds raw player properties to streamInfoRows and checks the finished text of two rows, found by
 * their untranslated keys because the translation function passed in returns each key as it is.
 */
#include "app/playerpage/stream_info.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

QString rowOf(const QList<StreamInfoRow>& rows, const QString& label)
{
    for (const StreamInfoRow& row : rows) {
        if (row.label == label) return row.value;
    }
    return QStringLiteral("<no row>");
}

// Bitrates in kbps below a million bits a second, in Mbps from a million on.
TEST(StreamInfoTest, BitratesAreWrittenInKbpsOrMbps)
{
    // The unit is chosen before rounding: 999999 is below a million, so it stays in kbps and
    // rounds up to 1000, while 4560000 becomes 4.56 and then 4.6 Mbps. An audio rate of zero or
    // one that is no number leaves the codec alone in its row, and a missing video rate gives a
    // dash.
    const struct {
        std::optional<QString> video;
        std::optional<QString> audio;
        const char* videoRow;
        const char* audioRow;
    } cases[] = {
        {QStringLiteral("999999"), QStringLiteral("128000"), "1000 kbps", "AAC · 128 kbps"},
        {QStringLiteral("1000000"), QStringLiteral("1000000"), "1.0 Mbps", "AAC · 1.0 Mbps"},
        {QStringLiteral("4560000"), QStringLiteral("0"), "4.6 Mbps", "AAC"},
        {std::nullopt, QStringLiteral("not a number"), "—", "AAC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.videoRow);
        const StreamInfoValues values{{QStringLiteral("video-bitrate"), c.video}, {QStringLiteral("audio-bitrate"), c.audio},
            {QStringLiteral("audio-codec-name"), QStringLiteral("aac")}};
        const QList<StreamInfoRow> rows = streamInfoRows(values, [](const QString& key) { return key; });
        EXPECT_EQ(rowOf(rows, QStringLiteral("player_info_video_bitrate")), QString::fromUtf8(c.videoRow));
        EXPECT_EQ(rowOf(rows, QStringLiteral("player_info_audio")), QString::fromUtf8(c.audioRow));
    }
}

} // namespace
} // namespace tavelin
