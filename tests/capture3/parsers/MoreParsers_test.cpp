#include "capture3/parsers/Capture3Parsers.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/PaneClosing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <set>

namespace {

using namespace qz::capture3;
using qz::parsers::ParseInput;
using qz::parsers::test::Harness;
using qz::parsers::test::ClosingLinesOf;
namespace fs = std::filesystem;

// Block files "<folder>_<n>.txt" of a reception (empty texts skipped) and one run of `routine` on them.
qz::parsers::ParseReport RunBlocks(Harness& h, qz::parsers::ParserRoutine routine, const std::string& name,
                                   const std::vector<std::string>& blocks, int blockCount)
{
    const fs::path folder = fs::path(h.ctx.baseFolder) / name;
    fs::create_directories(folder);
    for (std::size_t n = 0; n < blocks.size(); ++n)
        if (!blocks[n].empty())
            EXPECT_TRUE(qz::WriteFileAtomic(folder / (name + "_" + std::to_string(n) + ".txt"),
                                            qz::ToCp932(blocks[n] + "\r\n")));
    ParseInput in;
    in.blockCount = blockCount;
    in.folder = folder;
    return h.RunInput(routine, in);
}

// ---- 2360: block file, site item table, one file per patient, 28 fields -----------------------

TEST(BiOLiS30iEdit, PatientsCarriersAndTheSiteItemTable)
{
    Harness h("2360");
    h.ctx.entryKey = "K";
    ASSERT_TRUE(qz::WriteFileAtomic(fs::path(h.ctx.baseFolder) / "QZ_KENSAKOMOKU.DAT",
                                    qz::ToCp932("'検査機器コード,検査コード,検査名,検査コード(QZ_Varnet)\r\n"
                                                    "2360,12,CRE,2360120\r\n2360,12,CRE2,2360999\r\n"
                                                    "2360,3,ALT(GPT),2360030\r\n")));
    const std::string sac = "SAC" + std::string(10, '|') + "|27^4";
    const std::string sac2 = "SAC" + std::string(10, '|') + "|28^1";
    const std::string obx14 = std::string(6, '|');
    const std::string message = "\x0bMSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5\r"
                                "PID|1||00123^^^^MR\r" + sac + "\r"
                                "OBX|1|NM|12^CRE|1|0.82|mg/dL||H" + obx14 + "20261216081500\r"
                                "OBX|2|NM|3^ALT(GPT)|1|25^|U/L^||HH\r"
                                "OBX|3|NM|77^NEW|1|1.0\r"
                                "PID|2||456^^^^MR\r" + sac2 + "\r"
                                "OBX|1|NM|3^ALT(GPT)|1|30|U/L||\r"
                                "OBX|2|NM|12^CRE|1|1.10|mg/dL||L" + obx14 + "20261216091000\r\x1c\r";
    RunBlocks(h, BiOLiS30iEdit, "c2360", {"", message}, 1);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (std::vector<std::string>{
                            "20261216,081500,K,123,2360,Analyser,000000,2360120,CRE,H,,,,0.82,mg/dL,HVM,,,,,,,,,,,27,4",
                            "20261216,081500,K,123,2360,Analyser,000000,2360030,ALT(GPT),,,,,25,U/L,HVM,,,,,,,,,,,27,4",
                            "20261216,081500,K,123,2360,Analyser,000000,NEW,NEW,,,,,1.0,,HVM,,,,,,,,,,,27,4"}));
    // A later patient's result without a time of its own takes the time held; from the first of
    // its results that brings one, that patient's own time dates its results.
    EXPECT_EQ(files[1], (std::vector<std::string>{
                            "20261216,081500,K,456,2360,Analyser,000000,2360030,ALT(GPT),,,,,30,U/L,HVM,,,,,,,,,,,28,1",
                            "20261216,091000,K,456,2360,Analyser,000000,2360120,CRE,L,,,,1.10,mg/dL,HVM,,,,,,,,,,,28,1"}));
    // After every move, one closing line for the message.
    std::vector<std::string> closing;
    for (const std::string& l : h.pane)
        if (l.rfind("出力完了(Write) -- ", 0) == 0) closing.push_back(l);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].rfind("出力完了(Write) -- 2360-456-K:", 0), 0u) << closing[0];
}

