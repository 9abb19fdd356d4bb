/*
 * Sends one prepared datagram again and again to every broadcast address and multicast interface
 * it finds. Start encodes the announcement and opens a socket per address family; Step then does
 * the work whenever the caller's clock passes next_, and rebuilds the target lists when
 * nextRefresh_ is due. One family is enough to run, so each use of a socket checks its descriptor
 * first.
 */
#include "engine/net/lan/LanBeacon.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bramble {

LanBeacon::LanBeacon() : LanBeacon(Options{}) {}
LanBeacon::LanBeacon(Options options) : options_(std::move(options)) {}
LanBeacon::~LanBeacon() {
    Stop();
}

bool LanBeacon::Start(const LanAnnouncement& announcement, std::string& error) {
    // A second Start replaces the first: the old sockets are closed before their descriptors are
    // overwritten.
    Stop();
    datagram_ = announcement.Encode();
    v4_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (v4_ >= 0) {
        // Without SO_BROADCAST the system refuses sends to a broadcast address.
        int on = 1;
        ::setsockopt(v4_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    v6_ = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (v6_ >= 0) {
        // One hop keeps the datagrams on the local link.
        int hops = 1;
        ::setsockopt(v6_, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &hops, sizeof hops);
    }
    if (!Running()) {
        error = std::string("no socket for announcements: ") + std::strerror(errno);
        return false;
    }
    // Zero time points make the first Step look up the targets and send without waiting for an
    // interval.
    next_ = nextRefresh_ = {};
    return true;
}

void LanBeacon::Stop() {
    if (v4_ >= 0) ::close(v4_);
    if (v6_ >= 0) ::close(v6_);
    // Resetting to -1 makes Running false and lets Stop be called again, as the destructor does,
    // without closing a descriptor twice.
    v4_ = v6_ = -1;
}

void LanBeacon::RefreshTargets() {
    v4Targets_.clear();
    v6Interfaces_.clear();
    // Added before the interfaces are listed, so there is still a target if getifaddrs fails.
    v4Targets_.push_back(htonl(INADDR_BROADCAST));
    for (const std::string& extra : options_.extraTargets) {
        in_addr a{};
        if (::inet_pton(AF_INET, extra.c_str(), &a) == 1) v4Targets_.push_back(a.s_addr);
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
        if (i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
            v4Targets_.push_back(reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
        if (i->ifa_addr->sa_family == AF_INET6 && (i->ifa_flags & IFF_MULTICAST))
            if (unsigned index = ::if_nametoindex(i->ifa_name); index) v6Interfaces_.push_back(index);
    }
    ::freeifaddrs(list);
    // Two interfaces or an extra target can give the same address; without this it would get each
    // announcement twice.
    for (auto* v : {&v4Targets_}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    // getifaddrs gives one entry per address, so an interface with several IPv6 addresses shows up
    // several times.
    std::sort(v6Interfaces_.begin(), v6Interfaces_.end());
    v6Interfaces_.erase(std::unique(v6Interfaces_.begin(), v6Interfaces_.end()), v6Interfaces_.end());
}

void LanBeacon::Step(std::chrono::steady_clock::time_point now) {
    if (!Running() || now < next_) return;
    // Counted from now, not from the time that was due, so a late call causes no burst: due at 250
    // ms but called at 900 ms, the next send is at 1150 ms.
    next_ = now + options_.interval;
    if (now >= nextRefresh_) {
        // Interfaces come and go (a phone joins Wi-Fi); look again every few seconds.
        RefreshTargets();
        nextRefresh_ = now + std::chrono::seconds(5);
    }
    // A target that cannot be reached now (no route, interface down) is simply skipped.
    if (v4_ >= 0)
        for (uint32_t target : v4Targets_) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(options_.port);
            to.sin_addr.s_addr = target;
            if (::sendto(v4_, datagram_.data(), datagram_.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
                ++sent_;
        }
    if (v6_ >= 0)
        for (unsigned index : v6Interfaces_) {
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(options_.port);
            ::inet_pton(AF_INET6, kLanDiscoveryGroup, &to.sin6_addr);
            // A link-local group exists on each link separately, so the interface has to be named
            // for every send.
            to.sin6_scope_id = index;
            ::setsockopt(v6_, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index);
            if (::sendto(v6_, datagram_.data(), datagram_.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
                ++sent_;
        }
}

} // namespace bramble
