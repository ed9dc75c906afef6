#include <clocale>
#include <gtest/gtest.h>

#include "tests/support/TempDataDir.h"

int main(int argc, char** argv)
{
    // As in the programs, where Qt takes the C library's locale from LANG at start: the suite runs
    // under the sites' ja_JP.UTF-8 as well as under C.
    std::setlocale(LC_ALL, "");
    qz::test::PreferMemoryTemporaryFolder();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
