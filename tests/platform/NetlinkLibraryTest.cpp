#include "platform/nettables/NetlinkLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(NetlinkLibrary, FindsEveryFunctionOfTheSystemsLibrary) {
    const platform::CNetlinkLibrary& library = platform::CNetlinkLibrary::Shared();
    ASSERT_TRUE(library.Loaded()) << library.Error();
    // One of libnl-3 and one of libnl-route, which brings libnl-3 with it.
    EXPECT_NE(library.Functions().nlSocketAlloc, nullptr);
    EXPECT_NE(library.Functions().rtnlNeighAdd, nullptr);
}

TEST(NetlinkLibrary, SaysWhyItCannotBeUsed) {
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"libvorn-absent-nl-route.so.200",
         "cannot load libnl: libvorn-absent-nl-route.so.200: cannot open shared object file"},
        {"libc.so.6", "cannot use libc.so.6: it has no nl_addr_build"},
    };
    for (const Case& c : cases) {
        const platform::CNetlinkLibrary library(c.name);
        EXPECT_FALSE(library.Loaded()) << c.name;
        EXPECT_EQ(library.Error().rfind(c.error, 0), 0U) << library.Error();
        EXPECT_EQ(library.Functions().nlSocketAlloc, nullptr) << c.name;
    }
}

} // namespace
