#pragma once

#include "app/browse/content/content_tab_model.h"
#include "app/browse/home/compact_home_tab.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavelin {

class HomeController;

// What the desktop home shell binds to, over the page's HomeController once
// it has started: which tabs exist and which one is shown, the state of the
// home content for the content tabs' bodies, the shared search query, and
// one ContentTabModel per content tab.
class HomeShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    // "initial", "loading", "loaded" or "error".
    Q_PROPERTY(QString contentStatus READ contentStatus NOTIFY contentChanged)
    Q_PROPERTY(QString errorMessageKey READ errorMessageKey NOTIFY contentChanged)
    // Indexes of the content tabs in the top bar (settings has its own button).
    Q_PROPERTY(QList<int> contentTabs READ contentTabs NOTIFY contentChanged)
    // The selected tab, always one that is shown.
    Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(QObject* search READ search NOTIFY readyChanged)
    Q_PROPERTY(ContentTabModel* movies READ movies NOTIFY readyChanged)
    Q_PROPERTY(ContentTabModel* series READ series NOTIFY readyChanged)
    Q_PROPERTY(ContentTabModel* live READ live NOTIFY readyChanged)

public:
    explicit HomeShellModel(QObject* parent = nullptr);
    ~HomeShellModel() override;

    QObject* controller() const;
    void setController(QObject* controller);
    bool isReady() const { return movies_ != nullptr; }
    QString contentStatus() const;
    QString errorMessageKey() const;
    QList<int> contentTabs() const;
    int currentTab() const;
    QObject* search() const;
    ContentTabModel* movies() const { return movies_.get(); }
    ContentTabModel* series() const { return series_.get(); }
    ContentTabModel* live() const { return live_.get(); }

    // A tab button, the logo, the settings button or a digit: the search is
    // cleared (also when the tab is already shown), then the tab selected.
    Q_INVOKABLE void selectTab(int index);
    // The logo: the first content tab.
    Q_INVOKABLE void selectFirstContentTab();
    // The error view's action.
    Q_INVOKABLE void retry();
    // The tab model of a content tab; none for settings.
    Q_INVOKABLE ContentTabModel* tabModel(int index) const;
    // What the compact home shows above a content tab's grid; made when a
    // compact tab first asks, so the desktop never picks a spotlight.
    Q_INVOKABLE CompactHomeTab* compactTab(int index);

Q_SIGNALS:
    void controllerChanged();
    void readyChanged();
    void contentChanged();
    void currentTabChanged();

private:
    void attach();
    void release();
    // Opens a tile's detail screen while the controller is there.
    ContentTabModel::Opener opener() const;
    std::optional<CatalogSnapshot> snapshot() const;
    void onContent();

    QPointer<HomeController> controller_;
    std::unique_ptr<ContentTabModel> movies_;
    std::unique_ptr<ContentTabModel> series_;
    std::unique_ptr<ContentTabModel> live_;
    std::unique_ptr<CompactHomeTab> compactMovies_;
    std::unique_ptr<CompactHomeTab> compactSeries_;
    std::unique_ptr<CompactHomeTab> compactLive_;
    QList<QMetaObject::Connection> connections_;
    int shownTab_ = 0;
};

} // namespace tavelin
