/*
 * Checks how remote play data crosses the JSON boundary. Text literals are parsed and handed to
 * the readers of payloads, target rows, send replies and command rows, and payloads are also
 * written back and compared byte for byte. Bad input ends in two ways that the tests keep apart:
 * an item without what identifies it gives an empty optional or is passed over, while an optional
 * field of the wrong JSON kind mostly throws AppError. The tests share no state, so each builds
 * its own input.
 */
#include "app/core/errors.h"
#include "app/player/remote/remote_play_payload.h"
#include "app/player/remote/remote_play_records.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

json::value parsed(const char* text) { return parseJson(QByteArray(text)); }

// Comparing text and not parsed objects makes the key order part of the contract: moving a key in
// toJson breaks this test although the JSON would mean the same.
TEST(RemotePlayPayloadTest, WritesEveryKeyInItsOrderAndReadsItBack)
{
    RemotePlayPayload payload;
    payload.type = RemotePlayContentType::series;
    payload.accountId = QStringLiteral("acc-1");
    payload.streamId = QStringLiteral("9001");
    payload.seriesId = QStringLiteral("77");
    payload.containerExtension = QStringLiteral("mkv");
    payload.seasonNumber = 2;
    payload.episodeNumber = 5;
    payload.title = QStringLiteral("Harbour Lights");
    payload.imageUrl = QStringLiteral("http://img.example/77.jpg");
    payload.channelKey = QStringLiteral("harbour.tv");
    payload.startPosition = std::chrono::milliseconds(90500);
    payload.wasPlaying = true;
    payload.audioLanguage = QStringLiteral("de");
    payload.subtitleLanguage = QStringLiteral("en");
    // Set together with a subtitle language: both must be written, neither drops the other.
    payload.subtitlesOff = true;

    // The raw literals join into one text, so the expected bytes hold no space or line break
    // between the keys.
    EXPECT_EQ(serializeJson(payload.toJson()),
        QByteArray(R"({"type":"series","account_id":"acc-1","stream_id":"9001","series_id":"77","container_extension":"mkv",)"
                   R"("season_number":2,"episode_number":5,"title":"Harbour Lights","image_url":"http://img.example/77.jpg",)"
                   R"("channel_key":"harbour.tv","start_position_ms":90500,"was_playing":true,"audio_language":"de",)"
                   R"("subtitle_language":"en","subtitles_off":true})"));
    // This round trip skips the text form, so a mismatch here lies in toJson, fromJson or the
    // comparison, not in the serializer.
    EXPECT_EQ(RemotePlayPayload::fromJson(payload.toJson()), payload);
}

// An empty title or extension and a false subtitlesOff are left out on writing, not written as "",
// null or false.
TEST(RemotePlayPayloadTest, TheThreeRequiredKeysAloneReadWithDefaultsAndWriteBackAlone)
{
    const std::optional<RemotePlayPayload> payload = RemotePlayPayload::fromJson(parsed(R"({"type":"live","account_id":"a","stream_id":"5"})"));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->type, RemotePlayContentType::live);
    EXPECT_TRUE(payload->title.isEmpty());
    EXPECT_TRUE(payload->containerExtension.isEmpty());
    EXPECT_FALSE(payload->subtitlesOff);
    EXPECT_EQ(serializeJson(payload->toJson()), QByteArray(R"({"type":"live","account_id":"a","stream_id":"5"})"));
}

// Fractions are cut, not rounded: 3.9 becomes episode 3 and 90500.7 becomes 90500 ms.
TEST(RemotePlayPayloadTest, NumbersAreCutToWholeOnesAndAStartThatIsNoNumberIsAbsent)
{
    const auto payload = RemotePlayPayload::fromJson(
        parsed(R"({"type":"series","account_id":"a","stream_id":"5","season_number":2.0,"episode_number":3.9,"start_position_ms":90500.7})"));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->seasonNumber, 2);
    EXPECT_EQ(payload->episodeNumber, 3);
    EXPECT_EQ(payload->startPosition, std::chrono::milliseconds(90500));

    // A start position given as text is neither converted nor an error, and the rest of the
    // payload stays readable. A season number given as text throws instead.
    const auto asText = RemotePlayPayload::fromJson(parsed(R"({"type":"movie","account_id":"a","stream_id":"5","start_position_ms":"90500"})"));
    ASSERT_TRUE(asText);
    EXPECT_FALSE(asText->startPosition);
}