TEST(BiOLiS30iEdit, ALaterPatientWithoutComponentsIsNotFiledUnderTheFirst)
{
    Harness h("2360");
    // The second PID carries its ID in PID-2 only: its result is filed under that ID, not under the
    // patient before it.
    const std::string message = "MSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5\r"
                                "PID|1||00123^^^^MR\r"
                                "OBX|1|NM|12^CRE|1|0.82^|mg/dL^\r"
                                "PID|2|456|789\r"
                                "OBX|1|NM|12^CRE|1|1.10^|mg/dL^\r"
                                "PID|3||\r"
                                "OBX|1|NM|12^CRE|1|0.90^|mg/dL^\r";
    RunBlocks(h, BiOLiS30iEdit, "c2360", {"", message}, 1);
    // A later PID that names nobody is refused with its result: it goes over neither under the
    // patient before it nor under no patient.
    qz::parsers::test::ExpectHandedBeside(h, 1, " 123 CRE| 456 CRE", "PIDセグメント不足 -- PID|3||",
                                          "a PID naming nobody after two patients");
}

// ---- 2450: block files, processing ID, flag tables, dropped zeros ------------------------------

TEST(BiOLiS30iEdit, FourMessagesInsideOneSecondKeepEveryBlockCopy)
{
    // Log "1": each message's block is copied to the raw-data folder as the parser reads it. Four
    // messages in one second (the clock stands still) keep four copies, none written over.
    Harness h("2360");
    h.ctx.settings.log = "1";
    for (int i = 0; i < 4; ++i)
        RunBlocks(h, BiOLiS30iEdit, "c2360",
                  {"", "\x0bMSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5\rPID|1||" + std::to_string(100 + i) +
                           "^^^^MR\rOBX|1|NM|77^GLU|1|1." + std::to_string(i) + "\r\x1c\r"},
                  1);
    std::multiset<std::string> patients;
    for (const auto& e : fs::directory_iterator(fs::path(h.ctx.baseFolder) / "Slog" / "202612")) {
        EXPECT_EQ(e.path().filename().string().rfind("2360-01-20261216102030_", 0), 0u) << e.path();
        std::string bytes;
        ASSERT_TRUE(qz::ReadFileBytes(e.path(), bytes));
        const auto at = bytes.find("PID|1||");
        ASSERT_NE(at, std::string::npos);
        patients.insert(bytes.substr(at + 7, 3));
    }
    EXPECT_EQ(patients, (std::multiset<std::string>{"100", "101", "102", "103"}));
}

TEST(YumizenH630Edit, RowsOfPatientSamples)
{
    Harness h("2450");
    h.ctx.entryKey = "K";
    const std::string head = "\x02" "1H|\\^&|||H630|||||||P|LIS2-A2|20261216";
    const std::vector<std::string> blocks = {
        "\x05",
        head,
        "\x02" "2P|1||00-12-3",
        "\x02" "3R|1|^^^WBC|6.4|10&S&3/uL|3.5-9.0|H||||||20261216101010",
        "\x02" "4R|2|^^^RBC|-----|10&S&6/uL||>|X|||||20261216101111",
        "\x02" "5R|3|^^^HGB|-----|g/dL|||",
        "\x02" "6R|4|^^^WBC|0.0|x|||",
        "\x02" "7R|5|^^^BAS#|0|x|||",
        "\x02" "0R|6|^^^IG%|0.3|%||>|W",
        "\x02" "1L|1|N",
        "\x04",
    };
    RunBlocks(h, YumizenH630Edit, "c2450", blocks, static_cast<int>(blocks.size()));
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "20261216,101010,K,123,2450,Analyser,000000,2450010,WBC,H,3.5,9.0,,6.4,10^3/uL,HVM,,,",
                             "20261216,101111,K,123,2450,Analyser,000000,2450020,RBC,H,,,,OVER,10^6/uL,HVM,,,無効な結果",
                             "20261216,101111,K,123,2450,Analyser,000000,IG%,IG%,H,,,,0.3,%,HVM,,,不審フラグ"}));
    // The file's own closing line, then the run's closing entry.
    EXPECT_EQ(ClosingLinesOf(h.pane), std::vector<std::string>(2, "出力完了(Write) -- 2450-123-K"));
    // A quality-control header: nothing written.
    std::vector<std::string> qc = blocks;
    qc[1] = "\x02" "1H|\\^&|||H630|||||||Q|LIS2-A2|20261216";
    auto r = RunBlocks(h, YumizenH630Edit, "c2450", qc, static_cast<int>(qc.size()));
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.pane.back().rfind("出力完了(Write) -- ", 0), 0u);
}

