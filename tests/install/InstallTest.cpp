/*
 * Installs the build once per test suite into a temporary DESTDIR under the prefix /usr, then
 * checks the installed tree: each file and its mode, the systemd units' text, their security
 * exposure and verification, the desktop entry and the man pages. Other tests install again into
 * prefixes of their own, to show that a reinstall keeps edited settings and that the user's files
 * stay apart from the installation. The installed vornctl and vornclient are run with an emptied
 * environment to check which per-user folder they choose. Snapshots of the DESTDIR taken before
 * and after each run check that running the programs leaves the installation as it was. The suite
 * folder s_root is made in SetUpTestSuite, and Dest, Usr and Vornctl all depend on it existing.
 */
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::CTempFolder;
using testsupport::PermissionBits;
using testsupport::ProgramRun;
using testsupport::ReadBytes;
using testsupport::RunProgram;

// The bytes of a file, read in one piece (the programs are large).
std::string Contents(const fs::path& path) {
    // Opening at the end makes tellg the file's size, so the string is sized once and then filled
    // by a single read after seeking back to the start.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // good() turns false when the read got fewer bytes than the size taken earlier; the failure
    // names the path but does not stop the test, and the bytes are still returned.
    EXPECT_TRUE(file.good()) << path;
    return bytes;
}

// Every file and folder under root with its mode and, for a file, its bytes' hash: two
// snapshots compare equal only when nothing under root changed.
std::string Snapshot(const fs::path& root) {
    std::string snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        // lstat records a symbolic link's own mode and size, not its target's, so replacing a file
        // with a link changes the snapshot.
        lstat(entry.path().c_str(), &status);
        // One line per entry: the path relative to root, then st_mode in decimal (file type and
        // permission bits), then the size.
        snapshot += fs::relative(entry.path(), root).string() + " " +
                    std::to_string(status.st_mode) + " " + std::to_string(status.st_size);
        if (entry.is_regular_file()) {
            // directory_entry::is_regular_file follows links, so a link to a regular file is
            // hashed by its target's bytes.
            snapshot += " " + std::to_string(std::hash<std::string>()(Contents(entry.path())));
        }
        snapshot += "\n";
    }
    return snapshot;
}

// The build installed under /usr into a DESTDIR of the test's own, once for the suite.
class InstallTest : public testing::Test {
protected:
    // A fixture derived from InstallTest inherits this function, so gtest runs it again for each
    // such suite and each suite gets a fresh installation.
    static void SetUpTestSuite() {
        s_root = std::make_unique<CTempFolder>();
        // env sets DESTDIR for cmake alone; with --prefix /usr every file lands under dest/usr,
        // while the units and documents still name /usr.
        const ProgramRun install = RunProgram("/usr/bin/env",
                                              {"DESTDIR=" + Dest().string(), VORN_CMAKE_COMMAND,
                                               "--install", VORN_BUILD_TREE, "--prefix", "/usr"},
                                              "", s_root->Path());
        ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    }
    // Releasing the folder here ends the suite's installation; the helpers below must not be used
    // after this.
    static void TearDownTestSuite() { s_root.reset(); }

    // The DESTDIR of the suite's install.
    static fs::path Dest() { return s_root->Path() / "dest"; }
    // Where the prefix /usr ends up inside the DESTDIR.
    static fs::path Usr() { return Dest() / "usr"; }

    // Runs the installed vornctl with only the given environment (and PATH).
    static ProgramRun Vornctl(const std::vector<std::string>& environment,
                              const std::vector<std::string>& arguments) {
        // env -i empties the environment, so vornctl sees only PATH and the given variables. For
        // example, Vornctl({"HOME=/h"}, {"accounts"}) runs env -i PATH=/usr/bin:/bin HOME=/h
        // <dest>/usr/bin/vornctl accounts in the suite folder.
        std::vector<std::string> command = {"-i", "PATH=/usr/bin:/bin"};
        command.insert(command.end(), environment.begin(), environment.end());
        command.push_back((Usr() / "bin" / "vornctl").string());
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunProgram("/usr/bin/env", command, "", s_root->Path());
    }

