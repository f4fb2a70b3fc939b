#include "app/core/utf8.h"

#include <cstdint>
#include <cstring>

namespace tavelin {

qsizetype findInvalidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // ASCII runs 32, then 8 bytes at a time.
        while (i + 32 <= n) {
            std::uint64_t chunk[4];
            std::memcpy(chunk, p + i, 32);
            if (((chunk[0] | chunk[1] | chunk[2] | chunk[3]) & 0x8080808080808080ULL) != 0) break;
            i += 32;
        }
        if (i + 8 <= n) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p + i, 8);
            if ((chunk & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        std::uint32_t min;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            length = 2; min = 0x80; cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3; min = 0x800; cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4; min = 0x10000; cp = c & 0x07;
        } else {
            return i;
        }
        if (i + length > n) return i;
        for (int k = 1; k < length; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += length;
    }
    return -1;
}

QByteArray replaceInvalidUtf8(const QByteArray& bytes)
{
    qsizetype bad = findInvalidUtf8(bytes);
    if (bad < 0) return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 64);
    qsizetype from = 0;
    while (bad >= 0) {
        out.append(bytes.constData() + from, bad - from);
        out.append("\xEF\xBF\xBD", 3);
        from = bad + 1;
        const qsizetype next = findInvalidUtf8(QByteArrayView(bytes).sliced(from));
        bad = next < 0 ? -1 : from + next;
    }
    out.append(bytes.constData() + from, bytes.size() - from);
    return out;
}

Utf8DecodeResult decodeUtf8Strict(QByteArrayView bytes)
{
    Utf8DecodeResult result;
    result.errorOffset = findInvalidUtf8(bytes);
    if (result.ok()) {
        result.text = QString::fromUtf8(bytes);
    }
    return result;
}

} // namespace tavelin
