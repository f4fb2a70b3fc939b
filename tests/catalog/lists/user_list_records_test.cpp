/*
 * Checks how list records are read from service rows and how they are written to and read from
 * guest storage. Service JSON passes two steps, first into a row that checks the columns and then
 * into the record the app works with. Guest JSON skips the row step and is tested by a round trip,
 * including the order of its keys. The last test covers the rules that other code relies on to
 * identify, sort and compare records.
 */
#include "app/catalog/lists/user_list_records.h"

#include "app/core/errors.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// The text must hold a JSON object at its top level.
json::object parseObject(const char* text) { return parseJson(QByteArray(text)).as_object(); }

// Lists the keys in the object's own order, so comparing the result checks order, missing keys and
// extra keys at once.
std::vector<std::string> keysOf(const json::object& object)
{
    std::vector<std::string> keys;
    for (const auto& member : object) keys.emplace_back(member.key());
    return keys;
}

// The two times are written differently on purpose: one has microseconds and a numeric offset, the
// other has neither and ends in Z. Both nullable columns are present with an explicit null.
const char* kProgressRow = R"({"id":"r1","user_id":"u1","account_id":"a1","stream_id":"77","stream_type":"series","duration":120,
    "series_id":null,"total_duration":null,"created_at":"2026-01-15T10:00:00.123456+00:00","updated_at":"2026-01-15T11:00:00Z"})";

TEST(UserListRecordsTest, ProgressRowReadsNullableColumnsAsAbsentAndKeepsMicroseconds)
{
    // fromJson() checks presence and type of the columns; fromRow() then turns the row into the
    // record with its typed fields.
    const WatchProgress progress = WatchProgress::fromRow(WatchProgressRow::fromJson(parseObject(kProgressRow)));
    EXPECT_EQ(progress.userId, QStringLiteral("u1"));
    EXPECT_EQ(progress.streamType, StreamType::series);
    EXPECT_EQ(progress.duration, 120);
    EXPECT_FALSE(progress.seriesId.has_value());
    EXPECT_FALSE(progress.totalDuration.has_value());
    // The fraction .123456 has to arrive as 123456 microseconds; reading only milliseconds would
    // lose the last three digits.
    EXPECT_EQ(progress.createdAt, Instant::fromUtcFields(2026, 1, 15, 10, 0, 0, 123456).value());
    EXPECT_EQ(progress.key(), QStringLiteral("series:77"));
}

// Each case breaks one column of an otherwise good row; the whole read must fail.
TEST(UserListRecordsTest, AMissingOrMistypedRequiredColumnFailsTheWholeRow)
{
    struct Case {
        const char* name;
        const char* row;
    };
    // Values are not converted to fit: the number 1 is no stream id, the text "1" is no duration,
    // and 1.5 is not cut down to 1. A nullable column may be null, but a value of the wrong type
    // in it still fails the row.
    const std::vector<Case> progress = {
        {"no user", R"({"id":"r","account_id":"a","stream_id":"1","stream_type":"movie","duration":1,"created_at":"2026-01-15T10:00:00Z","updated_at":"2026-01-15T10:00:00Z"})"},
        {"numeric stream id", R"({"id":"r","user_id":"u","account_id":"a","stream_id":1,"stream_type":"movie","duration":1,"created_at":"2026-01-15T10:00:00Z","updated_at":"2026-01-15T10:00:00Z"})"},
        {"duration as text", R"({"id":"r","user_id":"u","account_id":"a","stream_id":"1","stream_type":"movie","duration":"1","created_at":"2026-01-15T10:00:00Z","updated_at":"2026-01-15T10:00:00Z"})"},
        {"fractional duration", R"({"id":"r","user_id":"u","account_id":"a","stream_id":"1","stream_type":"movie","duration":1.5,"created_at":"2026-01-15T10:00:00Z","updated_at":"2026-01-15T10:00:00Z"})"},
        {"series id as number", R"({"id":"r","user_id":"u","account_id":"a","stream_id":"1","stream_type":"movie","duration":1,"series_id":9,"created_at":"2026-01-15T10:00:00Z","updated_at":"2026-01-15T10:00:00Z"})"},
        {"time not a date", R"({"id":"r","user_id":"u","account_id":"a","stream_id":"1","stream_type":"movie","duration":1,"created_at":"yesterday","updated_at":"2026-01-15T10:00:00Z"})"},
        {"no updated_at", R"({"id":"r","user_id":"u","account_id":"a","stream_id":"1","stream_type":"movie","duration":1,"created_at":"2026-01-15T10:00:00Z"})"},
    };
    for (const Case& c : progress) {
        EXPECT_THROW(WatchProgressRow::fromJson(parseObject(c.row)), AppError) << c.name;
    }
    // The other two row types follow the same rule; the text "false" is not taken for a boolean.
    EXPECT_THROW(FavoriteRow::fromJson(parseObject(R"({"id":"f","user_id":"u","account_id":"a","stream_id":"1","stream_type":"movie"})")), AppError)
        << "a favourite without created_at";
    EXPECT_THROW(CategoryVisibilityRow::fromJson(parseObject(
                     R"({"id":"c","user_id":"u","account_id":"a","content_type":"movie","category_id":"5","is_visible":"false"})")),
        AppError)
        << "is_visible as text";
}

