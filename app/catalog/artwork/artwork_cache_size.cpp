/*
 * Adds up the length of the regular files below the artwork folder and formats byte counts for
 * display. measureArtworkCache runs the blocking walk of sumDirectorySize on a worker. An
 * unreadable folder voids the whole result, while an unreadable file only drops out of the sum.
 */
#include "app/catalog/artwork/artwork_cache_size.h"

#include "app/core/background_work.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace tavelin {

std::optional<qint64> sumDirectorySize(const QString& directory, const std::function<void(const QString& file)>& beforeLength)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Without follow_directory_symlink the walk never enters a linked folder.
    fs::recursive_directory_iterator entry(fs::path(QFile::encodeName(directory).toStdString()), fs::directory_options::none, error);
    if (error) return std::nullopt;
    qint64 total = 0;
    // When increment fails, the iterator becomes the end iterator and the loop stops, so the error
    // is tested again after the loop; otherwise a partial total would pass for a full one.
    for (const fs::recursive_directory_iterator end; entry != end; entry.increment(error)) {
        if (error) return std::nullopt;
        // A separate error code per file keeps one vanished file from looking like a failed walk.
        std::error_code fileError;
        // symlink_status: a link is a link, whatever it points at.
        if (!fs::is_regular_file(entry->symlink_status(fileError)) || fileError) continue;
        if (beforeLength) beforeLength(QFile::decodeName(entry->path().c_str()));
        const std::uintmax_t length = fs::file_size(entry->path(), fileError);
        if (!fileError) total += static_cast<qint64>(length);
    }
    if (error) return std::nullopt;
    return total;
}

QCoro::Task<std::optional<qint64>> measureArtworkCache(QString directory)
{
    // The folder name is captured by value, so the worker holds its own copy.
    auto measuring = runInBackground([directory]() -> std::optional<qint64> {
        std::error_code error;
        const std::filesystem::path path(QFile::encodeName(directory).toStdString());
        // exists returns false both for a missing folder and for a failed query; the error code
        // tells 0 from none.
        if (!std::filesystem::exists(path, error)) return error ? std::nullopt : std::optional<qint64>(0);
        return sumDirectorySize(directory);
    });
    co_return co_await std::move(measuring);
}

// Each unit is tried in turn on the unrounded value: 1536 bytes give 1536 / 1024 = 1.5, below
// 1024, so "1.5 KB".
QString formatByteSize(qint64 bytes)
{
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    const double kilobytes = static_cast<double>(bytes) / 1024.0;
    if (kilobytes < 1024) return QString::number(kilobytes, 'f', 1) + QStringLiteral(" KB");
    const double megabytes = kilobytes / 1024.0;
    if (megabytes < 1024) return QString::number(megabytes, 'f', 1) + QStringLiteral(" MB");
    return QString::number(megabytes / 1024.0, 'f', 1) + QStringLiteral(" GB");
}

} // namespace tavelin
