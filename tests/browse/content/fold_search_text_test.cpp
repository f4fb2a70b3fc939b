#include "app/browse/content/fold_search_text.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(FoldSearchTextTest, FoldsAccentedLatinAndTurkishLettersOnly)
{
    const struct {
        QString text;
        QString folded;
    } cases[] = {
        // The dotted capital I lower-cases to i and a combining dot, which goes.
        {QStringLiteral("İSTANBUL"), QStringLiteral("istanbul")},
        {QStringLiteral("Çay"), QStringLiteral("cay")},
        {QStringLiteral("ığüşöç"), QStringLiteral("igusoc")},
        {QStringLiteral("ÀÁÂÃÄÅ ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ Ý Ÿ"), QStringLiteral("aaaaaa eeee iiii n ooooo uuuu y y")},
        // Letters outside the table only lose their case.
        {QStringLiteral("Ø"), QStringLiteral("ø")},
        {QStringLiteral("Œuvre Łódź"), QStringLiteral("œuvre łodź")},
        // Case folding, not lower-casing: a word-final sigma, in capitals or
        // not, folds like any other; ß and its capital fold to ss.
        {QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδοσ")},
        {QStringLiteral("οδος"), QStringLiteral("οδοσ")},
        {QStringLiteral("Ταξίδι ΣΤΗΝ Οδό"), QStringLiteral("ταξίδι στην οδό")},
        {QStringLiteral("Straße STRASSE ẞ"), QStringLiteral("strasse strasse ss")},
        // Outside the Basic Multilingual Plane: Deseret capitals fold too.
        {QStringLiteral("\U00010400x"), QStringLiteral("\U00010428x")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(foldSearchText(c.text), c.folded);
    }
}

TEST(FoldSearchTextTest, TextThatNeedsNoFoldingIsNotCopied)
{
    for (const char* text : {"already folded 42", "οδοσ και ø"}) {
        const QString folded = QString::fromUtf8(text);
        EXPECT_TRUE(foldSearchText(folded).isSharedWith(folded)) << text;
    }
}

} // namespace
} // namespace tavelin
