/*
 * Exercises command-line parsing in process, then the built game as a child process. The parsing
 * test goes through Parse, which turns a list of strings into argc and argv. The executable tests
 * assemble a shell command, run it with std::system and judge the run by its exit status and by
 * the files it leaves in a temporary folder. RunAndRead wraps that pattern for options that print
 * their result to standard output.
 */
#include "app/AppOptions.h"
#include "engine/storage/FileIO.h"
#include "support/TestDevice.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bramble {
namespace {

std::optional<AppOptions> Parse(std::vector<std::string> args, std::string& error) {
    // The parser gets what main would get, so a program name must fill slot 0. args is taken by
    // value: its strings stay alive and writable during the call, which the char* entries need.
    std::vector<char*> argv{const_cast<char*>("bramblecrest")};
    for (auto& a : args)
        argv.push_back(a.data());
    return ParseAppOptions(int(argv.size()), argv.data(), error);
}

TEST(AppOptionsTest, ParsesTheCommandLine) {
    std::string error;
    // Both spellings of an option's value are covered: "--frames 120" as two arguments and
    // "--data-dir=/tmp/x" as one.
    auto o = Parse({"--headless", "--frames", "120", "--data-dir=/tmp/x", "--join", "ABCDEF"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 120);
    EXPECT_EQ(o->dataDir, "/tmp/x");
    ASSERT_NE(o->Extra("--join"), nullptr);
    EXPECT_EQ(*o->Extra("--join"), "ABCDEF");
    // No --window was given, so this is the default width.
    EXPECT_EQ(o->windowWidth, 1280);
    EXPECT_FALSE(o->HasFlag("--gles"));
    o = Parse({"--chat-visitors", "2"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(*o->Extra("--chat-visitors"), "2");

    o = Parse({"--gles", "--window", "1080x2340"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->HasFlag("--gles"));
    EXPECT_EQ(o->windowWidth, 1080);
    EXPECT_EQ(o->windowHeight, 2340);

    // One refusal per row: a missing value, text or a negative where a count belongs, an unknown
    // option, window sizes with a half missing, zero, negative or not numeric, and visitor counts
    // of 0, 5 and "two", where 2 passed above.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "ten"}, {"--frames", "-1"}, {"--bogus"},
        {"--window", "1080"}, {"--window", "0x100"}, {"--window", "100x-5"}, {"--window", "ax100"},
        {"--chat-visitors", "0"}, {"--chat-visitors", "5"}, {"--chat-visitors", "two"}};
    for (const auto& args : bad) {
        // Without this, the message of the previous row would satisfy the check for a row that
        // reports nothing.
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
    // With exceptions off, malformed text yields a discarded value, which the is_object check
    // below turns into a failure.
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
    // The "." makes the path differ as text from the data folder's own log while naming the same
    // file, so comparing the strings alone would not spot the duplicate. The old log was removed
    // first so that only this run's lines are counted.
    cmd = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest --headless --frames 30 --data-dir " + data.string() +
          " --log " + (data / "." / "bramblecrest.log").string() + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    own = FileIO::ReadAll(data / "bramblecrest.log");
    ASSERT_TRUE(own);
    size_t first = own->find("main menu: ready");
    ASSERT_NE(first, std::string::npos) << *own;
    EXPECT_EQ(own->find("main menu: ready", first + 1), std::string::npos) << *own;
}

// status receives the raw std::system result, where 0 means success. An output file that can't be
// read gives an empty string, the same as a run that printed nothing.
std::string RunAndRead(const std::string& args, int& status) {
    test::TempDir dir;
    const auto out = dir.Path() / "out.txt";
    const std::string cmd = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest " + args + " >" + out.string() +
                            " 2>" + (dir.Path() / "stderr.txt").string();
    status = std::system(cmd.c_str());
    auto text = FileIO::ReadAll(out);
    return text ? *text : std::string();
}

// The lines are worked out by hand from the draw rules for the odds and project id given.
TEST(GameExecutableTest, PrintsTheEventSchedule) {
    int status = 0;
    // The start time is not on a slot boundary: 00:37 falls back to the slot at 00:30, and three
    // slots of 15 minutes follow as 00:30, 00:45 and 01:00.
    const std::string text = RunAndRead("--print-events 202612180037 3 --event-odds 0.22,0.12,0.1,0.36,0.2 "
                                        "--cloud-project-id bramblecrest-7c1e2a94",
                                        status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "202612180030 1 23 12 1 -810944308\n"
                    "202612180045 1 15 23 0 -1960714529\n"
                    "202612180100 3 18 7 4 1292058025\n");

    // Odds that never reach r leave every slot without an index; the fruit and quest stay.
    const std::string none = RunAndRead("--print-events 202612180030 1 --event-odds 0 "
                                        "--cloud-project-id bramblecrest-7c1e2a94",
                                        status);
    EXPECT_EQ(none, "202612180030 -1 23 12 1 -810944308\n");

    // In turn: a time with too few digits, a negative count, an odds list with a non-number, and a
    // missing count.
    for (const char* bad : {"--print-events 2026121800 3", "--print-events 202612180030 -1",
                            "--print-events 202612180030 3 --event-odds 1,x", "--print-events 202612180030"}) {
        RunAndRead(bad, status);
        EXPECT_NE(status, 0) << bad;
    }
}

} // namespace
} // namespace bramble
