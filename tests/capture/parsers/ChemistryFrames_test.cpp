// Chemistry, immunoassay, osmometer, ammonia and occult-blood parsers of the second group.
#include "tests/capture/parsers/HandOverScan.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/PaneClosing.h"
#include "tests/capture/parsers/ResultColumns.h"

#include "capture/common/StartTables.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <algorithm>

namespace qz::parsers::test {
namespace {

bool PaneHas(const Harness& h, const std::string& text)
{
    return std::any_of(h.pane.begin(), h.pane.end(), [&](const std::string& l) { return l.find(text) == 0; });
}

// Frames as the ASTM receivers keep them: STX, frame number, record, CR, ETX or ETB, checksum, CR.
std::string Frame(int n, const std::string& text, bool last = true)
{
    return "\x02" + std::to_string(n % 8) + text + (last ? "\r\x03" : "\x17") + "A5\r";
}

TEST(LABOSPECT003, TableCodesSamplesAndFramesJoinedAtTheirSeam)
{
    Harness h("3000");
    capture::SettingsTable& table = h.ctx.Tables().komoku3000;
    table.AddRow({"3000", "ALB", "アルブミン", "3000010"});
    table.AddRow({"3000", "101", "TP", "3000020"});
    table.AddRow({"3000", "EMPTY", "x", ""});
    h.ctx.entryKey = "5";
    h.Run({"\x05",
           Frame(1, "H|\\^&|||LABOSPECT"),
           Frame(2, "P|1|000123"),
           Frame(3, "O|1|12^1^3||||||||||||||||||||20240531091530"),
           Frame(4, "R|1|^^^101/2|7.2|g/dL||H"),
           Frame(5, "R|2|^^^AL", false),
           Frame(6, "B|<0.5|g/dL||A"),
           Frame(7, "R|3|^^^alb|12.30|g/dL"),
           Frame(0, "R|4|^^^|1|x"),
           Frame(1, "P|2|AB-1"),
           Frame(2, "O|1|0012345"),
           Frame(3, "R|1|^^^EMPTY|1|x"),
           Frame(4, "L|1"),
           "\x04"});
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 3u);
    struct Want {
        const char *code, *name, *value, *comment;
    };
    const Want want[] = {{"3000020", "TP", "7.2", ""}, {"3000010", "アルブミン", "＜0.5", "A"}, {"alb", "alb", "12.30", ""}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto f = Split(files[0][i], ',');
        EXPECT_EQ(f[0], "20240531");
        EXPECT_EQ(f[1], "091530");
        EXPECT_EQ(f[2], "5");
        EXPECT_EQ(f[3], "123");
        EXPECT_EQ(f[6], "000012");
        EXPECT_EQ(f[7], want[i].code);
        EXPECT_EQ(f[8], want[i].name);
        EXPECT_EQ(f[13], want[i].value);
        EXPECT_EQ(f[9], "");
        EXPECT_EQ(f[18], want[i].comment);
    }
    auto f = Split(files[1][0], ',');
    EXPECT_EQ(f[3], "AB-1");
    EXPECT_EQ(f[6], "0012345"); // seven characters: as sent
    EXPECT_EQ(f[7], "EMPTY");
    EXPECT_EQ(f[0], "20261216"); // an order without its time field: the time of reading
    EXPECT_TRUE(PaneHas(h, "検査コード設定なし :alb -- 3000-123-0:"));
    EXPECT_TRUE(PaneHas(h, "検査コード設定なし :EMPTY -- 3000-AB-1-0:"));

    ParseReport r = h.Run({"\x05", "\x04"});
    EXPECT_TRUE(r.deletedEmpty);
    EXPECT_TRUE(r.handedOver.empty());

    // Without a table every result goes under its own code, an empty one too.
    table.Clear();
    h.ctx.patientId = "P1";
    h.Run({Frame(1, "R|1|^^^|1|x"), Frame(2, "R|2|105|2|x")});
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Split(lines[0], ',')[7], "");
    EXPECT_EQ(Split(lines[1], ',')[7], "105");
    EXPECT_EQ(Split(lines[1], ',')[3], "P1");
    EXPECT_EQ(Split(lines[1], ',')[0], "");
}

TEST(DropScreen, TableFlagAndTheTimeOfTheFirstItem)
{
    Harness h("3150");
    h.ctx.Tables().komoku3150.AddRow({"3150", "TSH", "甲状腺刺激ホルモン", "3150010"});
    h.Run({"\x05", Frame(1, "H|\\^&"), Frame(2, "P|1|00077"), Frame(3, "O|1|99"),
           Frame(4, "R|1|FT4|1.2|ng/dL||L"), Frame(5, "R|2|^^^TSH|<5.0|uIU/mL||P||||||20240531101112"),
           Frame(6, "R|3|^^^TSH|3|uIU/mL||||||||20250101000000"), "\x04"});
    // The first item has no date yet: it goes over in a file of its own, apart from the dated ones.
    EXPECT_EQ(h.Files().size(), 2u);
    auto lines = h.AllLines();
    ASSERT_EQ(lines.size(), 3u);
    auto f = Split(lines[0], ',');
    EXPECT_EQ(f[7], "FT4");
    EXPECT_EQ(f[3], "77");
    EXPECT_EQ(f[6], "000000");
    EXPECT_EQ(f[9], "");
    EXPECT_EQ(f[0], "");
    f = Split(lines[1], ',');
    EXPECT_EQ(f[7], "3150010");
    EXPECT_EQ(f[8], "甲状腺刺激ホルモン");
    EXPECT_EQ(f[13], "＜5.0");
    EXPECT_EQ(f[18], "異常発生");
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "101112");
    EXPECT_EQ(Split(lines[2], ',')[0], "20240531");

    // A test field cut short is refused alone: an error line of its own, the other result kept.
    h.Run({"\x05", Frame(1, "H|\\^&"), Frame(2, "P|1|00077"), Frame(3, "R|1|^^^TSH|3|uIU/mL||||||||20250101000000"),
           Frame(4, "R|2|^^TSH|1.2"), "\x04"});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:受信データ異常。,3150,Analyser"});
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(Cells(Split(files[1][0], ','), {4, 8, 14}), (std::vector<std::string>{"77", "3150010", "3"}));
    EXPECT_TRUE(PaneHas(h, "処理エラー -- 【 検査項目の成分が足りない結果レコード"));
}

