/*
 * Keeps typed settings in a map in memory and stores them as one JSON file with a backup beside
 * it. Load reads both files through Read, which falls back to Salvage when the text as a whole
 * does not parse, and merges them when the main file is not good. Setters change the map and mark
 * it dirty; nothing reaches the disk until Flush or FlushIfChanged. Load and Flush record in
 * mainGood_ whether the file on disk is good, and Flush uses that to decide if it may become the
 * backup.
 */
#include "engine/storage/Preferences.h"
#include "engine/storage/FileIO.h"
#include <nlohmann/json.hpp>

namespace bramble {

namespace {

using Entries = std::map<std::string, std::variant<int, float, std::string>>;

// One entry as Flush writes it: {"int": 1}, {"float": 0.5} or {"string": "text"}.
bool ReadEntry(const std::string& key, const nlohmann::json& v, Entries& out) {
    // Exactly one member is required, so the type is never ambiguous: {"int": 1, "float": 2} is
    // refused.
    if (!v.is_object() || v.size() != 1) return false;
    auto it = v.begin();
    // An int must be written as an integer, but a float may be: {"float": 1} reads as 1.0, while
    // {"int": 1.5} is refused.
    if (it.key() == "int" && it->is_number_integer())
        out[key] = it->get<int>();
    else if (it.key() == "float" && it->is_number())
        out[key] = it->get<float>();
    else if (it.key() == "string" && it->is_string())
        out[key] = it->get<std::string>();
    else
        return false;
    return true;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Keeps the entries of a damaged file that still parse. Flush starts each top-level entry on a
// line of its own indented by two spaces, and a line break never occurs inside a JSON string,
// so damage costs only the entry it falls in.
void Salvage(std::string_view text, Entries& out) {
    // Matches exactly two spaces and a quote. The lines inside an entry are indented by four, so
    // their third character is a space and they start nothing.
    auto startsEntry = [&](size_t at) { return text.compare(at, 3, "  \"") == 0; };
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
        if (startsEntry(at)) starts.push_back(at);
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        std::string_view entry = Trimmed(text.substr(starts[i], end - starts[i]));
        // Each entry but the last ends in a comma; the last carries the closing brace of the file.
        for (int attempt = 0; attempt < 2 && !entry.empty(); ++attempt) {
            if (entry.back() == ',') entry = Trimmed(entry.substr(0, entry.size() - 1));
            // A last entry such as "a": {"int": 1}} has one brace too many once wrapped, so the
            // first parse fails and the second, with that brace cut off, succeeds. Parsing without
            // exceptions yields a discarded value on bad text, which is not an object.
            auto j = nlohmann::json::parse("{" + std::string(entry) + "}", nullptr, false);
            if (j.is_object() && j.size() == 1) {
                ReadEntry(j.begin().key(), j.begin().value(), out);
                break;
            }
            if (entry.back() != '}') break;
            entry = Trimmed(entry.substr(0, entry.size() - 1));
        }
    }
}

} // namespace

Preferences::Preferences(std::filesystem::path file, ErrorSink onError)
    : file_(std::move(file), kMaxFileBytes), onError_(std::move(onError)) {}

// Damaged does not mean empty: out may still hold the entries that could be read, and Load uses
// them.
Preferences::ReadOutcome Preferences::Read(const std::filesystem::path& path, Values& out, std::string& why) {
    std::error_code ec;
    // Does not follow links, so a link to nothing counts as present and ends as Damaged rather
    // than Missing.
    auto status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return ReadOutcome::Missing;
    // A FIFO or a device is refused unopened (FileIO): reading it could wait forever.
    auto text = FileIO::ReadAll(path, kMaxFileBytes, &why);
    if (!text) return ReadOutcome::Damaged;
    std::string_view body = *text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    // Text that does not parse and valid JSON of another kind, such as a list, both fail the
    // object test below.
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object()) {
        why = "not a JSON object";
        Salvage(body, out);
        return ReadOutcome::Damaged;
    }
    ReadOutcome outcome = ReadOutcome::Good;
    // A bad entry does not stop the loop; the rest are still read, and why names the first bad
    // one.
    for (auto& [key, v] : j.items())
        if (!ReadEntry(key, v, out)) {
            if (outcome == ReadOutcome::Good) why = "the entry \"" + key + "\" is of an unknown form";
            outcome = ReadOutcome::Damaged;
        }
    return outcome;
}

// Returns the end of a sentence for the caller's error message, so the move happens while that
// message is being built.
std::string Preferences::MoveAside(const std::filesystem::path& path) {
    auto moved = FileIO::Quarantine(path);
    return moved.empty() ? " and could not be moved aside" : "; moved aside to " + moved.string();
}

