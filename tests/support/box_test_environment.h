#pragma once

#include "app/core/detached_task.h"
#include "app/storage/local_box_opener.h"
#include "app/storage/secure_box_manager.h"
#include "platform/boxes/box_store.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>

#include <memory>

namespace tavelin::testing {

// The box store of one test: a temporary folder, an in-memory keychain, the
// box manager and the local box opener over them. restart() gives what a new
// run of the program would see: the same folder and keychain, nothing open,
// no key cached.
class BoxTestEnvironment {
public:
    BoxTestEnvironment() : secureStore(std::make_shared<InMemorySecureStore>()) { build(); }
    ~BoxTestEnvironment()
    {
        if (installed_) {
            SecureBoxManager::setShared(nullptr);
            LocalBoxOpener::setShared(nullptr);
        }
        // Started, not waited for: the code under test may be gone by now
        // with tasks of its own still waiting on the store, and running the
        // event loop here would resume them into freed objects. Closing goes
        // on if the loop runs again; otherwise the process lets the files go.
        startDetached(boxStore->closeAll());
    }
    BoxTestEnvironment(const BoxTestEnvironment&) = delete;
    BoxTestEnvironment& operator=(const BoxTestEnvironment&) = delete;

    QString boxFolder() const { return folder_.path() + QStringLiteral("/boxes"); }
    QString pathOf(const QString& boxName) const { return boxStore->pathFor(boxName); }

    void restart()
    {
        closeEverything();
        build();
        if (installed_) installAsShared();
    }

    // Makes this environment the program's shared manager and opener, for
    // code that uses them without being handed one.
    void installAsShared()
    {
        installed_ = true;
        SecureBoxManager::setShared(manager);
        LocalBoxOpener::setShared(opener);
    }

    std::shared_ptr<InMemorySecureStore> secureStore;
    std::shared_ptr<BoxStore> boxStore;
    std::shared_ptr<SecureBoxManager> manager;
    std::shared_ptr<LocalBoxOpener> opener;

private:
    // As at the end of a run: every box closed and its file let go.
    void closeEverything() { runTask(boxStore->closeAll()); }

    void build()
    {
        // No waiting on locks: a test that holds one wants the failure at once.
        boxStore = std::make_shared<BoxStore>(boxFolder(), std::chrono::milliseconds(0));
        manager = std::make_shared<SecureBoxManager>(secureStore, boxStore);
        opener = std::make_shared<LocalBoxOpener>(manager);
    }

    QTemporaryDir folder_;
    bool installed_ = false;
};

} // namespace tavelin::testing
