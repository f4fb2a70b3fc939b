#include "platform/qr/camera_qr_scanner.h"

#include <QString>

#include <link.h>

#include <cstring>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// Whether a library whose file name holds `part` is loaded in this process.
bool loaded(const char* part)
{
    bool found = false;
    struct Search {
        const char* part;
        bool* found;
    } search{part, &found};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* each = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, each->part)) *each->found = true;
            return 0;
        },
        &search);
    return found;
}

TEST(CameraQrScannerServiceTest, TheCameraLibrariesLoadOnlyWhenTheCamerasAreAskedFor)
{
    // The program's library (which this test links) brings no camera library.
    CameraQrScannerService cameras;
    EXPECT_FALSE(loaded("libtavelin-qr-camera"));
    EXPECT_FALSE(loaded("libQt6Multimedia"));
    EXPECT_FALSE(loaded("libZXing"));

    // Asked for, the module beside the program's library loads, and Qt
    // Multimedia with it.
    EXPECT_EQ(cameras.failure(), QString());
    EXPECT_TRUE(loaded("libtavelin-qr-camera"));
    EXPECT_TRUE(loaded("libQt6Multimedia"));
    EXPECT_TRUE(loaded("libZXing"));
}

TEST(CameraQrScannerServiceTest, AModuleThatCannotBeUsedMeansNoCameraAndSaysWhy)
{
    const struct {
        const char* name;
        QString module;
        QString failure;
    } cases[] = {
        {"missing", u"/nonexistent/libtavelin-qr-camera.so"_qs, u"The camera module could not be loaded: "_qs},
        {"another library", QString::fromUtf8(MPV_LACKING_A_FUNCTION),
            QString::fromUtf8(MPV_LACKING_A_FUNCTION) + u" is not the camera module: it lacks tavelin_camera_module_create_scanners"_qs},
    };
    for (const auto& each : cases) {
        CameraQrScannerService cameras(each.module);
        EXPECT_FALSE(cameras.hasCamera()) << each.name;
        EXPECT_EQ(cameras.createScanner(), nullptr) << each.name;
        EXPECT_TRUE(cameras.failure().startsWith(each.failure)) << each.name << ": " << cameras.failure().toStdString();
    }
}

} // namespace
} // namespace tavelin
