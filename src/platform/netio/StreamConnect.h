#pragma once

#include "platform/netio/OutgoingInterface.h"

#include <cstdint>
#include <string>

namespace platform {

// Creates a non-blocking TCP socket without Nagle's delay for the numeric address (IPv4 or
// IPv6, without brackets), tied to outgoing when it is given (BindToInterface), and starts
// connecting it to address:port. Answers the descriptor, which the caller closes; its
// connect completes, or fails (the next write tells), once it turns writable. Answers -1
// with a one-line English reason in error when the socket cannot be made or tied to
// outgoing.
int StartConnect(const std::string& address, std::uint16_t port, const OutgoingInterface* outgoing,
                 std::string& error);

} // namespace platform
