#pragma once
#include "engine/net/lan/LanAnnouncement.h"
#include "engine/net/lan/LanBeacon.h"
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bramble {

// A game heard on the local network.
struct LanGame {
    LanAnnouncement announcement;
    std::string address; // the sender: where its relay is
    bool ipv4 = false;
    std::string sender;  // address and port it came from
    int hits = 0;        // announcements heard (within the rate limit)
    std::chrono::steady_clock::time_point lastHeard{};
};

// Listens for announcements on the discovery port (IPv4 broadcast and the IPv6 link-local group)
// and keeps the games heard lately. Everything heard is bounded: a fixed number of games and of
// senders, a rate per sender, a number of datagrams per poll. A flood of made-up announcements
// never grows memory, and does not push out a game heard steadily: one sender (address and port)
// gets a few places and a few announcements a second, and when the table is full a new game
// replaces only one heard once. The code being joined is kept apart from the table.
class LanListener {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Options {
        uint16_t port = kLanDiscoveryPort;
        size_t maxGames = 32;
        size_t maxSenders = 64;
        size_t gamesPerSender = 4; // one socket sending many codes gets only so many places
        double perSenderPerSecond = 12; // a host sends about 4; room for one heard over two paths
        std::chrono::milliseconds expiry{3000};
        size_t maxDatagramsPerPoll = 256;
    };
    LanListener();
    explicit LanListener(Options options);
    ~LanListener();
    LanListener(const LanListener&) = delete;
    LanListener& operator=(const LanListener&) = delete;

    // Binds the discovery port (shared with other listeners on this machine); false with a reason
    // when neither IPv4 nor IPv6 can listen.
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return v4_ >= 0 || v6_ >= 0; }

    // Reads what arrived (bounded), drops what expired.
    void Poll(TimePoint now);
    // The games heard lately, one per hosting, steadiest first.
    std::vector<LanGame> Games() const;
    // Keeps the hostings that announce this code, whatever fills the table.
    void Watch(const std::string& code);
    // The distinct hostings heard with the watched code.
    std::vector<LanGame> Watched() const;
    size_t Dropped() const { return dropped_; }

private:
    struct Sender {
        std::string address;
        double tokens = 0;
        TimePoint last{};
    };
    void Read(int fd, TimePoint now, size_t& budget);
    bool Admit(const std::string& address, TimePoint now);
    void Hear(LanGame heard);
    void Record(std::vector<LanGame>& table, size_t max, const LanGame& heard);

    Options options_;
    int v4_ = -1, v6_ = -1;
    std::vector<LanGame> games_;
    std::vector<LanGame> watched_;
    std::string watchCode_;
    std::vector<Sender> senders_;
    size_t dropped_ = 0;
};

} // namespace bramble
