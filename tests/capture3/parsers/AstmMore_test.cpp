#include "capture3/parsers/Capture3Parsers.h"
#include "tests/capture/parsers/PaneClosing.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "base/foundation/Text.h"
#include "base/foundation/AtomicFile.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace {

using namespace qz::capture3;
using qz::parsers::test::Harness;
namespace fs = std::filesystem;

// One UF-5000 R record: test name as the fifth component, value, unit, flag in field 7.
std::string Uf(int n, const std::string& name, const std::string& value, const std::string& unit = "/uL",
               const std::string& flag = "N")
{
    return "\x02" + std::to_string(n % 8) + "R|" + std::to_string(n) + "|^^^^" + name + "^1|" + value + "|" + unit +
           "||" + flag + "\r";
}

std::string UfMessage(const std::vector<std::string>& results, const std::string& action = "N",
                      const std::string& header = "20261216120000")
{
    std::string t = "\x02" "1H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|" + header + "\r\n"
                    "\x02" "2P|1||| 12-34 \r\n"
                    "\x02" "3O|1||^^0012^B||||||||" + action + "\r\n";
    for (const std::string& r : results) t += r + "\n";
    return t + "\x02" "7L|1|N\r\n";
}

TEST(UF3000Edit, ItemsConversionsAndInformationTexts)
{
    Harness h("2490");
    h.ctx.entryKey = "K";
    h.Run(UF3000Edit, {UfMessage({Uf(1, "RBC", "10"), Uf(2, "RBC", "5"), Uf(3, "~Atyp.C", "0.5", "/uL"),
                                  Uf(4, "~Atyp.C", "10"), Uf(5, "Hy.CAST", "1-4"), Uf(6, "Path.CAST", "1-x"),
                                  Uf(7, "RBC", "<1.0"), Uf(8, "wbc", "0"), Uf(9, "BACT-Info.", "2", ""),
                                  Uf(10, "UTI-Info.", "2", ""), Uf(11, "EC", "", "", "A"), Uf(12, "YLC", "", "", "N"),
                                  Uf(13, "HIST_SF_FSC_P", "1"), Uf(14, "NEW", "3.10")})});
    struct Want {
        const char* code;
        const char* name;
        const char* value;
        const char* unit;
        const char* comment;
    };
    const Want wants[] = {
        {"2490010", "RBC", "10", "/uL", ""},          {"2490015", "RBC(HPF)", "1.8", "/HPF", ""},
        {"2490010", "RBC", "5", "/uL", ""},           {"2490015", "RBC(HPF)", "0.9", "/HPF", ""},
        {"2490460", "~Atyp.C", "0.5", "/uL", ""},     {"2490465", "~Atyp.C(HPF)", "1.4", "/LPF", ""},
        {"2490460", "~Atyp.C", "10", "/uL", ""},      {"2490465", "~Atyp.C(HPF)", "29.0", "/LPF", ""},
        {"2490080", "Hy.CAST", "1-4", "/uL", ""},     {"2490085", "Hy.CAST(HPF)", "0.1-0.7", "/HPF", ""},
        {"2490090", "Path.CAST", "1-x", "/uL", ""},   {"2490010", "RBC", "＜1.0", "/uL", ""},
        {"2490020", "wbc", "0", "/uL", ""},           {"2490025", "WBC(HPF)", "0", "/HPF", ""},
        {"2490230", "BACT-Info.", "BACT : Gram Positive?", "", ""},
        {"2490220", "UTI-Info.", "2", "", ""},        {"2490040", "EC", "", "", "測定エラー(A)"},
        {"NEW", "NEW", "3.10", "/uL", ""},
    };
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), std::size(wants));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto f = h.Fields(i);
        EXPECT_EQ(f[7], wants[i].code) << i;
        EXPECT_EQ(f[8], wants[i].name) << i;
        EXPECT_EQ(f[13], wants[i].value) << i;
        EXPECT_EQ(f[14], wants[i].unit) << i;
        EXPECT_EQ(f[18], wants[i].comment) << i;
    }
    // Patient from P field 5 without "-", sample as sent, the header's date.
    EXPECT_EQ(lines[0], "20261216,120000,K,1234,2490,Analyser,0012,2490010,RBC,,,,,10,/uL,HVM,,,");
    // The file's own closing line, then the run's closing entry.
    EXPECT_EQ(qz::parsers::test::ClosingLinesOf(h.pane), std::vector<std::string>(2, "出力完了(Write) -- 2490-1234-K"));
}

