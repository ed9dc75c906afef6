// A record that cannot be read takes what hangs on it: every ASTM parser of Ostrel fed two samples
// whose second patient (then second order) record holds a byte that is not Shift_JIS. Through the
// main program's real import, the first sample is stored whole under its patient, nothing of the
// second goes over anywhere (it is kept raw), and the refusal hands over an error file of its own.
#include "tests/capture/parsers/HandOverScan.h"
#include "tests/capture/parsers/ImportRoad.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/ResultColumns.h"

#include "capture/parsers/registry/ParserTable.h"
#include "capture/common/RecordGate.h"
#include "base/foundation/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qz::parsers::test {
namespace {

// A lead byte without its second byte: no character of Shift_JIS.
const std::string kBad = "\x81\x20";

// A record in a frame as the block files of ENQ-started receivers hold it.
std::string X(int n, const std::string& record) { return "\x02" + std::to_string(n % 8) + record + "\r\x03" "00"; }
// An OPTICCA block: the receiver's prefix, STX, frame number and the record.
std::string Opt(int n, const std::string& record) { return "A7\x02" + std::to_string(n % 8) + record; }

const std::string kGlu = "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612151020";

struct Row {
    const char* code;
    const char* what;
    std::vector<std::string> pieces; // block files 0..n (their bytes), or received records
    bool blocks;
    std::vector<std::string> stored; // "patient:value"
    const char* second;              // the refused sample's patient: nowhere in a result file
};

const Row kRows[] = {
    {"0700", "the second message's order", {"\x05", "H|\\^&|||SD-9810", "O|1|000111|1", kGlu, "L|1", "H|\\^&|||SD-9810",
      "O|1|000222|2|" + kBad, "R|1|^^^TP^Stat2|7.0|g/dL|^^6^8|N|||||202612151030", "L|1", "\x04"}, true, {"111:98"}, "222"},
    // A record cut short: its results go nowhere, neither under the patient before nor under "0".
    {"0700", "the second message's order without its sample number", {"\x05", "H|\\^&|||SD-9810", "O|1|000111|1", kGlu,
      "L|1", "H|\\^&|||SD-9810", "O|1|000222", "R|1|^^^TP^Stat2|7.0|g/dL|^^6^8|N|||||202612151030", "L|1", "\x04"},
     true, {"111:98"}, "7.0"},
    {"1440", "the second order without its specimen ID", {"\x05", X(1, "H|\\^&|||PENTRA|||||||P||20261215101112"),
      X(2, "P|1"), X(3, "O|1|111"), X(4, "R|1|^^^WBC|6.5"), X(5, "O|2"), X(6, "R|1|^^^WBC|7.0"), X(7, "O|3|333"),
      X(0, "R|1|^^^RBC|4.50"), "\x04"}, true, {"111:6.5", "333:4.50"}, "7.0"},
    {"1440", "the second message's header without its date", {"\x05", X(1, "H|\\^&|||PENTRA|||||||P||20261215101112"),
      X(2, "P|1"), X(3, "O|1|111"), X(4, "R|1|^^^WBC|6.5"), X(5, "L|1"), X(6, "H|\\^&|||PENTRA"), X(7, "P|1"),
      X(0, "O|1|222"), X(1, "R|1|^^^WBC|7.0"), X(2, "L|1"), "\x04"}, true, {"111:6.5"}, "222"},
    {"1730", "the second order", {"\x05", X(1, "H|\\^&"), X(2, "O|1|111|12|||20261215101010"),
      X(3, "R|1|^^^1^1|1.50|uIU/mL||N"), X(4, "O|2|222|13|" + kBad + "||20261215111111"), X(5, "R|1|^^^125|0.5|ng/dL||N"),
      "\x04"}, true, {"111:1.50"}, "222"},
    {"1440", "the second of three orders", {"\x05", X(1, "H|\\^&|||PENTRA|||||||P||20261215101112"), X(2, "P|1"),
      X(3, "O|1|111"), X(4, "R|1|^^^WBC|6.5"), X(5, "O|2|222|" + kBad), X(6, "R|1|^^^WBC|7.0"), X(7, "O|3|333"),
      X(0, "R|1|^^^RBC|4.50"), "\x04"}, true, {"111:6.5", "333:4.50"}, "222"},
    {"1220", "the second order", {"\x05", "H|\\^&", "P|1", "O|1|111|15",
      "R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|N|||||202612151020", "O|2|222|16|" + kBad,
      "R|1|^^^CRP|0.10|mg/dL|^^^0.0^0.3|N|||||202612151030", "L|1", "\x04"}, true, {"111:5.60"}, "222"},
    {"0860", "the second patient", {"", Opt(1, "H|\\^&|||OPTI^CCA-1"), Opt(2, "P|1||000111"),
      Opt(3, "R|1|^^^pH^^^|7.401" + std::string(9, '|') + "20261215093000"), Opt(4, "P|2||000222|" + kBad),
      Opt(5, "R|1|^^^Na|140|mmol/L"), "\x04"}, true, {"111:7.401"}, "222"},
    // Records as the record receivers hand them over, through the shared record list.
    {"1610", "the second patient", {"\x05", X(1, "H|\\^&"), X(2, "P|1|111"),
      X(3, "R|1|^^^1+300|98|mg/dL||^0|||||20261215102030"), X(4, "P|2|222|" + kBad), X(5, "R|1|^^^1+504|7.0|g/dL||^0"),
      "\x04"}, false, {"111:98"}, "222"},
    {"2880", "the second patient", {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|41"),
      Whole(4, "R|1|!!!WBC|6.3" + std::string(10, '|') + "20261215093045"), Whole(5, "R|2|!!!RBC|4.5"),
      Whole(6, "P|2||222|" + kBad), Whole(7, "O|1|42"), Whole(0, "R|1|!!!WBC|7.1"), "\x04"}, false,
     {"111:6.3", "111:4.5"}, "222"},
    {"2880", "the second order", {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|41"),
      Whole(4, "R|1|!!!WBC|6.3" + std::string(10, '|') + "20261215093045"), Whole(5, "R|2|!!!RBC|4.5"),
      Whole(6, "P|2||222"), Whole(7, "O|1|42|" + kBad), Whole(0, "R|1|!!!WBC|7.1"), "\x04"}, false,
     {"111:6.3", "111:4.5"}, "222"},
    {"2510", "the second patient", {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|12|"),
      Whole(4, "R|1|^^^pH|7.400" + std::string(8, '|') + "20240105134512"), Whole(5, "P|2||222|" + kBad),
      Whole(6, "O|1|13|"), Whole(7, "R|1|^^^pO2|9.1"), "\x04"}, false, {"111:7.400"}, "222"},
    {"2500", "the second patient", {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"),
      Whole(3, "R|1|^^^pH|7.1|||N||||||20261215093000"), Whole(4, "P|2||222|" + kBad),
      Whole(5, "R|1|^^^pH|7.2|||N||||||20261215094000"), "\x04"}, false, {"111:7.1"}, "222"},
    // A printed report whose patient line is refused: none of its results goes over.
    {"1780", "the report's patient line", {" 26/03/05          12:25 AM", Record().At(1, "PATIENT #:").At(12, "4" + kBad + "2").str(),
      "....", Record().At(1, "LD").At(7, "6.1").At(13, "3.3-5.5").At(23, "U/L").str()}, true, {}, "6.1"},
    // One sample a message, its measurement data and items in sections: a refused record of it
    // takes its items, neither under no patient nor under the name of the item before.
    {"1180", "the sample's patient datum", {"", "\x05", X(1, "X|1|INTERNAL_INFO|"), X(2, "Y|1|MEAS_INFO|"),
      X(3, "Z|1|S_DATE^2026-12-15|"), X(4, "Z|2|ID^0012" + kBad + "3|"), X(5, "Y|2|ITEM_INFO|"),
      X(6, "Z|1|ITEM_NAME^ITEM01-A|"), X(7, "Z|2|RSLT^7.7|"), "\x04"}, true, {}, "7.7"},
    {"1180", "the second item's section", {"", "\x05", X(1, "X|1|INTERNAL_INFO|"), X(2, "Y|1|MEAS_INFO|"),
      X(3, "Z|1|ID^00123|"), X(4, "Y|2|ITEM_INFO|"), X(5, "Z|1|ITEM_NAME^ITEM01-A|"), X(6, "Z|2|RSLT^0.3|"),
      X(7, "Y|3|ITEM_INFO|" + kBad), X(0, "Z|1|ITEM_NAME^ITEM16-B|"), X(1, "Z|2|RSLT^8.8|"), "\x04"}, true, {}, "8.8"},
    // The only patient refused: its result goes under no patient at all.
    {"2500", "the only patient", {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||333|" + kBad),
      Whole(3, "R|1|^^^pH|7.2|||N||||||20261215094000"), "\x04"}, false, {}, "7.2"},
    // A later order record cut before the field that names its sample's number: its results go
    // over under no number of the order before.
    {"1240", "the second order without its specimen ID", {"\x05", Opt(1, "H|\\^&|||ABL800"), Opt(2, "P|1||111"),
      Opt(3, "O|1|12|||||20240105134512"), Opt(4, "R|1|^^^pH|7.40"), Opt(5, "P|2||222"), Opt(6, "O|1"),
      Opt(7, "R|1|^^^pH|7.77"), "\x04"}, true, {"111:7.40"}, "7.77"},
    {"1200", "the second order without its specimen ID", {"", "\x05", Opt(1, "H|\\^&|||IRMA^A1234"), Opt(2, "P|1||777"),
      Opt(3, "O|1||101||||20261215093000"), Opt(4, "R|1|^^^Glu|5.5|mmol/L"), Opt(5, "P|2||888"), Opt(6, "O|1|"),
      Opt(7, "R|1|^^^Glu|6.6|mmol/L"), "\x04"}, true, {"777:5.5"}, "6.6"},
    // A later patient record cut before its patient field, with no order record to name it.
    {"1960", "the second patient without its patient field", {"\x05", "\x02" "1H|\\^&", "\x02" "2P|1|111",
      "\x02" "3R|1|^^^1+029+1|12.5|ng/mL||^4^|||||20240531103000|20240531104500", "\x02" "4P|2",
      "\x02" "5R|1|^^^1+061+1|7.7|u||N|||||20240601000000|20240601000000", "\x02" "6L|1", "\x04"}, true,
     {"111:12.5"}, "7.7"},
    // A later message without the datum naming its patient: its tests go over under no patient
    // of the message before.
    {"2410", "the second message without its patient datum", {"\x05", "\x02" "1H|\\^&|||SF-5510|", "Y|1|",
      "Z|1|S_DATE^ 2026-12-15", "Z|2|S_TIME^09:05", "Z|6|PID^111^x", "Y|4|", "Z|3|N^FluA", "Z|5|R^-", "\x04", "\x05",
      "\x02" "1H|\\^&|||SF-5510|", "Y|1|", "Z|1|S_DATE^ 2026-12-15", "Z|2|S_TIME^10:05", "Y|4|", "Z|3|N^FluB",
      "Z|5|R^+", "\x04"}, true, {"111:-"}, "FluB"},
    // A datum cut short (no datum field, no "^"): a test's datum takes the test, a datum of the
    // measurement data or a section head without its number the whole message.
    {"2410", "the first message's patient datum without its components", {"\x05", "\x02" "1H|\\^&|||SF-5510|", "Y|1|",
      "Z|1|S_DATE^ 2026-12-15", "Z|2|S_TIME^09:05", "Z|6|PID0111", "Y|4|", "Z|3|N^FluA", "Z|5|R^7.7", "\x04", "\x05",
      "\x02" "1H|\\^&|||SF-5510|", "Y|1|", "Z|6|PID^222^x", "Y|4|", "Z|3|N^FluB", "Z|5|R^+", "\x04"}, true,
     {"222:+"}, "7.7"},
    {"2410", "a test's result datum without its components", {"\x05", "\x02" "1H|\\^&|||SF-5510|", "Y|1|",
      "Z|1|S_DATE^ 2026-12-15", "Z|2|S_TIME^09:05", "Z|6|PID^111^x", "Y|4|", "Z|3|N^FluA", "Z|5|R^-", "Y|5|",
      "Z|3|N^FluB", "Z|5|+", "\x04"}, true, {"111:-"}, "FluB"},
    {"2410", "a test's name datum without its datum field", {"\x05", "\x02" "1H|\\^&|||SF-5510|", "Y|1|",
      "Z|1|S_DATE^ 2026-12-15", "Z|6|PID^111^x", "Y|4|", "Z|3|N^FluA", "Z|5|R^-", "Z|3", "Z|5|R^7.7", "\x04"}, true, {"111:-"}, "7.7"},
    {"2410", "a datum without its number", {"\x05", "\x02" "1H|\\^&|||SF-5510|", "Y|1|", "Z|1|S_DATE^ 2026-12-15", "Z|6|PID^111^x", "Y|4|",
      "Z|3|N^FluA", "Z|5|R^-", "Y|5|", "Z", "Z|5|R^7.7", "Y|6|", "Z|3|N^Adeno", "Z|5|R^+", "\x04"}, true,
     {"111:+"}, "7.7"},
    // A result datum belongs to the newest test, named in an earlier section too.
    {"2410", "a result datum without its components in a section that named no test", {"\x05", "\x02" "1H|\\^&|||SF-5510|",
      "Y|1|", "Z|1|S_DATE^ 2026-12-15", "Z|6|PID^111^x", "Y|4|", "Z|3|N^FluA", "Z|5|R^-", "Y|5|", "Z|5|R", "Y|6|",
      "Z|3|N^Adeno", "Z|5|R^+", "\x04"}, true, {"111:+"}, "FluA"},
    {"2410", "the second message's section head without its number", {"\x05", "\x02" "1H|\\^&|||SF-5510|", "Y|1|",
      "Z|1|S_DATE^ 2026-12-15", "Z|6|PID^111^x", "Y|4|", "Z|3|N^FluA", "Z|5|R^-", "\x04", "\x05", "\x02" "1H|\\^&|||SF-5510|", "Y",
      "Z|6|PID^222^x", "Y|4|", "Z|3|N^FluB", "Z|5|R^+", "\x04"}, true, {"111:-"}, "222"},
    // A later patient record that no order record of its own follows: its results take neither
    // the sample number nor the date of the order before.
    {"1240", "the second patient without an order", {"\x05", Opt(1, "H|\\^&|||ABL800"), Opt(2, "P|1||111"),
      Opt(3, "O|1|12|||||20240105134512"), Opt(4, "R|1|^^^pH|7.40"), Opt(5, "P|2||222"),
      Opt(6, "R|1|^^^pH|7.77||||||||20240105140000"), "\x04"}, true, {"111:7.40"}, "7.77"},
    {"1200", "the second patient without an order", {"", "\x05", Opt(1, "H|\\^&|||IRMA^A1234"), Opt(2, "P|1||777"),
      Opt(3, "O|1||101||||20261215093000"), Opt(4, "R|1|^^^Glu|5.5|mmol/L"), Opt(5, "P|2||888"),
      Opt(6, "R|1|^^^Glu|6.6|mmol/L"), "\x04"}, true, {"777:5.5"}, "6.6"},
    {"2510", "the second patient without an order", {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"),
      Whole(3, "O|1|12|"), Whole(4, "R|1|^^^pH|7.400|||N|||||20240105134512"), Whole(5, "P|2||222"),
      Whole(6, "R|1|^^^pH|7.77|||N|||||20240105140000"), "\x04"}, false, {"111:7.400"}, "7.77"},
    {"2580", "the second patient without an order", {"\x05", Whole(1, "H|\\^&||||||||||P"), Whole(2, "P|1|||000111"),
      Whole(3, "O|1||13" + std::string(19, '|') + "20261215093000"), Whole(4, "R|1|^^^WBC|6.3|10*3/uL^x|3.5-9.0|"),
      Whole(5, "P|2|||000222"), Whole(6, "R|1|^^^WBC|7.7|10*3/uL^x|3.5-9.0|"), "\x04"}, false, {"111:6.3"}, "7.7"},
    {"1370", "the second patient without an order", {"\x05", "H|\\^&|||CHM-4100^01^A^123", "P|1|||00123^",
      "O|1|12^1" + std::string(20, '|') + "20261215102030", "R|1|^^^CRP|1.5|mg/dL^x|0.00-0.30|H", "P|2|||00456^",
      "R|1|^^^CRP|7.7|mg/dL^x|0.00-0.30|H", "L|1", "\x04"}, true, {"123:1.5"}, "7.7"},
    {"2880", "the second patient without an order", {"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|41"),
      Whole(4, "R|1|!!!WBC|6.3" + std::string(10, '|') + "20261215093045"), Whole(5, "P|2||222"),
      Whole(6, "R|1|!!!WBC|7.7"), "\x04"}, false, {"111:6.3"}, "7.7"},
    {"2320", "the second patient without an order", {"\x05", "H|\\^&", "P|1||123", "O|1||x^0042||||20240531091500",
      "R|1|^^^TnI|0.012|ug/L", "P|2||456", "R|1|^^^CRP|77.7|mg/L", "\x04"}, true, {"123:0.012"}, "77.7"},
    // A later message without an order: its results take not the specimen of the sample before.
    {"1090", "the second message without an order", {"\x05", "\x02" "1H|\\^&", "O|1|111",
      "R|1|^^^PH|6.5|pH|||||||20261216141523", "L|1", "H|\\^&", "R|1|^^^PH|7.7|pH|||||||20261216151523", "L|1"},
     true, {"111:6.5"}, "7.7"},
    // Two measurements in one text, the second without its ID: it takes not the first's patient.
    {"1430", "the second measurement without its ID", {"{0,16,~0,1,MO,\"DC-320\",ID,\"0001\",DA,\"15/01/20\","
      "TI,\"18:41\",Wk,60.5,CS,4A{0,16,~0,1,MO,\"DC-320\",DA,\"15/01/20\",TI,\"18:42\",Wk,71.0,FW,20.1,CS,5B"},
     false, {"1:60.5"}, "71.0"},
    // Its ID after its first item: that item would take the first's patient; the lines after the
    // ID are its own patient's.
    {"1430", "the second measurement's ID after its first item", {"{0,16,~0,1,MO,\"DC-320\",ID,\"0001\","
      "DA,\"15/01/20\",TI,\"18:41\",Wk,60.5,CS,4A{0,16,~0,1,MO,\"DC-320\",Wk,71.0,ID,\"0002\",FW,20.1,CS,5B"},
     false, {"1:60.5", "2:20.1"}, "71.0"},
    {"2090", "the second measurement without its ID", {"{0,16,~0,1,MO,\"DC-430\",ID,\"0001\",DA,\"15/01/20\","
      "TI,\"18:41\",Wk,60.5,CS,4A{0,16,~0,1,MO,\"DC-430\",DA,\"15/01/20\",TI,\"18:42\",Wk,71.0,CS,5B"},
     false, {"1:60.5"}, "71.0"},
    {"2520", "the second measurement without its ID", {"{0,16,~0,1,MO,\"DC-217A\",ID,\"0001\",DA,\"15/01/20\","
      "TI,\"18:41\",Wk,60.5,CS,4A{0,16,~0,1,MO,\"DC-217A\",DA,\"15/01/20\",Wk,71.0,CS,5B"},
     false, {"1:60.5"}, "71.0"},
    {"2910", "the second order without its sample number", {"\x05",
      "\x02" "1H|\\^&|||CE-8810^00123^V01.05|||||||P|1|202003121103\r\x03" "A1", "\x02" "2P|1",
      "\x02" "3O|1|111^|0014|^^^HbA1c|R", "\x02" "4R|1|^^^ValueHbA1c|9.0|%||||F|||202003121103\r\x03" "B2",
      "\x02" "5O|2|222", "\x02" "6R|1|^^^ValueHbA1c|7.7|%||||F|||202003121110", "\x04"}, false, {"111:9.0"}, "7.7"},
};

