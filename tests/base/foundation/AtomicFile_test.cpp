#include "base/foundation/AtomicFile.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

namespace qz {

TEST(AtomicFile, WritesReplacesAndReportsFailure)
{
    test::TempDataDir dir;
    auto path = dir.root() / "a.txt";
    ASSERT_TRUE(WriteFileAtomic(path, "one"));
    ASSERT_TRUE(WriteFileAtomic(path, "two\r\n"));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, "two\r\n");
    // Only the target is left: no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 1);

    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir.root() / "missing" / "b.txt", "x", &error));
    EXPECT_FALSE(error.empty());

    // A folder or a missing file is no file to read.
    EXPECT_FALSE(ReadFileBytes(dir.root(), bytes));
    EXPECT_FALSE(ReadFileBytes(dir.root() / "missing.txt", bytes));
}

} // namespace qz