// The item tables as the main program's item editor leaves them in the data folder: CP932, a
// comment line on top, the analyser's code, name, item code and unit as the file orders them.
TEST(SiteItemTables, ReadFromTheDataFolderAtStart)
{
    auto write = [](const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << ToCp932(text);
    };
    Harness drop("3150");
    write(std::filesystem::path(drop.ctx.baseFolder) / "QZ_KENSAKOMOKU3150.DAT",
          "'検査機器コード,検査コード,検査名,検査コード(QZ_Varnet)\r\n3150, TSH ,甲状腺刺激ホルモン,3150010\r\n");
    *drop.ctx.Process().tables = capture::LoadStartTables(drop.ctx);
    drop.Run({"\x05", Frame(1, "H|\\^&"), Frame(2, "P|1|12"), Frame(3, "R|1|^^^TSH|2.5|uIU/mL"),
              Frame(4, "R|2|^^^FT3|3.1|pg/mL"), "\x04"});
    EXPECT_EQ(Cells(drop.Fields(0), {8, 9, 14}), (std::vector<std::string>{"3150010", "甲状腺刺激ホルモン", "2.5"}));
    EXPECT_EQ(Cells(drop.Fields(1), {8, 9}), (std::vector<std::string>{"FT3", "FT3"}));

    Harness tba("2760");
    write(std::filesystem::path(tba.ctx.baseFolder) / "QZ_DATA2760.DAT", "'comment\r\nALB,アルブミン,2760010,g/dL\r\n");
    *tba.ctx.Process().tables = capture::LoadStartTables(tba.ctx);
    tba.Run({Record(48).At(2, "R").At(3, " ").At(8, "7").At(34, "20240531").At(42, "0930").str() +
             Record(18).At(1, "ALB").At(5, "     4.2").str() + "\x17"});
    EXPECT_EQ(Cells(tba.Fields(0), {8, 9, 14, 15}), (std::vector<std::string>{"2760010", "アルブミン", "4.2", "g/dL"}));
}

TEST(OM6060, OsmolalityOfEverySample)
{
    Harness h("2730");
    h.Run({"\x05", Frame(1, "H|\\^&"), Frame(2, "P|1"), Frame(3, "O|1|00123^A|45"),
           Frame(4, "R|1|^^^Osm|285|mOsm/kg||N|||||20240305101530"), Frame(5, "R|2|^^^osm|0|mOsm/kg||N"),
           Frame(6, "O|2|B-7|"), Frame(7, "R|1|^^^Xyz|285.0|u|||||||20240306103000"), Frame(0, "R|2|^^^Ratio|<100|||"),
           "\x04"});
    // The main program files a result file under its first line's patient: each sample goes over
    // in a file of its own.
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u);
    ASSERT_EQ(files[1].size(), 2u);
    const std::vector<std::string> lines = {files[0][0], files[0][1], files[1][0], files[1][1]};
    auto f = Split(lines[0], ',');
    EXPECT_EQ(f[7], "2730010");
    EXPECT_EQ(f[8], "Osm");
    EXPECT_EQ(f[13], "285");
    EXPECT_EQ(f[14], "mOsm/kg");
    EXPECT_EQ(f[18], "N");
    EXPECT_EQ(f[0], "20240305");
    EXPECT_EQ(f[1], "101500");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000045");
    f = Split(lines[1], ',');
    EXPECT_EQ(f[7], "2730010");
    EXPECT_EQ(f[13], "0");
    EXPECT_EQ(f[0], "20240305");
    f = Split(lines[2], ',');
    EXPECT_EQ(f[7], "XYZ");
    EXPECT_EQ(f[8], "Xyz");
    EXPECT_EQ(f[13], "285.0");
    EXPECT_EQ(f[3], "B-7");
    EXPECT_EQ(f[6], "");
    f = Split(lines[3], ',');
    EXPECT_EQ(f[7], "2730030");
    EXPECT_EQ(f[13], "＜100");
    EXPECT_EQ(f[3], "B-7");
    // A result without a date of its own takes the one of the result before it in its sample.
    EXPECT_EQ(f[0], "20240306");
    EXPECT_EQ(f[1], "103000");

    ParseReport r = h.Run({"\x05", "\x04"});
    EXPECT_TRUE(r.deletedEmpty);
}

// The records of one reception are saved raw under one stamp, numbered by their index, however
// long the reception takes.
TEST(PA4140, RawRecordsShareTheStampOfTheirReception)
{
    Harness h("1940");
    h.ctx.settings.log = "1";
    int second = 0;
    h.ctx.process->now = [&] { return capture::LocalTime{2026, 12, 16, 10, 20, second++}; };
    h.Run({"record-zero", "record-one", "COM. record-two"});
    std::set<std::string> stamps, numbers;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog"))
        if (e.is_regular_file()) {
            const std::string name = e.path().filename().string(); // 1940-<slot>-<stamp>_<nnnn>.txt
            stamps.insert(name.substr(name.rfind('-') + 1, 14));
            numbers.insert(name.substr(name.rfind('_') + 1, 4));
        }
    EXPECT_EQ(stamps.size(), 1u);
    EXPECT_EQ(numbers, (std::set<std::string>{"0000", "0001", "0002"}));
}

