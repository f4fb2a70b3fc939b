/*
 * Gives tests a private desktop: an X server without a screen, a session bus and, on request, a
 * keyring and a window manager, all working in a temporary home. The parts start in that order,
 * because the later ones get the display number and bus address of the earlier ones through
 * environment(). Each start waits for a sign that the program is ready, and otherwise leaves the
 * reason in problem_. One xcb connection then serves to find, measure, photograph and close the
 * windows of programs under test. Two free functions at the end help to find processes that a test
 * leaves behind.
 */
#include "tests/host/desktop_session.h"

#include "tests/support/child_processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace tavelin::testing {
DesktopSession::DesktopSession(bool withKeyring, bool withWindowManager)
{
    for (const char* folder : {"run", "data", "config", "cache"}) QDir(home_.path()).mkpath(QString::fromLatin1(folder));
    // The XDG base directory rules want the runtime folder to be open to its owner alone, and
    // programs may complain about or reject a wider one.
    QFile::setPermissions(home_.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A failed step ends the setup, so problem_ keeps the first reason and nothing starts against
    // a missing display or bus.
    if (!startDisplay() || !startBus()) return;
    if (withKeyring && !startKeyring()) return;
    if (withWindowManager) startWindowManager();
}

DesktopSession::~DesktopSession()
{
    // The connection closes while its server still runs. The programs then stop in reverse order
    // of starting, so none of them loses its display or bus before its own turn.
    if (connection_) xcb_disconnect(connection_);
    stop(windowManager_);
    stop(keyring_);
    stop(bus_);
    stop(xvfb_);
}

bool DesktopSession::startDisplay()
{
    // -displayfd picks a free display and prints its number.
    xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // Reading the number is also the wait for the server, up to 10 seconds. A printed 99 becomes
    // the display name :99.
    const QString number = readLine(xvfb_, 10000);
    if (number.isEmpty()) {
        problem_ = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(xvfb_.readAllStandardError());
        return false;
    }
    display_ = u':' + number;
    connection_ = xcb_connect(display_.toLatin1().constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for. That
    // object must still be disconnected, which the destructor does.
    if (xcb_connection_has_error(connection_)) {
        problem_ = QStringLiteral("no connection to ") + display_;
        return false;
    }
    return true;
}

bool DesktopSession::startBus()
{
    // No service folders: nothing on this bus starts on demand, so a
    // keychain is there only when the test starts one.
    const QString config = home_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                              "<allow own=\"*\"/></policy></busconfig>\n")
                   .arg(home_.filePath(QStringLiteral("run/bus")))
                   .toUtf8());
    file.close();
    // With --nofork the daemon stays the process that bus_ holds, so stopping bus_ ends it. The
    // address goes to standard output, where the next line waits for it.
    bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    busAddress_ = readLine(bus_, 10000);
    if (busAddress_.isEmpty()) {
        problem_ = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(bus_.readAllStandardError());
        return false;
    }
    return true;
}

bool DesktopSession::startKeyring()
{
    // The bus must be up by now, since this environment carries its address.
    keyring_.setProcessEnvironment(environment());
    keyring_.start(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!keyring_.waitForStarted(5000)) {
        problem_ = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    keyring_.write("test-password");
    keyring_.waitForBytesWritten(5000);
    // The daemon reads the password up to the end of its input, so closing the channel is what
    // completes it. No newline is sent, as it would become part of the password.
    keyring_.closeWriteChannel();
    // Ready once it owns the secrets service's name on the bus.
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 10000) {
        // Each round asks the bus with a new process. The 10 seconds are checked only between
        // rounds, so a last slow question can run up to 3 seconds past them.
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"), {QStringLiteral("--bus=") + busAddress_, QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                                                  QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                                  QStringLiteral("string:org.freedesktop.secrets")});
        ask.waitForFinished(3000);
        if (ask.readAllStandardOutput().contains("boolean true")) return true;
        QThread::msleep(100);
    }
    problem_ = QStringLiteral("the keyring did not come up on the bus (state %1, exit %2): ").arg(keyring_.state()).arg(keyring_.exitCode())
        + QString::fromLocal8Bit(keyring_.readAllStandardError() + keyring_.readAllStandardOutput());
    return false;
}

bool DesktopSession::startWindowManager()
{
    windowManager_.setProcessEnvironment(environment());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(5000)) {
        problem_ = QStringLiteral("openbox did not start");
        return false;
    }
    // Ready once it has named itself on the root window, as window managers do.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 10000) {
        // Reads at most one 32-bit unit. A property that is not set still gets a reply, but with
        // length 0, so a length of 4 means that a window id is there.
        xcb_get_property_reply_t* property = xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool ready = property && xcb_get_property_value_length(property) == 4;
        free(property);
        if (ready) return true;
        // A window manager that has already ended will not set the property, so there is no point
        // in using up the 10 seconds.
        if (windowManager_.state() == QProcess::NotRunning) break;
        QThread::msleep(50);
    }
    problem_ = QStringLiteral("openbox did not come up: ") + QString::fromLocal8Bit(windowManager_.readAllStandardError());
    return false;
}

