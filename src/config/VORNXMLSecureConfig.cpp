/*
 * Keeps the settings sealed to this machine in the file "config": Load and Open unseal it into the
 * base-class document, and Save seals the document back under the lock "config.lock". m_baseline
 * holds the sealed bytes last read or written. If Save finds different bytes on disk, another
 * program has saved since, so it reloads those and replays the recorded changes in m_changes
 * before sealing. Open also turns a plain "config.xml" into "config" when no sealed file exists.
 * Failures leave an English reason in m_problem, and most also leave a line in the last-error
 * text.
 */
#include "config/VORNXMLSecureConfig.h"

#include "platform/system/BinaryFile.h"
#include "platform/system/FileMachineIdentity.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace config {
namespace {

constexpr const char* kSealedFileName = "config";
// Only read here, as the source that Open and ConvertPlainConfig seal.
constexpr const char* kPlainFileName = "config.xml";
constexpr const char* kLockFileName = "config.lock";
constexpr const char* kLoadFailed = "Error Number:%d\n";
constexpr const char* kTooLarge = "protected data is too large";
// Owner read and write only, since the sealed file holds the saved passwords.
constexpr mode_t kSealedFileMode = 0600;
constexpr std::string_view kCannotRead = "\"config\" cannot be read: ";
constexpr const char* kStartAfresh = "; to start afresh, move it away";
constexpr const char* kNotRegular = "it is not a regular file";

// The system's message for an errno value, for the user's reason text.
std::string SystemError(int code) {
    return std::error_code(code, std::generic_category()).message();
}

// Why sealing or unsealing failed, in English for the user.
std::string SealProblem(const platform::CMachineIdentity& machine, SealFailure failure) {
    std::string identity;
    std::string why;
    switch (failure) {
    // Only the reason is used; the identity that Read fills is thrown away.
    case SealFailure::NoIdentity:
        machine.Read(identity, why);
        return why;
    case SealFailure::NotSealed:
        return std::string("it is damaged (it is not a sealed settings file)") + kStartAfresh;
    case SealFailure::CannotUnseal:
        return std::string("it was sealed on another machine, or it has been damaged") +
               kStartAfresh;
    case SealFailure::TooLarge:
        return "the settings are larger than a sealed file may be";
    // Any other failure, including one the cipher itself reports, gets this generic reason.
    default:
        return "the cipher failed";
    }
}

} // namespace

CVORNXMLSecureConfig::CVORNXMLSecureConfig(std::filesystem::path folder)
    : CVORNXMLSecureConfig(std::move(folder), platform::SystemMachineIdentity()) {}

CVORNXMLSecureConfig::CVORNXMLSecureConfig(std::filesystem::path folder,
                                           const platform::CMachineIdentity& machine)
    : CVORNXMLConfig(std::move(folder)), m_machine(machine) {}

// Every overload answers false, so callers can write return Fail(...). This one sets only the
// reason and leaves the last-error text as it was.
bool CVORNXMLSecureConfig::Fail(std::string problem) {
    m_problem = std::move(problem);
    return false;
}

// Also records "Error Number:%d\n" with code in the last error.
bool CVORNXMLSecureConfig::Fail(std::string problem, int code) {
    RecordError(kLoadFailed, code);
    return Fail(std::move(problem));
}

// Replaces the last error with the given text, cut to fit.
bool CVORNXMLSecureConfig::Fail(std::string problem, std::string_view lastError) {
    m_szLastError.AssignCut(lastError);
    return Fail(std::move(problem));
}

// The reason is doing followed by the cause, e.g. "\"config\" cannot be read: it was sealed on
// another machine, or it has been damaged; to start afresh, move it away".
bool CVORNXMLSecureConfig::SealFailed(std::string_view doing, SealFailure failure,
                                      std::string_view lastError) {
    return Fail(std::string(doing) + SealProblem(m_machine, failure), lastError);
}

CVORNXMLSecureConfig::FileState CVORNXMLSecureConfig::ReadSealed(std::string& sealed) {
    // Cleared first so that a Loaded result carries no reason from an earlier call.
    m_problem.clear();
    // A sealed block is below the limit, so the file is read whole or refused.
    switch (platform::ReadFileUpTo(FilePath(kSealedFileName), kProtectedDataLimit, sealed)) {
    case platform::ReadFileStatus::Ok:
        // An empty file holds no settings that could be lost by replacing it.
        return sealed.empty() ? FileState::Missing : FileState::Loaded;
    case platform::ReadFileStatus::CannotOpen:
        // A missing file sets only the reason; Open goes on to "config.xml" and Save writes a new
        // file.
        if (errno == ENOENT) {
            Fail("there is no \"config\"");
            return FileState::Missing;
        }
        Fail(std::string(kCannotRead) + SystemError(errno));
        return FileState::Unreadable;
    case platform::ReadFileStatus::TooLarge:
        SealFailed(kCannotRead, SealFailure::TooLarge, kTooLarge);
        return FileState::Unreadable;
    case platform::ReadFileStatus::NotRegular: {
        // errno is taken before any string is built, because allocating may change it.
        const int code = errno;
        Fail(std::string(kCannotRead) + kNotRegular + kStartAfresh, code);
        return FileState::Unreadable;
    }
    // Falls through to the generic read failure below.
    case platform::ReadFileStatus::Failed:
        break;
    }
    const int code = errno;
    Fail(std::string(kCannotRead) + SystemError(code), code);
    return FileState::Unreadable;
}

