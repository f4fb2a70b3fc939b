/*
 * Names the Qt application, then builds and tears down one run. The constructor creates one
 * messenger shared by window and app, starts the app against the prepared window, and only then
 * shows it.
 */
#include "host/tavelin_program.h"

#include "platform/boxes/crypto_library.h"
#include "platform/embedding/method_channel.h"
#include "platform/system/package_info.h"

#include <QGuiApplication>

namespace tavelin {

void nameTavelinApplication(QGuiApplication& application, const QString& version, const QString& buildNumber)
{
    QGuiApplication::setApplicationName(QStringLiteral("Tavelin"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tavelin"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tavelin.player"));
    QGuiApplication::setApplicationVersion(version);
    // QGuiApplication has no setter for a build number, so it travels as a property under the key
    // ApplicationPackageInfo defines.
    application.setProperty(ApplicationPackageInfo::kBuildNumberProperty, buildNumber);
}

TavelinProgram::TavelinProgram(std::function<void(const QString& screen)> firstScreenShown)
{
    startCryptoLibrary();
    startAppBeforeTheWindow();
    auto messenger = std::make_shared<MethodMessenger>();
    window_ = std::make_unique<MainWindow>(messenger);
    window_->setUp();
    AppEmbedding embedding;
    embedding.window = window_.get();
    embedding.messenger = messenger;
    embedding.firstScreenShown = std::move(firstScreenShown);
    app_ = startTavelinApp(std::move(embedding));
    window_->show();
    // The callback holds a bare window pointer, so the destructor resets quitSignals_ before
    // window_.
    quitSignals_ = std::make_unique<QuitSignals>([window = window_.get()] { window->close(); });
}

TavelinProgram::~TavelinProgram()
{
    quitSignals_.reset();
    // Screens end while the window they were given still exists.
    if (app_) app_->endScreens();
    window_.reset();
    app_.reset();
}

} // namespace tavelin
