#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <span>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace bramble {

// An address of either family as a forwarding socket reads and writes it; sa_family AF_UNSPEC
// (all zero) when none is known.
union DatagramAddress {
    sockaddr sa;
    sockaddr_in v4;
    sockaddr_in6 v6;
};

// The relay's socket for forwarded datagrams, apart from the one its connections use, read and
// written in batches: one system call takes up to kBatch waiting datagrams, one sends all those
// queued. A forwarded datagram is sent from the buffer it was read into, never copied.
class ForwardSocket {
public:
    static constexpr size_t kBatch = 64;
    static constexpr size_t kMaxDatagram = 2048; // larger ones are read truncated and dropped

    ForwardSocket();
    ~ForwardSocket();
    ForwardSocket(const ForwardSocket&) = delete;
    ForwardSocket& operator=(const ForwardSocket&) = delete;

    // Binds to bindAddress:port (0: any free port), an IPv4 or an IPv6 address; an IPv6 socket
    // takes IPv6 only.
    bool Open(const std::string& bindAddress, uint16_t port, std::string& error);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    uint16_t Port() const { return port_; }
    int Family() const { return family_; }

    // Reads what is waiting, up to kBatch datagrams; they stay valid until the next Receive.
    size_t Receive();
    // The whole datagram, or empty when it was larger than kMaxDatagram.
    std::span<uint8_t> Datagram(size_t i);
    const DatagramAddress& From(size_t i) const { return from_[i]; }
    // Queues bytes for `to`, an address of this socket's family; the bytes must stay as they are
    // until Flush (a datagram of the last Receive of this or another socket). False when it cannot
    // be queued (another family, or a full queue).
    bool Queue(std::span<const uint8_t> bytes, const DatagramAddress& to);
    // Sends what is queued; returns how many could not be sent.
    size_t Flush();

private:
    int fd_ = -1;
    int family_ = AF_UNSPEC;
    uint16_t port_ = 0;
    std::vector<std::array<uint8_t, kMaxDatagram>> buffers_;
    std::array<DatagramAddress, kBatch> from_{}, to_{};
    std::array<iovec, kBatch> in_{}, out_{};
    std::array<mmsghdr, kBatch> received_{}, sending_{};
    size_t count_ = 0, queued_ = 0, lastRead_ = 0;
};

} // namespace bramble
