/*
 * Exercises the look of the app from stored choice to shown text: colour variants and their
 * interpolation, the Sora fonts, QML source rules, artwork sizes and addresses, and dialogs
 * awaited by coroutines. A stored variant id goes from a prefs store into ThemeVariantModel, which
 * starts on dark and publishes a change when the read brings another variant; AppTheme hands the
 * result to QML. The font tests share Qt's process-wide font database, and the model tests the
 * ServiceLocator, which their fixture resets. The QML checks search source text and build no
 * elements.
 */
#include "app/core/service_locator.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/artwork.h"
#include "app/kit/theme/theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/storage/stored_record.h"
#include "tests/kit/source_files.h"
#include "tests/kit/theme/contrast.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::runTask;
using testing::waitUntil;

TEST(ThemeTest, VariantsAndTheirLookUp)
{
    EXPECT_EQ(ThemeVariant::all().size(), 2);
    EXPECT_EQ(ThemeVariant::all()[0].id, QStringLiteral("dark"));
    EXPECT_EQ(ThemeVariant::byId(QStringLiteral("light")).id, QStringLiteral("light"));
    // An absent id, an unknown one and a known one in the wrong case all end up on dark: the
    // lookup is case-sensitive and falls back instead of failing.
    for (const std::optional<QString>& id : {std::optional<QString>(), std::optional<QString>(QStringLiteral("sepia")),
             std::optional<QString>(QStringLiteral("Light"))}) {
        EXPECT_EQ(ThemeVariant::byId(id).id, QStringLiteral("dark"));
    }
    const ThemeColors dark = ThemeColors::dark();
    EXPECT_EQ(dark.accent, QColor::fromRgba(0xFFF2660Bu));
    EXPECT_EQ(dark.background, QColor::fromRgba(0xFF1A1A1Du));
    // fromRgba reads 0xAARRGGBB, so this is white with alpha 0xB3 = 179 of 255, about 70 % opaque.
    // Building a QColor straight from the number would drop the alpha.
    EXPECT_EQ(StatusColors::dark().onScrimMuted, QColor::fromRgba(0xB3FFFFFFu));
    EXPECT_EQ(ThemeVariant::dark().scheme.primary, QColor::fromRgba(0xFFF2660Bu));
}

TEST(ThemeTest, ColourSetsInterpolate)
{
    const ThemeColors dark = ThemeColors::dark();
    EXPECT_EQ(dark.lerp(std::nullopt, 0.5), dark);
    EXPECT_EQ(dark.lerp(ThemeColors::light(), 0), dark);
    // Compared as 8-bit rgba(), since QColor's == also looks at the 16-bit channels and the colour
    // spec, which interpolation may leave different from a literal.
    EXPECT_EQ(dark.lerp(ThemeColors::light(), 1).background.rgba(), ThemeColors::light().background.rgba());
    // Channels move linearly: halfway from 0 to 200, 100 and 50 gives 100, 50 and 25.
    const QColor mid = lerpColor(QColor(0, 0, 0), QColor(200, 100, 50), 0.5);
    EXPECT_EQ(mid.red(), 100);
    EXPECT_EQ(mid.green(), 50);
    EXPECT_EQ(mid.blue(), 25);
    EXPECT_EQ(StatusColors::dark().lerp(std::nullopt, 0.3), StatusColors::dark());
}

TEST(ThemeTest, PrefsRecord)
{
    EXPECT_EQ(serializeJson(ThemePrefs{QStringLiteral("light")}.toJson()), QByteArray(R"({"variantId":"light"})"));
    // An unset id is written as an explicit null, while the next check reads a missing key as
    // unset, so a record without the key stays readable.
    EXPECT_EQ(serializeJson(ThemePrefs{}.toJson()), QByteArray(R"({"variantId":null})"));
    EXPECT_EQ(ThemePrefs::fromJson(parseJson("{}").as_object()), ThemePrefs{});
    EXPECT_THROW(ThemePrefs::fromJson(parseJson(R"({"variantId":3})").as_object()), AppError);
}

// The record reader is registered in the process-wide ServiceLocator, so TearDown resets it to
// keep it out of later tests. Each test gets a new fixture object and with it a new env.
class ThemeVariantModelTest : public ::testing::Test {
protected:
    void SetUp() override { registerRecordReader<ThemePrefs>(ServiceLocator::instance()); }
    void TearDown() override { ServiceLocator::instance().reset(); }