    // inline lets the static member be defined inside the class; it is shared by every test of the
    // fixture and of its derived fixtures.
    static inline std::unique_ptr<CTempFolder> s_root;
};

// A path relative to Usr() and the permission bits expected on it.
struct InstalledFile {
    const char* path;
    mode_t mode;
};

TEST_F(InstallTest, InstallsEveryFileWithItsMode) {
    std::vector<InstalledFile> files = {
        {"bin/vornctl", 0755},
        {"share/vornclient/config.xml", 0644},
        {"share/vornclient/ping-script.sh", 0755},
        {"share/vornclient/tracert-script.sh", 0755},
        {"share/vornclient/nslookup-script.sh", 0755},
        {"share/man/man1/vornctl.1.gz", 0644},
        {"share/doc/vornclient/copyright", 0644},
        {"share/doc/vornclient/changelog.gz", 0644},
        {"lib/systemd/system/vornctl-guard.service", 0644},
        {"lib/systemd/user/vornctl-keep.service", 0644},
    };
    // VORN_DESKTOP_BUILT comes from the build; only a build with the desktop program installs
    // these four files.
    if (VORN_DESKTOP_BUILT) {
        files.insert(files.end(), {{"bin/vornclient", 0755},
                                   {"share/applications/vornclient.desktop", 0644},
                                   {"share/icons/hicolor/scalable/apps/vornclient.svg", 0644},
                                   {"share/man/man1/vornclient.1.gz", 0644}});
    }
    for (const InstalledFile& file : files) {
        SCOPED_TRACE(file.path);
        // ASSERT ends the test at the first missing file, so no mode is read from a path that is
        // not there; SCOPED_TRACE names that file.
        ASSERT_TRUE(fs::is_regular_file(Usr() / file.path));
        EXPECT_EQ(PermissionBits(Usr() / file.path), file.mode);
    }
    // The site's settings under /etc for the prefix /usr, as the package has them.
    EXPECT_EQ(ReadBytes(Dest() / "etc/vornclient/config.xml"),
              ReadBytes(Usr() / "share/vornclient/config.xml"));
    // 0644u is unsigned so that it compares with PermissionBits without a sign mismatch.
    EXPECT_EQ(PermissionBits(Dest() / "etc/vornclient/config.xml"), 0644u);
    // Nothing beside the programs in bin.
    EXPECT_EQ(testsupport::Listing(Usr() / "bin"),
              VORN_DESKTOP_BUILT ? "vornclient vornctl" : "vornctl");
}

TEST_F(InstallTest, UnitsNameTheInstalledProgramAndFiles) {
    const std::string unit = ReadBytes(Usr() / "lib/systemd/system/vornctl-guard.service");
    // The newlines on both sides make the ExecStart line match only as a whole line; %S is
    // systemd's specifier for the state directory.
    EXPECT_NE(unit.find("\nExecStart=/usr/bin/vornctl --workdir %S/vornclient-guard guard\n"),
              std::string::npos)
        << unit;
    // The spaces around each path make it match only as a whole word, not as part of a longer
    // path.
    EXPECT_NE(unit.find(" /usr/share/vornclient/config.xml "), std::string::npos) << unit;
    EXPECT_NE(unit.find(" /etc/vornclient/config.xml "), std::string::npos) << unit;
    // No "@VORN" left means every placeholder in the unit was replaced at install time.
    EXPECT_EQ(unit.find("@VORN"), std::string::npos) << unit;
    const std::string keep = ReadBytes(Usr() / "lib/systemd/user/vornctl-keep.service");
    EXPECT_NE(keep.find("\nExecStart=/usr/bin/vornctl keep\n"), std::string::npos) << keep;
    EXPECT_EQ(keep.find("@VORN"), std::string::npos) << keep;
}

