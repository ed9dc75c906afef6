#include "base/foundation/AtomicFile.h"
#include "base/foundation/SyncTogether.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qz {

namespace fs = std::filesystem;

// Many files are started on the disk while more are written, and flushed together at the end: one
// taken back before the flush (an input's files dropped), or a set never flushed at all, changes
// nothing of that, and nothing waits on the files left unstarted.
TEST(SyncTogether, ManyFilesFlushTheirFileSystemOnceWhateverBecameOfThem)
{
    test::TempDataDir dir;
    std::vector<std::pair<Synced, fs::path>> heard;
    const SyncRecorder recorder = [&](Synced what, const fs::path& path) { heard.emplace_back(what, path); };
    const std::size_t count = SyncTogether::kOneByOne * 4;
    for (const bool flushed : {true, false}) {
        heard.clear();
        SyncTogether together(&recorder);
        std::vector<fs::path> files;
        for (std::size_t n = 0; n < count; ++n) {
            files.push_back(dir.root() / ("R" + std::to_string(flushed) + "-" + std::to_string(n) + ".csv"));
            ASSERT_TRUE(WriteFileAtomic(files.back(), "20261216,1\r\n", nullptr, FileSync::ReaderSafeOnly));
            together.File(files.back());
        }
        fs::remove(files[count / 2]);
        if (!flushed)
            continue; // the set goes without a flush: nothing is left running behind it
        std::string error;
        ASSERT_TRUE(together.Sync(&error)) << error;
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0], std::make_pair(Synced::FileSystem, dir.root()));
        EXPECT_EQ(heard[1], std::make_pair(Synced::Folder, dir.root()));
        EXPECT_TRUE(together.Empty());
    }
}

} // namespace qz
