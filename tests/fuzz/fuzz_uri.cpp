// URI helpers: parsing never fails loudly, and a form query written with
// encodeQueryComponent reads back as it was.
#include "app/core/uri.h"
#include "tests/fuzz/fuzz_input.h"

using namespace tavelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    if (const std::optional<QUrl> url = parseUriSafely(text)) authorityHost(*url);
    decodeFormQuery(text);
    encodeUriComponent(text);
    const QList<QPair<QString, QString>> pairs =
        decodeFormQuery(encodeQueryComponent(text) + QStringLiteral("=") + encodeQueryComponent(text) + QStringLiteral("&x"));
    fuzz::require(pairs.size() == 2 && pairs[0].first == text && pairs[0].second == text);
    return 0;
}
