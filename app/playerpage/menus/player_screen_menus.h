#pragma once

#include "app/playerpage/menus/player_menus.h"
#include "app/playerpage/player_screen_controller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class PlayerSettingsController;
class SubtitleController;
class Translator;

// The online subtitles and the menus of one player page, made once the
// page's screen has its player: the page's own subtitle controller, looked
// up again for every item that opens and closed with the page, and the
// menus that the screen's top-bar buttons open.
class PlayerScreenMenus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QObject* player READ player NOTIFY readyChanged)
    Q_PROPERTY(QObject* subtitles READ subtitles NOTIFY readyChanged)
    Q_PROPERTY(QObject* menus READ menus NOTIFY readyChanged)
    Q_PROPERTY(double subtitleScale READ subtitleScale NOTIFY settingsChanged)
    Q_PROPERTY(bool subtitleBackground READ subtitleBackground NOTIFY settingsChanged)
public:
    explicit PlayerScreenMenus(QObject* parent = nullptr);
    ~PlayerScreenMenus() override;

    // The top-bar menus of every player screen: each finds the screen's menus.
    static PlayerMenuHooks hooks();

    QObject* screen() const;
    void setScreen(QObject* screen);
    QObject* player() const;
    QObject* subtitles() const;
    QObject* menus() const;
    PlayerMenus* playerMenus() const { return menus_; }
    SubtitleController* subtitleController() const { return subtitles_.get(); }
    double subtitleScale() const;
    bool subtitleBackground() const;

Q_SIGNALS:
    void screenChanged();
    void readyChanged();
    void settingsChanged();
    // For the page's snack bar.
    void snackRequested(const QString& text, int durationMs);
    void streamInfoRequested();

private:
    void build();
    void onItemChanged();
    void release();

    QPointer<PlayerScreenController> screen_;
    std::shared_ptr<SubtitleController> subtitles_;
    std::shared_ptr<PlayerSettingsController> settings_;
    std::shared_ptr<Translator> translator_;
    QPointer<PlayerMenus> menus_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace tavelin
