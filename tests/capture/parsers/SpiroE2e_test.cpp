// Spirometers on the road: Ostrel on a slot that ends after one reception, the simulated HI-801,
// SP-370 or HI-302 sending an examination, the result file and its report compared byte for byte, and
// the main program's import storing the result with the report's path.
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/ResultImport.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/serialkit/SerialSim.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;
using qz::test::WaitFor;

// Turns raw bytes into the text a `send` line of the script carries. Printable characters stay as
// they are and every other byte becomes four characters, so 0x00 is written \x00. A backslash and
// a '<' are escaped too, as the script uses them for its escapes and for names such as <ETX>; a
// space becomes \x20, so runs of blanks in a block stay countable.
std::string Escaped(const std::string& bytes)
{
    std::string out;
    // Four characters and the terminator fit with room to spare. The loop variable must be
    // unsigned char: a plain signed char above 0x7F would be widened to a negative int and print
    // more than two hex digits.
    char buf[8];
    for (unsigned char c : bytes) {
        if (c > 0x20 && c < 0x7F && c != '\\' && c != '<') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Writes each number as two bytes, low byte first, the order in which the curve blocks are read:
// 2048 becomes 00 08 and the marker 65535 becomes FF FF. Values must fit sixteen bits; anything
// above is cut off by the cast.
std::string Words(std::initializer_list<unsigned> words)
{
    std::string b;
    for (unsigned w : words) {
        b += static_cast<char>(w & 0xFF);
        b += static_cast<char>(w >> 8);
    }
    return b;
}

// One examination on the road: the simulated instrument plays `script` to an Ostrel of `code` on
// slot 1 (ID entry mode 3, so it ends after the reception); the result file and the report are
// read back, then imported by the main program into a fresh results database.
struct Road {
    qz::test::TempDataDir dir;
    fs::path data, out, reports;
    std::string log;
    std::vector<fs::path> results, sides;
    std::vector<std::pair<std::string, std::string>> dataFiles; // written into the data folder first (name, bytes)

    // Plays the whole reception and fills `log`, `results` and `sides`. An ASSERT in here only
    // leaves this function, so a caller goes on with empty lists and must check their size before
    // it uses front().
    void Run(const std::string& code, const std::string& name, const std::string& script)
    {
        data = dir.dataFolder();
        fs::create_directories(data);
        out = data / "handover";
        reports = data / "reports";
        // Files such as an item switch must lie in the data folder before Ostrel starts, so a test
        // fills `dataFiles` before it calls Run.
        for (const auto& [file, bytes] : dataFiles)
            ASSERT_TRUE(qz::WriteFileAtomic(data / file, bytes));
        // The simulator is created before the settings file because the port it opens has to be
        // written there as Port.
        qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() +
                                        "\r\nJyusinWKPath=" + (data / "work").string() +
                                        "\r\nJyusinDataPath2=" + reports.string() + "\r\n[MC1]\r\nName=" + name +
                                        "\r\nPort=" + sim.Device() +
                                        "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=0"
                                        "\r\nIDEntry=3\r\nTimeOut=100\r\n"));
        const pid_t pid = qz::test::StartOstrel({code, "0", "1", data.string(), "", "0", "K01"});
        ASSERT_NE(pid, -1);
        const fs::path logFile = data / ("OstrelAPP" + code + ".log");
        const auto logText = [&] { return qz::FromCp932(ReadBytes(logFile)); };
        // The instrument may speak only once the log says that Ostrel waits for a reception.
        // Starting the script earlier would make the result depend on which process is faster. The
        // log is read anew at each try.
        EXPECT_TRUE(WaitFor([&] { return logText().find("受信開始(Wait) -- " + code) != std::string::npos; }))
            << logText();
        sim.Go();
        EXPECT_TRUE(qz::test::WaitForEnd(pid)) << "Ostrel did not end after its reception\n" << logText();
        EXPECT_EQ(sim.Finish(), 0);
        // Log and folders are read only after the process has ended, so the completion line and
        // the finished files are all there.
        log = logText();
        results = FilesIn(out);
        sides = FilesIn(reports);
    }

    // The main program's import keeps the report's path with the record: its patient, its report
    // and its number of items.
    std::vector<std::string> Import(const std::string& code)
    {
        // The import uses the folders that Run set, so it works only after a Run on the same
        // object. The database is created on the spot, and its schema must exist before the
        // importer stores anything.
        qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
        qz::db::CreateResultsSchema(db);
        qz::mainwindow::ImportConfig config;
        config.handOver = out;
        config.asideFolder = data / "aside";
        // Index 1 is the slot Ostrel was started on; the device code given here has to be the one
        // whose file lies in the hand-over folder.
        config.slotTable[1] = {code, "0", "3", "0", "0"};
        qz::mainwindow::ResultImporter importer(db, {});
        importer.Run(config);  // the first scan sees the file, the next takes it
        EXPECT_EQ(importer.Run(config).stored, 1);
        qz::sql::Statement head(db, "SELECT KANJYAID, GAZOUFILE, KEYNO FROM T_KENSAHEAD");
        if (!head.step())
            return {};
        qz::sql::Statement items(db, "SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO = ?");
        // The item rows hang on the head row through KEYNO, so only the items of the examination
        // just stored are counted.
        items.bind(1, head.text(2));
        EXPECT_TRUE(items.step());
        // A result that was taken must not stay behind, or the next scan would store it a second
        // time.
        EXPECT_TRUE(FilesIn(out).empty());
        return {head.text(0), head.text(1), items.text(0)};
    }
};