TEST(RefusedRecords, ARefusedPatientOrOrderTakesItsResultsAndTheSampleBesideGoesOver)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        Harness h(row.code);
        if (row.blocks) {
            std::vector<std::string> blocks = row.pieces;
            for (std::string& b : blocks)
                if (!b.empty())
                    b += "\r\n";
            h.RunBlockBytes(blocks, static_cast<int>(blocks.size()) - 1);
        } else {
            ParseInput input;
            for (const std::string& record : row.pieces)
                AddCheckedRecord(input, record);
            const ParserEntry* entry = FindParser(row.code);
            ASSERT_NE(entry, nullptr);
            h.RunInput(entry->run, input);
        }
        EXPECT_TRUE(qz::test::RefusedAndGone(h.HandOverFolder(), row.second));
        std::vector<std::string> expected = row.stored;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(qz::test::ImportedItems(h.ctx.baseFolder, h.HandOverFolder(), row.code,
                                          {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
                  expected);
    }
}

// More members, each with its first sample alone beside: the first sample of the two is stored as
// it is when it comes alone, and nothing of the refused second goes over.
struct Pair {
    const char* code;
    const char* what;
    std::vector<std::string> first;  // the header and the first sample
    std::vector<std::string> second; // the second sample, one record of it refused
    std::vector<std::string> tail;   // what ends the reception
    bool blocks;
    const char* refused;             // a text of the second sample only
};

