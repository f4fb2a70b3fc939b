#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>

namespace tavelin {

// At least three bytes that begin with the gzip magic 0x1f 0x8b. The bytes
// decide, never the address: a server's Content-Encoding has usually been
// undone on the way, so a ".gz" name says nothing about what arrived.
bool isGzip(QByteArrayView bytes);

// A streaming gzip decoder (zlib with gzip framing). Compressed input goes in
// slice by slice; inflated output leaves through the callback in pieces of at
// most 64 KiB, so the caller decides how much it keeps.
class GzipInflater {
public:
    static constexpr qsizetype kSliceBytes = 65536;

    explicit GzipInflater(std::function<void(QByteArrayView)> output);
    ~GzipInflater();
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    // Raises AppError for corrupt data. Input after the end of the gzip
    // stream is ignored.
    void feed(QByteArrayView compressed);
    // Raises AppError when the stream ended before its gzip trailer.
    void finish();
    bool finished() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Inflates a whole gzip body in 64 KiB slices into a CappedByteSink of `cap`
// bytes and gives what it collected.
QByteArray gunzipCapped(QByteArrayView compressed, qint64 cap);

} // namespace tavelin
