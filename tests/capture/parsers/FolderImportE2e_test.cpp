// Outside-lab files on the road: a hidden Ostrel polling the link folder of code 9012 takes a
// QZ_Base file, the main program's import stores its result files in the results database; then
// Ostrel with the run-once code 9011 imports one file and shows its outcome, hidden as it runs,
// until the operator's OK (here the end signal) ends it with 0.
#include "base/database/KensaHead.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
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

    // Run once: the file is taken at once; the outcome waits for the operator also while the
    // window is hidden, and the program then ends without an error.
    ASSERT_TRUE(qz::WriteFileAtomic(in / "once.txt", qz::ToCp932(Line("789", "L03", "12"))));
    const pid_t once = qz::test::StartOstrel({"9011", "0", "1", road.data.string(), "", "0", "K02"});
    ASSERT_NE(once, -1);
    const bool done = qz::test::WaitFor([&] {
        return qz::FromCp932(ReadBytes(road.data / "OstrelAPP9011.log")).find("出力完了(Write) -- 9011") !=
               std::string::npos;
    });
    EXPECT_TRUE(done) << qz::FromCp932(ReadBytes(road.data / "OstrelAPP9011.log"));
    int status = -1;
    EXPECT_NE(waitpid(once, &status, WNOHANG), once) << "ended before its outcome was seen";
    kill(once, SIGTERM);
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

// A uroflow measurement on the road: the measured items keep their values, "2" and "*" included,
// and only the error item takes its code's text.
TEST(FolderImportRoad, UroflowMeasuredValuesAreStoredAsMeasured)
{
    qz::test::ResultsRoad road;
    const fs::path in = road.data / "link";
    fs::create_directories(in);
    road.WriteIni("Name=尿流量\r\nInData=" + in.string() + "\r\nInterval=1\r\n");
    ASSERT_TRUE(qz::WriteFileAtomic(in / "m1.csv", qz::ToCp932("TYPE,FT01\r\nPID,77\r\nUDATE,2026/12/15\r\n"
                                                               "UTIME,10:15:30\r\nUVOLLFT,2\r\nUTPRD,*\r\nUERR,*\r\n")));
    std::string log;
    ASSERT_TRUE(qz::test::PollUntil(
        road.data, "1340", "K01", [&] { return FilesIn(in).empty() && FilesIn(road.out).size() == 1; }, &log))
        << log;
    EXPECT_EQ(road.Import("1340"), 1);
    EXPECT_EQ(road.Stored("1340"), (std::vector<std::string>{"1340030=2", "1340050=*", "1340110=配水圧変動ｴﾗｰ。"}));
}

// An in-house laboratory file whose last line gives no item: the samples go over and are stored,
// the line is kept raw and said, and no error file or error record comes of it.
TEST(FolderImportRoad, AnInHouseLineWithoutItemsGivesNoErrorFile)
{
    qz::test::ResultsRoad road;
    const fs::path in = road.data / "link";
    fs::create_directories(in);
    road.WriteIni("Name=院内検査\r\nInData=" + in.string() + "\r\nInterval=1\r\n");
    ASSERT_TRUE(qz::WriteFileAtomic(in / "lab.csv", qz::ToCp932("日付,検体,区分,ID,備考,a,b,c,d,コ3,コ2,コ1,項目,値\r\n"
                                                                "20261216,12,x,123,,,,,,,,,TP,7.0\r\n"
                                                                "20261216,13,x,456,,,,,,,,,TP,6.5\r\n"
                                                                "20261218,7\r\n")));
    const pid_t pid = qz::test::StartOstrel({"9000", "0", "1", road.data.string(), "", "0", "K01"});
    ASSERT_NE(pid, -1);
    const fs::path logFile = road.data / "OstrelAPP9000.log";
    const bool taken = qz::test::WaitFor([&] {
        return FilesIn(in).empty() && qz::FromCp932(ReadBytes(logFile)).find("出力完了(Write)") != std::string::npos;
    });
    kill(pid, SIGTERM);
    if (!qz::test::WaitForEnd(pid))
        ADD_FAILURE() << "Ostrel did not end on SIGTERM";
    const std::string log = qz::FromCp932(ReadBytes(logFile));
    ASSERT_TRUE(taken) << log;
    const std::vector<fs::path> handed = FilesIn(road.out);
    EXPECT_EQ(handed.size(), 2u) << log;
    for (const fs::path& file : handed)
        EXPECT_EQ(ReadBytes(file).find("ERROR:"), std::string::npos) << file;
    EXPECT_NE(log.find("取り込める結果がありません"), std::string::npos) << log;
    EXPECT_EQ(road.Import("9000"), 2);
    EXPECT_EQ(road.Stored("9000260"), (std::vector<std::string>{"9000260=7.0", "9000260=6.5"}));
    qz::sql::Statement errors(road.db, "SELECT COUNT(*) FROM T_KENSAHEAD WHERE STATUS = ?");
    errors.bind(1, qz::db::status::ErrorFile);
    ASSERT_TRUE(errors.step());
    EXPECT_EQ(errors.text(0), "0");
}

// SIGTERM ends the program whatever it is doing: here on a settings file of some MB, in the middle
// of an import of a few MB. The input is never left half taken: either it is still in the link
// folder and nothing of it was handed over, or it is gone and its results are all over.
TEST(FolderImportRoad, SigtermDuringAnImportEndsTheProgramWithTheInputWhole)
{
    qz::test::ResultsRoad road;
    const fs::path in = road.data / "link";
    fs::create_directories(in);
    std::string padding;
    for (int n = 0; padding.size() < 4u * 1024 * 1024; ++n)
        padding += "Line" + std::to_string(n) + "=" + std::string(500, 'x') + "\r\n";
    road.WriteIni("Name=外注検査\r\nInData=" + in.string() + "\r\nInterval=1\r\n[Log]\r\n" + padding);
    std::string input;
    int patients = 0;
    while (input.size() < 3u * 1024 * 1024) {
        const std::string patient = std::to_string(100000 + patients++);
        for (int item = 10; item < 30; ++item)
            input += Line(patient, "L" + std::to_string(item), "5.5");
    }
    ASSERT_TRUE(qz::WriteFileAtomic(road.data / "input.csv", qz::ToCp932(input)));
    const pid_t pid = qz::test::StartOstrel({"9012", "0", "1", road.data.string(), "", "0", "K01"});
    ASSERT_NE(pid, -1);
    const fs::path log = road.data / "OstrelAPP9012.log";
    const bool polling = qz::test::WaitFor([&] { return qz::FromCp932(ReadBytes(log)).find("出力データなし") != std::string::npos; });
    fs::rename(road.data / "input.csv", in / "input.csv");
    // The tick that takes the input lists it first.
    const bool importing = polling && qz::test::WaitFor([&] { return fs::exists(road.data / "WkData9012_1.txt"); });
    kill(pid, SIGTERM);
    int status = -1;
    const bool ended = qz::test::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(polling && importing) << qz::FromCp932(ReadBytes(log));
    ASSERT_TRUE(ended) << "Ostrel did not end on SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::size_t handedOver = FilesIn(road.out).size();
    if (fs::exists(in / "input.csv"))
        EXPECT_EQ(handedOver, 0u);
    else
        EXPECT_EQ(handedOver, static_cast<std::size_t>(patients));
}

} // namespace
