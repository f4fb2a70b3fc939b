/*
 * Captures log lines, errors and custom keys in memory while a test runs. LogCapture shares one
 * recording reporter with the logger's crash sink, so what the logger sends there can be read back
 * through the capture. Captures that overlap must end in reverse order, since each puts back the
 * sink it found.
 */
#pragma once

#include "app/core/app_logger.h"
#include "app/core/crash_reporter.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <memory>

namespace tavelin::testing {

// Keeps everything handed to it, for tests to read.
class RecordingCrashReporter final : public CrashReporter {
public:
    struct ErrorRecord {
        QString error;
        QString stack;
        QString reason;
        bool fatal = false;
    };

    void log(const QString& line) override { lines.append(line); }
    // The map keeps the last value of a key, the order list every call: setting one key twice
    // leaves one map entry and two list entries.
    void setCustomKey(const QString& key, const QVariant& value) override
    {
        customKeys.insert(key, value);
        customKeyOrder.append(key);
    }
    void recordError(const QString& error, const QString& stack, const QString& reason, bool fatal) override
    {
        errors.append({error, stack, reason, fatal});
    }
    void setCollectionEnabled(bool enabled) override { collectionEnabled = enabled; }
    void setUserIdentifier(const QString& id) override { userIdentifier = id; }

    QStringList lines;
    QMap<QString, QVariant> customKeys;
    QStringList customKeyOrder;
    QList<ErrorRecord> errors;
    std::optional<bool> collectionEnabled;
    std::optional<QString> userIdentifier;
};

// Puts a recording reporter into the logger's crash sink for its lifetime and
// restores the previous sink afterwards.
class LogCapture {
public:
    // The old sink is read in the initialiser list, before the body replaces it; the other way
    // round the capture would restore itself.
    LogCapture() : previous_(crashSink()), reporter_(std::make_shared<RecordingCrashReporter>()) { setCrashSink(reporter_); }
    ~LogCapture() { setCrashSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return reporter_->lines; }
    // Lines that contain the given text.
    QStringList linesContaining(const QString& text) const { return reporter_->lines.filter(text); }
    // Drops the lines only; recorded errors and custom keys stay.
    void clear() { reporter_->lines.clear(); }
    RecordingCrashReporter& reporter() { return *reporter_; }

private:
    std::shared_ptr<CrashReporter> previous_;
    std::shared_ptr<RecordingCrashReporter> reporter_;
};

} // namespace tavelin::testing
