/*
 * Checks how the player's money is written to the preferences store and read back, from clean
 * round trips to damaged files. The first tests cover the text form, the skipping of needless
 * writes and the default of 20. The later ones build a realistic store and an older backup once,
 * damage the main file in many ways, and load it through Preferences and then MoneyPreference. The
 * amounts in the two copies differ, so the value that comes back tells whether it was taken from
 * the current file, the backup or the default.
 */
#include "persistence/MoneyPreference.h"
#include "engine/core/Log.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/FileIO.h"
#include "support/TestDevice.h"
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>

namespace bramble {
namespace {

TEST(MoneyPreference, IsWrittenInvariantAndSurvivesTheStore) {
    test::TempDir dir;
    auto file = dir.Path() / "prefs.json";
    {
        Preferences prefs(file, [](const std::string&) {});
        ASSERT_TRUE(MoneyPreference::Save(prefs, 1234.75));
        EXPECT_EQ(prefs.GetString("Money"), "1234.75");
    }
    Preferences again(file, [](const std::string&) {});
    // A second store on the same file shows that the value came from disk and not from the first
    // object's memory.
    again.Load();
    Log log;
    log.SetEcho(false);
    EXPECT_EQ(MoneyPreference::Load(again, log), 1234.75);
    EXPECT_TRUE(log.Lines().empty());
}

// An autosave with the same money writes nothing; any change, another entry, or a file that went
// missing is written.
TEST(MoneyPreference, TheSameMoneyAgainIsNotRewrittenButAnyChangeIs) {
    test::TempDir dir;
    auto file = dir.Path() / "prefs.json";
    Preferences prefs(file, [](const std::string&) {});
    prefs.Load();
    // Detects a rewrite by the file's inode number, which changes when a save puts a new file in
    // place of the old one. It gives 0 when the file does not exist, so the first check also
    // proves that a file was written.
    auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ASSERT_TRUE(MoneyPreference::Save(prefs, 50));
    ino_t first = inode();
    ASSERT_NE(first, ino_t(0));
    ASSERT_TRUE(MoneyPreference::Save(prefs, 50));
    EXPECT_EQ(inode(), first) << "nothing new: the file is left alone";

    ASSERT_TRUE(MoneyPreference::Save(prefs, 75.5));
    EXPECT_NE(inode(), first);
    EXPECT_NE(FileIO::ReadAll(file).value_or("").find("75.5"), std::string::npos);

    ino_t second = inode();
    // Changes an entry other than the money, so the save below has the same amount but a store
    // that differs from its file.
    prefs.SetInt("Streak", 3);
    ASSERT_TRUE(MoneyPreference::Save(prefs, 75.5));
    EXPECT_NE(inode(), second) << "another entry changed: the store is written";
    EXPECT_NE(FileIO::ReadAll(file).value_or("").find("Streak"), std::string::npos);

    // The amount is unchanged, so a save that compared values alone would skip the write and leave
    // no file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(MoneyPreference::Save(prefs, 75.5));
    Preferences again(file, [](const std::string&) {});
    again.Load();
    EXPECT_EQ(again.GetString("Money"), "75.5") << "a file that went missing is written again";
}

TEST(MoneyPreference, ReadsEitherFormAndFallsBackToTwentyOnBadText) {
    // A missing key gives 20 silently, while text that cannot be read gives 20 and a log line. A
    // lone comma counts as a decimal mark, so "1234,5" is 1234.5, but "1.234,5" holds both marks
    // and is refused. NaN and Infinity are refused although many number parsers accept them.
    struct Case {
        const char* text; // nullptr: no key
        double money;
        bool logged;
    } cases[] = {{nullptr, 20.0, false},    {"0", 0.0, false},     {"1234.5", 1234.5, false},
                 {"1234,5", 1234.5, false}, {" 99 ", 99.0, false}, {"-3.25", -3.25, false},
                 {"0.1", 0.1, false},       {"", 20.0, true},      {"lots", 20.0, true},
                 {"1.234,5", 20.0, true},   {"NaN", 20.0, true},   {"Infinity", 20.0, true}};
    test::TempDir dir;
    for (const auto& c : cases) {
        Preferences prefs(dir.Path() / "prefs.json", [](const std::string&) {});
        if (c.text) prefs.SetString("Money", c.text);
        Log log;
        log.SetEcho(false);
        EXPECT_EQ(MoneyPreference::Load(prefs, log), c.money) << (c.text ? c.text : "(absent)");
        EXPECT_EQ(log.Contains("is not a number"), c.logged) << (c.text ? c.text : "(absent)");
    }
    // The sum of 0.1 and 0.2 is not exactly 0.3 as a double, and the text has to keep all the
    // digits needed to read the same double back.
    EXPECT_EQ(MoneyPreference::Format(0.1 + 0.2), "0.30000000000000004");
}

} // namespace
} // namespace bramble

