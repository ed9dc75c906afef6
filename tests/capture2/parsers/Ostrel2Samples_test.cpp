// Every sample of a transmission to the bidirectional program reaches the results database under
// its own patient and date, through the main program's real import of what the parser handed over;
// a frame that cannot be read, or a record whose end never came, costs only itself.
#include "tests/capture2/parsers/Ostrel2Blocks.h"
#include "tests/capture/parsers/ImportRoad.h"

#include "capture/common/StartTables.h"
#include "capture2/parsers/ChemistryFrames.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <functional>
#include <set>

namespace {

using namespace qz::capture2;
using qz::capture2::test::AstmFrame;
using qz::capture2::test::Transmit;
using qz::parsers::test::Harness;
using qz::parsers::test::Record;

// A 7180 result frame: patient at 15, MMDDYY at 33, HHMM at 39, the block count at 49, one block.
std::string Frame7180(const std::string& patient, const std::string& mmddyy, const std::string& block)
{
    Record r(51);
    r.At(1, "\x02").At(2, ":").At(15, patient).At(33, mmddyy).At(39, "0930").At(49, "001");
    return r.str() + block;
}

// The ENQ block, one frame per record, and `last` (already framed) when given.
std::vector<std::string> Frames(const std::vector<std::string>& records, const std::string& last = {})
{
    std::vector<std::string> pieces{"\x05"};
    for (std::size_t i = 0; i < records.size(); ++i)
        pieces.push_back(AstmFrame(static_cast<int>(i + 1), records[i]));
    if (!last.empty())
        pieces.push_back(last);
    return pieces;
}

// A frame whose every "~" stands for `bytes` as the instrument sends them.
std::string WithBytes(int number, const std::string& record, const std::string& bytes)
{
    return qz::ReplaceAll(AstmFrame(number, record), "~", bytes);
}

// A frame whose "~" stands for bytes that are not Shift_JIS (81 20: a lead byte without its second).
std::string WithBadByte(int number, const std::string& record) { return WithBytes(number, record, "\x81\x20"); }

// An ASTM frame ended by ETB: the record goes on in a frame that never comes.
std::string EtbFrame(int number, const std::string& text) { return "\x02" + std::to_string(number) + text + "\x17" "00\r\n"; }

// A glucose meter's data frame of a reading (STX, "D", digit, letter, "BD", fields, checksum, ETX).
std::string Reading(const std::string& fields) { return "\x02" "D1ABD" + fields + "5C\x03"; }

struct Row {
    const char* code;
    const char* what;
    qz::parsers::ParserRoutine routine;
    std::vector<std::string> pieces;  // block files of the transmission; empty: `records`
    std::vector<std::string> records; // received frames (the chemistry analysers)
    std::vector<std::string> stored;  // "patient:date:value"
    const char* logged = nullptr;     // a log-pane line that must be there
    std::size_t heads = 0;            // the records stored, where the row counts them
};

const std::string kAia = "H|\\^&|||AIA-900";

const Row kRows[] = {
    {"1160", "two orders of one patient on two days", AIA900HostEdit,
     Frames({kAia, "P|1", "O|1|7", "R|1|^^^021|3.25|ng/mL||N||||||20240501101509", "O|2|7",
             "R|1|^^^033|1.5|U/mL||N||||||20240502111111", "L|1|N"}), {},
     {"7:20240501:3.25", "7:20240502:1.5"}},
    {"1160", "a result cut by the framing whose rest never came", AIA900HostEdit,
     Frames({kAia, "P|1", "O|1|7", "R|1|^^^021|3.25|ng/mL||N||||||20240501101509", "R|2|^^^033|1."}), {},
     {"7:20240501:3.25"}, "R|2|^^^033|1."},
    {"1730", "a frame holding a byte that is not Shift_JIS beside a good order", CobasE411HostEdit,
     Frames({"H|\\^&", "O|1|111|12|||20261215101010", "R|1|^^^1^1|1.50|uIU/mL||N", "O|2|222|13|||20261215111111"},
            WithBadByte(5, "R|1|^^^125|0.5~|ng/dL||N")), {},
     {"111:20261215:1.50"}, "文字コード不正"},
    {"1660", "a result continued over ETB whose continuation never came", Cobas6000Edit,
     Frames({"H|\\^&", "O|1|111|5" + std::string(19, '|') + "20261215101010", "R|1|^^^4211/|4.1|g/dL||N"},
            EtbFrame(4, "R|2|^^^4221/|7.")), {},
     {"111:20261215:4.1"}, "R|2|^^^4221/|7."},
    {"0980", "a frame holding a byte that is not Shift_JIS beside a good sample", HA8180HostEdit,
     Frames({"H|\\^&", "O|1|111|5", "R|1|^^^HbA1c^Value|5.6|%||||F|||20261215101010", "O|2|222|6"},
            WithBadByte(5, "R|1|^^^HbA1c^Value|6.1~|%||||F|||20261215111111")), {},
     {"111:20261215:5.6"}, "文字コード不正"},
    {"0990", "a reading holding a byte that is not Shift_JIS beside a good one", GlutestMintEdit,
     {Reading("DAT 240501|TIM 101509|PID 12|BGD  98 |JDG 0"),
      Reading("DAT 240502|TIM 080000|PID 13|BGD 0600|JDG 2|CMT ab\x81\x20")}, {},
     {"12:20240501:98"}, "文字コード不正"},
    // The analysers put the single byte A0 into the patient fields; it reads as U+F8F0, which the
    // parsers strip.
    {"1190", "the specimen field holding the byte A0 the analyser puts there", XS800iHostEdit,
     {"\x05", AstmFrame(1, "H|\\^&|||XS-800i"), AstmFrame(2, "P|1"), WithBytes(3, "O|1||^^123456~^B|^^^^WBC||||||N", "\xA0"),
      AstmFrame(4, "R|1|^^^^WBC^1|6.5|10*3/uL||N||||||20240501101509"), AstmFrame(5, "L|1|N")}, {},
     {"123456:20240501:6.5"}},
    {"1660", "the patient field holding the byte A0", Cobas6000Edit,
     {"\x05", AstmFrame(1, "H|\\^&"), WithBytes(2, "O|1|~~111|5" + std::string(19, '|') + "20261215101010", "\xA0"),
      AstmFrame(3, "R|1|^^^4211/|4.1|g/dL||N"), AstmFrame(4, "L|1|N")}, {},
     {"111:20261215:4.1"}},
    {"1160", "two orders of one patient on one day", AIA900HostEdit,
     Frames({kAia, "P|1", "O|1|7", "R|1|^^^021|3.25|ng/mL||N||||||20240501101509", "O|2|7",
             "R|1|^^^033|1.5|U/mL||N||||||20240501101509", "L|1|N"}), {},
     {"7:20240501:1.5", "7:20240501:3.25"}, nullptr, 2},
    {"0980", "two samples of one patient", HA8180HostEdit,
     Frames({"H|\\^&", "O|1|111|5", "R|1|^^^HbA1c^Value|5.6|%||||F|||20261215101010", "O|2|111|6",
             "R|1|^^^HbA1c^Value|6.1|%||||F|||20261215101010", "L|1|N"}), {},
     {"111:20261215:5.6", "111:20261215:6.1"}, nullptr, 2},
    {"1730", "two orders of one patient", CobasE411HostEdit,
     Frames({"H|\\^&", "O|1|111|12|||20261215101010", "R|1|^^^1^1|1.50|uIU/mL||N", "O|2|111|13|||20261215101010",
             "R|1|^^^125|0.5|ng/dL||N", "L|1|N"}), {},
     {"111:20261215:0.5", "111:20261215:1.50"}, nullptr, 2},
    {"2140", "two frames of one patient on two days", Hitachi7180Edit, {},
     {Frame7180("000123       ", "121626", "  1   6.8 "), Frame7180("000123       ", "121726", "  1   7.2 ")},
     {"123:20261216:6.8", "123:20261217:7.2"}},
};

TEST(Ostrel2Samples, EachSampleStoredUnderItsOwnPatientAndDateAndABadFrameCostsOnlyItself)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        Harness h(row.code);
        *h.ctx.Process().tables = qz::capture::LoadStartTables(h.ctx);
        if (!row.pieces.empty())
            Transmit(h, row.routine, row.pieces);
        else
            h.Run(row.routine, row.records);
        if (row.logged) {
            const bool found = std::any_of(h.pane.begin(), h.pane.end(),
                                           [&](const std::string& l) { return l.find(row.logged) != std::string::npos; });
            EXPECT_TRUE(found) << "no log line with " << row.logged;
        }
        std::vector<std::string> expected = row.stored;
        std::sort(expected.begin(), expected.end());
        const std::vector<std::string> stored = qz::test::ImportedItems(
            h.ctx.baseFolder, h.HandOverFolder(), row.code,
            {"T_KENSAHEAD.KEYNO", "T_KENSAHEAD.KANJYAID", "T_KENSAHEAD.KENSAYMD", "T_KENSABODY.KENSADT"});
        std::vector<std::string> items;
        std::set<std::string> records;
        for (const std::string& item : stored) {
            const std::size_t key = item.find(':');
            records.insert(item.substr(0, key));
            items.push_back(item.substr(key + 1));
        }
        std::sort(items.begin(), items.end());
        EXPECT_EQ(items, expected);
        if (row.heads)
            EXPECT_EQ(records.size(), row.heads);
    }
}

