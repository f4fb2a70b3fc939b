#pragma once

#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

namespace tavelin {

QString signatureText(std::uint64_t value);

// The change signature of a list item: a 64-bit FNV-1a hash over the UTF-16
// code units of the fields a list refresh can change, each field closed by
// the unit 0x1f, written as 16 lower-case hexadecimal digits. The cache
// writer skips items whose signature it already stored, and the refresh
// comparison uses the same signatures, so a reload that writes nothing also
// changes nothing on screen.
class SignatureHasher {
public:
    void addText(QStringView text);
    void addInteger(std::int64_t value);
    // The shortest text that reads back as the same double, with a fraction
    // part ("7.0", "6.5").
    void addReal(double value);
    // Milliseconds since the epoch, the floor of the microseconds / 1000.
    void addTime(const Instant& value);
    // Closes the current field (also an empty one).
    void endField();

    void textField(QStringView text)
    {
        addText(text);
        endField();
    }

    std::uint64_t value() const { return hash_; }
    QString hex() const { return signatureText(hash_); }

private:
    void addLatin1(const char* text, std::size_t size);

    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

QString computeSignature(const QStringList& fields);

// The signature as a number, for comparisons that need no text.
std::uint64_t signatureValue(const Movie& movie);
std::uint64_t signatureValue(const Series& series);
std::uint64_t signatureValue(const LiveStream& stream);
std::uint64_t signatureValue(const MediaCategory& category);

// 16 lower-case hexadecimal digits.
QString signatureText(std::uint64_t value);

template <class T>
QString signatureOf(const T& item)
{
    return signatureText(signatureValue(item));
}

// The key of an item's cache entry: the stream id, series id or category id;
// a channel without a stream id is keyed by its name.
inline const QString& entryKeyOf(const Movie& movie) { return movie.streamId; }
inline const QString& entryKeyOf(const Series& series) { return series.seriesId; }
inline const QString& entryKeyOf(const LiveStream& stream) { return stream.streamId ? *stream.streamId : stream.name; }
inline const QString& entryKeyOf(const MediaCategory& category) { return category.id; }

} // namespace tavelin
