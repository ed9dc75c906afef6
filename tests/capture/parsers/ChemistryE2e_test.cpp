// An immunoassay analyser on the road: Ostrel on a slot that ends after one reception, the
// simulated analyser sending an ASTM reception with one damaged frame (answered NAK and sent
// again), the handed-over file compared byte for byte, and the main program's import storing it.
#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/ImportRoad.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/serialkit/SerialSim.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;

// Ostrel on slot 1 of an instrument code that ends after one reception, the simulated analyser
// playing its script; the files it handed over are returned.
struct ChemistryEndToEnd : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    fs::path out = data / "handover";
    fs::path work = data / "work";
    std::string logText; // the capture log, for failure messages

    std::vector<fs::path> Play(const std::string& script, const std::string& name, const std::string& code,
                               const std::string& entryKey)
    {
        fs::create_directories(data);
        qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
        qz::test::WriteOneReceptionIni(data, out, work, name, sim.Device());
        logText = qz::test::PlayOneReception(sim, data, code, entryKey);
        return FilesIn(out);
    }
};

TEST_F(ChemistryEndToEnd, DamagedFrameIsRepeatedAndTheReceptionReachesTheResultsDatabase)
{
    const std::string script = "open\ngo\n"
                               "ask <ENQ><CR><LF> | <ACK>\n"
                               "frame 1 H|\\^&|||BITROS^3600\nexpect <ACK>\n"
                               "badframe 2 P|1|000123\nexpect <NAK>\n"
                               "frame 2 P|1|000123\nexpect <ACK>\n"
                               "frame 3 R|1|^^^1+300+1.0|98|mg/dL||^0|||||20261215102030\nexpect <ACK>\n"
                               "frame 4 R|2|^^^1+301+10.0|900|g/dL||^7\\^1\nexpect <ACK>\n"
                               "frame 5 L|1\nexpect <ACK>\n"
                               "send <EOT><CR><LF>\n"
                               "closed 60000\n";
    const auto results = Play(script, "BITROS", "1610", "K01");
    ASSERT_EQ(results.size(), 1u) << logText;
    EXPECT_EQ(ReadBytes(results.front()),
              qz::ToCp932("20261215,102030,K01,123,1610,BITROS,000000,1610220,GLU,,,,,98,mg/dL,HVM,,,\r\n"
                          "20261215,102030,K01,123,1610,BITROS,000000,1610225,TP,H,,,,＞900,g/dL,HVM,,,"
                          "7:補足範囲超過:希釈倍率10倍\r\n"));

    qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    EXPECT_EQ(qz::test::ImportHandOver(db, data, out, "1610"), 1);
    qz::sql::Statement head(db, "SELECT KANJYAID, KEYNO FROM T_KENSAHEAD");
    ASSERT_TRUE(head.step());
    EXPECT_EQ(head.text(0), "123");
    qz::sql::Statement items(db, "SELECT KENSACD, KENSADT, IJYOFLG FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN");
    items.bind(1, head.text(1));
    ASSERT_TRUE(items.step());
    EXPECT_EQ(items.text(1), "98");
    ASSERT_TRUE(items.step());
    EXPECT_EQ(items.text(0), "1610225");
    EXPECT_EQ(items.text(1), "＞900");
    EXPECT_EQ(items.text(2), "H");
    EXPECT_FALSE(items.step());
}

// A dry-chemistry analyser on the road: the transmission comes in ETB blocks, the receive routine
// leaves them as c160/c160_0001.txt onwards and the parser reads them from there.
TEST_F(ChemistryEndToEnd, DryChemistryBlocksReachTheHandOverFolder)
{
    const std::string script = "open\ngo\n"
                               "send \\x1B\\x0B10-05-12\\x09x\\x09ID=000123\\x0B<ETB>\nexpect <ACK>\n"
                               "send 12345x\\x09GLU-PS\\x09y\\x09mg=/dL\\x0998\\x1B\\x0CZ<ETB>\nexpect <ACK>\n"
                               "closed 60000\n";
    const auto results = Play(script, "FDC", "0160", "K02");
    ASSERT_EQ(results.size(), 1u) << logText;
    EXPECT_EQ(ReadBytes(results.front()),
              qz::ToCp932("20100512,000000,K02,123,0160,FDC,000000,0160090,GLU-PS,,,,,98,mg/dL,HVM,,,\r\n"));
}

