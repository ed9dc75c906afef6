// Every sample of a reception reaches the results database under its own patient, through the
// main program's real import of what the parser handed over: two samples of one reception give
// two records, and a malformed record beside a good sample costs only itself.
//
// A row is one line: the instrument code, what the reception holds, the reception, and each value
// stored as "patient:value", in any order. A parser that is not in Ostrel's table names its routine.
#include "tests/capture/parsers/ImportRoad.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/ResultColumns.h"
#include "tests/support/WriteText.h"

#include "capture/common/StartTables.h"

#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qz::parsers::test {
namespace {

// What one row feeds to the parser. One kind of input is filled in per reception, and the test
// picks the way to run it by looking at linkFiles first, then bytes, then blockCount, and falls
// back to records. The builders below fill the members by position, so a member added, removed or
// moved here has to be matched in each of them.
struct Reception {
    std::vector<std::string> records; // received records, or
    // An empty text still takes up its number: a row whose first block is "" has no file 0, and
    // its first record stands in file 1.
    std::vector<std::string> blocks;  // block files 0..blockCount (empty texts are not written), or
    // The highest block number, not the number of blocks: seven blocks give 6 and a single block
    // gives 0. A value of -1 means there are no block files, so the test hands over the records
    // instead.
    int blockCount = -1;
    // Read only when the reception is made of records or of text blocks; the link folder and
    // exact-bytes ways of running take no routine.
    ParserRoutine routine = nullptr;   // null: the code's parser in Ostrel's table
    // files the folder importer of the code finds in its link folder (CR LF, CP932), taken at the
    // second tick; `prepare` sets what the slot needs besides (its settings, its tables)
    std::vector<std::pair<std::string, std::string>> linkFiles;
    // Called before any file is written or any tick is made. It is a plain function pointer, so a
    // lambda given in a row must capture nothing and gets at the slot through the harness passed
    // to it.
    void (*prepare)(Harness&) = nullptr;
    // Needed where a row holds a byte sequence that is not valid Shift_JIS, such as 81 20, which
    // has to reach the parser unchanged.
    bool bytes = false; // the block files hold exactly the given bytes (no code page, no line end)
};

// A reception of received records; its blockCount of -1 is what leads the test past the block file
// branches.
Reception Records(std::vector<std::string> records, ParserRoutine routine = nullptr)
{
    // The values follow the order of the members: records, blocks, blockCount, routine, linkFiles,
    // prepare, bytes.
    return {std::move(records), {}, -1, routine, {}, nullptr, false};
}

// A reception of block files, the text at index i becoming block i. The list must not be empty,
// since its count would then be -1 and the test would take the reception for one of records.
Reception Blocks(std::vector<std::string> blocks, ParserRoutine routine = nullptr)
{
    // Taken before the list is moved from in the next statement; a moved-from vector need not keep
    // its size.
    const int count = static_cast<int>(blocks.size()) - 1;
    return {{}, std::move(blocks), count, routine, {}, nullptr, false};
}

// Block files of a code in Ostrel's table, each holding the given bytes and CR LF.
Reception BlockBytes(std::vector<std::string> blocks)
{
    // The line end is added here because the bytes are written as they are. An empty text stays
    // empty, as with CR LF added it would no longer count as a block that is not written.
    for (std::string& block : blocks)
        if (!block.empty())
            block += "\r\n";
    Reception in = Blocks(std::move(blocks));
    // Blocks leaves this false, and without it the test would send these blocks down the text way.
    in.bytes = true;
    return in;
}

// A reception of files in a link folder, each pair being the file's name and its text. With
// blockCount -1 and no routine, the list of files alone decides how it is run.
Reception LinkFiles(std::vector<std::pair<std::string, std::string>> files, void (*prepare)(Harness&) = nullptr)
{
    return {{}, {}, -1, nullptr, std::move(files), prepare, false};
}

// A Discom-21 export line: date, patient, four fields, then the items from VC on.
std::string Discom(const std::string& date, const std::string& patient, const std::string& vc)
{
    // There are 16 commas before the VC value and 90 after it, so it is the 17th of 107 fields.
    // The trailing commas give the line its full width with the other items left empty.
    return date + "," + patient + ",,,,," + std::string(10, ',') + vc + std::string(90, ',');
}

// A Benus alpha export line: patient in field 2, date and time in field 17, the first value in 19.
std::string BenusAlpha(const std::string& patient, const std::string& when, const std::string& value)
{
    // The commas place the fields: one before the patient, 16 before the time and 18 before the
    // value, which makes them fields 2, 17 and 19 of 26. Changing one run of commas shifts all the
    // fields after it.
    return "x," + patient + std::string(15, ',') + when + ",," + value + std::string(7, ',');
}

// One case of the table: a reception and what the database must hold after the import. The stored
// values are compared as a complete list, so a value too many fails the row just as a missing one
// does, and a value expected twice must be stored twice.
struct Row {
    const char* code;
    const char* what;
    Reception reception;
    std::vector<std::string> stored; // "patient:value"
    // 0 leaves the number of records unchecked. It matters for rows with two samples of one
    // patient, where the "patient:value" list looks the same whether the values went into one
    // record or two.
    std::size_t records = 0;         // the records stored, where the row counts them
};

// The number of sample records, one row of T_KENSAHEAD each, whatever number of items they hold.
std::size_t StoredRecords(qz::sql::Database& db)
{
    qz::sql::Statement heads(db, "SELECT COUNT(*) FROM T_KENSAHEAD");
    // COUNT gives a row even for an empty table, so the 0 on the right is returned only when the
    // statement yields no row at all.
    return heads.step() ? static_cast<std::size_t>(heads.int64(0)) : 0;
}

// "patient:value" of every stored item, sorted.
std::vector<std::string> StoredItems(qz::sql::Database& db)
{
    // The patient stands in the head and the value in the body, joined by KEYNO. Being an inner
    // join, it leaves out an item that has no head, which then shows up as a missing value.
    qz::sql::Statement items(db, "SELECT T_KENSAHEAD.KANJYAID, T_KENSABODY.KENSADT FROM T_KENSAHEAD JOIN T_KENSABODY "
                                 "ON T_KENSABODY.KEYNO = T_KENSAHEAD.KEYNO");
    std::vector<std::string> rows;
    while (items.step())
        rows.push_back(items.text(0) + ":" + items.text(1));
    // The order is that of text, not of numbers: "123:105" comes before "123:98". The test sorts
    // its expected list in the same way, so the two can be compared directly.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ASTM frame n of a record as a block file holds it.
std::string F(int n, const std::string& record) { return Whole(n, record); }

// Where it stands decides what is lost. As the patient it costs the whole sample; as the last
// value of a sample it costs that value alone, and the 7.1 and 0.5 before it are still stored.
const std::string kWide(300, '9'); // wider than any key field the database holds

// The rows expect patient 12345 out of "B12-345^X" and the values 7.1, 0.5 and 5.25. The "--.-"
// and the fourth value, 99, are not stored.
const std::string kHa8170 = "1Q1,x,IHA-8170,x,D2015-07-01,T09:30,N0012345,x,x,x,B12-345^X,--.-,7.1,0.5,99,5.25";
// The patient "ab-c" is expected as abc. As in the sample above, the fourth value, here 3, is not
// stored, which leaves 6.2, 1, 2 and 4.
const std::string kHa8160 = "2Q1,x,IHA-8160,x,D2015-07-02,T10:00,N12,x,x,x,ab-c,6.2,1,2,3,4";

// A record in a frame as the block files of ENQ-started receivers hold it (check characters not
// read by the parsers).
std::string X(int n, const std::string& record) { return "\x02" + std::to_string(n % 8) + record + "\r\x03" "00"; }
// An OPTICCA block: the receiver's prefix, STX, frame number and the record.
std::string Opt(int n, const std::string& record) { return "A7\x02" + std::to_string(n % 8) + record; }

// The date and patient lines that come before the item lines of the 0670 row. The patient's
// leading zeros are expected to go, so 0000012345 is stored as 12345.
const std::string kSp4430Date = Record().At(2, "26/12/15").At(15, "10:30").str();
const std::string kSp4430Patient = Record().At(5, "0000012345").str();
// The time is the 12th field. The row with a result ending before that field sends one of only 10
// fields between two complete ones, and expects just that one to be dropped.
const std::string kGlu = "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612151020";

// In the rows with two orders of one patient, the second result carries this same time,
// 202612151020. Time and patient therefore cannot tell the orders apart, and two records are still
// expected.
const std::string kBanalystCrp = "R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|N|||||202612151020";
// Shared by the rows of 0410 and 0550, which send the same frames but expect different results:
// 0410 stores 6.5 alone, while 0550 stores 6.5 and 6.9, and for 8.0 also 8.4.
const std::string kDcaHeader = "H|\\^&|||DCA Vantage";
// Holds the only time in the 1540 messages, as their results carry none. Both samples of such a
// message thus share one time and must still become two records.
const std::string kA1cHeader = "H|\\^&|||A1c|||||||P|1|20261215101010";
// The time is fixed, so two results built here differ in nothing but their value; only the patient
// and order records around them separate the samples.
std::string DcaResult(const std::string& value) { return "R|1|^^^HbA1c|" + value + "|%||N|||||20261215101010"; }
// The test name is the fifth component. The row with too few components sends "^^^HbA1c", where it
// is the fourth, and expects that result to be skipped and the good one beside it kept.
std::string A1cResult(const std::string& value) { return "R|1|^^^^HbA1c%|" + value + "|%||N"; }
// Patient and time are alike in the row with two samples, so the sample numbers 42 and 43 of the
// order records are what differs between them.
std::string Sd4810Result(const std::string& value) { return "R|1|^^^UA^CH10|" + value + "|mg/dL|^^3.5^7.0|N|||||202405310905"; }
// The 2000 row expects a 0 stored beside each value, so two samples give four items: 0 and 1.5, 0
// and 2.5.
std::string DiaPackResult(const std::string& value) { return "R|1|^^^t017|" + value + "|UA/mL|0|N||||||20240531091500"; }

// A FREND result line: patient, sample number, value, time.
std::string Frend(const std::string& patient, const std::string& sample, const std::string& value,
                  const std::string& hm)
{
    // Each line is complete in itself, with patient, sample number and time, so a block can hold
    // several of them joined by CR LF without a header or an order record.
    return "\x02 #FREND|" + patient + "|x|" + sample + "|x|x|0C|" + value + "|ng/mL|0.5|x|20240531|" + hm;
}

// A BITROS 350 measurement piece and a result piece, for one record of "!" pieces.
std::string VitrosSample(const std::string& id, const std::string& hm)
{
    // The "a" at position 4 sets this piece apart from a result piece, which has "f" there. The
    // time has to be six digits: it starts at 17 and the date follows at 23.
    return Record(43).At(4, "a").At(17, hm).At(23, "240531").At(29, id).str();
}
std::string VitrosResult(const std::string& value)
{
    // A result names no patient, so it belongs to the measurement piece before it and the order of
    // the pieces in a record matters. Values are padded on the left to seven characters: "     98"
    // is expected as 98.
    return Record(25).At(4, "f").At(5, "GLU").At(9, value).At(17, "mg/dL").At(25, "0").str();
}

// A PATHFAST result frame: patient, test number, value.
std::string Pathfast(const std::string& id, const std::string& test, const std::string& value)
{
    // The eight digits of the date at 97 end just where the time begins at 105. Date and time are
    // the same in each frame, so only the patient tells where a new sample begins.
    return Record(147).At(1, "\x02").At(2, "1").At(42, id).At(62, test).At(97, "20240531").At(105, "091500")
        .At(118, value).At(128, "ng/mL").str();
}

// HA-8180 frames: an order record (sample and position) and its HbA1c.
std::vector<std::string> Ha8180(const std::string& first, const std::string& second)
{
    // The literals are split after \x02 and \x03 because a hex escape takes in all the hex digits
    // that follow it: "\x021H" would be read as the escape \x021 and not as STX and "1". The
    // order's text is the patient, "^" and the position; "00-0123^2-5" is expected as patient 123.
    return {"\x05", "\x02" "1H|\\^&|||HA-8182xyz\r\x03" "4A\r\n", "\x02" "2O|1|" + first,
            "\x02" "3R|1|^^^HbA1cValue|5.5|%||||F|||202405310905", "\x02" "4O|2|" + second,
            "\x02" "5R|1|^^^HbA1cValue|6.5|%||||F|||202405310910", "\x04"};
}

// The Lab 001 frames: two order records (patient, sample number) and their HbA1c.
std::vector<std::string> TheLab(const std::string& first, const std::string& second)
{
    // The two orders differ in sample number, 0014 and 0015, also when both are given the same
    // patient. The first order gets 9.0 and the second 6.0, so values swapped between two patients
    // would be noticed: 00077 and 00123 must give 77:9.0 and 123:6.0.
    return {"\x05", Whole(1, "H|\\^&|||CE-8810^00123^V01.05"), Whole(2, "O|1|" + first + "^|0014"),
            Whole(3, "R|1|^^^ValueHbA1c|9.0|%||||F|||202405310905"), Whole(4, "O|2|" + second + "^|0015"),
            Whole(5, "R|1|^^^ValueHbA1c|6.0|%||||F|||202405310910"), "\x04"};
}

// The 20 bars put the time in the 23rd field of the order record. Both orders of a message use
// this same text, so only the patient records between them mark the second sample.
const std::string kTriageOrder = "O|1|x" + std::string(20, '|') + "20240531091500";

// Must stay below the strings it uses: objects at namespace scope in one source file are
// initialised in the order they are defined, and a std::string defined further down would be read
// here before it was constructed. Rows for a malformed record put it beside a good one and list
// only the good one's values. Rows with two samples of one patient also give the number of
// records, as the values alone would not show the samples merged into one.
const Row kRows[] = {
    {"0740", "two samples", Blocks({kHa8170 + "\r\n" + kHa8160}), {"12345:7.1", "12345:0.5", "12345:5.25", "abc:6.2", "abc:1", "abc:2", "abc:4"}},
    {"0740", "a good sample and a short record", Blocks({kHa8170 + "\r\n2Q1,x,IHA-8160,x,D2015-07-02"}), {"12345:7.1", "12345:0.5", "12345:5.25"}},
    {"0740", "a good sample and one whose patient is too wide", Blocks({kHa8170 + "\r\n2Q1,x,IHA-8160,x,D2015-07-02,T10:00,N12,x,x,x," + kWide + ",6.2,1,2,3,4"}), {"12345:7.1", "12345:0.5", "12345:5.25"}},
    {"0700", "two messages", Blocks({"\x05", "H|\\^&|||SD-9810", "O|1|000111|1", kGlu, "L|1", "H|\\^&|||SD-9810", "O|1|000222|2", "R|1|^^^TP^Stat2|7.0|g/dL|^^6^8|N|||||202612151030", "L|1", "\x04"}), {"111:98", "222:7.0"}},
    {"0700", "a good result, a result ending before field 12 and a good one", Blocks({"\x05", "H|\\^&|||SD-9810", "O|1|000111|1", kGlu, "R|2|^^^TP^Stat2|7.0|g/dL|^^6^8|N|||", "R|3|^^^ALB^Stat2|4.5|g/dL|^^^|N|||||202612151021", "L|1", "\x04"}), {"111:98", "111:4.5"}},
    {"0670", "an item whose value line has no blank beside a good one", Blocks({kSp4430Date, kSp4430Patient, Record(12).At(1, "GLU").str(), "55.0mg/dL_x", Record(12).At(1, "TG").str(), "120.5 mg/dL"}), {"12345:120.5"}},
    {"1730", "two orders", Blocks({"\x05", X(1, "H|\\^&"), X(2, "O|1|111|12|||20261215101010"), X(3, "R|1|^^^1^1|1.50|uIU/mL||N"), X(4, "O|2|222|13|||20261215111111"), X(5, "R|1|^^^125|0.5|ng/dL||N"), "\x04"}), {"111:1.50", "222:0.5"}},
    {"1610", "two patients", Records({"\x05", X(1, "H|\\^&"), X(2, "P|1|111"), X(3, "R|1|^^^1+300|98|mg/dL||^0|||||20261215102030"), X(4, "P|2|222"), X(5, "R|1|^^^1+504|7.0|g/dL||^0"), "\x04"}), {"111:98", "222:7.0"}},
    {"1440", "a result without its test ID between two samples", Blocks({"\x05", X(1, "H|\\^&|||PENTRA|||||||P||20261215101112"), X(2, "P|1"), X(3, "O|1|111"), X(4, "R|1|^^^WBC|6.5"), X(5, "O|2|222"), X(6, "R|1|^^WBC|7.0"), X(7, "O|3|333"), X(0, "R|1|^^^RBC|4.50"), "\x04"}), {"111:6.5", "333:4.50"}},
    {"2880", "two patients", Records({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|41"), Whole(4, "R|1|!!!WBC|6.3" + std::string(10, '|') + "20261215093045"), Whole(5, "R|2|!!!RBC|4.5"), Whole(6, "P|2||222"), Whole(7, "O|1|42"), Whole(0, "R|1|!!!WBC|7.1"), "\x04"}), {"111:6.3", "111:4.5", "222:7.1"}},
    {"2880", "a result whose test has too few components beside good ones", Records({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|41"), Whole(4, "R|1|!!!WBC|6.3" + std::string(10, '|') + "20261215093045"), Whole(5, "R|2|!!RBC|4.5"), Whole(6, "R|3|!!!HGB|14.0"), "\x04"}), {"111:6.3", "111:14.0"}},
    {"2510", "two patients", Records({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|12|"), Whole(4, "R|1|^^^pH|7.400" + std::string(8, '|') + "20240105134512"), Whole(5, "P|2||222"), Whole(6, "O|1|13|"), Whole(7, "R|1|^^^pO2|9.1" + std::string(8, '|') + "20240105140000"), "\x04"}), {"111:7.400", "222:9.1"}},
    {"0860", "two patients", Blocks({"", Opt(1, "H|\\^&|||OPTI^CCA-1"), Opt(2, "P|1||000111"), Opt(3, "R|1|^^^pH^^^|7.401" + std::string(9, '|') + "20261215093000"), Opt(4, "P|2||000222"), Opt(5, "R|1|^^^Na|140|mmol/L||||||||"), "\x04"}), {"111:7.401", "222:140"}},
    {"1721", "two patients in one export file", LinkFiles({{"a.csv", Discom("20240501", "00123", "3.5") + "\n" + Discom("20240502", "7", "2.0") + "\n"}}, [](Harness& h) { h.ctx.Tables().option1720.AddRow({"VC", "1"}); }), {"123:3.5", "7:2.0"}},
    {"1490", "two patients in one measurement file", LinkFiles({{"a.csv", "x,00123,x,45,2012/05/08,10:30:15,x,x,x,x,0.876\nx,00456,x,46,2012/05/09,11:00:00,x,x,x,x,1.1\n"}}, [](Harness& h) { h.ctx.settings.outPtn = "0"; }), {"123:0.876", "456:1.1"}},
    {"1520", "two patients in one export file", LinkFiles({{"a.csv", BenusAlpha("00123", "2024/05/01 09:30:00", "45.6") + "\n" + BenusAlpha("7", "2024-05-02 10:00:00", "50.1") + "\n"}}), {"123:45.6", "7:50.1"}},
    {"1520", "a line whose patient is too wide before a good one", LinkFiles({{"a.csv", BenusAlpha(kWide, "2024/05/01 09:30:00", "1.1") + "\n" + BenusAlpha("00123", "2024/05/01 09:40:00", "45.6") + "\n"}}), {"123:45.6"}},
    {"2370", "two patients in one segment file", LinkFiles({{"a.dat", "MSH|^~\\&\nPID|1||111|\nOBX|1|ST|FLUA^A||2|||||||||20261215\nPID|2||222|\nOBX|1|ST|FLUB^B||1|||||||||20261215093000\n"}}), {"111:陽性", "222:陰性"}},
    {"1220", "two orders", Blocks({"\x05", "H|\\^&", "P|1", "O|1|111|15", "R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|N|||||202612151020", "O|2|222|16", "R|1|^^^CRP|0.10|mg/dL|^^^0.0^0.3|N|||||202612151030", "L|1", "\x04"}), {"111:5.60", "222:0.10"}},
    {"2500", "two patients", Records({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "R|1|^^^pH|7.1|||N||||||20261215093000"), Whole(4, "P|2||222"), Whole(5, "R|1|^^^pH|7.2|||N||||||20261215094000"), "\x04"}), {"111:7.1", "222:7.2"}},
    {"0740", "a good sample and one holding a byte that is not Shift_JIS", BlockBytes({kHa8170 + "\r\n2Q1,x,IHA-8160,x,D2015-07-02,T10:00,N12,x,x,x,a\x81\x20" "c,6.2,1,2,3,4"}), {"12345:7.1", "12345:0.5", "12345:5.25"}},
    {"0700", "a good result and one holding a byte that is not Shift_JIS", BlockBytes({"\x05", "H|\\^&|||SD-9810", "O|1|000111|1", kGlu, "L|1", "H|\\^&|||SD-9810", "O|1|000222|2", "R|1|^^^TP^Stat2|7.0|g/d\x81\x20L|^^6^8|N|||||202612151030", "L|1", "\x04"}), {"111:98"}},
    {"1730", "a good order and one whose result holds a byte that is not Shift_JIS", BlockBytes({"\x05", X(1, "H|\\^&"), X(2, "O|1|111|12|||20261215101010"), X(3, "R|1|^^^1^1|1.50|uIU/mL||N"), X(4, "O|2|222|13|||20261215111111"), X(5, "R|1|^^^125|0.5|ng/d\x81\x20L||N"), "\x04"}), {"111:1.50"}},
    {"1220", "two orders of one patient without sample numbers", Blocks({"\x05", "H|\\^&", "P|1", "O|1|111", kBanalystCrp, "O|2|111", "R|1|^^^CRP|0.10|mg/dL|^^^0.0^0.3|N|||||202612151020", "L|1", "\x04"}), {"111:5.60", "111:0.10"}, 2},
    {"1220", "two orders of one patient with their sample numbers", Blocks({"\x05", "H|\\^&", "P|1", "O|1|111|41", kBanalystCrp, "O|2|111|42", "R|1|^^^CRP|0.90|mg/dL|^^^0.0^0.3|N|||||202612151020", "L|1", "\x04"}), {"111:5.60", "111:0.90"}, 2},
    {"0410", "two patients", Blocks({"\x05", kDcaHeader, "P|1|111", "O|1||1", DcaResult("6.5"), "P|2|222", "O|1||2", DcaResult("8.0"), "L|1", "\x04"}), {"111:6.5", "222:8.0"}, 2},
    {"0410", "two samples of one patient", Blocks({"\x05", kDcaHeader, "P|1|111", DcaResult("6.5"), "P|2|111", DcaResult("8.0"), "L|1", "\x04"}), {"111:6.5", "111:8.0"}, 2},
    {"0550", "two patients", Blocks({"\x05", kDcaHeader, "P|1|111", "O|1||1", DcaResult("6.5"), "P|2|222", "O|1||2", DcaResult("8.0"), "L|1", "\x04"}), {"111:6.5", "111:6.9", "222:8.0", "222:8.4"}, 2},
    {"0550", "two orders of one patient", Blocks({"\x05", kDcaHeader, "P|1|111", "O|1||1", DcaResult("6.5"), "O|2||1", DcaResult("8.0"), "L|1", "\x04"}), {"111:6.5", "111:6.9", "111:8.0", "111:8.4"}, 2},
    {"1540", "two patients", Blocks({"\x05", kA1cHeader, "P|1|111", A1cResult("5.5"), "P|2|222", A1cResult("7.5"), "L|1", "\x04"}), {"111:5.5", "222:7.5"}, 2},
    {"1540", "two samples of one patient", Blocks({"\x05", kA1cHeader, "P|1|111", A1cResult("5.5"), "P|2|111", A1cResult("7.5"), "L|1", "\x04"}), {"111:5.5", "111:7.5"}, 2},
    {"2500", "two patient records of one patient", Records({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "R|1|^^^pH|7.1|||N||||||20261215093000"), Whole(4, "P|2||111"), Whole(5, "R|1|^^^pH|7.2|||N||||||20261215093000"), "\x04"}), {"111:7.1", "111:7.2"}, 2},
    {"2350", "two orders of one patient", Blocks({"", X(1, "H|\\^&"), X(2, "P|1|00123"), X(3, "O|1||||||20261215093000"), X(4, "R|1|^^^pH|7.40|||"), X(5, "O|2||||||20261215093000"), X(6, "R|1|^^^pH|7.30|||"), "\x04"}), {"123:7.30", "123:7.40"}, 2},
    {"1620", "two patient records of one patient", Blocks({"\x05", "H|\\^&||||||||||||20261215102030", "P|1|11", "R|1|^^^^U-CRE^1|50|mg/dL|0TO100|H", "P|2|11", "R|1|^^^^U-CRE^1|60|mg/dL|0TO100|H", "L|1", "\x04"}), {"11:50", "11:60"}, 2},
    {"2580", "two orders of one patient", Records({"\x05", Whole(1, "H|\\^&||||||||||P"), Whole(2, "P|1|||000111"), Whole(3, "O|1||13" + std::string(19, '|') + "20261215093000"), Whole(4, "R|1|^^^WBC|6.3|10*3/uL^x|3.5-9.0|"), Whole(5, "O|2||14" + std::string(19, '|') + "20261215093000"), Whole(6, "R|1|^^^WBC|7.0|10*3/uL^x|3.5-9.0|"), "\x04"}), {"111:6.3", "111:7.0"}, 2},
    {"2460", "two samples of one patient", Blocks({"\x05", "H|\\^&", "O|1|000123|42", Sd4810Result("5.5"), "O|1|000123|43", Sd4810Result("6.5"), "L|1", "\x04"}), {"123:5.5", "123:6.5"}, 2},
    {"1540", "a result whose test has too few components beside a good one", Blocks({"\x05", kA1cHeader, "P|1|111", "R|1|^^^HbA1c|6.0|%", A1cResult("5.5"), "L|1", "\x04"}), {"111:5.5"}},
    {"2460", "a result without its date and time field beside a good one", Blocks({"\x05", "H|\\^&", "O|1|000123|42", Sd4810Result("5.5"), "R|2|^^^CRP|1|mg/dL|^^^|?", "L|1", "\x04"}), {"123:5.5"}},
    {"2030", "two patient records of one patient", Blocks({"\x05", "H|\\^&", "P|1|7", kTriageOrder, "R|1|CKMB|5.0|ng/mL", "P|2|7", kTriageOrder, "R|1|CKMB|6.0|ng/mL", "L|1", "\x04"}), {"7:5.0", "7:6.0"}, 2},
    {"2030", "a result record too short beside a good one", Blocks({"\x05", "H|\\^&", "P|1|7", kTriageOrder, "R|1|MYO", "R|2|CKMB|5.0|ng/mL", "L|1", "\x04"}), {"7:5.0"}},
    {"2000", "two samples of one patient", Blocks({"\x05", "H|\\^&", "P|1|00123^x", "O|1|a^b^12", DiaPackResult("1.5"), "O|2|a^b^12", DiaPackResult("2.5"), "L|1", "\x04"}), {"123:0", "123:0", "123:1.5", "123:2.5"}, 2},
    {"2220", "two samples of one patient", Blocks({Frend("A", "12", "1.5", "0915") + "\r\n" + Frend("A", "13", "2.5", "0920")}), {"A:1.5", "A:2.5"}, 2},
    {"2220", "two patients", Blocks({Frend("A", "12", "1.5", "0915") + "\r\n" + Frend("B", "13", "2.5", "0920")}), {"A:1.5", "B:2.5"}, 2},
    {"1950", "two samples of one patient", Records({VitrosSample("000123", "091500") + "!" + VitrosResult("     98") + "!" + VitrosSample("000123", "093000") + "!" + VitrosResult("    105")}), {"123:105", "123:98"}, 2},
    {"1950", "two patients", Records({VitrosSample("000123", "091500") + "!" + VitrosResult("     98") + "!" + VitrosSample("12-34", "093000") + "!" + VitrosResult("    105")}), {"12-34:105", "123:98"}, 2},
    {"2570", "two patients", Records({"\x05", Pathfast("00123", "01", "0.01"), Pathfast("00456", "01", "0.02"), "\x04"}), {"123:0.01", "456:0.02"}, 2},
    // No sample number in the frame: a run of one patient's results is one sample, so A, A, B, A is
    // three samples, the second of A stored apart from the first.
    {"2570", "patients A, A, B, A", Records({"\x05", Pathfast("00123", "01", "0.01"), Pathfast("00123", "02", "12"),
      Pathfast("00456", "01", "0.02"), Pathfast("00123", "03", "1.5"), "\x04"}), {"123:0.01", "123:12", "456:0.02", "123:1.5"}, 3},
    {"0980", "two samples of one patient", Records(Ha8180("00-0123^2-5", "00-0123^2-6")), {"123:5.5", "123:6.5"}, 2},
    {"0980", "two patients", Records(Ha8180("00-0123^2-5", "AB12^3")), {"123:5.5", "AB12:6.5"}, 2},
    {"2910", "two samples of one patient", Records(TheLab("00123", "00123")), {"123:6.0", "123:9.0"}, 2},
    {"2910", "two patients", Records(TheLab("00077", "00123")), {"123:6.0", "77:9.0"}, 2},
    {"0740", "a sample with a value too wide", Blocks({"1Q1,x,IHA-8170,x,D2015-07-01,T09:30,N1,x,x,x,12345,--.-,7.1,0.5,99," + kWide}), {"12345:7.1", "12345:0.5"}},
};

// Runs each row from the reception to the database: the harness lets the parser hand over its
// files, the import stores them, and the tables are compared with the row.
TEST(SampleRoad, EachSampleStoredUnderItsOwnPatientAndABadRecordCostsOnlyItself)
{
    for (const Row& row : kRows) {
        // Names the row in the message of a failure inside this pass. A failed comparison lets the
        // remaining rows run, while a link file that cannot be written ends the whole test.
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        // Made anew for each row, so settings and tables changed by one row's prepare do not carry
        // over to the next.
        Harness h(row.code);
        const Reception& in = row.reception;
        // Comes first because the slot's settings and tables have to be in place when the
        // reception runs.
        if (in.prepare)
            in.prepare(h);
        // The order of these branches matters. A reception of exact bytes also has a blockCount of
        // 0 or more, so bytes is asked before blockCount; asked after it, those blocks would be
        // run as text.
        if (!in.linkFiles.empty()) {
            const std::filesystem::path link = std::filesystem::path(h.ctx.baseFolder) / "in";
            // Set after prepare, so a row cannot choose a link folder of its own.
            h.ctx.settings.inData = link.string();
            for (const auto& [name, text] : in.linkFiles)
                ASSERT_TRUE(qz::test::WriteWindowsText(link / name, text));
            // Two ticks are needed, as the files are taken only at the second; after one alone
            // there would be nothing to import.
            h.Tick();
            h.Tick();
        } else if (in.bytes)
            h.RunBlockBytes(in.blocks, in.blockCount);
        else if (in.blockCount >= 0)
            h.RunBlocks(in.routine, in.blocks, in.blockCount);
        else if (in.routine)
            h.Run(in.routine, in.records);
        else
            h.Run(in.records);
        const std::filesystem::path data = std::filesystem::path(h.ctx.baseFolder);
        // Lies in the harness's own base folder, so what is read back below comes from this row's
        // reception.
        qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
        qz::test::ImportHandOver(db, data, h.HandOverFolder(), row.code);
        // A copy, because the table is const and the list has to be sorted. Rows can therefore
        // list their values in whatever order reads best.
        std::vector<std::string> expected = row.stored;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(StoredItems(db), expected);
        // Asked only of rows that give a number. For patients A, A, B, A the expected number is 3:
        // the first two frames make one record, and the last A makes one of its own.
        if (row.records)
            EXPECT_EQ(StoredRecords(db), row.records);
    }
}

} // namespace
} // namespace qz::parsers::test