    // Every call makes a new store over the same opener, so what one store wrote is read back by
    // the next, as after a restart.
    std::shared_ptr<ThemePrefsStore> store() { return std::make_shared<ThemePrefsStore>(std::make_shared<AppLogger>(), env.opener); }
    BoxTestEnvironment env;
};

TEST_F(ThemeVariantModelTest, AStoredLightVariantIsPublishedOnce)
{
    runTask(store()->write(ThemePrefs{QStringLiteral("light")}));
    ThemeVariantModel model(store());
    EXPECT_EQ(model.state().id, QStringLiteral("dark")) << "dark at once, before the record is read";
    // The state is still dark here, so the spy is in place before the stored variant is published
    // during the wait.
    QSignalSpy published(&model, &StateHolderBase::stateChanged);
    ASSERT_TRUE(waitUntil([&] { return model.isLoaded(); }));
    EXPECT_EQ(model.state().id, QStringLiteral("light"));
    EXPECT_EQ(published.count(), 1);
}

TEST_F(ThemeVariantModelTest, NothingStoredOrAnUnknownIdKeepsDarkAndPublishesNothing)
{
    // The order matters: the rounds share one storage, so the case with nothing stored has to run
    // before "sepia" is written.
    for (const std::optional<QString>& stored : {std::optional<QString>(), std::optional<QString>(QStringLiteral("sepia"))}) {
        if (stored) runTask(store()->write(ThemePrefs{stored}));
        ThemeVariantModel model(store());
        QSignalSpy published(&model, &StateHolderBase::stateChanged);
        // No signal will mark the end of the read, so isLoaded() does; otherwise a count of 0
        // could merely mean that the read had not finished.
        ASSERT_TRUE(waitUntil([&] { return model.isLoaded(); }));
        EXPECT_EQ(model.state().id, QStringLiteral("dark"));
        EXPECT_EQ(published.count(), 0);
    }
}

TEST_F(ThemeVariantModelTest, TheQmlThemeMovesToANewVariantOver200ms)
{
    runTask(store()->write(ThemePrefs{QStringLiteral("light")}));
    auto model = std::make_shared<ThemeVariantModel>(store());
    AppTheme theme(model);
    EXPECT_EQ(theme.colors().value("background").value<QColor>(), ThemeColors::dark().background);
    ASSERT_TRUE(waitUntil([&] { return theme.variantId() == QStringLiteral("light"); }));
    // The id can already be light while the colours are still on their way, so the end colour is
    // awaited separately.
    ASSERT_TRUE(waitUntil([&] { return theme.colors().value("background").value<QColor>().rgba() == ThemeColors::light().background.rgba(); }));
    EXPECT_EQ(theme.font(QStringLiteral("displayLarge")).pixelSize(), 32);
    EXPECT_EQ(theme.font(QStringLiteral("titleSmall")).weight(), 600);
    EXPECT_DOUBLE_EQ(theme.font(QStringLiteral("displayLarge")).letterSpacing(), -0.5);
    const QVariantMap button = theme.components().value("filledButton").toMap();
    EXPECT_EQ(button.value("radius").toInt(), 8);
    EXPECT_EQ(button.value("horizontalPadding").toInt(), 24);
    EXPECT_EQ(theme.components().value("appBar").toMap().value("background").value<QColor>(), ThemeVariant::light().scheme.primary)
        << "the light variant's app bar is primary";
}

// Qt's matcher alone gives ExtraBold for every weight from 200 up with the
// installed Sora files; each weight must reach its own face.
TEST(ThemeFontsTest, WeightsResolveToTheirOwnSoraFaces)
{
    loadAppFonts();
    // The expected faces follow the nearest weight, and a tie goes to the lighter face: 350 lies
    // between 300 and 400 and gives Light, 500 between 400 and 600 gives Regular, but 550 is
    // nearer to 600 and gives SemiBold.
    const struct {
        int weight;
        const char* face;
    } cases[] = {
        {100, "Thin"}, {250, "ExtraLight"}, {300, "Light"}, {350, "Light"}, {400, "Regular"}, {500, "Regular"}, {550, "SemiBold"},
        {600, "SemiBold"}, {700, "Bold"}, {800, "ExtraBold"}, {900, "ExtraBold"},
    };
    for (const auto& c : cases) {
        // QFontInfo tells which face was really matched; the QFont itself would only repeat what
        // was asked for.
        EXPECT_EQ(QFontInfo(soraFont(14, c.weight)).styleName().toStdString(), std::string(c.face)) << c.weight;
    }
}

