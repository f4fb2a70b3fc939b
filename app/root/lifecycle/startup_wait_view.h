#pragma once

#include "app/core/scheduler.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class Translator;

// The splash the window shows while start-up runs, so that it is never
// black without a word: the banner, and once a call to the system keychain
// has waited a moment (a fresh keyring's create prompt waits for the user),
// a line saying that the program waits for the keychain. It reads like the
// splash over the first frame, which never fades here.
class StartupWaitView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by start-up")
    Q_PROPERTY(bool imageRequested READ imageRequested NOTIFY changed)
    Q_PROPERTY(bool fadeBegun READ fadeBegun CONSTANT)
    Q_PROPERTY(bool fadeEnded READ fadeEnded CONSTANT)
    Q_PROPERTY(int fadeMs READ fadeMs CONSTANT)
    Q_PROPERTY(bool waitingForKeychain READ isWaitingForKeychain NOTIFY changed)
    Q_PROPERTY(QString keychainText READ keychainText CONSTANT)

public:
    static constexpr Milliseconds kHintDelay{1500};

    StartupWaitView(std::shared_ptr<Translator> translator, std::shared_ptr<Scheduler> scheduler = systemScheduler(), QObject* parent = nullptr);
    ~StartupWaitView() override;

    bool imageRequested() const { return bannerShown_; }
    bool fadeBegun() const { return false; }
    bool fadeEnded() const { return false; }
    int fadeMs() const { return 0; }
    bool isWaitingForKeychain() const { return waitingForKeychain_; }
    QString keychainText() const;
    // The banner on the splash's background, once the window has drawn
    // its first frame (see the start-up's splash).
    void showBanner();

Q_SIGNALS:
    void changed();

private:
    void followKeychain();

    std::shared_ptr<Translator> translator_;
    std::shared_ptr<Scheduler> scheduler_;
    std::unique_ptr<TimerHandle> hintTimer_;
    bool waitingForKeychain_ = false;
    bool bannerShown_ = false;
};

} // namespace tavelin
