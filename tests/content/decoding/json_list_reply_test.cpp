/*
 * Checks readObjectListReply against a reference built here: readWhole parses the full text first,
 * then lists and filters the objects. Both replies are flattened by describe into items followed
 * by remarks, so one string comparison covers places, contents, remark wording and order. A second
 * test feeds in more bad items than the remark cap allows.
 */
#include "app/content/decoding/json_list_reply.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

bool holdsA(const json::object& object) { return object.contains("a"); }

std::string describe(const JsonObjectListReply& reply)
{
    std::string out;
    for (const JsonObjectItem& item : reply.items) out += std::to_string(item.index) + "=" + json::serialize(*item.object) + " ";
    for (const JsonDiagnostic& remark : reply.context.diagnostics()) out += "| " + remark.toString().toStdString() + " ";
    return out;
}

// What the whole parse and the list reader give.
JsonObjectListReply readWhole(QByteArrayView payload)
{
    ParsedJsonDocument parsed = parseJsonDocument(payload);
    JsonObjectListReply reply{JsonDecodeContext(JsonDecodeOptions{}, parsed.root), {}};
    // The parse failure goes in before the list is read, so it precedes any remarks from
    // readObjectList. describe keeps that order, so a swap could make the two strings differ.
    if (parsed.failure) reply.context.append(std::move(*parsed.failure));
    reply.items = readObjectList(*parsed.root, reply.context, JsonPath::root());
    // Filtering comes after reading, so the surviving items keep their places: in the first
    // payload the last object with "a" stays at 6 although {} at 1 is gone.
    std::erase_if(reply.items, [](const JsonObjectItem& item) { return !holdsA(*item.object); });
    return reply;
}

// A reply read an item at a time gives what the whole parse gives: the same
// objects at the same places, the same remarks in the same order, the same
// verdict on text that is no JSON.
TEST(JsonListReply, ReadsEveryReplyAsTheWholeParse)
{
    // With one or two more brackets around them, these 31 give arrays nested 32 and 33 deep.
    const QByteArray deep(31, '[');
    const QByteArray payloads[] = {
        R"([{"a": 1}, {}, null, 7, "x", [], {"a": {"b": [1, 2]}, "c": "d"}, {"other": 1}, true])",
        " \n[ ]\t",
        "[]",
        R"([ {"a":1} , {"a":2}	])",
        R"({"5": {"a": 5}, "6": {"b": "x"}})",
        R"({"a": 9})",
        "\"text\"",
        "",
        R"([{"a": 1},])",
        R"([{"a": 1} {"a": 2}])",
        R"([{"a": 1})",
        R"([{"a": 1}] trailing)",
        R"([{"a": 1}][])",
        "[1,,2]",
        "[,]",
        "[1 2]",
        R"([{"a": "\ud800"}])",
        "[\"\xff\"]",
        "<html><body>Panel</body></html>",
        "[" + deep + "1" + QByteArray(31, ']') + "]",
        "[[" + deep + "1" + QByteArray(31, ']') + "]]",
    };
    for (const QByteArray& payload : payloads) {
        const JsonObjectListReply streamed = readObjectListReply(payload, holdsA);
        EXPECT_EQ(describe(streamed), describe(readWhole(payload))) << payload.toStdString();
    }
}

TEST(JsonListReply, KeepsTheFirstRemarksOfAReplyOfManyBadItems)
{
    QByteArray payload = "[";
    for (int i = 0; i < 5000; ++i) payload += "1,";
    payload += R"({"a": 1}])";
    const JsonObjectListReply reply = readObjectListReply(payload, holdsA);
    ASSERT_EQ(reply.items.size(), 1u);
    EXPECT_EQ(reply.items[0].index, 5000u);
    ASSERT_EQ(reply.context.diagnostics().size(), JsonDecodeContext::kMaxRemarks);
    // The earliest remarks are kept: with one per bad item from $[0], the thousandth sits at
    // $[999]. The good item at 5000 is still read after the cap is reached.
    EXPECT_EQ(reply.context.diagnostics().last().path(), u"$[999]");
}

} // namespace
} // namespace tavelin