TEST(UF3000Edit, NoClosingLineAfterAFailedHandOver)
{
    Harness h("2490");
    h.ctx.entryKey = "K";
    const fs::path blocker = fs::path(h.ctx.baseFolder) / "blocker";
    ASSERT_TRUE(qz::WriteFileAtomic(blocker, "x"));
    h.ctx.jyusinDataPath = (blocker / "sub").string();
    auto r = h.Run(UF3000Edit, {UfMessage({Uf(1, "RBC", "10")})});
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(qz::parsers::test::ClosingLinesOf(h.pane).empty());
}

TEST(UF3000Edit, QualityControlAndDateFromTheFirstResult)
{
    Harness h("2490");
    auto r = h.Run(UF3000Edit, {UfMessage({Uf(1, "RBC", "10", "/uL", "H")}, "Q")});
    EXPECT_TRUE(r.handedOver.empty());
    ASSERT_GE(h.pane.size(), 2u);
    EXPECT_EQ(h.pane[h.pane.size() - 2].rfind("Size=0のため出力なし -- ", 0), 0u);
    EXPECT_EQ(h.pane.back().rfind("出力完了(Write) -- ", 0), 0u);
    // No date in the header: the first R record's field 13.
    std::string withDate = Uf(1, "RBC", "10");
    withDate.pop_back();
    withDate += "||||||20261201083015\r";
    h.Run(UF3000Edit, {UfMessage({withDate}, "N", "")});
    EXPECT_EQ(h.Fields(0)[0], "20261201");
    EXPECT_EQ(h.Fields(0)[1], "083015");
}

// An R record of fewer than seven fields, cut before its flags (field 7) or earlier, is refused
// alone: kept raw, with an error file of its own; the records of seven fields beside it go over.
TEST(UF3000Edit, AResultOfFewerThanSevenFieldsIsRefusedAlone)
{
    Harness h("2490");
    h.Run(UF3000Edit, {UfMessage({Uf(1, "RBC", "10"), "\x02" "5R|2|^^^^WBC^1|7|/uL|\r", Uf(3, "EC", "5")})});
    const std::vector<std::vector<std::string>> files = h.Files();
    const std::vector<std::string> error{"ERROR:受信データ異常。,2490,Analyser"};
    EXPECT_EQ(std::count(files.begin(), files.end(), error), 1);
    std::string names;
    for (const auto& f : files)
        for (const std::string& line : f)
            if (line != error[0]) names += qz::Split(line, ',')[8] + " ";
    EXPECT_EQ(names, "RBC RBC(HPF) EC EC(HPF) ");  // the good records and the lines they make
    EXPECT_FALSE(h.RawCopyNames().empty());
}

// An H record without field 14, a P record without field 5, an O record without field 12 or a later
// one that names no sample is refused with what hangs on it (the header its whole message, the patient its order and results,
// the order its results): kept raw, logged, an error file of its own, and nothing of it goes over
// with no date or under the sample before it; the other sample's rows go over.
TEST(UF3000Edit, AShortHeaderPatientOrOrderIsRefusedWithItsResults)
{
    const std::string head = "\x02" "1H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000\r\n";
    const std::string patient = "\x02" "5P|2||| 56-78 \r\n", order = "\x02" "6O|1||^^0034^B||||||||N\r\n";
    struct Case {
        const char* what;
        std::string header, patient, order;
        int errors;
        const char* lines; // date, patient and name of each line handed over
    };
    const Case cases[] = {
        {"short header", "\x02" "1H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97\r\n", patient, order, 1, ""},
        {"short patient", head, "\x02" "5P|2||\r\n", order, 1, "20261216 1234 CAST"},
        {"short order", head, patient, "\x02" "6O|1||^^0034^B||||||\r\n", 1, "20261216 1234 CAST"},
        {"order naming no sample", head, patient, "\x02" "6O|1||0034||||||||N\r\n", 1, "20261216 1234 CAST"},
        // A quality-control order writes nothing, so it takes no sample number: nothing is refused.
        {"quality-control order naming no sample", head, patient, "\x02" "6O|1||0034||||||||Q\r\n", 0,
         "20261216 1234 CAST"},
        {"patient without its ID", head, "\x02" "5P|2||||\r\n", order, 0,
         "20261216 1234 CAST|20261216 34 RBC; 20261216 34 RBC(HPF)"},
        {"whole", head, patient, order, 0, "20261216 1234 CAST|20261216 5678 RBC; 20261216 5678 RBC(HPF)"},
    };
    for (const Case& c : cases) {
        Harness h("2490");
        h.Run(UF3000Edit, {c.header + "\x02" "2P|1||| 12-34 \r\n" "\x02" "3O|1||^^0012^B||||||||N\r\n" +
                           "\x02" "4R|1|^^^^CAST^1|3|/uL||N\r\n" + c.patient + c.order +
                           "\x02" "7R|1|^^^^RBC^1|10|/uL||N\r\n" "\x02" "0L|1|N\r\n"});
        qz::parsers::test::ExpectHandedBeside(h, c.errors, c.lines, "レコード不足", c.what);
    }
}

