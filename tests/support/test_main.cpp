#include "app/core/running_requests.h"
#include "platform/boxes/crypto_library.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Tests run with a QGuiApplication (offscreen) so that Qt's event loop,
// networking and GUI-dependent services all work.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    tavelin::startCryptoLibrary();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // What a test's end handed to deleteLater (timers, replies, pages) goes
    // now, as it would when an event loop ends: the application object
    // deletes no such object itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tavelin::endNetworkOfThisThread();
    return status;
}
