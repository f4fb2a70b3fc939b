#pragma once

#include <QByteArray>

#include <zlib.h>

#include <algorithm>

namespace tavelin::testing {

// gzip framing over `total` bytes produced piece by piece by `next` (which
// fills a buffer and gives how much it wrote), so that large bodies never sit
// in memory uncompressed.
template <class Next>
QByteArray gzipStream(qint64 total, Next next)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    QByteArray input(1 << 20, Qt::Uninitialized);
    char buffer[1 << 16];
    qint64 fed = 0;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 size = std::min<qint64>(input.size(), total - fed);
        next(input.data(), size);
        fed += size;
        flush = fed >= total ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(size);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

inline QByteArray gzipBytes(const QByteArray& plain)
{
    qint64 offset = 0;
    return gzipStream(plain.size(), [&](char* into, qint64 size) {
        std::copy_n(plain.constData() + offset, size, into);
        offset += size;
    });
}

inline QByteArray gzipOfZeros(qint64 size)
{
    return gzipStream(size, [](char* into, qint64 n) { std::fill_n(into, n, '\0'); });
}

} // namespace tavelin::testing
