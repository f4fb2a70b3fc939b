// M3U playlists: every channel of whatever parses is read back whole.
#include "app/core/errors.h"
#include "app/providers/m3u/m3u_parser.h"
#include "tests/fuzz/fuzz_input.h"

#include <QSet>

using namespace tavelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QStringList notes;
    M3uParseResult result;
    try {
        result = parseM3u(QByteArray(bytes.constData(), bytes.size()), QStringLiteral("Uncategorized"), &notes, 2000);
    } catch (const AppError&) {
        return 0; // more channels than the limit: refused as a whole, as it should be
    }
    QSet<QString> categories;
    for (const MediaCategory& category : result.categories) categories.insert(category.id);
    QSet<QString> streamIds;
    for (qsizetype i = 0; i < result.channels.size(); ++i) {
        const LiveStream channel = result.channels[i];
        fuzz::require(channel.streamId && !channel.streamId->isEmpty());
        // Every channel has its own id, and its categories are the result's.
        fuzz::require(!streamIds.contains(*channel.streamId));
        streamIds.insert(*channel.streamId);
        fuzz::require(categories.contains(channel.categoryId));
        for (const QString& id : channel.categoryIds) fuzz::require(categories.contains(id));
    }
    startsWithM3uHeader(bytes);
    extinfTitle(QString::fromUtf8(bytes));
    return 0;
}
