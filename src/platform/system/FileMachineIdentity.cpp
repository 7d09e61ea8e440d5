/*
 * Reads the machine identity from the first candidate file whose trimmed contents are exactly 32
 * hexadecimal digits, and answers it in lower case so that the key is the same whatever case the
 * file uses. When no candidate qualifies, it builds an error that names every file tried and how
 * to give the machine an identity. SystemMachineIdentity hands out one shared instance that tries
 * the default files.
 */
#include "platform/system/FileMachineIdentity.h"

#include "platform/system/BinaryFile.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// A line of any other length is rejected.
constexpr std::size_t kIdentityDigits = 32;

// Longer than any valid file, so that a stray large file is not read whole.
constexpr std::size_t kMaxFileBytes = 4096;

bool IsMachineId(std::string_view text) {
    return text.size() == kIdentityDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// Only trailing newline, carriage return and space are stripped, so "…\r\n" loses its ending, but
// anything before the digits stays and fails IsMachineId.
std::string_view TrimLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

CFileMachineIdentity::CFileMachineIdentity()
    : m_candidates{"/etc/machine-id", "/var/lib/dbus/machine-id"} {}

CFileMachineIdentity::CFileMachineIdentity(std::vector<std::filesystem::path> candidates)
    : m_candidates(std::move(candidates)) {}

bool CFileMachineIdentity::Read(std::string& identity, std::string& error) const {
    for (const auto& candidate : m_candidates) {
        std::string contents;
        // Any failure (missing, too large, not regular, unreadable) moves on to the next candidate
        // instead of ending the search.
        if (ReadFileUpTo(candidate, kMaxFileBytes, contents) != ReadFileStatus::Ok) {
            continue;
        }
        const std::string_view line = TrimLineEnd(contents);
        if (IsMachineId(line)) {
            // Case is not part of the identity: the same machine must give the same key.
            identity.resize(line.size());
            std::transform(line.begin(), line.end(), identity.begin(), [](char c) {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            });
            return true;
        }
    }
    std::string files;
    for (const auto& candidate : m_candidates) {
        // Joins the paths with ", "; with an empty candidate list files stays empty.
        files += (files.empty() ? "" : ", ") + candidate.string();
    }
    error = "this machine has no identity (none in " + files +
            "); give it one with systemd-machine-id-setup, or dbus-uuidgen --ensure";
    return false;
}

const CMachineIdentity& SystemMachineIdentity() {
    // Built once, thread-safely, on the first call, and kept for the rest of the process.
    static const CFileMachineIdentity identity;
    return identity;
}

} // namespace platform
