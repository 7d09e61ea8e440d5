/*
 * Turns resolv.conf text into a ResolverConfig. ReadResolverConfig reads at most kMaxResolverBytes
 * of the file, drops a cut last line, and passes the text to ParseResolverConfig.
 * ParseResolverConfig walks the text line by line with TakeWord, and only nameserver, domain and
 * search lines that have a value count. A missing file gives an empty config.
 */
#include "platform/nettables/ResolverConfig.h"

#include "platform/system/BinaryFile.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace platform {
namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view TakeWord(std::string_view& line) {
    const std::size_t start = std::min(line.find_first_not_of(kBlanks), line.size());
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(kBlanks), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

} // namespace

ResolverConfig ParseResolverConfig(std::string_view text) {
    ResolverConfig config;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // end + 1 skips the newline, and the min keeps a last line without one from running past
        // text.
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::string_view keyword = TakeWord(line);
        if (keyword.empty() || keyword.front() == ';' || keyword.front() == '#') {
            continue;
        }
        const std::string_view value = TakeWord(line);
        // A keyword with no value, such as a bare "nameserver", is passed over.
        if (value.empty()) {
            continue;
        }
        if (keyword == "nameserver") {
            config.nameServers.emplace_back(value);
        } else if (keyword == "domain" || keyword == "search") {
            // The two exclude each other: the last of them wins.
            config.domain = value;
        }
    }
    return config;
}

bool ReadResolverConfig(const std::filesystem::path& path, ResolverConfig& config,
                        std::string& error) {
    std::string text;
    bool whole = true;
    switch (ReadFileHead(path, kMaxResolverBytes, text, whole)) {
    case ReadFileStatus::Ok:
        break;
    case ReadFileStatus::CannotOpen:
        // Only a missing file counts as empty; any other open failure, like any other status,
        // falls through to the error.
        if (errno == ENOENT) {
            config = {};
            return true;
        }
        [[fallthrough]];
    default:
        error = "cannot read " + path.string() + ": " + std::generic_category().message(errno);
        return false;
    }
    if (!whole) {
        // A line cut at the limit could name a wrong server.
        const std::size_t lastLineEnd = text.rfind('\n');
        // With no newline at all, none of the text is kept.
        text.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
        const std::string limit = std::to_string(kMaxResolverBytes >> 10) + " KiB";
        error =
            path.string() + " is longer than " + limit + "; only its first " + limit + " were read";
    }
    config = ParseResolverConfig(text);
    return true;
}

} // namespace platform
