// Panel replies through the lenient JSON decoder. The first byte picks the
// reply; the catalogue lists are decoded both as the client reads them (an
// item at a time) and from the whole parse, which must agree.
#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/content/records/xtream_catalog_records.h"
#include "app/content/records/xtream_guide_records.h"
#include "app/content/records/xtream_series_info.h"
#include "app/providers/xtream/xtream_account_info.h"
#include "tests/fuzz/fuzz_input.h"

using namespace tavelin;

namespace {

// Holds the two decodings to the same rows and the same diagnostics in the same order. The sizes
// are compared before the loop because it indexes both lists by the length of the streamed one.
template <class Row>
void sameRemarks(const JsonDecodeResult<QList<Row>>& streamed, const JsonDecodeResult<QList<Row>>& whole)
{
    fuzz::require(streamed.value() == whole.value());
    fuzz::require(streamed.diagnostics().size() == whole.diagnostics().size());
    for (qsizetype i = 0; i < streamed.diagnostics().size(); ++i) {
        fuzz::require(streamed.diagnostics()[i].code() == whole.diagnostics()[i].code());
        fuzz::require(streamed.diagnostics()[i].path() == whole.diagnostics()[i].path());
        fuzz::require(streamed.diagnostics()[i].message() == whole.diagnostics()[i].message());
    }
}

// Takes the reply through both decoders and compares them, then writes each row back to JSON and
// maps it to its record. Those last two results are dropped: the calls are there to run on odd
// rows, not to be compared.
template <class Row, class Record>
void listReply(QByteArrayView payload, JsonDecodeResult<QList<Row>> (*reply)(QByteArrayView),
    QList<Row> (*rows)(const json::value&, JsonDecodeContext&), Record (*map)(const Row&))
{
    const JsonDecodeResult<QList<Row>> streamed = reply(payload);
    sameRemarks(streamed, decodeWithDiagnostics(rows, payload));
    for (const Row& row : streamed.value()) {
        serializeJson(row.toKeyMap());
        map(row);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is no reply to pick, and size - 1 would wrap round to a huge
    // length.
    if (size == 0) return 0;
    const QByteArray payload = fuzz::bytesOf(data + 1, size - 1);
    // The remainder gives each byte value a reply: 10 picks case 2, the movies, and 15 leaves 7,
    // which falls to the account info in the default branch.
    switch (data[0] % 8) {
    case 0:
        listReply(payload, decodeXtreamCategoriesReply, decodeXtreamCategories, &MediaCategory::fromXtream);
        break;
    case 1:
        listReply(payload, decodeXtreamLiveStreamsReply, decodeXtreamLiveStreams, &LiveStream::fromXtream);
        break;
    case 2:
        listReply(payload, decodeXtreamVodStreamsReply, decodeXtreamVodStreams, &Movie::fromXtream);
        break;
    case 3:
        listReply(payload, decodeXtreamSeriesReply, decodeXtreamSeries, &Series::fromXtream);
        break;
    case 4:
        // From here on a reply has a single decoder in this test, so nothing is compared and the
        // result is dropped.
        decodeWithDiagnostics(decodeXtreamSeriesInfo, payload);
        break;
    case 5:
        decodeWithDiagnostics(decodeShortEpgReply, payload);
        break;
    case 6:
        decodeWithDiagnostics(decodeDataTableReply, payload);
        break;
    default:
        decodeWithDiagnostics(decodeXtreamAccountInfo, payload);
        break;
    }
    return 0;
}
