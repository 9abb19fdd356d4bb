/*
 * Turns a plot into indented JSON text appended to a caller's string, either from captured records
 * or straight from live scene objects. Both entry points build an Emitter and call Plot with a
 * callback that picks the matching Object overload; the overloads share the helpers for keys,
 * lists, poses and scripts, which keeps the layout alike. The nesting depth ties those helpers
 * together: whatever opens a bracket raises it, and it must be lowered again before the closing
 * bracket's line starts. Live field values are written in place first and redone only if they need
 * escaping.
 */
#include "persistence/PlotWriter.h"
#include "engine/core/GameObject.h"
#include "engine/core/TextCodec.h"
#include "persistence/PlotCapture.h"
#include <charconv>
#include <cmath>
#include <cstring>

namespace bramble {

namespace {

bool NeedsCare(std::string_view s);

// Emits the layout once for both kinds of source: plot records and live scene objects. A source
// gives each object's name, pose, scripts and children through the accessors below.
class Emitter {
public:
    explicit Emitter(std::string& out) : out_(out) {}

    template <class List, class EachObject> void Plot(const List& objects, EachObject&& eachObject) {
        out_ += '{';
        ++depth_;
        Key("savedObjects", true);
        List_(objects, eachObject);
        --depth_;
        NewLine();
        out_ += '}';
    }

    void Object(const SavedObjectData& o) {
        Begin();
        Key("prefabName", true);
        PlotWriter::AppendString(out_, o.prefabName);
        Pose(o.position, o.rotation, o.scale);
        Key("scriptsData", false);
        List_(o.scriptsData, [this](const ScriptData& s) {
            Script(s.scriptName, s.fieldValues.size(), [&](size_t i) {
                const FieldValue& f = s.fieldValues[i];
                Member(f.name, f.value ? &*f.value : nullptr, i == 0);
            });
        });
        Key("childrenData", false);
        List_(o.childrenData, [this](const SavedObjectData& c) { Object(c); });
        End();
    }