namespace bramble {
namespace {

namespace fs = std::filesystem;

// A store as the game leaves it: the money among crates already opened and a few settings. The
// backup is the save before: less money, one crate fewer.
struct StoreTexts {
    std::string current, backup;
    // Two different amounts, neither equal to the default, so each source can be recognised by its
    // value.
    static constexpr double kCurrent = 1234.75, kBackup = 1200.5;
};

// With 8 crates the store holds ten entries besides the money: the crates, the volume and the
// player name. The backup is filled with 7 and so lacks OldCrate_7.
void FillStore(Preferences& prefs, double money, int crates) {
    for (int i = 0; i < crates; ++i)
        prefs.SetInt("OldCrate_" + std::to_string(i), 1);
    prefs.SetFloat("Volume", 0.5f);
    prefs.SetString("PlayerName", "Wren");
    prefs.SetString(MoneyPreference::kKey, MoneyPreference::Format(money));
}

const StoreTexts& Texts() {
    // Built once, by saving through Preferences itself, so the damage is applied to the format the
    // store really writes. The texts outlive the temporary folder because they are read into
    // strings first.
    static const StoreTexts texts = [] {
        test::TempDir dir;
        StoreTexts t;
        Preferences a(dir.Path() / "a.json", [](const std::string&) {});
        FillStore(a, StoreTexts::kBackup, 7);
        a.Flush();
        t.backup = *FileIO::ReadAll(dir.Path() / "a.json");
        Preferences b(dir.Path() / "b.json", [](const std::string&) {});
        FillStore(b, StoreTexts::kCurrent, 8);
        b.Flush();
        t.current = *FileIO::ReadAll(dir.Path() / "b.json");
        return t;
    }();
    return texts;
}

// Where the damage falls relative to the money's entry in the current text.
bool TouchesMoney(size_t from, size_t to) {
    const std::string& text = Texts().current;
    // The range starts at the line break before the money's key, so damage to that separator
    // counts as touching the entry.
    size_t start = text.find("\n  \"Money\"");
    // The next entry's line start ("\n  \"") belongs to it too: without it the two run together.
    size_t end = text.find("\n  \"", start + 1) + 3;
    // An overlap test with both ends included. A single damaged byte is passed as from and to
    // alike, while a file cut to keep bytes is passed as keep to the text's size, so it spares the
    // money only if the cut lies beyond the entry's end. The text must have another entry after
    // the money for the end to be found.
    return from <= end && to >= start;
}

struct Outcome {
    double money;
    size_t keys;
    bool logged;
};

// Loads a store after the given damage and reports the money, how many of the ten other keys are
// present, and whether Preferences reported an error. No main file exists when damage is called,
// so the callback has to create it; one that does nothing leaves the file missing.
Outcome LoadDamaged(const fs::path& dir, const std::function<void(const fs::path&)>& damage, bool withBackup) {
    fs::path file = dir / "prefs.json";
    if (withBackup) std::ofstream(dir / "prefs.json.bak", std::ios::binary) << Texts().backup;
    damage(file);
    std::vector<std::string> errors;
    Preferences prefs(file, [&](const std::string& e) { errors.push_back(e); });
    prefs.Load();
    Log log;
    log.SetEcho(false);
    // The flag reflects the errors reported by Preferences during the load, not the messages that
    // MoneyPreference writes to its own log.
    Outcome o{MoneyPreference::Load(prefs, log), 0, !errors.empty()};
    for (int i = 0; i < 8; ++i)
        o.keys += prefs.HasKey("OldCrate_" + std::to_string(i));
    o.keys += prefs.HasKey("Volume") + prefs.HasKey("PlayerName");
    return o;
}

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Damage of every kind to the preferences file, with the backup beside it: the money is never
// reset, and is the newest whenever the damage spares its entry.
TEST(MoneyPreferenceDamage, NoDamagedStoreResetsTheMoneyWhileACopyCanBeRead) {
    const std::string& good = Texts().current;
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> damage;
        bool sparesMoney; // the damage leaves the money's entry intact
    };
    std::vector<Case> cases;
    auto text = [](std::string t) { return [t](const fs::path& f) { WriteText(f, t); }; };
    // Three masks for each byte: 0xFF inverts all its bits, 0x20 switches the case of a letter,
    // and 0x01 gives a close neighbour, as when the digit 1 (0x31) becomes 0 (0x30). The last two
    // can leave text that still parses.
    for (size_t at = 0; at < good.size(); ++at)
        for (unsigned char flip : {0xFFu, 0x20u, 0x01u}) {
            std::string t = good;
            t[at] = char(t[at] ^ flip);
            cases.push_back({"byte " + std::to_string(at) + " ^ " + std::to_string(flip), text(t),
                             !TouchesMoney(at, at)});
        }
    // Cuts the file at every third length, starting with an empty one.
    for (size_t keep = 0; keep < good.size(); keep += 3)
        cases.push_back({"truncated to " + std::to_string(keep), text(good.substr(0, keep)),
                         !TouchesMoney(keep, good.size())});
    // Swaps one passage of the intact text for another. The check that the passage was found keeps
    // a change in the file format from silently turning a case into no damage.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    std::string volume = "\"float\": 0.5";
    cases.push_back({"unrelated key of a text for a number", text(replaced(volume, "\"float\": \"loud\"")), true});
    cases.push_back({"unrelated key of an unknown type", text(replaced(volume, "\"bool\": true")), true});
    cases.push_back({"unrelated key with two types", text(replaced(volume, "\"float\": 0.5, \"int\": 1")), true});
    cases.push_back({"unrelated key not an entry", text(replaced("{\n    \"float\": 0.5\n  }", "[0.5]")), true});
    // The name alone is 9 * 1024 * 1024 bytes, or 9437184. The money's entry is not altered, yet
    // the case is marked false because the newest amount is not demanded here, just one that is
    // not the default.
    cases.push_back({"over 8 MB", text(replaced("\"Wren\"", "\"" + std::string(9 << 20, 'w') + "\"")), false});
    cases.push_back({"empty", text(""), false});
    cases.push_back({"zeros", text(std::string(good.size(), '\0')), false});
    cases.push_back({"not an object", text("[" + good + "]"), false});
    cases.push_back({"trailing garbage", text(good + "\x01\x02garbage"), true});
    // The first copy is complete and the second is surplus text after it, so the newest money is
    // still expected.
    cases.push_back({"two copies", text(good + good), true});
    cases.push_back({"a folder", [](const fs::path& f) { fs::create_directory(f); }, false});
    cases.push_back({"missing", [](const fs::path&) {}, false});

