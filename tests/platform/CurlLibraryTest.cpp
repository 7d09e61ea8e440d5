/*
 * Tests that libcurl is loaded only when the first HTTP request is made, and that CCurlLibrary
 * reports why a library cannot be used. IsMapped searches /proc/self/maps for a mapped file name,
 * and a local site answers HttpGet so the library is seen before and after the request.
 */
#include "platform/netio/CurlLibrary.h"

#include "platform/netio/HttpGet.h"
#include "tests/support/GatewaydSite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Whether a shared library whose file name starts with prefix is mapped into this process.
bool IsMapped(const std::string& prefix) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The file name starts after the last '/'; lines without a path have no '/' and are
        // skipped.
        const std::string::size_type slash = line.rfind('/');
        // compare checks prefix.size() bytes at the file name's start, so "libcurl" also matches
        // versioned names like libcurl.so.4.
        if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0) {
            return true;
        }
    }
    return false;
}

TEST(CurlLibrary, IsLoadedByTheFirstRequestAndNotBefore) {
    // libc is mapped in this process, so a failure here means the maps file could not be read, not
    // that loading is lazy.
    ASSERT_TRUE(IsMapped("libc.so")) << "the maps cannot be read";
    testsupport::CGatewaydSite site;
    site.PublishAnnouncements("<notices/>");
    // Setting up the site alone must not have loaded libcurl.
    EXPECT_FALSE(IsMapped("libcurl"));

    platform::HttpResponse response;
    std::string error;
    // HttpGet takes the host, port, path and a byte limit of 4096 for the body.
    ASSERT_TRUE(
        platform::HttpGet("127.0.0.1", site.Port(), "/announce/vornmsg.xml", 4096, response, error))
        << error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "<notices/>");
    EXPECT_TRUE(IsMapped("libcurl"));
}

TEST(CurlLibrary, SaysWhyItCannotBeUsed) {
    struct Case {
        const char* name;
        const char* error;
    };
    // Each case names a library file and the text its error must begin with: a file that cannot be
    // opened, and a library that lacks curl_global_init.
    const Case cases[] = {
        {"libvorn-absent-curl.so.4",
         "cannot load libcurl: libvorn-absent-curl.so.4: cannot open shared object file"},
        {"libc.so.6", "cannot use libc.so.6: it has no curl_global_init"},
    };
    for (const Case& c : cases) {
        const platform::CCurlLibrary library(c.name);
        EXPECT_FALSE(library.Loaded()) << c.name;
        // rfind with position 0 can match only at the start, so this checks that Error() begins
        // with the expected text.
        EXPECT_EQ(library.Error().rfind(c.error, 0), 0U) << library.Error();
        // A library that failed to load provides no function pointers.
        EXPECT_EQ(library.Functions().easyInit, nullptr) << c.name;
    }
}

} // namespace