    void Object(const GameObject& g, bool topLevel) {
        Begin();
        Key("prefabName", true);
        PrefabName(g.Name());
        const Transform& t = g.transform();
        // A top-level object is written with its world position and rotation, a child with its
        // pose relative to the parent, which is what RestoreChildComponents sets again. The scale
        // is the local one in both cases.
        Pose(SerializableVector3(topLevel ? t.Position() : t.LocalPosition()),
             SerializableQuaternion(topLevel ? t.Rotation() : t.LocalRotation()),
             SerializableVector3(t.LocalScale()));
        Key("scriptsData", false);
        // Filtering comes before writing because List_ must know up front whether the list is
        // empty and which item is first; skipping components inside the callback would leave stray
        // commas.
        saved_.clear();
        for (const auto& c : g.Components())
            if (c->SavedWithPlot()) saved_.push_back(c.get());
        // The children reuse the list, but only after this object's scripts are written.
        List_(saved_, [this](const Component* c) {
            const auto& fields = c->Fields().fields;
            Script(c->TypeName(), fields.size(), [&](size_t i) { Member(fields[i], *c, i == 0); });
        });
        Key("childrenData", false);
        List_(t.Children(), [this](const Transform* child) { Object(child->gameObject(), false); });
        End();
    }

private:
    // Each line start goes in with one append: the comma, the break and the indent come from a
    // prepared run of spaces.
    static constexpr std::string_view kBreak =
        ",\n                                                                ";
    // Gives the line start as a slice of kBreak. At depth 2, n is 4: with a comma the slice is the
    // comma, the break and 4 spaces (6 characters), without one it starts a character later and
    // has 5. An empty result can only mean that the depth exceeds the prepared run, since a slice
    // holds at least the break.
    std::string_view Indent(bool comma) const {
        size_t n = size_t(depth_) * 2;
        if (n + 2 > kBreak.size()) return {};
        return kBreak.substr(comma ? 0 : 1, n + (comma ? 2 : 1));
    }
    void LineStart(bool comma) {
        std::string_view indent = Indent(comma);
        if (!indent.empty()) {
            out_.append(indent);
            return;
        }
        if (comma) out_ += ',';
        out_ += '\n';
        out_.append(size_t(depth_) * 2, ' ');
    }
    void NewLine() { LineStart(false); }
    // Builds line start, quoted key, colon and space in a stack buffer for a single append. The 4
    // in the check counts two quotes, the colon and the space. An indent too deep or a key too
    // long takes the piecewise path, which gives the same text. The key is not escaped, so callers
    // must pass one that needs no escaping.
    void Key(std::string_view key, bool first) {
        char buf[160];
        std::string_view indent = Indent(!first);
        if (indent.empty() || indent.size() + key.size() + 4 > sizeof buf) {
            LineStart(!first);
            out_ += '"';
            out_.append(key);
            out_ += "\": ";
            return;
        }
        char* p = buf;
        std::memcpy(p, indent.data(), indent.size());
        p += indent.size();
        *p++ = '"';
        std::memcpy(p, key.data(), key.size());
        p += key.size();
        *p++ = '"';
        *p++ = ':';
        *p++ = ' ';
        out_.append(buf, size_t(p - buf));
    }
    void Begin() {
        out_ += '{';
        ++depth_;
    }
    void End() {
        --depth_;
        NewLine();
        out_ += '}';
    }
    // Starts the line for each item itself, so the callback must write just the item, without a
    // break or comma. An empty list stays on its key's line as [].
    template <class List, class Each> void List_(const List& items, Each&& each) {
        if (items.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        ++depth_;
        bool first = true;
        for (const auto& item : items) {
            LineStart(!first);
            first = false;
            each(item);
        }
        // Lowered before the line start so that the closing bracket lines up with the line that
        // opened the list, not with its items.
        --depth_;
        NewLine();
        out_ += ']';
    }
    void Number(const char* key, float v, bool first) {
        Key(key, first);
        PlotWriter::AppendFloat(out_, v);
    }
    void Pose(const SerializableVector3& p, const SerializableQuaternion& r, const SerializableVector3& s) {
        Key("position", false);
        Vector(p);
        Key("rotation", false);
        Begin();
        Number("x", r.x, true);
        Number("y", r.y, false);
        Number("z", r.z, false);
        Number("w", r.w, false);
        End();
        Key("scale", false);
        Vector(s);
    }
    void Vector(const SerializableVector3& v) {
        Begin();
        Number("x", v.x, true);
        Number("y", v.y, false);
        Number("z", v.z, false);
        End();
    }
    // eachMember(i) starts its own line.
    template <class EachMember> void Script(std::string_view name, size_t members, EachMember&& eachMember) {
        Begin();
        Key("scriptName", true);
        PlotWriter::AppendString(out_, name);
        Key("fieldValues", false);
        if (members == 0) {
            out_ += "{}";
        } else {
            Begin();
            for (size_t i = 0; i < members; ++i)
                eachMember(i);
            End();
        }
        End();
    }
    // A null pointer is written as a bare null and an empty text as two quotes, so the file keeps
    // the two apart.
    void Member(std::string_view name, const std::string* value, bool first) {
        LineStart(!first);
        PlotWriter::AppendString(out_, name);
        out_ += ": ";
        if (value)
            PlotWriter::AppendString(out_, *value);
        else
            out_ += "null";
    }

    // The value's text goes straight into the file after its quote; only a text that needs
    // escaping is taken out again and written escaped.
    // A reflected field's name is a C++ identifier and needs no escaping: its line start, name
    // and colon go in with one append.
    void Member(const FieldInfo& field, const Component& c, bool first) {
        Key(field.name, first);
        // Marks where the opening quote goes, so the output can be cut back to this point if the
        // value has to be replaced.
        size_t at = out_.size();
        out_ += '"';
        if (!field.append(c, out_)) {
            // Drops the quote together with anything append added before it reported failure,
            // leaving null unquoted.
            out_.resize(at);
            out_ += "null";
        } else if (NeedsCare(std::string_view(out_).substr(at + 1))) {
            // The text must be copied out before the cut, which would destroy it. For the value
            // a"b the output first ends in "a"b, is cut back to the mark, and then gets "a\"b"
            // from AppendString.
            scratch_.assign(out_, at + 1);
            out_.resize(at);
            PlotWriter::AppendString(out_, scratch_);
        } else {
            out_ += '"';
        }
    }

    // The object's name without "(Clone)", escaped as any text.
    void PrefabName(std::string_view name) {
        scratch_.clear();
        AppendPrefabName(scratch_, name);
        PlotWriter::AppendString(out_, scratch_);
    }

    std::string& out_;
    int depth_ = 0;
    std::vector<const Component*> saved_;
    std::string scratch_;
};

// Gives a rough size for reserving memory; a low guess only costs a reallocation. Characters added
// by escaping are not counted. Children are two levels deeper, one for the object's braces and one
// for the list's brackets.
size_t EstimateObject(const SavedObjectData& o, size_t depth) {
    // Lines of the transform members and the brackets, each indented.
    size_t indent = depth * 2 + 4;
    size_t n = 20 * (indent + 16) + o.prefabName.size();
    for (const auto& s : o.scriptsData) {
        n += 4 * (indent + 4) + s.scriptName.size() + 32;
        for (const auto& f : s.fieldValues)
            n += indent + 10 + f.name.size() + (f.value ? f.value->size() : 4);
    }
    for (const auto& c : o.childrenData)
        n += EstimateObject(c, depth + 2);
    return n;
}

// Bytes from 0x80 up count as needing care not because JSON escapes them, but because AppendString
// must send them through the UTF-8 cleanup.
bool NeedsCare(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) return true;
    return false;
}

void AppendEscaped(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    // Start of the stretch not yet copied. For a"b the quote at index 1 flushes a, moves run to 2
    // and adds the escape; the append after the loop then writes b.
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(s.data() + run, s.size() - run);
}

} // namespace

void PlotWriter::AppendFloat(std::string& out, float v) {
    // JSON has no text for NaN or infinity; such a transform is broken anyway and comes back at
    // the origin rather than making the whole file unreadable.
    if (!std::isfinite(v)) v = 0.0f;
    char buf[64];
    // Plain to_chars gives the shortest text that reads back as the same float. The end passed to
    // it keeps two bytes free for the ".0" that may be inserted.
    char* end = std::to_chars(buf, buf + sizeof buf - 2, v).ptr;
    // One pass finds the point or the exponent; a number without a point gets ".0" before its
    // exponent (or at its end).
    char* p = buf;
    while (p != end && *p != '.' && *p != 'e')
        ++p;
    if (p != end && *p == '.') {
        out.append(buf, end);
        return;
    }
    // Shifts the exponent, if there is one, by two places; the ranges overlap, hence memmove.
    // 1e+20 becomes 1.0e+20, and 5, with nothing to shift, becomes 5.0.
    std::memmove(p + 2, p, size_t(end - p));
    p[0] = '.';
    p[1] = '0';
    out.append(buf, end + 2);
}

void PlotWriter::AppendString(std::string& out, std::string_view s) {
    out += '"';
    if (!NeedsCare(s)) {
        out.append(s);
    } else {
        // Pure ASCII text is escaped directly; other text is sanitized first, so a malformed name
        // cannot put invalid UTF-8 in the file.
        bool ascii = true;
        for (unsigned char c : s)
            if (c >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii)
            AppendEscaped(out, s);
        else
            AppendEscaped(out, TextCodec::SanitizeUtf8(s));
    }
    out += '"';
}

// Starts at depth 2 because Plot's braces and list brackets already enclose each object.
size_t PlotWriter::EstimateSize(const PlotData& plot) {
    size_t n = 32;
    for (const auto& o : plot.savedObjects)
        n += EstimateObject(o, 2);
    return n;
}

void PlotWriter::Write(const PlotData& plot, std::string& out) {
    // Text is appended, so what the string already holds is added to the estimate.
    out.reserve(out.size() + EstimateSize(plot));
    Emitter e(out);
    e.Plot(plot.savedObjects, [&](const SavedObjectData& o) { e.Object(o); });
}

// Reserves nothing itself; PlotStore::SaveObjects does that from the last save's size. Every
// pointer is dereferenced and must not be null.
void PlotWriter::WriteObjects(const std::vector<GameObject*>& topLevel, std::string& out) {
    Emitter e(out);
    e.Plot(topLevel, [&](const GameObject* g) { e.Object(*g, true); });
}

std::string PlotWriter::Write(const PlotData& plot) {
    std::string out;
    Write(plot, out);
    return out;
}

} // namespace bramble
