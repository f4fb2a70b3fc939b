/*
 * Checks gzip detection and inflation under a size cap, on bodies built by the test helpers.
 * gunzipCapped works on whole arrays, while the bomb test joins GzipInflater to CappedByteSink
 * itself so that the sink can be measured after the failure. Failures are thrown as AppError,
 * which errorOf turns into text to compare.
 */
#include "app/content/decoding/capped_byte_sink.h"
#include "app/content/decoding/gzip_inflater.h"
#include "app/core/errors.h"
#include "tests/support/gzip_bytes.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::gzipBytes;
using testing::gzipOfZeros;

// An empty result means nothing was thrown; exceptions of other types pass through and fail the
// test.
QString errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& error) {
        return error.text();
    }
    return QString();
}

TEST(IsGzip, DecidesByTheMagicBytes)
{
    EXPECT_TRUE(isGzip(QByteArray::fromHex("1f8b08")));
    EXPECT_FALSE(isGzip(QByteArray::fromHex("1f8b")));
    EXPECT_FALSE(isGzip(QByteArray::fromHex("8b1f08")));
    EXPECT_FALSE(isGzip(QByteArray("#EXTM3U")));
    EXPECT_FALSE(isGzip(QByteArray()));
}

TEST(GunzipCapped, InflatesBodiesLargerThanOneSlice)
{
    QByteArray plain;
    for (int i = 0; i < 20000; ++i) plain += "#EXTINF:-1,Channel " + QByteArray::number(i) + "\nhttp://a/" + QByteArray::number(i) + '\n';
    // Makes sure the text spans several slices, or inflating in steps would go untested.
    ASSERT_GT(plain.size(), 4 * GzipInflater::kSliceBytes);
    EXPECT_EQ(gunzipCapped(gzipBytes(plain), 157286400), plain);
}

TEST(GunzipCapped, CapAllowsExactlyTheCapAndNoMore)
{
    const QByteArray plain(100000, 'x');
    EXPECT_EQ(gunzipCapped(gzipBytes(plain), 100000).size(), 100000);
    EXPECT_EQ(errorOf([&] { gunzipCapped(gzipBytes(plain), 99999); }),
        QStringLiteral("FormatException: Decompressed data is over 99999 bytes"));
}

TEST(GunzipCapped, BombStopsAtTheCapWithoutCollectingMore)
{
    // 200 MiB of zeros compress to well under 1 MiB.
    const QByteArray bomb = gzipOfZeros(200LL * 1024 * 1024);
    ASSERT_LT(bomb.size(), 1024 * 1024);
    CappedByteSink sink(157286400);
    GzipInflater inflater([&sink](QByteArrayView piece) { sink.add(piece); });
    EXPECT_EQ(errorOf([&] { inflater.feed(bomb); }), QStringLiteral("FormatException: Decompressed data is over 157286400 bytes"));
    // The sink never held more than the cap.
    EXPECT_LE(sink.size(), 157286400);
    // Output arrives in slices, so the piece that would break the 150 MiB cap leaves the sink less
    // than one slice short of it.
    EXPECT_GT(sink.size(), 157286400 - GzipInflater::kSliceBytes);
}

TEST(GunzipCapped, TruncatedAndCorruptDataFail)
{
    const QByteArray whole = gzipBytes(QByteArray(50000, 'a') + QByteArray(50000, 'b'));
    EXPECT_TRUE(errorOf([&] { gunzipCapped(whole.first(whole.size() / 2), 157286400); }).contains(u"ended early"));
    QByteArray corrupt = whole;
    // Bytes 12 and 13 lie past gzip's ten fixed header bytes, so the magic still matches and the
    // damage has to be noticed later.
    corrupt[12] = static_cast<char>(corrupt[12] ^ 0xff);
    corrupt[13] = static_cast<char>(corrupt[13] ^ 0xff);
    EXPECT_TRUE(errorOf([&] { gunzipCapped(corrupt, 157286400); }).startsWith(u"FormatException: "));
    EXPECT_FALSE(errorOf([&] { gunzipCapped(QByteArray("#EXTM3U\n"), 157286400); }).isEmpty());
}

} // namespace
} // namespace tavelin
