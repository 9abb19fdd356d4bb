/*
 * Collects announcements from two UDP sockets into a table of games that forget themselves when
 * they go quiet. Poll drives everything: Read decodes each datagram and hands it to Hear, which
 * asks Admit whether the sender is within its rate and then has Record update the table. A game
 * with the watched code is recorded a second time in a small table of its own. Poll's time is the
 * only clock, used for rates, for replacement and for expiry, so callers should pass times that do
 * not go back.
 */
#include "engine/net/lan/LanListener.h"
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

namespace {
// Places for hostings of the watched code, separate from maxGames.
constexpr size_t kMaxWatched = 4;

// Gives a non-blocking socket bound to the port on all addresses, or -1 when the socket or the
// bind fails.
int Bound(int family, uint16_t port) {
    int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int on = 1;
    // Several games on one machine (or a game and a test) share the port: broadcast and
    // multicast reach every socket bound to it.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int rc;
    // The IPv6 socket is made IPv6-only because the IPv4 socket holds the same port; a dual-stack
    // bind could clash with it.
    if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        a.sin6_addr = in6addr_any;
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void JoinGroupEverywhere(int fd) {
    ipv6_mreq m{};
    ::inet_pton(AF_INET6, kLanDiscoveryGroup, &m.ipv6mr_multiaddr);
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET6 || !(i->ifa_flags & IFF_MULTICAST)) continue;
        // Membership belongs to one interface, so the same request is repeated with each
        // interface's index.
        m.ipv6mr_interface = ::if_nametoindex(i->ifa_name);
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &m, sizeof m); // already joined: EADDRINUSE
    }
    ::freeifaddrs(list);
}
} // namespace

LanListener::LanListener() : LanListener(Options{}) {}
LanListener::LanListener(Options options) : options_(options) {}
LanListener::~LanListener() {
    Close();
}

bool LanListener::Open(std::string& error) {
    Close();
    v4_ = Bound(AF_INET, options_.port);
    // Saved now because opening the IPv6 socket can overwrite errno before the message is built.
    int v4Error = errno;
    v6_ = Bound(AF_INET6, options_.port);
    if (v6_ >= 0) JoinGroupEverywhere(v6_);
    if (!IsOpen()) {
        error = std::string("cannot listen on port ") + std::to_string(options_.port) + ": " + std::strerror(v4Error);
        return false;
    }
    return true;
}

void LanListener::Close() {
    if (v4_ >= 0) ::close(v4_);
    if (v6_ >= 0) ::close(v6_);
    v4_ = v6_ = -1;
}

// A token bucket per sender: a datagram costs one token, and tokens come back with time up to one
// second's worth. At 12 per second a new sender may send 12 at once, and after a quarter of a
// second of silence has 3 more.
bool LanListener::Admit(const std::string& address, TimePoint now) {
    const double burst = options_.perSenderPerSecond;
    auto it = std::find_if(senders_.begin(), senders_.end(), [&](const Sender& s) { return s.address == address; });
    if (it == senders_.end()) {
        if (senders_.size() >= options_.maxSenders) {
            // The sender heard from longest ago makes room.
            it = std::min_element(senders_.begin(), senders_.end(),
                                  [](const Sender& a, const Sender& b) { return a.last < b.last; });
            *it = Sender{address, burst, now};
        } else {
            it = senders_.insert(senders_.end(), Sender{address, burst, now});
        }
    }
    double seconds = std::chrono::duration<double>(now - it->last).count();
    it->tokens = std::min(burst, it->tokens + seconds * options_.perSenderPerSecond);
    // Moved on even when the datagram is refused; otherwise the same stretch of time would be
    // credited again at the next one.
    it->last = now;
    if (it->tokens < 1) return false;
    it->tokens -= 1;
    return true;
}

// Updates or adds one game; used for both tables, with max as the size of the one given. Instance
// and code together identify a hosting, so a repeat raises hits instead of taking a second place.
void LanListener::Record(std::vector<LanGame>& table, size_t max, const LanGame& heard) {
    const LanAnnouncement& a = heard.announcement;
    auto same = [&](const LanGame& g) {
        return g.announcement.instance == a.instance && g.announcement.code == a.code;
    };
    if (auto it = std::find_if(table.begin(), table.end(), same); it != table.end()) {
        ++it->hits;
        it->lastHeard = heard.lastHeard;
        it->announcement.name = a.name;
        // The relay is reached over IPv4; an IPv4 sender address wins over an IPv6 one.
        if (heard.ipv4 || !it->ipv4) {
            // Address, sender and port change together, so the port kept is the one announced from
            // the address kept. Once an IPv4 address is stored, an IPv6 repeat changes only hits,
            // time and name.
            it->address = heard.address;
            it->ipv4 = heard.ipv4;
            it->sender = heard.sender;
            it->announcement.relayPort = a.relayPort;
        }
        return;
    }
    // Only new games reach this count, so a sender at its limit can still refresh the ones it has.
    size_t fromSender = size_t(std::count_if(table.begin(), table.end(),
                                             [&](const LanGame& g) { return g.sender == heard.sender; }));
    if (fromSender >= options_.gamesPerSender) {
        ++dropped_;
        return;
    }
    if (table.size() < max) {
        table.push_back(heard);
        return;
    }
    // Full: only a game heard once may make room, the one heard longest ago.
    auto victim = table.end();
    // Picks the oldest entry with a single hit. With hits of 5, 1 and 1, the first is never a
    // candidate, and of the others the one heard earlier goes.
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->hits <= 1 && (victim == table.end() || it->lastHeard < victim->lastHeard)) victim = it;
    if (victim == table.end()) {
        ++dropped_;
        return;
    }
    *victim = heard;
}

