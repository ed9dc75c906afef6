#include "tests/support/TempDataDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace qz::test {

TEST(TempDataDir, SetsXdgAndRemovesFolder)
{
    std::filesystem::path root;
    {
        TempDataDir dir;
        root = dir.root();
        ASSERT_STREQ(std::getenv("XDG_DATA_HOME"), root.c_str());
        std::filesystem::create_directories(dir.dataFolder());
        std::ofstream(dir.dataFolder() / "x.txt") << "x";
    }
    EXPECT_FALSE(std::filesystem::exists(root));
}

} // namespace qz::test