// How many font files the application has added so far.
int addedFontFiles()
{
    // Qt numbers added font files from 0 and gives no families for an unknown id, so the first
    // empty id equals the count. This holds as long as no font is removed again.
    int added = 0;
    while (!QFontDatabase::applicationFontFamilies(added).isEmpty()) ++added;
    return added;
}

int bundledFontFiles()
{
    return static_cast<int>(QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")}, QDir::Files).size());
}

// Start-up adds the bundled fonts on a pool thread while the main thread goes
// on; whoever asks for them meanwhile finds every file added once its call
// returns, and no file is added twice.
TEST(ThemeFontsTest, EveryCallerFindsAllTheBundledFontsAddedOnceWhenItsCallReturns)
{
    // With no bundled file the counts below would agree trivially, and with one there would be no
    // half-added set to catch.
    const int bundled = bundledFontFiles();
    ASSERT_GT(bundled, 1);
    std::atomic<int> incomplete{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i) {
        callers.emplace_back([&] {
            loadAppFonts();
            // Counted inside the thread right after its own call returns; after the joins the set
            // would be complete even if a caller had come back too early.
            if (addedFontFiles() != bundled) ++incomplete;
        });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(incomplete.load(), 0);
    EXPECT_EQ(addedFontFiles(), bundled);
}

TEST(ThemeFontsTest, StartUpAddsTheBundledFontsOnAPoolThread)
{
    startLoadingAppFonts();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(addedFontFiles(), bundledFontFiles());
    loadAppFonts();
    EXPECT_EQ(addedFontFiles(), bundledFontFiles()) << "added once";
}

// Weight and family set one by one in QML give ExtraBold (the faces are
// chosen by style name in the theme): texts take their whole font from it.
TEST(ThemeFontsTest, QmlTextsTakeTheirFontsFromTheTheme)
{
    // Captures the property and its value up to the end of the line or a semicolon. "font.family:
    // AppTheme.iconFontFamily" gives "family" and the icon font, the one pair let through below;
    // font.pixelSize is not matched.
    static const QRegularExpression pieceByPiece(QStringLiteral(R"re(\bfont\.(weight|bold|styleName|family)\s*:\s*([^\n;]*))re"));
    const QMap<QString, QString> files = testing::programSources({QStringLiteral("app")}, {QStringLiteral("*.qml")});
    ASSERT_FALSE(files.isEmpty());
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        for (const QRegularExpressionMatch& match : pieceByPiece.globalMatch(file.value())) {
            if (match.captured(1) == QStringLiteral("family") && match.captured(2).trimmed() == QStringLiteral("AppTheme.iconFontFamily")) continue;
            ADD_FAILURE() << file.key().toStdString() << ":" << testing::lineOf(file.value(), match.capturedStart()) << " sets font."
                          << match.captured(1).toStdString() << "; use font: AppTheme.font(style) or AppTheme.textFont(size, weight)";
        }
    }
}

// What the element whose "{" is at `open` holds itself: nested blocks
// (children, grouped properties, script blocks) are left out, and braces in
// strings and comments are not counted.
QString ownBodyOf(const QString& source, qsizetype open)
{
    // For the source `{ text: "a}b"; Item { x: 1 } width: 5 }` the result is ` text: "a}b"; Item
    // width: 5 `: the brace in the string changes no depth, and the block at depth 2 is dropped
    // with its braces.
    QString body;
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < source.size(); ++i) {
        const QChar c = source[i];
        if (!quote.isNull()) {
            if (depth == 1) body += c;
            // A backslash takes the next character along, so an escaped quote does not end the
            // string.
            if (c == u'\\' && i + 1 < source.size()) {
                if (depth == 1) body += source[i + 1];
                ++i;
            } else if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        // Dropping the comment keeps a commented-out textFormat from counting as set. The line
        // break stays in the body, because the patterns below use it to separate statements.
        if (c == u'/' && source.mid(i, 2) == QStringLiteral("//")) {
            while (i + 1 < source.size() && source[i + 1] != u'\n') ++i;
            continue;
        }
        if (c == u'{') {
            ++depth;
            continue;
        }
        if (c == u'}') {
            if (--depth == 0) break;
            continue;
        }
        if (depth != 1) continue;
        if (c == u'"' || c == u'\'' || c == u'`') quote = c;
        body += c;
    }
    return body;
}

// Text from providers, the service or the user must never render as markup
// (an <img> in a channel name would be fetched): a Text shows plain text
// unless all it shows is one of our own translations.
TEST(QmlTextFormatTest, EveryTextShowsPlainTextOrOnlyATranslation)
{
    // The lookbehind skips longer names and qualified ones, such as "MyText {" or "Controls.Text
    // {".
    static const QRegularExpression textElement(QStringLiteral(R"re((?<![\w.])Text\s*\{)re"));
    // Both ends are anchored to a line break, a semicolon or an edge of the body, so a conditional
    // that merely mentions Text.PlainText does not pass.
    static const QRegularExpression plain(QStringLiteral(R"re((?:^|[\n;])\s*textFormat\s*:\s*Text\.PlainText\s*(?:$|[\n;]))re"));
    // Tr.t("save_all") alone passes; Tr.t("by") + name does not, since the statement has to end
    // after the bracket and the joined part could carry markup.
    static const QRegularExpression translationOnly(QStringLiteral(R"re((?:^|[\n;])\s*text\s*:\s*Tr\.t\(\s*"[a-z0-9_]+"\s*\)\s*(?:$|[\n;]))re"));
    const QMap<QString, QString> files = testing::programSources({QStringLiteral("app")}, {QStringLiteral("*.qml")});
    ASSERT_FALSE(files.isEmpty());
    int texts = 0;
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        for (const QRegularExpressionMatch& match : textElement.globalMatch(file.value())) {
            ++texts;
            // The match ends with the "{", so one before its end is the position ownBodyOf starts
            // from.
            const QString body = ownBodyOf(file.value(), match.capturedEnd() - 1);
            if (plain.match(body).hasMatch() || translationOnly.match(body).hasMatch()) continue;
            ADD_FAILURE() << file.key().toStdString() << ":" << testing::lineOf(file.value(), match.capturedStart())
                          << " is a Text without textFormat: Text.PlainText";
        }
    }
    EXPECT_GT(texts, 0) << "the check found no Text element at all";
}

