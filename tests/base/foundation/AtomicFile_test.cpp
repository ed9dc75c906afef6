#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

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

// An append adds to the file that is there (a reader holding it open sees the new bytes), makes
// a missing one whole, and never replaces a file that appeared meanwhile.
TEST(AtomicFile, AppendsInPlaceAndMakesOnlyAMissingFile)
{
    test::TempDataDir dir;
    const auto path = dir.root() / "a.txt";
    auto inode = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    auto bytes = [&] {
        std::string b;
        ReadFileBytes(path, b);
        return b;
    };
    ASSERT_TRUE(AppendToFile(path, "one\r\n"));
    const auto first = inode();
    ASSERT_TRUE(AppendToFile(path, "two\r\n"));
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(bytes(), "one\r\ntwo\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 1);

    // Only where the plan put it: another length adds nothing.
    AppendOptions at;
    at.at = 5;
    EXPECT_FALSE(AppendToFile(path, "three\r\n", nullptr, at));
    EXPECT_EQ(errno, ESTALE);
    at.at = 10;
    EXPECT_TRUE(AppendToFile(path, "three\r\n", nullptr, at));
    EXPECT_EQ(bytes(), "one\r\ntwo\r\nthree\r\n");

    // A file that appears while a missing one is being made is added to.
    const auto other = dir.root() / "b.txt";
    AppendSeam appear = [&](AppendStep step) {
        if (step == AppendStep::Missing) WriteFileAtomic(other, "theirs\r\n");
    };
    AppendOptions seam;
    seam.seam = &appear;
    ASSERT_TRUE(AppendToFile(other, "ours\r\n", nullptr, seam));
    std::string b;
    ReadFileBytes(other, b);
    EXPECT_EQ(b, "theirs\r\nours\r\n");

    // A folder of that name is no file to add to; a missing folder is reported.
    std::string error;
    std::filesystem::create_directory(dir.root() / "d");
    EXPECT_FALSE(AppendToFile(dir.root() / "d", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(AppendToFile(dir.root() / "missing" / "c.txt", "x"));
}

} // namespace qz
