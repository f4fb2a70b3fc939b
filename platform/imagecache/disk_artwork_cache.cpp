/*
 * Answers a request for a picture from its file while the index entry is fresh, and otherwise
 * downloads the picture, tests it, writes the file and records it. Requests for one address meet
 * in one Pending, and a count of running downloads with two queues of suspended coroutines keeps
 * the limit. Nothing here takes a lock, so calls and resumptions have to stay on one thread. The
 * cache may be destroyed while a download is suspended, so code that resumes looks at a weak copy
 * of alive_ before it touches a member.
 */
#include "platform/imagecache/disk_artwork_cache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QTimer>

#include <sqlite3.h>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("ArtworkCache");

// A prepared statement that finalises itself.
class Statement {
public:
    // A missing database or SQL that does not compile leaves the statement null, and step and run
    // then return false. With an index that failed to open, lookups therefore miss and counts are
    // 0, while downloads still work.
    Statement(sqlite3* db, const char* sql)
    {
        if (db && sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return statement_ != nullptr; }
    void bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when
        // bind returns.
        sqlite3_bind_text(statement_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    // True while a row is there.
    bool step() { return statement_ && sqlite3_step(statement_) == SQLITE_ROW; }
    // For statements that yield no rows: success is SQLITE_DONE, so a constraint or disk error
    // gives false.
    bool run() { return statement_ && sqlite3_step(statement_) == SQLITE_DONE; }
    QString text(int column) const { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement_, column))); }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }

private:
    sqlite3_stmt* statement_ = nullptr;
};

QString fileNameFor(const QString& url)
{
    // The hash turns an address of any length and characters into 40 hex digits that are valid as
    // a file name. The same address gives the same name, so a new download replaces the old file
    // instead of adding one.
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool looksLikeImage(const QByteArray& body)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asks only whether a reader recognises the data, without decoding the pixels; an HTML error
    // page sent with status 200 is turned away here.
    return reader.canRead();
}

} // namespace

// Awaiting this takes a download slot. With a limit of 10, a caller that finds 9 running makes it
// 10 and goes on without suspending; the next finds 10 and is queued.
struct DiskArtworkCache::SlotWaiter {
    DiskArtworkCache* cache;
    bool await_ready()
    {
        if (cache->running_ >= cache->settings_.maxConcurrentDownloads) return false;
        ++cache->running_;
        return true;
    }
    // The slot is handed over by releaseSlot, which resumes the waiter.
    void await_suspend(std::coroutine_handle<> handle) { cache->waiting_.push_back(handle); }
    // Nothing to count here: a queued waiter inherits a slot that running_ still includes.
    void await_resume() const noexcept {}
};

DiskArtworkCache::DiskArtworkCache(ArtworkCacheSettings settings, std::shared_ptr<Clock> clock, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<HttpClient> http)
    : settings_(std::move(settings)), clock_(std::move(clock)), logger_(std::move(logger)), http_(std::move(http))
{
    const QDir base(settings_.baseDirectory.isEmpty() ? QDir::tempPath() : settings_.baseDirectory);
    directory_ = base.filePath(settings_.key);
    indexPath_ = base.filePath(settings_.key + QStringLiteral(".db"));
    if (openIndex()) dropStale();
}

DiskArtworkCache::~DiskArtworkCache()
{
    // Must come first: the coroutines resumed below recognise the closing by the expired pointer
    // and return without using the members.
    alive_.reset();
    // Downloads still waiting for a slot, or handed one they have not yet
    // taken, end now, without a request.
    std::deque<std::coroutine_handle<>> ending;
    ending.swap(handedOver_);
    ending.insert(ending.end(), waiting_.begin(), waiting_.end());
    waiting_.clear();
    for (const std::coroutine_handle<> handle : ending) handle.resume();
    closeIndex();
}

// Returns false with db_ null when any step fails. The table is kept from run to run, so pictures
// of earlier runs are found again.
bool DiskArtworkCache::openIndex()
{
    // SQLite creates the database file but not the folder it lies in.
    QDir().mkpath(QFileInfo(indexPath_).absolutePath());
    if (sqlite3_open_v2(indexPath_.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        logger_->logError(QStringLiteral("Opening the artwork index failed: ") + QString::fromUtf8(sqlite3_errmsg(db_)), kTag);
        // SQLite usually hands out a handle even when opening fails; it carries the error text
        // read above and still has to be closed.
        closeIndex();
        return false;
    }
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL")
        || !exec("CREATE TABLE IF NOT EXISTS cacheObject (url TEXT PRIMARY KEY NOT NULL, file TEXT NOT NULL, storedAt INTEGER NOT NULL, "
                 "touchedAt INTEGER NOT NULL, length INTEGER NOT NULL)")
        || !exec("CREATE INDEX IF NOT EXISTS cacheObjectTouched ON cacheObject (touchedAt)")) {
        closeIndex();
        return false;
    }
    return true;
}

