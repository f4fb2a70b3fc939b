/*
 * Checks the total before appending, so a refused chunk leaves the bytes collected so far
 * unchanged.
 */
#include "app/content/decoding/capped_byte_sink.h"

#include "app/core/errors.h"

namespace tavelin {

void CappedByteSink::add(QByteArrayView chunk)
{
    if (buffer_.size() + chunk.size() > cap_) {
        throw AppError(QStringLiteral("FormatException: Decompressed data is over ") + QString::number(cap_) + QStringLiteral(" bytes"));
    }
    buffer_.append(chunk);
}

} // namespace tavelin