// An R record is read up to field 8, and to field 13 while no date and time is known: one of fewer
// fields is refused alone (kept raw, an error file of its own), and the rows beside it go over.
TEST(YumizenH630Edit, AResultShorterThanTheFieldsItIsReadByIsRefusedAlone)
{
    const std::string head = "\x02" "1H|\\^&|||H630|||||||P|LIS2-A2|20261216";
    struct Case {
        const char* what;
        std::vector<std::string> results;
    };
    for (const Case& c : {Case{"seven fields after the date", {"\x02" "3R|1|^^^WBC|6.4|x||H||||||20261216101010",
                                                               "\x02" "4R|2|^^^RBC|4.5|x||", "\x02" "5R|3|^^^HGB|13|g/dL|||"}},
                          Case{"twelve fields before any date", {"\x02" "3R|1|^^^RBC|4.5|x||||||",
                                                                 "\x02" "4R|2|^^^WBC|6.4|x||H||||||20261216101010",
                                                                 "\x02" "5R|3|^^^HGB|13|g/dL|||"}}}) {
        Harness h("2450");
        std::vector<std::string> blocks{"\x05", head, "\x02" "2P|1||00-12-3"};
        blocks.insert(blocks.end(), c.results.begin(), c.results.end());
        blocks.insert(blocks.end(), {"\x02" "6L|1|N", "\x04"});
        RunBlocks(h, YumizenH630Edit, "c2450", blocks, static_cast<int>(blocks.size()));
        auto files = h.Files();
        ASSERT_EQ(files.size(), 2u) << c.what;
        const std::vector<std::string> error{"ERROR:受信データ異常。,2450,Analyser"};
        ASSERT_NE(std::find(files.begin(), files.end(), error), files.end()) << c.what;
        files.erase(std::find(files.begin(), files.end(), error));
        ASSERT_EQ(files[0].size(), 2u) << c.what;
        EXPECT_EQ(qz::Split(files[0][0], ',')[8], "WBC") << c.what;
        EXPECT_EQ(qz::Split(files[0][1], ',')[8], "HGB") << c.what;
        EXPECT_FALSE(h.RawCopyNames().empty()) << c.what;
    }
}

// A PID segment without PID-3 (fewer than four fields) is refused with its results: kept raw,
// logged, an error file of its own, none of them under the patient before it; the other
// patient's results go over. So is one that names nobody after a patient, unless the command
// line's patient names every result anyway.
TEST(BiOLiS30iEdit, AShortPatientSegmentIsRefusedWithItsResults)
{
    struct Case {
        const char* what;
        std::string patient;
        int errors;
        const char* lines; // date, patient and name of each line handed over
        const char* commandLine = "";
    };
    const Case cases[] = {
        {"short patient", "PID|2|", 1, "20261216 123 CRE"},
        {"patient named by nobody", "PID|2||", 1, "20261216 123 CRE"},
        {"patient named by nobody, the command line's patient", "PID|2||", 0, "20261216 999 CRE|20261216 999 ALT",
         "999"},
        {"whole", "PID|2||456^^^^MR", 0, "20261216 123 CRE|20261216 456 ALT"},
    };
    for (const Case& c : cases) {
        Harness h("2360");
        h.ctx.patientId = c.commandLine;
        const std::string message = "\x0bMSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5\r"
                                    "PID|1||00123^^^^MR\r"
                                    "OBX|1|NM|12^CRE|1|0.82|mg/dL||H||||||20261216081500\r" +
                                    c.patient + "\r" "OBX|1|NM|3^ALT|1|25|U/L||||||||20261216091000\r\x1c\r";
        RunBlocks(h, BiOLiS30iEdit, "c2360", {"", message}, 1);
        qz::parsers::test::ExpectHandedBeside(h, c.errors, c.lines, "セグメント不足", c.what);
    }
}

// An H record of fewer than 12 fields (no processing ID) or a P record of fewer than 4 is refused
// with what hangs on it (the header its whole message, the patient its results): kept raw, logged,
// an error file of its own, never a "Size=0" line alone; the other patient's rows go over.
TEST(YumizenH630Edit, AShortHeaderOrPatientIsRefusedWithItsResults)
{
    const std::string head = "\x02" "1H|\\^&|||H630|||||||P|LIS2-A2|20261216";
    struct Case {
        const char* what;
        std::string header, patient;
        int errors;
        const char* lines; // date, patient and name of each line handed over
    };
    const Case cases[] = {
        {"short header", "\x02" "1H|\\^&|||H630|||", "\x02" "4P|2||00-45-6", 1, ""},
        {"short patient", head, "\x02" "4P|2|", 1, "20261216 123 WBC"},
        {"whole", head, "\x02" "4P|2||00-45-6", 0, "20261216 123 WBC|20261216 456 RBC"},
    };
    for (const Case& c : cases) {
        Harness h("2450");
        const std::vector<std::string> blocks{"\x05", c.header, "\x02" "2P|1||00-12-3",
                                              "\x02" "3R|1|^^^WBC|6.4|x||H||||||20261216101010", c.patient,
                                              "\x02" "5R|1|^^^RBC|4.5|x||||||||20261216101111", "\x02" "6L|1|N", "\x04"};
        RunBlocks(h, YumizenH630Edit, "c2450", blocks, static_cast<int>(blocks.size()));
        qz::parsers::test::ExpectHandedBeside(h, c.errors, c.lines, "レコード不足", c.what);
    }
}

