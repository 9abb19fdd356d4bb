/*
 * Checks how component fields are listed, written as text and read back, and how the text codec
 * treats floats and invalid UTF-8. Sample declares fields of different kinds, and the tests reach
 * them through its field table by name rather than through the members. Writing yields optional
 * text, so a missing value differs from an empty string, and reading turns unusable numbers into
 * zero.
 */
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// Saved by number, so Busy is written as 1 and reordering the values would change the meaning of
// saved text.
enum class Mood { Calm, Busy };

class Sample : public Component {
public:
    int Count = 3;
    bool isOpen = true;
    float Speed = 1.5f;
    double Money = 20.0;
    std::string Label = "pot";
    std::optional<std::string> Note;
    Ref<GameObject> Target;
    Vector3 Offset{1, 2, 3};
    std::vector<int> Spots{1, 2};
    Mood mood = Mood::Busy;
    // The names must stand in the same order as the members above, because a test compares their
    // addresses.
    BRAMBLE_FIELDS(Sample, Count, isOpen, Speed, Money, Label, Note, Target, Offset, Spots, mood)
};

// Has no field list, which must still give a type name and an empty table.
class Unlisted : public Component {};

TEST(ReflectionTest, FieldsAreListedInDeclarationOrder) {
    Sample s;
    const auto& fields = s.Fields().fields;
    ASSERT_EQ(fields.size(), 10u);
    // Members declared later lie at higher addresses, so rising addresses prove declaration order.
    for (size_t i = 1; i < fields.size(); ++i)
        EXPECT_LT(fields[i - 1].address(s), fields[i].address(s)) << fields[i].name;
    EXPECT_STREQ(s.TypeName(), "Sample");
    Unlisted u;
    EXPECT_STREQ(u.TypeName(), "Unlisted"); // namespaces stripped
    EXPECT_TRUE(u.Fields().fields.empty());
}

TEST(ReflectionTest, WritesTheSaveTextOfEachKind) {
    Sample s;
    // Find returns null for an unknown name and the result is used directly, so the name must be a
    // listed field.
    auto text = [&](const char* name) { return s.Fields().Find(name)->write(s); };
    EXPECT_EQ(text("Count"), "3");
    EXPECT_EQ(text("isOpen"), "True");
    EXPECT_EQ(text("Speed"), "1.5");
    EXPECT_EQ(text("Money"), "20");
    EXPECT_EQ(text("Label"), "pot");
    EXPECT_EQ(text("Note"), std::nullopt);   // null string
    EXPECT_EQ(text("Target"), std::nullopt); // unset reference
    EXPECT_EQ(text("Offset"), "(1.00, 2.00, 3.00)");
    EXPECT_EQ(text("mood"), "1");
    // Target and Spots can be listed but not read back from text, so check this flag before
    // calling read.
    EXPECT_FALSE(s.Fields().Find("Target")->readable);
    EXPECT_FALSE(s.Fields().Find("Spots")->readable);
    EXPECT_TRUE(s.Fields().Find("Count")->readable);
}

TEST(ReflectionTest, ReadsBackByTypeWithZeroForBadText) {
    struct Case {
        const char* field;
        const char* text;
        std::string expect; // the field's text after reading
    };
    // Bad text must give zero rather than keep the old value: Count starts at 3 and ends at 0 for
    // abc, for a fraction and for a number too large for int. A comma works as a decimal point,
    // and strings keep their spaces.
    const Case cases[] = {
        {"Count", "42", "42"},        {"Count", " -7 ", "-7"},
        {"Count", "4.5", "0"},        {"Count", "99999999999", "0"},
        {"Count", "abc", "0"},        {"isOpen", "False", "False"},
        {"isOpen", " TRUE ", "True"}, {"isOpen", "yes", "False"},
        {"Speed", "2.25", "2.25"},    {"Speed", "2,25", "2.25"},
        {"Speed", "x", "0"},          {"Money", "1e3", "1000"},
        {"Money", "0,5", "0.5"},      {"Label", "  spaced ", "  spaced "},
    };
    for (const auto& c : cases) {
        // A fresh object per case keeps one result from leaking into the next.
        Sample s;
        const FieldInfo* f = s.Fields().Find(c.field);
        f->read(s, c.text);
        EXPECT_EQ(f->write(s), c.expect) << c.field << " <- \"" << c.text << "\"";
    }
    Sample s;
    EXPECT_EQ(s.Fields().FindIgnoreCase("isopen"), s.Fields().Find("isOpen"));
    EXPECT_EQ(s.Fields().FindIgnoreCase("nothing"), nullptr);
}

TEST(ReflectionTest, FloatTextReadsBackToTheSameValue) {
    for (float v : {0.1f, 1.0f / 3.0f, -123456.789f, 1e-20f, 3.4e38f}) {
        float back = 0;
        ASSERT_TRUE(TextCodec::ParseFloat(TextCodec::FormatFloat(v), back));
        // Compared exactly, so FormatFloat must write enough digits to tell neighbouring floats
        // apart, even near the largest float.
        EXPECT_EQ(back, v);
    }
}

TEST(ReflectionTest, ReferenceTextNamesItsTarget) {
    test::TempDir dir;
    Device device(test::QuietOptions(dir.Path()));
    Device::Scope scope(device);
    GameObject* g = device.CreateObject("Host");
    auto* s = g->AddComponent<Sample>();
    s->Target = g;
    EXPECT_EQ(s->Fields().Find("Target")->write(*s), "Host (GameObject)");
    device.Destroy(g);
    device.Step(0.01f);
}

TEST(TextCodecTest, SanitizeUtf8ReplacesOnlyInvalidBytes) {
    EXPECT_EQ(TextCodec::SanitizeUtf8("plain"), "plain");
    EXPECT_EQ(TextCodec::SanitizeUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
    // The three expected bytes are the UTF-8 form of the replacement character U+FFFD.
    EXPECT_EQ(TextCodec::SanitizeUtf8("a\xFF"
                                      "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(TextCodec::SanitizeUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD"); // overlong
    // Each invalid byte gets its own replacement, so two bad bytes give two characters, not one
    // for the whole sequence.
    EXPECT_EQ(TextCodec::SanitizeUtf8("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD"); // truncated
}

} // namespace
} // namespace bramble
