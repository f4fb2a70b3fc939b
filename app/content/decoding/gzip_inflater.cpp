/*
 * Inflates gzip data through one fixed output window and hands each filled part to a callback. The
 * zlib stream lives across feed calls, so a body may be split at any byte; finish must come after
 * the last feed, since only it notices a stream that stopped early. gunzipCapped runs that
 * sequence for a whole body.
 */
#include "app/content/decoding/gzip_inflater.h"

#include "app/content/decoding/capped_byte_sink.h"
#include "app/core/errors.h"

#include <zlib.h>

namespace tavelin {

bool isGzip(QByteArrayView bytes)
{
    // The casts matter where char is signed: 0x8b would then compare as -117.
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// Kept on the heap at one address, because zlib's internal state points back to its z_stream.
struct GzipInflater::State {
    z_stream stream{};
    bool ended = false;
    std::function<void(QByteArrayView)> output;
    QByteArray window = QByteArray(kSliceBytes, Qt::Uninitialized);
};

GzipInflater::GzipInflater(std::function<void(QByteArrayView)> output) : state_(std::make_unique<State>())
{
    state_->output = std::move(output);
    // 15 window bits plus 16: gzip framing.
    if (inflateInit2(&state_->stream, 15 + 16) != Z_OK) {
        throw AppError(QStringLiteral("FormatException: Could not start the gzip decoder"));
    }
}

GzipInflater::~GzipInflater() { inflateEnd(&state_->stream); }

bool GzipInflater::finished() const { return state_->ended; }

void GzipInflater::feed(QByteArrayView compressed)
{
    z_stream& stream = state_->stream;
    qsizetype offset = 0;
    // A body of 150000 bytes goes in as 65536, 65536 and 18928.
    while (!state_->ended && offset < compressed.size()) {
        const qsizetype slice = std::min(kSliceBytes, compressed.size() - offset);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + offset));
        stream.avail_in = static_cast<uInt>(slice);
        offset += slice;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(state_->window.data());
            stream.avail_out = static_cast<uInt>(kSliceBytes);
            const int code = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR only means that no progress was possible with the current buffers, so it
            // is not treated as corrupt data.
            if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
                throw AppError(QStringLiteral("FormatException: Filter error, bad data (") +
                    QString::fromLatin1(stream.msg ? stream.msg : "inflate failed") + u')');
            }
            const qsizetype produced = kSliceBytes - static_cast<qsizetype>(stream.avail_out);
            // The view points into the window, which the next round overwrites, so the callback
            // must use or copy the bytes before it returns.
            if (produced > 0) state_->output(QByteArrayView(state_->window.constData(), produced));
            if (code == Z_STREAM_END) {
                state_->ended = true;
                break;
            }
            if (code == Z_BUF_ERROR && produced == 0) break;
        } while (stream.avail_in > 0 || stream.avail_out == 0);
    }
}

void GzipInflater::finish()
{
    if (!state_->ended) throw AppError(QStringLiteral("FormatException: Filter error, bad data (gzip data ended early)"));
}

QByteArray gunzipCapped(QByteArrayView compressed, qint64 cap)
{
    CappedByteSink sink(cap);
    GzipInflater inflater([&sink](QByteArrayView piece) { sink.add(piece); });
    inflater.feed(compressed);
    inflater.finish();
    sink.close();
    return sink.takeBytes();
}

} // namespace tavelin
