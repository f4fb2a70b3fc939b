#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace tavelin::testing {

// A desktop of the test's own, for starting the real program: an X server
// (Xvfb) on a free display, a private session bus with nothing to start on
// demand, optionally an unlocked keyring on that bus, and a home folder
// that is thrown away afterwards. Every process of it is a child of the test.
class DesktopSession {
public:
    explicit DesktopSession(bool withKeyring);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Empty when everything came up, else what did not.
    const QString& problem() const { return problem_; }

    // The environment a program started on this desktop sees.
    QProcessEnvironment environment() const;

    // The mapped top-level window of a process, once it has one.
    std::optional<quint32> windowOf(qint64 pid);
    QImage grab(quint32 window);
    // What a window manager sends when the user closes the window.
    void requestClose(quint32 window);

    // The processes the session itself runs.
    std::vector<qint64> ownProcesses() const;

private:
    bool startDisplay();
    bool startBus();
    bool startKeyring();
    quint32 atom(const char* name);

    QTemporaryDir home_;
    QString display_;
    QString busAddress_;
    QProcess xvfb_;
    QProcess bus_;
    QProcess keyring_;
    xcb_connection_t* connection_ = nullptr;
    QString problem_;
};

// The processes whose parent is this process; with the test made a child
// subreaper, whatever the program left behind ends up here.
std::vector<qint64> childProcessesOfThisProcess();
// Makes orphans of the test's descendants the test's children.
void becomeChildSubreaper();

} // namespace tavelin::testing