// A patient record without its ID is named by the sample number of each of its orders: the second
// sample goes over under its own number, not under the first one's.
TEST(UF3000Edit, EachSampleOfAPatientWithoutIdStandsForItself)
{
    Harness h("2490");
    h.Run(UF3000Edit, {"\x02" "1H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000\r\n"
                       "\x02" "2P|1||||\r\n" "\x02" "3O|1||^^0012^B||||||||N\r\n" "\x02" "4R|1|^^^^CAST^1|3|/uL||N\r\n"
                       "\x02" "5O|2||^^0013^B||||||||N\r\n" "\x02" "6R|1|^^^^CAST^1|5|/uL||N\r\n"
                       "\x02" "7O|3||^^^B||||||||N\r\n" "\x02" "0R|1|^^^^CAST^1|7|/uL||N\r\n" "\x02" "1L|1|N\r\n"});
    std::vector<std::string> cells;
    for (const std::string& line : h.AllLines()) {
        const std::vector<std::string> f = qz::Split(line, ',');
        cells.push_back(f[3] + " " + f[6] + " " + f[13]);
    }
    // An order whose sample component is empty names no sample, and so no patient: "0".
    EXPECT_EQ(cells, (std::vector<std::string>{"12 0012 3", "13 0013 5", "0  7"}));
}

std::vector<std::string> MekMessage(const std::vector<std::vector<std::string>>& patients)
{
    std::vector<std::string> pieces = {"\x05", "\x02" "1H|\\^&|||MEK-9100|||||||P|1\r\x03" "00\r\n"};
    for (const auto& p : patients)
        pieces.insert(pieces.end(), p.begin(), p.end());
    pieces.push_back("\x02" "7L|1|N\r\x03" "00\r\n");
    pieces.push_back("\x04");
    return pieces;
}

std::vector<std::string> MekPatient(const std::string& pid, const std::string& sample,
                                    const std::vector<std::string>& rest)
{
    std::vector<std::string> out = {"\x02" "2P|1|||" + pid + "\r",
                                    "\x02" "3O|1||" + sample + "|^^^WBC" + std::string(18, '|') + "20261216131500\r"};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

TEST(MEK9100_ASTMEdit, OneFilePerPatientFlagsRangesComments)
{
    Harness h("2600");
    h.ctx.entryKey = "K";
    h.Run(MEK9100_ASTMEdit,
          MekMessage({MekPatient("00456", "12", {"\x02" "4C|1|I|^^early|G\r",   // before any result: ignored
                                                  "\x02" "5R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*\r",
                                                  "\x02" "6R|2|^^^RBC|4.5|10*6/uL|-2-5|<\r",
                                                  "\x02" "7R|3|^^^HIST_RBC|1|x||\r",
                                                  "\x02" "0C|1|I|^^Check me|G\r",
                                                  "\x02" "1R|4|^^^P,LCR| |%||\r"}),
                      MekPatient("789", "A1", {"\x02" "2R|1|^^^wbc|5.0|x| 4.0 |LL\r",   // one number: range from
                                               "\x02" "3R|2|^^^HGB|14|x|12-16-9|\r"})})); // the first two pieces
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (std::vector<std::string>{
                            "20261216,131500,K,456,2600,Analyser,000012,2600010,WBC,H,3.5,9.0,,6.4,10*3/uL,HVM,,,*",
                            "20261216,131500,K,456,2600,Analyser,000012,2600020,RBC,L,-2,5,,4.5,10*6/uL,HVM,,,",
                            "20261216,131500,K,456,2600,Analyser,000012,2600340,コメント1,,,,,Check me,,HVM,,,"}));
    EXPECT_EQ(files[1], (std::vector<std::string>{
                            "20261216,131500,K,789,2600,Analyser,A1,wbc,wbc,L,4.0,,,5.0,x,HVM,,,",
                            "20261216,131500,K,789,2600,Analyser,A1,2600030,HGB,,12,16,,14,x,HVM,,,"}));
    // A closing line per file, each naming the last row's patient.
    EXPECT_EQ(h.pane, (std::vector<std::string>{"出力完了(Write) -- 2600-789-K:2026-12-16 10:20:30",
                                                "出力完了(Write) -- 2600-789-K:2026-12-16 10:20:30"}));
}

