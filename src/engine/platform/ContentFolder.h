#pragma once
#include <filesystem>
#include <string>

namespace bramble {

// The folder of the game's data files (materials.json, items.json, sounds/, ...), found in this
// order: $BRAMBLE_CONTENT_DIR; share/bramblecrest beside the executable's bin folder (installed, as
// /usr/share/bramblecrest for /usr/bin/bramblecrest); a "content" folder next to or above the
// executable (a build tree, an unpacked archive); else the source tree the build came from.
// A folder counts when it holds materials.json.
std::filesystem::path ContentFolder();

// ContentFolder() / name.
std::filesystem::path ContentFile(const std::string& name);

} // namespace bramble
