/*
 * Checks how a device's key pair lives on disk: created with access for its owner only, loaded
 * again unchanged, replaced when the file is damaged, and kept out of the log. Each test works in
 * a temporary directory of its own. Where LoadOrCreate is called a second time, equal public keys
 * show that the file was loaded and not made anew.
 */
#include "engine/net/enet/DeviceIdentity.h"
#include "support/TestDevice.h"
#include "engine/core/Log.h"
#include "engine/storage/FileIO.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace bramble {
namespace {

// st_mode also holds the file type; the mask leaves the nine permission bits, so a regular file's
// 0100600 compares equal to 0600.
mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(DeviceIdentityTest, IsCreatedPrivateAndLoadedAgain) {
    test::TempDir dir;
    Log log;
    log.SetEcho(false);
    auto first = DeviceIdentity::LoadOrCreate(dir.Path(), log);
    ASSERT_TRUE(first);
    const auto file = dir.Path() / DeviceIdentity::kFileName;
    EXPECT_EQ(ModeOf(file), 0600u);
    auto second = DeviceIdentity::LoadOrCreate(dir.Path(), log);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->PublicKey(), second->PublicKey());

    const std::vector<uint8_t> message = {1, 2, 3};
    auto sig = second->Sign(message);
    // Signed by the loaded identity and checked with the first one's key, so the secret half must
    // have come back from the file as well.
    EXPECT_TRUE(DeviceIdentity::Verify(message, sig, first->PublicKey()));
    // A single flipped bit has to fail, which shows that Verify does not simply accept everything.
    sig[0] ^= 1;
    EXPECT_FALSE(DeviceIdentity::Verify(message, sig, first->PublicKey()));
}

TEST(DeviceIdentityTest, SecretNeverReachesTheLog) {
    test::TempDir dir;
    Log log;
    log.SetEcho(false);
    auto id = DeviceIdentity::LoadOrCreate(dir.Path(), log);
    ASSERT_TRUE(id);
    auto text = FileIO::ReadAll(dir.Path() / DeviceIdentity::kFileName);
    ASSERT_TRUE(text);
    // The key text starts after the first newline; 40 hex digits are 20 bytes of it, enough to
    // recognise in a log line.
    std::string secretHex = text->substr(text->find('\n') + 1, 40);
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.find(secretHex), std::string::npos) << line;
}

TEST(DeviceIdentityTest, DamagedFileIsMovedAsideAndReplaced) {
    test::TempDir dir;
    Log log;
    log.SetEcho(false);
    const auto file = dir.Path() / DeviceIdentity::kFileName;
    // The first has no proper header, the second has one but is followed by 128 characters that
    // are not hex digits.
    const std::vector<std::string> damaged = {
        "not an identity",
        "bramblecrest identity 1\n" + std::string(128, 'z') + "\n",
        // A well-formed file whose public half does not belong to its seed.
        "bramblecrest identity 1\n" + std::string(64, '1') + std::string(64, '2') + "\n",
    };
    for (const auto& text : damaged) {
        ASSERT_TRUE(FileIO::WriteAtomic(file, text));
        auto id = DeviceIdentity::LoadOrCreate(dir.Path(), log);
        ASSERT_TRUE(id) << text;
        EXPECT_TRUE(log.Contains("moved aside")) << text;
        // Otherwise this round's line would satisfy the next round's check.
        log.ClearLines();
        // A second load gives the same key only if the replacement was written to disk.
        auto again = DeviceIdentity::LoadOrCreate(dir.Path(), log);
        ASSERT_TRUE(again);
        EXPECT_EQ(id->PublicKey(), again->PublicKey());
    }
    size_t aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        if (e.path().filename().string().find(".bad-") != std::string::npos) ++aside;
    // One is enough here: the test leaves open whether each damaged file gets a name of its own.
    EXPECT_GE(aside, 1u);
}

TEST(DeviceIdentityTest, FileReadableByOthersIsMadePrivate) {
    test::TempDir dir;
    Log log;
    log.SetEcho(false);
    auto id = DeviceIdentity::LoadOrCreate(dir.Path(), log);
    const auto file = dir.Path() / DeviceIdentity::kFileName;
    // Group and others may now read the file. Loading has to narrow the mode again and keep the
    // key, not treat the file as damaged.
    chmod(file.c_str(), 0644);
    auto again = DeviceIdentity::LoadOrCreate(dir.Path(), log);
    ASSERT_TRUE(again);
    EXPECT_EQ(id->PublicKey(), again->PublicKey());
    EXPECT_EQ(ModeOf(file), 0600u);
}

} // namespace
} // namespace bramble
