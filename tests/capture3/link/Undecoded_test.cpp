// A record holding a byte that is not Shift_JIS, beside good ones, through each link family, its
// parser and the main program's import: the good sample is stored, nothing of the bad record is,
// and the bad record is kept raw with a log line.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/capture/parsers/ImportRoad.h"
#include "tests/capture3/link/LinkSeams.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

// 81 20 is no character of Shift_JIS (a lead byte without its second).
const std::string kBad = "\x81\x20";

// An ASTM frame of the instrument's own bytes, its checksum over them.
std::string Bytes(int n, const std::string& record) { return qz::serial::test::AstmFrame(n, record); }

// One case of the table: the test feeds the arrivals to the link made for the code, then compares
// everything imported with the stored list. The arrivals go in without a pass through ToCp932,
// unlike those of the seams, so the bad bytes reach the link as written here.
struct Row {
    const char* code;
    const char* what;
    std::vector<std::string> arrivals;  // the instrument's bytes
    // The comparison is of whole lists, so the order counts: "1234:1.8" stands before "1234:10"
    // because '.' sorts before '0'.
    std::vector<std::string> stored;    // "patient:value" of every stored item, sorted
    // Zero leaves the rig's clock where it is; only the 2970 row, whose messages are handed over
    // after a quiet time, sets it.
    std::int64_t quietMs = 0;
};

// Both arguments go into the XML unescaped, so a bad byte given in the pressure ends up inside the
// SYS element.
std::string Spot(const std::string& patient, const std::string& sys)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SpotMessage>\r\n<Data Type=\"SendVitals\">\r\n"
           "<Patient ID=\"" + patient + "\">Yamada</Patient>\r\n<NIBP>\n<Value Type=\"0\">\n<SYS Unit=\"mmHg\">" + sys +
           "</SYS>\n<MeasureTime>2026/12/16 10:20:30</MeasureTime>\n</Value>\n</NIBP>\n</Data>\r\n</SpotMessage>\r\n";
}

// A POCT1-A result block (SVC) of one patient's white cell count.
std::string Block(const std::string& patient, const std::string& wbc)
{
    // The block has no OBS.R01 element of its own: the row wraps two blocks in one, so the refusal
    // has to stop at a block and not take the whole message.
    return "<SVC>\r\n<SVC.role_cd V=\"OBS\"/>\r\n<SVC.observation_dttm V=\"2026-12-16T10:20:30+09:00\"/>\r\n"
           "<PT>\r\n<PT.patient_id V=\"" + patient + "\"/>\r\n<OBS>\r\n<OBS.observation_id V=\"x\">"
           "<TRANSLTN V=\"Leukocytes\" SN=\"HemoCue\"/></OBS.observation_id>\r\n<OBS.value V=\"" + wbc +
           "\" U=\"10*9/L\"/>\r\n</OBS>\r\n</PT>\r\n</SVC>\r\n";
}

// Each message its own control ID, as the analyser counts them.
std::string Mek(const std::string& patient, const std::string& unit, const std::string& control)
{
    // Value and time are the same in every message, so only the patient shows which one was
    // stored: "000456" in its quotes comes out as 456:6.4. The ten separators put the P into
    // SPM-11.
    return Framed({"MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|" + control + "|P|2.5", "PID|1||\"" + patient + "\"",
                   "SPM|1" + std::string(10, '|') + "P",
                   "OBX|1|NM|WBC^WBC||6.4|" + unit + "^^|3.5-9.0|H^||||F|||||||20261216105959"});
}

