/*
 * Turns the command line into an AppOptions, with one table deciding which names exist, which take
 * a value and what the help prints. ParseAppOptions looks each name up there, gathers its value,
 * then either fills a field or appends the pair to extra, where other code finds it through Extra.
 * The first mistake ends parsing with a message. The commands listed in the help are not in the
 * table, so parsing refuses them and they have to be handled before it.
 */
#include "app/AppOptions.h"
#include <charconv>
#include <map>

namespace bramble {

namespace {
// Options that take a value. Later subsystems add theirs here with their help line.
struct OptionSpec {
    const char* name;
    const char* arg; // nullptr for a flag
    const char* help;
};
// A new entry is enough for an option to be accepted, listed in the help and stored in extra. A
// typed field or a range check needs its own branch in ParseAppOptions as well. The help follows
// the order here.
const OptionSpec kOptions[] = {
    {"--help", nullptr, "show this help and exit"},
    {"--headless", nullptr, "no window, no GL, no audio device; fixed 1/60 s frames"},
    {"--gles", nullptr, "draw with OpenGL ES 3.0, as phones do (default: OpenGL 3.3, else ES)"},
    {"--window", "WxH", "window size in screen points (default 1280x720)"},
    {"--frames", "N", "run N frames, then end the way closing the window ends the game"},
    {"--fixed-step", nullptr, "windowed too, each frame advances the game by 1/60 s (repeatable pictures)"},
    {"--data-dir", "DIR", "persistent data folder (default $XDG_DATA_HOME/bramblecrest)"},
    {"--dump-state", "FILE", "at the end (and on SIGUSR1), write a JSON snapshot of every scene object and component"},
    {"--log", "FILE", "also write the engine log to FILE"},
    {"--scene", "NAME", "start in this scene instead of the default"},
    {"--seed", "N", "seed of the device's random source"},
    {"--screenshot", "FILE", "at the end of a --frames run, write a PNG of the window"},
    {"--input-script", "FILE", "drive the run from a script of timed input"},
    {"--input-when-playing", nullptr, "start the input script once the local player is in the game"},
    {"--record-input", "FILE", "record this session's input as a script"},
    {"--single", nullptr, "start a single-player game at once, without the menu"},
    {"--host", nullptr, "host a network game and print its join code"},
    {"--join", "CODE", "join a network game by its join code"},
    {"--relay", "HOST:PORT", "relay service address (default: an embedded relay on the host)"},
    {"--chat", "TEXT", "send one chat message after joining"},
    {"--meteor", nullptr, "call the altar's meteor down once the game is playing (single player or host)"},
    {"--build-script", "FILE", "carry out a script of building steps once the game is playing"},
    {"--chat-visitors", "N", "with --host and --chat: wait until N visitors are in before sending (default 1)"},
    {"--cut-link", "SECONDS", "on SIGUSR2, drop all of this device's network traffic for SECONDS (1 to 60)"},
};

// Commands that do their work without starting the game.
const char kCommands[] =
    "\ncommands:\n"
    "  --print-events yyyyMMddHHmm COUNT [--event-odds a,b,c,d,e] [--cloud-project-id TEXT]\n"
    "                          print COUNT event slots (UTC) from the one holding the given time:\n"
    "                          start, event index (-1 none), x2 fruit, x3 fruit, quest rarity, quest hash\n";

// Names must match in full, so a shortened --head finds nothing. The result points into the static
// table and stays valid.
const OptionSpec* FindSpec(const std::string& name) {
    for (const auto& s : kOptions)
        if (name == s.name) return &s;
    return nullptr;
}

// Accepts only text that is a number from end to end: 12x stops at the x and fails, as do an empty
// text, a leading plus and a value beyond 64 bits. A failed call may still have changed out (to 12
// in that example), so use it only after true.
bool ParseInt(const std::string& s, int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
} // namespace

// Returns the first match, so the earliest of a repeated option in extra counts, while a typed
// field such as frames keeps the last. The pointer leads into extra and holds only until that
// vector changes.
const std::string* AppOptions::Extra(const std::string& name) const {
    for (const auto& [k, v] : extra)
        if (k == name) return &v;
    return nullptr;
}

std::optional<AppOptions> ParseAppOptions(int argc, char** argv, std::string& error) {
    AppOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        // Splits at the first equals sign only, so --chat=a=b gives the text a=b.
        if (auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionSpec* spec = FindSpec(name);
        if (!spec) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        if (spec->arg && value.empty()) {
            if (i + 1 >= argc) {
                error = name + " needs " + spec->arg;
                return std::nullopt;
            }
            // The next argument is taken as it stands, even with a leading dash, which lets --seed
            // -5 through.
            value = argv[++i];
        }
        // Help only sets a flag; the rest is still parsed, and a later mistake still fails.
        if (name == "--help")
            o.help = true;
        else if (name == "--headless")
            o.headless = true;
        else if (name == "--frames") {
            int64_t n = 0;
            if (!ParseInt(value, n) || n < 0) {
                error = "--frames needs a whole number of frames, got " + value;
                return std::nullopt;
            }
            o.frames = n;
        } else if (name == "--window") {
            int64_t w = 0, h = 0;
            size_t x = value.find('x');
            // For 1280x720 the x is at 4, leaving 1280 and 720. A second x, as in 800x600x2, fails
            // because 600x2 is not a whole number.
            if (x == std::string::npos || !ParseInt(value.substr(0, x), w) || !ParseInt(value.substr(x + 1), h) ||
                w < 64 || h < 64 || w > 16384 || h > 16384) {
                error = "--window needs WIDTHxHEIGHT between 64 and 16384, got " + value;
                return std::nullopt;
            }
            o.windowWidth = int(w);
            o.windowHeight = int(h);
        } else if (name == "--data-dir")
            o.dataDir = value;
        else if (name == "--dump-state")
            o.dumpState = value;
        else if (name == "--log")
            o.logFile = value;
        else if (name == "--scene")
            o.scene = value;
        else if (name == "--seed") {
            int64_t n = 0;
            if (!ParseInt(value, n)) {
                error = "--seed needs a number, got " + value;
                return std::nullopt;
            }
            // A negative seed wraps around: -1 becomes 18446744073709551615.
            o.seed = uint64_t(n);
        } else if (name == "--cut-link" || name == "--chat-visitors") {
            // Numbers the game reads as given, once they are known to be in range.
            const bool cut = name == "--cut-link";
            // With these limits --cut-link 60 passes and --chat-visitors 5 is refused.
            // InstallNetworkPlay relies on this check when it converts the stored text.
            const int64_t most = cut ? 60 : 4;
            int64_t n = 0;
            if (!ParseInt(value, n) || n < 1 || n > most) {
                error = name + " needs a number of " + (cut ? "seconds" : "visitors") + " from 1 to " +
                        std::to_string(most) + ", got " + value;
                return std::nullopt;
            }
            o.extra.emplace_back(name, value);
        } else
            o.extra.emplace_back(name, value);
    }
    return o;
}

std::string AppUsage() {
    std::string s =
        "usage: bramblecrest [options]\n\nBramblecrest, a multiplayer island sandbox game.\n\noptions:\n";
    for (const auto& spec : kOptions) {
        std::string left = std::string("  ") + spec.name + (spec.arg ? std::string(" ") + spec.arg : "");
        // The left part for --window WxH is 14 characters with its indent and is padded to 26. One
        // of 26 or more gets two spaces instead, so it never runs into its help.
        if (left.size() < 26)
            left.resize(26, ' ');
        else
            left += "  ";
        s += left + spec.help + "\n";
    }
    return s + kCommands;
}

} // namespace bramble
