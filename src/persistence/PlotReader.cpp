/*
 * Turns the text of a plot file into records, or into a status that says why it could not.
 * ReadFile loads the bytes into the buffer the parser works on and hands them to Parse, which
 * checks size, nesting and blankness before simdjson sees the text, then walks the root object and
 * passes the savedObjects array to RecordParser. Reading children is recursive, so the nesting
 * check has to come first: it bounds the call depth. Values are read in document order and damage
 * may show up midway, so a failed parse drops the records gathered until then.
 */
#include "persistence/PlotReader.h"
#include "engine/storage/FileIO.h"
#include <cerrno>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <limits>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bramble {

namespace od = simdjson::ondemand;

// There is no default case, so a compiler that checks enum switches can point out a status added
// without a text; the question mark covers a value outside the enum.
const char* ToString(PlotReadStatus status) {
    switch (status) {
    case PlotReadStatus::Ok:
        return "ok";
    case PlotReadStatus::Empty:
        return "empty";
    case PlotReadStatus::NullObjects:
        return "savedObjects is null";
    case PlotReadStatus::NoObjects:
        return "without a savedObjects list";
    case PlotReadStatus::Missing:
        return "missing";
    case PlotReadStatus::Invalid:
        return "not valid JSON";
    case PlotReadStatus::TooLarge:
        return "too large";
    case PlotReadStatus::TooDeep:
        return "nested too deeply";
    case PlotReadStatus::IoError:
        return "cannot be read";
    }
    return "?";
}

namespace {

// Walks the records of one document. Structural faults end the read as Invalid; members of the
// wrong type are left unread, which the iteration then skips.
class RecordParser {
public:
    simdjson::error_code error = simdjson::SUCCESS;

    // Returns false so that a reader can record the fault and leave in one statement. A later
    // error does not replace the first, which is the one Parse reports.
    bool Fail(simdjson::error_code e) {
        if (error == simdjson::SUCCESS) error = e;
        return false;
    }

    // Returns false on a structural fault, with out untouched; a value that is no array also
    // leaves out as it was, but returns true. While a list is read, level_ is one higher than that
    // list's index, so the children of a top-level record gather in objectScratch_[1] while the
    // parent's earlier siblings wait in objectScratch_[0].
    bool ReadObjects(od::value& v, std::vector<SavedObjectData>& out) {
        od::json_type type;
        if (auto e = v.type().get(type)) return Fail(e);
        if (type != od::json_type::array) return true;
        od::array array;
        if (auto e = v.get_array().get(array)) return Fail(e);
        // Records are gathered in a scratch list kept per nesting level, so each final list is
        // allocated once at its exact size instead of growing step by step.
        if (objectScratch_.size() <= level_) objectScratch_.resize(level_ + 1);
        size_t first = objectScratch_[level_].size();
        ++level_;
        // From here a fault must break out of the loop instead of returning, or level_ would stay
        // one too high and the scratch list untrimmed.
        bool ok = true;
        for (auto element : array) {
            od::value item;
            od::json_type itemType;
            if (auto e = element.get(item))
                ok = Fail(e);
            else if (auto e2 = item.type().get(itemType))
                ok = Fail(e2);
            // itemType is set only if both reads above succeeded, so this test has to come before
            // it is used.
            if (!ok) break;
            // A null or a number among the records is passed over, and its neighbours are still
            // read.
            if (itemType != od::json_type::object) continue;
            SavedObjectData record;
            ok = ReadObject(item, record);
            if (!ok) break;
            // A deeper level may have grown the scratch lists: look this level up again.
            objectScratch_[level_ - 1].push_back(std::move(record));
        }
        --level_;
        std::vector<SavedObjectData>& mine = objectScratch_[level_];
        // A repeated member replaces the earlier one, as for any record member.
        if (ok) {
            out.clear();
            MoveInto(mine, first, out);
        }
        // The records moved out above are still here as emptied shells. Cutting them off leaves
        // the list as it was on entry, with its capacity kept for the next sibling's children.
        mine.resize(first);
        return ok;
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
            if (key == "prefabName")
                ok = ReadString(value, out.prefabName);
            else if (key == "position")
                ok = ReadVector(value, out.position);
            else if (key == "rotation")
                ok = ReadRotation(value, out.rotation);
            else if (key == "scale")
                ok = ReadVector(value, out.scale);
            else if (key == "scriptsData")
                ok = ReadScripts(value, out.scriptsData);
            else if (key == "childrenData")
                ok = ReadObjects(value, out.childrenData);
            if (!ok) return false;
        }
        return true;
    }

