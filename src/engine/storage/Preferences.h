#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace bramble {

// The preferences store: ints, floats and strings under string keys, kept in memory and written
// to "prefs.json" in the data folder on Flush (atomically). A key holds one type at a time;
// reading it as another type gives the default.
class Preferences {
public:
    using ErrorSink = std::function<void(const std::string&)>;
    Preferences(std::filesystem::path file, ErrorSink onError);

    // Reads the file; an unreadable one is moved aside and the store starts empty.
    void Load();
    bool Flush();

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

private:
    using Value = std::variant<int, float, std::string>;
    std::filesystem::path file_;
    ErrorSink onError_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};

} // namespace bramble
