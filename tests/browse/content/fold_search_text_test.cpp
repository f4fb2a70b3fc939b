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
        {QStringLiteral("Straße Œuvre Łódź"), QStringLiteral("straße œuvre łodź")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(foldSearchText(c.text), c.folded);
    }
}

TEST(FoldSearchTextTest, TextThatNeedsNoFoldingIsNotCopied)
{
    const QString folded = QString::fromUtf8("already folded 42");
    EXPECT_TRUE(foldSearchText(folded).isSharedWith(folded));
}

} // namespace
} // namespace tavelin
