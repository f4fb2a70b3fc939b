#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tavelin {

// Collects decompressed bytes up to a cap. A write that would take the total
// past the cap raises instead of growing the buffer, so a small compressed
// body cannot expand without bound.
class CappedByteSink {
public:
    explicit CappedByteSink(qint64 cap) : cap_(cap) {}

    // Raises AppError "FormatException: Decompressed data is over <cap> bytes"
    // when the chunk would take the total past the cap (the cap itself is allowed).
    void add(QByteArrayView chunk);
    // Nothing to flush; kept so that a sink reads like any other byte sink.
    void close() {}

    qint64 cap() const { return cap_; }
    qint64 size() const { return buffer_.size(); }
    // Hands the collected bytes over and leaves the sink empty.
    QByteArray takeBytes() { return std::exchange(buffer_, QByteArray()); }

private:
    qint64 cap_;
    QByteArray buffer_;
};

} // namespace tavelin