// A later patient's result without a time of its own would take the time of the patient before:
// it is refused alone, said as a result without its date. A result that gives no line (a message
// whose processing ID is not "P", a "0" for what was not measured) takes nothing: nothing is refused.
TEST(YumizenH630Edit, ALaterPatientsResultWithoutItsTimeTakesTheTimeOfTheMessage)
{
    struct Case {
        const char* what;
        const char* processing;
        const char* value;
        int errors;
        const char* lines; // date, patient and name of each line handed over
    };
    const Case cases[] = {
        {"patient samples", "P", "4.5", 0, "20261216 123 WBC|20261216 456 RBC"},
        {"quality control", "Q", "4.5", 0, ""},
        {"not measured", "P", "0", 0, "20261216 123 WBC"},
    };
    for (const Case& c : cases) {
        Harness h("2450");
        const std::vector<std::string> blocks{"\x05", "\x02" "1H|\\^&|||H630|||||||" + std::string(c.processing) +
                                              "|LIS2-A2|20261216", "\x02" "2P|1||00-12-3",
                                              "\x02" "3R|1|^^^WBC|6.4|x||H||||||20261216101010", "\x02" "4P|2||00-45-6",
                                              "\x02" "5R|1|^^^RBC|" + std::string(c.value) + "|x||||", "\x02" "6L|1|N",
                                              "\x04"};
        RunBlocks(h, YumizenH630Edit, "c2450", blocks, static_cast<int>(blocks.size()));
        qz::parsers::test::ExpectHandedBeside(h, c.errors, c.lines, "日時のない結果レコード -- ", c.what);
    }
}

TEST(YumizenH630Edit, NoClosingLineAfterAFailedHandOver)
{
    Harness h("2450");
    h.ctx.entryKey = "K";
    const fs::path blocker = fs::path(h.ctx.baseFolder) / "blocker";
    ASSERT_TRUE(qz::WriteFileAtomic(blocker, "x"));
    h.ctx.jyusinDataPath = (blocker / "sub").string();
    const std::vector<std::string> blocks = {"\x05", "\x02" "1H|\\^&|||H630|||||||P|LIS2-A2|20261216",
                                             "\x02" "2P|1||00-12-3", "\x02" "3R|1|^^^WBC|6.4|10&S&3/uL|||||||20261216101010",
                                             "\x02" "4L|1|N", "\x04"};
    auto r = RunBlocks(h, YumizenH630Edit, "c2450", blocks, static_cast<int>(blocks.size()));
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(ClosingLinesOf(h.pane).empty());
}

TEST(YumizenH630Edit, ZeroFormsFlagsAndRangesByTheWholeText)
{
    Harness h("2450");
    const std::vector<std::string> blocks = {
        "\x05",
        "\x02" "1H|\\^&|||H630|||||||P|LIS2-A2|20261216",
        "\x02" "2P|1||7",
        "\x02" "3R|1|^^^WBC|0.00|x||||||||20261216101010",
        "\x02" "4R|2|^^^RBC|0.0|x|||",
        "\x02" "5R|3|^^^HGB|0.0|x|||",
        "\x02" "6R|4|^^^PLT|450|x|9|>|",
        "\x02" "7R|5|^^^CRP|-----|x|||W",
        "\x04",
    };
    RunBlocks(h, YumizenH630Edit, "c2450", blocks, static_cast<int>(blocks.size()));
    // "0.00" of WBC and "0.0" of RBC are not the dropped zero forms; ">" alone is an upper overflow;
    // a range without a separator gives two empty fields; "-----" without X is dropped.
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "20261216,101010,,7,2450,Analyser,000000,2450010,WBC,,,,,0.00,x,HVM,,,",
                             "20261216,101010,,7,2450,Analyser,000000,2450020,RBC,,,,,0.0,x,HVM,,,",
                             "20261216,101010,,7,2450,Analyser,000000,2450100,PLT,H,,,,450,x,HVM,,,絶対上限超過"}));
}

