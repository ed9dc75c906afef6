// Where a reading refuses a record and where it does not, over every member whose reading passes
// records over or carries a value from one record to the next. A well-formed record the reading
// passes over by its own rule goes by without an error line, kept raw with a log line where nothing
// else keeps it; a date or time carried from one result to the next within a reception is carried,
// and so is nothing before the first record of its kind. A record cut so that it would take another
// sample's patient, date or sample number is refused: an error line of its own, and its results go
// over nowhere.
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/ResultColumns.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "capture/parsers/registry/ParserTable.h"
#include "capture3/parsers/Capture3Parsers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qz::parsers::test {
namespace {

// A record in a frame as the block files of ENQ-started receivers hold it.
std::string X(int n, const std::string& record) { return "\x02" + std::to_string(n % 8) + record + "\r\x03" "00"; }

enum class Feed {
    Blocks,  // block files 0..n, the last one's number the block count
    Records, // received records through the record list
    Text,    // one received text
};

struct Row {
    const char* code;
    const char* what;
    ParserRoutine routine; // null: the code's routine in Ostrel's table
    Feed feed;
    std::vector<std::string> pieces;
    std::vector<std::string> lines; // date:patient:value of each result line, in order
    int errors;                     // "ERROR:" lines
    bool kept;                      // something of the reception was kept raw (the slot keeps no log)
};

const std::string kMekOrder = "O|1||13" + std::string(19, '|') + "20261215093000";
const std::string kDxhWbc = "R|1|!!!WBC|6.3" + std::string(10, '|') + "20261215093045";

const Row kRows[] = {
    // A first patient or order record cut before the field it is read by has nothing before it to
    // keep: it is read, its results go over.
    {"2320", "a first patient record without its patient field", nullptr, Feed::Blocks,
     {"\x05", "H|\\^&", "P|1", "O|1||x^0042||||20240531091500", "R|1|^^^TnI|0.012|ug/L", "L|1", "\x04"},
     {"20240531::0.012"}, 0, false},
    {"2320", "a first order record without its date", nullptr, Feed::Blocks,
     {"\x05", "H|\\^&", "P|1||123", "O|1", "R|1|^^^TnI|0.012|ug/L", "L|1", "\x04"}, {":123:0.012"}, 0, false},
    {"2880", "a first patient record without its patient field", nullptr, Feed::Records,
     {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1"), Whole(3, "O|1|12345"), Whole(4, kDxhWbc), "\x04"},
     {"20261215:0:6.3"}, 0, false},
    {"2880", "a first order record without its sample field", nullptr, Feed::Records,
     {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1"), Whole(4, kDxhWbc), "\x04"},
     {"20261215:111:6.3"}, 0, false},
    {"1610", "a first patient record without its patient field", nullptr, Feed::Records,
     {"\x05", X(1, "H|\\^&"), X(2, "P|1"), X(3, "R|1|^^^1+300|98|mg/dL|||||||20261215102030"), X(4, "L|1"), "\x04"},
     {"20261215:0:98"}, 0, false},
    {"1610", "a first patient record without its patient field, nor its order", nullptr, Feed::Records,
     {"\x05", X(1, "H|\\^&"), X(2, "P|1"), X(3, "O|1"), X(4, "R|1|^^^1+300|98|mg/dL|||||||20261215102030"), X(5, "L|1"),
      "\x04"},
     {"20261215:0:98"}, 0, false},
    // A later one would keep the patient or date of the one before: refused with its results.
    {"1610", "a later patient record without its patient field, nor its order", nullptr, Feed::Records,
     {"\x05", X(1, "H|\\^&"), X(2, "P|1|111"), X(3, "O|1|41"), X(4, "R|1|^^^1+300|98|mg/dL|||||||20261215102030"),
      X(5, "P|2"), X(6, "O|1"), X(7, "R|1|^^^1+301|7|g/dL"), X(0, "L|1"), "\x04"},
     {"20261215:111:98"}, 1, true},
    {"2320", "a later patient record without its patient field", nullptr, Feed::Blocks,
     {"\x05", "H|\\^&", "P|1||123", "O|1||x^0042||||20240531091500", "R|1|^^^TnI|0.012|ug/L", "P|2",
      "O|1||x^0043||||20240531101500", "R|1|^^^CRP|77.7|mg/L", "L|1", "\x04"},
     {"20240531:123:0.012"}, 1, true},
    {"2880", "a later patient record without its patient field", nullptr, Feed::Records,
     {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|41"), Whole(4, kDxhWbc), Whole(5, "P|2"),
      Whole(6, "O|1|42"), Whole(7, "R|1|!!!WBC|7.7"), "\x04"},
     {"20261215:111:6.3"}, 1, true},
    {"2880", "a later order record without its sample field", nullptr, Feed::Records,
     {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|41"), Whole(4, kDxhWbc), Whole(5, "P|2||222"),
      Whole(6, "O|1"), Whole(7, "R|1|!!!WBC|7.7"), "\x04"},
     {"20261215:111:6.3"}, 1, true},
    // A result that writes no line takes nothing of the sample before it.
    {"2580", "a later patient's result without a value and without an order", nullptr, Feed::Records,
     {"\x05", Whole(1, "H|\\^&||||||||||P"), Whole(2, "P|1|||000111"), Whole(3, kMekOrder),
      Whole(4, "R|1|^^^WBC|6.3|10*3/uL^x|3.5-9.0|"), Whole(5, "P|2|||000222"), Whole(6, "R|1|^^^WBC||10*3/uL^x|3.5-9.0|"),
      "\x04"},
     {"20261215:111:6.3"}, 0, false},
    // A result without a date of its own takes the one before it in the reception.
    // An order record cut before its date keeps the date and time of the order before it.
    {"2320", "a later order record without its date", nullptr, Feed::Blocks,
     {"\x05", "H|\\^&", "P|1||123", "O|1||x^0042||||20240531091500", "R|1|^^^TnI|0.012|ug/L", "P|2||456", "O|1",
      "R|1|^^^CRP|77.7|mg/L", "L|1", "\x04"},
     {"20240531:123:0.012", "20240531:456:77.7"}, 0, false},
    {"1240", "a later order record without its date", nullptr, Feed::Blocks,
     {"\x05", "A7\x02" "1H|\\^&|||ABL800", "A7\x02" "2P|1||111", "A7\x02" "3O|1|12|||||20240105134512",
      "A7\x02" "4R|1|^^^pH|7.40", "A7\x02" "5P|2||222", "A7\x02" "6O|1|13", "A7\x02" "7R|1|^^^pH|7.77", "\x04"},
     {"20240105:111:7.40", "20240105:222:7.77"}, 0, false},
    {"1200", "a later order record without its date", nullptr, Feed::Blocks,
     {"", "\x05", "A7\x02" "1H|\\^&|||IRMA^A1234", "A7\x02" "2P|1||777", "A7\x02" "3O|1||101||||20261215093000",
      "A7\x02" "4R|1|^^^Glu|5.5|mmol/L", "A7\x02" "5P|2||888", "A7\x02" "6O|1||102", "A7\x02" "7R|1|^^^Glu|6.6|mmol/L",
      "\x04"},
     {"20261215:777:5.5", "20261215:888:6.6"}, 0, false},
    {"2350", "a later order record without its date", nullptr, Feed::Blocks,
     {"", "A7\x02" "1H|\\^&", "A7\x02" "2P|1|111", "A7\x02" "3O|1||||||20261215093000",
      "A7\x02" "4R|1|^^^Glu|7.40|mmol/L", "A7\x02" "5P|2|222", "A7\x02" "6O|1", "A7\x02" "7R|1|^^^Glu|7.77|mmol/L",
      "\x04"},
     {"20261215:111:7.40", "20261215:222:7.77"}, 0, false},
    {"2510", "a later sample's result without its date", nullptr, Feed::Records,
     {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|12|"),
      Whole(4, "R|1|^^^pH|7.400|||N|||||20240105134512"), Whole(5, "P|2||222"), Whole(6, "O|1|13|"),
      Whole(7, "R|1|^^^pH|7.77|||N"), "\x04"},
     {"20240105:111:7.400", "20240105:222:7.77"}, 0, false},
    {"2500", "a later patient's result without its timestamp", nullptr, Feed::Records,
     {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "R|1|^^^pH|7.1|||N||||||20261215093000"),
      Whole(4, "P|2||222"), Whole(5, "R|1|^^^pH|7.77|||N"), "\x04"},
     {"20261215:111:7.1", "20261215:222:7.77"}, 0, false},
    {"2030", "a later patient's result without an order of its own", nullptr, Feed::Blocks,
     {"\x05", "H|\\^&", "P|1|111", "O|1|x" + std::string(20, '|') + "20240531091500", "R|1|CKMB|5.0|ng/mL", "P|2|222",
      "R|1|MYO|77.7|ng/mL", "\x04"},
     {"20240531:111:5.0", "20240531:222:77.7"}, 0, false},
    {"2030", "a later patient's result with an order of sequence 2 only", nullptr, Feed::Blocks,
     {"\x05", "H|\\^&", "P|1|111", "O|1|x" + std::string(20, '|') + "20240531091500", "R|1|CKMB|5.0|ng/mL", "P|2|222",
      "O|2|y" + std::string(20, '|') + "20240601101500", "R|1|MYO|77.7|ng/mL", "\x04"},
     {"20240531:111:5.0", "20240531:222:77.7"}, 0, false},
    {"2320", "a later patient's result without an order of its own, no sample number held", nullptr, Feed::Blocks,
     {"\x05", "H|\\^&", "P|1||123", "O|1||x||||20240531091500", "R|1|^^^TnI|0.012|ug/L", "P|2||456",
      "R|1|^^^CRP|77.7|mg/L", "L|1", "\x04"},
     {"20240531:123:0.012", "20240531:456:77.7"}, 0, false},
    {"2580", "a later patient's result without an order of its own, no sample number held", nullptr, Feed::Records,
     {"\x05", Whole(1, "H|\\^&||||||||||P"), Whole(2, "P|1|||000111"), Whole(3, "O|1||" + std::string(19, '|') + "20261215093000"),
      Whole(4, "R|1|^^^WBC|6.3|10*3/uL^x|3.5-9.0|"), Whole(5, "P|2|||000222"), Whole(6, "R|1|^^^WBC|7.7|10*3/uL^x|3.5-9.0|"),
      "\x04"},
     {"20261215:111:6.3", "20261215:222:7.7"}, 0, false},
    {"1240", "a later patient's result without an order of its own, no sample number held", nullptr, Feed::Blocks,
     {"\x05", "A7\x02" "1H|\\^&|||ABL800", "A7\x02" "2P|1||111", "A7\x02" "3O|1||||||20261215093000",
      "A7\x02" "4R|1|^^^Glu|5.5|mmol/L", "A7\x02" "5P|2||222", "A7\x02" "6R|2|^^^Glu|7.7|mmol/L", "\x04"},
     {"20261215:111:5.5", "20261215:222:7.7"}, 0, false},
    {"1200", "a later patient's result without an order of its own, no sample number held", nullptr, Feed::Blocks,
     {"", "\x05", "A7\x02" "1H|\\^&|||IRMA^A1234", "A7\x02" "2P|1||777", "A7\x02" "3O|1||||||20261215093000",
      "A7\x02" "4R|1|^^^Glu|5.5|mmol/L", "A7\x02" "5P|2||888", "A7\x02" "6R|1|^^^Glu|6.6|mmol/L", "\x04"},
     {"20261215:777:5.5", "20261215:888:6.6"}, 0, false},
    {"2350", "a later patient's result without an order of its own", nullptr, Feed::Blocks,
     {"", "A7\x02" "1H|\\^&", "A7\x02" "2P|1|111", "A7\x02" "3O|1||||||20261215093000",
      "A7\x02" "4R|1|^^^Glu|7.40|mmol/L", "A7\x02" "5P|2|222", "A7\x02" "6R|1|^^^Glu|7.77|mmol/L", "\x04"},
     {"20261215:111:7.40", "20261215:222:7.77"}, 0, false},
    {"1090", "a later order's result without a first result of its own", nullptr, Feed::Blocks,
     {"\x05", "\x02" "1H|\\^&", "O|1|111", "R|1|^^^PH|6.5|pH|||||||20261216141523", "O|2|222", "R|2|^^^PH|7.7|pH||",
      "L|1", "\x04"},
     {"20261216:111:6.5", "20261216:222:7.7"}, 0, false},
    {"1090", "a later message's result without a first result of its own, neither with an order", nullptr,
     Feed::Blocks,
     {"\x05", "\x02" "1H|\\^&", "R|1|^^^PH|6.5|pH|||||||20261216141523", "L|1", "H|\\^&", "R|2|^^^GLU|^100|^mg/dL||",
      "L|1", "\x04"},
     {"20261216::6.5", "20261216::100"}, 0, false},
    {"2730", "a later order's result without its date", nullptr, Feed::Records,
     {"\x05", X(1, "H|\\^&"), X(2, "O|1|111|1"), X(3, "R|1|^^^Osm|285|mOsm/kg||N|||||20240305101530"),
      X(4, "O|2|222|2"), X(5, "R|1|^^^Osm|777|mOsm/kg||N"), "\x04"},
     {"20240305:111:285", "20240305:222:777"}, 0, false},
    {"2410", "a later message without its date and time", nullptr, Feed::Blocks,
     {"\x05", "\x02" "1H|\\^&|||SF-5510|", "Y|1|", "Z|1|S_DATE^ 2026-12-15", "Z|2|S_TIME^09:05", "Z|6|PID^0012-34^x",
      "Y|4|", "Z|3|N^FluA", "Z|5|R^-", "\x04", "\x05", "\x02" "1H|\\^&|||SF-5510|", "Y|1|", "Z|6|PID^5678^x", "Y|4|",
      "Z|3|N^FluB", "Z|5|R^+", "\x04"},
     {"20261215:1234:-", "20261215:5678:+"}, 0, false},
    // Two measurements within the quiet time, the second with its own ID but no "DA" or "TI" (or
    // neither): the keys set the date and time of the lines written after them.
    {"1430", "a later measurement without its date and time", nullptr, Feed::Text,
     {"{0,16,~0,1,MO,\"DC-320\",ID,\"0001\",DA,\"15/01/20\",TI,\"18:41\",Wk,60.5,FW,20.1,CS,4A"
      "{0,16,~0,1,MO,\"DC-320\",ID,\"0002\",Wk,71.0,CS,5B"},
     {"20150120:1:60.5", "20150120:1:20.1", "20150120:2:71.0"}, 0, false},
    {"2090", "a later measurement without its date", nullptr, Feed::Text,
     {"{0,16,~0,1,MO,\"DC-430\",ID,\"0001\",DA,\"15/01/20\",TI,\"18:41\",Wk,60.5,CS,4A"
      "{0,16,~0,1,MO,\"DC-430\",ID,\"0002\",TI,\"18:42\",Wk,71.0,CS,5B"},
     {"20150120:1:60.5", "20150120:2:71.0"}, 0, false},
    {"2520", "a later measurement without its time", nullptr, Feed::Text,
     {"{0,16,~0,1,MO,\"DC-217A\",ID,\"0001\",DA,\"15/01/20\",TI,\"18:41\",Wk,60.5,CS,4A"
      "{0,16,~0,1,MO,\"DC-217A\",ID,\"0002\",DA,\"15/01/21\",Wk,71.0,CS,5B"},
     {"20150120:1:60.5", "20150121:2:71.0"}, 0, false},
    // The date is the reception's, set by the first result that carries one; not the clock.
    {"1960", "a later patient's result without its start and completion dates", nullptr, Feed::Blocks,
     {"\x05", "\x02" "1H|\\^&", "\x02" "2P|1|111", "\x02" "3R|1|^^^1+029+1|12.5|ng/mL||^4^|||||20240531103000|20240531104500",
      "\x02" "4P|2|789", "\x02" "5R|1|^^^1+061+1|7.7|u||N||||||", "\x02" "6L|1", "\x04"},
     {"20240531:111:12.5", "20240531:789:7.7"}, 0, false},
    {"2450", "a later patient's result without its time", qz::capture3::YumizenH630Edit, Feed::Blocks,
     {"\x05", "\x02" "1H|\\^&|||H630|||||||P|LIS2-A2|20261216", "\x02" "2P|1||00-12-3",
      "\x02" "3R|1|^^^WBC|6.4|x||H||||||20261216101010", "\x02" "4P|2||00-45-6", "\x02" "5R|1|^^^RBC|4.5|x||||",
      "\x02" "6L|1|N", "\x04"},
     {"20261216:123:6.4", "20261216:456:4.5"}, 0, false},
    {"2360", "a later patient's result without its analysis time", qz::capture3::BiOLiS30iEdit, Feed::Blocks,
     {"", "\x0bMSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5\rPID|1||00123^^^^MR\r"
          "OBX|1|NM|12^CRE|1|0.82|mg/dL||H||||||20261216081500\rPID|2||456^^^^MR\rOBX|1|NM|12^CRE|1|1.10|mg/dL||L\r\x1c"},
     {"20261216:123:0.82", "20261216:456:1.10"}, 0, false},
    // One that brings its own keeps it.
    {"2360", "a later patient's result with an analysis time of its own", qz::capture3::BiOLiS30iEdit, Feed::Blocks,
     {"", "\x0bMSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5\rPID|1||00123^^^^MR\r"
          "OBX|1|NM|12^CRE|1|0.82|mg/dL||H||||||20261216081500\rPID|2||456^^^^MR\r"
          "OBX|1|NM|12^CRE|1|1.10|mg/dL||L||||||20261217091000\rOBX|2|NM|3^ALT|1|25|U/L\r\x1c"},
     {"20261216:123:0.82", "20261217:456:1.10", "20261217:456:25"}, 0, false},
    // A record whose reading would fail (a header line without its content, a test field of too few
    // components, a sample record short of its date) is refused alone, beside the good results.
    {"0601", "a later sample's date line without its content", nullptr, Feed::Records,
     {"q 15/07/31 09h05mn42s", "s 123", "u 0045", "!   6.5 H", "q", "s 124", "!   7.7 H"}, {"20150731:45:6.5"}, 1, true},
    {"3000", "a result whose test field has three components", nullptr, Feed::Records,
     {"\x05", X(1, "H|\\^&"), X(2, "P|1|111"), X(3, "O|1|12" + std::string(20, '|') + "20261215093000"),
      X(4, "R|1|^^^101/2|5.5|mg/dL"), X(5, "R|2|^^|7.7|mg/dL"), X(6, "L|1"), "\x04"},
     {"20261215:111:5.5"}, 1, true},
    {"2910", "a result whose test field has three components", nullptr, Feed::Records,
     {"\x05", X(1, "H|\\^&"), X(2, "P|1"), X(3, "O|1|00123^|0014"), X(4, "R|1|^^^ValueHbA1c|9.0|%||||F|||202003121103"),
      X(5, "R|2|^^ValueHbA1c|7.7|%"), X(6, "L|1"), "\x04"},
     {"20200312:123:9.0"}, 1, true},
    {"2460", "a result whose range has three components", nullptr, Feed::Blocks,
     {"\x05", "H|\\^&", "O|1|000123|42", "R|1|^^^UA^CH10|5.5|mg/dL|^^3.5^7.0|N|||||202405310905",
      "R|2|^^^GLU|98|mg/dL|^^70|N|||||202405310905", "\x04"},
     {"20240531:123:5.5"}, 1, true},
    {"2810", "a sample record of seven fields", nullptr, Feed::Records,
     {"\x05", Lumipulse(1, "12", "00123", "5.60"), "\x02" "2D|1|N|13|||00456", "\x04"}, {"20240531:123:12345", "20240531:123:5.60"}, 1, true},
    {"1240", "a result whose test field has no components", nullptr, Feed::Blocks,
     {"\x05", "A7\x02" "1H|\\^&|||ABL800", "A7\x02" "2P|1||111", "A7\x02" "3O|1||101||||20261215093000",
      "A7\x02" "4R|1|^^^Glu|5.5|mmol/L", "A7\x02" "5R|2|Lac|1.1|mmol/L", "\x04"},
     {"20261215:111:5.5"}, 1, true},
    // A segment the reading passes over gives no line and no error line; its bytes are kept.
    {"2970", "a result segment that ends before its value", qz::capture3::ImmunoReader2_TCPEdit, Feed::Text,
     {"MSH|^~\\&|AG2||||20261216103000||ORU^R01\rOBR|1|12345\rOBX|1|ST|1^FluA||+\rOBX|2|ST|2^FluB\r"
      "OBX|3|ST|3^Adeno||-\r"},
     {"20261216:12345:陽性(増感前)", "20261216:12345:陰性(増感前)"}, 0, true},
    {"2360", "a result segment with a value and no test name", qz::capture3::BiOLiS30iEdit, Feed::Blocks,
     {"", "\x0bMSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5\rPID|1||00123^^^^MR\r"
          "OBX|1|NM|12|1|0.82|mg/dL||H||||||20261216081500\rOBX|2|NM|3^ALT|1|25|U/L\r\x1c"},
     {"20261216:123:25"}, 0, true},
    {"2660", "a record of fewer than twelve fields", nullptr, Feed::Records, {"x,2026/12/15,09:30"}, {}, 0, true},
    // A result message without its value line gives its one line with an empty value.
    {"1101", "a result message without its value line", qz::capture3::LT130_TCPEdit, Feed::Text,
     {"p RESULT\rq 26/12/16 09h30m05n\ru 00123\rs 12\r"}, {"20261216:123:"}, 0, false},
};

TEST(RefusalLine, OnlyARecordThatWouldTakeAnotherSamplesValuesIsRefused)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        Harness h(row.code);
        ParserRoutine routine = row.routine;
        if (!routine) {
            const ParserEntry* entry = FindParser(row.code);
            ASSERT_NE(entry, nullptr);
            routine = entry->run;
        }
        if (row.feed == Feed::Blocks) {
            // Block files as the receivers write them: CP932, each line ended by CR LF.
            const std::filesystem::path folder = std::filesystem::path(h.ctx.baseFolder) / ("c" + std::string(row.code));
            std::filesystem::create_directories(folder);
            for (std::size_t n = 0; n < row.pieces.size(); ++n)
                if (!row.pieces[n].empty())
                    ASSERT_TRUE(qz::WriteFileAtomic(folder / ("c" + std::string(row.code) + "_" + std::to_string(n) + ".txt"),
                                                    qz::ToCp932(row.pieces[n] + "\r\n")));
            ParseInput input;
            input.blockCount = static_cast<int>(row.pieces.size()) - 1;
            input.folder = folder;
            h.RunInput(routine, input);
        } else if (row.feed == Feed::Records) {
            ParseInput input;
            for (const std::string& record : row.pieces)
                AddCheckedRecord(input, record);
            h.RunInput(routine, input);
        } else {
            h.Run(routine, row.pieces);
        }
        std::vector<std::string> lines;
        int errors = 0;
        for (const std::string& line : h.AllLines()) {
            if (line.rfind("ERROR:", 0) == 0) {
                ++errors;
                continue;
            }
            const std::vector<std::string> f = qz::Split(line, ',');
            lines.push_back(f[0] + ":" + f[3] + ":" + f[13]);
        }
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(errors, row.errors);
        EXPECT_EQ(!h.RawCopyNames().empty(), row.kept);
    }
}

} // namespace
} // namespace qz::parsers::test
