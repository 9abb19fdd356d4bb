/*
 * Pins down what PlotReader makes of a text or a file: which status it reports, how deep a nesting
 * it accepts and which values survive odd input. Parse() takes text and ReadFile() a path, and
 * both give back a status, an error text and the plot. Damaged JSON is refused as a whole, while
 * legal JSON with members of the wrong type loads with defaults in their place. The nesting scan
 * is also compared with a plain byte-by-byte count on random texts.
 */
#include "persistence/PlotReader.h"
#include "persistence/PlotWriter.h"
#include "support/TestDevice.h"
#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace bramble {
namespace {

const char* kOneObject = R"({
  "savedObjects": [
    {
      "prefabName": "Crate",
      "position": {"x": 1.0, "y": 2.0, "z": 3.0},
      "scriptsData": [],
      "childrenData": []
    }
  ]
})";

// Empty is a proper list with nothing in it, NoObjects a document whose member is absent or of
// another type, NullObjects an explicit null, and Invalid a text that is not JSON or whose root is
// no object. Names match by case, and of two savedObjects members the later decides, so an array
// followed by a string gives NoObjects.
TEST(PlotReader, TellsTheKindsOfFileApart) {
    struct Case {
        const char* name;
        std::string text;
        PlotReadStatus status;
    } cases[] = {
        {"objects", kOneObject, PlotReadStatus::Ok},
        {"empty list", R"({"savedObjects": []})", PlotReadStatus::Empty},
        {"no member", R"({"other": 1})", PlotReadStatus::NoObjects},
        {"misspelt member", R"({"savedobjects": []})", PlotReadStatus::NoObjects},
        {"member an object", R"({"savedObjects": {}})", PlotReadStatus::NoObjects},
        {"member a string", R"({"savedObjects": "[]"})", PlotReadStatus::NoObjects},
        {"member a number", R"({"savedObjects": 3})", PlotReadStatus::NoObjects},
        {"array then a string", R"({"savedObjects": [], "savedObjects": "x"})", PlotReadStatus::NoObjects},
        {"byte-order mark", "\xEF\xBB\xBF" + std::string(kOneObject), PlotReadStatus::Ok},
        {"byte-order mark, empty list", "\xEF\xBB\xBF{\"savedObjects\": []}", PlotReadStatus::Empty},
        {"byte-order mark alone", "\xEF\xBB\xBF", PlotReadStatus::Invalid},
        {"null list", R"({"savedObjects": null})", PlotReadStatus::NullObjects},
        {"garbage", "\x13\x37 this is not json at all", PlotReadStatus::Invalid},
        {"empty file", "", PlotReadStatus::Invalid},
        {"blank file", "  \n ", PlotReadStatus::Invalid},
        {"root array", R"([{"savedObjects": []}])", PlotReadStatus::Invalid},
        {"root string", R"("savedObjects")", PlotReadStatus::Invalid},
        {"truncated", std::string(kOneObject).substr(0, 90), PlotReadStatus::Invalid},
        {"truncated at the end", std::string(kOneObject).substr(0, std::string(kOneObject).size() - 1),
         PlotReadStatus::Invalid},
        {"trailing content", std::string(kOneObject) + " {}", PlotReadStatus::Invalid},
        {"missing comma", R"({"savedObjects": [{"prefabName": "A" "position": {}}]})",
         PlotReadStatus::Invalid},
        {"bad escape", R"({"savedObjects": [{"prefabName": "x\q"}]})", PlotReadStatus::Invalid},
        {"bad number", R"({"savedObjects": [{"position": {"x": 1.0q}}]})", PlotReadStatus::Invalid},
        {"bad field text", R"({"savedObjects": [{"scriptsData": [{"fieldValues": {"a": "\u12"}}]}]})",
         PlotReadStatus::Invalid},
        {"invalid utf-8", "{\"savedObjects\": [{\"prefabName\": \"\xC3\x28\"}]}", PlotReadStatus::Invalid},
    };
    // One reader takes the cases in turn, so anything left over from one text would show in the
    // next.
    PlotReader reader;
    for (const auto& c : cases) {
        PlotReadResult r = reader.Parse(c.text);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << ToString(r.status) << " " << r.error;
        // Holds even when objects come before the error, as with the complete object followed by
        // trailing content.
        if (r.status != PlotReadStatus::Ok) {
            EXPECT_TRUE(r.plot.savedObjects.empty()) << c.name;
        }
    }
}