const std::vector<Row>& Rows()
{
    // Built on the first call, from the running test, when the string constants joined here are
    // already initialised. In the 2490 row the one good result, 10, gives two stored items, 10 and
    // 1.8; the bad RBC result beside it gives none, and neither does the second sample's good 20,
    // because its patient holds the byte.
    static const std::vector<Row> rows{
        {"1762", "ASTM frames: a result frame with the byte after a good sample",
         {ENQ, Bytes(1, "H|\\^&|||LC-767|||||||P|E1394-97|20261216101500"), Bytes(2, "O|1|000123^S77"),
          Bytes(3, "R|1|^^^wbc|6.4|10^3/uL||H||N"), Bytes(4, "O|2|000456^S78"),
          Bytes(5, "R|1|^^^wbc|7.1|10^3/uL" + kBad + "||||N"), Bytes(6, "L|1|N"), EOT},
         {"123:6.4"}},
        {"2490", "unframed ASTM: the byte in one result of the first sample and in the second's patient",
         {"\x02" "1H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000\r\n"
          "\x02" "2P|1||| 12-34 \r\n\x02" "3O|1||^^0012^B||||||||N\r\n\x02" "4R|1|^^^^EC^1|10|/uL||N\r\n"
          "\x02" "5R|2|^^^^RBC^1|3" + kBad + "|/uL||N\r\n"
          "\x02" "6P|2||| 5" + kBad + "6-78 \r\n\x02" "7O|1||^^0013^B||||||||N\r\n\x02" "0R|1|^^^^EC^1|20|/uL||N\r\n"
          "\x02" "1L|1|N\r\n"},
         {"1234:1.8", "1234:10"}},
        {"2590", "HL7: a message with the byte after a good one",
         {Mek("000456", "10*3/uL", "1"), Mek("000789", "10*3/uL" + kBad, "2")},
         {"456:6.4"}},
        {"2970", "HL7 without answers: a message with the byte after a good one",
         {"\x0bMSH|^~\\&|AG2||||20261216103000||ORU^R01\r\nOBR|1|000_123\r\nOBX|1|ST|1^Flu A||+\r\n\x1c\r\n",
          "\x0bMSH|^~\\&|AG2||||20261216103000||ORU^R01\r\nOBR|1|000_456\r\nOBX|1|ST|1^Flu A" + kBad +
              "||+\r\n\x1c\r\n"},
         {"123:陽性(増感前)"},
         3000},
        {"3140", "XML vitals: a message with the byte after a good one",
         {Spot("00123", "128"), Spot("00456", "13" + kBad)},
         {"123:128"}},
        {"2550", "POCT1-A: one observation message of two result blocks, the byte in the second's patient",
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HEL.R01>\r\n<HDR/>\r\n</HEL.R01>\r\n",
          "<DST.R01>\r\n<DST/>\r\n</DST.R01>\r\n",
          "<OBS.R01>\r\n" + Block("000111", "5.1") + Block("22" + kBad + "2", "9.9") + "</OBS.R01>\r\n",
          "<EOT.R01>\r\n</EOT.R01>\r\n"},
         {"111:5.1"}},
    };
    return rows;
}

std::vector<std::string> RawCopies(const std::filesystem::path& base)
{
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code a missing Slog folder yields an empty range, so the caller's check fails
    // with its message instead of an exception.
    for (const auto& e : std::filesystem::recursive_directory_iterator(base / "Slog", ec))
        if (std::string bytes; e.is_regular_file() && qz::ReadFileBytes(e.path(), bytes)) out.push_back(bytes);
    return out;
}

} // namespace

TEST(LinkUndecoded, ARecordThatIsNotShiftJisIsRefusedAloneAndTheGoodSampleStored)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        LinkRig rig(row.code, nullptr);
        // The link is made with the program's parser, so that what it hands over lands in
        // jyusinDataPath, where the import below picks it up.
        rig.link = MakeLink(LinkEnv{rig.ctx, &ProgramParser});
        // A missing link ends the whole test, later rows included; the checks further down let the
        // loop go on.
        ASSERT_TRUE(rig.link);
        for (const std::string& a : row.arrivals) rig.Feed(a);
        // This has to come before the import. Both 2970 messages were fed with no time between
        // them, so one quiet time follows the two.
        if (row.quietMs) rig.Advance(row.quietMs);

        // Equality covers both sides: a lost good item fails, and so does an extra one from the
        // refused record.
        EXPECT_EQ(qz::test::ImportedItems(rig.base(), rig.ctx.jyusinDataPath, row.code,
                                          {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
                  row.stored);
        EXPECT_TRUE(std::any_of(rig.pane.begin(), rig.pane.end(),
                                [](const std::string& l) { return l.find("文字コード不正") != std::string::npos; }))
            << "no log line for the refused record";
        const std::vector<std::string> raw = RawCopies(rig.base());
        // Finding the two bytes unchanged shows that the copy was written without decoding; a copy
        // of the good record alone would not match.
        EXPECT_TRUE(std::any_of(raw.begin(), raw.end(),
                                [](const std::string& t) { return t.find(kBad) != std::string::npos; }))
            << "the refused record's bytes were not kept raw";
    }
}