TEST(SpirometerEndToEnd, Hi801ExaminationReachesTheResultsDatabase)
{
    // Curves are cut by the marker 65535. The VC samples 100, 150, 120 are drawn as (sample - 100)
    // / 100, giving 0, 0.5 and 0.2. For FVC, 500 and 400 give the volumes 0 and 1, and 2048 and
    // 1948 the flows 0 and 1. The last of the three MVV words gives no point.
    const std::string wave = Words({100, 150, 120, 65535, 5, 65535, 500, 400, 65535, 2048, 1948, 65535, 10, 20, 30, 65535});
    Road road;
    road.Run("0260", "HI-801",
             "open\ngo\n"
             "send x,05<ETX>\npause 600\n"
             "send p,2021,4,7,9,5,00123,q,1,3,0,45,170,60,120,36,40,a,1.7,98<ETX>\npause 600\n"
             "send m,1,1,1,,02.50,3.00,83,*******,0.5,<0.10<ETX>\npause 600\n"
             "send " + Escaped(wave) + "\n"
             "closed 60000\n");
    EXPECT_NE(road.log.find("出力完了(Write) -- 0260-123-K01:"), std::string::npos) << road.log;
    ASSERT_EQ(road.results.size(), 1u) << road.log;
    ASSERT_EQ(road.sides.size(), 1u);
    const std::string report = road.sides.front().string();
    const std::string tail = ",HVM," + report + ",,\r\n";
    // The result line drops the leading zero of 02.50, while the report compared below keeps the
    // text as sent. The date and time fields 2021,4,7,9,5 are padded to 20210407 and 090500, and
    // the ID 00123 loses its zeros.
    EXPECT_EQ(ReadBytes(road.results.front()),
              qz::ToCp932("20210407,090500,K01,123,0260,HI-801,000000,0260010,VC,,,,,2.50,L" + tail +
                          "20210407,090500,K01,123,0260,HI-801,000000,0260020,Pred.VC,,,,,3.00,L" + tail +
                          "20210407,090500,K01,123,0260,HI-801,000000,0260030,%VC,,,,,83,%" + tail));
    EXPECT_EQ(ReadBytes(road.sides.front()),
              qz::ToCp932("MACHINE,HI-801,\r\nIDNO.,123,\r\nDATE,2021/04/07,YYYY-MM-DD\r\nTIME,09:05,HH:MM:SS\r\n"
                          "GENDER,男性,\r\nRACE,東洋人,\r\nADJUSTMENT,0,\r\nAGE,45,\r\nHEIGHT,170,cm\r\nWEIGHT,60,kg\r\n"
                          "B.P.,120,mmHg\r\nTEMP.,36,C\r\nHUMIDITY,40,%\r\n予測式セット,Asia5,\r\nBSA,1.7,m2\r\n"
                          "SpO2,98,%\r\nVC,02.50,3.00,83,L\r\nTV,*******,,,L\r\nERV,0.5,,,L\r\nIRV,<0.10,,,L\r\n"
                          "QZB-VC-START\r\n0,0\r\n0.025,0.5\r\n0.05,0.2\r\nQZB-VC-END\r\n"
                          "QZB-FVC-START\r\n0,0\r\n1,1\r\nQZB-FVC-END\r\n"
                          "QZB-MVV-START\r\n0,0\r\n0.02,0.1\r\nQZB-MVV-END\r\n"
                          "QZB-VC-START(BD)\r\nQZB-VC-END(BD)\r\nQZB-FVC-START(BD)\r\nQZB-FVC-END(BD)\r\n"
                          "QZB-MVV-START(BD)\r\nQZB-MVV-END(BD)\r\n"));
    EXPECT_EQ(road.Import("0260"), (std::vector<std::string>{"123", report, "3"}));
}