TEST(PlotReader, RefusesNestingDeeperThanTheLimitBeforeParsing) {
    // The root object is level one and the loops add depth - 1 brackets: depth 3 gives "deep":
    // [[]]. The depth must be at least 2, or the member has no value.
    auto nested = [](int depth) {
        std::string s = R"({"savedObjects": [], "deep": )";
        for (int i = 1; i < depth; ++i)
            s += '[';
        for (int i = 1; i < depth; ++i)
            s += ']';
        return s + "}";
    };
    PlotReader reader;
    EXPECT_EQ(reader.Parse(nested(PlotReader::kMaxDepth)).status, PlotReadStatus::Empty);
    EXPECT_EQ(reader.Parse(nested(PlotReader::kMaxDepth + 1)).status, PlotReadStatus::TooDeep);
    // Brackets inside strings, escaped quotes included, do not count.
    std::string inString =
        R"({"savedObjects": [], "s": "\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})";
    EXPECT_EQ(reader.Parse(inString).status, PlotReadStatus::Empty);
    // Past the limit the scan may stop early, so the result need just be above 64 and not the true
    // 100000.
    EXPECT_GT(PlotReader::NestingDepth(std::string(100000, '['), 64), 64);
}

// The byte-by-byte meaning of nesting, to check the block-wise scanner against.
int ReferenceDepth(const std::string& s) {
    int depth = 0, deepest = 0;
    // A backslash has meaning inside a string and none outside it, so \" outside a string opens
    // one.
    bool inString = false, escaped = false;
    for (char c : s) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // Not held at zero, since random texts can close more than they open: "]]{[" goes to
            // -2 and back to 0, so its deepest is 0.
            --depth;
        }
    }
    return deepest;
}

TEST(PlotReader, NestingScanFollowsStringsAndEscapesAcrossBlocks) {
    // Random texts dense in quotes, backslashes and brackets, so that strings and escapes
    // straddle the scanner's block edges in every way.
    const char alphabet[] = {'"', '\\', '[', ']', '{', '}', ' ', 'a', '\n'};
    std::mt19937 rng(20261223);
    for (int round = 0; round < 3000; ++round) {
        std::string text(size_t(rng() % 400), ' ');
        for (auto& c : text)
            c = alphabet[rng() % sizeof alphabet];
        int expected = ReferenceDepth(text);
        // More than the 399 characters a text can have, so the scan cannot reach the limit and
        // must return the exact depth.
        int limit = 1000;
        ASSERT_EQ(PlotReader::NestingDepth(text, limit), expected) << text;
        // The guard keeps the limit at 1 or more. With a limit below the true depth, passing it is
        // enough; the exact number is not required.
        if (expected > 1) {
            EXPECT_GT(PlotReader::NestingDepth(text, expected - 1), expected - 1) << text;
        }
    }
}

TEST(PlotReader, FilesOnDiskMissingTooLargeOrUnreadable) {
    test::TempDir dir;
    PlotReader reader;
    EXPECT_EQ(reader.ReadFile(dir.Path() / "none.json").status, PlotReadStatus::Missing);
    // A directory exists but cannot be read as a file, which must not look like a missing save.
    EXPECT_EQ(reader.ReadFile(dir.Path()).status, PlotReadStatus::IoError);

    // A sparse file: the size alone refuses it, nothing is read.
    auto big = dir.Path() / "big.json";
    int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(PlotReader::kMaxFileBytes) + 1), 0);
    ::close(fd);
    EXPECT_EQ(reader.ReadFile(big).status, PlotReadStatus::TooLarge);

    auto good = dir.Path() / "good.json";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is read.
    std::ofstream(good) << kOneObject;
    PlotReadResult r = reader.ReadFile(good);
    ASSERT_EQ(r.status, PlotReadStatus::Ok) << r.error;
    EXPECT_EQ(r.plot.savedObjects[0].prefabName, "Crate");
    // The reader's buffer is reused: a smaller file after a larger one reads cleanly.
    std::ofstream(good, std::ios::trunc) << R"({"savedObjects": []})";
    EXPECT_EQ(reader.ReadFile(good).status, PlotReadStatus::Empty);
}