TEST(Ostrel2Samples, FourTransmissionsInsideOneSecondKeepEveryBlockCopy)
{
    // Log "1": each transmission's blocks are copied to the raw-data folder as the parser reads
    // them. Four transmissions in one second (the clock stands still) keep four sets of copies,
    // none written over by the next.
    Harness h("0980");
    h.ctx.settings.log = "1";
    *h.ctx.Process().tables = qz::capture::LoadStartTables(h.ctx);
    std::multiset<std::string> kept;
    for (int i = 0; i < 4; ++i)
        qz::capture2::test::TransmitRecords(h, HA8180HostEdit,
                                            {"H|\\^&", "O|1|" + std::to_string(100 + i) + "|5",
                                             "R|1|^^^HbA1c^Value|5." + std::to_string(i) + "|%||||F|||20261215101010",
                                             "L|1|N"});
    const std::filesystem::path slog = std::filesystem::path(h.ctx.baseFolder) / "Slog" / "202612";
    std::size_t copies = 0;
    for (const auto& e : std::filesystem::directory_iterator(slog)) {
        ++copies;
        EXPECT_EQ(e.path().filename().string().rfind("0980-01-20261216102030_", 0), 0u) << e.path();
        std::string bytes;
        qz::ReadFileBytes(e.path(), bytes);
        kept.insert(bytes);
    }
    // Blocks 1 to 5 of each (ENQ, H, O, R, L; the EOT is not read).
    EXPECT_EQ(copies, 20u);
    for (int i = 0; i < 4; ++i) {
        const std::string o = AstmFrame(2, "O|1|" + std::to_string(100 + i) + "|5");
        EXPECT_EQ(kept.count(o + "\r\n"), 1u) << "transmission " << i;
    }
}

} // namespace
