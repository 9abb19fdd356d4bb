#include "engine/storage/Preferences.h"
#include "engine/storage/FileIO.h"
#include <nlohmann/json.hpp>

namespace bramble {

namespace {
constexpr size_t kMaxPrefsBytes = 8u << 20;
}

Preferences::Preferences(std::filesystem::path file, ErrorSink onError)
    : file_(std::move(file)), onError_(std::move(onError)) {}

void Preferences::Load() {
    values_.clear();
    dirty_ = false;
    if (!std::filesystem::exists(file_)) return;
    std::string err;
    auto text = FileIO::ReadAll(file_, kMaxPrefsBytes, &err);
    bool ok = false;
    if (text) {
        auto j = nlohmann::json::parse(*text, nullptr, false);
        if (j.is_object()) {
            ok = true;
            for (auto& [key, v] : j.items()) {
                if (!v.is_object() || v.size() != 1) {
                    ok = false;
                    break;
                }
                auto it = v.begin();
                if (it.key() == "int" && it->is_number_integer())
                    values_[key] = it->get<int>();
                else if (it.key() == "float" && it->is_number())
                    values_[key] = it->get<float>();
                else if (it.key() == "string" && it->is_string())
                    values_[key] = it->get<std::string>();
                else {
                    ok = false;
                    break;
                }
            }
        }
    }
    if (!ok) {
        values_.clear();
        auto moved = FileIO::Quarantine(file_);
        onError_("preferences file " + file_.string() + " is unreadable" +
                 (err.empty() ? "" : " (" + err + ")") + "; moved aside to " + moved.string() +
                 " and starting with empty preferences");
    }
}

bool Preferences::Flush() {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [key, v] : values_) {
        if (auto* i = std::get_if<int>(&v))
            j[key] = {{"int", *i}};
        else if (auto* f = std::get_if<float>(&v))
            j[key] = {{"float", *f}};
        else
            j[key] = {{"string", std::get<std::string>(v)}};
    }
    std::string err;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (!FileIO::WriteAtomic(file_, j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                             &err)) {
        onError_("cannot save preferences: " + err);
        return false;
    }
    dirty_ = false;
    return true;
}

void Preferences::SetInt(const std::string& key, int value) {
    values_[key] = value;
    dirty_ = true;
}
void Preferences::SetFloat(const std::string& key, float value) {
    values_[key] = value;
    dirty_ = true;
}
void Preferences::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    dirty_ = true;
}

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

void Preferences::DeleteKey(const std::string& key) {
    if (values_.erase(key)) dirty_ = true;
}

void Preferences::DeleteAll() {
    values_.clear();
    dirty_ = true;
}

} // namespace bramble
