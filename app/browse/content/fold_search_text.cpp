#include "app/browse/content/fold_search_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>

namespace tavelin {
namespace {

constexpr char16_t kRemove = 0xFFFF;

// The replacement of each folded code unit (0 = unchanged), over the range
// U+00E0 .. U+0307 that holds every entry of the table.
constexpr char16_t kFirst = 0x00E0;
constexpr char16_t kLast = 0x0307;

constexpr std::array<char16_t, kLast - kFirst + 1> buildTable()
{
    std::array<char16_t, kLast - kFirst + 1> table{};
    const auto set = [&table](char16_t unit, char16_t to) { table[unit - kFirst] = to; };
    for (char16_t u = 0x00E0; u <= 0x00E5; ++u) set(u, u'a');
    set(0x00E7, u'c');
    for (char16_t u = 0x00E8; u <= 0x00EB; ++u) set(u, u'e');
    for (char16_t u = 0x00EC; u <= 0x00EF; ++u) set(u, u'i');
    set(0x0130, u'i');
    set(0x0131, u'i');
    set(0x00F1, u'n');
    for (char16_t u = 0x00F2; u <= 0x00F6; ++u) set(u, u'o');
    for (char16_t u = 0x00F9; u <= 0x00FC; ++u) set(u, u'u');
    set(0x00FD, u'y');
    set(0x00FF, u'y');
    set(0x011F, u'g');
    set(0x015F, u's');
    set(0x0307, kRemove);
    return table;
}

constexpr auto kTable = buildTable();

inline char16_t foldedUnit(char16_t unit)
{
    if (unit < kFirst || unit > kLast) return 0;
    return kTable[unit - kFirst];
}

// Whether full case folding or the table changes the code point at `i`
// (and where the next one starts).
inline bool changesWhenFolded(const char16_t* units, qsizetype size, qsizetype& i)
{
    const char16_t unit = units[i++];
    if (unit < 0x80) return unit >= u'A' && unit <= u'Z';
    if (foldedUnit(unit) != 0) return true;
    UChar32 point = unit;
    if (QChar::isHighSurrogate(unit) && i < size && QChar::isLowSurrogate(units[i])) point = QChar::surrogateToUcs4(unit, units[i++]);
    return u_hasBinaryProperty(point, UCHAR_CHANGES_WHEN_CASEFOLDED);
}

QString caseFolded(const QString& text)
{
    const auto* source = reinterpret_cast<const UChar*>(text.constData());
    const auto length = static_cast<int32_t>(text.size());
    // Folding lengthens a text only by a few units (ß to ss), seldom more.
    QString folded(text.size() + 16, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()), source, length,
        U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        folded.resize(written);
        status = U_ZERO_ERROR;
        written = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), written, source, length, U_FOLD_CASE_DEFAULT, &status);
    }
    // Folding fails only on a text ICU cannot hold; lower case is the next best.
    if (U_FAILURE(status)) return text.toLower();
    folded.resize(written);
    return folded;
}

} // namespace

QString foldSearchText(const QString& text)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype at = 0;
    bool changes = false;
    while (at < size && !(changes = changesWhenFolded(units, size, at))) {
    }
    if (!changes) return text;

    QString folded = caseFolded(text);
    // The table maps one unit to one unit or none: it is applied in place.
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const char16_t to = foldedUnit(out[i]);
        if (to == 0) {
            out[kept++] = out[i];
        } else if (to != kRemove) {
            out[kept++] = to;
        }
    }
    folded.truncate(kept);
    return folded;
}

} // namespace tavelin
