/*
 * Reduces the list fields of a catalogue item to one 64-bit number by feeding them, in a fixed
 * order, through a running hash. Each signatureValue overload starts a new hasher, adds its fields
 * and closes them one by one, and signatureText turns the number into text. Field order, number
 * format and separators all shape the result, so changing any of them makes signatures stored
 * earlier stop matching and unchanged items look changed.
 */
#include "app/catalog/cache/change_signature.h"

#include "app/core/json.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tavelin {
namespace {

// The 64-bit FNV prime. The products overflow by design: unsigned arithmetic wraps modulo 2^64.
constexpr std::uint64_t kPrime = 0x100000001b3ULL;
// Keeps field borders in the hash: without it "ab", "c" and "a", "bc" would give the same
// signature.
constexpr char16_t kFieldSeparator = 0x1f;

std::int64_t floorMillis(const Instant& time)
{
    const std::int64_t micros = time.microsecondsSinceEpoch();
    // Rounds down before the epoch too: -1 gives -(1000 / 1000) = -1, not 0.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

} // namespace

void SignatureHasher::addText(QStringView text)
{
    std::uint64_t h = hash_;
    for (const QChar unit : text) {
        // A whole 16-bit unit goes in per step, so the result differs from FNV-1a run over the
        // bytes of the same text.
        h ^= unit.unicode();
        h *= kPrime;
    }
    hash_ = h;
}

void SignatureHasher::addLatin1(const char* text, std::size_t size)
{
    std::uint64_t h = hash_;
    for (std::size_t i = 0; i < size; ++i) {
        // The unsigned cast prevents sign extension, so a byte hashes like the UTF-16 unit of the
        // same value and ASCII digits match what addText would give.
        h ^= static_cast<unsigned char>(text[i]);
        h *= kPrime;
    }
    hash_ = h;
}

void SignatureHasher::addInteger(std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    addLatin1(digits, static_cast<std::size_t>(end - digits));
}

void SignatureHasher::addReal(double value)
{
    // Ratings are hashed by the hundred thousand: the usual magnitudes are
    // written here without building a text; the same digits as the JSON
    // real text form (shortest round trip, fixed notation, ".0" for whole
    // numbers). Anything else goes through that text form itself.
    const double magnitude = std::fabs(value);
    // Written as a negated range so that NaN, which fails both comparisons, also takes the text
    // path. The bounds keep the fixed notation short enough for the 64-character buffer below.
    if (value == 0 || !(magnitude >= 1e-5 && magnitude < 1e20)) {
        addText(formatJsonReal(value));
        return;
    }
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    const std::size_t size = static_cast<std::size_t>(written.ptr - digits);
    addLatin1(digits, size);
    if (std::memchr(digits, '.', size) == nullptr) addLatin1(".0", 2);
}

void SignatureHasher::addTime(const Instant& value) { addInteger(floorMillis(value)); }

void SignatureHasher::endField()
{
    hash_ ^= kFieldSeparator;
    hash_ *= kPrime;
}

QString signatureText(std::uint64_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    char16_t out[16];
    // Takes four bits at a time from the top, shifting by 60 first and 0 last. Leading zeros stay,
    // so 0x2a becomes "000000000000002a".
    for (int i = 0; i < 16; ++i) out[i] = kDigits[(value >> (60 - 4 * i)) & 0xf];
    return QString(reinterpret_cast<const QChar*>(out), 16);
}

QString computeSignature(const QStringList& fields)
{
    SignatureHasher hasher;
    // Matches signatureOf when the texts are those the hasher would see, in the same order: a list
    // holding just a category's name gives that category's signature.
    for (const QString& field : fields) hasher.textField(field);
    return hasher.hex();
}

// The fields a movie and a series share, in signature order.
template <class Item>
void addListFields(SignatureHasher& h, const Item& item)
{
    h.textField(item.name);
    h.textField(item.icon);
    h.textField(item.cover);
    h.textField(item.categoryId);
    h.addReal(item.rating);
    h.endField();
    h.addTime(item.added);
    h.endField();
}

std::uint64_t signatureValue(const Movie& movie)
{
    SignatureHasher h;
    addListFields(h, movie);
    // The field is closed even when the extension is absent, so absent and empty hash alike. The
    // stream id is left out, as it is the entry's key.
    if (movie.containerExtension) h.addText(*movie.containerExtension);
    h.endField();
    return h.value();
}

std::uint64_t signatureValue(const Series& series)
{
    SignatureHasher h;
    addListFields(h, series);
    return h.value();
}

std::uint64_t signatureValue(const LiveStream& stream)
{
    SignatureHasher h;
    h.textField(stream.name);
    h.textField(stream.url);
    if (stream.iconUrl) h.addText(*stream.iconUrl);
    h.endField();
    h.textField(stream.categoryId);
    for (qsizetype i = 0; i < stream.categoryIds.size(); ++i) {
        // Ids "3" and "7" go in as "3;7", which keeps them apart from a single "37"; their order
        // counts.
        if (i > 0) h.addText(u";");
        h.addText(stream.categoryIds[i]);
    }
    h.endField();
    if (stream.channelId) h.addText(*stream.channelId);
    h.endField();
    if (stream.displayName) h.addText(*stream.displayName);
    h.endField();
    // Unlike the texts, an absent number differs from zero, which adds the digit "0".
    if (stream.tvArchive) h.addInteger(*stream.tvArchive);
    h.endField();
    if (stream.tvArchiveDuration) h.addInteger(*stream.tvArchiveDuration);
    h.endField();
    if (stream.httpHeaders) {
        bool first = true;
        // Pairs go in as "a=1&b=2" in iteration order. A present but empty set of headers hashes
        // like an absent one.
        for (const auto& [name, value] : *stream.httpHeaders) {
            if (!first) h.addText(u"&");
            first = false;
            h.addText(name);
            h.addText(u"=");
            h.addText(value);
        }
    }
    h.endField();
    return h.value();
}

std::uint64_t signatureValue(const MediaCategory& category)
{
    SignatureHasher h;
    h.textField(category.name);
    return h.value();
}

} // namespace tavelin
