#include <QGuiApplication>

#include <gtest/gtest.h>

// Tests run with a QGuiApplication (offscreen) so that Qt's event loop,
// networking and GUI-dependent services all work.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
