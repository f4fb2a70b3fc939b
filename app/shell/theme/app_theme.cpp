/*
 * Turns the current theme variant into the maps and fonts that the user interface reads. The
 * constructor loads the fonts, fills the type scale and builds the maps once; afterwards a state
 * change in the model runs a transition whose ticks call show(), which blends two variants and
 * announces the result with one signal. shown_ is the variant a transition leaves and target_ the
 * one it reaches, so both are set before it starts.
 */
#include "app/shell/theme/app_theme.h"

#include "app/core/app_logger.h"
#include "app/core/service_locator.h"
#include "app/shell/theme/theme_variant_model.h"

#include <QDir>
#include <QFontDatabase>
#include <QJSEngine>

namespace tavelin {
namespace {

// One row of the type scale. The name is the key that AppTheme::font() looks up; size and
// letterSpacing are in pixels, and a negative spacing draws the letters closer together.
struct TextStyle {
    const char* name;
    int size;
    int weight;
    double letterSpacing;
};

// The type scale; Sora has no 500, so the font matcher takes the nearest weight.
constexpr TextStyle kTypeScale[] = {
    {"displayLarge", 32, 700, -0.5}, {"displayMedium", 28, 700, -0.25}, {"displaySmall", 24, 700, 0},
    {"headlineLarge", 22, 600, 0}, {"headlineMedium", 20, 600, 0.15}, {"headlineSmall", 18, 600, 0.15},
    {"titleLarge", 16, 600, 0.15}, {"titleMedium", 14, 600, 0.1}, {"titleSmall", 12, 600, 0.1},
    {"bodyLarge", 16, 500, 0.5}, {"bodyMedium", 14, 500, 0.25}, {"bodySmall", 12, 500, 0.4},
    {"labelLarge", 14, 500, 0.1}, {"labelMedium", 12, 500, 0.5}, {"labelSmall", 10, 500, 0.5},
};

// Both family names have to match the name stored inside the font files, not the file names;
// otherwise Qt substitutes another family.
const QString kSora = QStringLiteral("Sora");
const QString kIcons = QStringLiteral("Material Icons");

QFont makeFont(const TextStyle& style)
{
    QFont font(kSora);
    font.setPixelSize(style.size);
    // The cast works because the table uses Qt's own weight numbers: 500 is Medium, 600 DemiBold,
    // 700 Bold.
    font.setWeight(static_cast<QFont::Weight>(style.weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

} // namespace

// Qt's font database needs a QGuiApplication, so the first call must come after that was created.
void loadAppFonts()
{
    static bool loaded = false;
    if (loaded) return;
    // Set before the work, so a font that failed to load is logged once and not tried again by a
    // later call.
    loaded = true;
    const QDir folder(QStringLiteral(":/fonts"));
    for (const QString& name : folder.entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")}, QDir::Files)) {
        if (QFontDatabase::addApplicationFont(folder.filePath(name)) < 0) {
            AppLogger().logError(QStringLiteral("Loading the font ") + name + QStringLiteral(" failed"), QStringLiteral("AppTheme"));
        }
    }
}

// The model must not be null. The initialisers of shown_ and target_ read model_, as the parameter
// has been moved from by then, so the class has to declare model_ ahead of both.
AppTheme::AppTheme(std::shared_ptr<ThemeVariantModel> model, QObject* parent)
    : QObject(parent), model_(std::move(model)), shown_(model_->state()), target_(model_->state())
{
    loadAppFonts();
    for (const TextStyle& style : kTypeScale) {
        typeScale_.insert(QString::fromLatin1(style.name), makeFont(style));
    }
    transition_.setDuration(kTransitionMs);
    transition_.setStartValue(0.0);
    transition_.setEndValue(1.0);
    transition_.setEasingCurve(QEasingCurve::Linear);
    connect(&transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) { show(shown_, target_, t.toDouble()); });
    connect(&transition_, &QVariantAnimation::finished, this, [this] { shown_ = target_; });
    // The old target becomes the starting point, so a change that arrives during a transition
    // blends from that variant in full and not from the mixture on screen.
    connect(model_.get(), &StateHolderBase::stateChanged, this, [this] {
        shown_ = target_;
        target_ = model_->state();
        // start() does nothing on a running animation; stopping first makes it begin again at 0.0.
        transition_.stop();
        transition_.start();
    });
    // Both ends are the same variant here; the call fills the maps, which would otherwise stay
    // empty until the first theme change.
    show(shown_, target_, 1.0);
}

// The component styles of a scheme; sizes in logical pixels.
static QVariantMap componentStyles(const ColorScheme& scheme)
{
    const QColor white(Qt::white);
    // The number is read as alpha, red, green, blue, so FF is opaque. These greys do not depend on
    // the scheme and are the same in light and dark.
    const QColor disabledBackground = QColor::fromRgba(0xFFBDBDBDu);
    const QColor disabledForeground = QColor::fromRgba(0xFF9E9E9Eu);
    // The entries are maps of their own except selectionFill, which is a plain colour. The switch
    // overlays are white with an alpha of 31 and 41 out of 255, about 12 and 16 percent.
    return {
        {QStringLiteral("appBar"), QVariantMap{{QStringLiteral("background"), scheme.dark ? scheme.surface : scheme.primary},
                                       {QStringLiteral("foreground"), scheme.dark ? scheme.onSurface : white},
                                       {QStringLiteral("elevation"), 2}, {QStringLiteral("titleSize"), 20},
                                       {QStringLiteral("titleWeight"), 600}, {QStringLiteral("titleLetterSpacing"), 0.15}}},
        {QStringLiteral("filledButton"), QVariantMap{{QStringLiteral("background"), scheme.primary}, {QStringLiteral("foreground"), white},
                                             {QStringLiteral("disabledBackground"), disabledBackground},
                                             {QStringLiteral("disabledForeground"), disabledForeground},
                                             {QStringLiteral("horizontalPadding"), 24}, {QStringLiteral("verticalPadding"), 12},
                                             {QStringLiteral("radius"), 8}, {QStringLiteral("raisedElevation"), 2}}},
        {QStringLiteral("outlinedButton"), QVariantMap{{QStringLiteral("outline"), scheme.primary}, {QStringLiteral("outlineWidth"), 1},
                                               {QStringLiteral("foreground"), scheme.primary},
                                               {QStringLiteral("disabledForeground"), disabledForeground},
                                               {QStringLiteral("horizontalPadding"), 24}, {QStringLiteral("verticalPadding"), 12},
                                               {QStringLiteral("radius"), 8}}},
        {QStringLiteral("textButton"), QVariantMap{{QStringLiteral("foreground"), scheme.primary},
                                           {QStringLiteral("disabledForeground"), disabledForeground},
                                           {QStringLiteral("horizontalPadding"), 16}, {QStringLiteral("verticalPadding"), 8},
                                           {QStringLiteral("radius"), 8}}},
        {QStringLiteral("textField"), QVariantMap{{QStringLiteral("fill"), scheme.surfaceContainerHighest},
                                          {QStringLiteral("labelColor"), scheme.onSurfaceVariant},
                                          {QStringLiteral("horizontalPadding"), 16}, {QStringLiteral("verticalPadding"), 12},
                                          {QStringLiteral("radius"), 8}, {QStringLiteral("border"), scheme.outlineVariant},
                                          {QStringLiteral("borderWidth"), 1}, {QStringLiteral("focusedBorder"), scheme.primary},
                                          {QStringLiteral("focusedBorderWidth"), 2}, {QStringLiteral("errorBorder"), scheme.error},
                                          {QStringLiteral("disabledBorder"), disabledBackground}}},
        {QStringLiteral("card"), QVariantMap{{QStringLiteral("color"), scheme.surfaceContainer}, {QStringLiteral("elevation"), 2},
                                     {QStringLiteral("margin"), 8}, {QStringLiteral("radius"), 12}}},
        {QStringLiteral("progress"), QVariantMap{{QStringLiteral("color"), scheme.primary}, {QStringLiteral("track"), scheme.surfaceContainerHighest}}},
        {QStringLiteral("switch"), QVariantMap{{QStringLiteral("activeThumb"), white}, {QStringLiteral("selectedTrack"), scheme.primary},
                                       {QStringLiteral("hoverOverlay"), QColor(255, 255, 255, 31)},
                                       {QStringLiteral("pressedOverlay"), QColor(255, 255, 255, 41)}}},
        {QStringLiteral("selectionFill"), scheme.primary},
    };
}

// Replaces all four maps before the one signal, so a reader that reacts to colorsChanged never
// sees the colours of one step beside the components of another.
void AppTheme::show(const ThemeVariant& from, const ThemeVariant& to, double t)
{
    colors_ = from.colors.lerp(to.colors, t).toVariantMap();
    status_ = from.status.lerp(to.status, t).toVariantMap();
    const ColorScheme scheme = from.scheme.lerp(to.scheme, t);
    scheme_ = scheme.toVariantMap();
    components_ = componentStyles(scheme);
    Q_EMIT colorsChanged();
}

QString AppTheme::fontFamily() const
{
    return kSora;
}

QString AppTheme::iconFontFamily() const
{
    return kIcons;
}

QFont AppTheme::font(const QString& style) const
{
    // An unknown name falls back to bodyMedium, 14 pixels at weight 500. Names are case-sensitive,
    // so "bodylarge" gets it too.
    return typeScale_.value(style, typeScale_.value(QStringLiteral("bodyMedium"))).value<QFont>();
}

AppTheme* AppTheme::create(QQmlEngine*, QJSEngine*)
{
    // The shared pointer is gone after this statement, so the locator has to hold its own for as
    // long as QML uses the theme.
    AppTheme* theme = ServiceLocator::instance().get<AppTheme>().get();
    // Without this the engine would treat the returned singleton as its own and delete an object
    // that the shared pointer deletes as well.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

} // namespace tavelin
