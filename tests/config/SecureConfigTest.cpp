/*
 * Tests CVORNXMLSecureConfig, a settings store that keeps its document sealed in a file named
 * "config". It makes that file from a plain "config.xml" when Open finds no usable "config". Open
 * loads or converts, and Save seals the store's document and puts it in place by rename under
 * "config.lock". Both record a Problem text when they refuse. The tests build folders of real
 * files, then check the folder listing, the bytes, inode and permission bits of "config", and what
 * a fresh store reads back. With several stores on one folder, each Save is expected to merge its
 * own changes into what another store has saved.
 */
#include "config/VORNXMLSecureConfig.h"
#include "platform/protect/ProtectData.h"
#include "platform/system/FileLock.h"
#include "platform/system/FileMachineIdentity.h"
#include "tests/support/StuckPipe.h"
#include "tests/support/TempFolder.h"
#include "tests/support/fakes/FixedMachineIdentity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <ostream>

namespace {

using config::CVORNXMLSecureConfig;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

const platform::CFixedMachineIdentity kThisMachine("3d1219c7c4c5404aaa1f6d2a48adfda4");
const platform::CFixedMachineIdentity kOtherMachine("0123456789abcdef0123456789abcdef");

std::string Doc(std::string_view inner) {
    return "<VORNClientConfig>" + std::string(inner) + "</VORNClientConfig>";
}

// The installed and saved documents differ in HBSCam, so Campus tells which one a store has read.
// kSavedDoc ends in one NUL, as the text Save seals does.
const std::string kInstalledDoc =
    "<?xml version=\"1.0\" encoding=\"GBK\"?>\n" +
    Doc(R"(<Style ConPrompt="true" AutoLogon="false"/><Log/><HBSCam>plain.example:1</HBSCam>)") +
    "\n";
const std::string kSavedDoc =
    Doc(R"(<Style ConPrompt="false" AutoLogon="true"/><Log><UserInfo Username="bob" )"
        R"(Access="overall"/></Log><HBSCam>sealed.example:2</HBSCam>)") +
    std::string(1, '\0');

std::string SealedOn(const platform::CMachineIdentity& machine, std::string_view text) {
    std::string sealed;
    std::string error;
    EXPECT_TRUE(config::ProtectData(machine, text, sealed, &error)) << error;
    return sealed;
}

std::string Unsealed(std::string_view sealed) {
    std::string text;
    std::string error;
    EXPECT_TRUE(config::UnprotectData(kThisMachine, sealed, text, error)) << error;
    return text;
}

// The cases below expect an empty string when the store has loaded nothing.
std::string Campus(CVORNXMLSecureConfig& store) {
    config::HBSText campus;
    store.GetHBSCam(campus);
    return std::string(campus.View());
}

// A document of exactly size bytes.
std::string DocOfSize(std::size_t size) {
    // The shell is the document with an empty HBSInt, and the x's fill it out to size bytes, so
    // size must be at least the shell's length. For example, the shell is 18 + 17 + 19 = 54 bytes,
    // so size 1000 gives 946 x's.
    const std::string shell = Doc("<HBSInt></HBSInt>");
    return Doc("<HBSInt>" + std::string(size - shell.size(), 'x') + "</HBSInt>");
}

// Sets the process's umask for the length of a test.
class CUmask {
public:
    // umask returns the mask it replaces, and the destructor puts that mask back. Copying is
    // deleted so the old mask is restored only once.
    explicit CUmask(mode_t mask) : m_old(umask(mask)) {}
    ~CUmask() { umask(m_old); }
    CUmask(const CUmask&) = delete;
    CUmask& operator=(const CUmask&) = delete;

private:
    mode_t m_old;
};

// --- What Open makes of the files it finds ------------------------------------------------

enum class SealedFile { None, Valid, OtherMachine, Empty, Damaged, Truncated };
// Installed means Open converted config.xml into a new "config". Unchanged means the folder is as
// it was before Open.
enum class Outcome { Unchanged, Installed };

struct FileStateCase {
    const char* name;
    SealedFile config;
    bool plain;
    bool opens;
    const char* campus;  // what the store reads after Open
    Outcome outcome;     // what "config" holds after Open
    const char* problem; // what the store says when Open fails
};

// gtest prints the parameter through this, so a failing case shows by its name.
void PrintTo(const FileStateCase& fileState, std::ostream* out) {
    *out << fileState.name;
}

class OpenFileStates : public testing::TestWithParam<FileStateCase> {};

constexpr const char* kForeign =
    "\"config\" cannot be read: it was sealed on another machine, or it has been damaged; to "
    "start afresh, move it away";
constexpr const char* kNoSettings =
    "there are no settings here: neither \"config\" nor \"config.xml\"";

TEST_P(OpenFileStates, LoadOrConvertAsTheFilesAllow) {
    const FileStateCase& fileState = GetParam();
    testsupport::CTempFolder folder;
    if (fileState.plain) {
        WriteBytes(folder / "config.xml", kInstalledDoc);
    }
    std::string before;
    switch (fileState.config) {
    case SealedFile::None:
        break;
    case SealedFile::Valid:
        before = SealedOn(kThisMachine, kSavedDoc);
        break;
    case SealedFile::OtherMachine:
        before = SealedOn(kOtherMachine, kSavedDoc);
        break;
    case SealedFile::Empty:
        break;
    case SealedFile::Damaged:
        before = SealedOn(kThisMachine, kSavedDoc);
        // Flips one bit in the middle of the block.
        before[before.size() / 2] ^= 0x20;
        break;
    case SealedFile::Truncated:
        // 20 bytes is shorter than the header. The case below expects this to be reported as not a
        // sealed settings file, rather than as foreign.
        before = SealedOn(kThisMachine, kSavedDoc).substr(0, 20);
        break;
    }
    if (fileState.config != SealedFile::None) {
        WriteBytes(folder / "config", before);
    }
    // The listing is taken before Open so an unchanged folder can be compared name for name.
    const std::string listing = folder.Listing();

    CVORNXMLSecureConfig store(folder.Path(), kThisMachine);
    EXPECT_EQ(store.Open(), fileState.opens);
    EXPECT_EQ(Campus(store), fileState.campus);
    EXPECT_EQ(store.Problem(), fileState.problem);
    // FoundNoSettings should hold exactly for the cases whose problem is kNoSettings, the only
    // text that starts with "there".
    EXPECT_EQ(store.FoundNoSettings(), std::string_view(fileState.problem).starts_with("there"));

    // Only a conversion takes the lock, and so leaves the lock file.
    EXPECT_EQ(folder.Listing(),
              fileState.outcome == Outcome::Installed ? "config config.lock config.xml" : listing);
    // A conversion seals config.xml's bytes unchanged and makes the file owner-only. config.xml
    // itself is checked below to stay as it was in every case.
    if (fileState.outcome == Outcome::Installed) {
        EXPECT_EQ(Unsealed(ReadBytes(folder / "config")), kInstalledDoc);
        EXPECT_EQ(testsupport::PermissionBits(folder / "config"), 0600u);
    } else if (fileState.config != SealedFile::None) {
        EXPECT_EQ(ReadBytes(folder / "config"), before);
    }
    if (fileState.plain) {
        EXPECT_EQ(ReadBytes(folder / "config.xml"), kInstalledDoc);
    }
}

// A valid "config" wins over config.xml. One sealed elsewhere, damaged or truncated makes Open
// fail even when config.xml is present.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenFileStates,
    testing::Values(
        FileStateCase{"only_config_xml", SealedFile::None, true, true, "plain.example:1",
                      Outcome::Installed, ""},
        FileStateCase{"valid_config", SealedFile::Valid, true, true, "sealed.example:2",
                      Outcome::Unchanged, ""},
        FileStateCase{"valid_config_alone", SealedFile::Valid, false, true, "sealed.example:2",
                      Outcome::Unchanged, ""},
        // A "config" that cannot be read still holds the saved accounts: never replaced.
        FileStateCase{"other_machine_with_config_xml", SealedFile::OtherMachine, true, false, "",
                      Outcome::Unchanged, kForeign},
        FileStateCase{"other_machine_alone", SealedFile::OtherMachine, false, false, "",
                      Outcome::Unchanged, kForeign},
        FileStateCase{"damaged_with_config_xml", SealedFile::Damaged, true, false, "",
                      Outcome::Unchanged, kForeign},
        FileStateCase{
            "truncated_with_config_xml", SealedFile::Truncated, true, false, "", Outcome::Unchanged,
            "\"config\" cannot be read: it is damaged (it is not a sealed settings file); to "
            "start afresh, move it away"},
        // An empty file holds nothing to lose.
        FileStateCase{"empty_with_config_xml", SealedFile::Empty, true, true, "plain.example:1",
                      Outcome::Installed, ""},
        FileStateCase{"empty_alone", SealedFile::Empty, false, false, "", Outcome::Unchanged,
                      kNoSettings},
        FileStateCase{"neither", SealedFile::None, false, false, "", Outcome::Unchanged,
                      kNoSettings}),
    [](const testing::TestParamInfo<FileStateCase>& info) { return info.param.name; });

