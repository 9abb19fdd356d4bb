#include "app/AppOptions.h"
#include "engine/storage/FileIO.h"
#include "support/TestDevice.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bramble {
namespace {

std::optional<AppOptions> Parse(std::vector<std::string> args, std::string& error) {
    std::vector<char*> argv{const_cast<char*>("bramblecrest")};
    for (auto& a : args)
        argv.push_back(a.data());
    return ParseAppOptions(int(argv.size()), argv.data(), error);
}

TEST(AppOptionsTest, ParsesTheCommandLine) {
    std::string error;
    auto o = Parse({"--headless", "--frames", "120", "--data-dir=/tmp/x", "--join", "ABCDEF"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 120);
    EXPECT_EQ(o->dataDir, "/tmp/x");
    ASSERT_NE(o->Extra("--join"), nullptr);
    EXPECT_EQ(*o->Extra("--join"), "ABCDEF");

    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "ten"}, {"--frames", "-1"}, {"--bogus"}};
    for (const auto& args : bad) {
        error.clear();
        EXPECT_FALSE(Parse(args, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(AppUsage().find("--dump-state FILE"), std::string::npos);
}

// The whole executable: a headless run of 120 frames ends cleanly and writes a readable snapshot.
TEST(GameExecutableTest, HeadlessRunWritesAStateDump) {
    test::TempDir dir;
    auto dump = dir.Path() / "out.json";
    std::string cmd = std::string(BRAMBLE_BINARY_DIR) +
                      "/bin/bramblecrest --headless --frames 120 --data-dir " +
                      (dir.Path() / "data").string() + " --dump-state " + dump.string() + " 2>" +
                      (dir.Path() / "stderr.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto text = FileIO::ReadAll(dump);
    ASSERT_TRUE(text);
    auto j = nlohmann::json::parse(*text, nullptr, false);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["frame"], 120);
    ASSERT_TRUE(j["objects"].is_array());
    ASSERT_FALSE(j["objects"].empty());
    for (const auto& o : j["objects"]) {
        EXPECT_TRUE(o["name"].is_string());
        EXPECT_TRUE(o["position"]["x"].is_number());
        EXPECT_TRUE(o["components"].is_array());
    }
}

// --log adds a file: the data folder's own log keeps every line as well.
TEST(GameExecutableTest, LogOptionWritesTheDataFolderLogToo) {
    test::TempDir dir;
    auto extra = dir.Path() / "extra.log";
    auto data = dir.Path() / "data";
    std::string cmd = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest --headless --frames 30 --data-dir " +
                      data.string() + " --log " + extra.string() + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto asked = FileIO::ReadAll(extra);
    auto own = FileIO::ReadAll(data / "bramblecrest.log");
    ASSERT_TRUE(asked && own);
    EXPECT_NE(asked->find("main menu: ready"), std::string::npos) << *asked;
    EXPECT_EQ(*own, *asked) << "both logs hold the same lines";

    // The data folder's log named again is written once, not twice.
    std::filesystem::remove(data / "bramblecrest.log");
    cmd = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest --headless --frames 30 --data-dir " + data.string() +
          " --log " + (data / "." / "bramblecrest.log").string() + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    own = FileIO::ReadAll(data / "bramblecrest.log");
    ASSERT_TRUE(own);
    size_t first = own->find("main menu: ready");
    ASSERT_NE(first, std::string::npos) << *own;
    EXPECT_EQ(own->find("main menu: ready", first + 1), std::string::npos) << *own;
}

} // namespace
} // namespace bramble