    // Scalars are read directly; a value of another kind reports a type error without being
    // consumed, and the iteration then steps over it.
    // A broken text (bad escape) makes the file invalid; a value of another kind does not.
    bool ReadString(od::value& v, std::string& out) {
        // The view points into the parser's string buffer, so the text has to be copied into the
        // record.
        std::string_view s;
        auto e = v.get_string().get(s);
        if (!e)
            out.assign(s);
        else if (e != simdjson::INCORRECT_TYPE)
            return Fail(e);
        return true;
    }

    // Returns false for a malformed number; where there is no usable value otherwise, out keeps
    // what it held. For example 1e39 is a valid double but above the float maximum of about
    // 3.4e38, so a scale of 1e39 leaves the default in place.
    bool ReadFloat(od::value& v, float& out) {
        double d;
        if (auto e = v.get_double().get(d)) {
            // A well-formed number out of range (1e400) counts as missing; a malformed one is
            // damage.
            if (e == simdjson::INCORRECT_TYPE || IsJsonNumber(v.raw_json_token())) return true;
            return Fail(e);
        }
        // Beyond the float range the number cannot be what was saved.
        if (!(std::fabs(d) <= double(std::numeric_limits<float>::max()))) return true;
        // The range test has to come before this cast, since converting a double beyond the float
        // range is undefined.
        out = float(d);
        return true;
    }

    // Looks at the shape of the token, not its value. For 1e400 the digits take the 1, the
    // exponent takes e400 and the index ends at the token's length of 5, so it passes; 1e has no
    // digits after the e and fails.
    static bool IsJsonNumber(std::string_view t) {
        // The raw token can include the white space up to the next token, which would make the
        // final length test fail.
        while (!t.empty() && (t.back() == ' ' || t.back() == '\n' || t.back() == '\r' || t.back() == '\t'))
            t.remove_suffix(1);
        size_t i = 0;
        auto digits = [&] {
            size_t from = i;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9')
                ++i;
            return i > from;
        };
        if (i < t.size() && t[i] == '-') ++i;
        if (!digits()) return false;
        if (i < t.size() && t[i] == '.') {
            ++i;
            if (!digits()) return false;
        }
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            ++i;
            if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
            if (!digits()) return false;
        }
        return i == t.size();
    }

    // onMember gets the fields in file order and returns false to stop, having recorded the error
    // through Fail. A value that is no object yields true without a call.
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

    // Components are stored one by one, so a vector that has just y keeps the defaults of x and z.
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

    // One scratch list is enough here, unlike for records: a script holds no further scripts, so
    // this method is not entered again before it returns.
    bool ReadScripts(od::value& v, std::vector<ScriptData>& out) {
        od::json_type type;
        if (auto e = v.type().get(type)) return Fail(e);
        if (type != od::json_type::array) return true;
        od::array array;
        if (auto e = v.get_array().get(array)) return Fail(e);
        scriptScratch_.clear();
        for (auto element : array) {
            od::value item;
            if (auto e = element.get(item)) return Fail(e);
            od::json_type itemType;
            if (auto e = item.type().get(itemType)) return Fail(e);
            if (itemType != od::json_type::object) continue;
            // The reference stays valid while the members are read, because ReadFieldValues fills
            // fieldScratch_ and nothing is added to scriptScratch_ until the next element.
            ScriptData& script = scriptScratch_.emplace_back();
            bool ok = ReadMembers(item, [&](od::field& f) {
                od::raw_json_string key = f.key();
                if (key == "scriptName") return ReadString(f.value(), script.scriptName);
                if (key == "fieldValues") return ReadFieldValues(f.value(), script.fieldValues);
                return true;
            });
            if (!ok) return false;
        }
        out.clear();
        MoveInto(scriptScratch_, 0, out);
        scriptScratch_.clear();
        return true;
    }

    // A string is kept as its text and a null as an empty optional, so an empty text and a null
    // stay distinct. Values of other kinds are left out, and a repeated name is kept twice, in
    // file order.
    bool ReadFieldValues(od::value& v, std::vector<FieldValue>& out) {
        fieldScratch_.clear();
        bool ok = ReadMembers(v, [&](od::field& f) {
            std::string_view name;
            // Field names are data to be stored, so the key is unescaped here, unlike the fixed
            // names compared elsewhere.
            if (auto e = f.unescaped_key().get(name)) return Fail(e);
            // The key's text lives in the parser's string buffer only until the next string.
            std::string key(name);
            od::value& value = f.value();
            std::string_view s;
            auto e = value.get_string().get(s);
            if (!e) {
                fieldScratch_.push_back({std::move(key), std::string(s)});
            } else if (e != simdjson::INCORRECT_TYPE) {
                return Fail(e);
            } else {
                bool isNull = false;
                if (!value.is_null().get(isNull) && isNull)
                    fieldScratch_.push_back({std::move(key), std::nullopt});
            }
            return true;
        });
        if (ok) {
            out.clear();
            MoveInto(fieldScratch_, 0, out);
        }
        fieldScratch_.clear();
        return ok;
    }

    // Callers clear the target first, so the reserve gives the exact size and an empty range
    // allocates nothing. The source keeps its moved-from elements; trimming them is up to the
    // caller.
    template <class T> static void MoveInto(std::vector<T>& from, size_t first, std::vector<T>& to) {
        if (first == from.size()) return;
        to.reserve(to.size() + from.size() - first);
        for (size_t i = first; i < from.size(); ++i)
            to.push_back(std::move(from[i]));
    }

    std::vector<std::vector<SavedObjectData>> objectScratch_;
    std::vector<ScriptData> scriptScratch_;
    std::vector<FieldValue> fieldScratch_;
    size_t level_ = 0;
};

