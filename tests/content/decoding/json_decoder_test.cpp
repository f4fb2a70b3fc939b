/*
 * Exercises the tolerant JSON readers, which turn a member into a value or nullopt and report what
 * they had to bend or drop as a remark instead of failing the whole reply. decodeWithDiagnostics
 * parses the bytes, passes the root and a context to a callback, and returns the callback's value
 * together with the remarks gathered in that context. Tables of JSON fragments go through
 * readMember for the scalar readers, while lists, aliases and nested objects use callbacks of
 * their own. Paths such as $[1].id are built by the caller and show where a remark belongs.
 */
#include "app/content/decoding/json_decoder.h"
#include "tests/content/diagnostic_expectations.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavelin {
namespace {

using testing::ExpectedRemark;
using testing::expectRemarks;

// Reads member "v" of the one-member object `{"v": <valueJson>}` with `reader`.
template <class Reader>
auto readMember(const char* valueJson, Reader reader)
{
    // The fragment is spliced in as raw JSON, so a string must bring its own quotes. The
    // duplicate-member test uses this to slip in a second member. Any valid fragment leaves an
    // object at the root, which get_object below relies on.
    const QByteArray payload = QByteArray("{\"v\": ") + valueJson + "}";
    return decodeWithDiagnostics(
        [&](const json::value& root, JsonDecodeContext& context) { return reader(root.get_object(), context); }, payload);
}

// The messages are checked as well as the codes, because a truncated number and a truncated text
// share the code int_truncated and differ in the message alone.
const QString kIntMessage = QStringLiteral("Could not parse value as int.");
const QString kTruncatedNumber = QStringLiteral("Value had decimal component and was truncated to int.");
const QString kTruncatedText = QStringLiteral("String number had decimal component and was truncated.");
const QString kDateMessage = QStringLiteral("Could not parse value as UTC DateTime.");

// Separates three outcomes: a value, a quiet nullopt for null and blank text, and nullopt with a
// remark for content that is there but cannot be read.
TEST(JsonDecoderTest, BoolReader)
{
    struct Case {
        const char* value;
        std::optional<bool> expected;
        bool reported;
    };
    // Numbers count by value, so 1.0 is true like 1, while 2 is refused. Text is trimmed and
    // matched in any case, but just true, false, 1 and 0 are known words; yes is reported.
    const std::vector<Case> cases = {
        {"true", true, false}, {"false", false, false}, {"1", true, false}, {"0", false, false}, {"1.0", true, false},
        {"\"  TRUE \"", true, false}, {"\"1\"", true, false}, {"\"False\"", false, false}, {"\"0\"", false, false},
        {"\"\"", std::nullopt, false}, {"\"   \"", std::nullopt, false}, {"null", std::nullopt, false},
        {"\"yes\"", std::nullopt, true}, {"2", std::nullopt, true}, {"[]", std::nullopt, true}, {"{}", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto result = readMember(c.value, [](const json::object& o, JsonDecodeContext& ctx) {
            return readBool(o, "v", ctx, JsonPath::root());
        });
        EXPECT_EQ(result.value(), c.expected);
        // Stops this test before the first remark is indexed if the count is wrong.
        ASSERT_EQ(result.diagnostics().size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(result.diagnostics()[0].code(), QStringLiteral("invalid_bool"));
            EXPECT_EQ(result.diagnostics()[0].path(), QStringLiteral("$.v"));
            EXPECT_EQ(result.diagnostics()[0].message(), QStringLiteral("Could not parse value as bool."));
        }
    }
}

// Covers both ways a number can be bent: a fraction is cut off with a remark but still gives a
// value, whereas something that is no integer at all gives none.
TEST(JsonDecoderTest, IntReader)
{
    struct Case {
        const char* value;
        std::optional<std::int64_t> expected;
        // Empty when no remark is expected; a code can come with a value, as for int_truncated, or
        // without one, as for invalid_int.
        std::optional<QString> code;
        QString message;
    };
    // Truncation goes towards zero, so 12.7 gives 12 and -12.7 gives -12. A fraction of zero loses
    // nothing and is not reported, neither for 12.0 nor for the text form. Text is trimmed and may
    // use an exponent, so "1e3" gives 1000, but a decimal comma is refused. The largest 64-bit
    // value is kept exactly, which a detour through double would not manage.
    const std::vector<Case> cases = {
        {"12", 12, std::nullopt, {}},
        {"-7", -7, std::nullopt, {}},
        {"12.7", 12, QStringLiteral("int_truncated"), kTruncatedNumber},
        {"-12.7", -12, QStringLiteral("int_truncated"), kTruncatedNumber},
        {"12.0", 12, std::nullopt, {}},
        {"\" 42 \"", 42, std::nullopt, {}},
        {"\"12.0\"", 12, std::nullopt, {}},
        {"\"12.5\"", 12, QStringLiteral("int_truncated"), kTruncatedText},
        {"\"1e3\"", 1000, std::nullopt, {}},
        {"\"\"", std::nullopt, std::nullopt, {}},
        {"null", std::nullopt, std::nullopt, {}},
        {"\"12,5\"", std::nullopt, QStringLiteral("invalid_int"), kIntMessage},
        {"\"abc\"", std::nullopt, QStringLiteral("invalid_int"), kIntMessage},
        {"true", std::nullopt, QStringLiteral("invalid_int"), kIntMessage},
        {"[1]", std::nullopt, QStringLiteral("invalid_int"), kIntMessage},
        {"{}", std::nullopt, QStringLiteral("invalid_int"), kIntMessage},
        {"9223372036854775807", INT64_MAX, std::nullopt, {}},
        // Values no integer can hold lose this field only, never the reply.
        {"18446744073709551615", std::nullopt, QStringLiteral("invalid_int"), kIntMessage},
        {"1e400", std::nullopt, QStringLiteral("invalid_int"), kIntMessage},
        {"1e30", std::nullopt, QStringLiteral("invalid_int"), kIntMessage},
        {"\"99999999999999999999\"", std::nullopt, QStringLiteral("invalid_int"), kIntMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto result = readMember(c.value, [](const json::object& o, JsonDecodeContext& ctx) {
            return readInt(o, "v", ctx, JsonPath::root());
        });
        EXPECT_EQ(result.value(), c.expected);
        ASSERT_EQ(result.diagnostics().size(), c.code ? 1 : 0);
        if (c.code) {
            EXPECT_EQ(result.diagnostics()[0].code(), *c.code);
            EXPECT_EQ(result.diagnostics()[0].message(), c.message);
            EXPECT_EQ(result.diagnostics()[0].path(), QStringLiteral("$.v"));
        }
    }
}

// The two readers differ on blank text: the double reader takes it as absent, the string reader
// returns it as it stands.
TEST(JsonDecoderTest, DoubleAndStringReaders)
{
    struct DoubleCase {
        const char* value;
        std::optional<double> expected;
        bool reported;
    };
    // Values are compared for exact equality, so the text 6.3 must parse to the same double as the
    // literal. "-1.5e2" is -1.5 times 100, hence -150.
    const std::vector<DoubleCase> doubles = {
        {"6.5", 6.5, false}, {"7", 7.0, false}, {"\" 6.3 \"", 6.3, false}, {"\"-1.5e2\"", -150.0, false},
        {"\"\"", std::nullopt, false}, {"null", std::nullopt, false}, {"\"6,3\"", std::nullopt, true},
        {"true", std::nullopt, true}, {"{}", std::nullopt, true},
    };
    for (const DoubleCase& c : doubles) {
        SCOPED_TRACE(c.value);
        const auto result = readMember(c.value, [](const json::object& o, JsonDecodeContext& ctx) {
            return readDouble(o, "v", ctx, JsonPath::root());
        });
        EXPECT_EQ(result.value(), c.expected);
        ASSERT_EQ(result.diagnostics().size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(result.diagnostics()[0].code(), QStringLiteral("invalid_double"));
        }
    }

    struct StringCase {
        const char* value;
        std::optional<QString> expected;
        bool reported;
    };
    // Strings are not trimmed, and empty text is a value, not nullopt. A number that is not an
    // integer keeps a decimal mark, so 1e3 becomes 1000.0 while 5 stays 5. Plain digits are used
    // from 0.000001 up to 1e20; 1e-7 and 1e21 switch to exponent form, the latter with a plus
    // sign. Null alone is quietly absent, and lists and objects are reported.
    const std::vector<StringCase> strings = {
        {"\" keep blanks \"", QStringLiteral(" keep blanks "), false},
        {"\"\"", QString(), false},
        {"5", QStringLiteral("5"), false},
        {"5.0", QStringLiteral("5.0"), false},
        {"6.25", QStringLiteral("6.25"), false},
        {"1e3", QStringLiteral("1000.0"), false},
        {"-0.5", QStringLiteral("-0.5"), false},
        {"0.000001", QStringLiteral("0.000001"), false},
        {"1e-7", QStringLiteral("1e-7"), false},
        {"1e21", QStringLiteral("1e+21"), false},
        {"1e20", QStringLiteral("100000000000000000000.0"), false},
        {"18446744073709551615", QStringLiteral("18446744073709551615"), false},
        {"true", QStringLiteral("true"), false},
        {"\"\\u00e7a\"", QStringLiteral(u"\u00e7a"), false},
        {"null", std::nullopt, false},
        {"[\"a\"]", std::nullopt, true},
        {"{\"a\":1}", std::nullopt, true},
    };
    for (const StringCase& c : strings) {
        SCOPED_TRACE(c.value);
        const auto result = readMember(c.value, [](const json::object& o, JsonDecodeContext& ctx) {
            return readString(o, "v", ctx, JsonPath::root());
        });
        EXPECT_EQ(result.value(), c.expected);
        ASSERT_EQ(result.diagnostics().size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(result.diagnostics()[0].code(), QStringLiteral("invalid_string"));
            EXPECT_EQ(result.diagnostics()[0].message(), QStringLiteral("Could not parse value as string."));
        }
    }
}

// Dereferences the result without a check, so it must be given valid fields.
Instant utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return *Instant::fromUtcFields(y, mo, d, h, mi, s); }

// Reads epochs in seconds or milliseconds and several text forms, with the result in UTC whatever
// the input looked like.
TEST(JsonDecoderTest, DateTimeReader)
{
    // 1709317800 seconds after the epoch: 1709251200 is midnight on 1 March 2024, and the 66600
    // left over are 18 hours and 30 minutes.
    const Instant march = utc(2024, 3, 1, 18, 30);
    struct Case {
        const char* value;
        std::optional<Instant> expected;
        std::optional<QString> message;
    };
    // Size decides the unit of an epoch: 99999999999 is still seconds and is multiplied by 1000,
    // while 100000000000 is already milliseconds. The fraction in 1709317800.9 is dropped without
    // a remark, and -0000086400 is one day before the epoch. An offset is subtracted, so 18:30 at
    // +02:00 is 16:30 and at -0130 is 20:00; text without one is taken as UTC. The last
    // millisecond value accepted is 8640000000000000, and one more is refused.
    const std::vector<Case> cases = {
        {"1709317800", march, std::nullopt},
        {"\"1709317800\"", march, std::nullopt},
        {"1709317800000", march, std::nullopt},
        {"\"1709317800000\"", march, std::nullopt},
        {"1709317800.9", march, std::nullopt},
        {"\"-0000086400\"", utc(1969, 12, 31), std::nullopt},
        {"99999999999", Instant::fromMillisecondsSinceEpoch(99999999999000LL), std::nullopt},
        {"100000000000", Instant::fromMillisecondsSinceEpoch(100000000000LL), std::nullopt},
        {"\"2024-03-01\"", utc(2024, 3, 1), std::nullopt},
        {"\"2024-03-01 18:30:00\"", march, std::nullopt},
        {"\"2024-03-01T18:30:00\"", march, std::nullopt},
        {"\" 2024-03-01T18:30:00+02:00 \"", utc(2024, 3, 1, 16, 30), std::nullopt},
        {"\"2024-03-01T18:30:00-0130\"", utc(2024, 3, 1, 20, 0), std::nullopt},
        {"\"2024-03-01 18:30:00.250Z\"", march.addMilliseconds(250), std::nullopt},
        {"\"2024-03-01T18:30\"", march, std::nullopt},
        {"\"\"", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
        {"\"tomorrow\"", std::nullopt, kDateMessage},
        {"\"0000-00-00\"", std::nullopt, kDateMessage},
        {"\"2024-13-01 10:00:00\"", std::nullopt, kDateMessage},
        {"true", std::nullopt, kDateMessage},
        {"[]", std::nullopt, kDateMessage},
        {"1e400", std::nullopt, QStringLiteral("Epoch value was not finite.")},
        // Beyond the date-time range: this field is lost, not the reply.
        {"8640000000000001", std::nullopt, kDateMessage},
        {"99999999999999999999", std::nullopt, kDateMessage},
        {"8640000000000000", Instant::fromMillisecondsSinceEpoch(8640000000000000LL), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto result = readMember(c.value, [](const json::object& o, JsonDecodeContext& ctx) {
            return readDateTime(o, "v", ctx, JsonPath::root());
        });
        EXPECT_EQ(result.value(), c.expected);
        // The flag is checked on its own, so the test does not depend on equality noticing a value
        // that is not marked as UTC.
        if (result.value()) {
            EXPECT_TRUE(result.value()->isUtc());
        }
        ASSERT_EQ(result.diagnostics().size(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(result.diagnostics()[0].code(), QStringLiteral("invalid_datetime"));
            EXPECT_EQ(result.diagnostics()[0].message(), *c.message);
            EXPECT_EQ(result.diagnostics()[0].path(), QStringLiteral("$.v"));
        }
    }
}

// The failures sit in different fields of different rows, so the good value beside each one shows
// that a bad field costs neither its row nor the list.
TEST(JsonDecoderTest, OneUnrepresentableValueLeavesTheRestOfTheRowsIntact)
{
    const QByteArray payload = R"([{"added": 99999999999999999999, "id": 1}, {"added": 1709317800, "id": 1e400}])";
    struct Row {
        std::optional<Instant> added;
        std::optional<std::int64_t> id;
    };
    const auto result = decodeWithDiagnostics(
        [](const json::value& root, JsonDecodeContext& context) {
            std::vector<Row> rows;
            for (const JsonObjectItem& item : readObjectList(root, context, JsonPath::root())) {
                // The path uses the index stored in the item, which is the position in the source
                // list, so remarks point at the right element even when earlier ones were skipped.
                const JsonPath path = JsonPath::root().index(item.index);
                rows.push_back({readDateTime(*item.object, "added", context, path), readInt(*item.object, "id", context, path)});
            }
            return rows;
        },
        payload);
    // Asserted before indexing, since a dropped row would leave the lines below reading past the
    // end.
    ASSERT_EQ(result.value().size(), 2u);
    EXPECT_FALSE(result.value()[0].added);
    EXPECT_EQ(result.value()[0].id, 1);
    EXPECT_EQ(result.value()[1].added, utc(2024, 3, 1, 18, 30));
    EXPECT_FALSE(result.value()[1].id);
    // Remarks are expected in reading order: row 0 loses its date and row 1 its id.
    expectRemarks(result.diagnostics(), {{"invalid_datetime", "$[0].added"}, {"invalid_int", "$[1].id"}});
}

// Both list readers drop elements they cannot use and carry on, naming each dropped one by its
// position in the source list.
TEST(JsonDecoderTest, TextListAndCategoryIds)
{
    const auto list = readMember(R"(["a", null, 5, true, ["x"], {"y": 1}, 2.5])", [](const json::object& o, JsonDecodeContext& ctx) {
        return readStringList(o, "v", ctx, JsonPath::root());
    });
    // Of seven elements four survive as text. The null at position 1 goes without a remark, while
    // the list and the object at 4 and 5 are reported under those positions, not under their
    // places in the shortened result.
    EXPECT_EQ(list.value(), (QStringList{"a", "5", "true", "2.5"}));
    expectRemarks(list.diagnostics(), {{"invalid_string", "$.v[4]"}, {"invalid_string", "$.v[5]"}});

    struct Case {
        const char* value;
        std::optional<QStringList> expected;
    };
    // A lone scalar is wrapped into a one-item list without a remark, and null gives nullopt
    // instead of an empty list.
    for (const Case& c : std::vector<Case>{{"\"one\"", QStringList{"one"}}, {"7", QStringList{"7"}}, {"null", std::nullopt}}) {
        SCOPED_TRACE(c.value);
        const auto single = readMember(c.value, [](const json::object& o, JsonDecodeContext& ctx) {
            return readStringList(o, "v", ctx, JsonPath::root());
        });
        EXPECT_EQ(single.value(), c.expected);
        EXPECT_TRUE(single.diagnostics().isEmpty());
    }

    const auto decodeIds = [](const char* payload) {
        return decodeWithDiagnostics(
            [](const json::value& root, JsonDecodeContext& ctx) {
                // The path is passed in and not derived from the payload, so index 3 can be used
                // although the root here is a plain object.
                const JsonPath row = JsonPath::root().index(3);
                return readCategoryIds(root.get_object(), ctx, row);
            },
            QByteArray(payload));
    };
    // Five elements become three ids: 1, the text 2, and 4.5 cut to 4. The x is dropped with a
    // remark, the null without one, and the truncation is reported although its value is kept.
    const auto ids = decodeIds(R"({"category_ids": [1, "2", "x", null, 4.5]})");
    EXPECT_EQ(ids.value(), (QList<std::int64_t>{1, 2, 4}));
    expectRemarks(ids.diagnostics(), {{"invalid_int", "$[3].category_ids[2]"}, {"int_truncated", "$[3].category_ids[4]"}});

    EXPECT_EQ(decodeIds(R"({"category_ids": "12"})").value(), (QList<std::int64_t>{12}));
    EXPECT_EQ(decodeIds(R"({"category_ids": null})").value(), std::nullopt);
    const auto bad = decodeIds(R"({"category_ids": "x"})");
    // A single value that cannot be read gives nullopt, not an empty list, and its remark below
    // names the member itself without an index.
    EXPECT_EQ(bad.value(), std::nullopt);
    ASSERT_EQ(bad.diagnostics().size(), 1);
    EXPECT_EQ(bad.diagnostics()[0].path(), QStringLiteral("$[3].category_ids"));
}

// Several names can carry the same fact, and the order in which they are passed is the order of
// preference.
TEST(JsonDecoderTest, AliasedField)
{
    struct Case {
        const char* payload;
        // Text of the value that won, or nullopt when none of the names is present.
        std::optional<QString> chosen;
        std::vector<ExpectedRemark> remarks;
    };
    const std::string conflictEnd = "Conflicting alias values detected. \"end\" was chosen.";
    // The first name with a value other than null wins: with end null, stop is taken. A later
    // alias is reported under its own path only when it disagrees, so the remark sits at stop
    // while its message names end. Values are alike if they mean the same, so 1, 1.0 and the text
    // 1 do not conflict.
    const std::vector<Case> cases = {
        {R"({"end": "2024-03-01 19:00:00", "stop": "2024-03-01 19:05:00"})", QStringLiteral("2024-03-01 19:00:00"),
            {{"alias_conflict", "$.epg_listings[0].stop", conflictEnd}}},
        {R"({"end": "2024-03-01 19:00:00", "stop": "2024-03-01 19:00:00"})", QStringLiteral("2024-03-01 19:00:00"), {}},
        {R"({"end": null, "stop": "a", "stop_timestamp": "b"})", QStringLiteral("a"),
            {{"alias_conflict", "$.epg_listings[0].stop_timestamp", "Conflicting alias values detected. \"stop\" was chosen."}}},
        {R"({"end": 1, "stop": 1.0, "stop_timestamp": "1"})", QStringLiteral("1"), {}},
        {R"({"other": 1})", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const auto result = decodeWithDiagnostics(
            [](const json::value& root, JsonDecodeContext& ctx) -> std::optional<QString> {
                const JsonPath listings = JsonPath::root().member("epg_listings");
                const JsonPath row = listings.index(0);
                const json::value* raw = readAliased(root.get_object(), {"end", "stop", "stop_timestamp"}, ctx, row);
                // The reader returns a null pointer when no alias has a value, and that has to be
                // caught before the text is taken.
                if (!raw) return std::nullopt;
                // Turned into text inside the callback, so the result no longer points into the
                // parsed value.
                return jsonScalarText(*raw);
            },
            QByteArray(c.payload));
        EXPECT_EQ(result.value(), c.chosen);
        expectRemarks(result.diagnostics(), c.remarks);
    }
}

// Rows may come as a list, as an object whose values are the rows, or as one bare row, and the
// reader brings all three to the same list.
TEST(JsonDecoderTest, ObjectListShapes)
{
    struct Case {
        const char* payload;
        std::vector<QString> names; // member "n" of each object, "-" when absent
        // Positions in the source, which run ahead of the result when elements are skipped.
        std::vector<std::size_t> indexes;
        std::vector<ExpectedRemark> remarks;
    };
    // In the first row null is skipped silently and 3 is reported, so b keeps index 3 although it
    // is second in the result. An object is taken as a set of rows when its values are objects; x
    // and y then get indexes 0 and 1. Otherwise it is a single row, and so is the empty object,
    // which gives one item and not none. Null and an empty list both give no rows and no remark.
    const std::vector<Case> cases = {
        {R"([{"n":"a"}, null, 3, {"n":"b"}])", {"a", "b"}, {0, 3}, {{"invalid_map", "$[2]", "Expected an object/map value."}}},
        {R"({"x": {"n":"a"}, "y": {"n":"b"}})", {"a", "b"}, {0, 1},
            {{"map_values_list_normalized", "$", "Object values were normalized into a list of objects."}}},
        {R"({"n": "a"})", {"a"}, {0}, {{"single_object_list_normalized", "$", "Single object was normalized into a one-item list."}}},
        {R"({"a": 1})", {"-"}, {0}, {{"single_object_list_normalized", "$", "Single object was normalized into a one-item list."}}},
        {R"({})", {"-"}, {0}, {{"single_object_list_normalized", "$", "Single object was normalized into a one-item list."}}},
        {R"("x")", {}, {}, {{"invalid_list", "$", "Expected a list value."}}},
        {R"(null)", {}, {}, {}},
        {R"([])", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const auto result = decodeWithDiagnostics(
            [](const json::value& root, JsonDecodeContext& ctx) { return readObjectList(root, ctx, JsonPath::root()); },
            QByteArray(c.payload));
        // Checked first because the loop below uses the length of names to index the result.
        ASSERT_EQ(result.value().size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            // The item holds a pointer into the parsed document and is followed after the decode
            // has returned, so this relies on the result keeping that document alive.
            const json::value* name = result.value()[i].object->if_contains("n");
            EXPECT_EQ(name ? fromJsonString(name->get_string()) : QStringLiteral("-"), c.names[i]);
            EXPECT_EQ(result.value()[i].index, c.indexes[i]);
        }
        expectRemarks(result.diagnostics(), c.remarks);
    }
}

// Contrasts the two object readers: a required one reports its absence and hands back an empty
// object, an optional one is quiet about null.
TEST(JsonDecoderTest, ObjectAndRequiredObject)
{
    const auto decode = [](const char* payload) {
        return decodeWithDiagnostics(
            [](const json::value& root, JsonDecodeContext& ctx) {
                // Returns a reference in every case, so size() can be called even when info is
                // absent or of the wrong type, where it gives 0.
                const json::object& info = readRequiredObject(root, "info", ctx);
                // This reader takes the value itself instead of a key, so the member is looked up
                // first and the path is supplied separately for the remark.
                const json::object* extra = readObject(root.is_object() ? jsonMember(root.get_object(), "extra") : root, ctx,
                    JsonPath::root().member("extra"));
                // Returns a size and a flag, not the reference and the pointer, so nothing from
                // the parsed document is used after the decode.
                return std::make_pair(info.size(), extra != nullptr);
            },
            QByteArray(payload));
    };
    const auto present = decode(R"({"info": {"a": 1, "b": 2}, "extra": {}})");
    // The empty extra object still counts as present: the pointer is set although there are no
    // members in it.
    EXPECT_EQ(present.value(), std::make_pair(std::size_t(2), true));
    EXPECT_TRUE(present.diagnostics().isEmpty());

    const auto missing = decode(R"({"extra": null})");
    EXPECT_EQ(missing.value(), std::make_pair(std::size_t(0), false));
    ASSERT_EQ(missing.diagnostics().size(), 1);
    EXPECT_EQ(missing.diagnostics()[0].code(), QStringLiteral("missing_object_field"));
    EXPECT_EQ(missing.diagnostics()[0].path(), QStringLiteral("$.info"));
    EXPECT_EQ(missing.diagnostics()[0].message(), QStringLiteral("Expected object field is missing."));
    // With no offending value to keep, the remark carries null.
    EXPECT_TRUE(missing.diagnostics()[0].value().is_null());

    const auto wrong = decode(R"({"info": [1], "extra": "x"})");
    EXPECT_EQ(wrong.value(), std::make_pair(std::size_t(0), false));
    // Remarks follow the order of the reads, info before extra. A wrong type is invalid_map for
    // both readers, whereas an absent required member has a code of its own.
    expectRemarks(wrong.diagnostics(), {{"invalid_map", "$.info"}, {"invalid_map", "$.extra"}});
    // The remark keeps the rejected value as JSON, so a list stays a list and is not flattened
    // into text.
    EXPECT_EQ(serializeJson(wrong.diagnostics()[0].value()), QByteArray("[1]"));
    EXPECT_EQ(wrong.diagnostics()[0].toString(),
        QStringLiteral("ParseWarning(code: invalid_map, jsonPath: $.info, rawValue: [1], message: Expected an object/map value.)"));
}

// A body that cannot be parsed does not throw: the callback still runs, with null as its root, and
// the readers treat that as nothing to read.
TEST(JsonDecoderTest, PayloadThatIsNotJsonDecodesAsNullWithOneRemark)
{
    const QByteArray page = "<html><body>Service unavailable</body></html>";
    const auto result = decodeWithDiagnostics(
        [](const json::value& root, JsonDecodeContext& ctx) { return readObjectList(root, ctx, JsonPath::root()).size(); }, page);
    EXPECT_EQ(result.value(), 0u);
    // readObjectList is silent on null, so the single remark comes from the parse and is not
    // doubled by the reader.
    ASSERT_EQ(result.diagnostics().size(), 1);
    const JsonDiagnostic& remark = result.diagnostics()[0];
    EXPECT_EQ(remark.code(), QStringLiteral("invalid_json"));
    EXPECT_EQ(remark.path(), QStringLiteral("$"));
    EXPECT_TRUE(remark.message().startsWith(QStringLiteral("Failed to decode JSON body: ")));
    // Shows that some reason follows the fixed prefix, without tying the test to the parser's
    // wording.
    EXPECT_GT(remark.message().size(), QStringLiteral("Failed to decode JSON body: ").size());
    ASSERT_TRUE(remark.value().is_string());
    // The whole body is kept as a JSON string, so the remark shows what was sent in place of JSON.
    EXPECT_EQ(fromJsonString(remark.value().get_string()), QString::fromUtf8(page));

    // Three ways to be broken: no bytes at all, a list cut off before its end, and a string
    // holding the byte ff, which never occurs in UTF-8.
    for (const QByteArray& broken : {QByteArray(""), QByteArray("[1, 2"), QByteArray("{\"a\": \"\xff\"}")}) {
        const auto again = decodeWithDiagnostics([](const json::value& root, JsonDecodeContext&) { return root.is_null(); }, broken);
        EXPECT_TRUE(again.value());
        ASSERT_EQ(again.diagnostics().size(), 1);
        EXPECT_EQ(again.diagnostics()[0].code(), QStringLiteral("invalid_json"));
    }
}

TEST(JsonDecoderTest, RemarksOutliveTheDecodeAndKeepTheOffendingValue)
{
    // Declared outside the inner block so that it is still there once the result and its document
    // are gone.
    std::optional<JsonDiagnostic> kept;
    {
        const auto result = readMember(R"({"deep": [1, 2, 3]})", [](const json::object& o, JsonDecodeContext& ctx) {
            return readString(o, "v", ctx, JsonPath::root());
        });
        ASSERT_EQ(result.diagnostics().size(), 1);
        // The copy has to own its value, not point into the document, or the comparison after the
        // block would read freed memory.
        kept = result.diagnostics()[0];
    }
    EXPECT_EQ(serializeJson(kept->value()), QByteArray(R"({"deep":[1,2,3]})"));
}

TEST(JsonDecoderTest, DuplicateMemberKeepsTheLastValue)
{
    // Spliced into the wrapper, this gives {"v": 1, "v": 2}: valid syntax with a repeated name, of
    // which the second value, 2, is the one read.
    const auto result = readMember(R"(1, "v": 2)", [](const json::object& o, JsonDecodeContext& ctx) {
        return readInt(o, "v", ctx, JsonPath::root());
    });
    EXPECT_EQ(result.value(), 2);
}

} // namespace
} // namespace tavelin