// Builds a curve block: a header of `headerBytes` filler bytes, the `head` words written over it
// from byte 10, then the samples. The header must be at least 10 + 2 x head.size() bytes long, as
// the writes are not checked; five words need 20 of the 54 bytes used here.
std::string Bytes(std::initializer_list<unsigned> words, std::size_t headerBytes, std::initializer_list<unsigned> head)
{
    std::string b(headerBytes, 'H');
    std::size_t at = 10;
    for (unsigned w : head) {
        b[at++] = static_cast<char>(w & 0xFF);
        b[at++] = static_cast<char>(w >> 8);
    }
    return b + Words(words);
}

// The SP-370 and the SP-390Rhino speak the same protocol and records.
TEST(SpirometerEndToEnd, Sp370AndSp390ExaminationsReachTheResultsDatabase)
{
    for (const auto& [code, name] : {std::pair<std::string, std::string>{"1150", "SP-370"}, {"3120", "SP-390Rhino"}}) {
        SCOPED_TRACE(code);
        const std::string header = "\x01" "HDR010000" + std::string(17, ' ') + "0101020103010302";
        // Keyword, unit and value are parted by tabs, but the next keyword follows the value
        // without one. The value therefore needs its fixed width: the model name is padded to ten
        // characters so that IDNO. is found behind it.
        const std::string keywords = "\x02" "ABCDE0101MACHINE\t\tSP-370    IDNO.\t\t000123DATE\tYYYY-MM-DD\t2024-05-01TIME\t\t"
                                     "09:30:15GENDER\t\t1HEIGHT\tcm\t170";
        // The table sends unit, predicted value, measured value and percentage in this order.
        // Result lines and report put the measured 3.20 before the predicted 3.85.
        const std::string table = "\x02" "ABCDE0201VC\tL\t3.85\t3.20\t83\t\t\t";
        // Curve blocks without control characters in their header words.
        const std::string vc = Bytes({100, 90, 95, 80, 85, 70, 75}, 48, {7, 100});
        const std::string fvc = Bytes({65535, 10, 100, 30}, 54, {2, 0, 0, 100, 100});
        Road road;
        road.Run(code, name,
                 "open\ngo\nask <ENQ> | <ACK>\n"
                 "send " + Escaped(header) + "<ETB>\nexpect <ACK>\n"
                 "send " + Escaped(keywords) + "<ETB>\nexpect <ACK>\n"
                 "send " + Escaped(table) + "<ETB>\nexpect <ACK>\n"
                 "send " + Escaped(vc) + "\nexpect <ACK>\n"
                 "send " + Escaped(fvc) + "\nexpect <ACK>\n"
                 "send <EOT>\nexpect <ACK>\n"
                 "closed 60000\n");
        EXPECT_NE(road.log.find("出力完了(Write) -- " + code + "-123-K01:"), std::string::npos) << road.log;
        ASSERT_EQ(road.results.size(), 1u) << road.log;
        ASSERT_EQ(road.sides.size(), 1u);
        const std::string report = road.sides.front().string();
        const std::string tail = ",HVM," + report + ",,\r\n";
        // The item codes begin with 1150 for both devices; only the device code and the name in
        // the line tell an SP-390Rhino from an SP-370.
        EXPECT_EQ(ReadBytes(road.results.front()),
                  qz::ToCp932("20240501,093015,K01,123," + code + "," + name + ",000000,1150010,VC,,,,,3.20,L" + tail +
                              "20240501,093015,K01,123," + code + "," + name + ",000000,1150020,Pred.VC,,,,,3.85,L" + tail +
                              "20240501,093015,K01,123," + code + "," + name + ",000000,1150030,%VC,,,,,83,%" + tail));
        EXPECT_EQ(ReadBytes(road.sides.front()),
                  qz::ToCp932("MACHINE,SP-370    ,\r\nIDNO.,000123,\r\nDATE,2024-05-01,YYYY-MM-DD\r\nTIME,09:30:15,\r\n"
                              "GENDER,男性,\r\nHEIGHT,170,cm\r\nVC,3.20,3.85,83,L,,,\r\n"
                              "QZB-VC-START\r\n0,0\r\n1,0.1\r\n2,0.05\r\n3,0.2\r\n4,0.15\r\n5,0.3\r\n6,0.25\r\nQZB-VC-END\r\n"
                              "QZB-FVC-START\r\n0.1,0\r\n0.3,1\r\nQZB-FVC-END\r\n"));
        EXPECT_EQ(road.Import(code), (std::vector<std::string>{"123", report, "3"}));
    }
}