// The guard runs as root's helper with a network capability, so its sandbox is held to
// systemd's "OK" rating: an exposure of 2.0 or less out of 10.
TEST_F(InstallTest, GuardUnitKeepsItsExposureLow) {
    // --offline=yes reads the unit file without asking a running manager. The threshold is on a
    // scale ten times the rating, so 20 stands for 2.0, and the exit code is non-zero when the
    // exposure is higher than that.
    const ProgramRun security =
        RunProgram("/usr/bin/env",
                   {"systemd-analyze", "security", "--offline=yes", "--threshold=20",
                    (Usr() / "lib/systemd/system/vornctl-guard.service").string()},
                   "", s_root->Path());
    EXPECT_EQ(security.exitCode, 0) << security.out << security.err;
}

// The keep service runs in every user's session, so its sandbox is held to systemd's
// "MEDIUM" rating or better: an exposure of 5.0 or less.
TEST_F(InstallTest, KeepUnitKeepsItsExposureMedium) {
    // In --user mode systemd-analyze looks for a runtime folder in XDG_RUNTIME_DIR, so it is
    // pointed at an empty folder that belongs to the suite.
    const fs::path runtime = s_root->Path() / "keep-runtime";
    fs::create_directories(runtime);
    // A threshold of 50 stands for an exposure of 5.0.
    const ProgramRun security =
        RunProgram("/usr/bin/env",
                   {"XDG_RUNTIME_DIR=" + runtime.string(), "systemd-analyze", "--user", "security",
                    "--offline=yes", "--threshold=50",
                    (Usr() / "lib/systemd/user/vornctl-keep.service").string()},
                   "", s_root->Path());
    EXPECT_EQ(security.exitCode, 0) << security.out << security.err;
}

// An administrator's edit of the site's settings outlives the next install.
TEST_F(InstallTest, ReinstallKeepsTheSiteSettings) {
    // A prefix of the test's own, with no DESTDIR, so the site settings are written under
    // prefix/etc, the path that both installs use.
    const CTempFolder prefix;
    const auto install = [&] {
        return RunProgram(VORN_CMAKE_COMMAND,
                          {"--install", VORN_BUILD_TREE, "--prefix", prefix.Path().string()}, "",
                          s_root->Path());
    };
    ASSERT_EQ(install().exitCode, 0);
    const fs::path site = prefix / "etc/vornclient/config.xml";
    ASSERT_TRUE(fs::is_regular_file(site));
    // Plays the part of an administrator's edit between the two installs.
    testsupport::WriteBytes(site,
                            "<VORNClientConfig><Server Host=\"127.0.0.1\"/></VORNClientConfig>");
    const ProgramRun again = install();
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    // The second install must have left the edited file byte for byte.
    EXPECT_EQ(ReadBytes(site), "<VORNClientConfig><Server Host=\"127.0.0.1\"/></VORNClientConfig>");
}

// dataHomeSet chooses whether XDG_DATA_HOME is given alongside HOME; name names the case.
struct UserFolderCase {
    const char* name;
    bool dataHomeSet;
};

// Lets gtest print a case by its name instead of as raw bytes.
void PrintTo(const UserFolderCase& param, std::ostream* out) {
    *out << param.name;
}

class InstalledVornctlTest : public InstallTest,
                             public testing::WithParamInterface<UserFolderCase> {};