void DiskArtworkCache::closeIndex()
{
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool DiskArtworkCache::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    logger_->logError(QStringLiteral("The artwork index refused a statement: ") + QString::fromUtf8(message ? message : ""), kTag);
    // The message was allocated by SQLite and has to go back through its own function.
    sqlite3_free(message);
    return false;
}

int DiskArtworkCache::objectCount()
{
    Statement count(db_, "SELECT COUNT(*) FROM cacheObject");
    return count.step() ? static_cast<int>(count.integer(0)) : 0;
}

// A miss is an unknown address, an entry that is too old or a file that has gone. A stale entry is
// left alone, since the download that follows replaces both its row and its file.
std::optional<QString> DiskArtworkCache::freshFile(const QString& url)
{
    Statement find(db_, "SELECT file, storedAt FROM cacheObject WHERE url = ?1");
    if (!find.isValid()) return std::nullopt;
    find.bind(1, url);
    if (!find.step()) return std::nullopt;
    const QString file = find.text(0);
    const std::int64_t storedAt = find.integer(1);
    const std::int64_t now = clock_->now().microsecondsSinceEpoch();
    // The default period of 2,592,000,000,000 microseconds is 30 days. An entry exactly that old
    // is already stale, which agrees with the <= in dropStale.
    if (now - storedAt >= settings_.stalePeriod.count()) return std::nullopt;
    const QString path = QDir(directory_).filePath(file);
    // The folder may have been emptied or deleted under the index.
    if (!QFileInfo::exists(path)) {
        removeEntry(url, file);
        return std::nullopt;
    }
    // Only touchedAt moves, which protects the picture from eviction; storedAt stays, so frequent
    // use does not put off the next download.
    Statement touch(db_, "UPDATE cacheObject SET touchedAt = ?1 WHERE url = ?2");
    touch.bind(1, now);
    touch.bind(2, url);
    touch.run();
    return path;
}

QCoro::Task<Result<QString>> DiskArtworkCache::fileFor(QUrl url, CancelFlag cancelled)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        co_return Result<QString>::failure(QStringLiteral("Not an artwork address"));
    }
    // The encoded text is the key for the index, the file name and pending_ alike, so all three
    // agree on what the same picture is.
    const QString key = url.toString(QUrl::FullyEncoded);
    if (std::optional<QString> path = freshFile(key)) co_return Result<QString>::success(*path);

    std::shared_ptr<Pending> pending = pending_.value(key);
    if (!pending) {
        pending = std::make_shared<Pending>();
        pending_.insert(key, pending);
    }
    // A caller without a flag gets one that nobody sets, so its interest lasts until the download
    // is done.
    pending->interest.push_back(cancelled ? cancelled : std::make_shared<std::atomic<bool>>(false));
    const std::weak_ptr<bool> alive = alive_;
    auto loading = pending->load.run([this, key, pending] { return download(key, pending); });
    Result<QString> result = co_await std::move(loading);
    // Several callers may pass here for one load. Once the first has removed the entry, a newer
    // request may have put its own Pending under the key, and the comparison keeps that one in
    // place.
    if (!alive.expired() && pending_.value(key) == pending && !pending->load.isRunning()) pending_.remove(key);
    co_return result;
}

QCoro::Task<> DiskArtworkCache::acquireSlot()
{
    co_await SlotWaiter{this};
}

void DiskArtworkCache::releaseSlot()
{
    // running_ falls only when nobody waits. With 10 running and 3 waiting it stays at 10 and 2
    // remain queued; lowering it would let a newcomer take the slot before the timer fires, making
    // 11.
    if (waiting_.empty()) {
        --running_;
        return;
    }
    // The slot passes to the next download; it resumes from the event loop so
    // that a long queue does not grow the stack. Until it does, it is the
    // cache's to end should the cache go first.
    handedOver_.push_back(waiting_.front());
    waiting_.pop_front();
    const std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, [this, alive] {
        // The timer is not tied to the cache and may fire after its end, so the expired check has
        // to precede any use of a member.
        if (alive.expired() || handedOver_.empty()) return;
        const std::coroutine_handle<> next = handedOver_.front();
        // Taken off before resuming, because the resumed download may call releaseSlot at once and
        // add to this same queue.
        handedOver_.pop_front();
        next.resume();
    });
}

