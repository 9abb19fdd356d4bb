// The game's folders form one-way layers: each includes only folders below it. The order is read
// from docs/architecture.md, so the map and the check cannot drift apart.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = BRAMBLE_SOURCE_DIR;

// Folder name to level, from the ```layers block of the map: one level per line, lowest first;
// folders on one line share a level and must not include each other either.
std::map<std::string, int> ReadLayers(const fs::path& map, std::string& problem) {
    std::ifstream in(map);
    std::map<std::string, int> levels;
    std::string line;
    bool inside = false;
    int level = 0;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = line == "```layers";
            continue;
        }
        if (line.rfind("```", 0) == 0) return levels;
        std::istringstream words(line);
        std::string folder;
        bool any = false;
        while (words >> folder) {
            if (levels.count(folder)) problem = "\"" + folder + "\" is listed twice";
            levels[folder] = level;
            any = true;
        }
        if (any) ++level;
    }
    problem = inside ? "the layers block is not closed" : "docs/architecture.md has no ```layers block";
    return levels;
}

// Every #include "folder/..." of a source file whose folder is not below the file's own.
std::vector<std::string> UpwardIncludes(const fs::path& src, const std::map<std::string, int>& levels) {
    std::vector<std::string> found;
    const std::regex include(R"re(^\s*#\s*include\s*"([A-Za-z0-9_]+)/)re");
    for (const auto& top : fs::directory_iterator(src)) {
        if (!top.is_directory()) continue;
        std::string folder = top.path().filename().string();
        auto own = levels.find(folder);
        if (own == levels.end()) continue; // reported by the folder check
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                std::string target = m[1];
                if (target == folder || !fs::is_directory(src / target)) continue;
                auto other = levels.find(target);
                if (other == levels.end() || other->second >= own->second)
                    found.push_back(fs::relative(entry.path(), src).string() + ":" + std::to_string(number) +
                                    " includes " + target + "/");
            }
        }
    }
    return found;
}

// The folders of src that the map gives no layer.
std::vector<std::string> UnknownFolders(const fs::path& src, const std::map<std::string, int>& levels) {
    std::vector<std::string> found;
    for (const auto& top : fs::directory_iterator(src))
        if (top.is_directory() && !levels.count(top.path().filename().string()))
            found.push_back(top.path().filename().string());
    return found;
}

TEST(Layers, EveryFolderHasALayerAndNoneIncludesOneAboveIt) {
    std::string problem;
    auto levels = ReadLayers(kSource / "docs" / "architecture.md", problem);
    ASSERT_TRUE(problem.empty()) << problem;
    ASSERT_GT(levels.size(), 3u);
    for (const std::string& folder : UnknownFolders(kSource / "src", levels))
        ADD_FAILURE() << "src/" << folder
                      << " has no layer in docs/architecture.md; add it to the layers block";
    for (const std::string& v : UpwardIncludes(kSource / "src", levels))
        ADD_FAILURE() << "src/" << v
                      << ", which is not below it (reach up through an interface the lower folder owns)";
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The check itself, on a small tree: a sibling or a higher folder is caught, a lower one is not.
TEST(Layers, TheCheckCatchesUpwardAndSiblingIncludesAndUnknownFolders) {
    fs::path root = fs::temp_directory_path() / ("bramble_layers_" + std::to_string(::getpid()));
    fs::remove_all(root);
    Write(root / "map.md", "text\n```layers\nlow\nleft right\nhigh\n```\n");
    Write(root / "src/low/A.h", "#include \"high/C.h\"\n");
    Write(root / "src/left/B.cpp", "#include \"low/A.h\"\n  #include \"right/D.h\"\n#include <vector>\n");
    Write(root / "src/right/D.h", "#include \"right/E.h\"\n");
    Write(root / "src/high/C.h", "#include \"left/B.h\"\n#include \"low/A.h\"\n");
    Write(root / "src/stray/F.h", "");
    std::string problem;
    auto levels = ReadLayers(root / "map.md", problem);
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_EQ(levels.size(), 4u);
    auto upward = UpwardIncludes(root / "src", levels);
    std::sort(upward.begin(), upward.end());
    EXPECT_EQ(upward, (std::vector<std::string>{"left/B.cpp:2 includes right/", "low/A.h:1 includes high/"}));
    EXPECT_EQ(UnknownFolders(root / "src", levels), std::vector<std::string>{"stray"});
    Write(root / "broken.md", "```layers\nlow\nlow\n");
    ReadLayers(root / "broken.md", problem);
    EXPECT_FALSE(problem.empty());
    fs::remove_all(root);
}

} // namespace
