#include "platform/system/WorkingDirectory.h"

#include "platform/system/BinaryFile.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace platform {
namespace {

// What an installation hands each user: the settings document, the tools' scripts, and the
// certificates the gateway's chain verifies against when the deployment ships them.
constexpr std::array<const char*, 5> kInstalledFiles = {
    "config.xml", "ping-script.sh", "tracert-script.sh", "nslookup-script.sh", "ca.cer"};

// Larger than any file the installation ships.
constexpr std::size_t kInstalledFileLimit = std::size_t{1} << 20;

std::string Why(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Makes each missing folder on the way to folder, and folder itself, for its owner only
// whatever the umask, as the XDG base directory rules ask: a parent that others could write
// to would let them swap the working directory for one of their own.
bool MakeFolder(const std::filesystem::path& folder, std::string& error) {
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (mkdir(made.c_str(), 0700) == 0) {
            chmod(made.c_str(), 0700);
        } else if (errno != EEXIST) {
            error = "cannot make " + made.string() + ": " + Why(errno);
            return false;
        }
    }
    std::error_code code;
    if (!std::filesystem::is_directory(folder, code)) {
        error = folder.string() + " is not a folder";
        return false;
    }
    return true;
}

// Copies source to target unless target exists: the copy is written whole under another
// name and then linked, so a program starting at the same moment never reads half a file
// and a file the user has is never replaced.
bool CopyIfMissing(const std::filesystem::path& source, const std::filesystem::path& target,
                   std::string& error) {
    struct stat sourceStatus {};
    struct stat targetStatus {};
    if (stat(source.c_str(), &sourceStatus) != 0 || lstat(target.c_str(), &targetStatus) == 0) {
        return true;
    }
    std::string contents;
    if (ReadFileUpTo(source, kInstalledFileLimit, contents) != ReadFileStatus::Ok) {
        error = "cannot read " + source.string() + ": " + Why(errno);
        return false;
    }
    const mode_t mode = (sourceStatus.st_mode & S_IXUSR) != 0 ? 0700 : 0600;
    std::string name = "."; // appended, for GCC 12 warns of a false overlap (-Wrestrict)
    name.append(target.filename().string()).append(".new-").append(std::to_string(getpid()));
    const std::filesystem::path temporary = target.parent_path() / name;
    if (!WriteFileAtomically(temporary, contents, mode)) {
        error = "cannot write " + temporary.string() + ": " + Why(errno);
        return false;
    }
    const bool linked = link(temporary.c_str(), target.c_str()) == 0 || errno == EEXIST;
    const int linkError = errno;
    unlink(temporary.c_str());
    if (!linked) {
        error = "cannot write " + target.string() + ": " + Why(linkError);
    }
    return linked;
}

// The login name of user; empty when the user database does not know it.
std::string UserName(uid_t user) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return {};
    }
    return found->pw_name;
}

// Whether group is user's private group (named after the user, with no other member), in
// which group write lets no one else in.
bool IsPrivateGroup(gid_t group, uid_t user) {
    const std::string name = UserName(user);
    std::vector<char> buffer(65536);
    struct group entry {};
    struct group* found = nullptr;
    if (name.empty() || getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || name != found->gr_name) {
        return false;
    }
    for (char** member = found->gr_mem; *member != nullptr; ++member) {
        if (name != *member) {
            return false;
        }
    }
    return true;
}

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned int>(mode & 07777));
    return text;
}

// Refuses a working folder that someone else could change: one owned by another user
// (root excepted), or one that others may write to.
bool CheckOwnFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code ignored;
    const std::string shown =
        folder.empty() ? std::filesystem::current_path(ignored).string() : folder.string();
    struct stat status {};
    if (stat(folder.empty() ? "." : folder.c_str(), &status) != 0) {
        error = "cannot use the working directory " + shown + ": " + Why(errno);
        return false;
    }
    const uid_t user = geteuid();
    if (status.st_uid != user && status.st_uid != 0) {
        error = "the working directory " + shown + " belongs to another user (uid " +
                std::to_string(status.st_uid) +
                "), who could change its settings and certificates; use a folder of your own";
        return false;
    }
    const bool othersWrite =
        (status.st_mode & S_IWOTH) != 0 ||
        ((status.st_mode & S_IWGRP) != 0 && !IsPrivateGroup(status.st_gid, user));
    if (othersWrite) {
        error = "the working directory " + shown + " can be written by other users (mode " +
                Octal(status.st_mode) +
                "), who could put their own settings and certificates there; make it yours "
                "alone (chmod 700 " +
                shown + ")";
        return false;
    }
    return true;
}

