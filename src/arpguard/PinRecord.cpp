/*
 * Keeps one pinned neighbour entry as a single text line in the file guardpin inside m_folder,
 * using the cache's hexadecimal forms for both addresses. Save writes the line atomically, Load
 * parses it back into a permanent entry on the recorded interface, and Remove deletes the file.
 */
#include "arpguard/PinRecord.h"

#include "arpguard/IPMACCache.h"
#include "platform/system/BinaryFile.h"

#include <linux/neighbour.h>

#include <algorithm>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

namespace arpguard {
namespace {

constexpr const char* kFileName = "guardpin";
constexpr std::size_t kMaxFileBytes = 256;
constexpr mode_t kFileMode = 0600;

} // namespace

CPinRecord::CPinRecord(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::filesystem::path CPinRecord::FilePath() const {
    return m_folder / kFileName;
}

// One line: the IP text, the MAC text and the interface index, as in "c6336401
// 02005e005301 7".
bool CPinRecord::Load(platform::NeighbourEntry& entry) const {
    std::string text;
    if (platform::ReadFileUpTo(FilePath(), kMaxFileBytes, text) != platform::ReadFileStatus::Ok) {
        return false;
    }
    std::istringstream line(text);
    std::string ipText;
    std::string macText;
    int interfaceIndex = 0;
    platform::NeighbourEntry read;
    std::vector<std::uint8_t> mac;
    // Any of these rejects the file: a failed extraction, an interface index of zero or below, or
    // a hardware address that is empty or longer than the entry's array. The sample line gives a
    // 6-byte address on interface 7.
    if (!(line >> ipText >> macText >> interfaceIndex) || interfaceIndex <= 0 ||
        !CIPMACCache::ParseIP(ipText, read.address) || !CIPMACCache::ParseMAC(macText, mac) ||
        mac.empty() || mac.size() > read.hardwareAddress.size()) {
        return false;
    }
    std::copy(mac.begin(), mac.end(), read.hardwareAddress.begin());
    read.hardwareLength = mac.size();
    read.interfaceIndex = interfaceIndex;
    read.state = NUD_PERMANENT;
    // entry is assigned only after every check, so false leaves it untouched.
    entry = read;
    return true;
}

bool CPinRecord::Save(const platform::NeighbourEntry& entry) const {
    const std::string text =
        CIPMACCache::FormatIP(entry.address) + " " +
        CIPMACCache::FormatMAC(std::span(entry.hardwareAddress).first(entry.hardwareLength)) + " " +
        std::to_string(entry.interfaceIndex) + "\n";
    return platform::WriteFileAtomically(FilePath(), text, kFileMode);
}

bool CPinRecord::Remove() const {
    std::error_code error;
    // Removing a file that is not there sets no error, so a missing record counts as removed.
    std::filesystem::remove(FilePath(), error);
    return !error;
}

} // namespace arpguard
