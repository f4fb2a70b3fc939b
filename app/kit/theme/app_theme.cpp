/*
 * Turns the current theme variant into the colour maps, fonts and component metrics that QML binds
 * to, and loads the bundled fonts. The AppTheme constructor builds the type scale once and shows
 * the model's variant. From then on a change of the model's state starts a timed transition whose
 * steps call show(), which blends two variants, rebuilds the maps and signals QML. shown_ is the
 * variant a transition starts from and target_ the one it leads to; at rest both hold the same
 * variant.
 */
#include "app/kit/theme/app_theme.h"

#include "app/core/app_logger.h"
#include "app/core/application_thread.h"
#include "app/core/service_locator.h"
#include "app/kit/theme/theme_variant_model.h"

#include <QDir>
#include <QFontDatabase>
#include <QJSEngine>
#include <QThreadPool>

#include <cstdlib>
#include <mutex>

namespace tavelin {
namespace {

// size ends up in setPixelSize() and letterSpacing in absolute spacing, so both are in pixels.
// weight is the nominal one: the 500 of the body and label styles is drawn with the Regular face.
struct TextStyle {
    const char* name;
    int size;
    int weight;
    double letterSpacing;
};

// The type scale.
constexpr TextStyle kTypeScale[] = {
    {"displayLarge", 32, 700, -0.5}, {"displayMedium", 28, 700, -0.25}, {"displaySmall", 24, 700, 0},
    {"headlineLarge", 22, 600, 0}, {"headlineMedium", 20, 600, 0.15}, {"headlineSmall", 18, 600, 0.15},
    {"titleLarge", 16, 600, 0.15}, {"titleMedium", 14, 600, 0.1}, {"titleSmall", 12, 600, 0.1},
    {"bodyLarge", 16, 500, 0.5}, {"bodyMedium", 14, 500, 0.25}, {"bodySmall", 12, 500, 0.4},
    {"labelLarge", 14, 500, 0.1}, {"labelMedium", 12, 500, 0.5}, {"labelSmall", 10, 500, 0.5},
};

const QString kIcons = QStringLiteral("Material Icons");

// styleName has to match the style name inside the font file, because soraFont() selects the face
// by it.
struct Face {
    int weight;
    const char* styleName;
};

// The faces Sora ships, by weight; there is no Medium (500).
constexpr Face kSoraFaces[] = {
    {100, "Thin"}, {200, "ExtraLight"}, {300, "Light"}, {400, "Regular"}, {600, "SemiBold"}, {700, "Bold"}, {800, "ExtraBold"},
};

} // namespace

// Walks the table once and keeps the best face so far. A weight of 610 gives Bold: SemiBold is
// only 10 away but lies on the lighter side, and above 500 the heavier side wins. A weight of 900
// has no face on its preferred side, so distance alone decides and gives ExtraBold.
QString soraStyleName(int weight)
{
    // The usual rule for a weight a family lacks: from 400 to 500 the nearest
    // lighter face (so 500 reads as Regular), below 400 lighter first, above
    // 500 heavier first.
    const Face* best = nullptr;
    const auto better = [weight](const Face& candidate, const Face& current) {
        const bool preferLighter = weight <= 500;
        const bool candidateOnSide = preferLighter ? candidate.weight <= weight : candidate.weight >= weight;
        const bool currentOnSide = preferLighter ? current.weight <= weight : current.weight >= weight;
        // The preferred side outranks distance; distance counts only between two faces on the same
        // side.
        if (candidateOnSide != currentOnSide) return candidateOnSide;
        return std::abs(candidate.weight - weight) < std::abs(current.weight - weight);
    };
    for (const Face& face : kSoraFaces) {
        // The first face is taken unconditionally, so best is set after the loop for any weight,
        // even one outside 100 to 800.
        if (!best || better(face, *best)) best = &face;
    }
    return QString::fromLatin1(best->styleName);
}

// A QFont only describes what is wanted and is matched to a real font when it is used. The bundled
// fonts must be loaded by then, or Qt substitutes another family.
QFont soraFont(int pixelSize, int weight, double letterSpacing)
{
    QFont font(AppTheme::kFontFamily);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    // The installed Sora files declare weight classes that Qt reads as 100 to
    // 190, so matching by weight alone gives ExtraBold for every weight from
    // 200 up: the face is chosen by its style name.
    font.setStyleName(soraStyleName(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

void loadAppFonts()
{
    static std::once_flag loaded;
    // A font that fails to load doesn't throw, so the flag is set all the same and later calls
    // don't try it again.
    std::call_once(loaded, [] {
        const QDir folder(QStringLiteral(":/fonts"));
        QStringList failed;
        for (const QString& name : folder.entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")}, QDir::Files)) {
            // addApplicationFont() returns -1 on failure; the name is noted and the remaining
            // fonts are still loaded.
            if (QFontDatabase::addApplicationFont(folder.filePath(name)) < 0) failed.append(name);
        }
        if (failed.isEmpty()) return;
        // Holds its own copy of the names, since it may run after this block has returned.
        const auto log = [failed] {
            for (const QString& name : failed) {
                AppLogger().logError(QStringLiteral("Loading the font ") + name + QStringLiteral(" failed"), QStringLiteral("AppTheme"));
            }
        };
        // A pool thread's failures are told on the main thread.
        onApplicationThread(log);
    });
}

void startLoadingAppFonts()
{
    // The AppTheme constructor calls loadAppFonts() too. If this job is adding the fonts at that
    // moment, the constructor waits for it; if the job hasn't got that far, the constructor adds
    // them itself and the call here returns at once.
    QThreadPool::globalInstance()->start([] {
        // The system's fonts first: the first text laid out would read
        // fontconfig's set-up and the font list on the main thread.
        QFontDatabase::families();
        loadAppFonts();
    });
}

// The model must not be null, as its state is read right here. model_ is declared before shown_
// and target_ and so is set first; the parameter it was moved from is already empty by then.
AppTheme::AppTheme(std::shared_ptr<ThemeVariantModel> model, QObject* parent)
    : QObject(parent), model_(std::move(model)), shown_(model_->state()), target_(model_->state())
{
    loadAppFonts();
    for (const TextStyle& style : kTypeScale) {
        typeScale_.insert(QString::fromLatin1(style.name), soraFont(style.size, style.weight, style.letterSpacing));
    }
    transition_.setDuration(kTransitionMs);
    transition_.setStartValue(0.0);
    transition_.setEndValue(1.0);
    transition_.setEasingCurve(QEasingCurve::Linear);
    // The value runs evenly from 0 to 1, so 100 ms into the 200 ms the maps hold a half-and-half
    // blend.
    connect(&transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) { show(shown_, target_, t.toDouble()); });
    connect(&transition_, &QVariantAnimation::finished, this, [this] { shown_ = target_; });
    // shown_ must take the old target before target_ is overwritten. A change in mid-transition
    // therefore starts from the variant that was being approached: going from A to B and then to C
    // before B is reached runs from B to C. The stop() is needed because start() does nothing on a
    // running animation.
    connect(model_.get(), &StateHolderBase::stateChanged, this, [this] {
        shown_ = target_;
        target_ = model_->state();
        transition_.stop();
        transition_.start();
    });
    // Fills the maps without an animation; they would otherwise stay empty until the first change
    // of variant.
    show(shown_, target_, 1.0);
}

// The component styles of a scheme; sizes in logical pixels.
static QVariantMap componentStyles(const ColorScheme& scheme)
{
    const QColor white(Qt::white);
    // These two greys are the same for every scheme, so the disabled colours taken from them don't
    // move during a transition.
    const QColor disabledBackground = QColor::fromRgba(0xFFBDBDBDu);
    const QColor disabledForeground = QColor::fromRgba(0xFF9E9E9Eu);
    // The keys are what QML looks up, and a key missing from the map reads as undefined there. A
    // dark scheme gives the app bar its surface colours, a light one primary with white. The
    // switch overlays are white at alpha 31 and 41 of 255, about 12 and 16 percent.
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

// Replaces all four maps before the one signal, so bindings never see colours of one step beside
// components of another. variantId and dark read target_ instead, so they already name the new
// variant while the colours are still moving.
void AppTheme::show(const ThemeVariant& from, const ThemeVariant& to, double t)
{
    colors_ = from.colors.lerp(to.colors, t).toVariantMap();
    status_ = from.status.lerp(to.status, t).toVariantMap();
    // Kept as a ColorScheme because componentStyles() needs its fields; the component colours thus
    // follow the same blend.
    const ColorScheme scheme = from.scheme.lerp(to.scheme, t);
    scheme_ = scheme.toVariantMap();
    components_ = componentStyles(scheme);
    Q_EMIT colorsChanged();
}

QString AppTheme::fontFamily() const
{
    return AppTheme::kFontFamily;
}

QString AppTheme::iconFontFamily() const
{
    return kIcons;
}

QFont AppTheme::textFont(int pixelSize, int weight, double letterSpacing) const
{
    return soraFont(pixelSize, weight, letterSpacing);
}

QFont AppTheme::font(const QString& style) const
{
    // "titleMedium" gives 14 pixels at weight 600. An unknown name falls back to bodyMedium, 14
    // pixels at 500, rather than to a default QFont.
    return typeScale_.value(style, typeScale_.value(QStringLiteral("bodyMedium"))).value<QFont>();
}

// The QML engine calls this to obtain the singleton, so QML and C++ share the theme held by the
// service container.
AppTheme* AppTheme::create(QQmlEngine*, QJSEngine*)
{
    AppTheme* theme = ServiceLocator::instance().get<AppTheme>().get();
    // Without this the engine would take ownership of the object and delete it, although the
    // container manages its lifetime.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

} // namespace tavelin
