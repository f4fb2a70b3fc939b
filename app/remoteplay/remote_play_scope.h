#pragma once

#include "app/player/remote/remote_play_controller.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include <QCoroTask>
#endif
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavelin {

class Completion;

// One play-on-TV place of a screen (a detail page's button, the player's
// scope) over a RemotePlayController of its own, made and started with it
// and closed with it. A press builds the screen's payload and sends it to
// the one TV there is, or to the one chosen in the TV chooser; every change
// of the phase asks for its message, and a started or failed command
// returns to idle at once, so another send can follow.
class RemotePlayScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The object whose payload is sent: a RemotePlayRequestBuilder.
    Q_PROPERTY(QObject* requestSource READ requestSource WRITE setRequestSource NOTIFY requestSourceChanged)
    // There is a TV to send to.
    Q_PROPERTY(bool available READ available NOTIFY targetsChanged)
    Q_PROPERTY(int targetCount READ targetCount NOTIFY targetsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The TV chooser: shown, and its rows (the TVs when it opened).
    Q_PROPERTY(bool chooserOpen READ chooserOpen NOTIFY chooserChanged)
    Q_PROPERTY(int chooserRows READ chooserRows NOTIFY chooserChanged)

public:
    // Over a controller from the container.
    explicit RemotePlayScope(QObject* parent = nullptr);
    RemotePlayScope(std::shared_ptr<RemotePlayController> controller, QObject* parent = nullptr);
    ~RemotePlayScope() override;

    QObject* requestSource() const { return requestSource_; }
    void setRequestSource(QObject* source);
    bool available() const { return targetCount() > 0; }
    int targetCount() const;
    bool busy() const;
    bool chooserOpen() const { return chooserOpen_; }
    int chooserRows() const { return chooserRows_; }
    RemotePlayController* controller() const { return controller_.get(); }

    // Builds the payload and, when there is one and a TV is there, sends it.
    Q_INVOKABLE void press();
    // From the chooser: the row picked (from 0), or none.
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void dismissChooser();

    QCoro::Task<> pressed();
    // The one TV, or the one chosen; nothing when the chooser is dismissed.
    QCoro::Task<> chooseTargetAndSend(RemotePlayPayload payload);

Q_SIGNALS:
    void requestSourceChanged();
    void targetsChanged();
    void busyChanged();
    void chooserChanged();
    // A message key for the screen's snack bar.
    void messageRequested(const QString& key);
    // The TV started what was sent.
    void startedOnTv();

private:
    void onState();
    QCoro::Task<std::optional<int>> openChooser(int rows);
    void closeChooser(std::optional<int> row);

    std::shared_ptr<RemotePlayController> controller_;
    QPointer<QObject> requestSource_;
    RemotePlayState last_;
    bool chooserOpen_ = false;
    int chooserRows_ = 0;
    std::shared_ptr<Completion> chooserDone_;
    std::shared_ptr<std::optional<int>> chooserPick_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