TEST(PA4140, MeasurementModes)
{
    auto report = [](const char* model, const char* mode) {
        Record r(103);
        r.At(2, model).At(20, "0000012345").At(34, "2024/05/31").At(45, "09:05").At(51, mode).At(54, "0023");
        r.At(86, "  4.5").At(91, "  12.5").At(97, "umol/L ");
        return r.str();
    };
    struct Case {
        const char* mode;
        std::vector<std::vector<const char*>> lines; // code, value, unit
    };
    const Case cases[] = {{"01", {{"1940010", "12.5", "umol/L"}}},
                          {"02", {{"1940020", "4.5", ""}, {"1940040", "12.5", ""}}},
                          {"03", {{"1940030", "4.5", "mol/L"}}}};
    for (const Case& c : cases) {
        Harness h("1940");
        const std::string text = report("VPA-4140", c.mode);
        // The report arrives in pieces; a piece of five characters or fewer is no part of it.
        h.Run({text.substr(0, 40), "COM", text.substr(40)});
        auto lines = h.Lines();
        ASSERT_EQ(lines.size(), c.lines.size()) << c.mode;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto f = h.Fields(i);
            EXPECT_EQ(f[7], c.lines[i][0]);
            EXPECT_EQ(f[13], c.lines[i][1]);
            EXPECT_EQ(f[14], c.lines[i][2]);
            EXPECT_EQ(f[0], "20240531");
            EXPECT_EQ(f[1], "090500");
            EXPECT_EQ(f[3], "12345");
            EXPECT_EQ(f[6], std::string(c.mode) + "0023");
        }
    }
    Harness h("1940");
    h.Run({report("VPA-4140", "04")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,1940,Analyser"});
    h.Run({report("XPA-9999", "01")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います。XPA-9999,1940,Analyser"});
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,1940,Analyser"});
}

TEST(Triage, OneFilePerPatientRecord)
{
    Harness h("2030");
    const std::string o1 = "O|1|x" + std::string(20, '|') + "20240531091500";
    h.RunBlocks({"\x05", "H|\\^&", "P|1|00-123", o1, "R|1|CKMB|5.0|ng/mL", "R|2|ckmb||ng/mL",
                 "O|2|x" + std::string(20, '|') + "20990101000000", "R|3|^TNI|<0.05|ng/mL", "P|2|  ", "R|1|MYO|80|ng/mL",
                 "\x04"},
                10);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 3u);
    auto f = Split(files[0][0], ',');
    EXPECT_EQ(f[7], "2030010");
    EXPECT_EQ(f[8], "CKMB");
    EXPECT_EQ(f[13], "5.0");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "091500");
    EXPECT_EQ(Split(files[0][1], ',')[7], "ckmb");
    EXPECT_EQ(Split(files[0][1], ',')[13], "");
    f = Split(files[0][2], ',');
    EXPECT_EQ(f[7], "^TNI");
    EXPECT_EQ(f[13], "＜0.05");
    EXPECT_EQ(f[0], "20240531");
    // A patient without an order record of its own: the date and time of the last one of sequence 1.
    ASSERT_EQ(files[1].size(), 1u);
    f = Split(files[1][0], ',');
    EXPECT_EQ(f[3], "0");
    EXPECT_EQ(f[7], "2030020");
    EXPECT_EQ(Cells(f, {1, 2}), (std::vector<std::string>{"20240531", "091500"}));

    ParseReport r = h.RunBlocks({"\x05", "H|\\^&", "L|1", "\x04"}, 3);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_FALSE(r.deletedEmpty);
}

TEST(AQT90, ItemsFlagsAndRecordsWithoutTestName)
{
    Harness h("2320");
    h.RunBlocks({"\x05", "H|\\^&", "P|1||00-12", "O|1||x^0042||||20240531091500",
                 "R|1|^^^TnI|0.012?|ug/L||HH|||||20990101000000", "R|2|^^^NT,proBNP|>35000|ng/L||>",
                 "R|3|^^TnT|5|ng/L||L", "R|4|^^^crp|<5|mg/L||<", "\x04"},
                8);
    // The result without its test name is refused alone: an error file of its own, the results
    // beside it in theirs.
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:受信データ異常。,2320,Analyser"});
    auto lines = files[1];
    ASSERT_EQ(lines.size(), 3u);
    auto f = Split(lines[0], ',');
    EXPECT_EQ(f[7], "2320080");
    EXPECT_EQ(f[13], "0.012");
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(f[18], "危険範囲上限値以上");
    EXPECT_EQ(f[3], "00-12");
    EXPECT_EQ(f[6], "000042");
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "091500");
    f = Split(lines[1], ',');
    EXPECT_EQ(f[8], "NT.proBNP");
    EXPECT_EQ(f[7], "NT.PROBNP");
    EXPECT_EQ(f[13], "＞35000");
    EXPECT_EQ(f[18], "測定範囲以上");
    f = Split(lines[2], ',');
    EXPECT_EQ(f[7], "2320030");
    EXPECT_EQ(f[18], "測定範囲以下");
    EXPECT_TRUE(PaneHas(h, "処理エラー -- 【 検査名なし -- R|3|^^TnT|5|ng/L||L"));

    ParseReport r = h.RunBlocks({"\x05", "\x04"}, 1);
    EXPECT_TRUE(r.handedOver.empty()); // no line: no empty result goes over
}

// The second sample of a message lacks its patient ID field, its date field or its sample number:
// nothing of it goes over under the first sample's patient or sample number. A cut patient record is
// refused with what hangs on it (kept raw, logged, an error file of its own); an order cut before its
// date keeps the date and time of the order before it in the message.
TEST(AQT90, NothingOfASampleGoesOverUnderThePatientDateOrSampleBeforeIt)
{
    struct Case {
        const char* what;
        const char* patient;
        const char* order;
        int errors;
        const char* lines; // date, time, patient, sample and test name of each line handed over
        const char* log;   // the refusal's log line, empty for none
    };
    const Case cases[] = {
        {"short patient", "P|2", "O|2||x^0043||||20240601100000", 1, "20240531 091500 00-12 000042 TnI",
         "処理エラー -- 【 患者レコード不足 -- P|2"},
        {"short order", "P|2||456", "O|2||x^0043", 0,
         "20240531 091500 00-12 000042 TnI|20240531 091500 456 000043 CRP", ""},
        {"order without a sample", "P|2||00-12", "O|2||x||||20240601100000", 0,
         "20240531 091500 00-12 000042 TnI|20240601 100000 00-12  CRP", ""},
        {"whole", "P|2||456", "O|2||x^0043||||20240601100000", 0,
         "20240531 091500 00-12 000042 TnI|20240601 100000 456 000043 CRP", ""},
    };
    for (const Case& c : cases) {
        Harness h("2320");
        h.RunBlocks({"\x05", "H|\\^&", "P|1||00-12", "O|1||x^0042||||20240531091500", "R|1|^^^TnI|0.012|ug/L",
                     c.patient, c.order, "R|1|^^^CRP|5|mg/L", "\x04"},
                    8);
        int errors = 0;
        std::string handed;
        for (const std::vector<std::string>& file : h.Files()) {
            if (file.size() == 1 && file[0].rfind("ERROR:", 0) == 0) {
                ++errors;
                continue;
            }
            for (const std::string& line : file) {
                const std::vector<std::string> f = Split(line, ',');
                handed += (handed.empty() ? "" : "|") + f[0] + " " + f[1] + " " + f[3] + " " + f[6] + " " + f[8];
            }
        }
        EXPECT_EQ(errors, c.errors) << c.what;
        EXPECT_EQ(handed, c.lines) << c.what;
        if (*c.log)
            EXPECT_TRUE(PaneHas(h, c.log)) << c.what;
    }
}