    size_t damaged = 0, moneyKept = 0, newestKept = 0, backupMoney = 0, keysLost = 0;
    for (const auto& c : cases) {
        test::TempDir dir;
        Outcome o = LoadDamaged(dir.Path(), c.damage, true);
        ++damaged;
        // Covers an amount that is none of the three known ones, such as 1234.75 with a changed
        // digit. The default is excluded from this, so a reset still reaches the check below.
        bool undetectable = o.money != StoreTexts::kCurrent && o.money != StoreTexts::kBackup &&
                            o.money != MoneyPreference::kDefault;
        // A flip inside the digits can make another number; nothing can tell that from a real one.
        if (!undetectable) {
            EXPECT_NE(o.money, MoneyPreference::kDefault) << c.name;
        }
        moneyKept += o.money != MoneyPreference::kDefault;
        newestKept += o.money == StoreTexts::kCurrent;
        backupMoney += o.money == StoreTexts::kBackup;
        if (c.sparesMoney) {
            EXPECT_EQ(o.money, StoreTexts::kCurrent) << c.name;
        }
        // One damage costs at most one key: the backup's copy, or the newest key it lacks.
        EXPECT_GE(o.keys, 9u) << c.name;
        // There are ten keys besides the money, so finding nine counts as one lost.
        keysLost += 10 - o.keys;
    }
    std::cout << "preferences damage: " << damaged << " files damaged, " << moneyKept << " kept money ("
              << newestKept << " the newest, " << backupMoney << " the backup's), "
              << damaged - moneyKept << " reset; " << keysLost << " keys lost over all files\n";
    // Totals the same rule over all the cases: not one load may end with the default amount.
    EXPECT_EQ(moneyKept, damaged);
}

// Without a backup, what still parses is kept: the money survives damage elsewhere in the file.
TEST(MoneyPreferenceDamage, WithoutABackupTheEntriesThatStillParseAreKept) {
    const std::string& good = Texts().current;
    size_t damaged = 0, spared = 0, kept = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        // Bytes in the money's entry are skipped, because with no backup there is no second copy
        // to restore the amount from.
        if (TouchesMoney(at, at)) continue;
        std::string t = good;
        t[at] = char(t[at] ^ 0xFF);
        test::TempDir dir;
        Outcome o = LoadDamaged(dir.Path(), [&](const fs::path& f) { WriteText(f, t); }, false);
        ++damaged;
        ++spared;
        kept += o.money == StoreTexts::kCurrent;
        EXPECT_EQ(o.money, StoreTexts::kCurrent) << "byte " << at;
        // Even when the money survives, an inverted byte must be reported as an error and not pass
        // unnoticed.
        EXPECT_TRUE(o.logged) << "byte " << at;
    }
    std::cout << "preferences damage without a backup: " << damaged << " files damaged outside the money, "
              << kept << " kept the money\n";
    EXPECT_EQ(kept, spared);
}

