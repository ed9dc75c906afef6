// Outside-lab files on the road: a hidden Ostrel polling the link folder of code 9012 takes a
// QZ_Base file, the main program's import stores its result files in the results database; then
// Ostrel with the run-once code 9011 imports one file and ends by itself with 0.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/parsers/ResultsRoad.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;

// A QZ_Base line: date, patient, item code and value.
std::string Line(const std::string& patient, const std::string& code, const std::string& value)
{
    return "2026/12/16," + patient + ",ｶﾅ,1," + code + ",N" + code + ",,1,9,0," + value + ",mg/dL,LAB\r\n";
}

TEST(FolderImportRoad, OutsideLabFilesReachTheResultsDatabase)
{
    qz::test::ResultsRoad road;
    const fs::path in = road.data / "link";
    fs::create_directories(in);
    road.WriteIni("Name=外注検査\r\nInData=" + in.string() + "\r\nInterval=1\r\n");
    ASSERT_TRUE(qz::WriteFileAtomic(in / "lab.csv", qz::ToCp932(Line("000123", "L01", "5.5") +
                                                                Line("000123", "L02", "<0.5") +
                                                                Line("456", "L01", "7.0"))));
    const pid_t pid = qz::test::StartOstrel({"9012", "0", "1", road.data.string(), "", "0", "K01"});
    ASSERT_NE(pid, -1);
    const bool taken = qz::test::WaitFor([&] { return FilesIn(in).empty() && FilesIn(road.out).size() == 2; });
    kill(pid, SIGTERM);
    if (!qz::test::WaitForEnd(pid))
        ADD_FAILURE() << "Ostrel did not end on SIGTERM";
    ASSERT_TRUE(taken) << qz::FromCp932(ReadBytes(road.data / "OstrelAPP9012.log"));
    EXPECT_EQ(road.Import("9012"), 2);
    EXPECT_EQ(road.Stored("L"), (std::vector<std::string>{"L01=5.5", "L02=＜0.5", "L01=7.0"}));

    // Run once: the file is taken at once and the program ends by itself, without an error.
    ASSERT_TRUE(qz::WriteFileAtomic(in / "once.txt", qz::ToCp932(Line("789", "L03", "12"))));
    const pid_t once = qz::test::StartOstrel({"9011", "0", "1", road.data.string(), "", "0", "K02"});
    ASSERT_NE(once, -1);
    int status = -1;
    const bool ended = qz::test::WaitFor([&] { return waitpid(once, &status, WNOHANG) == once; });
    if (!ended) {
        kill(once, SIGKILL);
        waitpid(once, &status, 0);
    }
    ASSERT_TRUE(ended) << qz::FromCp932(ReadBytes(road.data / "OstrelAPP9011.log"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(FilesIn(in).empty());
    EXPECT_EQ(road.Import("9011"), 1);
    EXPECT_EQ(road.Stored("L03"), (std::vector<std::string>{"L03=12"}));
}

} // namespace
