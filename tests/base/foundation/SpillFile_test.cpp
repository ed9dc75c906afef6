// The spill a writer keeps large outputs on until it needs them: what goes in comes back byte for
// byte, in any order and across its buffers, into another file whole, and nothing of it is left
// in its folder.
#include "base/foundation/SpillFile.h"
#include "base/foundation/AtomicFile.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qz {
namespace {

TEST(SpillFile, GivesBackEveryPieceWholeInAnyOrderAndLeavesNoFile)
{
    test::TempDataDir dir;
    std::optional<SpillFile> spill = SpillFile::In(dir.root());
    ASSERT_TRUE(spill);
    // Many small pieces across several buffers, then one larger than a buffer.
    std::vector<std::string> pieces;
    std::vector<SpillFile::Span> spans;
    for (int n = 0; n < 30000; ++n)
        pieces.push_back(std::string(static_cast<std::size_t>(1 + n % 97), static_cast<char>('a' + n % 26)) + std::to_string(n));
    pieces.push_back(std::string(3 * SpillFile::kBuffer + 7, 'Z'));
    for (const std::string& p : pieces) {
        const std::optional<SpillFile::Span> s = spill->Append(p);
        ASSERT_TRUE(s);
        spans.push_back(*s);
    }
    for (std::size_t n = 0; n < pieces.size(); ++n)
        ASSERT_EQ(spill->Read(spans[n]), pieces[n]) << n;
    for (std::size_t n = pieces.size(); n-- > 0;)
        if (n % 257 == 0 || n + 1 == pieces.size())
            ASSERT_EQ(spill->Read(spans[n]), pieces[n]) << n;
    // Into a file of its own, the large piece and a small one behind it.
    const std::filesystem::path out = dir.root() / "out.txt";
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(spill->CopyTo(fd, spans.back()));
    EXPECT_TRUE(spill->CopyTo(fd, spans[5]));
    ::close(fd);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(out, bytes));
    EXPECT_EQ(bytes, pieces.back() + pieces[5]);
    std::filesystem::remove(out);
    // Let go, it starts again from nothing.
    spill->Clear();
    const std::optional<SpillFile::Span> again = spill->Append("again");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->at, 0u);
    EXPECT_EQ(spill->Read(*again), "again");
    EXPECT_TRUE(std::filesystem::is_empty(dir.root()));
}

} // namespace
} // namespace qz
