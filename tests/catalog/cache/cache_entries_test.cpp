/*
 * Checks the texts and signatures the catalogue cache is built on. A signature condenses the list
 * fields of an item, so that a later load can tell changed items from unchanged ones without
 * comparing whole entries. The entry tests cover the JSON envelope around an item: what is
 * accepted when it is read, what is rejected, and how it is written back. The merge tests cover
 * the choice between a stored text and a new one when either cannot be used.
 */
#include "app/catalog/cache/cache_diff.h"
#include "app/catalog/cache/catalog_cache_entries.h"
#include "app/catalog/cache/change_signature.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavelin {
namespace {

// The letter "ğ" is U+011F, whose low byte is that of U+001F. A hash that took only the low byte
// of each unit would give both the same signature, which is why those two are compared.
TEST(ChangeSignature, FnvOverUtf16UnitsWithAFieldSeparator)
{
    EXPECT_EQ(computeSignature({QStringLiteral("abc")}), u"fc17c483ee0763bc");
    // The same value as for the bare name: a category's id is not part of its signature.
    EXPECT_EQ(signatureOf(MediaCategory{QStringLiteral("1"), QStringLiteral("abc")}), u"fc17c483ee0763bc");
    // Whole code units, not bytes: a letter outside Latin-1 and one above the BMP.
    EXPECT_NE(computeSignature({QStringLiteral("ğ")}), computeSignature({QStringLiteral("\u001f")}));
    // Both lists join to "abc", so only the separator between fields keeps them apart.
    EXPECT_NE(computeSignature({QStringLiteral("ab"), QStringLiteral("c")}), computeSignature({QStringLiteral("a"), QStringLiteral("bc")}));
    // One empty field still counts as a field, so it differs from having none.
    EXPECT_NE(computeSignature({QString()}), computeSignature({}));
}

TEST(ChangeSignature, FieldTextsFollowTheListRules)
{
    Movie movie;
    movie.name = QStringLiteral("Dune");
    movie.icon = QStringLiteral("i");
    movie.cover = QStringLiteral("c");
    movie.categoryId = QStringLiteral("7");
    movie.rating = 7;
    // The time goes in as whole milliseconds, cut and not rounded: 1700000000123999 microseconds
    // become 1700000000123. The rating 7 becomes "7.0", and a field that is not set becomes an
    // empty text. The order of the fields is part of the signature.
    movie.added = Instant::fromMicrosecondsSinceEpoch(1700000000123999);
    EXPECT_EQ(signatureOf(movie), computeSignature({QStringLiteral("Dune"), QStringLiteral("i"), QStringLiteral("c"), QStringLiteral("7"),
                                      QStringLiteral("7.0"), QStringLiteral("1700000000123"), QString()}));

    LiveStream channel;
    channel.name = QStringLiteral("One");
    channel.url = QStringLiteral("http://a/1");
    // Lists are flattened into one field: ids are joined with ";", headers as name=value pairs
    // joined with "&" in the order they were inserted.
    channel.categoryIds = {QStringLiteral("3"), QStringLiteral("5")};
    channel.tvArchive = 1;
    channel.httpHeaders = OrderedTextMap{{QStringLiteral("User-Agent"), QStringLiteral("Box")}, {QStringLiteral("Referer"), QStringLiteral("r")}};
    EXPECT_EQ(signatureOf(channel), computeSignature({QStringLiteral("One"), QStringLiteral("http://a/1"), QString(), QStringLiteral("0"),
                                        QStringLiteral("3;5"), QString(), QString(), QStringLiteral("1"), QString(),
                                        QStringLiteral("User-Agent=Box&Referer=r")}));
}

TEST(ChangeSignature, OnlyListFieldsChangeIt)
{
    const Series base{QStringLiteral("9"), QStringLiteral("Show")};
    const QString original = signatureOf(base);
    // Each change starts from a fresh copy of base and touches one field, so a failure names the
    // field that the signature misses. A single millisecond is enough for the time.
    const std::vector<std::pair<const char*, std::function<void(Series&)>>> changes = {
        {"name", [](Series& s) { s.name = QStringLiteral("Other"); }},
        {"icon", [](Series& s) { s.icon = QStringLiteral("x"); }},
        {"cover", [](Series& s) { s.cover = QStringLiteral("x"); }},
        {"category", [](Series& s) { s.categoryId = QStringLiteral("2"); }},
        {"rating", [](Series& s) { s.rating = 0.5; }},
        {"added", [](Series& s) { s.added = s.added.addMilliseconds(1); }},
    };
    for (const auto& [field, change] : changes) {
        Series changed = base;
        change(changed);
        EXPECT_NE(signatureOf(changed), original) << field;
    }
    // Details fetched later must not make an item look changed, or the next load of the same list
    // would write it again.
    Series detailed = base;
    detailed.description = QStringLiteral("plot");
    detailed.seasonEpisodes.insertOrAssign(1, {Episode{}});
    EXPECT_EQ(signatureOf(detailed), original);
}

TEST(CachedEntries, EnvelopesReadLeniently)
{
    const Instant readAt = Instant::fromMillisecondsSinceEpoch(5000);
    const auto object = [](const char* text) { return parseJson(QByteArray(text)).as_object(); };

    // Numbers are taken for ids and turned into text, and an envelope without a time gets the time
    // of reading.
    const CachedMovie noTime = CachedMovie::fromJson(object(R"({"movie":{"streamId":1},"accountId":7})"), readAt);
    EXPECT_EQ(noTime.movie.streamId, u"1");
    EXPECT_EQ(noTime.accountId, u"7");
    EXPECT_EQ(noTime.cachedAt, readAt);
    // A time may be a number or a text of digits, and fractions are cut: 123.9 reads as 123. Text
    // that is no number falls back to the time of reading, but a number too large for a time
    // throws, as does a movie that is not an object.
    EXPECT_EQ(CachedMovie::fromJson(object(R"({"movie":{},"cachedAt":"123"})"), readAt).cachedAt, Instant::fromMillisecondsSinceEpoch(123));
    EXPECT_EQ(CachedMovie::fromJson(object(R"({"movie":{},"cachedAt":123.9})"), readAt).cachedAt, Instant::fromMillisecondsSinceEpoch(123));
    EXPECT_EQ(CachedMovie::fromJson(object(R"({"movie":{},"cachedAt":"soon"})"), readAt).cachedAt, readAt);
    EXPECT_THROW(CachedMovie::fromJson(object(R"({"movie":{},"cachedAt":8640000000000001})"), readAt), AppError);
    EXPECT_THROW(CachedMovie::fromJson(object(R"({"movie":{},"cachedAt":"99999999999999999999"})"), readAt), AppError);
    EXPECT_THROW(CachedMovie::fromJson(object(R"({"movie":[]})"), readAt), AppError);

    // An unknown type reads as movie and does not fail.
    EXPECT_EQ(CachedMediaCategory::fromJson(object(R"({"category":{"id":"1"},"type":"sports"})"), readAt).type, CategoryType::movie);
    EXPECT_EQ(CachedMediaCategory::fromJson(object(R"({"category":{"id":"1"},"type":"live"})"), readAt).type, CategoryType::live);
    // This one is given no time of reading, so a missing time becomes the epoch.
    EXPECT_EQ(CachedEpgData::fromJson(object(R"({"epgData":{"channelId":"c"}})")).cachedAt, Instant::fromMillisecondsSinceEpoch(0));

    // Written back: keys in order, times in whole milliseconds.
    const CachedMediaCategory category{{QStringLiteral("4"), QStringLiteral("News")}, QStringLiteral("k"),
        Instant::fromMicrosecondsSinceEpoch(1999), CategoryType::series};
    // 1999 microseconds are cut to 1 millisecond.
    EXPECT_EQ(entryText(category.toJson()), uR"({"category":{"id":"4","name":"News"},"accountId":"k","cachedAt":1,"type":"series"})");
}

TEST(CachedEntries, MergingTextsThatAreNotEntriesKeepsTheNewText)
{
    // The stored text may be no JSON, no object, or an object whose movie has the wrong type; in
    // each case there is nothing to merge and the new text is returned as it is.
    const QString fresh = entryText(CachedMovie{Movie{QStringLiteral("1"), QStringLiteral("New")}, QStringLiteral("k"), {}}.toJson());
    for (const QString& stored : {QStringLiteral("garbage"), QStringLiteral("[]"), QStringLiteral(R"({"movie":5})")}) {
        EXPECT_EQ(mergeMovieEntry(stored, fresh), fresh) << stored.toStdString();
        EXPECT_EQ(mergeSeriesEntry(stored, fresh), fresh) << stored.toStdString();
    }
    // The new text also wins when it is the one that is no entry, even over a good stored one.
    EXPECT_EQ(mergeMovieEntry(fresh, QStringLiteral("{}")), QStringLiteral("{}"));
}

} // namespace
} // namespace tavelin
