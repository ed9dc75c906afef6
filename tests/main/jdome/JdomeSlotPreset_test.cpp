/*
 * Checks the preset that fills settings slot MC1 with the registry's entries and switches its
 * export on. JdomeSlotPreset writes when slot 1 has no Mcd and otherwise reports the slot as in
 * use; JdomeSlotPresetAtStart first decides from the settings whether a preset is due at all. The
 * tests write a settings file, run one of the two and read the file back. The last test has a
 * second holder of the file lock change the slot while the preset waits.
 */
#include "main/jdome/JdomeSlotPreset.h"

#include "base/foundation/AtomicFile.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/ReadText.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace qz::jdome {
namespace {

class SlotPresetTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir_.dataFolder()); }
    // Binary mode keeps the CR LF as written. The stream is a temporary, so the file is closed and
    // complete when the statement ends.
    void write(const std::string& text) { std::ofstream(ini_.path(), std::ios::binary) << text; }

    qz::test::TempDataDir dir_;
    // Built from dir_, so it has to stay declared after it.
    qz::NtIni ini_{dir_.dataFolder()};
};

TEST_F(SlotPresetTest, WritesTheRegistrySlotOverAnUnconfiguredSlotOne)
{
    // Slot 1 counts as free because its Mcd is empty, even though a port is set; that port is then
    // overwritten with 0.
    write("[MC1]\r\nMcd=\r\nPort=3\r\nExtra=keep\r\n[MC2]\r\nMcd=0120\r\nName=XS\r\n");
    ASSERT_EQ(JdomeSlotPreset(ini_), SlotPresetResult::Written);

    const auto& entries = JdomeSlotPresetEntries();
    ASSERT_EQ(entries.size(), 50u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].section, i < 49 ? "MC1" : "J-Dome");
        EXPECT_EQ(ini_.GetValue(entries[i].section, entries[i].key, "<none>"), entries[i].value) << entries[i].key;
    }
    const std::pair<const char*, const char*> some[] = {
        {"Mcd", "2380"}, {"FullName", "日本医師会糖尿病データベース(J-DOME)"}, {"Name", "J-DOME"}, {"Parity", "n"},
        {"Handshake", "N"}, {"Connect", "1"}, {"OutSend", "1"}, {"InData", ""}, {"HbA1c", "1"}, {"Tusin", "1"},
        {"OrderKey", "2380"}, {"OrderPT", "0"}, {"OrderKey2", ""}, {"Port", "0"},
    };
    for (auto [key, value] : some)
        EXPECT_EQ(ini_.GetValue("MC1", key, "<none>"), value) << key;
    EXPECT_EQ(entries[48].key, "OrderKey2");
    EXPECT_EQ(ini_.GetValue("J-Dome", "Output", ""), "1");
    EXPECT_EQ(ini_.GetValue("MC1", "Extra", ""), "keep");
    EXPECT_EQ(ini_.GetValue("MC2", "Mcd", ""), "0120");
    EXPECT_EQ(ini_.GetValue("MC2", "Name", ""), "XS");
}

TEST_F(SlotPresetTest, LeavesAConfiguredSlotOneAndAFailedWriteReported)
{
    const std::string site = "[MC1]\r\nMcd=0120\r\nName=XS\r\nPort=3\r\n";
    write(site);
    EXPECT_EQ(JdomeSlotPreset(ini_), SlotPresetResult::SlotInUse);
    EXPECT_EQ(qz::test::ReadCp932Text(ini_.path()), site);

    // An empty file has a free slot 1, so the preset gets as far as the write that is refused.
    write("");
    {
        qz::test::FailingWrites refuse(dir_.dataFolder());
        EXPECT_EQ(JdomeSlotPreset(ini_), SlotPresetResult::WriteFailed);
    }
    EXPECT_EQ(qz::test::ReadCp932Text(ini_.path()), "");
}

TEST_F(SlotPresetTest, StartUpPresetsOnlyASiteThatExportsToTheRegistryWithoutItsSlot)
{
    // An empty result means that no preset was tried; SlotInUse means that one was due but found
    // slot 1 taken.
    struct Case { const char* ini; std::optional<SlotPresetResult> result; const char* slotOne; };
    const Case cases[] = {
        {"[MC1]\r\nMcd=\r\n", std::nullopt, ""},                                       // export not set
        {"[J-Dome]\r\nOutput=0\r\n[MC1]\r\nMcd=\r\n", std::nullopt, ""},             // export off
        {"[J-Dome]\r\nOutput=1\r\n[MC1]\r\nMcd=\r\n", SlotPresetResult::Written, "2380"},
        {"[J-Dome]\r\nOutput= 1 \r\n", SlotPresetResult::Written, "2380"},             // no slot sections yet
        {"[J-Dome]\r\nOutput=1\r\n[MC1]\r\nMcd=0120\r\nName=XS\r\n", SlotPresetResult::SlotInUse, "0120"},
        // A registry slot elsewhere: nothing to do, slot 1 stays free.
        {"[J-Dome]\r\nOutput=1\r\n[MC1]\r\nMcd=\r\n[MC3]\r\nMcd=2380\r\n", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        write(c.ini);
        EXPECT_EQ(JdomeSlotPresetAtStart(ini_), c.result) << c.ini;
        EXPECT_EQ(ini_.GetValue("MC1", "Mcd", ""), c.slotOne) << c.ini;
    }
}

// True once a request for the lock on `file` waits behind a held one (the kernel's lock table).
bool LockRequestWaits(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    // The lock table writes the inode after a colon and before a blank. With both in the search
    // text, inode 12 does not match 112 or 120.
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    // A line with an arrow is a request that waits; the lock already held is listed without one.
    for (std::string line; std::getline(locks, line);)
        if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
    return false;
}

TEST_F(SlotPresetTest, ASlotOneConfiguredWhileThePresetWaitsForTheLockIsLeftAlone)
{
    write("[MC1]\r\nMcd=\r\n");
    const std::string site = "[MC1]\r\nMcd=0120\r\nName=XS\r\n";
    // Declared outside the block on purpose. A future from std::async waits for its task when
    // destroyed, so if an assertion leaves the block early, the lock is released first and the
    // preset can finish.
    std::future<SlotPresetResult> preset;
    {
        // Another program holds the file for its own read-modify-write while the preset starts.
        qz::IniFileLock held(ini_.path());
        ASSERT_TRUE(held.ok());
        // With a deferred launch the preset would not run until get(), and the loop below would
        // wait in vain for its lock request.
        preset = std::async(std::launch::async, [this] { return JdomeSlotPreset(ini_); });
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!LockRequestWaits(ini_.path())) {
            ASSERT_LT(std::chrono::steady_clock::now(), bound) << "the preset never asked for the lock";
            std::this_thread::yield();
        }
        // Written once the preset is known to be waiting. It must look at the slot after it gets
        // the lock; a decision made earlier would overwrite this configuration.
        ASSERT_TRUE(qz::WriteFileAtomic(ini_.path(), site));
    }
    EXPECT_EQ(preset.get(), SlotPresetResult::SlotInUse);
    EXPECT_EQ(qz::test::ReadCp932Text(ini_.path()), site);
}

} // namespace
} // namespace qz::jdome
