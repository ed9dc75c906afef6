// Parsers whose call hands over several result files and closes with one log line for all of them,
// naming the patient of the last result; what they log when the call found nothing; and link-folder
// inputs that cannot be read, which wait for a later tick.
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/UnreadableFile.h"

#include "capture/common/StartTables.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <functional>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

const std::string kTail = ":2026-12-16 10:20:30";

// A link folder "InData" in the data folder, each file taken at the tick that finds it.
fs::path LinkFolder(Harness& h)
{
    const fs::path in = fs::path(h.ctx.baseFolder) / "InData";
    fs::create_directories(in);
    h.ctx.settings.inData = in.string();
    h.memory.takeAtOnce = true;
    return in;
}

void Put(const fs::path& file, const std::string& text) { ASSERT_TRUE(WriteFileAtomic(file, ToCp932(text))); }

std::string Hitachi(const std::string& sample, const std::string& id, const std::string& count, const std::string& group)
{
    return Record(44).At(5, sample).At(14, id).At(42, count).str() + group;
}

std::string Tba(const std::string& id, const std::string& time, const std::string& items)
{
    return Record(49).At(2, "R ").At(8, id).At(35, "20261215").At(43, time).str() + items;
}

std::string Ace(const std::string& id, const std::string& item)
{
    return "ACE,2026/1/5,x,09:05,a,b,c," + id + "\r\nl2\r\nl3\r\nl4\r\n" + item + "\r\n";
}

// An ASTM frame as the frame receivers keep it.
std::string Astm(int n, const std::string& text) { return "\x02" + std::to_string(n % 8) + text + "\r\x03" "A5\r"; }

std::string Idexx(const std::string& patient)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<message message_id=\"1\">\n"
           " <result requisition_number=\"7\" instrument=\"ProCyte_Dx\">\n"
           "  <run_dt>12/15/2026 12:45:10 PM</run_dt>\n"
           "  <patient patient_id=\"" + patient + "\" patient_species=\"CANINE\"/>\n"
           "  <assay_result assay_name=\"RBC\"><result_value>5.2</result_value></assay_result>\n"
           " </result>\n</message>\n";
}

std::string SpotReader(const std::string& id, const std::string& result)
{
    return Record().At(1, "ID: " + id).At(25, "DATE: 05 Mar 2010").At(43, "TIME: 09:05").At(55, "RESULT: " + result).At(82, " ").str();
}

// An OC-Sensor line: patient ID at column 32, value at 57, judgement at 66.
std::string OcSensor(const std::string& id, const std::string& value, const std::string& judgement)
{
    return Record(70).At(6, "2019/12/31").At(16, "08:05").At(27, "0012").At(32, id).At(57, value).At(66, judgement).str();
}

