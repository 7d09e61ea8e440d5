/*
 * Stores the cache as the file imcache in m_folder, sealed with the machine identity given at
 * construction. Load reads at most one sealed block, unseals it and passes the text to
 * ReadDocument. Save gets the text from SealableText, seals it and writes it atomically. MergeList
 * uses Fits to choose between a plain merge and one that first drops pairs the list lacks.
 */
#include "arpguard/LocalIPMACCache.h"

#include "platform/protect/ProtectData.h"
#include "platform/system/BinaryFile.h"
#include "platform/system/FileMachineIdentity.h"

#include <string>
#include <utility>

namespace arpguard {
namespace {

constexpr const char* kFileName = "imcache";
constexpr mode_t kFileMode = 0600;

} // namespace

CLocalIPMACCache::CLocalIPMACCache(std::filesystem::path folder)
    : CLocalIPMACCache(std::move(folder), platform::SystemMachineIdentity()) {}

CLocalIPMACCache::CLocalIPMACCache(std::filesystem::path folder,
                                   const platform::CMachineIdentity& machine)
    : m_folder(std::move(folder)), m_machine(&machine) {}

std::filesystem::path CLocalIPMACCache::FilePath() const {
    return m_folder / kFileName;
}

int CLocalIPMACCache::Load() {
    // Clear is needed here because ReadDocument, which also clears, is skipped when the read or
    // unseal fails.
    Clear();
    std::string sealed;
    std::string text;
    std::string error;
    if (platform::ReadFileUpTo(FilePath(), config::kProtectedDataLimit, sealed) ==
            platform::ReadFileStatus::Ok &&
        config::UnprotectData(*m_machine, sealed, text, error)) {
        ReadDocument(text);
    }
    return 0;
}

bool CLocalIPMACCache::SealableText(std::string& text) const {
    if (!WriteDocument(text)) {
        return false;
    }
    text.push_back('\0');
    // A longer text would seal into a file that Load could not unseal.
    return text.size() < config::kUnprotectedDataLimit;
}

bool CLocalIPMACCache::Fits() const {
    std::string text;
    return SealableText(text);
}

int CLocalIPMACCache::MergeList(const CIPMACCache& list) {
    // The merge works on a copy, so *this keeps its pairs whenever -1 is returned.
    CLocalIPMACCache merged = *this;
    if (merged.AddMissing(list) != 0) {
        return -1;
    }
    if (!merged.Fits()) {
        // Restarts from the unmerged pairs: with cache {A, B} and list {B, C}, the second try
        // keeps B, drops A and adds C.
        merged = *this;
        merged.KeepOnly(list);
        if (merged.AddMissing(list) != 0) {
            return -1;
        }
    }
    *this = std::move(merged);
    return 0;
}

int CLocalIPMACCache::Save() {
    std::string text;
    std::string sealed;
    if (!SealableText(text) || !config::ProtectData(*m_machine, text, sealed) ||
        !platform::WriteFileAtomically(FilePath(), sealed, kFileMode)) {
        return -1;
    }
    return 0;
}

} // namespace arpguard