// After converting, the sealed store serialises the same text as a plain CVORNXMLConfig that loads
// config.xml directly.
TEST(OpenFileStates, ReadsTheSameValuesAsTheInstalledDocument) {
    testsupport::CTempFolder folder;
    WriteBytes(folder / "config.xml", kInstalledDoc);
    CVORNXMLSecureConfig sealed(folder.Path(), kThisMachine);
    ASSERT_TRUE(sealed.Open());
    config::CVORNXMLConfig plain(folder.Path());
    ASSERT_TRUE(plain.Load());
    std::string sealedText;
    std::string plainText;
    ASSERT_TRUE(sealed.GetXml(sealedText));
    ASSERT_TRUE(plain.GetXml(plainText));
    EXPECT_EQ(sealedText, plainText);
}

TEST(OpenFileStates, MachineWithoutIdentitySaysHowToGiveItOne) {
    testsupport::CTempFolder folder;
    WriteBytes(folder / "config.xml", kInstalledDoc);
    std::filesystem::create_directory(folder / "etc");
    // Only an etc folder without machine-id is given, so the identity cannot be read and the
    // message names that one path.
    const platform::CFileMachineIdentity noIdentity({folder / "etc" / "machine-id"});
    CVORNXMLSecureConfig store(folder.Path(), noIdentity);
    EXPECT_FALSE(store.Open());
    EXPECT_EQ(store.Problem(),
              "the settings cannot be sealed: this machine has no identity (none in " +
                  (folder / "etc" / "machine-id").string() +
                  "); give it one with systemd-machine-id-setup, or "
                  "dbus-uuidgen --ensure");
    // The lock is taken for the conversion and its file stays, but no "config" is written.
    EXPECT_EQ(folder.Listing(), "config.lock config.xml etc");
}