// Gives a blank file a message of its own. It stops at the first byte that is not JSON white
// space, so on a real plot it costs next to nothing.
bool TrimmedEmpty(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return false;
    return true;
}

} // namespace

// The parser's capacity limit equals the file limit, so a text that passed Parse's size check
// fits. The buffer is replaced when a longer text needs it and otherwise reused.
struct PlotReader::Impl {
    od::parser parser{kMaxFileBytes};
    simdjson::padded_string buffer;
};

PlotReader::PlotReader() : impl_(std::make_unique<Impl>()) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Impl to delete it.
PlotReader::~PlotReader() = default;

namespace {

// Nesting depth scanner: follows strings and escapes, counts brackets outside strings.
struct DepthScan {
    int depth = 0, deepest = 0, limit;
    bool inString = false;
    bool escaped = false;

    explicit DepthScan(int limit_) : limit(limit_) {}

    // Returns false once the limit is passed. An escape covers just the next byte, so an escaped
    // quote does not end the string and a bracket after it is still not counted.
    bool Byte(char c) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            return true;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            return Open();
        else if (c == '}' || c == ']')
            --depth;
        return true;
    }
    bool Open() {
        if (++depth > deepest) deepest = depth;
        return deepest <= limit;
    }
};

#if defined(__SSE2__)
// Bit masks of the quotes, backslashes, opening and closing brackets among 64 bytes.
struct BlockMasks {
    uint64_t quotes = 0, backslashes = 0, opens = 0, closes = 0;

    // Bit k of a mask stands for byte k of the block. Folding turns '[' (0x5B) into '{' (0x7B).
    // Quotes and backslashes are compared unfolded: with the bit set, 0x02 would pass for a quote
    // and a backslash would become 0x7C.
    explicit BlockMasks(const char* p) {
        const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
        // '[' and ']' differ from '{' and '}' only in the 0x20 bit.
        const __m128i fold = _mm_set1_epi8(0x20), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
        for (int k = 0; k < 4; ++k) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            __m128i f = _mm_or_si128(v, fold);
            int shift = 16 * k;
            quotes |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))) << shift;
            backslashes |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)))) << shift;
            opens |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(f, open)))) << shift;
            closes |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(f, close)))) << shift;
        }
    }
};

// Sets bit i to the XOR of bits 0 to i, doubling the covered span with each step. Quotes at bytes
// 2 and 5, binary 100100, give 011100: bytes 2 to 4 count as inside. The closing quote counts as
// outside, which makes no difference since it is no bracket.
uint64_t PrefixXor(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}
#endif

} // namespace

// The result is exact up to limit; beyond it the scan stops at limit + 1. The block path and the
// byte path share one DepthScan, so they can alternate at block borders.
int PlotReader::NestingDepth(std::string_view text, int limit) {
    const char* p = text.data();
    const size_t n = text.size();
    DepthScan scan(limit);
    size_t i = 0;
#if defined(__SSE2__)
    // 64 bytes at a time: which bytes lie inside strings follows from the quotes by a prefix
    // XOR; only brackets outside strings are then looked at. Blocks with a backslash (rare in
    // a plot) go byte by byte.
    for (; i + 64 <= n; i += 64) {
        const char* b = p + i;
        BlockMasks m(b);
        // A block after one that ended in an open escape also goes byte by byte: its first byte
        // may be a quote that must not end the string.
        if (scan.escaped || m.backslashes) {
            for (size_t k = 0; k < 64; ++k)
                if (!scan.Byte(b[k])) return scan.deepest;
            continue;
        }
        // A string still open from the block before inverts the whole mask.
        uint64_t inside = PrefixXor(m.quotes) ^ (scan.inString ? ~uint64_t(0) : 0);
        // Bit 63 tells whether a string is open after the last byte; the next block or the byte
        // loop carries on from it.
        scan.inString = (inside >> 63) & 1;
        uint64_t opens = m.opens & ~inside;
        uint64_t closes = m.closes & ~inside;
        // Brackets are taken lowest bit first, which is text order, because the order decides the
        // peak: from depth 1, "[]" reaches 2 but "][" stays at 1. The term all & -all isolates
        // that lowest bit.
        for (uint64_t all = opens | closes; all; all &= all - 1) {
            if (opens & all & -all) {
                if (!scan.Open()) return scan.deepest;
            } else {
                --scan.depth;
            }
        }
    }
#endif
    // Takes the bytes left over after the last full block, or the whole text where SSE2 is not
    // available.
    for (; i < n; ++i)
        if (!scan.Byte(p[i])) return scan.deepest;
    return scan.deepest;
}