// The main program files a result file under its first line's patient: a second patient of the
// message goes over in a file of its own.
TEST(YumizenH630Edit, EachPatientOfAMessageInItsOwnFile)
{
    Harness h("2450");
    const std::vector<std::string> blocks = {
        "\x05",
        "\x02" "1H|\\^&|||H630|||||||P|LIS2-A2|20261216",
        "\x02" "2P|1||12",
        "\x02" "3R|1|^^^WBC|6.4|10&S&3/uL||||||||20261216101010",
        "\x02" "4R|2|^^^RBC|4.5|10&S&6/uL||||||||20261216101111",
        "\x02" "5P|2||34",
        "\x02" "6R|1|^^^WBC|7.1|10&S&3/uL||||||||20261216102020",
        "\x02" "7L|1|N",
        "\x04",
    };
    RunBlocks(h, YumizenH630Edit, "c2450", blocks, static_cast<int>(blocks.size()));
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u); // one patient's results of two times stay together
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(qz::Split(files[0][1], ',')[3], "12");
    EXPECT_EQ(qz::Split(files[1][0], ',')[3], "34");
}

// ---- 2550: POCT1-A conversation ----------------------------------------------------------------

std::string Svc(const std::string& patient, const std::string& wbc, const std::string& neu, const std::string& lym = "1.9")
{
    auto obs = [](const std::string& name, const std::string& value, const std::string& extra = "") {
        return "<OBS>\r\n<OBS.observation_id V=\"x\"><TRANSLTN V=\"" + name + "\" SN=\"HemoCue\"/></OBS.observation_id>\r\n"
               "<OBS.value V=\"" + value + "\" U=\"10*9/L\"/>\r\n" + extra + "</OBS>\r\n";
    };
    return "<SVC>\r\n<SVC.role_cd V=\"OBS\"/>\r\n<SVC.observation_dttm V=\"2026-12-16T10:20:30+09:00\"/>\r\n"
           "<SVC.sequence_nbr V=\"42\"/>\r\n<PT>\r\n<PT.patient_id V=\"" + patient + "\"/>\r\n" +
           obs("Leukocytes", wbc) + obs("Neutrophils", neu, "<OBS.interpretation_cd V=\">\"/>\r\n") +
           obs("Lymphocytes", lym, "<OBS.status_cd V=\"X\"/>\r\n") + obs("Platelets", "250") + "</PT>\r\n</SVC>\r\n";
}

std::vector<std::string> Conversation(const std::vector<std::string>& svcs)
{
    std::vector<std::string> pieces = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HEL.R01>\r\n<HDR/>\r\n</HEL.R01>\r\n",
                                       "<DST.R01>\r\n<DST><SVC>not a result</SVC></DST>\r\n</DST.R01>\r\n",
                                       "<OBS.R02>\r\n" + Svc("999", "9.9", "1.0") + "</OBS.R02>\r\n"};
    for (const std::string& s : svcs) pieces.push_back("<OBS.R01>\r\n" + s + "</OBS.R01>\r\n");
    pieces.push_back("<EOT.R01>\r\n</EOT.R01>\r\n");
    return pieces;
}

TEST(HemoCueWBCDiffEdit, BlocksObservationsAndPercentages)
{
    Harness h("2550");
    h.ctx.entryKey = "K";
    h.Run(HemoCueWBCDiffEdit, Conversation({Svc("000123", "6.4", "3.21"), Svc("", "----", "2.0")}));
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    const std::string head = "20261216,102030,K,123,2550,Analyser,000042,";
    EXPECT_EQ(files[0], (std::vector<std::string>{
                            head + "2550010,WBC,,,,,6.4,10*9/L,HVM,,,,,,,,,,",
                            head + "2550020,NEU,H,,,,3.21,10*9/L,HVM,,,,,,,,,,",
                            head + "2550030,LYM,,,,,1.9,10*9/L,HVM,,,rejected,,,,,,,",
                            head + "Platelets,Platelets,,,,,250,10*9/L,HVM,,,,,,,,,,",
                            head + "2550070,NEU%,,,,,51,%,HVM,,,,,,,,,,",
                            head + "2550080,LYM%,,,,,30,%,HVM,,,,,,,,,,"}));
    // A WBC that is no number: the observations, no percentages; no patient: "0".
    ASSERT_EQ(files[1].size(), 4u);
    EXPECT_EQ(files[1][0], "20261216,102030,K,0,2550,Analyser,000042,2550010,WBC,,,,,----,10*9/L,HVM,,,,,,,,,,");
    // The files go over after the walk: both closing lines name the patient the walk ended with.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    EXPECT_EQ(closing, (std::vector<std::string>(2, "出力完了(Write) -- 2550-0-K")));
    // WBC 0: no division, the observations still go over.
    h.Run(HemoCueWBCDiffEdit, Conversation({Svc("1", "0", "2.0")}));
    EXPECT_EQ(h.Lines().size(), 4u);
    // A share too large to round up is an error of the reception, never a percentage.
    auto r = h.Run(HemoCueWBCDiffEdit, Conversation({Svc("1", "0.5", "1" + std::string(310, '0'))}));
    EXPECT_TRUE(r.failed);
    for (const std::string& line : h.Lines()) EXPECT_EQ(line.find("2550070"), std::string::npos) << line;
    // Only hello, status and end of topic: no file.
    r = h.Run(HemoCueWBCDiffEdit, Conversation({}));
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.pane.back().rfind("データなしのため出力なし -- ", 0), 0u);
}

