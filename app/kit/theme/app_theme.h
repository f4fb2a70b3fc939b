#pragma once

#include "app/kit/theme/theme.h"

#include <QFont>
#include <QObject>
#include <QVariantAnimation>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace tavelin {

class ThemeVariantModel;

// The theme as QML reads it: the current variant's colours (moving to a new
// variant over 200 ms), the type scale in "Sora" and the component metrics.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString variantId READ variantId NOTIFY colorsChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY colorsChanged)
    Q_PROPERTY(QVariantMap colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(QVariantMap status READ status NOTIFY colorsChanged)
    Q_PROPERTY(QVariantMap scheme READ scheme NOTIFY colorsChanged)
    Q_PROPERTY(QVariantMap type READ type CONSTANT)
    Q_PROPERTY(QVariantMap components READ components NOTIFY colorsChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)

public:
    static constexpr int kTransitionMs = 200;
    static inline const QString kFontFamily = QStringLiteral("Sora");

    explicit AppTheme(std::shared_ptr<ThemeVariantModel> model, QObject* parent = nullptr);

    QString variantId() const { return target_.id; }
    bool isDark() const { return target_.scheme.dark; }
    QVariantMap colors() const { return colors_; }
    QVariantMap status() const { return status_; }
    QVariantMap scheme() const { return scheme_; }
    QVariantMap type() const { return typeScale_; }
    // The component styles: buttons, text fields, cards, progress, switches.
    QVariantMap components() const { return components_; }
    QString fontFamily() const;
    QString iconFontFamily() const;

    // One text style of the type scale ("titleMedium").
    Q_INVOKABLE QFont font(const QString& style) const;
    // Sora at a size and weight outside the type scale (a button's label).
    Q_INVOKABLE QFont textFont(int pixelSize, int weight = 400, double letterSpacing = 0) const;

    static AppTheme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

Q_SIGNALS:
    void colorsChanged();

private:
    void show(const ThemeVariant& from, const ThemeVariant& to, double t);

    std::shared_ptr<ThemeVariantModel> model_;
    ThemeVariant shown_;
    ThemeVariant target_;
    QVariantAnimation transition_;
    QVariantMap colors_;
    QVariantMap status_;
    QVariantMap scheme_;
    QVariantMap typeScale_;
    QVariantMap components_;
};

// Adds the bundled fonts (Sora and the Material icon font) to the
// application once; a call while another thread adds them waits for it.
void loadAppFonts();
// Reads the system's fonts and adds the bundled ones on a pool thread, while
// the main thread goes on with start-up; the font database is thread-safe.
void startLoadingAppFonts();

// The Sora face a weight resolves to: the face of that weight, or the nearest
// one by the usual rule (500 gives "Regular").
QString soraStyleName(int weight);
// Sora at that size and weight, with its face chosen by style name.
QFont soraFont(int pixelSize, int weight, double letterSpacing = 0);

} // namespace tavelin