TEST_F(ThemeVariantModelTest, TheTypeScaleKeepsItsHierarchy)
{
    AppTheme theme(std::make_shared<ThemeVariantModel>(store()));
    const struct {
        const char* style;
        const char* face;
    } cases[] = {
        {"displayLarge", "Bold"}, {"displaySmall", "Bold"}, {"headlineLarge", "SemiBold"}, {"titleSmall", "SemiBold"},
        {"bodyLarge", "Regular"}, {"bodySmall", "Regular"}, {"labelLarge", "Regular"}, {"labelSmall", "Regular"},
    };
    for (const auto& c : cases) {
        const QFont font = theme.font(QString::fromLatin1(c.style));
        EXPECT_EQ(QFontInfo(font).styleName().toStdString(), std::string(c.face)) << c.style;
        // Checking the resolved family too catches a substitute font that happens to have a face
        // of the same name.
        EXPECT_EQ(QFontInfo(font).family(), AppTheme::kFontFamily) << c.style;
    }
}

// The snack bar shows its action in inversePrimary on inverseSurface.
TEST(ThemeTest, InverseColoursAreReadableOnEachOther)
{
    for (const ColorScheme& scheme : {ColorScheme::darkScheme(), ColorScheme::lightScheme()}) {
        for (const QColor& text : {scheme.inversePrimary, scheme.inverseOnSurface}) {
            // 4.5 to 1 is the WCAG AA minimum for text of normal size.
            EXPECT_GE(testing::contrastRatio(scheme.inverseSurface, text), 4.5) << (scheme.dark ? "dark " : "light ") << text.name().toStdString();
        }
    }
}

