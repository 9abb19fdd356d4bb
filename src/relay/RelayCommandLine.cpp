/*
 * Turns the arguments into server options, an optional Redis address and a help flag, or into
 * nothing with the reason in error. A first pass builds a new argument list in which --config and
 * its file name give way to the settings ReadRelayConfigFile returns. A second pass reads that
 * list from left to right and overwrites a field when its option appears again, so the last one
 * wins. The rule that spans several options is checked at the end, when their order no longer
 * matters.
 */
#include "relay/RelayCommandLine.h"
#include "engine/net/enet/RelayEndpoint.h"
#include "relay/RelayConfigFile.h"
#include <charconv>
#include <string_view>
#include <vector>

namespace bramble {
namespace {

// The whole text must be a plain decimal number: std::from_chars takes no leading space or plus
// sign, and the test on end turns down leftovers, so 80x fails although 80 was read. Empty text
// and values beyond 64 bits show up in ec. After a false, out may hold a number outside the range,
// such as 70000 for a port, and must not be used.
bool ParseNumber(std::string_view text, uint64_t min, uint64_t max, uint64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= min && out <= max;
}

} // namespace

// The ranges and defaults here are plain text, so a change to a limit or default elsewhere needs
// the same change here.
std::string RelayUsage() {
    return "usage: bramblecrest-relay [--port N] [--bind ADDR] [--bind6 ADDR] [--max-peers N] [--registry URL]\n"
           "                          [--advertise HOST:PORT]\n"
           "  --port N       UDP port to listen on (default 47810; 0 picks a free one and prints\n"
           "                 \"RELAY LISTENING ON PORT N\"); the games' datagrams use the next port up\n"
           "                 (a free one with 0), so a firewall opens both\n"
           "  --bind ADDR    address to listen on (default 127.0.0.1; 0.0.0.0 for a LAN or the internet)\n"
           "  --bind6 ADDR   also take the games' datagrams over IPv6 on ADDR (for example ::), on the\n"
           "                 same port as over IPv4; connections stay IPv4 (default: IPv4 only)\n"
           "  --max-peers N  connections the relay accepts in all (default 1024)\n"
           "  --gather-us N  under steady traffic, pause N microseconds (0 to 2000) after forwarding and\n"
           "                 take what came meanwhile together: less CPU, up to N more delay per hop\n"
           "                 (default 0: each datagram at once)\n"
           "  --spin-us N    after forwarding, keep reading N microseconds (0 to 2000) before\n"
           "                 sleeping: an answer within that time goes on without a wake, at up to\n"
           "                 N of CPU per burst of traffic (default 0)\n"
           "  --registry redis://HOST:PORT\n"
           "                 share join codes, allocations and failed-join counts with the other\n"
           "                 relays of a fleet through Redis; a visitor asking any of them is sent on\n"
           "                 to the one that holds the game\n"
           "  --advertise HOST:PORT\n"
           "                 where visitors reach this relay, told to them by the others (default:\n"
           "                 the bind address and port; needed with --bind 0.0.0.0)\n"
           "  --help         this text\n"
           "  --config FILE  read options from FILE, one \"name = value\" a line (port = 47810);\n"
           "                 options after it on the command line override them\n"
           "Logs go to stderr.\n";
}

std::optional<RelayCommandLine> ParseRelayCommandLine(int argc, char** argv, std::string& error) {
    // --config FILE stands for the file's settings, in its place: options after it override them.
    std::vector<std::string> args{argc > 0 ? argv[0] : "bramblecrest-relay"};
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--config") {
            args.emplace_back(argv[i]);
            continue;
        }
        if (++i >= argc) {
            error = "--config needs a file";
            return std::nullopt;
        }
        auto settings = ReadRelayConfigFile(argv[i], error);
        if (!settings) return std::nullopt;
        args.insert(args.end(), settings->begin(), settings->end());
    }
    // The pointers are taken only once args is complete, since a growing vector may move its
    // strings and leave them dangling. args also has to outlive the loop below, which reads
    // through them.
    std::vector<char*> expanded;
    for (std::string& a : args)
        expanded.push_back(a.data());
    argc = int(expanded.size());
    argv = expanded.data();

    RelayCommandLine c;
    c.server.port = kDefaultRelayPort;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Steps i past the value, so the loop goes on with the next option. The value is taken as
        // it stands, even when it begins with dashes.
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        uint64_t n = 0;
        // A whole number in [lo, hi] after the option, or an error saying so.
        auto number = [&](uint64_t lo, uint64_t hi) {
            // value has already set its own error here; the range message is for a value that was
            // given but did not fit.
            if (!value(v)) return false;
            if (ParseNumber(v, lo, hi, n)) return true;
            error = std::string(arg) + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi);
            return false;
        };
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on, so a bad option after --help still returns nothing.
            c.help = true;
        } else if (arg == "--port") {
            if (!number(0, 65535)) return std::nullopt;
            c.server.port = uint16_t(n);
        } else if (arg == "--bind") {
            if (!value(v)) return std::nullopt;
            c.server.bindAddress = std::string(v);
        } else if (arg == "--bind6") {
            if (!value(v)) return std::nullopt;
            c.server.bindAddress6 = std::string(v);
        } else if (arg == "--max-peers") {
            if (!number(2, 4095)) return std::nullopt;
            c.server.maxPeers = size_t(n);
        } else if (arg == "--gather-us") {
            if (!number(0, 2000)) return std::nullopt;
            c.server.gatherUs = uint32_t(n);
        } else if (arg == "--spin-us") {
            if (!number(0, 2000)) return std::nullopt;
            c.server.spinUs = uint32_t(n);
        } else if (arg == "--registry") {
            if (!value(v)) return std::nullopt;
            c.registry = RedisAddress::Parse(v);
            if (!c.registry) {
                error = "--registry takes redis://HOST:PORT";
                return std::nullopt;
            }
        } else if (arg == "--advertise") {
            if (!value(v)) return std::nullopt;
            auto e = RelayEndpoint::Parse(v);
            // The length is measured on the form that is stored, not on what was typed;
            // RelayServer::Start applies the same limit to it.
            if (!e || e->ToString().size() > kRelayMaxRedirectHost) {
                error = "--advertise takes HOST:PORT";
                return std::nullopt;
            }
            c.server.advertise = e->ToString();
        } else {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        }
    }
    if (c.registry && c.server.advertise.empty() && c.server.bindAddress == "0.0.0.0") {
        error = "with --registry, a relay bound to 0.0.0.0 needs --advertise HOST:PORT";
        return std::nullopt;
    }
    return c;
}

} // namespace bramble