TEST_P(InstalledVornctlTest, WorksInThePerUserFolderAndKeepsTheUsersFiles) {
    const CTempFolder user;
    std::vector<std::string> environment = {"HOME=" + (user / "home").string()};
    // Without XDG_DATA_HOME the expected folder is HOME/.local/share/vornclient; with it, the
    // folder is XDG_DATA_HOME/vornclient.
    fs::path folder = user / "home" / ".local" / "share" / "vornclient";
    if (GetParam().dataHomeSet) {
        environment.push_back("XDG_DATA_HOME=" + (user / "data").string());
        folder = user / "data" / "vornclient";
    }
    // Taken before vornctl runs, so any write into the installation shows up at the end of the
    // test.
    const std::string before = Snapshot(Dest());

    const ProgramRun accounts = Vornctl(environment, {"accounts"});
    ASSERT_EQ(accounts.exitCode, 0) << accounts.err;
    EXPECT_EQ(accounts.out, "automatic log-on: off, arrears prompt: on\n");
    // The installation has no certificates: the first run says where the site puts them
    // (under the DESTDIR, the prefix is not /usr itself).
    const fs::path site = Usr() / "etc/vornclient";
    // The warning on stderr is expected in full: the folder just made, and where the site's ca.cer
    // and config.xml are looked for.
    EXPECT_EQ(accounts.err, "vornctl: made " + folder.string() +
                                " without ca.cer: connecting needs the site's certificates in " +
                                (site / "ca.cer").string() +
                                " and its gateway server in the Server element of " +
                                (site / "config.xml").string() + " (see vornctl(1))\n");
    // The new folder must be 0700, so it is readable by its owner only.
    EXPECT_EQ(PermissionBits(folder), 0700u);
    // The first run seeds the per-user config.xml with a copy of the installed one.
    EXPECT_EQ(ReadBytes(folder / "config.xml"), ReadBytes(Usr() / "share/vornclient/config.xml"));
    for (const char* script : {"ping-script.sh", "tracert-script.sh", "nslookup-script.sh"}) {
        EXPECT_EQ(ReadBytes(folder / script), ReadBytes(Usr() / "share/vornclient" / script));
        // Each script is copied too and made 0700: executable, and closed to others.
        EXPECT_EQ(PermissionBits(folder / script), 0700u);
    }

    // The next start leaves the user's own document alone, and the report lands beside it.
    testsupport::WriteBytes(folder / "config.xml", "<VORNClientConfig><Log/></VORNClientConfig>");
    // The second run finds the folder already there and must not overwrite the user's changed
    // config.xml.
    const ProgramRun report = Vornctl(environment, {"report"});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    EXPECT_EQ(report.out, (folder / "nsr.txt").string() + "\n");
    // The ca.cer warning belongs only to the run that made the folder.
    EXPECT_EQ(report.err.find("ca.cer"), std::string::npos) << report.err;
    EXPECT_EQ(ReadBytes(folder / "config.xml"), "<VORNClientConfig><Log/></VORNClientConfig>");

    // Neither run changed anything in the installation.
    EXPECT_EQ(Snapshot(Dest()), before);
    // Only the one chosen folder was made in the user's area; for example, with XDG_DATA_HOME set,
    // no home folder appears at all.
    EXPECT_EQ(testsupport::Listing(user.Path()), GetParam().dataHomeSet ? "data" : "home");
}