// The main program files a result file under its first line's patient: a second sample of the
// reception goes over in a file of its own, its lines under its own patient.
TEST(AQT90, EachSampleOfAReceptionInItsOwnFile)
{
    Harness h("2320");
    h.RunBlocks({"\x05", "H|\\^&", "P|1||123", "O|1||x^0042||||20240531091500", "R|1|^^^TnI|0.012|ug/L",
                 "R|2|^^^CRP|5|mg/L", "P|2||456", "O|2||x^0043||||20240531093000", "R|1|^^^CRP|7|mg/L", "\x04"},
                9);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u);
    ASSERT_EQ(files[1].size(), 1u);
    for (const std::string& line : files[0])
        EXPECT_EQ(Cells(Split(line, ','), {4, 7}), (std::vector<std::string>{"123", "000042"}));
    EXPECT_EQ(Cells(Split(files[1][0], ','), {4, 7, 14}), (std::vector<std::string>{"456", "000043", "7"}));
}

TEST(OCSensorNeo, OneFilePerSampleAndErrorCodes)
{
    Harness h("2060");
    auto line = [](const char* id, const char* value, const char* judgement, const char* code) {
        return Record(70)
            .At(6, "2019/12/31")
            .At(16, "08:05")
            .At(27, "0012")
            .At(32, id)
            .At(57, value)
            .At(66, judgement)
            .At(69, code)
            .str();
    };
    h.RunBlocks({"\x05",
                 line("000789", "      012", "++", "0A") + "\r\n" + line("AB789", "", "+-", "0a") + "\r\n" +
                     std::string(29, 'x'),
                 line("", "", "", "01") + "\r\n" + line("", "<50", "", "  "), "\x04"},
                3);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(files[0].size(), 2u);
    auto f = Split(files[0][0], ',');
    EXPECT_EQ(f[7], "2060010");
    EXPECT_EQ(f[8], "便潜血");
    EXPECT_EQ(f[13], "012");
    EXPECT_EQ(f[18], "試薬ブランクエラー(Ａ１チェック)");
    EXPECT_EQ(f[3], "789");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[0], "20191231");
    EXPECT_EQ(f[1], "080500");
    f = Split(files[0][1], ',');
    EXPECT_EQ(f[7], "2060020");
    EXPECT_EQ(f[13], "++");
    EXPECT_EQ(f[18], "試薬ブランクエラー(Ａ１チェック)");
    ASSERT_EQ(files[1].size(), 1u);
    f = Split(files[1][0], ',');
    EXPECT_EQ(f[7], "2060020");
    EXPECT_EQ(f[3], "0");
    EXPECT_EQ(f[18], "");
    EXPECT_EQ(Split(files[2][0], ',')[13], "＜50");
    EXPECT_TRUE(PaneHas(h, "測定エラー 01 検体量不足・サンプル無し -- 2060"));
}


// A record without a field its parser reads is refused with what hangs on it, each refusal with an
// error file of its own (the reception kept raw), and the samples beside it go over: Triage's
// patient record without field 3 and order of sequence 1 under 23 fields, SD-4810's order of
// sequence 1 without its specimen fields, result whose range has fewer than four components and
// result whose test field names no test, the osmometer's order under 4 fields and result under 7.
TEST(RefusedShortRecords, EachGoesWithWhatHangsOnItAndTheSamplesBesideGoOver)
{
    const std::string o1 = "O|1|x" + std::string(20, '|') + "20240531091500";
    auto sd = [](const std::string& test, const std::string& value, const std::string& range) {
        return "R|1|" + test + "|" + value + "|mg/dL|" + range + "|N|||||202405310905";
    };
    struct Case {
        const char* code;
        std::vector<std::string> input;
        bool blocks;
        int errorFiles;
        std::vector<std::string> stored; // "patient:value", sorted
    } cases[] = {
        {"2030",
         {"\x05", "H|\\^&", "P|1|111", o1, "R|1|CKMB|5.0|ng/mL", "P|2", "R|1|MYO|80|ng/mL", "P|3|333", "O|1|x|short",
          "R|1|TNI|0.1|ng/mL", "P|4|444", o1, "R|1|DDIM|1.0|ug/mL", "\x04"},
         true, 2, {"111:5.0", "444:1.0"}},
        {"2460",
         {"\x05", "H|\\^&", "O|1|000123|42", sd("^^^UA^CH10", "5.5", "^^3.5^7.0"), "O|1", sd("^^^UA^CH10", "6.5", "^^3.5^7.0"),
          "O|1|000456|43", sd("^^^GLU", "98", "^^70"), sd("GLU", "99", "^^70^110"), sd("^^^ALB", "4.0", "^^^"), "\x04"},
         true, 3, {"123:5.5", "456:4.0"}},
        {"2730",
         {"\x05", Frame(1, "H|\\^&"), Frame(2, "O|1|111|1"), Frame(3, "R|1|^^^Osm|285|mOsm/kg||N|||||20240305101530"),
          Frame(4, "R|2|^^^Osm|286|mOsm/kg"), Frame(5, "O|2|222"), Frame(6, "R|1|^^^Osm|290|mOsm/kg||N"),
          Frame(7, "O|3|333|3"), Frame(0, "R|1|^^^Osm|300|mOsm/kg||N|||||20240305110000"), "\x04"},
         false, 2, {"111:285", "333:300"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Harness h(c.code);
        if (c.blocks)
            h.RunBlocks(c.input, static_cast<int>(c.input.size()) - 1);
        else
            h.Run(c.input);
        EXPECT_EQ(qz::test::ScanHandOver(h.HandOverFolder()).errorFiles, c.errorFiles);
        EXPECT_EQ(qz::test::HandedOverCells(h.HandOverFolder(), {3, 13}), c.stored);
        EXPECT_FALSE(h.RawCopyNames().empty());
    }
}

TEST(SD4810, TestNamesRangesFlagsAndOneFilePerSample)
{
    Harness h("2460");
    h.RunBlocks({"\x05", "\x05", "\x02" "1H|\\^&\r\n\x03" "00", "O|1|000123|42", "O|2|999|99",
                 "R|1|^^^UA^CH10|5.5|mg/dL|^^3.5^7.0|N|||||202405310905",
                 "R|2|^^^alb^Liver|4.0|g/dL|^^^|<|||||202405310906", "R|3|^^^CRP|1|mg/dL|^^^|?",
                 "O|1|AB-1|7", "R|1|^^^CRE2^Liver|0.8|mg/dL|^^^|H|||||202405311000", "\x04"},
                11);
    // The result without its date and time field (R|3) is refused alone: an error file of its own.
    auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].size(), 1u);
    EXPECT_EQ(files[0][0].rfind("ERROR:", 0), 0u);
    files.erase(files.begin());
    ASSERT_EQ(files[0].size(), 2u);
    auto f = Split(files[0][0], ',');
    EXPECT_EQ(f[7], "2460250");
    EXPECT_EQ(f[8], "UA");
    EXPECT_EQ(f[10], "3.5");
    EXPECT_EQ(f[11], "7.0");
    EXPECT_EQ(f[9], "");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000042");
    // Every line of a sample: the date and time of its last result that carries them.
    for (const std::string& line : files[0])
        EXPECT_EQ(Cells(Split(line, ','), {1, 2}), (std::vector<std::string>{"20240531", "090600"}));
    f = Split(files[0][1], ',');
    EXPECT_EQ(f[7], "2460010");
    EXPECT_EQ(f[8], "alb");
    EXPECT_EQ(f[9], "L");
    EXPECT_EQ(f[18], "測定範囲下限");
    f = Split(files[1][0], ',');
    EXPECT_EQ(f[3], "AB-1");
    EXPECT_EQ(f[6], "000007");
    EXPECT_EQ(f[7], "2460150");
    EXPECT_EQ(f[9], "H");

    ParseReport r = h.RunBlocks({"\x05", "\x05", "\x04"}, 2);
    EXPECT_TRUE(r.handedOver.empty()); // no line: no empty result goes over
}