// Unlike a missing column, an unknown type does not fail the row. "radio" becomes movie, and the
// key follows the converted type: "movie:9", not "radio:9".
TEST(UserListRecordsTest, AnUnknownStreamTypeReadsAsAMovie)
{
    const FavoriteItem item = FavoriteItem::fromRow(FavoriteRow::fromJson(
        parseObject(R"({"id":"f","user_id":"u","account_id":"a","stream_id":"9","stream_type":"radio","created_at":"2026-01-15T10:00:00Z"})")));
    EXPECT_EQ(item.streamType, StreamType::movie);
    EXPECT_EQ(item.key(), QStringLiteral("movie:9"));
}

TEST(UserListRecordsTest, GuestEntriesKeepTheirKeyOrderLocalTimesAndIds)
{
    WatchProgress progress;
    progress.id = QStringLiteral("guest_1_1");
    // Set only to show that it is not stored; the read below has to come back with an empty user
    // id.
    progress.userId = QStringLiteral("ignored for guests");
    progress.accountId = QStringLiteral("a1");
    progress.streamId = QStringLiteral("e7");
    progress.streamType = StreamType::series;
    progress.seriesId = QStringLiteral("s3");
    progress.duration = 42;
    // On this date clocks in much of Europe jump from 2:00 to 3:00. The two times lie on either
    // side of the gap, so in such a zone each must be read back with its own offset.
    progress.createdAt = Instant::fromLocalFields(2026, 3, 29, 1, 30).value();
    progress.updatedAt = Instant::fromLocalFields(2026, 3, 29, 3, 45, 10, 250).value();

    const json::object entry = progress.toGuestJson();
    // The written order is part of the format, so a reordered or added key fails here. There is no
    // user_id among the keys.
    EXPECT_EQ(keysOf(entry), (std::vector<std::string>{"id", "account_id", "stream_id", "stream_type", "series_id", "duration", "total_duration",
                                 "created_at", "updated_at"}));
    // An absent value is written as null; its key is not left out.
    EXPECT_TRUE(entry.at("total_duration").is_null());
    const QString created = fromJsonString(entry.at("created_at").as_string());
    EXPECT_FALSE(created.endsWith(u'Z')) << "guest times carry no zone: " << created.toStdString();

    // Everything but the user id must survive the round trip, down to the fraction of a second in
    // updatedAt.
    WatchProgress expected = progress;
    expected.userId.clear();
    EXPECT_EQ(WatchProgress::fromGuestJson(entry), expected);

    // The user id is empty from the start, so the record can be compared with its own round trip
    // directly.
    const CategoryVisibility hidden{QStringLiteral("guest_2_2"), QString(), QStringLiteral("a1"), StreamType::live, QStringLiteral("12"), false};
    EXPECT_EQ(keysOf(hidden.toGuestJson()), (std::vector<std::string>{"id", "account_id", "content_type", "category_id", "is_visible"}));
    EXPECT_EQ(CategoryVisibility::fromGuestJson(hidden.toGuestJson()), hidden);

    // The stream type is left at its default, which has to survive the round trip as well.
    WatchLaterItem later;
    later.id = QStringLiteral("guest_3_3");
    later.accountId = QStringLiteral("a1");
    later.streamId = QStringLiteral("5");
    later.createdAt = Instant::fromLocalFields(2026, 1, 2, 3, 4, 5).value();
    EXPECT_EQ(keysOf(streamListItemToGuestJson(later)), (std::vector<std::string>{"id", "account_id", "stream_id", "stream_type", "created_at"}));
    EXPECT_EQ(WatchLaterItem::fromGuestJson(streamListItemToGuestJson(later)), later);
}

TEST(UserListRecordsTest, KeysOrderingsAndEquality)
{
    // Ids are unique only within a type, so movie 5 and series 5 need different keys.
    EXPECT_NE(contentItemKey(StreamType::movie, QStringLiteral("5")), contentItemKey(StreamType::series, QStringLiteral("5")));
    // The leading space stays in the key: " 5" and "5" are two different streams.
    EXPECT_EQ(contentItemKey(StreamType::live, QStringLiteral(" 5")), QStringLiteral("live: 5")) << "ids are kept as stored";
    EXPECT_EQ(categoryVisibilityKey(StreamType::series, QStringLiteral("Kids")), QStringLiteral("series:Kids"));

    WatchProgress older = WatchProgress::fromRow(WatchProgressRow::fromJson(parseObject(kProgressRow)));
    WatchProgress newer = older;
    // One microsecond is enough to make two records unequal and to decide their order.
    newer.updatedAt = older.updatedAt.addMicroseconds(1);
    EXPECT_NE(older, newer) << "values differing only in updatedAt";
    EXPECT_TRUE(WatchProgress::compareNewestFirst(newer, older));
    // The reverse must be false, as sorting needs a strict order.
    EXPECT_FALSE(WatchProgress::compareNewestFirst(older, newer));

    // Favourites are ordered by createdAt, whereas progress above is ordered by updatedAt.
    FavoriteItem first;
    first.createdAt = Instant::fromUtcFields(2026, 1, 1).value();
    FavoriteItem second = first;
    second.createdAt = first.createdAt.addSeconds(1);
    EXPECT_TRUE(compareNewestFirst(second, first));
}

} // namespace
} // namespace tavelin
