#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QQuickView;

namespace tavelin {

class MethodMessenger;

// What the host program hands the app: its main window with the window's QML
// engine, the messenger of the channels between the two, and whom to tell
// once the first screen is on screen.
struct AppEmbedding {
    QQuickView* window = nullptr;
    std::shared_ptr<MethodMessenger> messenger;
    // Called once, after the first frame that shows the first screen, with
    // that screen's route name, or kStartupErrorScreen when start-up failed.
    std::function<void(const QString& screen)> firstScreenShown;
};

inline const QString kStartupErrorScreen = QStringLiteral("startup-error");

// The running app. Destroying it shuts the app down: its screens, services,
// engines and worker threads. The host ends its screens, then destroys its
// window, then the app.
class RunningApp {
public:
    virtual ~RunningApp() = default;
    // Takes the screens out of the window and lets every page go with its
    // controller while the scene they were built for is still there.
    virtual void endScreens() = 0;
};

// The app library's one entry point: starts the app in the host's window and
// returns at once; start-up runs on in the window's event loop.
Q_DECL_EXPORT std::unique_ptr<RunningApp> startTavelinApp(AppEmbedding embedding);

// What start-up can begin while the host still builds its window (whose
// graphics set-up holds the main thread): the fonts, on a pool thread.
// Called once the application object exists.
Q_DECL_EXPORT void startAppBeforeTheWindow();

} // namespace tavelin