// The lines of an observation set its comment and flag in the order they come: the later wins.
TEST(HemoCueWBCDiffEdit, TheLaterLineOfAnObservationWins)
{
    auto obs = [](const std::string& lines) {
        return "<OBS>\r\n<OBS.observation_id V=\"x\"><TRANSLTN V=\"Leukocytes\" SN=\"HemoCue\"/></OBS.observation_id>\r\n"
               "<OBS.value V=\"6.4\" U=\"10*9/L\"/>\r\n" + lines + "</OBS>\r\n";
    };
    const std::string svc = "<SVC>\r\n<SVC.observation_dttm V=\"2026-12-16T10:20:30+09:00\"/>\r\n<PT>\r\n"
                            "<PT.patient_id V=\"7\"/>\r\n" +
                            obs("<OBS.qualitative_value V=\"A\"/>\r\n<OBS.status_cd V=\"X\"/>\r\n") +
                            obs("<OBS.status_cd V=\"X\"/>\r\n<OBS.qualitative_value V=\"A\"/>\r\n") +
                            obs("<OBS.interpretation_cd V=\"A\"/>\r\n<OBS.status_cd V=\"X\"/>\r\n") + "</PT>\r\n</SVC>\r\n";
    Harness h("2550");
    h.Run(HemoCueWBCDiffEdit, Conversation({svc}));
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::string>& lines = files[0];
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(qz::Split(lines[0], ',')[18], "rejected");
    EXPECT_EQ(qz::Split(lines[1], ',')[18], "Abnormal(A)");
    EXPECT_EQ(qz::Split(lines[2], ',')[18], "rejected");
}

TEST(HemoCueWBCDiffEdit, AMessageThatIsNotWellFormedCostsOnlyItself)
{
    // A status message with an element never closed, then a patient's observations; and a broken
    // observation message beside a good one.
    std::vector<std::string> pieces = Conversation({Svc("000123", "6.4", "3.21")});
    pieces[1] = "<DST.R01>\r\n<DST><br></DST>\r\n</DST.R01>\r\n";
    // Each refused with its error file beside the good one's results.
    const auto errorFiles = [](const Harness& h) {
        const auto files = h.Files();
        return std::count_if(files.begin(), files.end(), [](const std::vector<std::string>& f) {
            return f.size() == 1 && f[0].rfind("ERROR:受信データ異常。,2550,", 0) == 0;
        });
    };
    Harness h("2550");
    h.Run(HemoCueWBCDiffEdit, pieces);
    ASSERT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(errorFiles(h), 1);
    EXPECT_EQ(h.AllLines().back().rfind("20261216,102030,,123,2550,", 0), 0u) << h.AllLines().back();
    EXPECT_NE(std::find_if(h.pane.begin(), h.pane.end(),
                           [](const std::string& l) { return l.find("XML不正: ") != std::string::npos; }),
              h.pane.end());

    pieces = Conversation({Svc("000456", "5.0", "2.5"), Svc("000789", "7.0", "3.5")});
    pieces[pieces.size() - 3].erase(pieces[pieces.size() - 3].find("</PT>"), 5);  // the first observation message
    h.Run(HemoCueWBCDiffEdit, pieces);
    ASSERT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(errorFiles(h), 1);
    EXPECT_EQ(h.AllLines().back().rfind("20261216,102030,,789,2550,", 0), 0u) << h.AllLines().back();
}

// ---- 3140: SendVitals --------------------------------------------------------------------------

std::string Vitals(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SpotMessage>\r\n<Data Type=\"SendVitals\">\r\n"
           "<Patient ID=\"00123\">Yamada</Patient>\r\n" + body + "</Data>\r\n</SpotMessage>\r\n";
}