TEST(OpenFileStates, EmptyFolderIsTheCurrentDirectory) {
    testsupport::CTempFolder folder;
    WriteBytes(folder / "config.xml", kInstalledDoc);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    // An empty path means the current directory. The directory is changed only around Open and put
    // back before any check.
    CVORNXMLSecureConfig store({}, kThisMachine);
    const bool opened = store.Open();
    std::filesystem::current_path(previous);
    EXPECT_TRUE(opened);
    EXPECT_EQ(folder.Listing(), "config config.lock config.xml");
}

// --- Save -----------------------------------------------------------------------------------

class SecureSave : public testing::Test {
protected:
    // Opening converts config.xml, so each test starts with config, config.lock and config.xml,
    // and a store holding kInstalledDoc.
    void SetUp() override {
        WriteBytes(m_folder / "config.xml", kInstalledDoc);
        ASSERT_TRUE(m_store.Open());
    }

    testsupport::CTempFolder m_folder;
    // Declared after m_folder, so the folder exists and its path is known when the store is built.
    CVORNXMLSecureConfig m_store{m_folder.Path(), kThisMachine};
};

config::UserInfo Bob() {
    config::UserInfo bob;
    EXPECT_TRUE(bob.username.Assign("bob"));
    EXPECT_TRUE(bob.password.Assign("secret"));
    // With savePassword set, the password is kept, which lets tests find "secret" in the sealed
    // text.
    bob.savePassword = true;
    bob.access = config::ACCESS_OVERALL;
    return bob;
}

