#include "persistence/PlotReader.h"
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bramble {

namespace od = simdjson::ondemand;

const char* ToString(PlotReadStatus status) {
    switch (status) {
    case PlotReadStatus::Ok: return "ok";
    case PlotReadStatus::Empty: return "empty";
    case PlotReadStatus::NullObjects: return "savedObjects is null";
    case PlotReadStatus::Missing: return "missing";
    case PlotReadStatus::Invalid: return "not valid JSON";
    case PlotReadStatus::TooLarge: return "too large";
    case PlotReadStatus::TooDeep: return "nested too deeply";
    case PlotReadStatus::IoError: return "cannot be read";
    }
    return "?";
}

namespace {

// Walks the records of one document. Structural faults end the read as Invalid; members of the
// wrong type are left unread, which the iteration then skips.
class RecordParser {
public:
    simdjson::error_code error = simdjson::SUCCESS;

    bool Fail(simdjson::error_code e) {
        if (error == simdjson::SUCCESS) error = e;
        return false;
    }

    bool ReadObjects(od::value& v, std::vector<SavedObjectData>& out) {
        od::json_type type;
        if (auto e = v.type().get(type)) return Fail(e);
        if (type != od::json_type::array) return true;
        od::array array;
        if (auto e = v.get_array().get(array)) return Fail(e);
        for (auto element : array) {
            od::value item;
            if (auto e = element.get(item)) return Fail(e);
            od::json_type type;
            if (auto e = item.type().get(type)) return Fail(e);
            if (type != od::json_type::object) continue;
            SavedObjectData& record = out.emplace_back();
            if (!ReadObject(item, record)) return false;
        }
        return true;
    }

private:
    bool ReadObject(od::value& v, SavedObjectData& out) {
        od::object object;
        if (auto e = v.get_object().get(object)) return Fail(e);
        for (auto member : object) {
            od::field field;
            if (auto e = std::move(member).get(field)) return Fail(e);
            od::raw_json_string key = field.key();
            od::value& value = field.value();
            bool ok = true;
            if (key == "prefabName") ok = ReadString(value, out.prefabName);
            else if (key == "position") ok = ReadVector(value, out.position);
            else if (key == "rotation") ok = ReadRotation(value, out.rotation);
            else if (key == "scale") ok = ReadVector(value, out.scale);
            else if (key == "scriptsData") ok = ReadScripts(value, out.scriptsData);
            else if (key == "childrenData") ok = ReadObjects(value, out.childrenData);
            if (!ok) return false;
        }
        return true;
    }

    bool ReadString(od::value& v, std::string& out) {
        od::json_type type;
        if (auto e = v.type().get(type)) return Fail(e);
        if (type != od::json_type::string) return true;
        std::string_view s;
        if (v.get_string().get(s)) return true;
        out.assign(s);
        return true;
    }

    bool ReadFloat(od::value& v, float& out) {
        od::json_type type;
        if (auto e = v.type().get(type)) return Fail(e);
        if (type != od::json_type::number) return true;
        double d;
        if (v.get_double().get(d)) return true;
        // Beyond the float range the number cannot be what was saved.
        if (!(std::fabs(d) <= double(std::numeric_limits<float>::max()))) return true;
        out = float(d);
        return true;
    }

    template <class F> bool ReadMembers(od::value& v, F&& onMember) {
        od::json_type type;
        if (auto e = v.type().get(type)) return Fail(e);
        if (type != od::json_type::object) return true;
        od::object object;
        if (auto e = v.get_object().get(object)) return Fail(e);
        for (auto member : object) {
            od::field field;
            if (auto e = std::move(member).get(field)) return Fail(e);
            if (!onMember(field)) return false;
        }
        return true;
    }

    bool ReadVector(od::value& v, SerializableVector3& out) {
        return ReadMembers(v, [&](od::field& f) {
            od::raw_json_string key = f.key();
            if (key == "x") return ReadFloat(f.value(), out.x);
            if (key == "y") return ReadFloat(f.value(), out.y);
            if (key == "z") return ReadFloat(f.value(), out.z);
            return true;
        });
    }

    bool ReadRotation(od::value& v, SerializableQuaternion& out) {
        return ReadMembers(v, [&](od::field& f) {
            od::raw_json_string key = f.key();
            if (key == "x") return ReadFloat(f.value(), out.x);
            if (key == "y") return ReadFloat(f.value(), out.y);
            if (key == "z") return ReadFloat(f.value(), out.z);
            if (key == "w") return ReadFloat(f.value(), out.w);
            return true;
        });
    }

    bool ReadScripts(od::value& v, std::vector<ScriptData>& out) {
        od::json_type type;
        if (auto e = v.type().get(type)) return Fail(e);
        if (type != od::json_type::array) return true;
        od::array array;
        if (auto e = v.get_array().get(array)) return Fail(e);
        for (auto element : array) {
            od::value item;
            if (auto e = element.get(item)) return Fail(e);
            od::json_type itemType;
            if (auto e = item.type().get(itemType)) return Fail(e);
            if (itemType != od::json_type::object) continue;
            ScriptData& script = out.emplace_back();
            bool ok = ReadMembers(item, [&](od::field& f) {
                od::raw_json_string key = f.key();
                if (key == "scriptName") return ReadString(f.value(), script.scriptName);
                if (key == "fieldValues") return ReadFieldValues(f.value(), script.fieldValues);
                return true;
            });
            if (!ok) return false;
        }
        return true;
    }

    bool ReadFieldValues(od::value& v, std::vector<FieldValue>& out) {
        return ReadMembers(v, [&](od::field& f) {
            std::string_view name;
            if (auto e = f.unescaped_key().get(name)) return Fail(e);
            std::string key(name);
            od::value& value = f.value();
            od::json_type type;
            if (auto e = value.type().get(type)) return Fail(e);
            if (type == od::json_type::null) {
                out.push_back({std::move(key), std::nullopt});
            } else if (type == od::json_type::string) {
                std::string_view s;
                if (!value.get_string().get(s)) out.push_back({std::move(key), std::string(s)});
            }
            return true;
        });
    }
};

bool TrimmedEmpty(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return false;
    return true;
}

} // namespace

struct PlotReader::Impl {
    od::parser parser{kMaxFileBytes};
    simdjson::padded_string buffer;
};

PlotReader::PlotReader() : impl_(std::make_unique<Impl>()) {}
PlotReader::~PlotReader() = default;

int PlotReader::NestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        char c = *p++;
        if (c == '"') {
            // Skip to the closing quote, past escaped ones.
            while (p < end) {
                const char* q = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
                if (!q) return deepest;
                const char* b = q;
                while (b > p && b[-1] == '\\') --b;
                p = q + 1;
                if (((q - b) & 1) == 0) break;
            }
        } else if (c == '{' || c == '[') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit) return deepest;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