TEST(PATHFAST, ResultsGroupedByPatientWithRemarks)
{
    auto frame = [](const char* id, const char* test, const char* value, const char* prefix, const char* mark,
                    const char* remarks) {
        return Record(147)
            .At(1, "\x02")
            .At(2, "1")
            .At(42, id)
            .At(62, test)
            .At(97, "20240531")
            .At(105, "091500")
            .At(118, value)
            .At(128, "ng/mL")
            .At(134, remarks)
            .At(144, prefix)
            .At(146, mark)
            .str();
    };
    Harness h("2570");
    h.Run({"\x05", frame("00123", "01", "0.01", "<", "L", "S NTCl"), frame("00123", "06", "", " ", "HL", "XX"),
           frame("", "04", "12.50", " ", "", ""), "\x04"});
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u);
    auto f = Split(files[0][0], ',');
    EXPECT_EQ(f[3], "00123");
    EXPECT_EQ(f[7], "2570010");
    EXPECT_EQ(f[8], "cTnI");
    EXPECT_EQ(f[13], "＜0.01");
    EXPECT_EQ(f[9], "L");
    EXPECT_EQ(f[18], "【検体なし】【チップなし】【HC以外の演算不能】");
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "091500");
    EXPECT_EQ(f[6], "000000");
    f = Split(files[0][1], ',');
    EXPECT_EQ(f[7], "06");
    EXPECT_EQ(f[13], "****");
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(f[18], "");
    f = Split(files[1][0], ',');
    EXPECT_EQ(f[3], "");
    EXPECT_EQ(f[13], "12.50");
    // Both files' closing lines name the last line's patient (none) and entry key.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 2u);
    EXPECT_EQ(closing[0], closing[1]);
    EXPECT_EQ(closing[0].rfind("出力完了(Write) -- 2570--", 0), 0u);

    ParseReport r = h.Run({"\x05", "\x04"});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_FALSE(r.deletedEmpty);

    // Patients A, A, B, A: a file for each run of one patient, three in all.
    h.Run({"\x05", frame("A", "01", "1", " ", "", ""), frame("A", "02", "2", " ", "", ""),
           frame("B", "03", "3", " ", "", ""), frame("A", "04", "4", " ", "", ""), "\x04"});
    files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].size(), 2u);
    EXPECT_EQ(Split(files[1][0], ',')[3], "B");
    EXPECT_EQ(Split(files[2][0], ',')[3], "A");
}

TEST(FREND, HexCodesLimitsAndPatientRuns)
{
    Harness h("2220");
    // Fields counted from the message head: the head itself is field 1.
    const std::string a = std::string("\x02 #FREND|A|x|12|x|x|0C|1.5|ng/mL|0.5|x|20240531|0915");
    const std::string b = std::string("\x02 #FREND|B|x|AB|x|x|10|0|mg/L|0.5|x|20240531|0916");
    const std::string bad = std::string("\x02 #FREND|A|x|1|x|x|ZZ|1|x|1|x|20240531|0917");
    h.RunBlocks({a + "\r\n" + "\x02P|skipped" + "\r\n" + b + "\r\n" + bad, a, "\x02X end\r\n" + b}, 2);
    auto files = h.Files();
    // A test code that is not hexadecimal names no test: that line is refused with an error file
    // of its own (started while the lines were read, so first), the others go over.
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:受信データ異常。,2220,Analyser"});
    EXPECT_TRUE(PaneHas(h, "処理エラー -- 【 検査コード異常(ZZ)"));
    auto f = Split(files[1][0], ',');
    EXPECT_EQ(f[3], "A");
    EXPECT_EQ(f[7], "2220020");
    EXPECT_EQ(f[8], "Troponin");
    EXPECT_EQ(f[13], "1.5");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "0915");
    f = Split(files[2][0], ',');
    EXPECT_EQ(f[3], "B");
    EXPECT_EQ(f[8], "hsCRP");
    EXPECT_EQ(f[13], "＜0.5");
    EXPECT_EQ(f[6], "AB");
    EXPECT_EQ(files[3].size(), 1u);
    EXPECT_FALSE(h.RawCopyNames().empty()); // the reception is kept raw

    ParseReport r = h.RunBlocks({"\x02X nothing"}, 0);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(PaneHas(h, "測定データ以外のため出力なし -- 2220-0-0:"));
}


