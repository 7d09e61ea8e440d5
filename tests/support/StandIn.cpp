/*
 * Helps tests that replace commands with shell scripts: each script records its arguments, the
 * record is read once it is complete, and PATH is swapped for the life of a test.
 */
#include "tests/support/StandIn.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

namespace testsupport {

std::filesystem::path WriteStandIn(const CTempFolder& folder, const std::string& name,
                                   const std::string& record, std::string_view tail) {
    const std::string file = (folder / record).string();
    // Absolute programs only: a test may run it with a PATH of stand-ins.
    std::filesystem::path path =
        folder.Write(name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + file + ".part'\n/bin/mv '" +
                               file + ".part' '" + file + "'\n" + std::string(tail));
    EXPECT_EQ(chmod(path.c_str(), 0755), 0);
    return path;
}

std::string ReadWhenWritten(const std::filesystem::path& file) {
    // The script writes a .part file and renames it, so once the file exists its content is
    // complete.
    if (!WaitUntil([&] { return std::filesystem::exists(file); }, std::chrono::seconds(30))) {
        ADD_FAILURE() << file << " was not written";
        return {};
    }
    return ReadFile(file);
}

CPathForTest::CPathForTest(const std::string& path) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    if (const char* old = std::getenv("PATH"); old != nullptr) {
        // An unset PATH leaves m_old empty, and the destructor then sets PATH to that empty value.
        m_old = old;
    }
    setenv("PATH", path.c_str(), 1); // NOLINT(concurrency-mt-unsafe)
}

CPathForTest::~CPathForTest() {
    setenv("PATH", m_old.c_str(), 1); // NOLINT(concurrency-mt-unsafe)
}

} // namespace testsupport
