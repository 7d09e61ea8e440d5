/*
 * Reads interfaces and their IPv4 addresses from rtnetlink. ReadLinks and ReadIpv4Addresses each
 * dump one table through ReadTable and convert every parsed object with ToLinkEntry or
 * ToAddressEntry, so a single object that cannot be converted fails the whole read.
 */
#include "platform/nettables/NetlinkInterfaces.h"

#include "platform/nettables/NetlinkDump.h"
#include "platform/nettables/NetlinkLibrary.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <netlink/addr.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <sys/socket.h>

namespace platform {
namespace {

// Fails on an interface without a name, or on one whose hardware address is too long for
// HardwareAddress; a missing kind leaves kind empty.
bool ToLinkEntry(rtnl_link* link, std::vector<LinkEntry>& entries, std::string& error) {
    LinkEntry entry;
    entry.index = Nl().rtnlLinkGetIfindex(link);
    const char* name = Nl().rtnlLinkGetName(link);
    if (name == nullptr) {
        error = "the kernel listed an interface without a name";
        return false;
    }
    entry.name = name;
    entry.arphrd = static_cast<std::uint16_t>(Nl().rtnlLinkGetArptype(link));
    if (const char* kind = Nl().rtnlLinkGetType(link); kind != nullptr) {
        entry.kind = kind;
    }
    if (!HardwareOf(Nl().rtnlLinkGetAddr(link), entry.hardwareAddress.bytes,
                    entry.hardwareAddress.length)) {
        error = "the kernel listed an interface whose hardware address is too long";
        return false;
    }
    entries.push_back(std::move(entry));
    return true;
}

// An object of another family is passed over and appends nothing, rather than failing the read.
bool ToAddressEntry(rtnl_addr* address, std::vector<AddressEntry>& entries, std::string& error) {
    if (Nl().rtnlAddrGetFamily(address) != AF_INET) {
        return true;
    }
    AddressEntry entry;
    entry.interfaceIndex = Nl().rtnlAddrGetIfindex(address);
    entry.prefixLength = static_cast<std::uint8_t>(Nl().rtnlAddrGetPrefixlen(address));
    entry.permanent = (Nl().rtnlAddrGetFlags(address) & IFA_F_PERMANENT) != 0;
    // An address object without a local address gives 0 through Ipv4Of.
    if (!Ipv4Of(Nl().rtnlAddrGetLocal(address), entry.address)) {
        error = "the kernel listed an IPv4 address that is not IPv4";
        return false;
    }
    entries.push_back(entry);
    return true;
}

} // namespace

// AF_UNSPEC: the link dump is not limited to one family.
bool ReadLinks(std::vector<LinkEntry>& links, std::string& error) {
    return ReadTable(RTM_GETLINK, AF_UNSPEC, &ToLinkEntry, links, error);
}

bool ReadIpv4Addresses(std::vector<AddressEntry>& addresses, std::string& error) {
    return ReadTable(RTM_GETADDR, AF_INET, &ToAddressEntry, addresses, error);
}

} // namespace platform
