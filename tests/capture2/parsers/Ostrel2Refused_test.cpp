// A record that cannot be read takes what hangs on it: every ASTM parser of the bidirectional
// program fed two samples whose second patient (then second order) frame holds a byte that is not
// Shift_JIS. Through the main program's real import, the first sample is stored whole under its
// patient and date, nothing of the second goes over anywhere (it is kept raw), and the refusal
// hands over an error file of its own.
#include "tests/capture2/parsers/Ostrel2Blocks.h"
#include "tests/capture/parsers/HandOverScan.h"
#include "tests/capture/parsers/ImportRoad.h"

#include "capture/common/StartTables.h"

#include <algorithm>

namespace {

using namespace qz::capture2;
using qz::capture2::test::AstmFrame;
using qz::capture2::test::Transmit;
using qz::parsers::test::Harness;

// The ENQ block and one frame per record; a "~" stands for bytes that are not Shift_JIS.
std::vector<std::string> Frames(const std::vector<std::string>& records)
{
    std::vector<std::string> pieces{"\x05"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::string frame = AstmFrame(static_cast<int>(i + 1), records[i]);
        for (std::size_t at = frame.find('~'); at != std::string::npos; at = frame.find('~', at))
            frame.replace(at, 1, "\x81\x20"); // a lead byte without its second byte
        pieces.push_back(frame);
    }
    return pieces;
}

struct Row {
    const char* code;
    const char* what;
    qz::parsers::ParserRoutine routine;
    std::vector<std::string> records;
    std::vector<std::string> stored; // "patient:date:value"
    const char* second;              // the refused sample: nowhere in a result file
};

const std::string kAia = "H|\\^&|||AIA-900";
const std::string kXs = "H|\\^&|||XS-800i";
const std::string kBars(19, '|');

const Row kRows[] = {
    {"0980", "the second order", HA8180HostEdit,
     {"H|\\^&", "O|1|111|5", "R|1|^^^HbA1c^Value|5.6|%||||F|||20261215101010", "O|2|222|6|~",
      "R|1|^^^HbA1c^Value|6.1|%||||F|||20261215111111", "L|1|N"},
     {"111:20261215:5.6"}, "222"},
    {"1160", "the second patient", AIA900HostEdit,
     {kAia, "P|1", "O|1|7", "R|1|^^^021|3.25|ng/mL||N||||||20240501101509", "P|2|~", "O|1|88888",
      "R|1|^^^033|1.5|U/mL||N||||||20240502111111", "L|1|N"},
     {"7:20240501:3.25"}, "88888"},
    {"1160", "the second order", AIA900HostEdit,
     {kAia, "P|1", "O|1|7", "R|1|^^^021|3.25|ng/mL||N||||||20240501101509", "O|2|88888|~",
      "R|1|^^^033|1.5|U/mL||N||||||20240502111111", "L|1|N"},
     {"7:20240501:3.25"}, "88888"},
    {"1730", "the second order", CobasE411HostEdit,
     {"H|\\^&", "O|1|111|12|||20261215101010", "R|1|^^^1^1|1.50|uIU/mL||N", "O|2|222|13|~||20261215111111",
      "R|1|^^^125|0.5|ng/dL||N", "L|1|N"},
     {"111:20261215:1.50"}, "222"},
    {"1660", "the second order", Cobas6000Edit,
     {"H|\\^&", "O|1|111|5" + kBars + "20261215101010", "R|1|^^^4211/|4.1|g/dL||N",
      "O|2|222|6~" + kBars + "20261215111111", "R|1|^^^4221/|7.0|g/dL||N", "L|1|N"},
     {"111:20261215:4.1"}, "222"},
    // Cut so that its fields would be read empty: an order without its date or sample field, a
    // result without its test.
    {"1660", "the second order without its date field", Cobas6000Edit,
     {"H|\\^&", "O|1|111|5" + kBars + "20261215101010", "R|1|^^^4211/|4.1|g/dL||N", "O|2|222|6",
      "R|1|^^^4221/|7.0|g/dL||N", "L|1|N"},
     {"111:20261215:4.1"}, "7.0"},
    {"1660", "the second order without its sample field", Cobas6000Edit,
     {"H|\\^&", "O|1|111|5" + kBars + "20261215101010", "R|1|^^^4211/|4.1|g/dL||N", "O|2|222|" + kBars + "20261215111111",
      "R|1|^^^4221/|7.0|g/dL||N", "L|1|N"},
     {"111:20261215:4.1"}, "7.0"},
    {"1660", "a result without its test", Cobas6000Edit,
     {"H|\\^&", "O|1|111|5" + kBars + "20261215101010", "R|1|^^^4211/|4.1|g/dL||N", "R|3", "L|1|N"},
     {"111:20261215:4.1"}, "R|3"},
    // A query whose field of keys ends before the last key its answer repeats: refused, alone or
    // after results, which go over.
    {"1660", "a query of eight key components", Cobas6000Edit, {"H|\\^&", "Q|1|^^S5^7^R1^3^^SER||", "L|1|N"}, {}, "S5"},
    {"1660", "a query of eight key components after results", Cobas6000Edit,
     {"H|\\^&", "O|1|111|5" + kBars + "20261215101010", "R|1|^^^4211/|4.1|g/dL||N", "Q|1|^^S5^7^R1^3^^SER||", "L|1|N"},
     {"111:20261215:4.1"}, "S5"},
    {"1190", "the second patient", XS800iHostEdit,
     {kXs, "P|1", "O|1||^^123456^B|^^^^WBC", "R|1|^^^^WBC^1|6.5|10*3/uL||N||||||20240501101509", "P|2|~",
      "O|1||^^654321^B|^^^^WBC", "R|1|^^^^WBC^1|9.9|10*3/uL||N||||||20240501111111", "L|1|N"},
     {"123456:20240501:6.5"}, "654321"},
    {"1190", "the second order", XS800iHostEdit,
     {kXs, "P|1", "O|1||^^123456^B|^^^^WBC", "R|1|^^^^WBC^1|6.5|10*3/uL||N||||||20240501101509", "P|2",
      "O|1||^^654321^B|^^^^WBC~", "R|1|^^^^WBC^1|9.9|10*3/uL||N||||||20240501111111", "L|1|N"},
     {"123456:20240501:6.5"}, "654321"},
};

TEST(Ostrel2Refused, ARefusedPatientOrOrderTakesItsResultsAndTheSampleBesideGoesOver)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        Harness h(row.code);
        *h.ctx.Process().tables = qz::capture::LoadStartTables(h.ctx);
        Transmit(h, row.routine, Frames(row.records));
        EXPECT_TRUE(qz::test::RefusedAndGone(h.HandOverFolder(), row.second));
        std::vector<std::string> expected = row.stored;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(qz::test::ImportedItems(h.ctx.baseFolder, h.HandOverFolder(), row.code,
                                          {"T_KENSAHEAD.KANJYAID", "T_KENSAHEAD.KENSAYMD", "T_KENSABODY.KENSADT"}),
                  expected);
    }
}

} // namespace

// A record continued over ETB whose next frame is refused is refused whole with what hangs on it;
// the record after them is read on its own, never joined to the first frame's text.
TEST(Ostrel2Refused, ARecordWhoseContinuationIsRefusedIsNeverJoinedToTheNext)
{
    Harness h("0980");
    std::vector<std::string> pieces = Frames({"H|\\^&", "O|1|111|5", "R|1|^^^HbA1c^Value|5.6|%||||F|||20261215101010"});
    pieces.push_back("\x02" "4O|2|222|\x17" "00\r\n");
    for (const std::string& frame : Frames({"6~", "R|1|^^^HbA1c^Value|6.1|%||||F|||20261215111111", "O|3|333|7",
                                            "R|1|^^^HbA1c^Value|7.7|%||||F|||20261215121212", "L|1|N"}))
        if (frame != "\x05") pieces.push_back(frame);
    Transmit(h, HA8180HostEdit, pieces);
    EXPECT_TRUE(qz::test::RefusedAndGone(h.HandOverFolder(), "222"));
    EXPECT_EQ(qz::test::ImportedItems(h.ctx.baseFolder, h.HandOverFolder(), "0980",
                                      {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
              (std::vector<std::string>{"111:5.6", "333:7.7"}));
}