TEST(ArtworkTest, DecodeWidths)
{
    // The valid cases fit twice the width, rounded up and held within 32 to 2048: 10 gives 20 and
    // is raised to 32, 100.2 gives 200.4 and so 201, 5000 gives 10000 and is cut to 2048. Widths
    // that are not positive and finite give no decode width.
    const struct {
        double width;
        std::optional<int> pixels;
    } cases[] = {
        {0, std::nullopt}, {-4, std::nullopt}, {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::nan(""), std::nullopt}, {10, 32}, {100.2, 201}, {160, 320}, {5000, 2048},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(artworkDecodeWidth(c.width), c.pixels) << c.width;
    }
}

TEST(ArtworkTest, SourcesAndFallbacks)
{
    const QString a = QStringLiteral("http://img/a.png");
    const QString b = QStringLiteral("http://img/b.png");
    EXPECT_EQ(firstArtworkSource(QString(), QString()), QString()) << "both empty: the fallback at once";
    EXPECT_EQ(firstArtworkSource(QString(), b), b);
    EXPECT_EQ(firstArtworkSource(a, b), a);
    // The third argument is the address that just failed: a leads on to b, and b leads to an empty
    // result, which stands for the fallback.
    EXPECT_EQ(artworkSourceAfterFailure(a, b, a), b);
    EXPECT_EQ(artworkSourceAfterFailure(a, b, b), QString());
    EXPECT_EQ(artworkSourceAfterFailure(a, a, a), QString()) << "the same second address goes straight to the fallback";
    EXPECT_EQ(artworkSourceAfterFailure(a, QString(), a), QString());
    EXPECT_EQ(artworkSourceAfterFailure(QString(), b, b), QString());
}

TEST(DialogServiceTest, ClosedWithAValueOrDismissed)
{
    DialogService dialogs(nullptr);
    QList<int> requested;
    QObject::connect(&dialogs, &DialogService::dialogRequested, [&](int id, const QUrl&, const QVariantMap&) { requested.append(id); });
    // The outer optional tells whether the waiting coroutine has gone on, the inner one whether
    // the dialog gave an answer.
    std::optional<std::optional<QVariant>> first;
    std::optional<std::optional<QVariant>> second;
    // The coroutine keeps using this lambda's captures and the referenced result after it
    // suspends, so both have to outlive the task.
    auto show = [&](std::optional<std::optional<QVariant>>& into) -> QCoro::Task<> {
        into = co_await dialogs.showTintedDialog(QUrl(QStringLiteral("qrc:/Confirm.qml")));
    };
    auto a = show(first);
    auto b = show(second);
    // QCoro tasks run at once up to their first suspension, so both requests are out before
    // anything is awaited.
    ASSERT_EQ(requested.size(), 2);
    EXPECT_EQ(dialogs.openCount(), 2);
    dialogs.dismiss(requested[0]);
    dialogs.close(requested[1], true);
    // A second close of the same id has no effect; the first answer, true, is the one that counts.
    dialogs.close(requested[1], false);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->has_value());
    EXPECT_EQ(second->value(), QVariant(true));
    EXPECT_EQ(dialogs.openCount(), 0);
}

TEST(DialogServiceTest, AtTheEndEveryOpenDialogEndsUnansweredAndOneOpenedOnItsEndToo)
{
    DialogService dialogs(nullptr);
    std::optional<std::optional<QVariant>> locked;
    std::optional<std::optional<QVariant>> next;
    // A dialog that cannot be dismissed, whose end opens the next one.
    auto chain = [&]() -> QCoro::Task<> {
        locked = co_await dialogs.showTintedDialog(QUrl(QStringLiteral("qrc:/Progress.qml")), {}, false);
        next = co_await dialogs.showTintedDialog(QUrl(QStringLiteral("qrc:/Result.qml")));
    };
    auto running = chain();
    ASSERT_EQ(dialogs.openCount(), 1);
    // Ending the first dialog resumes the chain, which opens the second while endAll is at work.
    // That one has to be ended too, or its caller would wait on.
    dialogs.endAll();
    ASSERT_TRUE(locked && next);
    EXPECT_FALSE(locked->has_value());
    EXPECT_FALSE(next->has_value());
    EXPECT_EQ(dialogs.openCount(), 0);
    EXPECT_TRUE(running.isReady());
}

} // namespace
} // namespace tavelin
