/*
 * Runs one blocking GET and turns its outcome into a result with either an answer or an error
 * text. The body arrives in chunks through a callback that enforces the size and time limits,
 * while another thread may stop the client through the cancel object's mutex. Two helpers check a
 * base address and escape query values.
 */
#include "engine/http/BoundedGet.h"
#include <httplib.h>

namespace bramble {

using namespace std::chrono;

void BoundedGetCancel::Cancel() {
    // client_ points at a local of BoundedGet, so stop() must run under the lock that BoundedGet
    // takes to clear it. The flag stays set, so a later BoundedGet with this object ends at once.
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (client_) client_->stop();
}

bool BoundedGetCancel::Cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

BoundedGetResult BoundedGet(const BoundedGetOptions& o, BoundedGetCancel* cancel) {
    BoundedGetResult r;
    httplib::Client client(o.baseAddress);
    const auto limit = duration_cast<microseconds>(o.timeout);
    client.set_connection_timeout(0, limit.count());
    client.set_read_timeout(0, limit.count());
    client.set_write_timeout(0, limit.count());
    if (cancel) {
        std::lock_guard lock(cancel->mutex_);
        if (cancel->cancelled_) {
            r.error = "cancelled";
            return r;
        }
        cancel->client_ = &client;
    }
    bool tooLarge = false, tooSlow = false;
    const auto start = steady_clock::now();
    httplib::Result res = client.Get(o.path, [&](const char* data, size_t length) {
        // Returning false makes the client abort; the flag records why. With a limit of 4096 and
        // 4000 bytes held, a chunk of 96 fits and 97 does not.
        if (r.body.size() + length > o.maxBodyBytes) return !(tooLarge = true);
        // The read timeout applies to single reads, so a slow trickle needs this check on the
        // total.
        if (steady_clock::now() - start > o.timeout) return !(tooSlow = true);
        r.body.append(data, length);
        return true;
    });
    if (cancel) {
        std::lock_guard lock(cancel->mutex_);
        cancel->client_ = nullptr;
    }
    if (!res) {
        r.body.clear();
        r.error = tooLarge  ? "the answer is larger than " + std::to_string(o.maxBodyBytes) + " bytes"
                  : tooSlow ? "the answer took too long"
                            : "the request failed: " + httplib::to_string(res.error());
        return r;
    }
    r.answered = true;
    r.status = res->status;
    r.contentType = res->get_header_value("Content-Type");
    return r;
}

bool IsPlainHttpAddress(const std::string& address) {
    constexpr std::string_view kScheme = "http://";
    if (address.size() <= kScheme.size() || address.size() > 256 ||
        address.compare(0, kScheme.size(), kScheme) != 0)
        return false;
    for (size_t i = kScheme.size(); i < address.size(); ++i) {
        char c = address[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

std::string EscapeQueryValue(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so bytes from 0x80 up index kHex correctly: 0xC3 gives C and 3, "%C3".
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace bramble