TEST(TBA400FR, ItemBlocksTableAndTheBytePatientId)
{
    Harness h("2760");
    h.ctx.Tables().data2760.AddRow({"ALB", "アルブミン", "2760010", "g/dL"});
    h.ctx.Tables().data2760.AddRow({"CRP", "C反応性蛋白", "", "mg/dL"}); // no item code: as no row
    auto block = [](const char* code, const char* value, const char* flag) {
        return Record(18).At(1, code).At(5, value).At(18, flag).str();
    };
    auto message = [&](const std::string& sample, const std::string& id) {
        return Record(48).At(2, "R").At(3, " ").At(8, sample).At(34, "20240531").At(42, "0930").str() +
               block("ALB", "    1.50", "H") + block("XYZ", "    -0.5", "L") + block("CRP", "      <5", "N") + "\x17" +
               std::string(54, ' ') + id + "\x17";
    };
    h.Run({message("12", "00123")});
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 3u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[7], "2760010");
    EXPECT_EQ(f[8], "アルブミン");
    EXPECT_EQ(f[14], "g/dL");
    EXPECT_EQ(f[13], "1.50");
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "12");
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "093000");
    f = h.Fields(1);
    EXPECT_EQ(f[7], "XYZ");
    EXPECT_EQ(f[14], "");
    EXPECT_EQ(f[13], "-0.5");
    EXPECT_EQ(f[9], "L");
    EXPECT_EQ(h.Fields(2)[13], "＜5");
    EXPECT_EQ(h.Fields(2)[9], "");
    EXPECT_EQ(Cells(h.Fields(2), {8, 9, 15}), (std::vector<std::string>{"CRP", "CRP", ""}));
    EXPECT_TRUE(PaneHas(h, "検査コード設定なし :XYZ -- 2760"));
    EXPECT_TRUE(PaneHas(h, "検査コード設定なし :CRP -- 2760"));

    // A double-byte name counts two bytes: the ID field ends inside the text after it.
    h.Run({message("", "山田太郎12345678901234")});
    EXPECT_EQ(h.Fields(0)[3], "山田太郎123456789012");
    EXPECT_EQ(h.Fields(0)[6], "000000");
    // A field that ends inside a double-byte character is cut before it, not through it.
    h.Run({message("", "山田太郎山田太郎123山田")});
    EXPECT_EQ(h.Fields(0)[3], "山田太郎山田太郎123");

    ParseReport r = h.Run({Record(10).At(2, "Q").str()});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(PaneHas(h, "機能コード結果[R]以外 :Q -- 2760"));
    r = h.Run({Record(10).At(2, "R").At(3, "C").str()});
    EXPECT_TRUE(PaneHas(h, "患者検体測定結果以外 :C -- 2760"));
    r = h.Run({Record(60).At(2, "R").str()});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(PaneHas(h, "検査結果メッセージ[R] 受信異常) -- 2760"));
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,2760,Analyser"});
}


TEST(Lumipulse, FourValuesAndErrorTextsPerSample)
{
    auto record = [](const char* sample, const char* id, const std::vector<std::string>& values, const char* e1,
                     const char* e2, const char* kind = "N") { return LumipulseRecord(3, sample, id, values, e1, e2, kind); };
    Harness h("2810");
    h.Run({"\x05", record("12", "000456", {"12345", "5.60", "12340", "5.62"}, "Fc    ", "N     "),
           record("", "", {"", "<0.1", "", "0"}, "Tp", "nbtp  "), "\x02" "4D|x|Q|1",
           "\x02" "5D|x|N|9|||7|||||||0012|1.5", "\x04"});
    auto files = h.Files();
    // The sample record cut short before its date is refused: an error file of its own after the
    // two samples, its reception kept raw.
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(files[2], std::vector<std::string>{"ERROR:受信データ異常。,2810,Analyser"});
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.find("(15項目)のため読込まない") != std::string::npos; }));
    ASSERT_EQ(files[0].size(), 4u);
    const char* codes[] = {"0012010", "0012020", "0012030", "0012040"};
    const char* names[] = {"0012(測光値)", "0012(濃度値)", "0012(平均測光値)", "0012(平均濃度値)"};
    const char* values[] = {"12345", "5.60", "12340", "5.62"};
    const char* units[] = {"", "U/mL", "", "U/mL"};
    for (std::size_t i = 0; i < 4; ++i) {
        auto f = Split(files[0][i], ',');
        EXPECT_EQ(f[7], codes[i]);
        EXPECT_EQ(f[8], names[i]);
        EXPECT_EQ(f[13], values[i]);
        EXPECT_EQ(f[14], units[i]);
        EXPECT_EQ(f[18], "カートリッジ取り出しミス|検体吸引時にチップが詰まった");
        EXPECT_EQ(f[3], "456");
        EXPECT_EQ(f[6], "000012");
        EXPECT_EQ(f[0], "20240531");
        EXPECT_EQ(f[1], "091500");
    }
    ASSERT_EQ(files[1].size(), 2u);
    auto f = Split(files[1][0], ',');
    EXPECT_EQ(f[7], "0012020");
    EXPECT_EQ(f[13], "＜0.1");
    EXPECT_EQ(f[3], "0");
    EXPECT_EQ(f[6], "000000");
    EXPECT_EQ(f[18], "温度異常／プレヒータ|温度異常／プレヒータ");
    EXPECT_EQ(Split(files[1][1], ',')[13], "0");

    // The kind field is read trimmed: "N " is a sample record.
    h.Run({"\x05", record("7", "000789", {"1", "", "", ""}, "", "", "N "), "\x04"});
    EXPECT_EQ(Cells(h.Fields(0), {4, 8, 14}), (std::vector<std::string>{"789", "0012010", "1"}));

    // A sample whose values are all empty gives no line: its closing line names its own patient,
    // not the next sample's.
    h.ctx.entryKey = "K1";
    h.pane.clear();
    h.Run({"\x05", record("1", "11", {"", "", "", ""}, "", ""), record("2", "22", {"1", "", "", ""}, "", ""), "\x04"});
    EXPECT_EQ(HandOverLinesOf(h.pane),
              (std::vector<std::string>{"Size=0のため出力なし -- 2810-11-0", "出力完了(Write) -- 2810-22-K1"}));

    ParseReport r = h.Run({"\x05", "\x04"});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_FALSE(r.deletedEmpty);
}

