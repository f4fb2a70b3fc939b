#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace tavelin::testing {

// A desktop of the test's own, for starting the real program: an X server
// (Xvfb) on a free display, a private session bus with nothing to start on
// demand, optionally an unlocked keyring on that bus and a window manager
// (openbox) that frames the windows, and a home folder that is thrown away
// afterwards. Every process of it is a child of the test.
class DesktopSession {
public:
    explicit DesktopSession(bool withKeyring, bool withWindowManager = false);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Empty when everything came up, else what did not.
    const QString& problem() const { return problem_; }

    // The environment a program started on this desktop sees.
    QProcessEnvironment environment() const;

    // The mapped top-level window of a process, once it has one (inside the
    // window manager's frame, when there is one).
    std::optional<quint32> windowOf(qint64 pid);
    // Where the window is on the screen with what the window manager put
    // around it: the outermost window that holds it.
    QRect frameOf(quint32 window);
    QImage grab(quint32 window);
    // A part of the screen as the user sees it.
    QImage grabScreen(const QRect& area);
    // What a window manager sends when the user closes the window.
    void requestClose(quint32 window);

    // The processes the session itself runs.
    std::vector<qint64> ownProcesses() const;

private:
    bool startDisplay();
    bool startBus();
    bool startKeyring();
    bool startWindowManager();
    quint32 atom(const char* name);
    QImage grabArea(quint32 window, const QRect& area);

    QTemporaryDir home_;
    QString display_;
    QString busAddress_;
    QProcess xvfb_;
    QProcess bus_;
    QProcess keyring_;
    QProcess windowManager_;
    xcb_connection_t* connection_ = nullptr;
    QString problem_;
};

// The processes whose parent is this process; with the test made a child
// subreaper, whatever the program left behind ends up here.
std::vector<qint64> childProcessesOfThisProcess();
// Makes orphans of the test's descendants the test's children.
void becomeChildSubreaper();

} // namespace tavelin::testing
