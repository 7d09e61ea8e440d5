#pragma once

#include "platform/nettables/NetlinkTables.h"

#include <filesystem>

namespace arpguard {

// What the guard pinned (address, hardware address, interface), kept in the file
// "guardpin" beside "imcache", so that the guard touches only the entry it wrote and a
// later run can remove one that a run which was killed left behind.
class CPinRecord {
public:
    // folder holds "guardpin"; an empty path is the current directory at each call.
    explicit CPinRecord(std::filesystem::path folder = {});

    // The recorded entry; false when there is none or the file is unusable.
    bool Load(platform::NeighbourEntry& entry) const;
    // Replaces the record atomically; false when it could not.
    [[nodiscard]] bool Save(const platform::NeighbourEntry& entry) const;
    // Removes the record; false when it is still there.
    [[nodiscard]] bool Remove() const;

    [[nodiscard]] std::filesystem::path FilePath() const;

private:
    std::filesystem::path m_folder;
};

} // namespace arpguard
