#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tavelin {

struct Utf8DecodeResult {
    QString text;
    // The offset of the first malformed byte, or -1 when the bytes are valid.
    qsizetype errorOffset = -1;
    bool ok() const { return errorOffset < 0; }
};

// Strict UTF-8: overlong forms, surrogates, code points above U+10FFFF and
// truncated sequences are malformed, and the text is then empty.
Utf8DecodeResult decodeUtf8Strict(QByteArrayView bytes);
// The offset of the first malformed byte, or -1.
qsizetype findInvalidUtf8(QByteArrayView bytes);
// The bytes with every malformed byte written as U+FFFD (EF BF BD), one for
// each byte, as QString::fromUtf8 reads them; valid bytes come back shared,
// not copied.
QByteArray replaceInvalidUtf8(const QByteArray& bytes);

} // namespace tavelin
