/*
 * Locates the game's data by trying an environment variable, the surroundings of the executable
 * and then a path set at build time.
 */
#include "engine/platform/ContentFolder.h"
#include <cstdlib>

namespace bramble {

namespace fs = std::filesystem;

fs::path ContentFolder() {
    std::error_code ec;
    // Taken without checking for materials.json; an empty value counts as unset.
    if (const char* env = std::getenv("BRAMBLE_CONTENT_DIR"); env && *env) return fs::path(env);
    auto holdsContent = [&](const fs::path& dir) { return fs::exists(dir / "materials.json", ec); };
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // An executable at /opt/x/bin/game leads to /opt/x/share/bramblecrest.
        fs::path installed = exe.parent_path().parent_path() / "share" / "bramblecrest";
        if (holdsContent(installed)) return installed;
        for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
            if (holdsContent(dir / "content")) return dir / "content";
    }
#ifdef BRAMBLE_SOURCE_CONTENT_DIR
    return fs::path(BRAMBLE_SOURCE_CONTENT_DIR);
#else
    // An empty path makes ContentFile relative to the working directory.
    return {};
#endif
}

fs::path ContentFile(const std::string& name) {
    return ContentFolder() / name;
}

} // namespace bramble