CVORNXMLSecureConfig::FileState CVORNXMLSecureConfig::UnsealAndLoad(const std::string& sealed) {
    std::string text;
    std::string error;
    SealFailure failure = SealFailure::None;
    // The cipher's own error text becomes the last error.
    if (!UnprotectData(m_machine, sealed, text, error, &failure)) {
        SealFailed(kCannotRead, failure, error);
        return FileState::Unreadable;
    }
    // LoadXml keeps the current document when it fails, so a failed reload leaves the store as it
    // was.
    if (!LoadXml(text)) {
        Fail(std::string(kCannotRead) + "it holds no well-formed settings document" + kStartAfresh);
        return FileState::Unreadable;
    }
    // Set only after a good load, so Save compares against the bytes the document really came
    // from.
    m_baseline = sealed;
    return FileState::Loaded;
}

CVORNXMLSecureConfig::FileState CVORNXMLSecureConfig::LoadSealed() {
    std::string sealed;
    const FileState state = ReadSealed(sealed);
    return state == FileState::Loaded ? UnsealAndLoad(sealed) : state;
}

bool CVORNXMLSecureConfig::Load() {
    if (LoadSealed() != FileState::Loaded) {
        return false;
    }
    // The document now matches the file, so changes recorded before are not replayed later.
    m_changes.clear();
    return true;
}

bool CVORNXMLSecureConfig::TakeLock(platform::CFileLock& lock) {
    // Waits for the lock as long as m_lockWait allows.
    if (lock.Acquire(FilePath(kLockFileName), m_lockWait)) {
        return true;
    }
    const int code = errno;
    // EWOULDBLOCK means another holder kept the lock past the wait.
    if (code == EWOULDBLOCK) {
        return Fail("another program is changing the settings (\"config.lock\" stays locked); "
                    "try again",
                    code);
    }
    if (code == EINVAL) {
        return Fail("the settings cannot be written: \"config.lock\" is not a regular file (a "
                    "symbolic link, a folder or a pipe); move it away",
                    code);
    }
    return Fail("the settings cannot be written: \"config.lock\" cannot be opened: " +
                    SystemError(code),
                code);
}

bool CVORNXMLSecureConfig::WriteSealed(std::string_view text) {
    std::string sealed;
    std::string error;
    SealFailure failure = SealFailure::None;
    if (!ProtectData(m_machine, text, sealed, &error, &failure)) {
        return SealFailed("the settings cannot be sealed: ", failure, error);
    }
    // Under the lock no other save is between naming its new file and renaming it: a hidden
    // temporary file is left over from a save that was killed, and may hold old passwords.
    platform::RemoveLeftoverTemporaries(FilePath(kSealedFileName));
    // Written atomically, so a failed write leaves the old "config" whole.
    if (!platform::WriteFileAtomically(FilePath(kSealedFileName), sealed, kSealedFileMode)) {
        const int code = errno;
        return Fail("\"config\" cannot be written: " + SystemError(code), code);
    }
    // The bytes just written become the baseline, so the next Save does not mistake its own write
    // for another program's.
    m_baseline = std::move(sealed);
    m_problem.clear();
    return true;
}

bool CVORNXMLSecureConfig::Save() {
    std::string text;
    // A store that holds nothing has nothing to save.
    if (!GetXml(text)) {
        // This runs before the lock is taken, so an empty store never blocks other programs.
        return Fail("there are no settings to save");
    }
    platform::CFileLock lock;
    if (!TakeLock(lock)) {
        return false;
    }
    std::string current;
    const FileState state = ReadSealed(current);
    // Missing is not refused: the current document is then sealed into a new file.
    if (state == FileState::Unreadable) {
        return false;
    }
    // Another program saved since: its settings, with this store's changes on top.
    if (state == FileState::Loaded && current != m_baseline) {
        if (UnsealAndLoad(current) != FileState::Loaded) {
            return false;
        }
        // Each change calls the base-class method, so the replay is not recorded again and its
        // failures are ignored. For example, if this store added account A and another program
        // deleted B, the result lacks B and has A.
        for (const Change& change : m_changes) {
            change(*this);
        }
        if (!GetXml(text)) {
            return Fail("there are no settings to save");
        }
    }
    // The sealed text ends with a NUL, and LoadXml stops reading there.
    text.push_back('\0');
    // Load could not unseal a longer text: sealing it would put the accounts out of reach.
    if (text.size() >= kUnprotectedDataLimit) {
        return SealFailed("the settings cannot be saved: ", SealFailure::TooLarge, kTooLarge);
    }
    if (!WriteSealed(text)) {
        return false;
    }
    m_changes.clear();
    return true;
}

