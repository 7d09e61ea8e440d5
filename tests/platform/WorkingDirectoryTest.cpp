/*
 * Checks how the program finds its settings and picks its working folder. XdgBaseFolder and
 * SiteFolderOf are tested as plain functions fed an environment of the test's own.
 * CWorkingDirectory is built from the programs' bin folder and such an environment. It finds an
 * installation under prefix/share and a site folder under prefix/etc. Choose answers the requested
 * folder, the current directory of a build tree, or a per-user folder that it creates with
 * owner-only modes and fills from the site and installation files. Choose writes chosen only on
 * success and otherwise fills error; folders that other users could write or that belong to
 * another user are refused.
 */
#include "platform/system/WorkingDirectory.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <string>

namespace {

using testsupport::CTempFolder;
using testsupport::PermissionBits;
using testsupport::ReadBytes;

// An environment of the test's own instead of the process's.
platform::Environment EnvironmentOf(std::map<std::string, std::string> variables) {
    // The map is moved into the lambda so the environment outlives the caller's map. An unset name
    // answers nullopt, which keeps it apart from a name set to an empty value.
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
}

struct BaseFolderCase {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* expected;
};

// Makes gtest print the case's name rather than its raw bytes.
void PrintTo(const BaseFolderCase& param, std::ostream* out) {
    *out << param.name;
}

class XdgBaseFolderTest : public testing::TestWithParam<BaseFolderCase> {};

TEST_P(XdgBaseFolderTest, TakesAnAbsoluteValueElseTheHomeFolder) {
    const auto& param = GetParam();
    EXPECT_EQ(
        platform::XdgBaseFolder(EnvironmentOf(param.variables), "XDG_DATA_HOME", ".local/share"),
        std::filesystem::path(param.expected));
}

// An empty or relative XDG_DATA_HOME falls back to HOME plus the default. For example,
// HOME=/home/u gives /home/u/.local/share. With no usable absolute HOME, the answer is an empty
// path.
INSTANTIATE_TEST_SUITE_P(
    Cases, XdgBaseFolderTest,
    testing::Values(
        BaseFolderCase{"Set", {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/data"},
        BaseFolderCase{"Unset", {{"HOME", "/home/u"}}, "/home/u/.local/share"},
        BaseFolderCase{
            "Empty", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share"},
        BaseFolderCase{
            "Relative", {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}}, "/home/u/.local/share"},
        BaseFolderCase{"NoHome", {}, ""}, BaseFolderCase{"RelativeHome", {{"HOME", "home/u"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct SiteFolderCase {
    const char* prefix;
    const char* expected;
};

TEST(SiteFolderOf, IsEtcForUsrAndBesideTheProgramsElsewhere) {
    // Both /usr and /usr/ map to /etc; any other prefix gets its own etc folder.
    for (const SiteFolderCase& param :
         {SiteFolderCase{"/usr", "/etc/vornclient"}, SiteFolderCase{"/usr/", "/etc/vornclient"},
          SiteFolderCase{"/usr/local", "/usr/local/etc/vornclient"},
          SiteFolderCase{"/home/u/.local", "/home/u/.local/etc/vornclient"}}) {
        EXPECT_EQ(platform::SiteFolderOf(param.prefix), std::filesystem::path(param.expected))
            << param.prefix;
    }
}

// A prefix with the programs' bin folder and, when installed, share/vornclient holding the
// settings document and one script.
class WorkingDirectoryTest : public testing::Test {
protected:
    // The script gets execute bits here, so the later 0700 check on its copy shows that the owner
    // keeps execute permission.
    void Install() {
        const auto share = m_root / "prefix" / "share" / "vornclient";
        std::filesystem::create_directories(share);
        testsupport::WriteBytes(share / "config.xml", kConfig);
        testsupport::WriteBytes(share / "ping-script.sh", kScript);
        std::filesystem::permissions(share / "ping-script.sh",
                                     std::filesystem::perms::owner_exec |
                                         std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
    }

    platform::CWorkingDirectory Places() const {
        // Only HOME is set, so the per-user folder falls under Home()/.local/share.
        return platform::CWorkingDirectory(Bin(), EnvironmentOf({{"HOME", Home()}}));
    }

    std::filesystem::path Bin() const { return m_root / "prefix" / "bin"; }
    std::string Home() const { return (m_root / "home").string(); }
    std::filesystem::path UserFolder() const {
        return m_root / "home" / ".local" / "share" / "vornclient";
    }

    static constexpr const char* kConfig = "<VORNClientConfig/>";
    static constexpr const char* kScript = "#!/bin/sh\nping \"$@\"\n";

    CTempFolder m_root;

    // Only the bin folder is always made. A test that skips Install looks like a build tree, with
    // no share folder.
    void SetUp() override { std::filesystem::create_directories(Bin()); }
};

TEST_F(WorkingDirectoryTest, BuildTreeWorksInTheCurrentDirectoryOrTheRequestedOne) {
    const platform::CWorkingDirectory places = Places();
    EXPECT_TRUE(places.Installation().empty());
    EXPECT_EQ(places.InstalledConfig(), Bin() / "config.xml");
    // The empty path stands for the current directory; both it and an absolute request come back
    // unchanged.
    for (const std::filesystem::path requested : {"", "/srv/client"}) {
        std::filesystem::path chosen = "unchanged";
        std::string error;
        ASSERT_TRUE(places.Choose(requested, chosen, error)) << error;
        EXPECT_EQ(chosen, requested);
    }
    // A build tree must not create anything under the home folder.
    EXPECT_FALSE(std::filesystem::exists(m_root / "home"));
}

TEST_F(WorkingDirectoryTest, InstallationFillsThePerUserFolderOnce) {
    Install();
    const platform::CWorkingDirectory places = Places();
    EXPECT_EQ(places.Installation(), m_root / "prefix" / "share" / "vornclient");
    EXPECT_EQ(places.InstalledConfig(), places.Installation() / "config.xml");
    std::filesystem::path chosen;
    std::string error;
    ASSERT_TRUE(places.Choose("", chosen, error)) << error;
    EXPECT_EQ(chosen, UserFolder());
    // Owner-only modes: 0700 for the folder and script, 0600 for the settings document.
    EXPECT_EQ(PermissionBits(chosen), 0700u);
    EXPECT_EQ(ReadBytes(chosen / "config.xml"), kConfig);
    EXPECT_EQ(PermissionBits(chosen / "config.xml"), 0600u);
    EXPECT_EQ(ReadBytes(chosen / "ping-script.sh"), kScript);
    EXPECT_EQ(PermissionBits(chosen / "ping-script.sh"), 0700u);
    // Only what the installation holds, and no temporary file.
    EXPECT_EQ(testsupport::Listing(chosen), "config.xml ping-script.sh");

    // The user's own document stays; a file the user lost comes back.
    testsupport::WriteBytes(chosen / "config.xml", "<VORNClientConfig><Log/></VORNClientConfig>");
    std::filesystem::remove(chosen / "ping-script.sh");
    // A second Choose copies only the missing script and leaves the edited document alone.
    ASSERT_TRUE(places.Choose("", chosen, error)) << error;
    EXPECT_EQ(ReadBytes(chosen / "config.xml"), "<VORNClientConfig><Log/></VORNClientConfig>");
    EXPECT_EQ(ReadBytes(chosen / "ping-script.sh"), kScript);
}

TEST_F(WorkingDirectoryTest, SiteFilesWinOverTheInstallationsOnes) {
    Install();
    const auto site = m_root / "prefix" / "etc" / "vornclient";
    std::filesystem::create_directories(site);
    testsupport::WriteBytes(site / "config.xml", "<VORNClientConfig><Server/></VORNClientConfig>");
    testsupport::WriteBytes(site / "ca.cer", "certificates");
    const platform::CWorkingDirectory places = Places();
    // The site's config.xml wins, and ca.cer, which exists only in the site folder, is copied as
    // well.
    EXPECT_EQ(places.InstalledConfig(), site / "config.xml");
    std::filesystem::path chosen;
    std::string error;
    ASSERT_TRUE(places.Choose("", chosen, error)) << error;
    EXPECT_EQ(ReadBytes(chosen / "config.xml"), "<VORNClientConfig><Server/></VORNClientConfig>");
    EXPECT_EQ(ReadBytes(chosen / "ca.cer"), "certificates");
    EXPECT_EQ(ReadBytes(chosen / "ping-script.sh"), kScript);
}

// Installed with --prefix ~/.local, the installation is where the per-user folder would be.
TEST_F(WorkingDirectoryTest, PerUserFolderIsNeverTheInstallation) {
    // With the prefix at home/.local, share under it is the same path as the per-user folder, so
    // Choose must pick a sibling folder.
    const auto prefix = m_root / "home" / ".local";
    const auto share = prefix / "share" / "vornclient";
    std::filesystem::create_directories(share);
    std::filesystem::create_directories(prefix / "bin");
    testsupport::WriteBytes(share / "config.xml", kConfig);
    const platform::CWorkingDirectory places(prefix / "bin", EnvironmentOf({{"HOME", Home()}}));
    EXPECT_EQ(places.Installation(), share);
    std::filesystem::path chosen;
    std::string error;
    ASSERT_TRUE(places.Choose("", chosen, error)) << error;
    EXPECT_EQ(chosen, prefix / "share" / "vornclient-user");
    EXPECT_EQ(PermissionBits(chosen), 0700u);
    EXPECT_EQ(ReadBytes(chosen / "config.xml"), kConfig);
    // Nothing is written into the installation itself.
    EXPECT_EQ(testsupport::Listing(share), "config.xml");
}

TEST_F(WorkingDirectoryTest, RequestedFolderWinsOverThePerUserOne) {
    Install();
    std::filesystem::path chosen;
    std::string error;
    ASSERT_TRUE(Places().Choose("/srv/client", chosen, error)) << error;
    EXPECT_EQ(chosen, "/srv/client");
    EXPECT_FALSE(std::filesystem::exists(m_root / "home"));
}

TEST_F(WorkingDirectoryTest, PerUserFolderThatCannotBeMadeIsAnError) {
    Install();
    // A file where the data folder should be stops even root.
    testsupport::WriteBytes(m_root / "home", "not a folder");
    std::filesystem::path chosen = "unchanged";
    std::string error;
    // Creating folders under a file fails, so error must name the home folder and chosen must stay
    // unchanged.
    EXPECT_FALSE(Places().Choose("", chosen, error));
    EXPECT_EQ(chosen, "unchanged");
    EXPECT_NE(error.find(Home()), std::string::npos) << error;

    const platform::CWorkingDirectory homeless(Bin(), EnvironmentOf({}));
    EXPECT_FALSE(homeless.Choose("", chosen, error));
    // With no HOME at all, error names the missing variable.
    EXPECT_NE(error.find("HOME"), std::string::npos) << error;
}

TEST_F(WorkingDirectoryTest, MissingParentsAreMadeForTheOwnerOnlyWhateverTheUmask) {
    Install();
    // With umask 0, folders made with default modes would be writable by all, so Choose must set
    // the modes itself.
    const mode_t previous = umask(0);
    std::filesystem::path chosen;
    std::string error;
    const bool chose = Places().Choose("", chosen, error);
    // Restored before any assertion, so a failing ASSERT cannot leave the process with umask 0.
    umask(previous);
    ASSERT_TRUE(chose) << error;
    for (const std::filesystem::path& folder :
         {m_root / "home", m_root / "home" / ".local", m_root / "home" / ".local" / "share",
          UserFolder()}) {
        EXPECT_EQ(PermissionBits(folder), 0700u) << folder;
    }
}

// A working folder that someone else could change, and why it is refused.
struct ForeignFolderCase {
    const char* name;
    mode_t mode;
    uid_t owner;     // 0: the user running the test
    gid_t group;     // 0: left as it is
    const char* why; // after "the working directory FOLDER"; %s stands for FOLDER
};

void PrintTo(const ForeignFolderCase& param, std::ostream* out) {
    *out << param.name;
}

class ForeignWorkingFolder : public WorkingDirectoryTest,
                             public testing::WithParamInterface<ForeignFolderCase> {
protected:
    // Gives folder the case's mode and owner; false when the test may not.
    bool Prepare(const std::filesystem::path& folder) const {
        const ForeignFolderCase& param = GetParam();
        // chown is tried only when the case changes the owner or group; a group of -1 leaves the
        // group as it is. When chown is refused, Prepare returns false and the test is skipped.
        if ((param.owner != 0 || param.group != 0) &&
            chown(folder.c_str(), param.owner != 0 ? param.owner : geteuid(),
                  param.group != 0 ? param.group : static_cast<gid_t>(-1)) != 0) {
            return false;
        }
        return chmod(folder.c_str(), param.mode) == 0;
    }
};

TEST_P(ForeignWorkingFolder, IsRefusedWithTheReason) {
    Install();
    const std::filesystem::path requested = m_root / "requested";
    std::filesystem::create_directories(requested);
    std::filesystem::create_directories(UserFolder());
    if (!Prepare(requested) || !Prepare(UserFolder())) {
        GTEST_SKIP() << "only root may give a folder to another user or group";
    }
    // Both the requested folder and the per-user folder (empty path) must be refused with the same
    // reason.
    for (const std::filesystem::path& asked : {requested, std::filesystem::path()}) {
        std::filesystem::path chosen = "unchanged";
        std::string error;
        EXPECT_FALSE(Places().Choose(asked, chosen, error)) << asked;
        EXPECT_EQ(chosen, "unchanged");
        const std::string refused = (asked.empty() ? UserFolder() : asked).string();
        std::string why = GetParam().why;
        // Only the first %s is replaced. For example, WritableByAll ends with "(chmod 700 FOLDER)"
        // where FOLDER is the refused path.
        if (const std::size_t at = why.find("%s"); at != std::string::npos) {
            why.replace(at, 2, refused);
        }
        EXPECT_EQ(error, "the working directory " + refused + why) << asked;
    }
    // Nothing was put into the refused per-user folder.
    EXPECT_EQ(testsupport::Listing(UserFolder()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignWorkingFolder,
    testing::Values(
        ForeignFolderCase{"WritableByAll", 0777, 0, 0,
                          " can be written by other users (mode 0777), who could put their own "
                          "settings and certificates there; make it yours alone (chmod 700 %s)"},
        ForeignFolderCase{"WritableBySharedGroup", 0770, 0, 1,
                          " can be written by other users (mode 0770), who could put their own "
                          "settings and certificates there; make it yours alone (chmod 700 %s)"},
        ForeignFolderCase{"OwnedByAnotherUser", 0700, 65534, 0,
                          " belongs to another user (uid 65534), who could change its settings "
                          "and certificates; use a folder of your own"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkingDirectoryTest, OwnFolderIsAccepted) {
    const std::filesystem::path requested = m_root / "requested";
    std::filesystem::create_directories(requested);
    // create_directories follows the umask, which could leave the folder group-writable (0775
    // under umask 002), so the mode is set to 0700 explicitly.
    ASSERT_EQ(chmod(requested.c_str(), 0700), 0);
    std::filesystem::path chosen;
    std::string error;
    EXPECT_TRUE(Places().Choose(requested, chosen, error)) << error;
    EXPECT_EQ(chosen, requested);
    // The current directory of a build tree is looked at too: the test's own is the user's.
    EXPECT_TRUE(Places().Choose("", chosen, error)) << error;
}

} // namespace
