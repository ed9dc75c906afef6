// A blood-pressure meter and an audiometer on the road: Ostrel on a slot that ends after one
// reception, the simulated instrument sending a TM-2655 record and then an AA-97B audiogram, the
// handed-over files stored by the main program's import, the audiogram's side file beside them.
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/ResultImport.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/parsers/ResultsRoad.h"
#include "tests/capture/serialkit/SerialSim.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;

std::string Placed(std::size_t length, std::initializer_list<std::pair<std::size_t, std::string>> parts)
{
    std::string r(length, ' ');
    for (const auto& [col, text] : parts)
        r.replace(col - 1, text.size(), text);
    return r;
}

using Road = qz::test::ResultsRoad;

TEST(VitalsEndToEnd, BloodPressureAndAudiogramReachTheResultsDatabase)
{
    Road road;
    const fs::path& data = road.data;
    const fs::path &out = road.out, &work = road.work, side = data / "side";
    qz::sql::Database& db = road.db;
    auto import = [&](const std::string& code) { return road.Import(code); };

    const std::string bp = Placed(43, {{1, "REC001BP00123"}, {25, "2403150930120 80 65"}});
    {
        qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\nsend " + bp + "<CR><LF>\nclosed 60000\n");
        qz::test::WriteOneReceptionIni(data, out, work, "TM-2655", sim.Device(), side);
        const std::string logText = qz::test::PlayOneReception(sim, data, "0090", "K01");
        ASSERT_EQ(FilesIn(out).size(), 1u) << logText;
    }
    EXPECT_EQ(import("0090"), 1);
    qz::sql::Statement items(db, "SELECT KENSACD, KENSADT FROM T_KENSABODY ORDER BY RENBAN");
    std::vector<std::string> stored;
    while (items.step())
        stored.push_back(items.text(0) + "=" + items.text(1));
    EXPECT_EQ(stored, (std::vector<std::string>{"0090010=120", "0090030=80", "0090040=65"}));

    std::string sidePath;
    const std::string audiogram = Placed(467, {{1, "A7@"}, {5, "   0012345"}, {18, "261215"}, {28, "   25  -10"},
                                                {270, "  20  35"}});
    {
        qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\nsend " + audiogram + "<CR><LF>\nclosed 60000\n");
        qz::test::WriteOneReceptionIni(data, out, work, "AA-97B", sim.Device(), side);
        const std::string logText = qz::test::PlayOneReception(sim, data, "0010", "K02");
        const auto results = FilesIn(out);
        ASSERT_EQ(results.size(), 1u) << logText;
        const std::vector<std::string> fields = qz::Split(qz::FromCp932(ReadBytes(results.front())), ',');
        ASSERT_GE(fields.size(), 17u);
        EXPECT_EQ(fields[3], "12345");
        sidePath = fields[16];
        const std::string sideText = qz::FromCp932(ReadBytes(fields[16]));
        EXPECT_NE(sideText.find("125,25,-10,,\r\n"), std::string::npos) << fields[16];
        EXPECT_NE(sideText.find("\r\nSPEECH\r\n"), std::string::npos);
    }
    EXPECT_EQ(import("0010"), 1);
    qz::sql::Statement head(db, "SELECT GAZOUFILE FROM T_KENSAHEAD WHERE KENSAKIKICD = '0010'");
    ASSERT_TRUE(head.step());
    EXPECT_EQ(head.text(0), sidePath);
}

} // namespace

namespace {

// A TM-2571 over the serial line and an InBody file in a polled link folder, both stored by the
// main program's import.
TEST(VitalsEndToEnd, Tm2571RecordAndInBodyFileReachTheResultsDatabase)
{
    Road road;
    const fs::path& data = road.data;
    const fs::path &out = road.out, &work = road.work, in = data / "link";
    qz::sql::Database& db = road.db;
    auto import = [&](const std::string& code) { return road.Import(code); };
    auto stored = [&](const std::string& code) {
        qz::sql::Statement items(db, "SELECT KENSACD, KENSADT FROM T_KENSABODY WHERE KENSACD LIKE '" + code +
                                         "%' ORDER BY RENBAN");
        std::vector<std::string> rows;
        while (items.step())
            rows.push_back(items.text(0) + "=" + items.text(1));
        return rows;
    };

    const std::string bp = Placed(43, {{1, "REC00001"}, {9, "  000123"}, {25, "2403150930120080072"}});
    {
        qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\nsend " + bp + "<CR><LF>\nclosed 60000\n");
        qz::test::WriteOneReceptionIni(data, out, work, "TM-2571", sim.Device());
        const std::string logText = qz::test::PlayOneReception(sim, data, "2830", "K03");
        ASSERT_EQ(FilesIn(out).size(), 1u) << logText;
    }
    EXPECT_EQ(import("2830"), 1);
    EXPECT_EQ(stored("2830"), (std::vector<std::string>{"2830010=120", "2830020=80", "2830030=72"}));

    fs::create_directories(in);
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" + work.string() +
                                    "\r\n[MC1]\r\nName=InBody\r\nInData=" + in.string() + "\r\nInterval=1\r\nFileQuiet=1\r\n"));
    qz::WriteFileAtomic(in / "inbody.csv", "\xEF\xBB\xBF" "1. ID,2. TestDate/Time,3. Weight,4. BFM (Body Fat Mass)\r\n"
                                           "\"000456\",20240501093015,65.40,12.5\r\n");
    const pid_t pid = qz::test::StartOstrel({"3160", "0", "1", data.string(), "", "0", "K04"});
    ASSERT_NE(pid, -1);
    const bool taken = qz::test::WaitFor([&] { return FilesIn(in).empty() && FilesIn(out).size() == 1; });
    kill(pid, SIGTERM);
    if (!qz::test::WaitForEnd(pid))
        ADD_FAILURE() << "Ostrel did not end on SIGTERM";
    ASSERT_TRUE(taken) << qz::FromCp932(ReadBytes(data / "OstrelAPP3160.log"));
    const std::vector<std::string> fields = qz::Split(qz::FromCp932(ReadBytes(FilesIn(out).front())), ',');
    ASSERT_GE(fields.size(), 16u);
    EXPECT_EQ(fields[3], "456");
    EXPECT_EQ(fields[15], "HVE");
    EXPECT_EQ(import("3160"), 1);
    EXPECT_EQ(stored("3160"), (std::vector<std::string>{"3160001=65.40", "3160018=12.5"}));
}

} // namespace
