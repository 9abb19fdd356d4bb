/*
 * Gives relay tests two low-level senders: UdpSocket for bare datagrams, and RawClient for an ENet
 * connection whose frames the test writes itself. RawClient's constructor asks for a cookie, then
 * connects with it. From then on Service gathers frames and connection changes, and Intercept sets
 * forwarded datagrams aside. No thread runs in the background, so the step function passed in has
 * to drive the relay during each wait. Tests read the results from the public fields.
 */
#pragma once
#include "engine/net/relaywire/ForwardDatagram.h"
#include "engine/net/relaywire/RelayFrame.h"
#include "engine/net/relaywire/RelayHandshake.h"
#include "relay/EnetConnect.h"
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <enet/enet.h>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bramble::test {

// A plain UDP socket on a chosen loopback address (all of 127/8 reaches this machine), for what
// an attacker sends without any protocol.
class UdpSocket {
public:
    // From an IPv4 or an IPv6 address; it sends to the loopback address of the same family.
    explicit UdpSocket(const std::string& from = "127.0.0.1") {
        // Only an IPv6 address in text form contains a colon.
        v6_ = from.find(':') != std::string::npos;
        // Non-blocking, so Receive returns at once when nothing is waiting and a test can keep
        // stepping the relay.
        fd_ = socket(v6_ ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        if (v6_) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            inet_pton(AF_INET6, from.c_str(), &a.sin6_addr);
            // Kept as a flag and not asserted, so that a test can skip itself on a machine without
            // IPv6 loopback. The port stays 0, which lets the system choose one.
            bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            inet_pton(AF_INET, from.c_str(), &a.sin_addr);
            bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        }
        // Asks for 4 MiB, so that answers can queue up while the test is still sending; the system
        // may grant less.
        int big = 4 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    }
    ~UdpSocket() { close(fd_); }
    // A copy would close the same descriptor a second time.
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    bool Bound() const { return bound_; }
    void SendTo(uint16_t port, const std::vector<uint8_t>& bytes) {
        if (v6_) {
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(port);
            to.sin6_addr = in6addr_loopback;
            sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            return;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // One datagram if any is waiting.
    std::optional<std::vector<uint8_t>> Receive() {
        // A datagram longer than this is cut to 8192 bytes. An empty datagram gives an empty
        // vector, which differs from nullopt for none waiting.
        std::vector<uint8_t> buf(8192);
        ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
        if (n < 0) return std::nullopt;
        buf.resize(size_t(n));
        return buf;
    }

private:
    int fd_ = -1;
    bool v6_ = false, bound_ = false;
};

// A client that speaks raw ENet to the relay, for what a well-behaved client never sends. It
// fetches the cookie first, as the game's link does, unless told to skip it.
class RawClient {
public:
    // step: runs the relay (and whatever else) while waiting.
    RawClient(uint16_t port, std::function<void()> step, uint32_t protocol = kRelayProtocolMagic,
              const std::string& from = "", bool completeHandshake = true)
        : step_(std::move(step)) {
        // With no address given, bindTo stays null and the system picks the source address; with
        // one, port 0 still leaves the port to the system.
        ENetAddress local{};
        ENetAddress* bindTo = nullptr;
        if (!from.empty()) {
            enet_address_set_host_ip(&local, from.c_str());
            bindTo = &local;
        }
        host_ = enet_host_create(bindTo, 1, 1, 0, 0);
        // ENet passes the intercept callback only the host. The compressor context is unused while
        // no compressor is set, so it carries the pointer back to this client.
        host_->compressor.context = this;
        host_->intercept = &RawClient::Intercept;
        relay_ = {};
        enet_address_set_host_ip(&relay_, "127.0.0.1");
        relay_.port = port;
        const auto request = EncodeCookieRequest(protocol);
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        ENetBuffer b{const_cast<uint8_t*>(request.data()), request.size()};
        // Sent through ENet's own socket, so the cookie is asked for from the very address and
        // port the connection will use.
        enet_socket_send(host_->socket, &relay_, &b, 1);
        // Reads the socket directly, since ENet has no connection yet to handle the answer. The
        // request is sent once, and the wait ends with a cookie, a busy answer or after 1.5 s.
        while (std::chrono::steady_clock::now() < end && !cookie && !busy) {
            step_();
            uint8_t bytes[64];
            ENetBuffer in{bytes, sizeof bytes};
            ENetAddress src{};
            int n = enet_socket_receive(host_->socket, &src, &in, 1);
            if (n > 0) {
                auto d = DecodeHandshake({bytes, size_t(n)});
                if (d && d->kind == HandshakeKind::Cookie) cookie = d->cookie;
                if (d && d->kind == HandshakeKind::Busy) busy = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Without a cookie there is no peer: connected stays false and Send does nothing.
        if (!cookie) return;
        // The cookie travels as the 32-bit data value of ENet's connect command.
        peer_ = enet_host_connect(host_, &relay_, 1, *cookie);
        enet_host_flush(host_);
        // The connect has been flushed but the host is not serviced, so the relay's reply stays
        // unread and the connection remains half-open until something calls Service.
        if (!completeHandshake) return;
        WaitFor([&] { return connected || disconnected; });
    }
    ~RawClient() {
        // Tells the relay at once, without waiting for an acknowledgement. A half-open client
        // skips this and vanishes without a word.
        if (peer_ && connected && !disconnected) enet_peer_disconnect_now(peer_, 0);
        // The context was only borrowed, so ENet should not find it while tearing the host down.
        host_->compressor.context = nullptr;
        enet_host_destroy(host_);
    }
    // The host holds a pointer to this object, so the object must stay where it is.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void Service() {
        ENetEvent ev;
        while (enet_host_service(host_, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                // Copied first, because a received packet belongs to the receiver and is destroyed
                // on the next line.
                frames.emplace_back(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
        }
    }
    void Send(const std::vector<uint8_t>& bytes) {
        if (!peer_) return;
        enet_peer_send(peer_, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }
    template <class F> bool WaitFor(F done, int timeoutMs = 3000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            // The relay goes first, so that what it sends can be picked up by Service in the same
            // round. The deadline is real time, whatever clock the relay uses.
            step_();
            Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    // A datagram outside the connection, from the connection's own address, to the relay's port.
    void SendDatagram(uint16_t port, const std::vector<uint8_t>& bytes) {
        // Only the port differs from the connection's target. The ENet socket sends it, so the
        // source address matches the connection's.
        ENetAddress to = relay_;
        to.port = port;
        ENetBuffer b{const_cast<uint8_t*>(bytes.data()), bytes.size()};
        enet_socket_send(host_->socket, &to, &b, 1);
    }
    // Sends a request and waits for the answer to it.
    std::optional<RelayFrame> Ask(const std::vector<uint8_t>& request) {
        // The first frame after those already held counts as the answer: with two held, that is
        // frames[2]. A frame still on its way from earlier would be taken for it, so read such
        // frames first.
        const size_t before = frames.size();
        Send(request);
        if (!WaitFor([&] { return frames.size() > before || disconnected; })) return std::nullopt;
        // The wait also ends on a disconnect, but a frame that arrived before it still counts.
        if (frames.size() <= before) return std::nullopt;
        // Decoded from a copy in a member, so the bytes stay put when frames grows. The next
        // answered Ask overwrites them.
        keep_ = frames[before];
        return DecodeRelayFrame(keep_);
    }

    std::optional<uint32_t> cookie;
    bool busy = false, connected = false, disconnected = false;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::vector<uint8_t>> datagrams; // forwarded to this client

private:
    static int Intercept(ENetHost* host, ENetEvent*) {
        std::span<const uint8_t> bytes(host->receivedData, host->receivedDataLength);
        // Returning 0 leaves the datagram to ENet; returning 1 says it is dealt with, so ENet does
        // not try to parse it as its own protocol.
        if (!IsForwardDatagram(bytes)) return 0;
        static_cast<RawClient*>(host->compressor.context)->datagrams.emplace_back(bytes.begin(), bytes.end());
        return 1;
    }

    std::function<void()> step_;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    ENetAddress relay_{};
    std::vector<uint8_t> keep_;
};

} // namespace bramble::test
