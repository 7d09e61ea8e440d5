/*
 * Runs netlink dumps through libnl and turns what they return into plain values. DumpMessages
 * checks that the shared libnl is loaded, then calls DumpOnce up to kDumpAttempts times, each time
 * with a fresh socket whose valid-message callback is OnMessage. OnMessage forwards each message,
 * through a per-attempt DumpState, to the caller's handler and keeps the reason if the handler
 * gives up. DumpRouteObjects adds a parsing handler that collects libnl objects through KeepObject
 * and hands them over only after a whole dump has succeeded.
 */
#include "platform/nettables/NetlinkDump.h"

#include "platform/nettables/NetlinkLibrary.h"

#include <netlink/addr.h>
#include <netlink/errno.h>
#include <netlink/handlers.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/object.h>
#include <netlink/route/rtnl.h>
#include <netlink/socket.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// A table that changes this often while it is read is not going to settle.
constexpr int kDumpAttempts = 3;
// Ipv4Of accepts only an AF_INET address of exactly this many bytes.
constexpr std::size_t kIpv4Length = 4;

struct SocketFree {
    void operator()(nl_sock* socket) const { Nl().nlSocketFree(socket); }
};
using NetlinkSocket = std::unique_ptr<nl_sock, SocketFree>;

// What the message callback sees of one dump.
struct DumpState {
    // Built anew for each attempt, so failure starts empty and a reason left by an interrupted run
    // cannot pass for one of the next.
    const std::function<bool(nl_msg*, std::string&)>* onMessage = nullptr;
    std::string failure; // why onMessage gave up; empty while it goes on
};

// NL_STOP ends the processing of the answer as soon as the handler gives up, and the handler's
// reason stays in state.failure.
int OnMessage(nl_msg* message, void* argument) {
    auto* state = static_cast<DumpState*>(argument);
    return (*state->onMessage)(message, state->failure) ? NL_OK : NL_STOP;
}

std::string Reason(const char* step, int code) {
    return std::string(step) + ": " + Nl().nlGeterror(code);
}

// One attempt; answers the libnl error code (0 on success, -NLE_FAILURE when the handler
// gave up) with the step that failed.
int DumpOnce(int protocol, int messageType, std::span<const std::byte> request, DumpState& state,
             std::string& error) {
    const NetlinkSocket socket(Nl().nlSocketAlloc());
    if (!socket) {
        error = "cannot allocate a netlink socket";
        return -NLE_NOMEM;
    }
    int code = Nl().nlConnect(socket.get(), protocol);
    if (code < 0) {
        error = Reason("cannot open a netlink socket", code);
        return code;
    }
    // NL_CB_VALID calls OnMessage, with state as its argument, for each data message of the
    // answer; acknowledgements and the end-of-dump message do not reach it.
    code = Nl().nlSocketModifyCb(socket.get(), NL_CB_VALID, NL_CB_CUSTOM, &OnMessage, &state);
    if (code < 0) {
        error = Reason("cannot install the netlink message handler", code);
        return code;
    }
    // libnl takes the request as a mutable buffer but only copies it.
    void* payload = const_cast<std::byte*>(request.data());
    code = Nl().nlSendSimple(socket.get(), messageType, NLM_F_DUMP, payload, request.size());
    if (code < 0) {
        error = Reason("cannot send the netlink dump request", code);
        return code;
    }
    code = Nl().nlRecvmsgsDefault(socket.get());
    // Checked before code, so a handler's reason wins over the receive result; -NLE_FAILURE is not
    // -NLE_DUMP_INTR, so DumpMessages never retries it.
    if (!state.failure.empty()) {
        error = state.failure;
        return -NLE_FAILURE;
    }
    if (code < 0) {
        error = Reason("cannot read the netlink dump", code);
        return code;
    }
    return 0;
}

// The object belongs to the parse. Taking a reference of its own lets the NetlinkObject outlive
// the message, and its deleter gives that reference back.
void KeepObject(nl_object* object, void* argument) {
    Nl().nlObjectGet(object);
    static_cast<std::vector<NetlinkObject>*>(argument)->emplace_back(object);
}

} // namespace

void NetlinkObjectRelease::operator()(nl_object* object) const {
    Nl().nlObjectPut(object);
}

bool DumpMessages(int protocol, int messageType, std::span<const std::byte> request,
                  const std::function<void()>& onStart,
                  const std::function<bool(nl_msg*, std::string&)>& onMessage, std::string& error) {
    if (const CNetlinkLibrary& library = CNetlinkLibrary::Shared(); !library.Loaded()) {
        error = library.Error();
        return false;
    }
    // With kDumpAttempts at 3, a dump interrupted twice runs a third time; a third interruption
    // ends in false, with the read error of that attempt.
    for (int attempt = 1;; ++attempt) {
        // Lets the caller drop what an interrupted attempt gathered, so results never mix two
        // runs.
        onStart();
        DumpState state{&onMessage, {}};
        const int code = DumpOnce(protocol, messageType, request, state, error);
        if (code == 0) {
            return true;
        }
        if (code != -NLE_DUMP_INTR || attempt == kDumpAttempts) {
            return false;
        }
    }
}

bool DumpRouteObjects(int messageType, int family, std::vector<NetlinkObject>& objects,
                      std::string& error) {
    rtgenmsg request{};
    request.rtgen_family = static_cast<unsigned char>(family);
    std::vector<NetlinkObject> parsed;
    const auto parse = [&parsed](nl_msg* message, std::string& failure) {
        const int code = Nl().nlMsgParse(message, &KeepObject, &parsed);
        if (code < 0) {
            failure = Reason("cannot parse a netlink message of the dump", code);
            return false;
        }
        return true;
    };
    // objects is assigned only after a whole dump, so on false it keeps what it held.
    if (!DumpMessages(
            NETLINK_ROUTE, messageType, std::as_bytes(std::span(&request, 1)),
            [&parsed] { parsed.clear(); }, parse, error)) {
        return false;
    }
    objects = std::move(parsed);
    return true;
}

// A default route's destination has length 0, which yields 0 and true; a 16-byte IPv6 address
// yields false. The bytes are copied as they are, in network byte order.
bool Ipv4Of(const nl_addr* address, std::uint32_t& value) {
    value = 0;
    if (address == nullptr || Nl().nlAddrGetLen(address) == 0) {
        return true;
    }
    if (Nl().nlAddrGetFamily(address) != AF_INET || Nl().nlAddrGetLen(address) != kIpv4Length) {
        return false;
    }
    std::memcpy(&value, Nl().nlAddrGetBinaryAddr(address), kIpv4Length);
    return true;
}

// length is zeroed before any check, so a false answer leaves no length from an earlier call and
// copies nothing.
bool HardwareOf(const nl_addr* address, std::span<std::uint8_t> bytes, std::size_t& length) {
    length = 0;
    if (address == nullptr) {
        return true;
    }
    const std::size_t size = Nl().nlAddrGetLen(address);
    if (size > bytes.size()) {
        return false;
    }
    const auto* data = static_cast<const std::uint8_t*>(Nl().nlAddrGetBinaryAddr(address));
    std::copy_n(data, size, bytes.begin());
    length = size;
    return true;
}

} // namespace platform