bool CVORNXMLSecureConfig::ConvertLocked() {
    std::string plain;
    // Anything longer would seal into a "config" that Load could not unseal.
    const platform::ReadFileStatus read =
        platform::ReadFileUpTo(FilePath(kPlainFileName), kUnprotectedDataLimit - 1, plain);
    if (read == platform::ReadFileStatus::TooLarge) {
        // This overload stores kTooLarge as the last-error text.
        return Fail("\"config.xml\" is larger than a sealed file may be", kTooLarge);
    }
    if (read != platform::ReadFileStatus::Ok) {
        const int code = errno;
        return Fail("\"config.xml\" cannot be read: " +
                        (read == platform::ReadFileStatus::NotRegular ? std::string(kNotRegular)
                                                                      : SystemError(code)),
                    code);
    }
    // Sealed, a document that cannot be read would stand in the way of every later start.
    CVORNXMLConfig check;
    if (!check.LoadXml(plain)) {
        return Fail("\"config.xml\" is not a well-formed settings document", check.GetLastError());
    }
    return WriteSealed(plain);
}

// The lock lasts only for the conversion; the store's document is not loaded.
bool CVORNXMLSecureConfig::ConvertPlainConfig() {
    platform::CFileLock lock;
    return TakeLock(lock) && ConvertLocked();
}

// Answers true when loaded and false when "config" is unreadable. Answers no value when it is
// missing, so the caller goes on.
std::optional<bool> CVORNXMLSecureConfig::Settled(FileState state) {
    switch (state) {
    case FileState::Loaded:
        m_changes.clear();
        return true;
    case FileState::Unreadable:
        // It still holds the saved accounts: it is never replaced.
        return false;
    case FileState::Missing:
        break;
    }
    return std::nullopt;
}

bool CVORNXMLSecureConfig::Open() {
    // Set to true only when neither file exists, so callers can tell "no settings here" from a
    // failure.
    m_noSettings = false;
    if (const std::optional<bool> opened = Settled(LoadSealed())) {
        return *opened;
    }
    std::error_code ignored;
    if (!std::filesystem::exists(FilePath(kPlainFileName), ignored)) {
        m_noSettings = true;
        return Fail("there are no settings here: neither \"config\" nor \"config.xml\"");
    }
    platform::CFileLock lock;
    if (!TakeLock(lock)) {
        return false;
    }
    // Another program may have made "config" while this one waited.
    if (const std::optional<bool> opened = Settled(LoadSealed())) {
        return *opened;
    }
    // Load rereads the file just written while the lock is still held.
    return ConvertLocked() && Load();
}

void CVORNXMLSecureConfig::Record(Change change) {
    m_changes.push_back(std::move(change));
}

void CVORNXMLSecureConfig::SetConPrompt(bool on) {
    // Recorded whatever the base call did, so the replay tries again on the other program's
    // document.
    CVORNXMLConfig::SetConPrompt(on);
    Record([on](CVORNXMLConfig& store) { store.CVORNXMLConfig::SetConPrompt(on); });
}

void CVORNXMLSecureConfig::SetAutoLogon(bool on) {
    CVORNXMLConfig::SetAutoLogon(on);
    Record([on](CVORNXMLConfig& store) { store.CVORNXMLConfig::SetAutoLogon(on); });
}

void CVORNXMLSecureConfig::SetReconnect(bool on) {
    CVORNXMLConfig::SetReconnect(on);
    Record([on](CVORNXMLConfig& store) { store.CVORNXMLConfig::SetReconnect(on); });
}

bool CVORNXMLSecureConfig::AddUser(const UserInfo& record) {
    if (!CVORNXMLConfig::AddUser(record)) {
        return false;
    }
    // The record is captured by value, so it stays valid after the caller's copy is gone.
    Record([record](CVORNXMLConfig& store) {
        static_cast<void>(store.CVORNXMLConfig::AddUser(record));
    });
    return true;
}

bool CVORNXMLSecureConfig::DeleteAllUsers() {
    if (!CVORNXMLConfig::DeleteAllUsers()) {
        return false;
    }
    Record(
        [](CVORNXMLConfig& store) { static_cast<void>(store.CVORNXMLConfig::DeleteAllUsers()); });
    return true;
}

bool CVORNXMLSecureConfig::SetDefaultUser(std::string_view name) {
    const bool set = CVORNXMLConfig::SetDefaultUser(name);
    // An empty name changes nothing in the base class, so nothing is recorded.
    if (set && !name.empty()) {
        Record([name = std::string(name)](CVORNXMLConfig& store) {
            static_cast<void>(store.CVORNXMLConfig::SetDefaultUser(name));
        });
    }
    return set;
}

bool CVORNXMLSecureConfig::DeleteUser(std::string_view name) {
    // The base AddUser calls CVORNXMLConfig::DeleteUser by its qualified name, so adding an
    // account records only the addition, not a deletion too.
    if (!CVORNXMLConfig::DeleteUser(name)) {
        return false;
    }
    Record([name = std::string(name)](CVORNXMLConfig& store) {
        static_cast<void>(store.CVORNXMLConfig::DeleteUser(name));
    });
    return true;
}

} // namespace config
