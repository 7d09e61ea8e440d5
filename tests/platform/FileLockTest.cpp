/*
 * Tests CFileLock::Acquire with a zero wait. A missing lock file is made with mode 0600, a second
 * lock on the same file fails with EWOULDBLOCK, and links, folders and pipes in the lock file's
 * place are refused with EINVAL, nothing is made, and no call blocks.
 */
#include "platform/system/FileLock.h"

#include "tests/support/StuckPipe.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

using testsupport::CTempFolder;

// A zero wait makes every Acquire return at once, whether it succeeds or fails.
constexpr std::chrono::milliseconds kNoWait{0};

TEST(FileLock, MakesAMissingLockFileForItsOwnerOnly) {
    const CTempFolder folder;
    platform::CFileLock lock;
    ASSERT_TRUE(lock.Acquire(folder / "config.lock", kNoWait));
    EXPECT_EQ(testsupport::PermissionBits(folder / "config.lock"), 0600u);

    // A second CFileLock in the same process is refused, so the lock belongs to the object that
    // took it, not to the whole process.
    platform::CFileLock second;
    EXPECT_FALSE(second.Acquire(folder / "config.lock", kNoWait));
    EXPECT_EQ(errno, EWOULDBLOCK);
}

// Something other than a regular file in the lock file's place.
struct StandInCase {
    const char* name;
    std::function<void(const CTempFolder&)> make;
};

class FileLockStandIn : public testing::TestWithParam<StandInCase> {};

TEST_P(FileLockStandIn, IsRefusedAndNothingIsMade) {
    const CTempFolder folder;
    GetParam().make(folder);
    const std::string before = folder.Listing();
    platform::CFileLock lock;
    errno = 0;
    EXPECT_FALSE(lock.Acquire(folder / "config.lock", kNoWait));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(folder.Listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileLockStandIn,
    testing::Values(StandInCase{"DanglingLink",
                                [](const CTempFolder& folder) {
                                    // The link points at a name that does not exist; since nothing
                                    // may be made, Acquire must not create "planted" through it.
                                    std::filesystem::create_symlink(folder / "planted",
                                                                    folder / "config.lock");
                                }},
                    StandInCase{"LinkToAFile",
                                [](const CTempFolder& folder) {
                                    folder.Write("target", "");
                                    // A link is refused even when it leads to a regular file.
                                    std::filesystem::create_symlink("target",
                                                                    folder / "config.lock");
                                }},
                    StandInCase{"Folder",
                                [](const CTempFolder& folder) {
                                    std::filesystem::create_directory(folder / "config.lock");
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileLockPipe, IsRefusedWithoutWaiting) {
    const CTempFolder folder;
    testsupport::CStuckPipe pipe(folder / "config.lock");
    platform::CFileLock lock;
    // Opening a pipe with no writer could block, so the refusal must come before any wait.
    EXPECT_FALSE(lock.Acquire(folder / "config.lock", kNoWait));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(pipe.Rescued());
}

} // namespace