std::vector<std::string> Joined(std::initializer_list<const std::vector<std::string>*> parts)
{
    std::vector<std::string> out;
    for (const auto* part : parts)
        out.insert(out.end(), part->begin(), part->end());
    return out;
}

const std::string kXsHeader = "H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97";
const std::string k20(20, '|');

// A UF-1000i sample header ("DS44") and an entry record of one particle count.
std::string Ds44(const std::string& id)
{
    return Record(146).At(1, "\x02").At(2, "DS44").At(49, "U").At(50, "20261215").At(58, "101500").At(72, id).str();
}
std::string Dp44(const std::string& count)
{
    return Record(62).At(1, "\x02").At(2, "DP44").At(49, "0").At(51, "0201").At(55, count).str();
}
// An XN-350 sample text ("D1U") and its result text ("D2U") with a WBC value.
std::string D1u(const std::string& sample, const std::string& id)
{
    return Record(95).At(1, "\x02" "D1U").At(21, sample).At(34, id).At(56, "20261215").At(64, "1030").str();
}
std::string D2u(const std::string& wbc)
{
    return Record(250).At(1, "\x02" "D2U").At(56, wbc).str();
}

const std::string kDca = "H|\\^&|||DCA Vantage";
std::string Dca(const std::string& value) { return "R|1|^^^HbA1c|" + value + "|%||N|||||20261215101010"; }
const std::string kA1c = "H|\\^&|||A1c|||||||P|1|20261215101010";
std::string A1c(const std::string& value) { return "R|1|^^^^HbA1c%|" + value + "|%||N"; }
std::string Crp(const std::string& value) { return "R|1|^^^CRP|" + value + "|mg/dL|^^^0.0^0.3|N|||||202612151020"; }
const std::string k19(19, '|');
const Pair kPairs[] = {
    {"1190", "the second patient", {"", X(1, kXsHeader), X(2, "P|1|||0012-34|^Jim"),
      X(3, "O|1||^^  000042^B|^^^^WBC|||||||N"), X(4, "R|1|^^^^WBC^1|6.50|10*3/uL||H||||||20261215103000")},
     {X(5, "P|2|||0056-78|" + kBad), X(6, "O|2||^^  000043^B|^^^^RBC|||||||N"),
      X(7, "R|1|^^^^RBC^1|77.7|10*6/uL||W||||||20261215110000")}, {X(0, "L|1|N"), "\x04"}, true, "77.7"},
    {"1190", "the second order", {"", X(1, kXsHeader), X(2, "P|1|||0012-34|^Jim"),
      X(3, "O|1||^^  000042^B|^^^^WBC|||||||N"), X(4, "R|1|^^^^WBC^1|6.50|10*3/uL||H||||||20261215103000")},
     {X(5, "P|2|||0056-78"), X(6, "O|2||^^  000043^B|^^^^RBC|||||||N|" + kBad),
      X(7, "R|1|^^^^RBC^1|77.7|10*6/uL||W||||||20261215110000")}, {X(0, "L|1|N"), "\x04"}, true, "77.7"},
    {"1240", "the second patient", {"\x05", Opt(1, "H|\\^&|||ABL800"), Opt(2, "P|1||000123"),
      Opt(3, "O|1|123|||||20240105134512"), Opt(4, "R|1|^^^K+|4.1|mmol/L")},
     {Opt(5, "P|2||A-9|" + kBad), Opt(6, "O|1|A-12|||||20240105140000"), Opt(7, "R|1|^^^K+|77.7|mmol/L")},
     {Opt(0, "L|1|N"), "\x04"}, true, "77.7"},
    {"2320", "the second patient", {"\x05", "H|\\^&", "P|1||123", "O|1||x^0042||||20240531091500",
      "R|1|^^^TnI|0.012|ug/L"}, {"P|2||456|" + kBad, "O|2||x^0043||||20240531093000", "R|1|^^^CRP|77.7|mg/L"},
     {"\x04"}, true, "77.7"},
    {"2320", "the second order", {"\x05", "H|\\^&", "P|1||123", "O|1||x^0042||||20240531091500",
      "R|1|^^^TnI|0.012|ug/L"}, {"O|2||x^0043||||20240531093000|" + kBad, "R|1|^^^CRP|77.7|mg/L"}, {"\x04"}, true,
     "77.7"},
    {"1960", "the second patient", {"\x05", "\x02" "1H|\\^&", "\x02" "2P|1|000123", "\x02" "3O|1|456^^",
      "\x02" "4R|1|^^^1+029+1|12.5|ng/mL||^4^|||||20240531103000|20240531104500"},
     {"\x02" "0P|2|789|" + kBad, "\x02" "1O|1|457", "\x02" "2R|1|^^^1+061+1|77.7|u||N|||||20240601000000"},
     {"\x04"}, true, "77.7"},
    {"2000", "the second patient", {"\x05", "H|\\^&", "P|1|00123^x", "O|1|a^b^12",
      "R|1|^^^t017|<0.35|UA/mL|0|L||||||20240531091500"},
     {"P|2|456|" + kBad, "R|1|^^^t017|77.7|UA/mL|0|L||||||20240601100000"}, {"\x04"}, true, "77.7"},
    {"1370", "the second patient", {"\x05", "H|\\^&|||CHM-4100^01^A^123", "P|1|||00123^",
      "O|1|12^1" + k20 + "20261215102030", "R|1|^^^CRP|<0.1|mg/dL^x|0.00-0.30|<"},
     {"P|2|||00456^|" + kBad, "O|2|13" + k20 + "20261215112233", "R|1|^^^crp| 77.7 |mg/dL||H"}, {"L|1", "\x04"},
     true, "77.7"},
    {"1160", "the second order", {"\x05", "H|\\^&|||AIA-900", "O|1|00-12^|x",
      "R|1|12|1.5|ng/mL|0.00 to 4.00|<||||||20261215102030"},
     {"O|2|77|x|" + kBad, "R|1|78|77.7|u|||||||||20261215120000"}, {"L|1", "\x04"}, true, "77.7"},
    {"2030", "the second patient", {"\x05", "H|\\^&", "P|1|00-123", "O|1|x" + k20 + "20240531091500",
      "R|1|CKMB|5.0|ng/mL"}, {"P|2|00-456|" + kBad, "O|1|x" + k20 + "20240531101500", "R|1|MYO|77.7|ng/mL"},
     {"\x04"}, true, "77.7"},
    {"2460", "the second order", {"\x05", "\x02" "1H|\\^&\r\n\x03" "00", "O|1|000123|42",
      "R|1|^^^UA^CH10|5.5|mg/dL|^^3.5^7.0|N|||||202405310905"},
     {"O|2|AB-1|7|" + kBad, "R|1|^^^CRE2^Liver|77.7|mg/dL|^^^|H|||||202405311000"}, {"\x04"}, true, "77.7"},
    {"0980", "the second order", {"\x05", "\x02" "1H|\\^&|||HA-8182xyz\r\x03" "4A\r\n", "\x02" "2P|1|999",
      "\x02" "3O|1|00-0123^2-5", "\x02" "4R|1|^^^HbA1cValue|5.5|%||||F|||202405310905"},
     {"\x02" "7O|2|AB12^3|" + kBad, "\x02" "0R|1|^^^HbA1cValue|77.7|%||||F|||202405310910"}, {"\x04"}, false,
     "77.7"},
    {"2910", "the second order", {"\x05", "\x02" "1H|\\^&|||CE-8810^00123^V01.05|||||||P|1|202003121103\r\x03" "A1",
      "\x02" "2P|1", "\x02" "3O|1|^|0014|^^^HbA1c|R||||||||||||||^17.1",
      "\x02" "4R|1|^^^ValueHbA1c|9.0|%||||F|||202003121103\r\x03" "B2"},
     {"\x02" "0O|2|00123^|0012345|" + kBad, "\x02" "1R|1|^^^ValueHbA1c|77.7|%||||F|||202003121110"}, {"\x04"},
     false, "77.7"},
    {"3000", "the second patient", {"\x05", X(1, "H|\\^&|||LABOSPECT"), X(2, "P|1|000123"),
      X(3, "O|1|12^1^3||||||||||||||||||||20240531091530"), X(4, "R|1|^^^101/2|7.2|g/dL||H")},
     {X(5, "P|2|AB-1|" + kBad), X(6, "O|1|0012345"), X(7, "R|1|^^^101/2|77.7|g/dL")}, {X(0, "L|1"), "\x04"}, false,
     "77.7"},
    {"0320", "the second sample", {"\x05", "H|\\^&||PSWD|SIEMENS CLINITEK", "P|1|12|20261215101500|000045",
      "P|2||x|Multistix 10 SG", "R|1|x|GLU|x|<100", "L|1"},
     {"P|1|13|20261215103000|0000" + kBad + "46", "P|2||x|Multistix 10 SG", "R|1|x|pH|x|7.5", "L|1"}, {"\x04"}, true,
     "7.5"},
    {"0410", "the second patient", {"\x05", kDca, "P|1|111", "O|1||1", Dca("6.5")},
     {"P|2|222|" + kBad, "O|1||2", Dca("8.0")}, {"L|1", "\x04"}, true, "8.0"},
    {"0410", "the second order", {"\x05", kDca, "P|1|111", "O|1||1", Dca("6.5")},
     {"P|2|222", "O|1||2|" + kBad, Dca("8.0")}, {"L|1", "\x04"}, true, "8.0"},
    {"0550", "the second patient", {"\x05", kDca, "P|1|111", "O|1||1", Dca("6.5")},
     {"P|2|222|" + kBad, "O|1||2", Dca("8.0")}, {"L|1", "\x04"}, true, "8.0"},
    {"0550", "the second order", {"\x05", kDca, "P|1|111", "O|1||1", Dca("6.5")},
     {"P|2|222", "O|1||2|" + kBad, Dca("8.0")}, {"L|1", "\x04"}, true, "8.0"},
    {"1540", "the second patient", {"\x05", kA1c, "P|1|111", A1c("5.5")}, {"P|2|222|" + kBad, A1c("7.5")},
     {"L|1", "\x04"}, true, "7.5"},
    {"1620", "the second patient", {"\x05", "H|\\^&||||||||||||20261215102030", "P|1|11",
      "R|1|^^^^U-CRE^1|50|mg/dL|0TO100|H"}, {"P|2|22|" + kBad, "R|1|^^^^U-CRE^1|66|mg/dL|0TO100|H"}, {"L|1", "\x04"},
     true, "66"},
    {"1200", "the second patient", {"", "\x05", Opt(1, "H|\\^&|||IRMA^A1234"), Opt(2, "P|1||000777"), Opt(3, "O|1||101||||20261215093000"),
      Opt(4, "R|1|^^^Glu|5.5|mmol/L")}, {Opt(5, "P|2||000888|" + kBad), Opt(6, "O|1||102||||20261215100000"), Opt(7, "R|1|^^^Glu|6.6|mmol/L")},
     {"\x04"}, true, "6.6"},
    {"1200", "the second order", {"", "\x05", Opt(1, "H|\\^&|||IRMA^A1234"), Opt(2, "P|1||000777"), Opt(3, "O|1||101||||20261215093000"),
      Opt(4, "R|1|^^^Glu|5.5|mmol/L")}, {Opt(5, "P|2||000888"), Opt(6, "O|1||102" + kBad + "||||20261215100000"), Opt(7, "R|1|^^^Glu|6.6|mmol/L")},
     {"\x04"}, true, "6.6"},
    {"2580", "the second patient", {"\x05", Whole(1, "H|\\^&||||||||||P"), Whole(2, "P|1|||000111"),
      Whole(3, "O|1||13" + k19 + "20261215093000"), Whole(4, "R|1|^^^WBC|6.3|10*3/uL^x|3.5-9.0|")},
     {Whole(5, "P|2|||000222|" + kBad), Whole(6, "O|1||14" + k19 + "20261215093000"),
      Whole(7, "R|1|^^^WBC|7.7|10*3/uL^x|3.5-9.0|")}, {"\x04"}, false, "7.7"},
    {"2580", "the second order", {"\x05", Whole(1, "H|\\^&||||||||||P"), Whole(2, "P|1|||000111"),
      Whole(3, "O|1||13" + k19 + "20261215093000"), Whole(4, "R|1|^^^WBC|6.3|10*3/uL^x|3.5-9.0|")},
     {Whole(5, "P|2|||000222"), Whole(6, "O|1||14" + kBad + k19 + "20261215093000"),
      Whole(7, "R|1|^^^WBC|7.7|10*3/uL^x|3.5-9.0|")}, {"\x04"}, false, "7.7"},
    {"2850", "the second patient", {"\x05", Whole(1, "H|\\^&||||||||||P"), Whole(2, "P|1|||000111"),
      Whole(3, "O|1||13" + k19 + "20261215093000"), Whole(4, "R|1|^^^WBC|6.3|10*3/uL^x|3.5-9.0|")},
     {Whole(5, "P|2|||000222|" + kBad), Whole(6, "O|1||14" + k19 + "20261215093000"),
      Whole(7, "R|1|^^^WBC|7.7|10*3/uL^x|3.5-9.0|")}, {"\x04"}, false, "7.7"},
    // One record a sample: the refused one goes alone.
    {"2810", "the second sample record", {"\x05", Lumipulse(1, "12", "000456", "5.60")},
     {Lumipulse(2, "13", "0007" + kBad + "89", "7.77")}, {"\x04"}, false, "7.77"},
    {"1280", "the second patient", {"\x05", "H|\\^&", "P|1", "O|1|111|15", Crp("5.60")},
     {"P|2|" + kBad, "O|1|222|16", Crp("0.77")}, {"L|1", "\x04"}, true, "0.77"},
    {"3040", "the second order", {"\x05", "H|\\^&", "P|1", "O|1|111|15", Crp("5.60")},
     {"O|2|222|16|" + kBad, Crp("0.77")}, {"L|1", "\x04"}, true, "0.77"},
    // Line formats of a header line and its value lines: a refused header takes its values.
    {"1070", "the second sample header", {Ds44("000111"), Dp44("   12.30")}, {Ds44("0002" + kBad + "22"), Dp44("   77.70")},
     {Ds44("000333"), Dp44("    4.50")}, true, "77.7"},
    {"1900", "the second sample text", {"\x05", D1u("0000000041", "000111"), D2u("000650")},
     {D1u("0000000042", "0002" + kBad + "22"), D2u("000770")}, {D1u("0000000043", "000333"), D2u("000450")}, true,
     "77"},
    {"2730", "the second order", {"\x05", X(1, "H|\\^&"), X(2, "P|1"), X(3, "O|1|00123^A|45"),
      X(4, "R|1|^^^Osm|285|mOsm/kg||N|||||20240305101530")}, {X(5, "O|2|B-7|" + kBad), X(6, "R|1|^^^Osm|777|mOsm/kg")},
     {"\x04"}, false, "777"},
};

