#pragma once

#include <QObject>

namespace tavelin {

// The application's lifecycle as the rest of the program sees it: the
// foreground flag (true exactly while the application is active) and every
// change of state, including the end of the process.
class AppLifecycleObserver : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool foreground READ isForeground NOTIFY foregroundChanged)
public:
    explicit AppLifecycleObserver(bool foreground = true, QObject* parent = nullptr) : QObject(parent), foreground_(foreground) {}

    bool isForeground() const { return foreground_; }

    // Fed by the application (registerAppLifecycleObserver) and by tests.
    void setApplicationState(Qt::ApplicationState state);
    void setDetached();

Q_SIGNALS:
    void foregroundChanged(bool foreground);
    void applicationStateChanged(Qt::ApplicationState state);
    void detached();

private:
    bool foreground_;
};

// Follows the application's state changes and the end of the process, and
// seeds the flag from the current state.
void registerAppLifecycleObserver(AppLifecycleObserver& observer);

} // namespace tavelin