// Each text breaks one requirement: not an object, a type that is unknown, in capitals or missing,
// an id that is a number, or no stream. The answer is an empty optional, not an exception.
TEST(RemotePlayPayloadTest, AnythingButAnObjectWithItsTypeAccountAndStreamIsUnreadable)
{
    for (const char* text : {R"([])", R"("movie")", R"({"type":"podcast","account_id":"a","stream_id":"5"})",
             R"({"type":"MOVIE","account_id":"a","stream_id":"5"})", R"({"account_id":"a","stream_id":"5"})",
             R"({"type":"movie","account_id":7,"stream_id":"5"})", R"({"type":"movie","account_id":"a","stream_id":501})",
             R"({"type":"movie","account_id":"a"})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(RemotePlayPayload::fromJson(parsed(text)));
    }
}

TEST(RemotePlayPayloadTest, AnOptionalKeyOfAnotherKindIsAnErrorAndNullIsAbsent)
{
    // A number is not taken for a boolean either: subtitles_off must be true or false, not 1.
    for (const char* key : {R"("title":5)", R"("series_id":77)", R"("season_number":"2")", R"("was_playing":"yes")", R"("subtitles_off":1)",
             R"("audio_language":["de"])"}) {
        SCOPED_TRACE(key);
        // The three required keys are valid, so only the appended key can cause the throw. The sum
        // has to start with a QByteArray, because two plain C strings cannot be added.
        const QByteArray text = QByteArray(R"({"type":"movie","account_id":"a","stream_id":"5",)") + key + "}";
        EXPECT_THROW(RemotePlayPayload::fromJson(parseJson(text)), AppError);
    }
    const auto nulls = RemotePlayPayload::fromJson(parsed(R"({"type":"movie","account_id":"a","stream_id":"5","title":null,"season_number":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->seasonNumber);
}

// An unusable row gives an empty optional, so one bad row does not cost the caller the others. The
// time has to be text: fractions, an offset or a space in place of the T are read, while
// "yesterday" and a bare number are not.
TEST(RemotePlayRecordsTest, TargetRowsWithoutADeviceOrAReadableTimeAreSkipped)
{
    const json::value rows = parsed(R"([
        {"device_id":"tv-1","last_seen_at":"2026-03-01T20:15:00.123456+00:00","os":"webos"},
        {"device_id":"","last_seen_at":"2026-03-01T20:15:00Z"},
        {"device_id":42,"last_seen_at":"2026-03-01T20:15:00Z"},
        {"last_seen_at":"2026-03-01T20:15:00Z"},
        {"device_id":"tv-2","last_seen_at":"yesterday"},
        {"device_id":"tv-3","last_seen_at":1772396100},
        {"device_id":"tv-4","last_seen_at":"2026-03-01 20:15:00"},
        "tv-5"])");
    QStringList kept;
    for (const json::value& row : rows.as_array()) {
        if (const auto target = PlaybackTarget::fromRow(row)) kept.append(target->deviceId);
    }
    EXPECT_EQ(kept, (QStringList{QStringLiteral("tv-1"), QStringLiteral("tv-4")}));
    EXPECT_EQ(PlaybackTarget::fromRow(rows.as_array()[0])->os, QStringLiteral("webos"));
    // Id and time are good here, so the row is not skipped and the wrong kind of os comes out as
    // an error.
    EXPECT_THROW(PlaybackTarget::fromRow(parsed(R"({"device_id":"tv-1","last_seen_at":"2026-03-01T20:15:00Z","os":3})")), AppError);
}

TEST(RemotePlayRecordsTest, SendRepliesAndCommandRowsReadTheirTexts)
{
    // Pairs a reply with its outcome and the enumerator's own name, which can differ from the text
    // in the reply: no_target becomes noTarget.
    struct Case {
        const char* reply;
        RemotePlaySendOutcome outcome;
        const char* member;
    };
    // The last two rows show the fallback: a status that is not known and one that is missing both
    // become invalid without an exception.
    for (const Case& c : std::vector<Case>{{R"({"status":"sent","id":"c1"})", RemotePlaySendOutcome::sent, "sent"},
             {R"({"status":"disabled"})", RemotePlaySendOutcome::disabled, "disabled"},
             {R"({"status":"no_target"})", RemotePlaySendOutcome::noTarget, "noTarget"},
             {R"({"status":"invalid_account"})", RemotePlaySendOutcome::invalidAccount, "invalidAccount"},
             {R"({"status":"rate_limited"})", RemotePlaySendOutcome::rateLimited, "rateLimited"},
             {R"({"status":"busy"})", RemotePlaySendOutcome::invalid, "invalid"}, {R"({})", RemotePlaySendOutcome::invalid, "invalid"}}) {
        SCOPED_TRACE(c.reply);
        const RemotePlaySendResult result = RemotePlaySendResult::fromReply(parsed(c.reply).as_object());
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(memberName(result.outcome), QString::fromLatin1(c.member));
    }
    EXPECT_EQ(RemotePlaySendResult::fromReply(parsed(R"({"status":"busy"})").as_object()).commandId, std::nullopt);
    // The status is fine, yet a numeric id throws: it is neither turned into text nor dropped.
    EXPECT_THROW(RemotePlaySendResult::fromReply(parsed(R"({"status":"sent","id":17})").as_object()), AppError);

    const json::value commands = parsed(R"([{"id":"c1","status":"failed","failure_reason":"account_not_found"},
        {"id":"c2","status":"teleported"}, {"id":"c3","status":7}, {"id":"c4","status":"expired","failure_reason":null}])");
    const auto failed = commandStatusIn(commands.as_array(), QStringLiteral("c1"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, RemotePlayStatus::failed);
    EXPECT_EQ(failed->failureReason, QStringLiteral("account_not_found"));
    // A word that is not known and a status that is no text both read as unknown. An id that is
    // not in the list gives an empty optional, so a caller can tell the two situations apart.
    EXPECT_EQ(commandStatusIn(commands.as_array(), QStringLiteral("c2"))->status, RemotePlayStatus::unknown);
    EXPECT_EQ(commandStatusIn(commands.as_array(), QStringLiteral("c3"))->status, RemotePlayStatus::unknown);
    EXPECT_EQ(commandStatusIn(commands.as_array(), QStringLiteral("c4"))->failureReason, std::nullopt);
    EXPECT_FALSE(commandStatusIn(commands.as_array(), QStringLiteral("c9")));
    EXPECT_THROW(commandStatusIn(parsed(R"([{"id":"c1","status":"failed","failure_reason":404}])").as_array(), QStringLiteral("c1")), AppError);
}

// Creation times are compared as text, which follows time as long as they share one format and
// zone. Here e2 beats e1 at the day, 02 against 01, and e3 and e4 have no creation text to compete
// with.
TEST(RemotePlayRecordsTest, TheNewestRowIsTheGreatestCreationTextAmongRowsWithATextId)
{
    const json::value events = parsed(R"([
        {"id":"e1","created_at":"2026-03-01T20:15:00.000001Z"},
        {"id":99,"created_at":"2026-03-09T00:00:00Z"},
        {"id":"e2","created_at":"2026-03-02T08:00:00Z"},
        {"id":"e3"},
        {"id":"e4","created_at":1772396100}])");
    EXPECT_EQ(newestRowId(events.as_array()), QStringLiteral("e2")) << "a numeric id is ignored however new";
    EXPECT_FALSE(newestRowId(parsed(R"([{"id":1,"created_at":"2026-03-01T00:00:00Z"}])").as_array()));
    EXPECT_FALSE(newestRowId(json::array()));

    const json::value commands = parsed(R"([
        {"id":"c1","status":"pending","created_at":"2026-03-01T20:15:00Z"},
        {"id":"c2","status":"started","created_at":"2026-03-01T20:16:00Z"},
        {"id":"c3","status":"pending","created_at":"2026-03-01T20:15:30Z"},
        {"id":"c4","status":"PENDING","created_at":"2026-03-01T20:17:00Z"}])");
    // c2 is newer but started, and c4 is the newest but its PENDING does not match in capitals. Of
    // the two left, 20:15:30 beats 20:15:00.
    EXPECT_EQ(newestPendingRowId(commands.as_array()), QStringLiteral("c3"));
}

} // namespace
} // namespace tavelin