PlotReadResult PlotReader::ReadFile(const std::filesystem::path& path) {
    PlotReadResult result;
    // A FIFO or device in the file's place is refused unopened: opening it could wait forever.
    int fd = FileIO::OpenForReading(path, &result.error);
    if (fd < 0) {
        // errno must still be the one from the open, so nothing may be put between the two.
        result.status = errno == ENOENT ? PlotReadStatus::Missing : PlotReadStatus::IoError;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.status = PlotReadStatus::IoError;
        // The text is built before the close, which may change errno.
        result.error = std::string("cannot stat: ") + std::strerror(errno);
        ::close(fd);
        return result;
    }
    // Tested before the buffer is sized, so an oversized file costs no memory.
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
    // The buffer may be longer than this file and still hold the tail of an earlier one.
    std::memset(data + got, 0, impl_->buffer.size() - got);
    // The view starts at the buffer's first byte, which is how Parse knows that no copy is needed.
    return Parse(std::string_view(data, got));
}

PlotReadResult PlotReader::Parse(std::string_view text) {
    PlotReadResult result;
    if (text.size() > kMaxFileBytes) {
        result.status = PlotReadStatus::TooLarge;
        result.error = std::to_string(text.size()) + " bytes, more than " + std::to_string(kMaxFileBytes);
        return result;
    }
    // The root is at depth 1, the list at 2, a top-level record at 3, and a further level of
    // children adds 2. A record at level 30 thus lies at 61, and its script field values, three
    // deeper, just fit the limit of 64.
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
    // A byte-order mark that some editors write first is not part of the document.
    size_t bom = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    // simdjson may read past the end of the text, so it is told the full capacity; padded_string
    // allocates its padding beyond size(). Skipping the mark shortens both length and capacity by
    // 3.
    simdjson::padded_string_view input(impl.buffer.data() + bom, text.size() - bom,
                                       impl.buffer.size() - bom + simdjson::SIMDJSON_PADDING);

    auto invalid = [&](simdjson::error_code e) {
        result.status = PlotReadStatus::Invalid;
        result.error = simdjson::error_message(e);
        result.plot = {};
        return result;
    };
    od::document doc;
    // On-Demand parsing checks values as they are reached, so iterate can succeed on a text that
    // fails further down.
    if (auto e = impl.parser.iterate(input).get(doc)) return invalid(e);
    od::object root;
    if (auto e = doc.get_object().get(root)) return invalid(e);

    RecordParser records;
    bool isNull = false, isArray = false;
    for (auto member : root) {
        od::field field;
        if (auto e = std::move(member).get(field)) return invalid(e);
        if (field.key() != "savedObjects") continue;
        od::value& value = field.value();
        od::json_type type;
        if (auto e = value.type().get(type)) return invalid(e);
        // A repeated member replaces the earlier one, as a reader into a record would do.
        result.plot.savedObjects.clear();
        // Both flags follow the last savedObjects member: an array followed by a second one that
        // is null ends as NullObjects without records.
        isNull = type == od::json_type::null;
        isArray = type == od::json_type::array;
        if (isArray && !records.ReadObjects(value, result.plot.savedObjects))
            return invalid(records.error);
    }
    if (records.error) return invalid(records.error);
    // Anything after the root object makes the file something other than one JSON document.
    const char* location = nullptr;
    if (doc.current_location().get(location) != simdjson::OUT_OF_BOUNDS)
        return invalid(simdjson::TRAILING_CONTENT);

    if (isNull)
        result.status = PlotReadStatus::NullObjects;
    else if (!isArray)
        result.status = PlotReadStatus::NoObjects;
    else
        result.status = result.plot.savedObjects.empty() ? PlotReadStatus::Empty : PlotReadStatus::Ok;
    return result;
}

} // namespace bramble
