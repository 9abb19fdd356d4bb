/*
 * Pins down the text PlotWriter produces and checks that PlotReader turns it back into the same
 * data. Fixed cases compare against a golden file or literal strings, so a change in spacing,
 * order or number style shows. Round-trip cases write a plot built in memory, parse the text and
 * compare bits or bytes.
 */
#include "persistence/PlotWriter.h"
#include "persistence/PlotReader.h"
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

namespace bramble {
namespace {

// Covers a null field value, a script without fields and a child left with its default rotation.
// The golden file has to change together with the values and their order here.
PlotData SmallPlot() {
    PlotData plot;
    SavedObjectData pot;
    pot.prefabName = "PlantPot";
    pot.position = {12.5f, -0.5f, 3.0f};
    pot.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
    pot.scale = {1.0f, 1.0f, 1.0f};
    pot.scriptsData.push_back({"PlantPotScript",
                               {{"isGoldPot", "False"},
                                {"FruitID", "4"},
                                {"FruitPrefab", std::nullopt},
                                {"LastGrowthTime", "2026-12-23 03:00:00"}}});
    pot.scriptsData.push_back({"TempRoofFix", {}});
    SavedObjectData leaf;
    leaf.prefabName = "Leaf";
    leaf.position = {0.1f, 2.0f, -1.25f};
    leaf.scale = {0.5f, 0.5f, 0.5f};
    pot.childrenData.push_back(leaf);
    plot.savedObjects.push_back(pot);
    return plot;
}

std::string ReadText(const std::string& path) {
    // Binary mode keeps line endings as stored. A file that can't be opened reads as an empty
    // string, which the golden test rejects first.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PlotWriter, SmallPlotMatchesTheGoldenFileByteForByte) {
    std::string golden =
        ReadText(std::string(BRAMBLE_SOURCE_DIR) + "/tests/persistence/golden/small_plot.json");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(PlotWriter::Write(SmallPlot()), golden);
}

TEST(PlotWriter, EmptyPlotIsAnEmptyArrayInTheIndentedForm) {
    EXPECT_EQ(PlotWriter::Write(PlotData{}), "{\n  \"savedObjects\": []\n}");
}

TEST(PlotWriter, FloatsAreShortestInvariantTextWithAPoint) {
    // Plain notation still holds at 16777216.0, while 1e20 and -2.5e-9 take an exponent, and the
    // mantissa keeps its point. JSON has no NaN or infinity, so both become 0.0.
    struct Case {
        float value;
        const char* text;
    } cases[] = {{1.0f, "1.0"},
                 {-0.5f, "-0.5"},
                 {0.1f, "0.1"},
                 {0.0f, "0.0"},
                 {-0.0f, "-0.0"},
                 {100.0f, "100.0"},
                 {1e20f, "1.0e+20"},
                 {-2.5e-9f, "-2.5e-09"},
                 {16777216.0f, "16777216.0"},
                 {123.456f, "123.456"},
                 {std::numeric_limits<float>::quiet_NaN(), "0.0"},
                 {std::numeric_limits<float>::infinity(), "0.0"}};
    for (const auto& c : cases) {
        std::string out;
        PlotWriter::AppendFloat(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
    }
}

TEST(PlotWriter, EveryFloatTextReadsBackToTheSameBits) {
    // A spread of values across the whole range, with tiny and huge ones.
    PlotReader reader;
    // The wrapping 32-bit multiply and add scatters patterns over signs and exponents. The start,
    // 1, is the smallest positive subnormal, whose third rounds to 0.0.
    uint32_t bits = 0x00000001u;
    for (int i = 0; i < 4000; ++i, bits = bits * 2654435761u + 12345u) {
        float v = std::bit_cast<float>(bits);
        if (!std::isfinite(v)) continue;
        PlotData plot;
        plot.savedObjects.emplace_back().position = {v, -v, v / 3};
        PlotReadResult r = reader.Parse(PlotWriter::Write(plot));
        ASSERT_EQ(r.status, PlotReadStatus::Ok);
        const auto& p = r.plot.savedObjects[0].position;
        // Bits tell 0.0 from -0.0, which == treats as equal.
        ASSERT_EQ(std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(v)) << v;
        ASSERT_EQ(std::bit_cast<uint32_t>(p.y), std::bit_cast<uint32_t>(-v)) << v;
        ASSERT_EQ(std::bit_cast<uint32_t>(p.z), std::bit_cast<uint32_t>(v / 3)) << v;
    }
}

TEST(PlotWriter, OddTextIsEscapedAndMadeValidUtf8) {
    PlotData plot;
    SavedObjectData& o = plot.savedObjects.emplace_back();
    // Length 13 stops right after the pair C3 A9. FF and FE can't occur in UTF-8, and each comes
    // back as its own EF BF BD.
    o.prefabName = std::string("Cr\"ate\\\n\t\x01 \xC3\xA9", 13) + "\xFF\xFE end";
    // E2 82 begins a three-byte character that is cut short; each of its bytes becomes a
    // replacement character, while 7F passes through.
    o.scriptsData.push_back({"Sign", {{"text\"key", std::string("line1\nline2\x7f\xE2\x82", 14)}}});
    std::string text = PlotWriter::Write(plot);
    EXPECT_NE(text.find(R"("Cr\"ate\\\n\t\u0001 )"), std::string::npos) << text;

    PlotReader reader;
    PlotReadResult r = reader.Parse(text);
    ASSERT_EQ(r.status, PlotReadStatus::Ok) << r.error;
    EXPECT_EQ(r.plot.savedObjects[0].prefabName, "Cr\"ate\\\n\t\x01 \xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD end");
    const ScriptData& s = r.plot.savedObjects[0].scriptsData[0];
    ASSERT_EQ(s.fieldValues.size(), 1u);
    EXPECT_EQ(s.fieldValues[0].name, "text\"key");
    EXPECT_EQ(s.fieldValues[0].value, "line1\nline2\x7f\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
} // namespace bramble