// Parsers that close each result file with a line of its own, every one naming what the last piece
// of the reception left in the line fields.
TEST(ClosingLine, OneLinePerFileNamingTheLastPiece)
{
    struct Case {
        const char* what;
        const char* code;
        std::function<void(Harness&)> run;
        std::vector<std::string> pane;
    } cases[] = {
        {"Spot reader, three pieces, the last without a value", "0290",
         [](Harness& h) {
             h.RunBlocks({"", SpotReader("000123", "BNP 18.40 pg/mL"), SpotReader("7", "BNP 5.0 pg/mL"), SpotReader("8", "")},
                         3);
         },
         {"出力完了(Write) -- 0290-8-5" + kTail, "出力完了(Write) -- 0290-8-5" + kTail,
          "Size=0のため出力なし -- 0290-8-5" + kTail}},
        {"Spot reader, no piece with a value", "0290", [](Harness& h) { h.RunBlocks({"", SpotReader("9", "")}, 1); },
         {"Size=0のため出力なし -- 0290-9-0" + kTail}},
        {"HA-8180, two samples", "0980",
         [](Harness& h) {
             h.Run({"\x05", "\x02" "1H|\\^&|||HA-8182xyz\r\x03" "4A\r\n", "\x02" "2O|1|00-0123^2-5",
                    "\x02" "3R|1|^^^HbA1cValue|5.5|%||||F|||202405310905", "\x02" "4O|2|AB12^3",
                    "\x02" "5R|1|^^^GLU|98|mg/dL||||F|||20240531", "\x04"});
         },
         {"出力完了(Write) -- 0980-AB12-5" + kTail, "出力完了(Write) -- 0980-AB12-5" + kTail}},
        {"BITROS 350, two patient runs", "1950",
         [](Harness& h) {
             auto a = [](const char* id) { return Record(43).At(4, "a").At(17, "091500").At(23, "240531").At(29, id).str(); };
             auto result = [](const char* name) {
                 return Record(25).At(4, "f").At(5, name).At(9, "     98").At(17, "mg/dL").At(25, "0").str();
             };
             h.Run({a("000123") + "!" + result("GLU") + "!" + a("12-34") + "!" + result("AST2")});
         },
         {"出力完了(Write) -- 1950-12-34-5" + kTail, "出力完了(Write) -- 1950-12-34-5" + kTail}},
        {"DiaPack 2000, two patients", "2000",
         [](Harness& h) {
             h.RunBlocks({"\x05", "H|\\^&", "P|1|00123^x", "R|1|^^^t017|0.5|UA/mL|0|L", "P|2|456^y",
                          "R|1|^^^Z001|1|UA/mL|1", "\x04"},
                         6);
         },
         {"出力完了(Write) -- 2000-456-5" + kTail, "出力完了(Write) -- 2000-456-5" + kTail}},
        // A patient whose values are all empty has a file of its own, empty, and said so.
        {"DiaPack 2000, the second patient without values", "2000",
         [](Harness& h) {
             h.RunBlocks({"\x05", "H|\\^&", "P|1|00123^x", "R|1|^^^t017|0.5|UA/mL|0|L", "P|2|456^y",
                          "R|1|^^^Z001||UA/mL|", "P|3|789^z", "R|1|^^^Z001|2|UA/mL", "\x04"},
                         8);
         },
         {"出力完了(Write) -- 2000-789-5" + kTail, "Size=0のため出力なし -- 2000-789-5" + kTail,
          "出力完了(Write) -- 2000-789-5" + kTail}},
        {"SV-5020, two entries", "3070",
         [](Harness& h) { h.Run({"\x05", "1pi12345|1rtCRP|1qn2.50 ng/mL", "1pi678|1rtCRP|1ql+", "\x04"}); },
         // Every entry sets the line fields back, the closing EOT too.
         {"出力完了(Write) -- 3070-0-0" + kTail, "出力完了(Write) -- 3070-0-0" + kTail}},
        {"Clinitek 500, two samples", "0320",
         [](Harness& h) {
             h.RunBlocks({"\x05", "H|\\^&||PSWD|SIEMENS CLINITEK", "P|1|12|20261215101500|000045", "R|1|x|GLU|x|<100",
                          "L|1", "P|1|13|20261215103000|46", "R|1|x|pH|x|6.5", "\x04"},
                         7);
         },
         {"出力完了(Write) -- 0320-46-5" + kTail, "出力完了(Write) -- 0320-46-5" + kTail}},
        {"SF-5510, two messages", "2410",
         [](Harness& h) {
             const std::string head = "\x02" "1H|\\^&|||SF-5510|";
             h.RunBlocks({"\x05", head, "Y|1|", "Z|1|S_DATE^ 2026-12-15", "Z|6|PID^111^x", "Y|4|", "Z|3|N^FluA",
                          "Z|5|R^-", "\x04", "\x05", head, "Y|1|", "Z|6|PID^00222^x", "Y|4|", "Z|3|N^FluB", "Z|5|R^+",
                          "\x04"},
                         16);
         },
         {"出力完了(Write) -- 2410-222-5" + kTail, "出力完了(Write) -- 2410-222-5" + kTail}},
        {"OC-Sensor, two samples and a line passed over", "2060",
         [](Harness& h) {
             h.RunBlocks({"\x05", OcSensor("000789", "12", "++") + "\r\n" + OcSensor("0042", "", "+") + "\r\nshort",
                          "\x04"},
                         3);
         },
         {"出力完了(Write) -- 2060-42-5" + kTail, "出力完了(Write) -- 2060-42-5" + kTail}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(c.code);
        h.ctx.entryKey = "5";
        c.run(h);
        EXPECT_EQ(h.pane, c.pane);
    }
}

TEST(ClosingLine, OneLinePerCallNamingTheLastResultsPatient)
{
    struct Case {
        const char* what;
        const char* code;
        std::function<void(Harness&)> run;
        std::size_t files;
        std::vector<std::string> pane;
    } cases[] = {
        {"LT-128, two results", "0350",
         [](Harness& h) { h.Run({"X,123,CRP,15,7,31,9,5,1.25,mg/dL,,H,124,CRP,15,7,31,9,6,2.5,mg/dL,,"}); }, 2,
         {"出力完了(Write) -- 0350-0-5" + kTail}},
        {"LT-128, empty record", "0350", [](Harness& h) { h.Run({""}); }, 0, {"出力完了(Write) -- 0350-0-0" + kTail}},
        {"LT-128, group left incomplete", "0350", [](Harness& h) { h.Run({"X,123,CRP,15,7"}); }, 0,
         {"出力完了(Write) -- 0350-0-0" + kTail}},
        {"Hitachi 7020, two samples", "1350",
         [](Harness& h) {
             h.RunBlocks({Hitachi("00012", "7", "1", "001   5.6 "), Hitachi("00013", "0008", "1", "001   5.7 ")}, 1);
         },
         2, {"出力完了(Write) -- 1350-8-5" + kTail}},
        // A record with no count gives no item: no file, but it is kept raw with its line.
        {"Hitachi 7020, no item", "1350", [](Harness& h) { h.RunBlocks({Hitachi("00012", "7", "zz", "")}, 0); }, 0,
         {"受信データ破棄：形式不明のデータ -- 1350-7-" + kTail}},
        {"TBA-25FR, two patients", "1380",
         [](Harness& h) { h.RunBlocks({Tba("000123", "1020", "AST    12  "), Tba("000456", "1125", "GLU    98  ")}, 1); }, 2,
         {"出力完了(Write) -- 1380-456-5" + kTail}},
        {"TBA-25FR, no result record", "1380", [](Harness& h) { h.RunBlocks({"X other line"}, 0); }, 0, {}},
        {"Triage, two patient records", "2030",
         [](Harness& h) {
             h.RunBlocks({"\x05", "H|\\^&", "P|1|00-123", "R|1|CKMB|5.0|ng/mL", "P|2|9", "R|1|MYO|80|ng/mL", "\x04"}, 6);
         },
         2, {"出力完了(Write) -- 2030-9-5" + kTail}},
        {"Triage, no result record", "2030", [](Harness& h) { h.RunBlocks({"\x05", "H|\\^&", "L|1", "\x04"}, 3); }, 0, {}},
        {"FREND, two patients", "2220",
         [](Harness& h) {
             h.RunBlocks({std::string("\x02 #FREND|A|x|12|x|x|0C|1.5|ng/mL|0.5|x|20240531|0915\r\n") +
                          "\x02 #FREND|B|x|13|x|x|10|2|mg/L|0.5|x|20240531|0916"},
                         0);
         },
         2, {"出力完了(Write) -- 2220-B-5" + kTail}},
        {"FREND, messages only", "2220", [](Harness& h) { h.RunBlocks({"\x02X end"}, 0); }, 0,
         {"測定データ以外のため出力なし -- 2220-0-0" + kTail}},
        {"SD-4810, two samples", "2460",
         [](Harness& h) {
             h.RunBlocks({"\x05", "O|1|000123|42", "R|1|^^^UA^CH10|5.5|mg/dL|^^3.5^7.0|N|||||202405310905",
                          "O|1|AB-1|7", "R|1|^^^CRE2^Liver|0.8|mg/dL|^^^|H|||||202405311000", "\x04"},
                         5);
         },
         2, {"出力完了(Write) -- 2460-AB-1-5" + kTail}},
        // Its one file would go over empty: none goes, and the line says so.
        {"SD-4810, ENQ and EOT alone", "2460", [](Harness& h) { h.RunBlocks({"\x05", "\x05", "\x04"}, 2); }, 0,
         {"Size=0のため出力なし -- 2460-0-0" + kTail}},
        {"LABOSPECT 003, two samples", "3000",
         [](Harness& h) {
             h.ctx.Tables().komoku3000.AddRow({"3000", "ALB", "アルブミン", "3000010"});
             h.Run({"\x05", Astm(1, "H|\\^&|||LABOSPECT"), Astm(2, "P|1|000123"), Astm(3, "O|1|12^1^3"),
                    Astm(4, "R|1|^^^ALB|4.0|g/dL"), Astm(5, "P|2|456"), Astm(6, "O|1|13^1^3"),
                    Astm(7, "R|1|^^^ALB|4.1|g/dL"), "\x04"});
         },
         2, {"出力完了(Write) -- 3000-456-5" + kTail}},
        {"LABOSPECT 003, ENQ and EOT alone", "3000", [](Harness& h) { h.Run({"\x05", "\x04"}); }, 0,
         {"Size=0のため出力なし -- 3000-0-0" + kTail}},
        {"The Lab 001, two samples", "2910",
         [](Harness& h) {
             h.Run({"\x05", Astm(1, "H|\\^&|||CE-8810^00123^V01.05"), Astm(2, "O|1|00077^|0014"),
                    Astm(3, "R|1|^^^ValueHbA1c|9.0|%"), Astm(4, "O|2|00123^|0015"), Astm(5, "R|1|^^^ValueHbA1c|6.0|%"),
                    "\x04"});
         },
         2, {"出力完了(Write) -- 2910-123-5" + kTail}},
        {"The Lab 001, ENQ and EOT alone", "2910", [](Harness& h) { h.Run({"\x05", "\x04"}); }, 0,
         {"Size=0のため出力なし -- 2910-0-0" + kTail}},
        {"BITROS ECiQ, two samples", "1960",
         [](Harness& h) {
             h.RunBlocks({"\x05", "\x02" "1H|\\^&", "\x02" "2P|1|000123", "\x02" "3O|1|456^^",
                          "\x02" "4R|1|^^^1+029+1|12.5|ng/mL||N||||||", "\x02" "5P|2|789", "\x02" "6O|1|457^^",
                          "\x02" "7R|1|^^^1+061+1|1|u||N||||||", "\x04"},
                         8);
         },
         2, {"出力完了(Write) -- 1960-457-5" + kTail}},
        {"Banalyst ACE, two files", "1030",
         [](Harness& h) {
             const fs::path in = LinkFolder(h);
             Put(in / "RT1.csv", Ace("000042", "CRP,1.5,mg/dL"));
             Put(in / "RT2.csv", Ace("43", "CRP,0.3,mg/dL"));
             h.Tick();
         },
         2, {"出力完了(Write) -- 1030-43-5" + kTail}},
        {"Banalyst ACE, no RT file", "1030",
         [](Harness& h) {
             Put(LinkFolder(h) / "other.csv", Ace("42", "CRP,1.5,mg/dL"));
             h.Tick();
         },
         0, {}},
        // An input of no bytes is set aside: its no-data line is all that is said of it.
        {"Banalyst ACE, a file of no bytes", "1030",
         [](Harness& h) {
             Put(LinkFolder(h) / "RT1.csv", "");
             h.Tick();
         },
         0, {"Size=0のため出力なし -- 1030-0-0" + kTail}},
        {"Xprecia Stride, two measurements", "2280",
         [](Harness& h) {
             Put(LinkFolder(h) / "export.csv", "Date,x,ID,a,b,c,INR\r\n2026/12/15 10:05,,000456,,,,1.20\r\n"
                                               "2026/12/15 10:06,,789,,,,1.30\r\n");
             h.Tick();
         },
         2, {"出力完了(Write) -- 2280-789-5" + kTail}},
        {"Xprecia Stride, header only (the file set aside)", "2280",
         [](Harness& h) {
             Put(LinkFolder(h) / "export.csv", "Date,x,ID,a,b,c,INR\r\n");
             h.Tick();
         },
         0, {"出力完了(Write) -- 2280-0-0" + kTail}},
        {"Xprecia Stride, empty folder", "2280",
         [](Harness& h) {
             LinkFolder(h);
             h.Tick();
         },
         0, {}},
        {"IDEXX, two files", "1410",
         [](Harness& h) {
             const fs::path in = LinkFolder(h);
             Put(in / "a.xml", Idexx("00123"));
             Put(in / "b.xml", Idexx("456"));
             h.Tick();
         },
         2, {"出力開始(Write) -- 1410-0-0" + kTail, "出力完了(Write) -- 1410-456-5" + kTail}},
        {"IDEXX, a file of no bytes", "1410",
         [](Harness& h) {
             Put(LinkFolder(h) / "a.xml", "");
             h.Tick();
         },
         0, {"出力開始(Write) -- 1410-0-0" + kTail}}, // set aside as no XML, said by its move
        {"IRMA, two samples", "1200",
         [](Harness& h) {
             h.RunBlocks({"\x05", "\x02" "1P|1||000777", "\x02" "2O|1||101", "\x02" "3R|1|^^^pH|7.40",
                          "\x02" "4P|2||888", "\x02" "5O|1||102", "\x02" "6R|1|^^^pH|7.35", "\x04"},
                         7);
         },
         2, {"出力完了(Write) -- 1200-888-5" + kTail}},
        {"IRMA, quality control only", "1200",
         [](Harness& h) {
             h.RunBlocks({"\x05", "\x02" "1P|1||Q.C. Test", "\x02" "2R|1|^^^pH|7.40", "\x04"}, 3);
         },
         0, {"出力完了(Write) -- 1200-Q.C. Test-0" + kTail}},
        {"Uroflow, two data files", "1340",
         [](Harness& h) {
             const fs::path in = LinkFolder(h);
             Put(in / "m1.csv", "PID,00123\r\nUVOL,250\r\n");
             Put(in / "m2.csv", "PID,77\r\nUVOL,1\r\n");
             h.Tick();
         },
         2, {"出力開始(Write) -- 1340-0-0" + kTail, "出力完了(Write) -- 1340-77-5" + kTail}},
        {"Uroflow, a data file of no bytes", "1340",
         [](Harness& h) {
             Put(LinkFolder(h) / "m1.csv", "");
             h.Tick();
         },
         0, {"出力開始(Write) -- 1340-0-0" + kTail, "Size=0のため出力なし -- 1340-0-0" + kTail}},
        {"Uroflow, empty folder", "1340",
         [](Harness& h) {
             LinkFolder(h);
             h.Tick();
         },
         0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(c.code);
        h.ctx.entryKey = "5";
        c.run(h);
        EXPECT_EQ(h.Files().size(), c.files);
        // The closing lines, without the line that sets aside an input that gave nothing.
        std::vector<std::string> pane;
        for (const std::string& l : h.pane)
            if (l.rfind("取込エラー【 取込できないため退避しました ", 0) != 0)
                pane.push_back(l);
        EXPECT_EQ(pane, c.pane);
    }
}

TEST(ClosingLine, AnUnreadableInputStaysAndGoesOverOnceReadable)
{
    struct Case {
        const char* code;
        const char* name;
        std::string text;
    } cases[] = {{"1030", "RT1.csv", Ace("42", "CRP,1.5,mg/dL")}, {"1410", "a.xml", Idexx("42")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Harness h(c.code);
        const fs::path in = LinkFolder(h);
        Put(in / c.name, c.text);
        {
            UnreadableFile lock(in / c.name);
            if (!lock.Holds())
                GTEST_SKIP() << "this process reads every file";
            EXPECT_TRUE(h.Tick().handedOver.empty());
            EXPECT_TRUE(fs::exists(in / c.name));
            EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
        }
        ParseReport r = h.Tick();
        ASSERT_EQ(r.handedOver.size(), 1u);
        EXPECT_EQ(qz::Split(h.Lines().at(0), ',')[3], "42");
        EXPECT_FALSE(fs::exists(in / c.name));
    }
}

} // namespace
} // namespace qz::parsers::test