TEST(SV5020, KeyedFieldsOneFilePerResult)
{
    Harness h("3070");
    h.Run({"\x05", "1pi12345|1ci7|1rtCRP|1rnC-Reactive|1td05/03/24|1tt10:25|1qn2.50 ng/mL",
           "1ql+|1qn<0.1 mg/L|1td5/3/24", "1pn x|1si y", "\x04"});
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    auto f = Split(files[0][0], ',');
    EXPECT_EQ(f[0], "20240305");
    EXPECT_EQ(f[1], "102500");
    EXPECT_EQ(f[3], "12345");
    EXPECT_EQ(f[6], "000007");
    EXPECT_EQ(f[7], "CRP(定量)");
    EXPECT_EQ(f[8], "C-Reactive(定量)");
    EXPECT_EQ(f[13], "2.50");
    EXPECT_EQ(f[14], "ng/mL");
    ASSERT_EQ(files[1].size(), 2u);
    f = Split(files[1][0], ',');
    EXPECT_EQ(f[7], "CRP(定性)");
    EXPECT_EQ(f[13], "+");
    EXPECT_EQ(f[3], "0");
    EXPECT_EQ(f[1], "");
    EXPECT_EQ(f[0], "20240305");
    EXPECT_EQ(Split(files[1][1], ',')[13], "＜0.1");

    h.ctx.patientId = "P5";
    h.Run({"1rtX|1qn0"});
    EXPECT_EQ(Split(h.Lines()[0], ',')[3], "P5");
    EXPECT_EQ(Split(h.Lines()[0], ',')[13], "0");
    ParseReport r = h.Run({"\x05", "1pi1", "\x04"});
    EXPECT_TRUE(r.handedOver.empty());
}


TEST(BITROS350, PiecesGroupedByPatientRun)
{
    auto a = [](const char* id, const char* hm, const char* ymd) {
        return Record(43).At(4, "a").At(17, hm).At(23, ymd).At(29, id).str();
    };
    auto result = [](const char* type, const char* name, const char* value, const char* flag) {
        return Record(25).At(4, type).At(5, name).At(9, value).At(17, "mg/dL").At(25, flag).str();
    };
    Harness h("1950");
    const std::string rec = result("f", "GLU", "     98", "0") + "!" + a("000123", "091500", "240531") + "!" +
                            result("f", "C/H", "      .5", "4") + "!" + result("g", "Na+", "      .5", "6") + "!!" +
                            Record(10).At(4, "d").str() + "!" + Record(19).At(4, "c").At(5, "123").str() + "!" +
                            result("f", "XYZ", "     12. ", "9") + "!" + a("12-34", "101010", "240601") + "!" +
                            result("f", "AST2", "   30", " ");
    h.Run({rec});
    auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    auto f = Split(files[0][0], ',');
    EXPECT_EQ(f[3], ""); // before any patient piece: no patient, date or time
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(f[7], "1950010");
    ASSERT_EQ(files[1].size(), 3u);
    f = Split(files[1][0], ',');
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "091500");
    EXPECT_EQ(f[6], "");
    EXPECT_EQ(f[7], "1950650");
    EXPECT_EQ(f[13], "0.5");
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(f[18], "測定範囲以上");
    f = Split(files[1][1], ',');
    EXPECT_EQ(f[7], "1950100");
    EXPECT_EQ(f[13], ".5");
    EXPECT_EQ(f[18], "結果計算失敗(NO RESULT)");
    f = Split(files[1][2], ',');
    EXPECT_EQ(f[7], "XYZ");
    EXPECT_EQ(f[13], "12");
    EXPECT_EQ(f[18], "");
    f = Split(files[2][0], ',');
    EXPECT_EQ(f[3], "12-34");
    EXPECT_EQ(f[7], "1950670");

    ParseReport r = h.Run({Record(10).At(4, "d").str()});
    EXPECT_TRUE(r.deletedEmpty);
}


TEST(BITROSECiQ, AssayKeysFlagsAndEverySampleInItsFile)
{
    Harness h("1960");
    h.RunBlocks({"\x05", "\x02" "1H|\\^&\r\n", "\x02" "2P|1|000123\r\n" "A7\r\n", "\x02" "3O|1|456^^",
                 "\x02" "4R|1|^^^1+029+1|12.5|ng/mL||^4^|||||20240531103000|20240531104500",
                 "\x02" "5R|2|^^^1+999+1|3|u||^U^||||20250101000000||",
                 "\x02" "6R|3|^^^1+001+1|0.5|u||^N^||||||", "\x02" "7R|4|^^^TSH|1|u||||||||", "\x02" "0P|2|789",
                 "\x02" "1O|1|456", "\x02" "2R|1|^^^1+061+1|1|u||N|||||20240601000000|", "\x04"},
                12);
    auto files = h.Files();
    // The result without its assay number is refused: an error file of its own, beside the
    // files of the two samples.
    ASSERT_EQ(files.size(), 3u);
    const std::vector<std::string> error{"ERROR:受信データ異常。,1960,Analyser"};
    ASSERT_EQ(std::count(files.begin(), files.end(), error), 1);
    files.erase(std::find(files.begin(), files.end(), error));
    ASSERT_EQ(files[0].size(), 3u);
    auto f = Split(files[0][0], ',');
    EXPECT_EQ(f[3], "456");
    EXPECT_EQ(f[7], "1960290");
    EXPECT_EQ(f[8], "CKMB");
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(f[6], "");
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "103000");
    f = Split(files[0][1], ',');
    EXPECT_EQ(f[7], "999");
    EXPECT_EQ(f[8], "999");
    EXPECT_EQ(f[18], "レンジ限界51");
    EXPECT_EQ(f[1], "103000");
    EXPECT_EQ(Split(files[0][2], ',')[9], "N");
    ASSERT_EQ(files[1].size(), 1u);
    f = Split(files[1][0], ',');
    EXPECT_EQ(f[3], "0");
    EXPECT_EQ(f[7], "1960490");
    EXPECT_EQ(f[8], "HAV-T");
    EXPECT_EQ(f[9], "");
    EXPECT_EQ(f[0], "20240601");
    EXPECT_TRUE(PaneHas(h, "処理エラー -- 【 アッセイ番号なし -- "));

    ParseReport r = h.RunBlocks({"\x05", "\x02" "1H|\\^&", "\x04"}, 2);
    EXPECT_TRUE(r.deletedEmpty);
}

