#pragma once

#include "app/composition/app_entry.h"
#include "host/main_window.h"

#include <QString>

#include <functional>
#include <memory>

class QGuiApplication;

namespace tavelin {

// The names the application object goes by (its data and settings folders
// follow them) and the version and build number the program reports.
void nameTavelinApplication(QGuiApplication& application, const QString& version, const QString& buildNumber);

// One run of the program in its window: the main window with its hang
// watchdog, and the app started in it, shown at once. Destroying it ends the
// run in the program's order: the window (its scene and the watchdog's
// thread) first, then the app with its services, engines and workers.
class TavelinProgram {
public:
    // `firstScreenShown` is told once, with the route of the first screen
    // drawn (or the start-up error's).
    explicit TavelinProgram(std::function<void(const QString& screen)> firstScreenShown = {});
    ~TavelinProgram();
    TavelinProgram(const TavelinProgram&) = delete;
    TavelinProgram& operator=(const TavelinProgram&) = delete;

    MainWindow& window() { return *window_; }

private:
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<RunningApp> app_;
};

} // namespace tavelin
