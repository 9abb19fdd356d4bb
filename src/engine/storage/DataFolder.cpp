/*
 * Picks the data folder from the environment and creates it only when Ensure is called.
 */
#include "engine/storage/DataFolder.h"
#include <cstdlib>

namespace bramble {

DataFolder::DataFolder(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path DataFolder::DefaultPath() {
    // A variable set to an empty string counts as unset.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "bramblecrest";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "bramblecrest";
    return std::filesystem::path(".") / "bramblecrest-data";
}

// A folder that already exists is no error, so repeated calls succeed.
bool DataFolder::Ensure(std::string* error) const {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    if (ec && error) *error = "cannot create " + path_.string() + ": " + ec.message();
    return !ec;
}

} // namespace bramble
