/*
 * Loads libmpv and libavutil at run time and checks the outcome, both directly through MpvLibrary
 * and through MpvLibraryLoad, which loads once and shares the result between waiting threads. A
 * failed load still yields a library object, which is not loaded and carries the reason as text.
 * The tests use that text to tell which file or function was at fault.
 */
#include "platform/mpv/mpv_library.h"

#include <array>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(MpvLibraryTest, TheInstalledLibraryLoadsWithEveryFunction)
{
    const auto library = MpvLibrary::load();
    ASSERT_TRUE(library->isLoaded()) << library->failure().toStdString();
    // The table holds nothing but function pointers, each resolved.
    std::array<void (*)(), sizeof(MpvFunctions) / sizeof(void (*)())> entries{};
    static_assert(sizeof(entries) == sizeof(MpvFunctions));
    // Copying the bytes lets the test walk the table without naming its members. The static_assert
    // above guarantees that the array covers the whole struct, so a function added later is
    // checked too.
    std::memcpy(entries.data(), &library->functions(), sizeof(MpvFunctions));
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_NE(entries[i], nullptr) << "function " << i;
    // The upper 16 bits hold the major version. A differing minor version is accepted.
    EXPECT_EQ(library->functions().client_api_version() >> 16, MPV_CLIENT_API_VERSION >> 16);
    EXPECT_STREQ(library->functions().error_string(MPV_ERROR_SUCCESS), "success");
}

TEST(MpvLibraryTest, ALibraryThatCannotBeUsedSaysWhy)
{
    // The default names are the installed libraries. Each case below replaces one of them, so the
    // failure can come from that one alone.
    const MpvLibraryFiles installed;
    const struct {
        const char* name;
        MpvLibraryFiles files;
        QString failure;
    } cases[] = {
        {"missing libmpv", {u"libmpv-missing.so.2"_qs, installed.avutil}, u"libmpv-missing.so.2 could not be loaded: "_qs},
        {"libmpv lacking a function", {QString::fromUtf8(MPV_LACKING_A_FUNCTION), installed.avutil},
            QString::fromUtf8(MPV_LACKING_A_FUNCTION) + u" lacks mpv_initialize"_qs},
        {"missing libavutil", {installed.mpv, u"libavutil-missing.so.57"_qs}, u"libavutil-missing.so.57 could not be loaded: "_qs},
    };
    for (const auto& each : cases) {
        const auto library = MpvLibrary::load(each.files);
        EXPECT_FALSE(library->isLoaded()) << each.name;
        EXPECT_TRUE(library->failure().startsWith(each.failure)) << each.name << ": " << library->failure().toStdString();
    }
}

TEST(MpvLibraryTest, AWaitEndsWithTheLoadItWaitedFor)
{
    MpvLibraryLoad load(MpvLibraryFiles{QString::fromUtf8(MPV_SLOW_TO_LOAD), {}});
    load.start();
    // Waits made while the library is still being loaded, from two threads.
    std::shared_ptr<const MpvLibrary> elsewhere;
    // This thread writes elsewhere, so it must be joined before the pointer is read.
    std::thread other([&] { elsewhere = load.wait(); });
    const auto here = load.wait();
    other.join();
    ASSERT_NE(here, nullptr);
    // The same object, not merely an equal one: both waits were served by one load.
    EXPECT_EQ(here, elsewhere);
    EXPECT_TRUE(here->failure().endsWith(u" lacks mpv_initialize"_qs)) << here->failure().toStdString();
}

TEST(MpvLibraryTest, TheEndOfTheRunWaitsForALoadUnderWayAndStartsNone)
{
    MpvLibraryLoad never(MpvLibraryFiles{QString::fromUtf8(MPV_SLOW_TO_LOAD), {}});
    // Without start() there is nothing to wait for. Null shows that asking for the end did not
    // begin a load.
    EXPECT_EQ(never.endStartedLoad(), nullptr);

    MpvLibraryLoad started(MpvLibraryFiles{QString::fromUtf8(MPV_SLOW_TO_LOAD), {}});
    started.start();
    const auto library = started.endStartedLoad();
    ASSERT_NE(library, nullptr);
    // The reason is already filled in, so the call returned after the load had run to its end.
    EXPECT_TRUE(library->failure().endsWith(u" lacks mpv_initialize"_qs)) << library->failure().toStdString();
}

TEST(MpvLibraryTest, AWaitStartsALoadNobodyStarted)
{
    MpvLibraryLoad load;
    // No start() comes first; wait() has to begin the load itself, here with the default file
    // names.
    const auto library = load.wait();
    EXPECT_TRUE(library->isLoaded()) << library->failure().toStdString();
}

} // namespace
} // namespace tavelin