// Starts from nothing, so changes not yet flushed are dropped.
void Preferences::Load() {
    values_.clear();
    backupValues_.clear();
    dirty_ = false;
    loaded_ = true;
    mainGood_ = false;
    file_.RemoveStaleTemporaries();

    std::string why, backupWhy;
    Values main;
    ReadOutcome mainOutcome = Read(file_.Main(), main, why);
    // Read even when the main file is good, because GetBackupString answers from these values.
    ReadOutcome backupOutcome = Read(file_.Backup(), backupValues_, backupWhy);
    if (backupOutcome == ReadOutcome::Damaged)
        onError_("preferences backup " + file_.Backup().string() + " is damaged (" + backupWhy + ")" +
                 MoveAside(file_.Backup()) + "; " + std::to_string(backupValues_.size()) +
                 " entries of it still read");

    // A good main file is taken alone. Merging the backup here would bring back keys deleted since
    // it was made.
    if (mainOutcome == ReadOutcome::Good) {
        values_ = std::move(main);
        mainGood_ = true;
        return;
    }
    // The backup fills in what the file lacks; what the file still holds is newer and wins.
    size_t kept = main.size();
    // Copied rather than moved, since backupValues_ must stay filled for GetBackupString.
    values_ = backupValues_;
    for (auto& [key, value] : main)
        values_[key] = std::move(value);
    // With 3 entries from the file and 5 after the merge, 2 came from the backup; a key found in
    // both counts for the file.
    size_t fromBackup = values_.size() - kept;
    // With both files missing, as on a first start, neither branch runs and nothing is reported.
    if (mainOutcome == ReadOutcome::Damaged) {
        onError_("preferences file " + file_.Main().string() + " is damaged (" + why + ")" +
                 MoveAside(file_.Main()) + "; " + std::to_string(kept) + " entries read from it, " +
                 std::to_string(fromBackup) + " from the backup");
        dirty_ = true;
    } else if (!values_.empty()) {
        onError_("preferences file " + file_.Main().string() + " is missing; " + std::to_string(fromBackup) +
                 " entries read from the backup");
        dirty_ = true;
    }
}

bool Preferences::Flush() {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [key, v] : values_) {
        // A braced pair that begins with a string becomes an object, so this stores {"int": 1}
        // under the key, the form ReadEntry expects.
        if (auto* i = std::get_if<int>(&v))
            j[key] = {{"int", *i}};
        else if (auto* f = std::get_if<float>(&v))
            j[key] = {{"float", *f}};
        else
            j[key] = {{"string", std::get<std::string>(v)}};
    }
    std::string err;
    // Only a copy known to be good becomes the backup; a file never loaded is kept rather than lost.
    bool keepOld = mainGood_ || !loaded_;
    // The indent of 2 produces the line layout Salvage depends on, so change the two together. The
    // replace handler substitutes invalid UTF-8 instead of throwing.
    if (!file_.Replace(j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace), keepOld, &err,
                       [this](const std::string& what) { onError_("preferences: " + what); })) {
        // dirty_ is left as it was, so unsaved changes are tried again by the next FlushIfChanged.
        onError_("cannot save preferences: " + err);
        return false;
    }
    // The file just written is known to be good, so the next Flush may keep it as the backup.
    mainGood_ = true;
    dirty_ = false;
    return true;
}

bool Preferences::FlushIfChanged() {
    std::error_code ec;
    // Being clean is not enough: the file must also be known good and still be there, so one
    // deleted while the program runs is written again.
    if (!dirty_ && mainGood_ && std::filesystem::is_regular_file(file_.Main(), ec)) return true;
    return Flush();
}

// Answers from the backup as Load found it; later flushes replace the file on disk but not these
// values.
std::optional<std::string> Preferences::GetBackupString(const std::string& key) const {
    auto it = backupValues_.find(key);
    if (it == backupValues_.end()) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
}

// Replaces whatever the key held, even a value of another type.
void Preferences::SetInt(const std::string& key, int value) {
    values_[key] = value;
    dirty_ = true;
}
void Preferences::SetFloat(const std::string& key, float value) {
    values_[key] = value;
    dirty_ = true;
}
void Preferences::SetString(const std::string& key, const std::string& value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Setting the same text again leaves dirty_ alone, which lets FlushIfChanged skip the
        // write.
        if (auto* same = std::get_if<std::string>(&it->second); same && *same == value) return;
        it->second = value;
    } else {
        values_.emplace(key, value);
    }
    dirty_ = true;
}

// Types are not converted: a key stored as the float 2.0 gives defaultValue here, just as a
// missing key does.
int Preferences::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return defaultValue;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return defaultValue;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return defaultValue;
}

// erase returns 0 for an unknown key, which then causes no write.
void Preferences::DeleteKey(const std::string& key) {
    if (values_.erase(key)) dirty_ = true;
}

// Clears only the live values; those read from the backup stay available through GetBackupString.
void Preferences::DeleteAll() {
    values_.clear();
    dirty_ = true;
}

} // namespace bramble
