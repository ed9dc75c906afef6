// Submission folders of whole send runs, read back with python3-lxml as the receiver reads them.
#include <gtest/gtest.h>

#include "tests/main/send/HealthCheckFolder.h"

using namespace qz::send;
using namespace qz::send::test;
namespace fs = std::filesystem;

TEST(HealthCheckSubmission, OneFolderPerRunCountingItsDocuments)
{
    Kenshin3Bench b;
    b.Patient("1001", "19700401");
    b.Patient("1002", "19600101", "1", "01130012");   // another insurer: refused, counts for nothing
    b.Record("00000009", "1002", "20240501");
    const std::vector<std::string> dates = {"20240501", "20240502", "20240503"};
    for (size_t i = 0; i < dates.size(); ++i) {
        std::string key = "0000000" + std::to_string(i + 1);
        b.Record(key, "1001", dates[i]);
        b.fx.AddItems(key, {{"9060010", "身長", "160"}, {"9060060", "既往歴内容", "a<b"}, {"9060540", "医師", "医師&一郎"}});
    }
    b.fx.AddItems("00000009", {{"9060010", "身長", "170"}});
    EXPECT_EQ(b.Send("00000009"), 94);
    EXPECT_TRUE(b.RunFolders().empty());
    for (const char* key : {"00000001", "00000002", "00000003"}) EXPECT_EQ(b.Send(key), 0) << key;

    ASSERT_EQ(b.RunFolders().size(), 1u);
    const fs::path run = b.RunFolders()[0];
    EXPECT_EQ(run.filename(), "1310000001_06139999_20260304_1");
    std::vector<std::string> names;
    for (const auto& f : b.fx.FilesIn(run / "DATA")) names.push_back(f.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"h13100000012026030401000000.xml", "h13100000012026030401000001.xml",
                                               "h13100000012026030401000002.xml"}));
    EXPECT_EQ(CheckSubmission(run, dates), "");
    EXPECT_NE(CheckSubmission(run, {"20240501", "20240502", "20240504"}), "");   // the reader does look

    // The next run of the day gets a folder of its own; the first one stays as it was.
    b.fx.counters.EndSendRun();
    EXPECT_EQ(b.Send("00000001"), 0);
    ASSERT_EQ(b.RunFolders().size(), 2u);
    EXPECT_EQ(b.RunFolders()[1].filename(), "1310000001_06139999_20260304_2");
    EXPECT_EQ(CheckSubmission(b.RunFolders()[1], {"20240501"}), "");
    EXPECT_EQ(CheckSubmission(run, dates), "");
}
