#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the resolver configuration (resolv(5)) says about name servers and the local domain.
struct ResolverConfig {
    std::vector<std::string> nameServers; // in the file's order
    std::string domain; // the last "domain" line, or the first name of the last "search" line
};

// Parses the text of a resolv.conf: keywords and values separated by blanks or tabs,
// comments from ';' or '#' at the start of a line. Unknown lines are passed over, as the
// resolver does.
ResolverConfig ParseResolverConfig(std::string_view text);

// The largest part of a resolver configuration that is read.
inline constexpr std::size_t kMaxResolverBytes = std::size_t{64} << 10;

// Reads and parses the resolver configuration at path. A missing file is an empty one (the
// resolver then asks the local host and knows no domain). Of a file longer than
// kMaxResolverBytes the whole lines within that size are read, and error says that the
// rest was left out. False with the reason when the file cannot be read; config is
// untouched then.
bool ReadResolverConfig(const std::filesystem::path& path, ResolverConfig& config,
                        std::string& error);

} // namespace platform