// An HI-302 examination: text blocks with 0xFF bytes (dropped in the header, blanks in the record),
// a record of all 556 fields and the curve block at its fixed word positions. The report is
// compared with its golden copy (QZ_UPDATE_GOLDEN=1 rewrites it).
TEST(SpirometerEndToEnd, Hi302ExaminationReachesTheResultsDatabase)
{
    std::vector<std::string> header(67, "0");
    const std::vector<std::pair<std::size_t, std::string>> head = {
        {2, "2026"}, {3, "3"}, {4, "9"}, {5, "14"}, {6, "5"}, {7, "30"}, {9, "@@000456"}, {10, "ﾔﾏﾀﾞ"},
        {11, "2"}, {12, "3"}, {28, "52"}, {29, "158.5"}, {31, "51.2"}, {38, "X"}, {39, "b"}, {40, "1"},
        {61, "1973"}, {62, "11"}, {63, "2"}};
    for (const auto& [i, v] : head)
        header[i] = v;
    // Fills the record with values that tell their own field number: field 180 holds 83.0, from
    // 180 % 97 and 180 % 10. A parser that reads one field too far thus writes a visibly different
    // number. The list below then sets the fields whose form matters.
    std::vector<std::string> record(556);
    for (std::size_t i = 4; i < record.size(); ++i)
        record[i] = std::to_string(i % 97) + "." + std::to_string(i % 10);
    const std::vector<std::pair<std::size_t, std::string>> set = {
        {1, "0"}, {2, "1"}, {3, "1"}, {15, "2.85"}, {16, "3.10"}, {17, "91.9"}, {40, "2.80"}, {42, "@@95.2"},
        {61, "2.31"}, {63, "82.5"}, {110, "82.50"}, {173, "6.20"}, {174, "6.55"}, {175, "-------"}, {294, "58"},
        {341, "1"}, {342, "0"}, {382, "1"}, {384, "*******"}, {385, "0"}, {436, "------"}, {445, "2.10"}};
    for (const auto& [i, v] : set)
        record[i] = v;
    const auto join = [](const std::vector<std::string>& v) {
        std::string out;
        for (std::size_t i = 0; i < v.size(); ++i)
            out += (i ? "," : "") + v[i];
        return out;
    };
    // Every word starts as the end marker, so each curve put at its position ends by itself after
    // its last sample.
    std::vector<unsigned> words(36530, 65535);
    const auto put = [&](std::size_t at, std::initializer_list<unsigned> w) {
        for (unsigned x : w)
            words[at++] = x;
    };
    put(0, {100, 150, 130});
    put(9392, {500, 400, 300});
    put(13488, {2048, 1948, 2148});
    put(17584, {300, 310, 305});
    // The curve after the bronchodilator begins one word later than its region: the word at 18934
    // stays a marker here and is not drawn.
    put(18935, {200, 260});
    put(28326, {500, 400});
    put(28330, {1948});
    put(36518, {40, 42, 45});
    std::string wave;
    for (unsigned w : words)
        wave += Words({w});
    Road road;
    // The "@@" in header and record stand for filler bytes. They are turned into 0xFF only after
    // the conversion to code page 932, since a lone 0xFF is no character the UTF-8 source text
    // could carry through ToCp932.
    road.Run("2250", "HI-302",
             "open\ngo\n"
             "send 1,HI-302,10<ETX>\npause 600\n"
             "send " + Escaped(qz::ReplaceAll(qz::ToCp932(join(header)), "@@", "\xFF")) + "<ETX>\npause 600\n"
             "send " + Escaped(qz::ReplaceAll(qz::ToCp932(join(record)), "@@", "\xFF")) + "<ETX>\npause 600\n"
             "send " + Escaped(wave) + "\n"
             "closed 60000\n");
    EXPECT_NE(road.log.find("出力完了(Write) -- 2250-456-K01:"), std::string::npos) << road.log;
    ASSERT_EQ(road.results.size(), 1u) << road.log;
    ASSERT_EQ(road.sides.size(), 1u);
    const std::string report = road.sides.front().string();
    const std::string line = "20260309,140530,K01,456,2250,HI-302,000000,";
    const std::string tail = ",HVM," + report + ",,\r\n";
    std::string expected;
    // Fields holding only dashes or seven asterisks (175, 384 and 436) give no line here. The
    // untouched fields show their filler value, such as 83.0 for V75 from field 180. The 31 lines
    // are the count the import must find again.
    for (const char* item : {"2250010,VC,,,,,2.85,L", "2250020,Pred.VC,,,,,3.10,L", "2250030,%VC,,,,,91.9,%",
                             "2250040,FVC,,,,,2.80,L", "2250230,%FVC,,,,,95.2,%", "2250050,FEV1.0,,,,,2.31,L",
                             "2250060,FEV1.0%,,,,,82.5,%", "2250070,FEV1.0%G,,,,,82.50,%",
                             "2250090,PEFR,,,,,6.20,L/sec", "2250074,Pred.PEFR,,,,,6.55,L/sec",
                             "2250250,V75,,,,,83.0,L/s", "2250260,%V75,,,,,85.2,%", "2250280,V50,,,,,90.7,L/s",
                             "2250290,%V50,,,,,92.9,%", "2250310,V25,,,,,0.4,L/s", "2250320,%V25,,,,,2.6,%",
                             "2250340,V50/V25,,,,,14.8,L/s", "2250370,V25-Ht,,,,,42.6,L/s/m",
                             "2250380,%V25-Ht,,,,,44.8,%", "2250080,肺年齢,,,,,58,", "2250140,%VC(A),,,,,0,%",
                             "2250150,FVC(A),,,,,9.7,L", "2250160,FEV1.0(A),,,,,15.3,L",
                             "2250170,FEV1.0%(A),,,,,16.4,%", "2250180,FEV1.0%G(A),,,,,29.7,%",
                             "2250200,PEFR(A),,,,,47.5,L/s", "2250270,V75(A),,,,,49.7,L/s",
                             "2250300,V50(A),,,,,51.9,L/s", "2250330,V25(A),,,,,53.1,L/s",
                             "2250360,V50/V25(A),,,,,2.10,L/s", "2250390,V25-Ht(A),,,,,65.3,L/s/m"})
        expected += line + item + tail;
    EXPECT_EQ(qz::FromCp932(ReadBytes(road.results.front())), expected);
    const fs::path golden = qz::test::Fixture("parsers/hi302_report.csv");
    if (std::getenv("QZ_UPDATE_GOLDEN"))
        ASSERT_TRUE(qz::WriteFileAtomic(golden, ReadBytes(road.sides.front())));
    EXPECT_EQ(ReadBytes(road.sides.front()), ReadBytes(golden));
    EXPECT_EQ(road.Import("2250"), (std::vector<std::string>{"456", report, "31"}));
}