// An HbA1c analyser on the road: two samples in one reception with a damaged frame, each sample
// handed over in its own file with its rack position and stored under its own patient.
TEST_F(ChemistryEndToEnd, HbA1cSamplesReachTheDatabaseEachUnderItsPatient)
{
    const std::string script = "open\ngo\n"
                               "ask <ENQ> | <ACK>\n"
                               "frame 1 H|\\^&|||HA-8180\nexpect <ACK>\n"
                               "frame 2 P|1\nexpect <ACK>\n"
                               "frame 3 O|1|00123^0101\nexpect <ACK>\n"
                               "badframe 4 R|1|^^^HbA1c|6.5|%||||F|||202612151020\nexpect <NAK>\n"
                               "frame 4 R|1|^^^HbA1c|6.5|%||||F|||202612151020\nexpect <ACK>\n"
                               "frame 5 O|2|456^0102\nexpect <ACK>\n"
                               "frame 6 R|1|^^^HbA1c|5.4|%||||F|||202612151025\nexpect <ACK>\n"
                               "frame 7 L|1\nexpect <ACK>\n"
                               "send <EOT>\n"
                               "closed 60000\n";
    const auto results = Play(script, "HA8180", "0980", "K02");
    ASSERT_EQ(results.size(), 2u) << logText;
    // The files' order in the folder is not theirs: compare their contents as a set.
    std::vector<std::string> contents = {ReadBytes(results[0]), ReadBytes(results[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0],
              qz::ToCp932("20261215,102000,K02,123,0980,HA8180,000000,0980010,HbA1c,,,,,6.5,%,HVM,,,,,,,,,,0101\r\n"));
    EXPECT_EQ(contents[1],
              qz::ToCp932("20261215,102500,K02,456,0980,HA8180,000000,0980010,HbA1c,,,,,5.4,%,HVM,,,,,,,,,,0102\r\n"));

    qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    EXPECT_EQ(qz::test::ImportHandOver(db, data, out, "0980"), 2);
    qz::sql::Statement head(db, "SELECT T_KENSAHEAD.KANJYAID, T_KENSABODY.KENSADT FROM T_KENSAHEAD JOIN T_KENSABODY "
                                "ON T_KENSABODY.KEYNO = T_KENSAHEAD.KEYNO ORDER BY T_KENSAHEAD.KANJYAID");
    ASSERT_TRUE(head.step());
    EXPECT_EQ(head.text(0), "123");
    EXPECT_EQ(head.text(1), "6.5");
    ASSERT_TRUE(head.step());
    EXPECT_EQ(head.text(0), "456");
    EXPECT_EQ(head.text(1), "5.4");
    EXPECT_FALSE(head.step());
}

// The capture log on a disk that fills while Ostrel receives (the log alone on a small file system
// of its own, 30 bytes short of its page): the lines of the full time are lost whole, none of them
// in part, and the reception goes over all the same; once there is room again the next
// reception's lines stand whole after the earlier ones.
TEST_F(ChemistryEndToEnd, ACaptureLogOnADiskThatFillsKeepsEveryLineWhole)
{
    fs::create_directories(data);
    const fs::path small = dir.root() / "small";
    const qz::test::SmallDisk disk(small);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const fs::path log = data / "OstrelAPP1610.log";
    ASSERT_TRUE(qz::WriteFileAtomic(small / log.filename(), ""));
    fs::create_symlink(small / log.filename(), log);
    // Each reception a message of its own (its header's control ID), not the one before sent again.
    const auto script = [](std::size_t nth) {
        return "open\ngo\n"
               "ask <ENQ><CR><LF> | <ACK>\n"
               "frame 1 H|\\^&|" + std::to_string(nth) + "||BITROS^3600\nexpect <ACK>\n"
               "frame 2 P|1|000123\nexpect <ACK>\n"
               "frame 3 R|1|^^^1+300+1.0|98|mg/dL||^0|||||20261215102030\nexpect <ACK>\n"
               "frame 4 L|1\nexpect <ACK>\n"
               "send <EOT><CR><LF>\n"
               "closed 60000\n";
    };
    const std::string waiting = "受信開始(Wait) -- 1610";
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    auto receive = [&](std::size_t nth, bool fill) {
        qz::serial::test::SerialSim sim(qz::test::BinDir(), script(nth));
        qz::test::WriteOneReceptionIni(data, out, work, "BITROS", sim.Device());
        const pid_t pid = qz::test::StartOstrel({"1610", "0", "1", data.string(), "", "0", "K01"});
        ASSERT_NE(pid, -1);
        ASSERT_TRUE(qz::test::WaitFor([&] { return count(qz::FromCp932(ReadBytes(log)), waiting) == nth; }))
            << qz::FromCp932(ReadBytes(log));
        if (fill) {
            // The log made 30 bytes short of its page by a line of its own, the rest of the disk
            // taken by another file.
            const std::string head = qz::ToCp932("【検査： 1610-0-pad】");
            std::size_t pad = (2 * 4096 - 30 - fs::file_size(log) % 4096) % 4096;
            if (pad < head.size() + 2) pad += 4096;
            ASSERT_TRUE(qz::AppendToFile(log, head + std::string(pad - head.size() - 2, 'x') + "\r\n"));
            disk.Fill();
        }
        sim.Go();
        EXPECT_TRUE(qz::test::WaitForEnd(pid)) << qz::FromCp932(ReadBytes(log));
        EXPECT_EQ(sim.Finish(), 0);
    };
    receive(1, true);
    EXPECT_EQ(fs::file_size(log) % 4096, 4096u - 30u);
    disk.Free();
    receive(2, false);
    EXPECT_EQ(FilesIn(out).size(), 2u);

    const std::string text = qz::FromCp932(ReadBytes(log));
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); ++lines) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(line.rfind("【検査： ", 0), 0u) << line;
        EXPECT_EQ(count(line, "【検査："), 1u) << line;
        at = end + 2;
    }
    EXPECT_GT(lines, 4u);
}

} // namespace
