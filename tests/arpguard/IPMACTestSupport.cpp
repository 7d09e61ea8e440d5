/*
 * Helpers for the guard tests: dotted addresses as the integers the caches use, a cache printed as
 * sorted "ip=mac" text, polling, list documents, and a gatewayd serving a list file. Listing
 * copies a cache into a recording cache whose map orders pairs by IP text. CListSite starts
 * gatewayd from its own temporary folder serving ipmac.xml there; SetList and RemoveList rewrite
 * or delete that file while the site runs.
 */
#include "tests/arpguard/IPMACTestSupport.h"

#include "arpguard/RemoteIPMACCache.h"
#include "tests/support/WaitUntil.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace arpguardtest {
namespace {

// Takes the pairs that CopyTo hands it, keyed by their IP text.
class CRecordingCache final : public arpguard::CIPMACCache {
public:
    // Load and Save do nothing; only the pairs CopyTo passes to Set matter, and a repeated IP
    // keeps its last MAC.
    int Load() override { return 0; }
    int Save() override { return 0; }
    int Set(std::uint32_t ip, std::span<const std::uint8_t> mac) override {
        m_pairs[FormatIP(ip)] = FormatMAC(mac);
        return 0;
    }
    const std::map<std::string, std::string>& Pairs() const { return m_pairs; }

private:
    std::map<std::string, std::string> m_pairs;
};

} // namespace

std::uint32_t Ip(const char* dotted) {
    in_addr address{};
    // s_addr is in network byte order. For text inet_pton rejects, the expectation fails and 0 is
    // returned.
    EXPECT_EQ(inet_pton(AF_INET, dotted, &address), 1) << dotted;
    return address.s_addr;
}

std::string Listing(const arpguard::CIPMACCache& cache) {
    CRecordingCache recording;
    EXPECT_EQ(cache.CopyTo(recording), 0);
    std::string listing;
    for (const auto& [ip, mac] : recording.Pairs()) {
        // Pairs are joined by single spaces, for instance "0a010203=001a2b3c4d5e
        // c6336401=02005e005301"; an empty cache gives an empty string.
        listing.append(listing.empty() ? "" : " ").append(ip).append("=").append(mac);
    }
    return listing;
}

bool Eventually(const std::function<bool()>& condition) {
    // Checks every 5 ms for up to 20 s.
    return testsupport::WaitUntil(condition, std::chrono::seconds(20),
                                  std::chrono::milliseconds(5));
}

std::string ListDocument(const std::vector<std::pair<std::string, std::string>>& pairs,
                         bool withSentinel) {
    std::string document = "<IP2MAC>";
    auto add = [&document](const std::string& ip, const std::string& mac) {
        document.append("<IPMAC ip=\"").append(ip).append("\" mac=\"").append(mac).append("\"/>");
    };
    // The sentinel pair goes first, before the caller's pairs.
    if (withSentinel) {
        add(arpguard::CIPMACCache::FormatIP(arpguard::kIPMACSentinel), kSentinelMacText);
    }
    for (const auto& [ip, mac] : pairs) {
        add(ip, mac);
    }
    return document + "</IP2MAC>";
}

CListSite::CListSite(const std::string& bindAddress, std::uint16_t port)
    : m_gatewayd(m_folder.Path()) {
    // The later --http-port wins over the free one StartSite asks for.
    m_port = m_gatewayd.StartSite(m_folder.Path(),
                                  {"--bind", bindAddress, "--http-port", std::to_string(port),
                                   "--ipmac-file", (m_folder / "ipmac.xml").string()});
    EXPECT_TRUE(m_port) << "gatewayd did not come up: " << m_gatewayd.Stderr();
}

void CListSite::SetList(std::string_view text) const {
    testsupport::WriteBytes(m_folder / "ipmac.xml", text);
}

void CListSite::RemoveList() const {
    std::filesystem::remove(m_folder / "ipmac.xml");
}

} // namespace arpguardtest