TEST_F(SecureSave, SealsTheDocumentAndOneNul) {
    ASSERT_TRUE(m_store.AddUser(Bob()));
    ASSERT_TRUE(m_store.SetDefaultUser("bob"));
    ASSERT_TRUE(m_store.Save());
    std::string text;
    ASSERT_TRUE(m_store.GetXml(text));
    // The sealed bytes are GetXml's text followed by a single NUL.
    EXPECT_EQ(Unsealed(ReadBytes(m_folder / "config")), text + std::string(1, '\0'));

    CVORNXMLSecureConfig reopened(m_folder.Path(), kThisMachine);
    ASSERT_TRUE(reopened.Open());
    std::array<config::UserInfo, 10> users;
    std::size_t count = 0;
    ASSERT_TRUE(reopened.GetUserList(users, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(users[0].password.View(), "secret");
    config::UserText name;
    ASSERT_TRUE(reopened.GetDefaultUser(name));
    EXPECT_EQ(name.View(), "bob");
}

TEST_F(SecureSave, ReplacesConfigByRenameNotInPlace) {
    // A second name for the old file shows whether its bytes were rewritten.
    std::filesystem::create_hard_link(m_folder / "config", m_folder / "config.before");
    // If Save wrote config in place, config.before would show the new bytes. A rename gives config
    // a new inode and leaves kInstalledDoc under the old one.
    const ino_t oldInode = testsupport::Inode(m_folder / "config");
    ASSERT_TRUE(m_store.AddUser(Bob()));
    ASSERT_TRUE(m_store.Save());

    EXPECT_NE(testsupport::Inode(m_folder / "config"), oldInode);
    EXPECT_EQ(Unsealed(ReadBytes(m_folder / "config.before")), kInstalledDoc);
    EXPECT_NE(Unsealed(ReadBytes(m_folder / "config")).find("secret"), std::string::npos);
    // No temporary file is left beside the new config.
    EXPECT_EQ(m_folder.Listing(), "config config.before config.lock config.xml");
}

TEST_F(SecureSave, MakesConfigOwnerOnlyWhateverTheUmaskAndOldMode) {
    // With umask 0 a new file gets exactly the mode requested, and the old config is made
    // world-readable. So 0600 must come from Save itself, both when it replaces config and when it
    // creates it.
    const CUmask open(0);
    ASSERT_EQ(chmod((m_folder / "config").c_str(), 0644), 0);
    ASSERT_TRUE(m_store.Save());
    EXPECT_EQ(testsupport::PermissionBits(m_folder / "config"), 0600u);

    std::filesystem::remove(m_folder / "config");
    ASSERT_TRUE(m_store.Save());
    EXPECT_EQ(testsupport::PermissionBits(m_folder / "config"), 0600u);
}

TEST_F(SecureSave, ThatCannotReplaceLeavesNoTemporaryFile) {
    std::filesystem::remove(m_folder / "config");
    // A folder named config makes the replacing step fail.
    std::filesystem::create_directory(m_folder / "config");
    EXPECT_FALSE(m_store.Save());
    EXPECT_EQ(m_store.GetLastError(), "Error Number:21\n"); // EISDIR
    EXPECT_EQ(m_folder.Listing(), "config config.lock config.xml");
}

TEST_F(SecureSave, OfNothingLoadedKeepsConfig) {
    const std::string before = ReadBytes(m_folder / "config");
    CVORNXMLSecureConfig unopened(m_folder.Path(), kThisMachine);
    // A store that never opened has no document to save, and the config on disk stays as it was.
    EXPECT_FALSE(unopened.Save());
    EXPECT_EQ(ReadBytes(m_folder / "config"), before);
}

// A document that Load could not take back (unsealed limit) or that ProtectData cannot
// seal (sealed limit).
class SecureSaveTooLarge : public SecureSave, public testing::WithParamInterface<std::size_t> {};

TEST_P(SecureSaveTooLarge, FailsAndLeavesThePreviousConfigReadable) {
    const std::string before = ReadBytes(m_folder / "config");
    // LoadXml takes each of these sizes into memory and only Save refuses them. The config on disk
    // still opens to the installed document.
    ASSERT_TRUE(m_store.LoadXml(DocOfSize(GetParam())));
    EXPECT_FALSE(m_store.Save());
    EXPECT_EQ(m_store.GetLastError(), "protected data is too large");
    EXPECT_EQ(ReadBytes(m_folder / "config"), before);

    CVORNXMLSecureConfig reopened(m_folder.Path(), kThisMachine);
    ASSERT_TRUE(reopened.Load());
    EXPECT_EQ(Campus(reopened), "plain.example:1");
}

// One size past the unsealed limit, one at the sealed limit and one at twice it.
INSTANTIATE_TEST_SUITE_P(Sizes, SecureSaveTooLarge,
                         testing::Values(config::kUnprotectedDataLimit + 1000,
                                         config::kProtectedDataLimit,
                                         config::kProtectedDataLimit * 2));

TEST_F(SecureSave, TakesTheLargestDocumentThatLoadCanReadBack) {
    // The serialised text of a document grows byte for byte with its content.
    ASSERT_TRUE(m_store.LoadXml(DocOfSize(1000)));
    std::string text;
    ASSERT_TRUE(m_store.GetXml(text));
    // Say a 1000-byte document serialises to 1000 + k bytes. Then a document of 1000 + (limit - 2
    // - (1000 + k)) bytes serialises to limit - 2 bytes. With the NUL, Save seals limit - 1, the
    // most UnprotectData gives back.
    const std::size_t largest = 1000 + (config::kUnprotectedDataLimit - 2 - text.size());

    ASSERT_TRUE(m_store.LoadXml(DocOfSize(largest)));
    ASSERT_TRUE(m_store.GetXml(text));
    ASSERT_EQ(text.size() + 1, config::kUnprotectedDataLimit - 1);
    ASSERT_TRUE(m_store.Save());
    CVORNXMLSecureConfig reopened(m_folder.Path(), kThisMachine);
    EXPECT_TRUE(reopened.Load());

    ASSERT_TRUE(m_store.LoadXml(DocOfSize(largest + 1)));
    // One byte more reaches the unsealed limit, and Save refuses it.
    EXPECT_FALSE(m_store.Save());
}

// --- Several stores on one folder ---------------------------------------------------------

std::vector<std::string> SavedNames(const std::filesystem::path& folder) {
    // Reads what is on disk through a fresh store and gives the account names in stored order.
    CVORNXMLSecureConfig store(folder, kThisMachine);
    EXPECT_TRUE(store.Open()) << store.Problem();
    std::array<config::UserInfo, 10> users;
    std::size_t count = 0;
    EXPECT_TRUE(store.GetUserList(users, count));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        names.emplace_back(users[i].username.View());
    }
    return names;
}

config::UserInfo Named(std::string_view name) {
    // Bob's password and access under another name.
    config::UserInfo user = Bob();
    EXPECT_TRUE(user.username.Assign(name));
    return user;
}

TEST_F(SecureSave, OfTwoStoresKeepsTheChangesOfBoth) {
    CVORNXMLSecureConfig other(m_folder.Path(), kThisMachine);
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(m_store.AddUser(Named("ann")));
    ASSERT_TRUE(other.AddUser(Named("bea")));
    ASSERT_TRUE(other.SetDefaultUser("bea"));
    // m_store saves first. other, opened before that, must not drop ann when it saves bea, so the
    // saved list holds both in that order.
    ASSERT_TRUE(m_store.Save());
    ASSERT_TRUE(other.Save());
    EXPECT_EQ(SavedNames(m_folder.Path()), (std::vector<std::string>{"ann", "bea"}));

    // A store that deleted everything is not undone by one that only added an account.
    ASSERT_TRUE(m_store.DeleteAllUsers());
    // The deletion is saved. other's later save adds cid but does not bring ann and bea back.
    ASSERT_TRUE(m_store.Save());
    ASSERT_TRUE(other.AddUser(Named("cid")));
    ASSERT_TRUE(other.Save());
    EXPECT_EQ(SavedNames(m_folder.Path()), std::vector<std::string>{"cid"});
}

// An account saved again replaces the one of its name; replayed over another store's
// change it is one change, made once, and the replay records nothing of its own.
TEST_F(SecureSave, ReplaysAnAccountSavedAgainOverAnotherStoresChange) {
    // ann is saved, then changed to domestic access after other has opened, so this change meets
    // other's addition of bea.
    ASSERT_TRUE(m_store.AddUser(Named("ann")));
    ASSERT_TRUE(m_store.Save());
    CVORNXMLSecureConfig other(m_folder.Path(), kThisMachine);
    ASSERT_TRUE(other.Open());
    config::UserInfo ann = Named("ann");
    ann.access = config::ACCESS_DOMESTIC;
    ASSERT_TRUE(m_store.AddUser(ann));
    ASSERT_TRUE(other.AddUser(Named("bea")));
    ASSERT_TRUE(other.Save());
    ASSERT_TRUE(m_store.Save());
    // The account saved again is expected to come after bea rather than keep its earlier place.
    EXPECT_EQ(SavedNames(m_folder.Path()), (std::vector<std::string>{"bea", "ann"}));

    // Nothing is left to replay: another store's deletion stands after this one saves again.
    ASSERT_TRUE(other.DeleteAllUsers());
    ASSERT_TRUE(other.Save());
    // A change unrelated to accounts, so this save has no account change to replay.
    m_store.SetConPrompt(false);
    ASSERT_TRUE(m_store.Save());
    EXPECT_TRUE(SavedNames(m_folder.Path()).empty());
    std::array<config::UserInfo, 10> users;
    std::size_t count = 0;
    ASSERT_TRUE(m_store.GetUserList(users, count));
    // m_store's own list follows the saved file, so it is empty too.
    EXPECT_EQ(count, 0u);
}

TEST_F(SecureSave, KeepsTheReconnectSwitchBesideAnotherStoresChange) {
    CVORNXMLSecureConfig other(m_folder.Path(), kThisMachine);
    ASSERT_TRUE(other.Open());
    // Set before other saves, so m_store's Save must keep it while taking in bea.
    m_store.SetReconnect(true);
    ASSERT_TRUE(other.AddUser(Named("bea")));
    ASSERT_TRUE(other.Save());
    ASSERT_TRUE(m_store.Save());

    CVORNXMLSecureConfig reopened(m_folder.Path(), kThisMachine);
    ASSERT_TRUE(reopened.Open());
    EXPECT_TRUE(reopened.GetReconnect());
    EXPECT_EQ(SavedNames(m_folder.Path()), std::vector<std::string>{"bea"});

    // Turned off by another store after this one read it.
    other.SetReconnect(false);
    ASSERT_TRUE(other.Save());
    // This save carries cid only, and m_store's earlier reconnect value is not put back over
    // other's later change.
    ASSERT_TRUE(m_store.AddUser(Named("cid")));
    ASSERT_TRUE(m_store.Save());
    ASSERT_TRUE(reopened.Load());
    EXPECT_FALSE(reopened.GetReconnect());
}

TEST_F(SecureSave, WaitsForTheLockOnlySoLong) {
    platform::CFileLock held;
    // Held by another lock object, taken with no wait, for the rest of the test, so Save cannot
    // take it.
    ASSERT_TRUE(held.Acquire(m_folder / "config.lock", std::chrono::milliseconds(0)));
    const std::string before = ReadBytes(m_folder / "config");
    // 50 ms keeps the test short, and Save gives up after that time.
    m_store.SetLockWait(std::chrono::milliseconds(50));
    ASSERT_TRUE(m_store.AddUser(Bob()));
    EXPECT_FALSE(m_store.Save());
    EXPECT_EQ(m_store.Problem(),
              "another program is changing the settings (\"config.lock\" stays locked); try again");
    EXPECT_EQ(ReadBytes(m_folder / "config"), before);
}

TEST_F(SecureSave, NeverWritesOverAConfigThatCannotBeRead) {
    ASSERT_TRUE(m_store.AddUser(Bob()));
    const std::string foreign = SealedOn(kOtherMachine, kSavedDoc);
    // A foreign config is put in place after Open. Save reads config again before writing, and
    // refuses with the same problem text as Open.
    WriteBytes(m_folder / "config", foreign);
    EXPECT_FALSE(m_store.Save());
    EXPECT_EQ(m_store.Problem(), kForeign);
    EXPECT_EQ(ReadBytes(m_folder / "config"), foreign);
}

// --- Load limits ----------------------------------------------------------------------------

struct LoadLimitCase {
    const char* name;
    std::string fileBytes;
    bool loads;
    const char* error;
};

void PrintTo(const LoadLimitCase& limit, std::ostream* out) {
    *out << limit.name;
}

class SecureLoadLimits : public testing::TestWithParam<LoadLimitCase> {};

TEST_P(SecureLoadLimits, AreThoseOfTheSealedBlock) {
    testsupport::CTempFolder folder;
    // There is no config.xml, so Load reads only config.
    WriteBytes(folder / "config", GetParam().fileBytes);
    CVORNXMLSecureConfig store(folder.Path(), kThisMachine);
    EXPECT_EQ(store.Load(), GetParam().loads);
    EXPECT_EQ(store.GetLastError(), GetParam().error);
}

// The two sealed cases fall on either side of kUnprotectedDataLimit, and the files of x's on
// either side of kProtectedDataLimit. A file of exactly the sealed limit gets past the size check
// and fails as an unreadable block, while one byte more fails on size. The last case seals an
// unclosed root element.
INSTANTIATE_TEST_SUITE_P(
    Files, SecureLoadLimits,
    testing::Values(
        LoadLimitCase{"unsealed_32767_bytes",
                      SealedOn(kThisMachine, DocOfSize(config::kUnprotectedDataLimit - 1)), true,
                      ""},
        LoadLimitCase{"unsealed_32768_bytes",
                      SealedOn(kThisMachine, DocOfSize(config::kUnprotectedDataLimit)), false,
                      "unprotected data is too large"},
        LoadLimitCase{"file_of_65536_bytes", std::string(config::kProtectedDataLimit, 'x'), false,
                      "Protect Data fails"},
        LoadLimitCase{"file_of_65537_bytes", std::string(config::kProtectedDataLimit + 1, 'x'),
                      false, "protected data is too large"},
        LoadLimitCase{"sealed_but_not_a_document", SealedOn(kThisMachine, "<VORNClientConfig>"),
                      false, "Error Number:22\n"}),
    [](const testing::TestParamInfo<LoadLimitCase>& info) { return info.param.name; });

TEST(ConvertPlainConfig, RefusesAConfigXmlThatCouldNotBeUnsealedAgain) {
    testsupport::CTempFolder folder;
    CVORNXMLSecureConfig store(folder.Path(), kThisMachine);

    // A config.xml of exactly kUnprotectedDataLimit bytes, so its sealed copy could not be
    // unsealed. The conversion is refused, leaving the lock file and no config.
    WriteBytes(folder / "config.xml", DocOfSize(config::kUnprotectedDataLimit));
    EXPECT_FALSE(store.ConvertPlainConfig());
    EXPECT_EQ(store.GetLastError(), "protected data is too large");
    EXPECT_EQ(folder.Listing(), "config.lock config.xml");

    WriteBytes(folder / "config.xml", DocOfSize(config::kUnprotectedDataLimit - 1));
    // The same store opens once config.xml is one byte smaller.
    EXPECT_TRUE(store.Open());
    EXPECT_EQ(folder.Listing(), "config config.lock config.xml");
}

// --- Files that others put in place -------------------------------------------------------

struct PipeCase {
    const char* name;
    const char* pipe;    // the file that is a FIFO
    const char* problem; // what Open says
};

// gtest prints the parameter through this, so a failing case shows by its name.
void PrintTo(const PipeCase& pipeCase, std::ostream* out) {
    *out << pipeCase.name;
}

class OpenBesidePipe : public testing::TestWithParam<PipeCase> {};

TEST_P(OpenBesidePipe, IsRefusedWithoutWaitingOrHoldingTheLock) {
    testsupport::CTempFolder folder;
    // When the pipe takes config.xml's name, no plain document is written.
    if (std::string_view(GetParam().pipe) != "config.xml") {
        WriteBytes(folder / "config.xml", kInstalledDoc);
    }
    testsupport::CStuckPipe pipe(folder / GetParam().pipe);
    CVORNXMLSecureConfig store(folder.Path(), kThisMachine);
    EXPECT_FALSE(store.Open());
    EXPECT_EQ(store.Problem(), GetParam().problem);
    EXPECT_FALSE(pipe.Rescued());
    platform::CFileLock lock;
    // Taking the lock with zero wait shows that Open released "config.lock" after refusing.
    EXPECT_TRUE(lock.Acquire(folder / "config.lock", std::chrono::milliseconds(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenBesidePipe,
    testing::Values(PipeCase{"config", "config",
                             "\"config\" cannot be read: it is not a regular file; to start "
                             "afresh, move it away"},
                    PipeCase{"config_xml", "config.xml",
                             "\"config.xml\" cannot be read: it is not a regular file"}),
    [](const testing::TestParamInfo<PipeCase>& info) { return info.param.name; });

TEST_F(SecureSave, RefusesALockFileThatIsALinkAndMakesNothing) {
    const std::string before = ReadBytes(m_folder / "config");
    std::filesystem::remove(m_folder / "config.lock");
    // config.lock becomes a link to a path that does not exist.
    std::filesystem::create_symlink(m_folder / "planted", m_folder / "config.lock");
    ASSERT_TRUE(m_store.AddUser(Bob()));
    EXPECT_FALSE(m_store.Save());
    EXPECT_EQ(m_store.Problem(),
              "the settings cannot be written: \"config.lock\" is not a regular file (a symbolic "
              "link, a folder or a pipe); move it away");
    EXPECT_EQ(ReadBytes(m_folder / "config"), before);
    // The listing has no "planted" entry, so Save did not follow the link to create it.
    EXPECT_EQ(m_folder.Listing(), "config config.lock config.xml");
}

TEST_F(SecureSave, RemovesTemporaryFilesThatAKilledSaveLeft) {
    // A save killed after naming its new file and before the rename leaves it behind.
    const std::string old = SealedOn(kThisMachine, kSavedDoc);
    // A leftover of that kind is placed beside config, together with a user's own file named
    // .config.xml. After Save only the leftover is expected to be gone.
    WriteBytes(m_folder / ".config.Q7fk2Z", old);
    WriteBytes(m_folder / ".config.xml", "a file of the user's");
    ASSERT_TRUE(m_store.AddUser(Bob()));
    ASSERT_TRUE(m_store.Save());
    EXPECT_EQ(m_folder.Listing(), ".config.xml config config.lock config.xml");
}

} // namespace