// After a damaged load the next saves never turn the damaged file into the backup, and the
// damaged file is kept under another name.
TEST(MoneyPreferenceDamage, TheDamagedFileIsMovedAsideAndNeverBecomesTheBackup) {
    const std::string& good = Texts().current;
    // An empty file, one cut after a third, and one that lacks just its last two characters.
    for (size_t keep : {size_t(0), good.size() / 3, good.size() - 2}) {
        test::TempDir dir;
        fs::path file = dir.Path() / "prefs.json";
        std::string damagedText = good.substr(0, keep);
        std::ofstream(dir.Path() / "prefs.json.bak", std::ios::binary) << Texts().backup;
        WriteText(file, damagedText);
        Preferences prefs(file, [](const std::string&) {});
        prefs.Load();
        // The store is dirty straight after loading, so the next save writes the file even if the
        // money has not changed.
        EXPECT_TRUE(prefs.Dirty()) << "what was recovered is written back";
        std::vector<fs::path> aside;
        // Finds the moved file by its prefix, as the rest of its name is not fixed. Exactly one
        // must exist, with the damaged bytes unaltered.
        for (const auto& e : fs::directory_iterator(dir.Path()))
            if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u) << keep;
        EXPECT_EQ(*FileIO::ReadAll(aside[0]), damagedText);

        Log log;
        log.SetEcho(false);
        double money = MoneyPreference::Load(prefs, log);
        // This first save has no sound main file to turn into a backup, so the old backup must
        // stay. The second save then turns the first one's file into the backup. With the empty
        // file, the money loads as 1200.5, the saves write 1201.5 and 1202.5, and the backup ends
        // with 1201.5.
        ASSERT_TRUE(MoneyPreference::Save(prefs, money + 1));
        EXPECT_EQ(*FileIO::ReadAll(dir.Path() / "prefs.json.bak"), Texts().backup) << keep;
        ASSERT_TRUE(MoneyPreference::Save(prefs, money + 2));
        Preferences again(file, [](const std::string&) {});
        again.Load();
        EXPECT_EQ(MoneyPreference::Load(again, log), money + 2);
        EXPECT_EQ(again.GetBackupString(MoneyPreference::kKey), MoneyPreference::Format(money + 1));
    }
}

TEST(MoneyPreferenceDamage, UnusableMoneyTextFallsBackToTheBackupsMoney) {
    test::TempDir dir;
    fs::path file = dir.Path() / "prefs.json";
    {
        Preferences prefs(file, [](const std::string&) {});
        prefs.Load();
        // Two saves are needed: the second moves the first one's file to the backup, leaving 60 in
        // the main file and 55.5 behind it.
        ASSERT_TRUE(MoneyPreference::Save(prefs, 55.5));
        ASSERT_TRUE(MoneyPreference::Save(prefs, 60));
    }
    // Both texts are valid JSON, so the file as a whole is readable. The first has a money text
    // that is not a number and the second lacks the Money key, its 60 being stored under another
    // name. Either way the backup's 55.5 must be used, with a log line saying so.
    for (const char* money : {R"({"Money": {"string": "6x"}})", R"({"Mondy": {"string": "60"}})"}) {
        WriteText(file, money);
        Preferences prefs(file, [](const std::string&) {});
        prefs.Load();
        Log log;
        log.SetEcho(false);
        EXPECT_EQ(MoneyPreference::Load(prefs, log), 55.5) << money;
        EXPECT_TRUE(log.Contains("taken from the preferences backup")) << money;
    }
}

} // namespace
} // namespace bramble
