#include "app/browse/content/fold_search_text.h"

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

} // namespace

QString foldSearchText(const QString& text)
{
    QString lower = text.toLower();
    const char16_t* units = reinterpret_cast<const char16_t*>(lower.constData());
    const qsizetype size = lower.size();
    qsizetype first = 0;
    while (first < size && foldedUnit(units[first]) == 0) ++first;
    if (first == size) return lower;

    QString folded;
    folded.reserve(size);
    folded.append(QStringView(lower).left(first));
    for (qsizetype i = first; i < size; ++i) {
        const char16_t to = foldedUnit(units[i]);
        if (to == 0) {
            folded.append(QChar(units[i]));
        } else if (to != kRemove) {
            folded.append(QChar(to));
        }
    }
    return folded;
}

} // namespace tavelin