TEST(HBP1600Edit, BlocksWithTheirOwnTimeStatusAndDivision)
{
    Harness h("3140");
    h.ctx.entryKey = "K";
    const std::string bp = "<NIBP>\n<Value Type=\"2\"><SYS Unit=\"mmHg\">999</SYS></Value>\n<Value Type=\"0\">\n"
                           "<SYS Unit=\"mmHg\">128</SYS>\n<DIA Unit=\"kPa\">76</DIA>\n<PR>64</PR>\n<Status>2</Status>\n"
                           "<MeasureTime>2026/12/16 10:20:30</MeasureTime>\n</Value>\n</NIBP>\n";
    const std::string rest = "<Temp><Value Unit=\"℃\">36.5</Value><MeasureTime>2026/12/16 10:21:00</MeasureTime></Temp>\n"
                             "<SpO2><Value>98</Value><PR>70</PR></SpO2>\n"
                             "<BloodGlucose><Value>112</Value><Division>1</Division><Status>1</Status></BloodGlucose>\n"
                             "<BloodGlucose><Value>140</Value><Division>5</Division></BloodGlucose>\n"
                             "<BloodGlucose><Value>90</Value><Division>11</Division></BloodGlucose>\n"
                             "<Ketone><Value>0.4</Value><Status>2</Status></Ketone>\n";
    h.Run(HBP1600Edit, {Vitals(bp + rest)});
    // The readings without a time go over in a file of their own: the main program files a file
    // under one date.
    EXPECT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(h.AllLines(), (std::vector<std::string>{
                             "20261216,102030,K,123,3140,Analyser,000000,3140010,最高血圧,,,,,128,mmHg,HVM,,,不規則脈波",
                             "20261216,102030,K,123,3140,Analyser,000000,3140020,最低血圧,,,,,76,mmHg,HVM,,,不規則脈波",
                             "20261216,102030,K,123,3140,Analyser,000000,3140030,脈拍,,,,,64,拍/分,HVM,,,不規則脈波",
                             "20261216,102100,K,123,3140,Analyser,000000,3140040,体温,,,,,36.5,degC,HVM,,,",
                             ",,K,123,3140,Analyser,000000,3140050,SpO2,,,,,98,%,HVM,,,",
                             ",,K,123,3140,Analyser,000000,3140060,SpO2脈拍,,,,,70,bpm,HVM,,,",
                             ",,K,123,3140,Analyser,000000,3140080,朝食前血糖,H,,,,112,mg/dL,HVM,,,",
                             ",,K,123,3140,Analyser,000000,3140120,夕食前血糖,,,,,140,mg/dL,HVM,,,",
                             ",,K,123,3140,Analyser,000000,,,,,,,90,,HVM,,,",
                             ",,K,123,3140,Analyser,000000,3140170,ケトン,L,,,,0.4,mmol/L,HVM,,,"}));
    auto r = h.Run(HBP1600Edit, {Vitals("")});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.pane.back().rfind("検査データなし -- ", 0), 0u);

    // Readings without values: nothing handed over, the empty file stays in the work folder.
    Harness empty("3140");
    r = empty.Run(HBP1600Edit, {Vitals("<SpO2>\n<Value></Value>\n<PR></PR>\n</SpO2>\n")});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(empty.pane.back().rfind("Size=0のため出力なし -- ", 0), 0u);
    std::vector<std::uintmax_t> sizes;
    for (const auto& e : std::filesystem::directory_iterator(empty.ctx.jyusinWKPath)) sizes.push_back(e.file_size());
    EXPECT_EQ(sizes, std::vector<std::uintmax_t>{0});
}

// A message that is not well-formed (cut short, or a control character by reference) gives no
// reading, not even those before the fault: it is refused with its reason, kept raw, and the main
// program gets its error file.
TEST(HBP1600Edit, AMessageThatIsNotWellFormedGivesNoReadingButItsErrorFile)
{
    const struct {
        std::string body;
        const char* why;
    } cases[] = {
        {"<NIBP>\n<Value Type=\"0\">\n<SYS Unit=\"mmHg\">128</SYS>\n<DIA Unit=\"mmHg\">7", "XML不正: "},
        {"<NIBP>\n<Value Type=\"0\">\n<SYS Unit=\"mmHg\">1&#0;28</SYS>\n</Value>\n</NIBP>\n", "制御文字 U+0000"},
        {"<NIBP>\n<Value Type=\"0\">\n<SYS Unit=\"mmHg\">12&#x0;8</SYS>\n</Value>\n</NIBP>\n", "制御文字 U+0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Harness h("3140");
        const auto r = h.Run(HBP1600Edit, {Vitals(c.body)});
        ASSERT_EQ(h.AllLines().size(), 1u);
        EXPECT_EQ(h.AllLines()[0].rfind("ERROR:受信データ異常。,3140,", 0), 0u) << h.AllLines()[0];
        EXPECT_TRUE(r.rawKept);
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                                [&](const std::string& l) { return l.find(c.why) != std::string::npos; }));
    }
}