// A Discom-21 record on the road, with the item switch the site keeps in the data folder: only the
// items listed with flag "1", matched exactly, are written; the record's own entry key (field 103)
// goes into every line in place of the command line's.
TEST(SpirometerEndToEnd, Discom21RecordWithTheSitesItemSwitch)
{
    // A Discom-21 record over the serial line counts its fields from 1, with field 0 left empty;
    // 105 fields reach past the entry key in field 103.
    std::vector<std::string> fields(105);
    fields[1] = "20240501";
    fields[2] = "00123";
    fields[17] = "3.50";  // VC
    fields[19] = "<10";   // %VC
    fields[26] = "4.00";  // FVC, switched off
    fields[29] = "3.00";  // FEV1.0, only named in other letter case
    fields[76] = "2";     // 換気分類, code list A
    fields[103] = " K9 ";
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i)
        record += (i ? "," : "") + fields[i];
    Road road;
    road.dataFiles.emplace_back("QZ_OPTION1720.DAT",
                                qz::ToCp932("VC,1\r\n%VC, 1 \r\nFVC,0\r\nfev1.0,1\r\n換気分類,1\r\n"));
    road.Run("1720", "Discom-21", "open\ngo\nsend " + Escaped(record) + "<ETX>\nclosed 60000\n");
    EXPECT_NE(road.log.find("出力完了(Write) -- 1720-123-K9:"), std::string::npos) << road.log;
    ASSERT_EQ(road.results.size(), 1u) << road.log;
    const std::string head = "20240501,000000,K9,123,1720,Discom-21,000000,";
    // Three items pass the switch. The flag " 1 " counts as 1 although blanks stand around it,
    // "<10" is written with a full-width sign, and the code 2 becomes its text. No report belongs
    // to this device, so the path field is empty and the import returns an empty path.
    EXPECT_EQ(ReadBytes(road.results.front()),
              qz::ToCp932(head + "1720110,VC,,,,,3.50,,HVM,,,\r\n" + head + "1720130,%VC,,,,,＜10,,HVM,,,\r\n" + head +
                          "1720700,換気分類,,,,,閉塞性,,HVM,,,\r\n"));
    EXPECT_EQ(road.Import("1720"), (std::vector<std::string>{"123", "", "3"}));
}
} // namespace