// The name lambda gives the test names
// Cases/InstalledVornctlTest.WorksInThePerUserFolderAndKeepsTheUsersFiles/DataHomeSet and
// .../HomeOnly.
INSTANTIATE_TEST_SUITE_P(Cases, InstalledVornctlTest,
                         testing::Values(UserFolderCase{"DataHomeSet", true},
                                         UserFolderCase{"HomeOnly", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// workdirGiven chooses whether vornclient is started with --workdir pointing at a prepared folder.
struct WindowFolderCase {
    const char* name;
    bool workdirGiven;
};

void PrintTo(const WindowFolderCase& param, std::ostream* out) {
    *out << param.name;
}

class InstalledVornclientTest : public InstallTest,
                                public testing::WithParamInterface<WindowFolderCase> {};

// The desktop program seals its settings at start, so "config" tells which folder it chose.
TEST_P(InstalledVornclientTest, SealsItsSettingsInTheChosenFolder) {
    // Without the desktop program there is no vornclient to run, so both cases skip.
    if (!VORN_DESKTOP_BUILT) {
        GTEST_SKIP() << "built without the desktop program";
    }
    const CTempFolder user;
    const CTempFolder scratch;
    const fs::path dataHome = user / "data";
    fs::path folder = dataHome / "vornclient";
    // env -i again, with Qt's offscreen platform so no display is needed, and --instance-name
    // given a path inside scratch.
    std::vector<std::string> arguments = {"-i",
                                          "PATH=/usr/bin:/bin",
                                          "QT_QPA_PLATFORM=offscreen",
                                          "HOME=" + (user / "home").string(),
                                          "XDG_DATA_HOME=" + dataHome.string(),
                                          (Usr() / "bin" / "vornclient").string(),
                                          "--instance-name",
                                          (scratch / "socket").string()};
    // The chosen folder is made ahead of time and seeded with the installed config.xml before it
    // is passed with --workdir.
    if (GetParam().workdirGiven) {
        folder = user / "chosen";
        fs::create_directories(folder);
        fs::copy_file(Usr() / "share/vornclient/config.xml", folder / "config.xml");
        arguments.insert(arguments.end(), {"--workdir", folder.string()});
    }
    const std::string before = Snapshot(Dest());
    // stdout and stderr go to files in scratch, so stderr can be shown if the wait below runs out.
    const pid_t pid = testsupport::SpawnProgram("/usr/bin/env", arguments,
                                                {"", scratch / "out", scratch / "err"});
    ASSERT_GT(pid, 0);
    // The file "config" appearing shows which folder the program sealed its settings in; the wait
    // gives up after 30 seconds.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return fs::exists(folder / "config"); },
                                       std::chrono::seconds(30)))
        << testsupport::ReadFile(scratch / "err");
    // The program keeps running after start, so SIGTERM stops it.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const std::optional<int> status = testsupport::WaitForProgram(pid);
    ASSERT_TRUE(status.has_value());
    // A normal exit with status 0 after SIGTERM means the program handles the signal and exits in
    // an orderly way.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // With --workdir the program must not make the per-user data folder; without it, it makes that
    // folder.
    EXPECT_EQ(fs::exists(dataHome), !GetParam().workdirGiven);
    EXPECT_EQ(Snapshot(Dest()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstalledVornclientTest,
                         testing::Values(WindowFolderCase{"PerUserFolder", false},
                                         WindowFolderCase{"WorkdirGiven", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Installed with --prefix ~/.local, share/vornclient is the installation, so the user's files
// go beside it, and the next install leaves them alone.
TEST_F(InstallTest, InstallUnderTheHomeFolderKeepsTheUsersFilesApart) {
    // The prefix stands for ~/.local inside a temporary user folder, so
    // HOME/.local/share/vornclient is the installation itself.
    const CTempFolder user;
    const fs::path prefix = user / "home/.local";
    const auto install = [&] {
        return RunProgram(VORN_CMAKE_COMMAND,
                          {"--install", VORN_BUILD_TREE, "--prefix", prefix.string()}, "",
                          s_root->Path());
    };
    ASSERT_EQ(install().exitCode, 0);
    // Kept so the test can later show that the run and the files it made left the installation
    // alone.
    const std::string installed = Snapshot(prefix / "share/vornclient");

    // Only HOME is given, and the working folder is the user folder.
    const ProgramRun report =
        RunProgram("/usr/bin/env",
                   {"-i", "PATH=/usr/bin:/bin", "HOME=" + (user / "home").string(),
                    (prefix / "bin/vornctl").string(), "report"},
                   "", user.Path());
    ASSERT_EQ(report.exitCode, 0) << report.err;
    // The user's files go beside the installation in share/vornclient-user, not in
    // share/vornclient.
    const fs::path folder = prefix / "share/vornclient-user";
    EXPECT_EQ(report.out, (folder / "nsr.txt").string() + "\n");
    EXPECT_EQ(PermissionBits(folder), 0700u);
    EXPECT_EQ(Snapshot(prefix / "share/vornclient"), installed);

    // A user edit that the following reinstall must keep.
    testsupport::WriteBytes(folder / "config.xml", "<VORNClientConfig><Log/></VORNClientConfig>");
    ASSERT_EQ(install().exitCode, 0);
    EXPECT_EQ(ReadBytes(folder / "config.xml"), "<VORNClientConfig><Log/></VORNClientConfig>");
}

// With both HOME and --workdir given, the workdir is used and nothing is made in HOME.
TEST_F(InstallTest, WorkdirOptionWinsOverThePerUserFolder) {
    const CTempFolder user;
    const CTempFolder workdir;
    const ProgramRun accounts = Vornctl({"HOME=" + user.Path().string()},
                                        {"--workdir", workdir.Path().string(), "accounts"});
    EXPECT_EQ(accounts.exitCode, 0) << accounts.err;
    // An empty listing shows that the home folder was left empty.
    EXPECT_EQ(user.Listing(), "");
}

TEST_F(InstallTest, NoHomeFolderIsASettingsFailure) {
    // With neither HOME nor XDG_DATA_HOME there is no per-user folder, and vornctl fails with exit
    // code 1 and a message that names both variables.
    const ProgramRun accounts = Vornctl({}, {"accounts"});
    EXPECT_EQ(accounts.exitCode, 1);
    EXPECT_EQ(accounts.err,
              "vornctl: there is no home folder for the settings: set HOME or XDG_DATA_HOME\n");
}

TEST_F(InstallTest, DesktopEntryIsValid) {
    if (!VORN_DESKTOP_BUILT) {
        GTEST_SKIP() << "built without the desktop program";
    }
    const ProgramRun check = RunProgram(
        "/usr/bin/env",
        {"desktop-file-validate", (Usr() / "share/applications/vornclient.desktop").string()}, "",
        s_root->Path());
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // desktop-file-validate must print nothing at all, hints included, not merely exit with 0.
    EXPECT_EQ(check.out + check.err, "");
}

TEST_F(InstallTest, ManPagesRenderWithoutWarnings) {
    // Each page is paired with the header its rendering must start with.
    std::vector<std::pair<const char*, const char*>> pages = {{"vornctl", "VORNCTL(1)"}};
    if (VORN_DESKTOP_BUILT) {
        pages.emplace_back("vornclient", "VORNCLIENT(1)");
    }
    for (const auto& [name, title] : pages) {
        SCOPED_TRACE(name);
        // The C.UTF-8 locale and a width of 80 keep the rendering the same on any machine;
        // --warnings sends groff's warnings to stderr, and -l reads the given file instead of
        // searching the manual path.
        const ProgramRun man =
            RunProgram("/usr/bin/env",
                       {"LC_ALL=C.UTF-8", "MANWIDTH=80", "man", "--warnings", "-l",
                        (Usr() / "share/man/man1" / (std::string(name) + ".1.gz")).string()},
                       "", s_root->Path());
        EXPECT_EQ(man.exitCode, 0);
        EXPECT_EQ(man.err, "");
        EXPECT_TRUE(man.out.starts_with(title)) << man.out.substr(0, 200);
        // The rendered page has to carry the project's name and the version it was built with.
        EXPECT_NE(man.out.find("VORNClient " + std::string(VORN_PROJECT_VERSION)),
                  std::string::npos);
    }
}

// systemd checks that a unit's programs exist, so the units are checked in an installation
// whose prefix is real rather than under a DESTDIR.
TEST_F(InstallTest, EveryUnitPassesSystemdVerify) {
    // A real prefix with no DESTDIR, so the programs named in ExecStart exist where the units say
    // they are.
    const fs::path prefix = s_root->Path() / "prefix";
    const ProgramRun install =
        RunProgram(VORN_CMAKE_COMMAND, {"--install", VORN_BUILD_TREE, "--prefix", prefix.string()},
                   "", s_root->Path());
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    const fs::path runtime = s_root->Path() / "runtime";
    fs::create_directories(runtime);
    // Counting the units lets the test fail when neither folder holds any unit.
    int units = 0;
    for (const char* kind : {"system", "user"}) {
        const fs::path folder = prefix / "lib/systemd" / kind;
        // A kind of unit that was not installed is skipped rather than failed.
        if (!fs::exists(folder)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path());
            ++units;
            // ExecStart must point into this prefix's bin, which shows the unit was configured for
            // the prefix it was installed with.
            EXPECT_NE(ReadBytes(entry.path()).find("ExecStart=" + (prefix / "bin").string()),
                      std::string::npos);
            // --man=no: the man pages named in Documentation= are not the machine's own.
            const ProgramRun verify =
                RunProgram("/usr/bin/env",
                           {"XDG_RUNTIME_DIR=" + runtime.string(), "systemd-analyze",
                            std::string("--") + kind, "verify", "--man=no", entry.path().string()},
                           "", s_root->Path());
            EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
            // Any output, warnings included, fails the unit, not only a non-zero exit.
            EXPECT_EQ(verify.out + verify.err, "");
        }
    }
    EXPECT_GE(units, 1);
}

} // namespace
