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
    Close();
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = "cannot open the forwarding socket";
        return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, bindAddress.c_str(), &a.sin_addr) != 1) {
        error = "cannot listen for forwarded datagrams on " + bindAddress + ": not an IPv4 address";
        Close();
        return false;
    }
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error = "cannot listen for forwarded datagrams on " + bindAddress + ":" + std::to_string(port) + ": " +
                std::strerror(errno);
        Close();
        return false;
    }
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Deep queues ride out bursts (the system may cap them lower).
    int big = 4 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    return true;
}

void ForwardSocket::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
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
    count_ = n > 0 ? size_t(n) : 0;
    lastRead_ = count_;
    return count_;
}

std::span<uint8_t> ForwardSocket::Datagram(size_t i) {
    if (i >= count_ || (received_[i].msg_hdr.msg_flags & MSG_TRUNC)) return {};
    return {buffers_[i].data(), received_[i].msg_len};
}

void ForwardSocket::Queue(size_t i, const sockaddr_in& to) {
    if (i >= count_ || queued_ >= kBatch) return;
    to_[queued_] = to;
    out_[queued_] = {buffers_[i].data(), received_[i].msg_len};
    sending_[queued_].msg_hdr = {};
    sending_[queued_].msg_hdr.msg_name = &to_[queued_];
    sending_[queued_].msg_hdr.msg_namelen = sizeof to;
    sending_[queued_].msg_hdr.msg_iov = &out_[queued_];
    sending_[queued_].msg_hdr.msg_iovlen = 1;
    ++queued_;
}

size_t ForwardSocket::Flush() {
    size_t failed = 0, done = 0;
    while (done < queued_) {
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