// ---- 2970 / 3110: rapid antigen judgements -----------------------------------------------------

TEST(ImmunoReader2_TCPEdit, JudgementsItemsAndMessages)
{
    Harness h("3110");
    h.ctx.entryKey = "K";
    const std::string text = "MSH|^~\\&|AG2||||20261216103000||ORU^R01\r"
                             "OBR|1|000_123\r"
                             "OBX|1|ST|1^Flu A||+\r"
                             "OBX|2|ST|2^FLU_B||(-)\r"
                             "OBX|3|ST|3^StrepA||*\r"
                             "OBX|4|ST|4^COVID||E12\r"
                             "OBX|5|ST|5^RSV||(E3)\r"
                             "OBX|6|ST|6^MYCO||e12\r"
                             "\x0bMSH|^~\\&|AG2||||20261217080000||ORU^R01\r"
                             "OBX|1|ST|1^ADENO||-\r";
    h.Run(ImmunoReader2_TCPEdit, {text});
    // Each message time (and patient) in a result file of its own: the main program files a result
    // file under the patient and date of its first line.
    EXPECT_EQ(h.Files(), (std::vector<std::vector<std::string>>{
                             {"20261216,103000,K,123,3110,Analyser,000000,3110010,FLUA,,,,,陽性(増感前),,HVM,,,",
                              "20261216,103000,K,123,3110,Analyser,000000,3110020,FLUB,,,,,陰性(増感後),,HVM,,,",
                              "20261216,103000,K,123,3110,Analyser,000000,3110060,STREPA,,,,,未判定(ユーザ停止),,HVM,,,",
                              "20261216,103000,K,123,3110,Analyser,000000,COVID,COVID,,,,,増感前エラー E12,,HVM,,,",
                              "20261216,103000,K,123,3110,Analyser,000000,3110050,RSV,,,,,増感後エラー (E3),,HVM,,,"},
                             {"20261217,080000,K,123,3110,Analyser,000000,3110030,ADENO,,,,,陰性(増感前),,HVM,,,"}}));
    // MSH-7: the first eight and the last six characters; results before any OBR carry "0", also
    // when the command line's patient would replace an OBR's ID.
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P1";
    h.Run(ImmunoReader2_TCPEdit, {"MSH|^~\\&|AG2||||2026121610300045||ORU^R01\rOBX|1|ST|1^FLUA||+\r"
                                  "OBR|1|7\rOBX|2|ST|2^FLUB||-\r"});
    EXPECT_EQ(h.Files(), (std::vector<std::vector<std::string>>{
                             {"20261216,300045,K,0,3110,Analyser,000000,3110010,FLUA,,,,,陽性(増感前),,HVM,,,"},
                             {"20261216,300045,K,P1,3110,Analyser,000000,3110020,FLUB,,,,,陰性(増感前),,HVM,,,"}}));
    // A later OBR without its order number carries no patient of the OBR before it there: the
    // command line's patient names every result, and nothing is refused.
    h.Run(ImmunoReader2_TCPEdit, {"MSH|^~\\&|AG2||||2026121610300045||ORU^R01\rOBR|1|7\rOBX|1|ST|1^FLUA||+\r"
                                  "OBR|2\rOBX|2|ST|2^FLUB||-\r"});
    EXPECT_EQ(h.Files(), (std::vector<std::vector<std::string>>{
                             {"20261216,300045,K,P1,3110,Analyser,000000,3110010,FLUA,,,,,陽性(増感前),,HVM,,,",
                              "20261216,300045,K,P1,3110,Analyser,000000,3110020,FLUB,,,,,陰性(増感前),,HVM,,,"}}));
    h.ctx.settings.idEntry.clear();
    h.ctx.patientId.clear();
    // Nothing received, or pieces that held only CR LF: the error line alone.
    for (const char* nothing : {"", "\r\n", "\r\n\r\n"}) {
        h.Run(ImmunoReader2_TCPEdit, {nothing});
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,3110,Analyser"});
    }
    auto r = h.Run(ImmunoReader2_TCPEdit, {""});
    r = h.Run(ImmunoReader2_TCPEdit, {"MSH|^~\\&\rOBX|1|ST|1^FLUA||?\r"});
    EXPECT_TRUE(r.handedOver.empty());
}

} // namespace