TEST(PlotReader, UnknownMembersAreSkippedAndWrongTypesCountAsMissing) {
    const char* text = R"({
  "version": {"major": [1, {"x": "deep"}], "minor": null},
  "savedObjects": [
    7,
    "not an object",
    {
      "extra": [1, 2, {"prefabName": "Wrong"}],
      "prefabName": 12,
      "position": {"x": "1.0", "y": 2.5, "q": 9.0, "z": 1e300},
      "rotation": [0, 0, 0, 1],
      "scale": {"x": 2, "y": true, "z": 1e400},
      "scriptsData": [
        "junk",
        {"scriptName": "Pot", "fieldValues": {"a": "1", "b": null, "c": 3, "d": true, "e": {"f": "g"}, "h": ["x"], "i": "last"}},
        {"scriptName": null, "fieldValues": null},
        {"fieldValues": "text"}
      ],
      "childrenData": {"prefabName": "NotAList"}
    },
    {"prefabName": "Second", "prefabName": "Renamed", "childrenData": [{}], "childrenData": [{}, {}]}
  ]
})";
    PlotReader reader;
    PlotReadResult r = reader.Parse(text);
    ASSERT_EQ(r.status, PlotReadStatus::Ok) << r.error;
    // The 7 and the string in the list are dropped and leave no empty objects behind.
    ASSERT_EQ(r.plot.savedObjects.size(), 2u);
    const SavedObjectData& o = r.plot.savedObjects[0];
    EXPECT_EQ(o.prefabName, "");
    // x is text and 1e300 does not fit a float, so both keep the default 0; the unknown q is
    // ignored.
    EXPECT_EQ(o.position, SerializableVector3(0.0f, 2.5f, 0.0f));
    EXPECT_EQ(o.rotation, SerializableQuaternion());
    // The default of a scale is 1, which y (true) and z (1e400, beyond even a double) fall back
    // to.
    EXPECT_EQ(o.scale, SerializableVector3(2.0f, 1.0f, 1.0f));
    ASSERT_EQ(o.scriptsData.size(), 3u);
    EXPECT_EQ(o.scriptsData[0].scriptName, "Pot");
    // Text and null are the kinds of field value kept, null as nullopt. The number, the boolean,
    // the object and the array are dropped with their names, and reading goes on to "i" after
    // them.
    std::vector<FieldValue> expected{{"a", "1"}, {"b", std::nullopt}, {"i", "last"}};
    EXPECT_EQ(o.scriptsData[0].fieldValues, expected);
    // Scripts without a usable name or fields still count as entries; the non-object "junk" does
    // not.
    EXPECT_EQ(o.scriptsData[1], ScriptData{});
    EXPECT_EQ(o.scriptsData[2], ScriptData{});
    EXPECT_TRUE(o.childrenData.empty());
    EXPECT_EQ(r.plot.savedObjects[1].prefabName, "Renamed");
    EXPECT_EQ(r.plot.savedObjects[1].childrenData.size(), 2u) << "a repeated member replaces the earlier one";
}

TEST(PlotReader, KeepsMemberOrderAndEscapedNames) {
    const char* text = R"({"savedObjects": [{"prefabName": "Pot\u0041", "scriptsData": [
        {"scriptName": "S", "fieldValues": {"zeta": "1", "Alpha": "2", "alpha": "3", "na\"me": "4", "\u00e9t\u00e9": "5"}}]}]})";
    PlotReader reader;
    PlotReadResult r = reader.Parse(text);
    ASSERT_EQ(r.status, PlotReadStatus::Ok) << r.error;
    EXPECT_EQ(r.plot.savedObjects[0].prefabName, "PotA");
    std::vector<FieldValue> expected{
        {"zeta", "1"}, {"Alpha", "2"}, {"alpha", "3"}, {"na\"me", "4"}, {"\xC3\xA9t\xC3\xA9", "5"}};
    EXPECT_EQ(r.plot.savedObjects[0].scriptsData[0].fieldValues, expected);
}

} // namespace
} // namespace bramble
