#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tavelin {

// The bytes of every file under the folder, its subfolders included; links
// are never followed or counted, so a link to a large folder adds nothing.
// A file whose length cannot be asked (one removed meanwhile) is skipped;
// a folder that cannot be listed gives none. Blocks: run it on a worker.
// beforeLength runs just before each file's length is asked (tests let a
// file vanish there).
std::optional<qint64> sumDirectorySize(const QString& directory, const std::function<void(const QString& file)>& beforeLength = {});

// The size of the artwork folder, measured on a worker: 0 when there is no
// folder yet, none when it could not be measured.
QCoro::Task<std::optional<qint64>> measureArtworkCache(QString directory);

// "512 B", "1.5 KB", "1.0 MB", "5.0 GB": steps of 1024, one decimal from KB
// on, nothing above GB.
QString formatByteSize(qint64 bytes);

} // namespace tavelin