PlotReadResult PlotReader::ReadFile(const std::filesystem::path& path) {
    PlotReadResult result;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.status = errno == ENOENT ? PlotReadStatus::Missing : PlotReadStatus::IoError;
        result.error = std::string("cannot open: ") + std::strerror(errno);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.status = PlotReadStatus::IoError;
        result.error = S_ISREG(st.st_mode) ? std::string("cannot stat: ") + std::strerror(errno) : "not a regular file";
        ::close(fd);
        return result;
    }
    if (size_t(st.st_size) > kMaxFileBytes) {
        result.status = PlotReadStatus::TooLarge;
        result.error = std::to_string(st.st_size) + " bytes, more than " + std::to_string(kMaxFileBytes);
        ::close(fd);
        return result;
    }
    // Read straight into the parser's padded buffer: no second copy of a large plot.
    size_t size = size_t(st.st_size);
    if (impl_->buffer.size() < size + 1) impl_->buffer = simdjson::padded_string(size + 1);
    char* data = impl_->buffer.data();
    size_t got = 0;
    // One byte more than expected tells a file that grew since fstat.
    while (got <= size) {
        ssize_t n = ::read(fd, data + got, size + 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.status = PlotReadStatus::IoError;
            result.error = std::string("cannot read: ") + std::strerror(errno);
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got > size) {
        result.status = PlotReadStatus::IoError;
        result.error = "the file changed while it was read";
        return result;
    }
    std::memset(data + got, 0, impl_->buffer.size() - got);
    return Parse(std::string_view(data, got));
}

PlotReadResult PlotReader::Parse(std::string_view text) {
    PlotReadResult result;
    if (text.size() > kMaxFileBytes) {
        result.status = PlotReadStatus::TooLarge;
        result.error = std::to_string(text.size()) + " bytes, more than " + std::to_string(kMaxFileBytes);
        return result;
    }
    if (int depth = NestingDepth(text, kMaxDepth); depth > kMaxDepth) {
        result.status = PlotReadStatus::TooDeep;
        result.error = "nesting deeper than " + std::to_string(kMaxDepth);
        return result;
    }
    if (TrimmedEmpty(text)) {
        result.status = PlotReadStatus::Invalid;
        result.error = "the file is empty";
        return result;
    }
    // The text may already sit in our padded buffer (ReadFile); otherwise copy it there.
    Impl& impl = *impl_;
    if (text.data() != impl.buffer.data()) {
        if (impl.buffer.size() < text.size()) impl.buffer = simdjson::padded_string(text.size());
        std::memcpy(impl.buffer.data(), text.data(), text.size());
        std::memset(impl.buffer.data() + text.size(), 0, impl.buffer.size() - text.size());
    }
    simdjson::padded_string_view input(impl.buffer.data(), text.size(),
                                       impl.buffer.size() + simdjson::SIMDJSON_PADDING);

    auto invalid = [&](simdjson::error_code e) {
        result.status = PlotReadStatus::Invalid;
        result.error = simdjson::error_message(e);
        result.plot = {};
        return result;
    };
    od::document doc;
    if (auto e = impl.parser.iterate(input).get(doc)) return invalid(e);
    od::object root;
    if (auto e = doc.get_object().get(root)) return invalid(e);

    RecordParser records;
    bool isNull = false;
    for (auto member : root) {
        od::field field;
        if (auto e = std::move(member).get(field)) return invalid(e);
        if (field.key() != "savedObjects") continue;
        od::value& value = field.value();
        od::json_type type;
        if (auto e = value.type().get(type)) return invalid(e);
        // A repeated member replaces the earlier one, as a reader into a record would do.
        result.plot.savedObjects.clear();
        isNull = type == od::json_type::null;
        if (type == od::json_type::array && !records.ReadObjects(value, result.plot.savedObjects))
            return invalid(records.error);
    }
    if (records.error) return invalid(records.error);
    // Anything after the root object makes the file something other than one JSON document.
    const char* location = nullptr;
    if (doc.current_location().get(location) != simdjson::OUT_OF_BOUNDS) return invalid(simdjson::TRAILING_CONTENT);

    if (isNull) result.status = PlotReadStatus::NullObjects;
    else result.status = result.plot.savedObjects.empty() ? PlotReadStatus::Empty : PlotReadStatus::Ok;
    return result;
}

} // namespace bramble
