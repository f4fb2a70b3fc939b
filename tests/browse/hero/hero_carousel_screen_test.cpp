/*
 * Drives the hero carousel in a real QML window and checks what comes up on screen. slides() makes
 * films, runs them through pickHeroItems and heroSlidesForView, and gives the entries the view
 * takes; openCarousel loads the window and hands them to the item named "hero". Each test has to
 * open the carousel first, as that sets the window it later clicks in or reads from. Cards and
 * state changes arrive through the event loop, so the tests wait for a condition before they read
 * the items that depend on it.
 */
#include "app/browse/hero/hero_items.h"
#include "tests/browse/detail/browse_screen_fixture.h"

namespace tavelin {
namespace {

using testing::findItem;
using testing::movie;
using testing::waitUntil;

// The spotlight as the compact home shows it, in a phone-wide window.
class HeroCarouselScreenTest : public testing::BrowseScreenFixture {
protected:
    QQuickItem* openCarousel(const QVariantList& slides)
    {
        // The path is built from __FILE__, so the QML is read from the source tree beside this
        // test and not from a resource.
        engine.load(QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("qml/HeroTestWindow.qml"))));
        if (engine.rootObjects().isEmpty()) return nullptr;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        // Null covers a failed load, a root that is no window and a window that was not exposed in
        // time. Callers therefore assert on the result and print the collected warnings.
        if (!window || !QTest::qWaitForWindowExposed(window)) return nullptr;
        auto* hero = window->findChild<QQuickItem*>(QStringLiteral("hero"));
        if (hero) hero->setProperty("items", slides);
        return hero;
    }
    QVariantList slides(int count)
    {
        const QColor tones[][2] = {{{0xE0, 0x8E, 0x2B}, {0x5A, 0x2A, 0x0E}}, {{0x3B, 0x5B, 0xDB}, {0x12, 0x18, 0x40}},
            {{0x2E, 0x9E, 0x8F}, {0x0C, 0x2E, 0x2A}}};
        QList<Movie> movies;
        for (int i = 0; i < count; ++i) {
            Movie m = movie(QString::number(i), QStringLiteral("The Long Night %1").arg(i + 1));
            // The tones repeat after three films: the fourth, with i = 3, gets the pair of the
            // first.
            m.cover = poster(m.name, tones[i % 3][0], tones[i % 3][1], QSize(300, 450));
            m.description = QStringLiteral("A night porter finds a letter that was never sent, and follows it across the city.");
            m.releaseDate = QStringLiteral("2019-04-02");
            movies.append(m);
        }
        const QList<MediaCategory> categories{{QStringLiteral("1"), QStringLiteral("Drama")}};
        // A fixed day number keeps the pick the same on every run.
        QList<HeroItem> picked = pickHeroItems(ItemList<Movie>::of(movies), categories, {}, 20000);
        // slides(1) comes through here, because one film is too few for pickHeroItems; slides(0)
        // skips it and stays empty.
        if (picked.isEmpty() && count > 0) {
            // Fewer than three titles make no hero; a single slide is shown as given.
            for (const Movie& m : movies) picked.append({m, QStringLiteral("movie"), QStringLiteral("search_content_movie"), m.name, m.cover, {},
                m.description, QStringLiteral("Drama"), QStringLiteral("2019")});
        }
        return heroSlidesForView(picked);
    }
    QString textIn(QQuickItem* root, const QString& name) const
    {
        QQuickItem* item = findItem(root, name);
        // The marker tells an item that is not in the tree from one whose text is empty.
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
};

TEST_F(HeroCarouselScreenTest, ThreeSlidesShowTheirCardsAndADotEach)
{
    QQuickItem* hero = openCarousel(slides(3));
    ASSERT_NE(hero, nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return findItem(hero, QStringLiteral("heroCard-0")) != nullptr; }));
    EXPECT_EQ(textIn(hero, QStringLiteral("heroTitle")), QStringLiteral("Spotlight"));
    QQuickItem* card = findItem(hero, QStringLiteral("heroCard-0"));
    EXPECT_EQ(textIn(card, QStringLiteral("heroLabel")), QStringLiteral("MOVIE"));
    // Only the start of the title is checked, since the picker decides which of the numbered films
    // comes first.
    EXPECT_TRUE(textIn(card, QStringLiteral("heroSlideTitle")).startsWith(QStringLiteral("The Long Night")));
    EXPECT_EQ(textIn(card, QStringLiteral("heroMeta")), QStringLiteral("2019  ·  Drama"));
    QQuickItem* dots = findItem(hero, QStringLiteral("heroDots"));
    ASSERT_NE(dots, nullptr);
    EXPECT_TRUE(dots->isVisible());
    ASSERT_EQ(dots->childItems().size(), 4) << "three dots and their repeater";
    ASSERT_TRUE(waitUntil([&] { return dots->childItems().at(0)->width() == 18; })) << "the current page's dot is the long one";
    EXPECT_EQ(dots->childItems().at(1)->width(), 6);
    keep(QStringLiteral("hero-carousel"), QStringLiteral("three"));

    click(card);
    // The window's "picked" property is null until a card is activated, so the wait ends when the
    // click has passed through the carousel.
    ASSERT_TRUE(waitUntil([&] { return !window->property("picked").isNull(); }));
    EXPECT_EQ(window->property("picked").toMap().value(QStringLiteral("contentType")).toString(), QStringLiteral("movie"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(HeroCarouselScreenTest, OneSlideHasNoDotsAndNoSlidesTakeNoRoom)
{
    QQuickItem* hero = openCarousel(slides(1));
    ASSERT_NE(hero, nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return findItem(hero, QStringLiteral("heroCard-0")) != nullptr; }));
    // The dots have to exist even for a single slide: they are hidden, not left out of the tree.
    EXPECT_FALSE(findItem(hero, QStringLiteral("heroDots"))->isVisible());
    keep(QStringLiteral("hero-carousel"), QStringLiteral("one"));

    // Clearing the items of an open carousel checks that it collapses again, beyond merely
    // starting out empty.
    hero->setProperty("items", QVariantList());
    ASSERT_TRUE(waitUntil([&] { return !hero->isVisible(); }));
    EXPECT_EQ(hero->height(), 0);
}

} // namespace
} // namespace tavelin
