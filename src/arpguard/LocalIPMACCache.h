#pragma once

#include "arpguard/IPMACCache.h"
#include "platform/system/MachineIdentity.h"

#include <filesystem>
#include <string>

namespace arpguard {

// The cache kept in the file "imcache": one block sealed to this machine (ProtectData)
// holding the IP-MAC document followed by one NUL byte.
class CLocalIPMACCache : public CIPMACCache {
public:
    // folder holds "imcache"; an empty path is the current directory at each call. machine
    // must outlive the cache.
    explicit CLocalIPMACCache(std::filesystem::path folder = {});
    CLocalIPMACCache(std::filesystem::path folder, const platform::CMachineIdentity& machine);

    // Replaces the pairs with those of "imcache" and answers 0. A file that is missing,
    // unreadable, larger than a sealed block, sealed elsewhere, damaged or without a
    // well-formed document leaves the cache empty, without a message.
    int Load() override;

    // Replaces "imcache" atomically (readable by its owner only) with the sealed document
    // and answers 0. Answers -1, leaving the file as it was, when the document cannot be
    // built, is too long for Load to unseal again, cannot be sealed or cannot be written.
    int Save() override;

    // Takes the server's list in. The list comes over plain HTTP and authenticates nothing:
    // its pairs join the cache only for addresses the cache holds no pair for, and never
    // replace one. When the result would be too long to save, the pairs the list no longer
    // carries are dropped first. 0 on success.
    int MergeList(const CIPMACCache& list);

    // Whether Save can write the pairs: their document is not too long for Load.
    [[nodiscard]] bool Fits() const;

    [[nodiscard]] std::filesystem::path FilePath() const;

private:
    // The text Save seals: the document and its NUL. False when it cannot be built or is
    // too long for Load to unseal again.
    bool SealableText(std::string& text) const;

    std::filesystem::path m_folder;
    const platform::CMachineIdentity* m_machine;
};

} // namespace arpguard