TEST(MEK9100_ASTMEdit, RowsBeforeAnyPatientRecordCarryNoPatient)
{
    Harness h("2600");
    h.ctx.patientId = "555";
    std::vector<std::string> message = MekMessage({MekPatient("00456", "12", {"\x02" "5R|1|^^^WBC|6.4|x||\r"})});
    message.insert(message.begin() + 2, "\x02" "2R|1|^^^RBC|4.5|x||\r");  // right after the header
    h.Run(MEK9100_ASTMEdit, message);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(qz::Split(files[0].at(0), ',').at(3), "");
    EXPECT_EQ(qz::Split(files[1].at(0), ',').at(3), "555");  // the P record's patient, replaced
}

// A later patient without an order of its own: its rows go over under its own patient, dated by
// the order before them, and without the sample number, which is the other patient's.
TEST(MEK9100_ASTMEdit, ALaterPatientWithoutAnOrderHasNoSampleNumber)
{
    Harness h("2600");
    std::vector<std::string> message =
        MekMessage({MekPatient("00456", "12", {"\x02" "4R|1|^^^WBC|6.4|x||\r"}),
                    {"\x02" "5P|2|||00789\r", "\x02" "6R|1|^^^WBC|9.9|x||\r", "\x02" "7C|1|I|a^b^note|G\r"}});
    h.Run(MEK9100_ASTMEdit, message);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (std::vector<std::string>{"20261216,131500,,456,2600,Analyser,000012,2600010,WBC,,,,,6.4,x,HVM,,,"}));
    EXPECT_EQ(files[1], (std::vector<std::string>{
                            "20261216,131500,,789,2600,Analyser,,2600010,WBC,,,,,9.9,x,HVM,,,",
                            "20261216,131500,,789,2600,Analyser,,2600340,コメント1,,,,,note,,HVM,,,"}));
}

// A record cut before a field it must have is refused with what hangs on it: a P record with its
// orders and results, an O record with its results, an R record with its comments, a C record alone.
TEST(MEK9100_ASTMEdit, CutRecordsAreRefusedWithWhatHangsOnThem)
{
    Harness h("2600");
    std::vector<std::string> cutPatient = {"\x02" "2P|1||", "\x02" "3O|1||9|^^^WBC" + std::string(18, '|') + "20261216131500\r",
                                           "\x02" "4R|1|^^^WBC|6.4|x||\r"};
    std::vector<std::string> cutOrder = {"\x02" "2P|1|||222\r", "\x02" "3O|1||9|^^^WBC\r", "\x02" "4R|1|^^^WBC|7.1|x||\r"};
    h.Run(MEK9100_ASTMEdit,
          MekMessage({cutPatient, cutOrder,
                      MekPatient("333", "1", {"\x02" "5R|1|^^^WBC|5.0|x\r", "\x02" "6C|1|I|^^on the cut one|G\r",
                                              "\x02" "7R|2|^^^HGB|14|x||\r", "\x02" "0C|1|I\r",
                                              "\x02" "1R|3|^^^PLT|250|x||\r"})}));
    std::vector<std::string> results, errors;
    for (const auto& file : h.Files())
        for (const std::string& line : file)
            (line.rfind("ERROR:", 0) == 0 ? errors : results).push_back(line);
    EXPECT_EQ(results, (std::vector<std::string>{
                           "20261216,131500,,333,2600,Analyser,000001,2600030,HGB,,,,,14,x,HVM,,,",
                           "20261216,131500,,333,2600,Analyser,000001,2600080,PLT,,,,,250,x,HVM,,,"}));
    EXPECT_EQ(errors, std::vector<std::string>(4, "ERROR:受信データ異常。,2600,Analyser"));
}

