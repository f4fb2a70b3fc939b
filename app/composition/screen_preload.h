#pragma once

#include <QList>
#include <QUrl>

#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;

namespace tavelin {

// Loads the QML of the screens start-up will show, on the engine's loader
// thread, while start-up itself waits on the keychain and the service. The
// window's own loads then find the types compiled and only build objects.
// Nothing is created here; a page that fails to load fails again, and is
// reported, where the window loads it.
class ScreenPreload {
public:
    // In the order given: the loader thread takes one page at a time.
    ScreenPreload(QQmlEngine& engine, const QList<QUrl>& pages);
    ~ScreenPreload();

    ScreenPreload(const ScreenPreload&) = delete;
    ScreenPreload& operator=(const ScreenPreload&) = delete;

    // The pages whose types are loaded by now.
    int loadedCount() const;

private:
    std::vector<std::unique_ptr<QQmlComponent>> components_;
};

} // namespace tavelin
