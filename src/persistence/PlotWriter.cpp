#include "persistence/PlotWriter.h"
#include "engine/core/TextCodec.h"
#include <charconv>
#include <cmath>
#include <cstring>

namespace bramble {

namespace {

class Emitter {
public:
    explicit Emitter(std::string& out) : out_(out) {}

    void Plot(const PlotData& plot) {
        out_ += '{';
        ++depth_;
        Key("savedObjects", true);
        Objects(plot.savedObjects);
        --depth_;
        NewLine();
        out_ += '}';
    }

private:
    void NewLine() {
        out_ += '\n';
        out_.append(size_t(depth_) * 2, ' ');
    }
    void Key(const char* key, bool first) {
        if (!first) out_ += ',';
        NewLine();
        out_ += '"';
        out_ += key;
        out_ += "\": ";
    }
    void Objects(const std::vector<SavedObjectData>& objects) {
        if (objects.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        ++depth_;
        for (size_t i = 0; i < objects.size(); ++i) {
            if (i) out_ += ',';
            NewLine();
            Object(objects[i]);
        }
        --depth_;
        NewLine();
        out_ += ']';
    }
    void Object(const SavedObjectData& o) {
        out_ += '{';
        ++depth_;
        Key("prefabName", true);
        PlotWriter::AppendString(out_, o.prefabName);
        Key("position", false);
        Vector(o.position);
        Key("rotation", false);
        Rotation(o.rotation);
        Key("scale", false);
        Vector(o.scale);
        Key("scriptsData", false);
        Scripts(o.scriptsData);
        Key("childrenData", false);
        Objects(o.childrenData);
        --depth_;
        NewLine();
        out_ += '}';
    }
    void Number(const char* key, float v, bool first) {
        Key(key, first);
        PlotWriter::AppendFloat(out_, v);
    }
    void Vector(const SerializableVector3& v) {
        out_ += '{';
        ++depth_;
        Number("x", v.x, true);
        Number("y", v.y, false);
        Number("z", v.z, false);
        --depth_;
        NewLine();
        out_ += '}';
    }
    void Rotation(const SerializableQuaternion& q) {
        out_ += '{';
        ++depth_;
        Number("x", q.x, true);
        Number("y", q.y, false);
        Number("z", q.z, false);
        Number("w", q.w, false);
        --depth_;
        NewLine();
        out_ += '}';
    }
    void Scripts(const std::vector<ScriptData>& scripts) {
        if (scripts.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        ++depth_;
        for (size_t i = 0; i < scripts.size(); ++i) {
            if (i) out_ += ',';
            NewLine();
            Script(scripts[i]);
        }
        --depth_;
        NewLine();
        out_ += ']';
    }
    void Script(const ScriptData& s) {
        out_ += '{';
        ++depth_;
        Key("scriptName", true);
        PlotWriter::AppendString(out_, s.scriptName);
        Key("fieldValues", false);
        if (s.fieldValues.empty()) {
            out_ += "{}";
        } else {
            out_ += '{';
            ++depth_;
            for (size_t i = 0; i < s.fieldValues.size(); ++i) {
                if (i) out_ += ',';
                NewLine();
                PlotWriter::AppendString(out_, s.fieldValues[i].name);
                out_ += ": ";
                if (s.fieldValues[i].value)
                    PlotWriter::AppendString(out_, *s.fieldValues[i].value);
                else
                    out_ += "null";
            }
            --depth_;
            NewLine();
            out_ += '}';
        }
        --depth_;
        NewLine();
        out_ += '}';
    }

    std::string& out_;
    int depth_ = 0;
};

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

bool NeedsCare(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) return true;
    return false;
}

void AppendEscaped(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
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
    char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    char* exponent = static_cast<char*>(std::memchr(buf, 'e', size_t(end - buf)));
    char* mantissaEnd = exponent ? exponent : end;
    if (std::memchr(buf, '.', size_t(mantissaEnd - buf))) {
        out.append(buf, end);
        return;
    }
    out.append(buf, mantissaEnd);
    out += ".0";
    out.append(mantissaEnd, end);
}

void PlotWriter::AppendString(std::string& out, std::string_view s) {
    out += '"';
    if (!NeedsCare(s)) {
        out.append(s);
    } else {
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

size_t PlotWriter::EstimateSize(const PlotData& plot) {
    size_t n = 32;
    for (const auto& o : plot.savedObjects)
        n += EstimateObject(o, 2);
    return n;
}

void PlotWriter::Write(const PlotData& plot, std::string& out) {
    out.reserve(out.size() + EstimateSize(plot));
    Emitter(out).Plot(plot);
}

std::string PlotWriter::Write(const PlotData& plot) {
    std::string out;
    Write(plot, out);
    return out;
}

} // namespace bramble
