/*
 * Moves datagrams through a non-blocking UDP socket in batches, using message headers that point
 * into arrays owned by the object. Open binds the socket, Receive fills the fixed buffers, Queue
 * records where outgoing bytes lie and Flush hands them to the kernel. Because Queue keeps a
 * pointer to the bytes, a forwarded datagram must be flushed before the next Receive overwrites
 * its buffer.
 */
#include "relay/ForwardSocket.h"
#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace bramble {

ForwardSocket::ForwardSocket() : buffers_(kBatch) {
    // The read headers point at fixed buffers: set once, so a read resets only what the kernel wrote.
    for (size_t i = 0; i < kBatch; ++i) {
        // These pointers stay good because buffers_ is not resized after construction and the
        // object cannot be copied.
        in_[i] = {buffers_[i].data(), kMaxDatagram};
        received_[i].msg_hdr.msg_name = &from_[i];
        received_[i].msg_hdr.msg_namelen = sizeof from_[i];
        received_[i].msg_hdr.msg_iov = &in_[i];
        received_[i].msg_hdr.msg_iovlen = 1;
    }
}

ForwardSocket::~ForwardSocket() {
    Close();
}

bool ForwardSocket::Open(const std::string& bindAddress, uint16_t port, std::string& error) {
    // Reopening drops the old socket first, along with anything queued on it; a failed Open
    // therefore leaves the object closed.
    Close();
    DatagramAddress a{};
    socklen_t size = 0;
    if (inet_pton(AF_INET, bindAddress.c_str(), &a.v4.sin_addr) == 1) {
        a.v4.sin_family = AF_INET;
        a.v4.sin_port = htons(port);
        size = sizeof a.v4;
    } else if (inet_pton(AF_INET6, bindAddress.c_str(), &a.v6.sin6_addr) == 1) {
        a.v6.sin6_family = AF_INET6;
        a.v6.sin6_port = htons(port);
        size = sizeof a.v6;
    } else {
        error = "cannot listen for forwarded datagrams on " + bindAddress + ": not an IP address";
        return false;
    }
    const std::string where =
        a.sa.sa_family == AF_INET6 ? "[" + bindAddress + "]:" + std::to_string(port) : bindAddress + ":" + std::to_string(port);
    fd_ = socket(a.sa.sa_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = "cannot open a socket for forwarded datagrams on " + where + ": " + std::strerror(errno);
        return false;
    }
    // IPv4 has a socket of its own; this one must not take its port's IPv4 traffic too.
    int on = 1;
    if (a.sa.sa_family == AF_INET6) setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd_, &a.sa, size) != 0) {
        // The error text is built before Close, which could overwrite errno.
        error = "cannot listen for forwarded datagrams on " + where + ": " + std::strerror(errno);
        Close();
        return false;
    }
    // With port 0 the kernel picks the port, so the real one is read back from the socket.
    socklen_t len = size;
    getsockname(fd_, &a.sa, &len);
    family_ = a.sa.sa_family;
    port_ = ntohs(family_ == AF_INET6 ? a.v6.sin6_port : a.v4.sin_port);
    // Deep queues ride out bursts (the system may cap them lower).
    int big = 4 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    return true;
}

// May be called repeatedly. Queued datagrams are dropped unsent, and lastRead_ is kept so that the
// first Receive after a reopen still resets the headers used before.
void ForwardSocket::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    family_ = AF_UNSPEC;
    count_ = queued_ = 0;
}

size_t ForwardSocket::Receive() {
    count_ = 0;
    if (fd_ < 0) return 0;
    // The kernel wrote only the headers of the datagrams the last read took.
    for (size_t i = 0; i < lastRead_; ++i) {
        received_[i].msg_hdr.msg_namelen = sizeof from_[i];
        received_[i].msg_hdr.msg_flags = 0;
        received_[i].msg_len = 0;
    }
    int n = recvmmsg(fd_, received_.data(), kBatch, MSG_DONTWAIT, nullptr);
    // An error, including the one for nothing waiting, counts as zero datagrams.
    count_ = n > 0 ? size_t(n) : 0;
    lastRead_ = count_;
    return count_;
}

std::span<uint8_t> ForwardSocket::Datagram(size_t i) {
    // A truncated datagram still holds its place in the batch, so callers must expect empty spans
    // between full ones.
    if (i >= count_ || (received_[i].msg_hdr.msg_flags & MSG_TRUNC)) return {};
    return {buffers_[i].data(), received_[i].msg_len};
}

bool ForwardSocket::Queue(std::span<const uint8_t> bytes, const DatagramAddress& to) {
    if (fd_ < 0 || queued_ >= kBatch || to.sa.sa_family != family_) return false;
    // The address is copied, so the caller's may go away; the bytes are only pointed at. The 65th
    // datagram before a Flush is refused.
    to_[queued_] = to;
    out_[queued_] = {const_cast<uint8_t*>(bytes.data()), bytes.size()};
    sending_[queued_].msg_hdr = {};
    sending_[queued_].msg_hdr.msg_name = &to_[queued_];
    sending_[queued_].msg_hdr.msg_namelen = family_ == AF_INET6 ? sizeof to.v6 : sizeof to.v4;
    sending_[queued_].msg_hdr.msg_iov = &out_[queued_];
    sending_[queued_].msg_hdr.msg_iovlen = 1;
    ++queued_;
    return true;
}

size_t ForwardSocket::Flush() {
    size_t failed = 0, done = 0;
    if (fd_ < 0) queued_ = 0;
    while (done < queued_) {
        // sendmmsg reports an error only when the first datagram it was given fails. With 5 queued
        // and the third unsendable, it returns 2, then an error that skips the third, then 2 more,
        // and Flush returns 1.
        int n = sendmmsg(fd_, sending_.data() + done, unsigned(queued_ - done), MSG_DONTWAIT);
        if (n <= 0) {
            ++failed; // this one cannot go (a full buffer or a bad address); the rest may
            ++done;
            continue;
        }
        done += size_t(n);
    }
    queued_ = 0;
    return failed;
}

} // namespace bramble
