#pragma once
#include "engine/storage/BackedUpFile.h"
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace bramble {

// The preferences store: ints, floats and strings under string keys, kept in memory and written
// to "prefs.json" in the data folder on Flush (atomically, the replaced file kept as
// "prefs.json.bak"). A key holds one type at a time; reading it as another type gives the default.
class Preferences {
public:
    using ErrorSink = std::function<void(const std::string&)>;
    static constexpr size_t kMaxFileBytes = size_t(8) << 20;

    Preferences(std::filesystem::path file, ErrorSink onError);

    // Reads the file. A damaged one (not JSON, an entry of an unknown form, too large, not a
    // regular file) is moved aside; its entries that still parse are kept, and the backup fills
    // in the rest. Without a file the backup is used.
    void Load();
    bool Flush();
    // Flushes only when something changed since the file was last read or written (or the file
    // is gone or was not good): an autosave with nothing new costs no write and no fsync.
    bool FlushIfChanged();

    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    void DeleteKey(const std::string& key);
    void DeleteAll();
    bool Dirty() const { return dirty_; }

    // The text the backup held for the key at Load, for a caller whose current value is unusable.
    std::optional<std::string> GetBackupString(const std::string& key) const;
    const std::filesystem::path& File() const { return file_.Main(); }
    const std::filesystem::path& BackupFile() const { return file_.Backup(); }

private:
    using Value = std::variant<int, float, std::string>;
    using Values = std::map<std::string, Value>;
    enum class ReadOutcome { Missing, Good, Damaged };

    // Reads one copy of the store into out; for a damaged one, out holds what still parses.
    static ReadOutcome Read(const std::filesystem::path& path, Values& out, std::string& why);
    std::string MoveAside(const std::filesystem::path& path);

    BackedUpFile file_;
    ErrorSink onError_;
    Values values_;
    Values backupValues_;
    bool dirty_ = false;
    bool loaded_ = false;
    bool mainGood_ = false; // the file on disk was read as good or written here
};

} // namespace bramble