QProcessEnvironment DesktopSession::environment() const
{
    // Starts empty rather than from the caller's variables, so the real home, display and bus of
    // whoever runs the tests do not leak in. Before the display and bus have started, their two
    // entries are empty.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // The sanitizer build's settings (suppressions, what ends a run) reach
    // the programs run here as they reach the tests.
    for (const char* name : {"LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name)) environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    return environment;
}

quint32 DesktopSession::atom(const char* name)
{
    // The 0 asks the server to create the name if it is unknown, so a valid atom comes back even
    // before another program has used it. Each call waits for an answer from the server.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const quint32 value = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return value;
}

// Searches level by level and returns the first visible window that carries this process id, or
// nothing if there is none yet. It does not wait, so a caller has to ask again while a program is
// starting.
std::optional<quint32> DesktopSession::windowOf(qint64 pid)
{
    if (!connection_) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const auto isOurs = [&](xcb_window_t window) {
        xcb_get_property_reply_t* property =
            xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // The length is checked before the value is read, because a window without the property
        // has no data to point at.
        const bool ours = property && xcb_get_property_value_length(property) == 4 && *static_cast<quint32*>(xcb_get_property_value(property)) == pid;
        free(property);
        if (!ours) return false;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        // Viewable means that the window and all its ancestors are mapped, so helper windows that
        // are never shown are passed over.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        return viewable;
    };
    // A window manager puts each top-level window into a frame of its own:
    // the window is then a grandchild of the root (openbox keeps it one
    // level down).
    std::optional<quint32> found;
    std::vector<xcb_window_t> level{root};
    // Depth 0 tests the root's children, depth 1 their children and depth 2 one level more.
    // Windows nested deeper are not looked at.
    for (int depth = 0; depth < 3 && !found; ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t parent : level) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr);
            // A window can vanish between being listed and being asked about. It is skipped and
            // the search goes on.
            if (!tree) continue;
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
                if (isOurs(children[i])) found = children[i];
                next.push_back(children[i]);
            }
            // The children array lies inside this reply, so it may be released only after the loop
            // has copied the ids.
            free(tree);
        }
        level = std::move(next);
    }
    return found;
}

// Climbs from the window to its ancestor directly below the root, which is the frame if a window
// manager added one and the window itself if not. The result is empty if a window disappears on
// the way.
QRect DesktopSession::frameOf(quint32 window)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_window_t outer = window;
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, outer), nullptr);
        if (!tree) return {};
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        outer = parent;
    }
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, outer), nullptr);
    if (!geometry) return {};
    const int border = geometry->border_width;
    // X counts the size without the border, while the position is that of the border's outer
    // corner. A width of 800 with a border of 1 therefore gives 802. The outer window's parent is
    // the root, so these are screen coordinates.
    const QRect frame(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
    free(geometry);
    return frame;
}

QImage DesktopSession::grab(quint32 window)
{
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (!geometry) return {};
    // Image coordinates start at the window's own corner inside its border, so the area begins at
    // 0,0 wherever the window stands.
    const QRect area(0, 0, geometry->width, geometry->height);
    free(geometry);
    return grabArea(window, area);
}

QImage DesktopSession::grabScreen(const QRect& area)
{
    return grabArea(xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root, area);
}

QImage DesktopSession::grabArea(quint32 window, const QRect& area)
{
    const int width = area.width();
    const int height = area.height();
    // The server refuses an area that reaches outside the window or the screen. No reply comes
    // then, and the caller gets a null image.
    xcb_get_image_reply_t* image = xcb_get_image_reply(connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
            static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
        nullptr);
    if (!image) return {};
    // A 24-bit display keeps 32 bits a pixel, blue first.
    QImage picture;
    if (xcb_get_image_data_length(image) >= width * height * 4) {
        // The QImage only borrows the reply's memory, which is freed just below, so copy() gives
        // the picture its own pixels. For 100 by 50 pixels the check above wants at least 20000
        // bytes.
        picture = QImage(xcb_get_image_data(image), width, height, width * 4, QImage::Format_RGB32).copy();
    }
    free(image);
    return picture;
}

// Asks the window to close as a title bar's button does. The program decides what to do, so the
// window may still be there when this returns.
void DesktopSession::requestClose(quint32 window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // xcb collects requests in a buffer, and no reply is awaited here that would send them, so the
    // flush does it.
    xcb_flush(connection_);
}

std::vector<qint64> DesktopSession::ownProcesses() const
{
    std::vector<qint64> pids;
    for (const QProcess* process : {&xvfb_, &bus_, &keyring_, &windowManager_}) {
        // Programs that were not asked for, failed to start or have ended are left out, so a test
        // can tell the session's own processes from leftovers.
        if (process->state() != QProcess::NotRunning) pids.push_back(process->processId());
    }
    return pids;
}

// Finds direct children only, by comparing the parent id in each process's stat file with this
// process's id.
std::vector<qint64> childProcessesOfThisProcess()
{
    std::vector<qint64> children;
    const qint64 self = getpid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) continue;
        QFile stat(proc.filePath(entry) + QStringLiteral("/stat"));
        // A process may end between the listing and this open, so a missing file is passed over.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        // Cutting after the last bracket keeps the name out of the split. From "42 (a) b) S 7 1"
        // the rest is "S 7 1", so index 1 is the parent, 7.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest.at(1).toLongLong() == self) children.push_back(pid);
    }
    return children;
}

void becomeChildSubreaper()
{
    // Descendants whose own parent has ended are then handed to this process instead of init, so
    // childProcessesOfThisProcess() can see them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

} // namespace tavelin::testing