void LanListener::Hear(LanGame heard) {
    if (!Admit(heard.sender, heard.lastHeard)) {
        ++dropped_;
        return;
    }
    Record(games_, options_.maxGames, heard);
    // Done whether or not the main table took the game, so a full table cannot hide the hosting
    // being joined.
    if (!watchCode_.empty() && heard.announcement.code == watchCode_) Record(watched_, kMaxWatched, heard);
}

void LanListener::Read(int fd, TimePoint now, size_t& budget) {
    // MSG_TRUNC makes recvfrom return the datagram's real length even when it does not fit, so an
    // oversized one is noticed and dropped instead of being decoded from its first part.
    uint8_t buffer[LanAnnouncement::kMaxBytes + 1];
    while (budget > 0) {
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return; // nothing more (EAGAIN) or an error: next poll tries again
        // Spent before the datagram is examined, so malformed ones use up the budget as well.
        --budget;
        if (size_t(n) > LanAnnouncement::kMaxBytes) {
            ++dropped_;
            continue;
        }
        std::optional<LanAnnouncement> a =
            LanAnnouncement::Decode(std::span<const uint8_t>(buffer, size_t(n)));
        if (!a) {
            ++dropped_;
            continue;
        }
        // Room for an IPv6 address followed by % and the interface name, which a link-local
        // address needs to be reachable.
        char text[INET6_ADDRSTRLEN + IF_NAMESIZE + 2] = {};
        bool ipv4 = from.ss_family == AF_INET;
        if (ipv4) {
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&from)->sin_addr, text, sizeof text);
        } else {
            auto* s6 = reinterpret_cast<sockaddr_in6*>(&from);
            ::inet_ntop(AF_INET6, &s6->sin6_addr, text, INET6_ADDRSTRLEN);
            char name[IF_NAMESIZE] = {};
            if (s6->sin6_scope_id && ::if_indextoname(s6->sin6_scope_id, name))
                std::strncat(text, (std::string("%") + name).c_str(), sizeof text - std::strlen(text) - 1);
        }
        uint16_t port = ntohs(ipv4 ? reinterpret_cast<sockaddr_in*>(&from)->sin_port
                                   : reinterpret_cast<sockaddr_in6*>(&from)->sin6_port);
        // The sender key includes the port, so two games on one machine have separate rates and
        // places.
        LanGame heard{std::move(*a), text, ipv4, std::string(text) + "|" + std::to_string(port), 1, now};
        Hear(std::move(heard));
    }
}

void LanListener::Poll(TimePoint now) {
    // Both sockets share the budget and IPv4 is read first; if it uses everything, IPv6 datagrams
    // wait for a later poll.
    size_t budget = options_.maxDatagramsPerPoll;
    if (v4_ >= 0) Read(v4_, now, budget);
    if (v6_ >= 0) Read(v6_, now, budget);
    // Runs after reading, so a game heard again in this poll stays. The limit itself still counts
    // as fresh: at 3000 ms a game is kept, beyond it removed.
    auto expired = [&](const LanGame& g) { return now - g.lastHeard > options_.expiry; };
    std::erase_if(games_, expired);
    std::erase_if(watched_, expired);
}

std::vector<LanGame> LanListener::Games() const {
    std::vector<LanGame> out = games_;
    // Equal hits keep their table order, so a displayed list does not shuffle between calls.
    std::stable_sort(out.begin(), out.end(), [](const LanGame& a, const LanGame& b) { return a.hits > b.hits; });
    return out;
}

void LanListener::Watch(const std::string& code) {
    // Repeating the same code keeps what was collected, so this may be called freely while
    // joining.
    if (code == watchCode_) return;
    watchCode_ = code;
    watched_.clear();
    // What the table already heard for the code counts at once.
    for (const LanGame& g : games_)
        if (g.announcement.code == code) watched_.push_back(g);
    if (watched_.size() > kMaxWatched) watched_.resize(kMaxWatched);
}

std::vector<LanGame> LanListener::Watched() const {
    return watched_;
}

} // namespace bramble
