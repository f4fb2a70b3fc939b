#pragma once

#include "app/core/app_logger.h"
#include "app/storage/secure_box_manager.h"

#include <QHash>

#include <memory>

namespace tavelin {

// The one place where the app opens a local box by name (record stores, the
// catalogue cache). With the key, the box is opened encrypted: damaged
// entries are left out, and a file that cannot be decrypted at all is kept
// aside and the box recreated empty. Without the key, the box lives in
// memory only and nothing is written to disk; once the key is back, the next
// opening moves what was written in memory into the encrypted box.
class LocalBoxOpener {
public:
    explicit LocalBoxOpener(std::shared_ptr<SecureBoxManager> manager);

    // The program's opener, over the shared box manager.
    static std::shared_ptr<LocalBoxOpener> shared();
    static void setShared(std::shared_ptr<LocalBoxOpener> opener);

    // Raises BoxError when the file cannot be reached (it is then left alone).
    QCoro::Task<std::shared_ptr<Box>> open(QString name, AppLogger logger);
    // True when the box is the in-memory stand-in kept under its name.
    bool isMemoised(const std::shared_ptr<Box>& box) const;

    // Open record boxes by type name, shared by every record store.
    QHash<QString, std::shared_ptr<Box>>& recordBoxTable() { return recordBoxes_; }
    SecureBoxManager& manager() { return *manager_; }

private:
    QCoro::Task<std::shared_ptr<Box>> openOrRecreate(QString name, QByteArray key, AppLogger logger);

    std::shared_ptr<SecureBoxManager> manager_;
    // Lower-case box name to the in-memory box used while the key is missing.
    QHash<QString, std::shared_ptr<Box>> fallbacks_;
    QHash<QString, std::shared_ptr<Box>> recordBoxes_;
};

} // namespace tavelin
