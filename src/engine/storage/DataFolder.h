#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace bramble {

// The persistent data folder of one device: --data-dir, else $XDG_DATA_HOME/bramblecrest, else
// ~/.local/share/bramblecrest.
class DataFolder {
public:
    explicit DataFolder(std::filesystem::path path);
    static std::filesystem::path DefaultPath();

    const std::filesystem::path& Path() const { return path_; }
    // The full path of a file in the folder: the folder, "/", the name.
    std::filesystem::path File(const std::string& name) const { return path_ / name; }
    bool Ensure(std::string* error = nullptr) const;

private:
    std::filesystem::path path_;
};

} // namespace bramble
