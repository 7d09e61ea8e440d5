#include "platform/nettables/NetlinkInterfaces.h"

#include "platform/nettables/NetlinkDump.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <netlink/addr.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <sys/socket.h>

namespace platform {
namespace {

bool ToLinkEntry(rtnl_link* link, std::vector<LinkEntry>& entries, std::string& error) {
    LinkEntry entry;
    entry.index = rtnl_link_get_ifindex(link);
    const char* name = rtnl_link_get_name(link);
    if (name == nullptr) {
        error = "the kernel listed an interface without a name";
        return false;
    }
    entry.name = name;
    entry.arphrd = static_cast<std::uint16_t>(rtnl_link_get_arptype(link));
    if (const char* kind = rtnl_link_get_type(link); kind != nullptr) {
        entry.kind = kind;
    }
    if (!HardwareOf(rtnl_link_get_addr(link), entry.hardwareAddress.bytes,
                    entry.hardwareAddress.length)) {
        error = "the kernel listed an interface whose hardware address is too long";
        return false;
    }
    entries.push_back(std::move(entry));
    return true;
}

bool ToAddressEntry(rtnl_addr* address, std::vector<AddressEntry>& entries, std::string& error) {
    if (rtnl_addr_get_family(address) != AF_INET) {
        return true;
    }
    AddressEntry entry;
    entry.interfaceIndex = rtnl_addr_get_ifindex(address);
    entry.prefixLength = static_cast<std::uint8_t>(rtnl_addr_get_prefixlen(address));
    entry.permanent = (rtnl_addr_get_flags(address) & IFA_F_PERMANENT) != 0;
    if (!Ipv4Of(rtnl_addr_get_local(address), entry.address)) {
        error = "the kernel listed an IPv4 address that is not IPv4";
        return false;
    }
    entries.push_back(entry);
    return true;
}

} // namespace

bool ReadLinks(std::vector<LinkEntry>& links, std::string& error) {
    return ReadTable(RTM_GETLINK, AF_UNSPEC, &ToLinkEntry, links, error);
}

bool ReadIpv4Addresses(std::vector<AddressEntry>& addresses, std::string& error) {
    return ReadTable(RTM_GETADDR, AF_INET, &ToAddressEntry, addresses, error);
}

} // namespace platform
