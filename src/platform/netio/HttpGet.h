#pragma once

#include "platform/netio/OutgoingInterface.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace platform {

// What came back from one HTTP GET.
struct HttpResponse {
    long status = 0;  // the HTTP status code (callers decide whether it matters)
    std::string body; // at most the caller's bound
    // The server's end of the body was not seen: the body reached the bound first, or the
    // time ran out. body holds the bytes that had arrived.
    bool truncated = false;
};

// What bounds one GET, and where its host name is looked up.
struct HttpGetOptions {
    // One deadline for the host-name lookup, the connect and the transfer together.
    std::chrono::milliseconds timeout = std::chrono::seconds(15);
    // A stop request ends the GET at once, from any thread.
    std::stop_token stop;
    // "address:port" of the name servers to ask; empty for the system's.
    std::vector<std::string> nameServers;
    // The interface that the lookup and the connection go out through; none for the
    // system's choice.
    std::optional<OutgoingInterface> outgoing;
};

// One plain-HTTP GET of http://host:port<path>, user agent "VORNClient", never through a
// proxy whatever the environment says. host is a host name, looked up by CHostResolver, or
// a numeric address (an IPv6 one with or without brackets); path starts with '/'. Redirects
// are not followed and no other protocol than HTTP is spoken. Reading ends once the body
// holds maxBody bytes, and the response keeps those; when the time runs out with body bytes
// held, the response keeps those too (both say truncated).
// Answers true with the response, whatever its status; false with a one-line English
// reason in error when no response was received (libcurl missing, no connection, timed out
// before the body, broken transfer, "stopped"); response is then untouched. libcurl is
// loaded at the first call (CCurlLibrary). Safe to call from any thread.
bool HttpGet(const std::string& host, std::uint16_t port, const std::string& path,
             std::size_t maxBody, HttpResponse& response, std::string& error,
             const HttpGetOptions& options);

// As above, with the system's name servers and without a stop.
bool HttpGet(const std::string& host, std::uint16_t port, const std::string& path,
             std::size_t maxBody, HttpResponse& response, std::string& error,
             std::chrono::milliseconds timeout = std::chrono::seconds(15));

// As above, and a stop request through stop ends the request at once.
bool HttpGet(const std::string& host, std::uint16_t port, const std::string& path,
             std::size_t maxBody, HttpResponse& response, std::string& error,
             std::chrono::milliseconds timeout, const std::stop_token& stop);

} // namespace platform