// Whether two paths name one folder, through links and "..", the first perhaps not made yet.
bool SameFolder(const std::filesystem::path& first, const std::filesystem::path& second) {
    std::error_code firstCode;
    std::error_code secondCode;
    const std::filesystem::path firstReal = std::filesystem::weakly_canonical(first, firstCode);
    const std::filesystem::path secondReal = std::filesystem::weakly_canonical(second, secondCode);
    return !firstCode && !secondCode && firstReal == secondReal;
}

} // namespace

std::optional<std::string> SystemEnvironment(const char* name) {
    // Nothing in the programs changes the environment.
    const char* value = std::getenv(name); // NOLINT(concurrency-mt-unsafe)
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

std::filesystem::path SiteFolderOf(const std::filesystem::path& prefix) {
    std::filesystem::path normal = prefix.lexically_normal();
    if (!normal.has_filename()) {
        normal = normal.parent_path(); // "/usr/" is "/usr"
    }
    return (normal == "/usr" ? std::filesystem::path("/etc") : normal / "etc") / "vornclient";
}

std::filesystem::path XdgBaseFolder(const Environment& environment, const char* variable,
                                    const char* homeRelative) {
    const std::optional<std::string> value = environment(variable);
    if (value && std::filesystem::path(*value).is_absolute()) {
        return *value;
    }
    const std::optional<std::string> home = environment("HOME");
    if (home && std::filesystem::path(*home).is_absolute()) {
        return std::filesystem::path(*home) / homeRelative;
    }
    return {};
}

CWorkingDirectory::CWorkingDirectory(const std::filesystem::path& programDirectory,
                                     Environment environment)
    : m_programDirectory(programDirectory), m_environment(std::move(environment)) {
    if (programDirectory.empty()) {
        return;
    }
    const std::filesystem::path installation =
        (programDirectory / ".." / "share" / "vornclient").lexically_normal();
    std::error_code code;
    if (std::filesystem::is_directory(installation, code)) {
        m_installation = installation;
        m_site = SiteFolderOf(installation.parent_path().parent_path());
    }
}

std::filesystem::path CWorkingDirectory::InstalledFolder() const {
    return m_installation.empty() ? m_programDirectory : m_installation;
}

std::filesystem::path CWorkingDirectory::InstalledConfig() const {
    return m_installation.empty() ? m_programDirectory / "config.xml" : InstalledFile("config.xml");
}

std::filesystem::path CWorkingDirectory::InstalledFile(const char* name) const {
    std::error_code code;
    const std::filesystem::path site = m_site / name;
    return std::filesystem::exists(site, code) ? site : m_installation / name;
}

std::filesystem::path CWorkingDirectory::UserFolder() const {
    const std::filesystem::path dataHome =
        XdgBaseFolder(m_environment, "XDG_DATA_HOME", ".local/share");
    if (dataHome.empty()) {
        return {};
    }
    // The user's files must never land in the installation, nor be replaced by the next one.
    const std::filesystem::path folder = dataHome / "vornclient";
    return !m_installation.empty() && SameFolder(folder, m_installation)
               ? dataHome / "vornclient-user"
               : folder;
}

bool CWorkingDirectory::Choose(const std::filesystem::path& requested,
                               std::filesystem::path& chosen, std::string& error) const {
    if (!requested.empty() || m_installation.empty()) {
        // A requested folder that is missing is left to the caller, who cannot enter it.
        std::error_code missing;
        if ((requested.empty() || std::filesystem::exists(requested, missing)) &&
            !CheckOwnFolder(requested, error)) {
            return false;
        }
        chosen = requested;
        return true;
    }
    const std::filesystem::path folder = UserFolder();
    if (folder.empty()) {
        error = "there is no home folder for the settings: set HOME or XDG_DATA_HOME";
        return false;
    }
    if (!Prepare(folder, error)) {
        return false;
    }
    chosen = folder;
    return true;
}

bool CWorkingDirectory::Prepare(const std::filesystem::path& folder, std::string& error) const {
    if (!MakeFolder(folder, error) || !CheckOwnFolder(folder, error)) {
        return false;
    }
    for (const char* name : kInstalledFiles) {
        if (!CopyIfMissing(InstalledFile(name), folder / name, error)) {
            return false;
        }
    }
    return true;
}

} // namespace platform
