/*
 * Checks CSdBusLibrary, which loads the sd-bus library at run time and looks up its functions.
 * Shared() gives one instance loaded from the system library. Constructing it with a file name
 * tries that file instead and records why it failed.
 */
#include "platform/session/SdBusLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(SdBusLibrary, FindsEveryFunctionOfTheSystemsLibrary) {
    const platform::CSdBusLibrary& library = platform::CSdBusLibrary::Shared();
    ASSERT_TRUE(library.Loaded()) << library.Error();
    EXPECT_NE(library.Functions().openSystem, nullptr);
    EXPECT_NE(library.Functions().flushCloseUnref, nullptr);
}

TEST(SdBusLibrary, SaysWhyItCannotBeUsed) {
    struct Case {
        const char* name;
        const char* error;
    };
    // One file that does not exist, and one library that loads but lacks the needed function.
    const Case cases[] = {
        {"libvorn-absent-systemd.so.0",
         "cannot load libsystemd: libvorn-absent-systemd.so.0: cannot open shared object file"},
        {"libc.so.6", "cannot use libc.so.6: it has no sd_bus_open_system"},
    };
    for (const Case& c : cases) {
        const platform::CSdBusLibrary library(c.name);
        EXPECT_FALSE(library.Loaded()) << c.name;
        // rfind at position 0 checks only that the message starts with the expected text, so the
        // loader may add further detail after it.
        EXPECT_EQ(library.Error().rfind(c.error, 0), 0U) << library.Error();
        EXPECT_EQ(library.Functions().openSystem, nullptr) << c.name;
    }
}

} // namespace