// Runs a reception through the code's parser: block files, or records through the shared record
// list as the record receivers build it. "patient:value" of every stored item, sorted.
std::vector<std::string> RunAndImport(Harness& h, const std::string& code, const std::vector<std::string>& pieces,
                                      bool blocks, const std::string& refused)
{
    if (blocks) {
        std::vector<std::string> files = pieces;
        for (std::string& b : files)
            if (!b.empty())
                b += "\r\n";
        h.RunBlockBytes(files, static_cast<int>(files.size()) - 1);
    } else {
        ParseInput input;
        for (const std::string& record : pieces)
            AddCheckedRecord(input, record);
        const ParserEntry* entry = FindParser(code);
        EXPECT_NE(entry, nullptr);
        if (!entry)
            return {};
        h.RunInput(entry->run, input);
    }
    if (!refused.empty())
        EXPECT_TRUE(qz::test::RefusedAndGone(h.HandOverFolder(), refused));
    return qz::test::ImportedItems(h.ctx.baseFolder, h.HandOverFolder(), code,
                                   {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"});
}

TEST(RefusedRecords, TheFirstSampleGoesOverAsItDoesAlone)
{
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(std::string(p.code) + ": " + p.what);
        Harness alone(p.code);
        const std::vector<std::string> control = RunAndImport(alone, p.code, Joined({&p.first, &p.tail}), p.blocks, {});
        EXPECT_FALSE(control.empty());
        Harness h(p.code);
        EXPECT_EQ(RunAndImport(h, p.code, Joined({&p.first, &p.second, &p.tail}), p.blocks, p.refused), control);
    }
}

// Where the command line's patient replaces every patient read, a later sample that names none
// takes no other sample's patient: it goes over under the command line's, and nothing is refused.
TEST(RefusedRecords, ALaterSampleWithoutItsPatientGoesOverUnderTheCommandLinePatient)
{
    struct Case {
        const char* code;
        const char* what;
        std::vector<std::string> pieces;
        bool blocks;
        std::vector<std::string> stored; // "patient:value", sorted
    } cases[] = {
        {"2410", "the second message without its patient datum", {"\x05", "\x02" "1H|\\^&|||SF-5510|", "Y|1|",
          "Z|1|S_DATE^ 2026-12-15", "Z|2|S_TIME^09:05", "Z|6|PID^111^x", "Y|4|", "Z|3|N^FluA", "Z|5|R^-", "\x04", "\x05",
          "\x02" "1H|\\^&|||SF-5510|", "Y|1|", "Z|1|S_DATE^ 2026-12-15", "Z|2|S_TIME^10:05", "Y|4|", "Z|3|N^FluB",
          "Z|5|R^+", "\x04"}, true, {"777:+", "777:-"}},
        {"1430", "the second measurement without its ID", {"{0,16,~0,1,MO,\"DC-320\",ID,\"0001\",DA,\"15/01/20\","
          "TI,\"18:41\",Wk,60.5,CS,4A{0,16,~0,1,MO,\"DC-320\",DA,\"15/01/20\",TI,\"18:42\",Wk,71.0,CS,5B"},
         false, {"777:60.5", "777:71.0"}},
        {"1090", "the second message without an order", {"\x05", "\x02" "1H|\\^&", "O|1|111",
          "R|1|^^^PH|6.5|pH|||||||20261216141523", "L|1", "H|\\^&", "R|1|^^^PH|7.7|pH|||||||20261216151523", "L|1"},
         true, {"777:6.5", "777:7.7"}},
        {"2320", "the second patient record without its patient field", {"\x05", "H|\\^&", "P|1||A1",
          "O|1||x^0042||||20240531091500", "R|1|^^^TnI|0.012|ug/L", "P|2", "O|1||x^0043||||20240531101500",
          "R|1|^^^TnI|0.020|ug/L", "L|1", "\x04"}, true, {"777:0.012", "777:0.020"}},
        {"1960", "the second patient without its patient field", {"\x05", "\x02" "1H|\\^&", "\x02" "2P|1|111",
          "\x02" "3R|1|^^^1+029+1|12.5|ng/mL||^4^|||||20240531103000|20240531104500", "\x02" "4P|2",
          "\x02" "5R|1|^^^1+061+1|7.7|u||N|||||20240601000000|20240601000000", "\x02" "6L|1", "\x04"}, true,
         {"777:12.5", "777:7.7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + ": " + c.what);
        Harness h(c.code);
        h.ctx.patientId = "777";
        std::vector<std::string> stored = RunAndImport(h, c.code, c.pieces, c.blocks, {});
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(qz::test::ScanHandOver(h.HandOverFolder()).errorFiles, 0);
    }
}

// A record continued into a next frame that was refused is never joined to the record after it
// by the chemistry line joiners: its first part is kept raw, the next record is read alone.
TEST(RefusedRecords, ARecordWhoseContinuationIsRefusedIsNeverJoinedToTheNext)
{
    struct Case {
        const char* code;
        const char* what;
        std::vector<std::string> blocks;
        std::vector<std::string> stored; // "patient:value"
        const char* cut;                 // the value of the record whose continuation was refused
    };
    const Case cases[] = {
        {"2460", "frames continued on the next line",
         {"\x05", "H|\\^&", "O|1|000123|42", "R|1|^^^UA^CH10|5.5|mg/dL|^^3.5^7.0|N|||||202405310905", "O|1|000456|43",
          "\x02" "3R|1|^^^CRE2^Liver|0.8|mg/dL|^^^|H|||||2024\x17" "A1", "\x02" "405311000" + kBad + "\r\x03" "00",
          "\x02" "5R|2|^^^UA^CH10|6.5|mg/dL|^^3.5^7.0|N|||||202405311000\r\x03" "00", "L|1", "\x04"},
         {"123:5.5", "456:6.5"}, "0.8"},
        {"1620", "frames read up to their ETB",
         {"\x05", "\x02" "1H|\\^&||||||||||||20261215102030\x03" "00", "\x02" "2P|1|11\x03" "00",
          "\x02" "3R|1|^^^^U-CRE^1|57|mg/", "\x02" "4dL|0TO100|H" + kBad + "\x03" "00",
          "\x02" "5R|2|^^^^U-CRE^1|60|mg/dL|0TO100|H\x03" "00", "\x02" "6L|1\x03" "00", "\x04"},
         {"11:60"}, "57"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + ": " + c.what);
        Harness h(c.code);
        EXPECT_EQ(RunAndImport(h, c.code, c.blocks, true, c.cut), c.stored);
    }
}

// Each refusal goes over in an error file of its own, also when nothing else of the reception is
// left to hand over (the parser then finds no item and ends before its own hand-over).
TEST(RefusedRecords, EveryRefusalHandsOverAnErrorFileOfItsOwn)
{
    struct Case {
        const char* code;
        const char* what;
        std::vector<std::string> blocks;
        int errorFiles;
    };
    const Case cases[] = {
        {"1350", "a block whose only record is refused", {Record(60).At(1, "1").At(15, "00123" + kBad).str()}, 1},
        {"0290", "a measurement whose block is refused", {"", "ID: 00123" + kBad + " DATE: 15 Dec 2026"}, 1},
        {"0700", "two refused orders in two messages", {"\x05", "H|\\^&|||SD-9810", "O|1|000111|" + kBad, kGlu,
          "L|1", "H|\\^&|||SD-9810", "O|1|000222|" + kBad, "R|1|^^^TP^Stat2|7.0|g/dL|^^6^8|N|||||202612151030", "L|1",
          "\x04"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + ": " + c.what);
        Harness h(c.code);
        std::vector<std::string> blocks = c.blocks;
        for (std::string& b : blocks)
            if (!b.empty())
                b += "\r\n";
        const ParseReport report = h.RunBlockBytes(blocks, static_cast<int>(blocks.size()) - 1);
        EXPECT_EQ(report.handedOver.size(), static_cast<std::size_t>(c.errorFiles));
        const qz::test::HandedOver out = qz::test::ScanHandOver(h.HandOverFolder());
        EXPECT_EQ(out.errorFiles, c.errorFiles);
        EXPECT_TRUE(out.resultLines.empty());
    }
}

// The places the gate gives: a refused record takes what stands below it and stops at the next of
// its level or higher; a record continued over ETB shares its fate; ENQ and EOT end what is held.
TEST(RefusedRecords, TheGateTakesWhatHangsOnARefusedRecord)
{
    using Fate = RecordGate::Fate;
    struct Line {
        std::string bytes;
        bool decodes;
        Fate fate;
    };
    const std::vector<std::vector<Line>> cases{
        {{"\x02" "1H|\\^&", true, Fate::Read}, {"\x02" "2P|1|bad", false, Fate::Refused}, {"\x03" "00", true, Fate::Taken},
         {"\x02" "3O|1", true, Fate::Taken}, {"\x02" "4R|1", true, Fate::Taken}, {"\x02" "5C|1", true, Fate::Taken},
         {"\x02" "6P|2", true, Fate::Read}, {"\x02" "7R|1", true, Fate::Read}},
        {{"O|1", false, Fate::Refused}, {"R|1", true, Fate::Taken}, {"O|2", true, Fate::Read}, {"R|1", true, Fate::Read}},
        {{"R|1", false, Fate::Refused}, {"C|1", true, Fate::Taken}, {"R|2", true, Fate::Read}},
        {{"C|1", false, Fate::Refused}, {"C|2", true, Fate::Read}},
        {{"P|1", false, Fate::Refused}, {"R|1", true, Fate::Taken}, {"\x04", true, Fate::Read}, {"R|1", true, Fate::Read}},
        {{"P|1", false, Fate::Refused}, {"R|1", true, Fate::Taken}, {"L|1", true, Fate::Read}},
        {{"\x02" "1P|1|ab\x17" "00", false, Fate::Refused}, {"\x02" "2cd|ef\r\x03" "00", true, Fate::Taken},
         {"\x02" "3R|1", true, Fate::Taken}, {"\x02" "4P|2", true, Fate::Read}},
        {{"\x02" "1P|1|ab\x17" "00", true, Fate::Read}, {"\x02" "2cd\x80|ef", false, Fate::Refused},
         {"\x02" "3R|1", true, Fate::Taken}, {"\x02" "4P|2", true, Fate::Read}},
        {{"\x0bMSH|^~\\&", true, Fate::Read}, {"PID|1", false, Fate::Refused}, {"PV1|1", true, Fate::Taken},
         {"ORC|1", true, Fate::Taken}, {"OBR|1", true, Fate::Taken}, {"OBX|1", true, Fate::Taken},
         {"NTE|1", true, Fate::Taken}, {"PID|2", true, Fate::Read}, {"OBX|1", true, Fate::Read}},
        {{"ORC|1", false, Fate::Refused}, {"OBR|1", true, Fate::Taken}, {"OBX|1", true, Fate::Taken},
         {"ORC|2", true, Fate::Read}},
        {{"OBR|1", false, Fate::Refused}, {"OBX|1", true, Fate::Taken}, {"OBR|2", true, Fate::Read}},
        // Lines of no record structure are refused alone.
        {{"12345 abc", false, Fate::Refused}, {"67890 def", true, Fate::Read}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        RecordGate gate;
        for (const Line& line : cases[c])
            EXPECT_EQ(gate.Next(line.bytes, line.decodes), line.fate) << line.bytes;
    }
}

// A message of records in one piece (HL7, an unframed ASTM message) loses only the refused record
// and what hangs on it; a frame of which no record remains goes whole.
TEST(RefusedRecords, TheRecordListKeepsWhatStandsBesideARefusedRecord)
{
    ParseInput input;
    AddCheckedRecord(input, "MSH|^~\\&\rPID|1||111\rOBX|1|NM|A||1\rPID|2||222" + kBad + "\rOBX|1|NM|A||2\rPID|3||333\r"
                            "OBX|1|NM|A||3\r");
    ASSERT_EQ(input.records.size(), 1u);
    EXPECT_EQ(input.records[0], "MSH|^~\\&\rPID|1||111\rOBX|1|NM|A||1\rPID|3||333\rOBX|1|NM|A||3\r");
    ASSERT_EQ(input.undecoded.size(), 1u);
    EXPECT_EQ(input.undecoded[0].bytes, "PID|2||222" + kBad + "\rOBX|1|NM|A||2\r");

    ParseInput frames;
    for (const std::string& f : std::vector<std::string>{"\x05", "\x02" "1P|1|" + kBad + "\r\x03" "00\r\n", "\x02" "2R|1|5\r\x03" "00\r\n",
                                 "\x02" "3P|2\r\x03" "00\r\n", "\x04"})
        AddCheckedRecord(frames, f);
    EXPECT_EQ(frames.records, (std::vector<std::string>{"\x05", "\x02" "3P|2\r\x03" "00\r\n", "\x04"}));
    ASSERT_EQ(frames.undecoded.size(), 1u);
    EXPECT_EQ(frames.undecoded[0].bytes, "\x02" "1P|1|" + kBad + "\r\x03" "00\r\n\x02" "2R|1|5\r\x03" "00\r\n");
}

// A later result of a file that names no patient would go over under the patient of the result
// before it: it is refused (an error file of its own, nothing of it stored), and the first result
// goes over. Where the command line's patient replaces every patient read, a result without its
// patient takes no other result's and goes over. A result without its run time takes the run time
// before it in the same file and goes over.
TEST(RefusedRecords, AnIdexxResultWithoutItsPatientAfterOneThatHadItIsRefused)
{
    const std::string first = "\r\n <result requisition_number=\"1\" instrument=\"ProCyte_Dx\">\r\n"
                              "  <run_dt>12/15/2026 09:45:10 AM</run_dt>\r\n"
                              "  <patient patient_id=\"111\" patient_species=\"CANINE\"/>\r\n"
                              "  <assay_result assay_name=\"RBC\"><result_value>5.2</result_value></assay_result>\r\n"
                              " </result>";
    auto second = [](const std::string& runDt, const std::string& patient) {
        return "\r\n <result requisition_number=\"2\" instrument=\"ProCyte_Dx\">\r\n" + runDt + patient +
               "  <assay_result assay_name=\"RBC\"><result_value>6.1</result_value></assay_result>\r\n"
               "  <instrument_note>recheck</instrument_note>\r\n </result>";
    };
    const std::string runDt = "  <run_dt>12/15/2026 10:45:10 AM</run_dt>\r\n";
    const std::string named = "  <patient patient_id=\"222\" patient_species=\"FELINE\"/>\r\n";
    const std::string unnamed = "  <patient patient_species=\"FELINE\"/>\r\n";
    struct Case {
        const char* what;
        std::string second;
        std::string idEntry, patientId;
        std::vector<std::string> stored; // "patient:value", sorted
    } cases[] = {
        {"no patient ID", second(runDt, unnamed), "", "", {"111:5.2"}},
        {"no run time", second("", named), "", "", {"111:5.2", "222:6.1", "222:recheck"}},
        {"no patient ID, the command line's patient", second(runDt, unnamed), "2", "777",
         {"777:5.2", "777:6.1", "777:recheck"}},
        {"no run time, the command line's patient", second("", unnamed), "", "777",
         {"777:5.2", "777:6.1", "777:recheck"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness run("1410");
        run.ctx.settings.inData = (std::filesystem::path(run.ctx.baseFolder) / "InData").string();
        run.ctx.settings.idEntry = c.idEntry;
        run.ctx.patientId = c.patientId;
        std::filesystem::create_directories(run.ctx.settings.inData);
        ASSERT_TRUE(WriteFileAtomic(std::filesystem::path(run.ctx.settings.inData) / "two.xml",
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<message message_id=\"1\">" +
                                        first + c.second + "\r\n</message>\r\n"));
        run.Tick();
        run.Tick();
        if (c.stored.size() == 1)
            EXPECT_TRUE(qz::test::RefusedAndGone(run.HandOverFolder(), "6.1"));
        EXPECT_EQ(qz::test::ImportedItems(run.ctx.baseFolder, run.HandOverFolder(), "1410",
                                          {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
                  c.stored);
    }
}

} // namespace
} // namespace qz::parsers::test