TEST(MEK9100_ASTMEdit, ProcessingIdOtherThanP)
{
    Harness h("2600");
    std::vector<std::string> qc = MekMessage({MekPatient("1", "1", {"\x02" "5R|1|^^^WBC|6.4|x||\r"})});
    qc[1] = "\x02" "1H|\\^&|||MEK-9100|||||||Q|1\r";
    auto r = h.Run(MEK9100_ASTMEdit, qc);
    EXPECT_TRUE(r.handedOver.empty());
    ASSERT_EQ(h.pane.size(), 2u);
    EXPECT_EQ(h.pane[0].rfind("通常検体以外のため出力しません -- ", 0), 0u);
    EXPECT_EQ(h.pane[1].rfind("出力データなし -- ", 0), 0u);
}

std::vector<std::string> AeMessage(const std::string& specimen, const std::vector<std::string>& results)
{
    std::vector<std::string> pieces = {"\x05", "\x02" "1H|\\^&|||AE-4020\r\x03" "00\r\n",
                                       "\x02" "2O|1|" + specimen + "\r\x03" "00\r\n"};
    for (const std::string& r : results) pieces.push_back(r + "\r\x03" "00\r\n");
    pieces.push_back("\x02" "7L|1|N\r\x03" "00\r\n");
    return pieces;
}

TEST(AE4020_TCPEdit, QualitativeAndQuantitativeThroughTheSharedItemStep)
{
    Harness h("1091");
    h.ctx.entryKey = "K";
    const std::string first = "\x02" "3R|1|^^^PRO|2+^100|^mg/dL||*|||||20261216141523";
    std::vector<std::string> pieces = AeMessage("00-123", {first, "\x02" "4R|2|^^^PH|6.5|pH||", "\x02" "5R|3|^^^|1|x||"});
    for (const std::string& p : AeMessage("A-12^X", {"\x02" "3R|1|^^^GLU|NORMAL^|^|||||||"})) pieces.push_back(p);
    pieces.push_back("\x04");
    h.Run(AE4020_TCPEdit, pieces);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (std::vector<std::string>{
                            "20261216,141500,K,123,1091,Analyser,000000,1090020,PRO,,,,,100,mg/dL,HVM,,,",
                            "20261216,141500,K,123,1091,Analyser,000000,1090150,PRO(定性),,,,,2+,,HVM,,,H",
                            "20261216,141500,K,123,1091,Analyser,000000,1090050,PH,,,,,6.5,,HVM,,,"}));
    ASSERT_EQ(files[1].size(), 1u);
    // The second message's first result carries an empty start time: no date, seconds "00" as the serial link writes.
    EXPECT_EQ(files[1][0], ",00,K,A12,1091,Analyser,000000,1090140,GLU(定性),,,,,-,,HVM,,,");

    // An empty specimen ID leaves the patient empty; with ID entry "2" the command line's patient
    // stands whatever the specimen says.
    Harness empty("1091");
    empty.Run(AE4020_TCPEdit, AeMessage("", {"\x02" "3R|1|^^^GLU|-^|^|||||||"}));
    ASSERT_EQ(empty.Files().size(), 1u);
    EXPECT_EQ(qz::Split(empty.Files()[0].at(0), ',').at(3), "");
    Harness entry2("1091");
    entry2.ctx.settings.idEntry = "2";
    entry2.ctx.patientId = "777";
    entry2.Run(AE4020_TCPEdit, AeMessage("00-123", {"\x02" "3R|1|^^^GLU|-^|^|||||||"}));
    ASSERT_EQ(entry2.Files().size(), 1u);
    EXPECT_EQ(qz::Split(entry2.Files()[0].at(0), ',').at(3), "777");
}

} // namespace
