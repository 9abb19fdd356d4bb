/*
 * Reads a text script of numbered commands into one InputFrame and one optional stick value per
 * frame. Each command changes a running HeldState, and Emit takes a snapshot of it; gaps between
 * frame numbers are filled with snapshots of the state before the change. Lines must therefore
 * come in frame order, though several may share the latest frame. Parse stops at the first bad
 * line with its number, and Load adds the file path to that error.
 */
#include "engine/input/InputScript.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace bramble {

namespace {

// The words are views into line, so the script text must outlive them. Counting '\r' as a blank
// lets files with CRLF line ends parse alike.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word must be used up: "12" parses, "12x" does not.
bool ToInt(std::string_view s, int64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ToFloat(std::string_view s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars accepts "inf" and "nan", which are no use as coordinates, hence the isfinite
    // check.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// The result is the bit position in InputFrame::mouseButtons; -1 marks an unknown name.
int ButtonIndex(std::string_view s) {
    if (s == "left" || s == "0") return 0;
    if (s == "right" || s == "1") return 1;
    if (s == "middle" || s == "2") return 2;
    return -1;
}

KeyCode KeyFromWord(std::string_view s) {
    // "#119" gives key number 119. Zero and numbers from kKeyCodeCount up give None, which Parse
    // reports as a usage error.
    if (s.size() > 1 && s[0] == '#') {
        int64_t n = 0;
        if (!ToInt(s.substr(1), n) || n <= 0 || n >= kKeyCodeCount) return KeyCode::None;
        return KeyCode(uint16_t(n));
    }
    return KeyCodeFromName(s);
}

// What is held from one frame to the next while the script is read.
struct HeldState {
    // Ordered by finger id, so touches come out in the same order whatever order the script put
    // them down.
    std::map<int, Vector2> touches;
    std::optional<Vector2> mouse;
    unsigned buttons = 0;
    std::vector<KeyCode> keys;
    std::optional<Vector2> stick;
};

// Appends to frames and sticks together, which keeps index n in both about the same frame.
void Emit(const HeldState& held, InputScript& script) {
    InputFrame f;
    for (const auto& [id, pos] : held.touches)
        f.touches.push_back({id, pos, false});
    f.mousePosition = held.mouse;
    f.mouseButtons = held.buttons;
    f.keysHeld = held.keys;
    script.frames.push_back(std::move(f));
    script.sticks.push_back(held.stick);
}

} // namespace

// Example: "0 touch 1 10 20" emits frame 0 with the finger down. "3 up 1" then fills frames 1 and
// 2 with it still down and emits frame 3 without it, so the finger is held for three frames.
std::optional<InputScript> InputScript::Parse(std::string_view text, std::string& error) {
    InputScript script;
    HeldState held;
    int64_t endFrame = -1;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "input script line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    // Frames before `frame` take what is held now; the line's change then lands on `frame`.
    auto reach = [&](int64_t frame) {
        while (int64_t(script.frames.size()) <= frame)
            Emit(held, script);
    };
    size_t pos = 0;
    // A last line without a newline sets pos past the end and stops the loop. Text ending in a
    // newline yields one more, empty line, which is skipped.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) {
            // '#' also starts a key number ("keydown #119"), which follows a space and a digit.
            bool keyNumber =
                hash + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[hash + 1]));
            if (!keyNumber) line = line.substr(0, hash);
        }
        std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        int64_t frame = 0;
        if (!ToInt(w[0], frame) || frame < 0)
            return fail("expected a frame number, got \"" + std::string(w[0]) + "\"");
        // Checked before any filling, so a huge frame number cannot make reach emit frames without
        // bound.
        if (frame >= kMaxFrames)
            return fail("frame " + std::to_string(frame) + " is past the limit of " +
                        std::to_string(kMaxFrames));
        if (endFrame >= 0) return fail("nothing may follow \"end\"");
        if (w.size() < 2) return fail("a frame number needs a command");
        // Only the newest frame can still be changed. With four frames emitted, frame 2 is
        // refused, 3 is amended and 4 is the next new one.
        if (frame + 1 < int64_t(script.frames.size()))
            return fail("frame " + std::to_string(frame) + " goes back in time");
        std::string_view cmd = w[1];
        size_t argc = w.size() - 2;
        auto need = [&](size_t n) { return argc == n; };
        auto usage = [&](const char* form) { return fail(std::string("usage: FRAME ") + form); };

        // Several lines may share a frame: the frame already emitted is rebuilt with this change.
        bool sameFrame = frame + 1 == int64_t(script.frames.size());
        // Fills with the state before this command, so it has to run before held is touched. For
        // frame 0 it does nothing.
        reach(frame - 1);
        bool cancelled = false;
        int cancelledId = 0;
        Vector2 cancelledAt;
        float wx = 0, wy = 0;
        bool wheel = false;
        if (cmd == "touch") {
            int64_t id = 0;
            float x = 0, y = 0;
            if (!need(3) || !ToInt(w[2], id) || !ToFloat(w[3], x) || !ToFloat(w[4], y) || id < 0 || id > 1000)
                return usage("touch ID X Y (ID 0..1000)");
            // The same command puts a finger down or moves it, depending on whether the id is
            // already held.
            held.touches[int(id)] = {x, y};
        } else if (cmd == "up" || cmd == "cancel") {
            int64_t id = 0;
            if (!need(1) || !ToInt(w[2], id)) return usage("up|cancel ID");
            auto it = held.touches.find(int(id));
            if (it == held.touches.end()) return fail("finger " + std::to_string(id) + " is not down");
            // The finger leaves held at once, so its last position is saved for the one frame that
            // reports the cancel.
            if (cmd == "cancel") {
                cancelled = true;
                cancelledId = int(id);
                cancelledAt = it->second;
            }
            held.touches.erase(it);
        } else if (cmd == "mouse") {
            float x = 0, y = 0;
            if (!need(2) || !ToFloat(w[2], x) || !ToFloat(w[3], y)) return usage("mouse X Y");
            held.mouse = Vector2{x, y};
        } else if (cmd == "press" || cmd == "release") {
            int b = need(1) ? ButtonIndex(w[2]) : -1;
            if (b < 0) return usage("press|release left|right|middle");
            if (cmd == "press")
                held.buttons |= 1u << b;
            else
                held.buttons &= ~(1u << b);
        } else if (cmd == "wheel") {
            if (!need(2) || !ToFloat(w[2], wx) || !ToFloat(w[3], wy)) return usage("wheel DX DY");
            wheel = true;
        } else if (cmd == "keydown" || cmd == "keyup") {
            KeyCode k = need(1) ? KeyFromWord(w[2]) : KeyCode::None;
            if (k == KeyCode::None) return usage("keydown|keyup NAME (a key name, or #NUMBER)");
            auto it = std::find(held.keys.begin(), held.keys.end(), k);
            // keys holds no duplicates: a repeated keydown and a keyup of a key not held change
            // nothing, while lifting an absent finger is an error.
            if (cmd == "keydown" && it == held.keys.end()) held.keys.push_back(k);
            if (cmd == "keyup" && it != held.keys.end()) held.keys.erase(it);
        } else if (cmd == "stick") {
            float x = 0, y = 0;
            if (need(1) && w[2] == "off")
                held.stick.reset();
            else if (need(2) && ToFloat(w[2], x) && ToFloat(w[3], y))
                held.stick = Vector2{x, y};
            else
                return usage("stick X Y | stick off");
        } else if (cmd == "end") {
            if (!need(0)) return usage("end");
            // The frame itself is emitted below like others: "10 end" after three frames fills 3
            // to 9 and adds 10, eleven in all.
            endFrame = frame;
        } else {
            return fail("unknown command \"" + std::string(cmd) + "\"");
        }
        InputFrame before;
        // Taking the frame out and emitting it again leaves only the final held state, so a press
        // and release on the same frame cancel out; a click needs two frames. For a new frame,
        // before stays empty and adds nothing below.
        if (sameFrame) {
            before = std::move(script.frames.back());
            script.frames.pop_back();
            script.sticks.pop_back();
        }
        Emit(held, script);
        InputFrame& f = script.frames.back();
        // One-frame changes (wheel steps, cancels) of earlier lines of the same frame stay.
        f.wheel = before.wheel;
        for (const ScriptedTouch& t : before.touches)
            if (t.cancel) f.touches.push_back(t);
        if (cancelled) f.touches.push_back({cancelledId, cancelledAt, true});
        // Wheel steps add up: two lines "5 wheel 0 1" give frame 5 a wheel of (0, 2).
        if (wheel) f.wheel = f.wheel + Vector2{wx, wy};
    }
    if (endFrame >= 0) reach(endFrame);
    return script;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "input script " + path.string() + " cannot be read: " + ec.message();
        return std::nullopt;
    }
    // Checked before reading, so an oversized file is never loaded into memory.
    if (size > kMaxFileBytes) {
        error = "input script " + path.string() + " is " + std::to_string(size) + " bytes; the limit is " +
                std::to_string(kMaxFileBytes);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that could not be opened fails here. An empty file sets the failure on text, not on
    // in, and parses as a script without frames.
    if (!in && !in.eof()) {
        error = "input script " + path.string() + " cannot be read";
        return std::nullopt;
    }
    std::optional<InputScript> script = Parse(text.str(), error);
    if (!script) error = path.string() + ": " + error;
    return script;
}

} // namespace bramble