// A later patient record without its patient field takes the patient before it only where that
// patient would be written: under the command line's patient every sample goes over as its own.
TEST(BITROSECiQ, APatientRecordWithoutItsFieldGoesOverUnderTheCommandLinePatient)
{
    Harness h("1960");
    h.ctx.patientId = "555";
    h.RunBlocks({"\x05", "\x02" "1H|\\^&", "\x02" "2P|1|111",
                 "\x02" "3R|1|^^^1+029+1|12.5|ng/mL||^4^|||||20240531103000|20240531104500", "\x02" "4P|2",
                 "\x02" "5R|1|^^^1+061+1|7.7|u||N|||||20240601000000|20240601000000", "\x02" "6L|1", "\x04"},
                7);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Cells(Split(files[0].at(0), ','), {4, 1, 14}), (std::vector<std::string>{"555", "20240531", "12.5"}));
    EXPECT_EQ(Cells(Split(files[1].at(0), ','), {4, 1, 14}), (std::vector<std::string>{"555", "20240601", "7.7"}));
}

TEST(BITROSECiQ, ARecordCutShortIsRefusedWithWhatHangsOnIt)
{
    // An order record without its sample field takes its results with it; a result record
    // without its completion field goes alone. The sample after them goes over.
    Harness h("1960");
    h.RunBlocks({"\x05", "\x02" "1H|\\^&", "\x02" "2P|1|000123", "\x02" "3O|1",
                 "\x02" "4R|1|^^^1+029+1|12.5|ng/mL||N|||||20240531103000|", "\x02" "5P|2|789",
                 "\x02" "6O|1|457^^", "\x02" "7R|1|^^^1+001+1|2|u||N|||||20240601000000",
                 "\x02" "0R|2|^^^1+061+1|1|u||N|||||20240601000000|", "\x04"},
                9);
    std::vector<std::string> results, errors;
    for (const std::string& line : h.AllLines())
        (line.rfind("ERROR:", 0) == 0 ? errors : results).push_back(line);
    EXPECT_EQ(errors.size(), 2u);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Cells(Split(results[0], ','), {4, 8, 14}), (std::vector<std::string>{"457", "1960490", "1"}));
}


TEST(DiaPack2000, ValueAndClassLinesSplitByPatient)
{
    Harness h("2000");
    h.RunBlocks({"\x05", "H|\\^&", "P|1|00123^x", "O|1|a^b^12", "R|1|^^^t017|<0.35|UA/mL|0|L||||||20240531091500",
                 "R|2|^^^X999|5|UA/mL|2|Q", "P|2|456", "R|1|^^^Z001||UA/mL|1", "\x04"},
                7);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 4u);
    auto f = Split(files[0][0], ',');
    EXPECT_EQ(f[7], "2000050");
    EXPECT_EQ(f[8], "ｽｷﾞ");
    EXPECT_EQ(f[13], "＜0.35");
    EXPECT_EQ(f[18], "タイムコース異常");
    EXPECT_EQ(f[3], "00123");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "091500");
    f = Split(files[0][1], ',');
    EXPECT_EQ(f[7], "2000055");
    EXPECT_EQ(f[8], "ｽｷﾞ(判定)");
    EXPECT_EQ(f[13], "0");
    EXPECT_EQ(f[14], "");
    f = Split(files[0][2], ',');
    EXPECT_EQ(f[7], "X999");
    EXPECT_EQ(f[18], "");
    EXPECT_EQ(Split(files[0][3], ',')[7], "X999(判定)");
    ASSERT_EQ(files[1].size(), 1u);
    f = Split(files[1][0], ',');
    EXPECT_EQ(f[3], "0");
    EXPECT_EQ(f[7], "2000015");
    // The date and time of the reception's first result hold for a later patient whose results
    // bring none; one that brings its own takes it.
    EXPECT_EQ(Cells(f, {1, 2}), (std::vector<std::string>{"20240531", "091500"}));
    h.RunBlocks({"\x05", "H|\\^&", "P|1|1^x", "R|1|^^^t017|1|UA/mL|0|L||||||20240531091500", "P|2|2^x",
                 "R|1|^^^t017|2|UA/mL|0|L||||||20240601100000", "\x04"},
                6);
    files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Cells(Split(files[1][0], ','), {1, 2, 4}), (std::vector<std::string>{"20240601", "100000", "2"}));

    // Results before any patient record have no patient ID, the command line's neither.
    h.ctx.patientId = "P9";
    h.RunBlocks({"\x05", "H|\\^&", "R|1|^^^t017|1|UA/mL|0|L||||||20240531091500", "P|1|5^x",
                 "R|1|^^^t017|2|UA/mL|0|L", "\x04"},
                5);
    EXPECT_EQ(Cells(h.AllFields(0), {4, 14}), (std::vector<std::string>{"", "1"}));
    EXPECT_EQ(Cells(h.AllFields(2), {4, 14}), (std::vector<std::string>{"P9", "2"}));
    h.ctx.patientId.clear();

    ParseReport r = h.RunBlocks({"\x05", "H|\\^&", "\x04"}, 2);
    EXPECT_TRUE(r.handedOver.empty());
}

} // namespace
} // namespace qz::parsers::test