QCoro::Task<Result<QString>> DiskArtworkCache::download(QString url, std::shared_ptr<Pending> pending)
{
    const std::weak_ptr<bool> alive = alive_;
    co_await acquireSlot();
    if (alive.expired()) co_return Result<QString>::failure(QStringLiteral("The artwork cache has closed"));
    // Judged only now that the slot is there, so callers who joined or gave up during the wait
    // count. One unset flag among three is enough to send the request.
    const bool wanted = std::any_of(pending->interest.begin(), pending->interest.end(), [](const CancelFlag& flag) { return !*flag; });
    if (!wanted) {
        releaseSlot();
        co_return Result<QString>::failure(QStringLiteral("Nobody wants the picture any more"));
    }
    HttpRequest request;
    request.url = QUrl(url);
    request.timeout = Milliseconds(settings_.downloadTimeout.count());
    request.maxBytes = settings_.maxBytes;
    HttpResponse response;
    QString failure;
    try {
        auto sending = http_->send(request);
        response = co_await std::move(sending);
    } catch (const AppError& error) {
        // Transport failures, the time-out and the size cap.
        failure = error.text();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (alive.expired()) co_return Result<QString>::failure(QStringLiteral("The artwork cache has closed"));
    // Reached after success and failure alike, so the slot is returned once before any of the
    // results below. It covers the network transfer, not the checking and storing.
    releaseSlot();
    if (!failure.isEmpty()) co_return Result<QString>::failure(failure);
    if (response.status < 200 || response.status >= 300) co_return Result<QString>::failure(QStringLiteral("HTTP ") + QString::number(response.status));
    if (response.body.isEmpty() || !looksLikeImage(response.body)) co_return Result<QString>::failure(QStringLiteral("The reply is no picture"));
    co_return store(url, response.body);
}

// The file is written before its row, so a failed write adds no entry. If only the row fails, the
// caller still gets the path, but the next request downloads again.
Result<QString> DiskArtworkCache::store(const QString& url, const QByteArray& body)
{
    // The folder may have been deleted while the program runs.
    if (!QDir().mkpath(directory_)) return Result<QString>::failure(QStringLiteral("The artwork folder cannot be made"));
    const QString file = fileNameFor(url);
    const QString path = QDir(directory_).filePath(file);
    // QSaveFile writes to a temporary file and renames it on commit, so a reader of the path does
    // not meet a half-written picture.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit()) {
        logger_->logError(QStringLiteral("Writing an artwork file failed: ") + out.errorString(), kTag);
        return Result<QString>::failure(QStringLiteral("The picture could not be stored"));
    }
    const std::int64_t now = clock_->now().microsecondsSinceEpoch();
    Statement insert(db_, "INSERT OR REPLACE INTO cacheObject (url, file, storedAt, touchedAt, length) VALUES (?1, ?2, ?3, ?3, ?4)");
    insert.bind(1, url);
    insert.bind(2, file);
    insert.bind(3, now);
    insert.bind(4, static_cast<std::int64_t>(body.size()));
    if (!insert.run()) logger_->logError(QStringLiteral("Indexing an artwork file failed"), kTag);
    evictBeyondLimit();
    return Result<QString>::success(path);
}

void DiskArtworkCache::evictBeyondLimit()
{
    // With 3001 entries and a limit of 3000 the excess is 1, and the entry with the oldest
    // touchedAt goes. Equal times are settled by rowid, the earlier row first.
    const int excess = objectCount() - settings_.maxObjects;
    if (excess <= 0) return;
    std::vector<std::pair<QString, QString>> oldest;
    {
        // The rows are collected and the statement finalised before anything is deleted, so the
        // query does not run over a table that is changing.
        Statement select(db_, "SELECT url, file FROM cacheObject ORDER BY touchedAt ASC, rowid ASC LIMIT ?1");
        select.bind(1, static_cast<std::int64_t>(excess));
        while (select.step()) oldest.emplace_back(select.text(0), select.text(1));
    }
    for (const auto& [url, file] : oldest) removeEntry(url, file);
}

// Runs once, from the constructor; entries that age later are caught by freshFile when they are
// asked for.
void DiskArtworkCache::dropStale()
{
    std::vector<std::pair<QString, QString>> stale;
    {
        Statement select(db_, "SELECT url, file FROM cacheObject WHERE storedAt <= ?1");
        select.bind(1, clock_->now().microsecondsSinceEpoch() - settings_.stalePeriod.count());
        while (select.step()) stale.emplace_back(select.text(0), select.text(1));
    }
    for (const auto& [url, file] : stale) removeEntry(url, file);
}

void DiskArtworkCache::removeEntry(const QString& url, const QString& file)
{
    // The result is ignored because the file may already be missing, which is the very case in
    // which freshFile calls this.
    QFile::remove(QDir(directory_).filePath(file));
    Statement remove(db_, "DELETE FROM cacheObject WHERE url = ?1");
    remove.bind(1, url);
    remove.run();
}

// Downloads under way are not stopped: one that ends later makes the folder again and stores its
// picture. If removing the folder fails, the index has already been cleared.
QCoro::Task<VoidResult> DiskArtworkCache::empty()
{
    if (db_ && !exec("DELETE FROM cacheObject")) co_return VoidResult::failure(QStringLiteral("The artwork index could not be emptied"));
    QDir folder(directory_);
    if (folder.exists() && !folder.removeRecursively()) co_return VoidResult::failure(QStringLiteral("The artwork folder could not be emptied"));
    co_return VoidResult::success();
}

} // namespace tavelin
