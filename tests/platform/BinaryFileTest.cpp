/*
 * Tests the platform's binary file helpers. WriteFileAtomically must replace a file with the given
 * bytes and mode, fail with errno, and leave no other file behind, even when a file size limit
 * stops the write midway in a forked child. ReadFileUpTo must refuse folders, devices, links to
 * devices and pipes at once, with a given errno and without touching the caller's string.
 * RemoveLeftoverTemporaries must delete only the hidden temporary names tied to one file.
 */
#include "platform/system/BinaryFile.h"

#include "tests/support/StuckPipe.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

namespace {

using testsupport::CTempFolder;
using testsupport::PermissionBits;
using testsupport::ReadFile;

TEST(WriteFileAtomically, ReplacesTheFileWithItsModeAndLeavesNothingElse) {
    const CTempFolder folder;
    const auto path = folder.Write("imcache", "old contents");
    // The length 9 keeps the NUL and the bytes after it, showing the write is not cut at a NUL.
    ASSERT_TRUE(platform::WriteFileAtomically(path, std::string("new\0bytes", 9), 0600));
    EXPECT_EQ(ReadFile(path), std::string("new\0bytes", 9));
    EXPECT_EQ(PermissionBits(path), 0600u);
    // Only the target is left, so no temporary file remains beside it.
    EXPECT_EQ(folder.Listing(), "imcache");
}

TEST(WriteFileAtomically, FailsInAMissingFolderWithErrno) {
    const CTempFolder folder;
    // Cleared first, so the ENOENT checked below can only come from this call.
    errno = 0;
    EXPECT_FALSE(platform::WriteFileAtomically(folder / "no" / "config", "x", 0600));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(folder.Listing(), "");
}

// A write that the file size limit stops midway: the limit's signal either ends the
// process there, or is ignored and the write fails.
struct CutShortCase {
    const char* name;
    bool ignoreSignal;
};

class WriteCutShort : public testing::TestWithParam<CutShortCase> {};

TEST_P(WriteCutShort, KeepsTheOldFileAndLeavesNothingElse) {
    const CTempFolder folder;
    const auto path = folder.Write("config", "old contents");
    // The limits are set only in the child, so the test process itself is never limited or killed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With a core size of 0, a child killed by SIGXFSZ leaves no core file behind.
        const rlimit noCore{0, 0};
        // A 4096-byte file size limit, against a write of 1 << 20 bytes, forces the cut.
        const rlimit smallFiles{4096, 4096};
        // With the default action SIGXFSZ ends the child; with the signal ignored, the write fails
        // with EFBIG instead.
        std::signal(SIGXFSZ, GetParam().ignoreSignal ? SIG_IGN : SIG_DFL);
        if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &smallFiles) != 0) {
            _exit(2);
        }
        const bool written = platform::WriteFileAtomically(path, std::string(1 << 20, 'n'), 0600);
        // Exit codes: 0 means the write wrongly succeeded, 1 a failure with EFBIG, 2 the limits
        // could not be set, 3 any other failure. _exit keeps the child from running the parent's
        // exit handlers.
        _exit(written ? 0 : (errno == EFBIG ? 1 : 3));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (GetParam().ignoreSignal) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    }
    // Whichever way the write ends, the old file keeps its contents and no temporary is left
    // beside it.
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(folder.Listing(), "config");
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteCutShort,
                         testing::Values(CutShortCase{"Killed", false},
                                         CutShortCase{"Refused", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Reading only regular files -------------------------------------------------------------

struct NotRegularCase {
    const char* name;
    // make builds the path to read inside the folder; error is the errno that must follow.
    std::function<std::filesystem::path(const CTempFolder&)> make;
    int error;
};

class ReadNotRegular : public testing::TestWithParam<NotRegularCase> {};

TEST_P(ReadNotRegular, IsRefusedAtOnceAndLeavesTheContents) {
    const CTempFolder folder;
    const std::filesystem::path path = GetParam().make(folder);
    std::string contents = "untouched";
    errno = 0;
    // A refused read returns NotRegular and must leave contents exactly as it was.
    EXPECT_EQ(platform::ReadFileUpTo(path, 4096, contents), platform::ReadFileStatus::NotRegular);
    EXPECT_EQ(errno, GetParam().error);
    EXPECT_EQ(contents, "untouched");
}

TEST(ReadPipe, WithoutWriterIsNotWaitedFor) {
    const CTempFolder folder;
    // A named pipe with no writer at the file's path; the read must return rather than block on
    // it.
    testsupport::CStuckPipe pipe(folder / "config");
    std::string contents;
    EXPECT_EQ(platform::ReadFileUpTo(folder / "config", 4096, contents),
              platform::ReadFileStatus::NotRegular);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(pipe.Rescued());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNotRegular,
    testing::Values(NotRegularCase{"Folder",
                                   [](const CTempFolder& folder) {
                                       // A folder named like a certificate file is refused with
                                       // EISDIR.
                                       std::filesystem::create_directory(folder / "ca.cer");
                                       return folder / "ca.cer";
                                   },
                                   EISDIR},
                    NotRegularCase{
                        "Device",
                        [](const CTempFolder&) { return std::filesystem::path("/dev/null"); },
                        EINVAL},
                    NotRegularCase{"SymbolicLinkToADevice",
                                   [](const CTempFolder& folder) {
                                       // The link is followed and refused because of its target's
                                       // type, with EINVAL as for the device itself.
                                       std::filesystem::create_symlink("/dev/zero",
                                                                       folder / "imcache");
                                       return folder / "imcache";
                                   },
                                   EINVAL}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Temporary files left behind -------------------------------------------------------------

TEST(RemoveLeftoverTemporaries, RemovesOnlyTheHiddenTemporariesOfThatFile) {
    const CTempFolder folder;
    // The cases show that only a dot, the file's name, a dot and exactly six letters or digits are
    // removed: .config.Ab3xZ9 and .config.000000 go, while names of five or seven characters,
    // names with '-', names of another file, and names without the leading dot stay.
    for (const char* name :
         {".config.Ab3xZ9", ".config.000000", "config", ".config.Ab3xZ", ".config.Ab3xZ90",
          ".config.Ab-xZ9", ".imcache.Ab3xZ9", "config.Ab3xZ9", ".config.xml"}) {
        folder.Write(name, "x");
    }
    // The link .config.linkxx matches the pattern and is removed, but the folder .config.folder is
    // kept.
    std::filesystem::create_symlink("config", folder / ".config.linkxx");
    std::filesystem::create_directory(folder / ".config.folder");

    platform::RemoveLeftoverTemporaries(folder / "config");
    EXPECT_EQ(folder.Listing(), ".config.Ab-xZ9 .config.Ab3xZ .config.Ab3xZ90 .config.folder "
                                ".config.xml .imcache.Ab3xZ9 config config.Ab3xZ9");
    // Removing the link that pointed at config left config itself untouched.
    EXPECT_EQ(ReadFile(folder / "config"), "x");
}

} // namespace
