#pragma once
// A settings file of its own in a temporary data folder, and the held settings loaded from it: the
// common ground of the settings-window tests.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Settings.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qz::settings::test {

struct SettingsFile {
    qz::test::TempDataDir dir;
    std::filesystem::path iniPath;
    qz::Settings settings;

    SettingsFile()
    {
        std::filesystem::create_directories(dir.dataFolder());
        iniPath = dir.dataFolder() / NtIni::kFileName;
    }
    // Writes `text` (UTF-8, converted to CP932) as the settings file and loads it.
    void WriteIni(const std::string& text)
    {
        ASSERT_TRUE(qz::WriteFileAtomic(iniPath, qz::ToCp932(text)));
        settings = qz::Settings(NtIni(dir.dataFolder()));
        settings.LoadAll();
    }
    // A value as the file holds it, "<missing>" when absent.
    std::string Stored(const char* section, const char* key) const
    {
        return NtIni(dir.dataFolder()).GetValue(section, key, "<missing>");
    }
    std::string FileBytes() const
    {
        std::string bytes;
        EXPECT_TRUE(qz::ReadFileBytes(iniPath, bytes));
        return bytes;
    }
};

} // namespace qz::settings::test
