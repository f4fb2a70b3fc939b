#pragma once

#include "app/browse/content/content_browser_model.h"
#include "app/browse/content/content_tab_model.h"
#include "app/core/clock.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

// What one tab of the compact home shows above its grid: the spotlight
// slides (movies and series, only while nothing is being watched), the
// continue-watching row, and whether the category bar has anything to
// offer. The grid and the bar's chips are the tab's ContentTabModel.
class CompactHomeTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home shell for each compact tab")
    // "movie", "series" or "live".
    Q_PROPERTY(QString contentType READ contentType CONSTANT)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY changed)
    // The slides, as the hero carousel reads them.
    Q_PROPERTY(QVariantList heroSlides READ heroSlides NOTIFY changed)
    // Each {title, imageUrl, progress}; progress below 0 for none.
    Q_PROPERTY(QVariantList continueWatching READ continueWatching NOTIFY changed)
    Q_PROPERTY(bool showsCategoryBar READ showsCategoryBar NOTIFY changed)

public:
    using Opener = ContentTabModel::Opener;

    static std::unique_ptr<CompactHomeTab> movies(MovieBrowserModel& model, const StateHolder<HomeContentState>& content, Opener open,
        std::shared_ptr<Clock> clock);
    static std::unique_ptr<CompactHomeTab> series(SeriesBrowserModel& model, const StateHolder<HomeContentState>& content, Opener open,
        std::shared_ptr<Clock> clock);
    static std::unique_ptr<CompactHomeTab> live(LiveBrowserModel& model, const StateHolder<HomeContentState>& content, Opener open,
        std::shared_ptr<Clock> clock);

    ~CompactHomeTab() override;

    virtual QString contentType() const = 0;
    bool isLoaded() const { return loaded_; }
    const QVariantList& heroSlides() const { return heroSlides_; }
    const QVariantList& continueWatching() const { return continueWatching_; }
    bool showsCategoryBar() const { return showsCategoryBar_; }

    // A slide or a row entry opens its detail screen.
    Q_INVOKABLE virtual void openHero(int index) = 0;
    Q_INVOKABLE virtual void openContinueWatching(int index) = 0;

Q_SIGNALS:
    void changed();

protected:
    using QObject::QObject;

    bool loaded_ = false;
    QVariantList heroSlides_;
    QVariantList continueWatching_;
    bool showsCategoryBar_ = false;
};

} // namespace tavelin
