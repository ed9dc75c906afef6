// Receive routine and parser together, for the routines that leave their lines in memory (record
// arrays), the spirometer block exchanges and fixed series, the FREND exchange and the window
// receivers of the IRMA, SL-4720, SP-4430 and HI-801: the bytes an instrument sends go through the
// real receive loop, the code's own receive routine and its registered parser, and the result file
// (and the side file it points at) must hold what the parser makes of them.
#include "tests/capture/shell/ReceiveSeam.h"

#include <gtest/gtest.h>

#include <map>

namespace qz::shell {
namespace {

using seam::Chunk;
using seam::Columns;
using seam::WithChecksum;

struct SeamCase {
    const char* name;
    const char* code;
    const char* delimiter;  // the slot's Delimiter: "0" ETX, "1" ETB, "2" CRLF, "3" EOT
    std::vector<Chunk> wire;
    std::vector<std::string> expect;  // texts the handed-over result and side files hold
    const char* oneEar = "0";         // the command line's one-ear flag
};

std::string RunSeam(const SeamCase& c, std::string& pane)
{
    return seam::RunReceiveAndParse(c.code, c.delimiter, c.wire, pane, c.oneEar);
}

class ReceiveSeam2 : public ::testing::TestWithParam<SeamCase> {};

TEST_P(ReceiveSeam2, TheParserReadsWhatTheReceiverLeft)
{
    const SeamCase& c = GetParam();
    std::string pane;
    const std::string text = RunSeam(c, pane);
    seam::ExpectHandedOver(c.code, c.expect, text, pane);
}

// Frames of an ASTM E1381 exchange: ENQ, frame n = STX, n, text, CR ETX (or ETB where a record goes
// on in the next frame), checksum, CR LF, then EOT; each piece a second after the one before. The
// record at `split` (when given) is sent over two frames, cut at its middle.
std::vector<Chunk> AstmExchange(const std::vector<std::string>& records, std::size_t split = std::string::npos)
{
    std::vector<std::pair<std::string, bool>> pieces;  // text, continued
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i == split) {
            pieces.push_back({records[i].substr(0, records[i].size() / 2), true});
            pieces.push_back({records[i].substr(records[i].size() / 2), false});
        } else {
            pieces.push_back({records[i], false});
        }
    }
    std::vector<Chunk> out{{100, "\x05"}};
    std::int64_t t = 100;
    int n = 1;
    for (const auto& [text, continued] : pieces) {
        out.push_back({t += 1000, WithChecksum("\x02" + std::to_string(n) + text + (continued ? "\x17" : "\r\x03"))});
        n = (n + 1) % 8;
    }
    out.push_back({t + 1000, "\x04"});
    return out;
}

// An SP-370/SP-390 examination: ENQ, the header listing the subject and measurement blocks, the
// two text blocks, then EOT (or nothing more: the quiet line ends the reception of 1150).
std::vector<Chunk> Sp370Exchange(bool closes)
{
    std::vector<Chunk> out{
        {100, "\x05"},
        {1100, Columns(35, {{1, "\x01" "ABCDE0000"}, {28, "01010201"}}) + "\x17"},
        {3100, "\x02" "ABCDE0101,MACHINE,,SP-370,IDNO.,,00123,DATE,,2026-12-15,TIME,,10:30:00\x17"},
        {5100, "\x02" "ABCDE0201VC,L,4.00,3.50,87.5,a,b,c,d\x17"}};
    if (closes)
        out.push_back({7100, "\x04"});
    return out;
}

const std::string kDc320 = "{0,16,~0,1,~1,1,~2,1,MO,\"DC-320\",ID,\"0000000000000123\",DA,\"18/05/31\",TI,\"09:05\","
                           "Bt,0,GE,1,AG,45,Hm,170.0,Pt,1.0,Wk,65.4,FW,20.1";
// The next measurement, of another patient, two minutes later.
const std::string kDc320Next =
    "{0,16,~0,1,~1,1,~2,1,MO,\"DC-320\",ID,\"0000000000000456\",DA,\"18/05/31\",TI,\"09:07\",Wk,70.2,CS,5C";
const std::string kDc430 = "{0,16,~0,1,~1,1,~2,1,MO,\"DC-430\",ID,\"0000000000000123\",DA,\"18/05/31\",TI,\"09:05\","
                           "Bt,0,GE,1,AG,45,Hm,170.0,Pt,1.0,Wk,65.4,FW,20.1";

const SeamCase kCases[] = {
    // ABX lines, each ended by CR LF (the routine reads up to CR).
    {"abx_crlf", "0601", "2",
     {{100, "\x02p 1\r\n"},
      {1100, "q 19/05/31 09h05mn42s\r\ns 000123\r\n!  6.5 H\r\n\x03"}},
     {"20190531,090542,", ",000123,0600010,WBC,H,"}},
    {"abx_crlf_no_etx", "0601", "2",
     {{100, "\x02p 1\r\n"}, {1100, "q 19/05/31 09h05mn42s\r\ns 000123\r\n!  6.5 H\r\n"}},
     {"20190531,090542,", ",000123,0600010,WBC,H,"}},
    {"abx_cr", "0601", "2",
     {{100, "\x02p 1\r"}, {1100, "q 19/05/31 09h05mn42s\rs 000123\r!  6.5 H\r\x03"}},
     {"20190531,090542,", ",000123,0600010,WBC,H,"}},
    // One measurement a line; a second line within the quiet time is part of the same text.
    {"dc320_one_line", "1430", "0", {{100, kDc320 + ",fW,13.1\r\n"}},
     {"20180531,090500,,123,1430,", ",1430040,体重,,,,,65.4,kg,", ",1430060,体脂肪量,,,,,13.1,kg,"}},
    // Two measurements within the quiet time: one text, the first one's checksum field running into
    // the second's opening field; both measurements' items, each under its own patient.
    {"dc320_two_measurements", "1430", "0",
     {{100, kDc320 + ",CS,4B\r\n"},
      {1100, kDc320Next + "\r\n"}},
     {",123,1430,", ",1430050,体脂肪率,,,,,20.1,%,", "20180531,090700,,456,1430,", ",1430040,体重,,,,,70.2,kg,"}},
    {"dc430_one_line", "2090", "0", {{100, kDc430 + ",ww,55.0\r\n"}},
     {"20180531,090500,,123,2090,", ",2090040,体重,,,,,65.4,kg,", ",2090120,体水分率,,,,,55.0,%,"}},
    // One message up to ETX, answered by ACK.
    {"dimension", "1270", "0",
     {{100, "\x02R\x1c" "0\x1c" "00123\x1c" "45\x1c\x1c\x1c\x1c" "123456789012\x1c" "1\x1c" "A\x1c" "1\x1c"
            "GLU\x1c" "98\x1c" "mg/dL\x1c" "0\x1c" "AB\x03"}},
     {",123,1270,", ",GLU,", ",98,mg/dL,"}},
    // Window receivers: ASTM frames kept as block files.
    {"irma", "1200", "2",
     AstmExchange({"H|\\^&|||IRMA^SN123", "P|1||00123", "O|1||S42||||20261215103000", "R|1|^^^pH|7.40|||N", "L|1"}),
     {"20261215,103000,,00123,1200,Analyser,S42,1200030,pH,,,,,7.40,"}},
    // Printer lines, the last one ended by ETX.
    {"sp4430", "0670", "2",
     {{100, Columns(20, {{1, "\x02"}, {2, "19/05/31"}, {15, "09:05"}}) + "\r\n"},
      {1100, Columns(20, {{1, "ID: 0000012345"}}) + "\r\n" + Columns(20, {{1, "GLU"}, {8, "   98"}, {14, "mg/dL"}}) +
                 "\r\n" + Columns(20, {{1, "BUN"}, {8, " 15.2"}, {14, "mg/dL"}}) + "\r\n\x03\r\n"}},
     {"20190531,090500,", ",12345,0670,", ",GLU,", ",98,mg/dL,", ",BUN,", ",15.2,mg/dL,"}},
    {"sl4720", "1180", "2",
     AstmExchange({"H|\\^&|||SL-4720", "X|1|INTERNAL_INFO", "Y|1|MEAS_INFO", "Z|1|S_DATE^2026-12-15",
                   "Z|2|S_TIME^10:30", "Z|3|ID^P77", "Y|2|ITEM_INFO", "Z|4|ITEM_NAME^ITEM01-A", "Z|5|RSLT^1.5",
                   "L|1"}),
     {"20261215,103000,,P77,1180,", ",1180010,CRP,", ",1.5,"}},
    // Tympanometer: one record per ear, the kind in the first record's third character.
    {"rs33_two_ears", "0070", "2",
     {{100, Columns(41, {{1, "01J0001261215"}, {17, "2700150R"}, {38, "1200"}}) + ",0.5,-10,1200,1300,1400\r\n"},
      {1100, Columns(41, {{1, "01J0001261215"}, {17, "2700150L"}, {38, "1100"}}) + ",0.4,-15,1100,1200,1300\r\n"}},
     {"20261215,", ",0070,", "PEAK.,-10,-15,"}},
    // Audiometer: the pure-tone record (third character "@") is the whole reception.
    {"aam1_pure_tone", "1680", "2",
     {{100, Columns(470, {{1, "17@"}, {5, "0000012345"}, {18, "261215"}, {29, " 10 15"}}) + "\r\n"}},
     {"20261215,", ",12345,1680,"}},
    // Immunoassay reader: one result line a message, each ended by ETX and answered.
    {"frend", "2220", "0",
     {{100, "\x02 xFREND|P77||0042|||10|5.2|mg/L|0.5||20261215|103000\x03"},
      {2100, "\x02 xFREND|P77||0043|||28|0|uIU/mL|0.01||20261215|103500\x03"}},
     {"20261215,103000,,P77,2220,", ",000042,2220060,hsCRP,", ",5.2,mg/L,", ",000043,2220150,TSH,", "0.01,uIU/mL,"}},
    // Acoustic reflex ("M"): six records with the slot's defaults, the left ear's block from the fourth.
    {"rs33_reflex", "0070", "2",
     {{100, Columns(44, {{1, "01M0001261215"}, {20, "0010R-010"}, {41, "1200"}}) + ",0,0,3511234,3521300,9\r\n"},
      {1100, Columns(44, {{1, "01M0001261215"}, {20, "0010R-010"}, {41, "1200"}}) + ",0,0,4511234,9\r\n"},
      {2100, Columns(44, {{1, "01M0001261215"}, {20, "0010R-010"}, {41, "1200"}}) + ",0,0,5511234,9\r\n"},
      {3100, Columns(44, {{1, "01M0001261215"}, {20, "0010L-020"}, {41, "1100"}}) + ",0,0,3511234,9\r\n"},
      {4100, Columns(44, {{1, "01M0001261215"}, {20, "0010L-020"}, {41, "1100"}}) + ",0,0,4511234,9\r\n"},
      {5100, Columns(44, {{1, "01M0001261215"}, {20, "0010L-020"}, {41, "1100"}}) + ",0,0,5511234,9\r\n"}},
     {"20261215,", ",0070,", "Reflex,R,【右耳】", "Reflex,L,【左耳】"}},
    // Speech audiometry ("D"), both ears: a record per ear.
    {"aam1_speech", "1680", "2",
     {{100, Columns(45, {{1, "17D"}, {5, "0000012345"}, {18, "261215"}, {27, "D"}, {29, "R"}, {42, "030"}}) + "50/\r\n"},
      {1100, Columns(45, {{1, "17D"}, {5, "0000012345"}, {18, "261215"}, {27, "D"}, {29, "L"}, {42, "040"}}) + "60/\r\n"}},
     {"20261215,", ",12345,1680,", "検査種類(右)：,語音聴取閾値", "検査種類(左)：,語音聴取閾値"}},
    // Spirometer: ENQ, a header listing the blocks to come, each block acknowledged, the last one
    // ended by EOT, then the closing record.
    {"sp310", "0310", "0",
     {{100, "\x05"},
      {1100, Columns(103, {{1, "\x01"}, {68, "0004"}, {72, "100"}, {80, "200"}, {88, "201"}, {96, "202"}}) + "\x17"},
      {3100, Columns(70, {{1, "\x02" "10"}, {4, "2026/12/15"}, {14, "10:30:00"}, {24, "P77"}}) + "\x17"},
      {5100, Columns(40, {{1, "\x02" "20"}, {4, "  3.50"}}) + "\x17"},
      {7100, Columns(40, {{1, "\x02" "20"}, {4, "  3.40"}}) + "\x17"},
      {9100, Columns(40, {{1, "\x02" "20"}, {4, "  4.00"}}) + "\x04"},
      {11100, "\x04"}},
     {"20261215,103000,,P77,0310,", ",0310010,VC,,,,,3.50,L,", ",0310020,Pred.VC,,,,,4.00,L,", "%VC,,,,,87.5,%,"}},
    // The same with a header of four-character block numbers, each text block named by its own
    // number; the examination closes with EOT.
    {"sp350", "0150", "0",
     {{100, "\x05"},
      {1100, Columns(35, {{1, "\x01" "ABCDE0000"}, {28, "01010201"}}) + "\x17"},
      {3100, "\x02" "ABCDE0101,MACHINE,,SP-350,IDNO.,,00123,DATE,,2026-12-15,TIME,,10:30:00\x17"},
      {5100, "\x02" "ABCDE0201VC,L,4.00,3.50,87.5,x,y\x17"},
      {7100, "\x04"}},
     {"20261215,103000,,123,0150,", ",0150010,VC,,,,,3.50,L,", ",0150020,Pred.VC,,,,,4.00,L,", ",0150030,%VC,,,,,87.5,%,"}},
    {"sp370_quiet_end", "1150", "0", Sp370Exchange(false), {"20261215,103000,,123,1150,", "VC,3.50,4.00,87.5,L"}},
    {"sp370_eot", "1150", "0", Sp370Exchange(true), {"20261215,103000,,123,1150,", "VC,3.50,4.00,87.5,L"}},
    {"sp390_eot", "3120", "0", Sp370Exchange(true), {"20261215,103000,,123,3120,", "VC,3.50,4.00,87.5,L"}},
    // Fixed series: three text blocks ended by ETX, then the waveform bytes.
    {"hi105", "0720", "0",
     {{100, "\x02" "A,06\x03"},
      {1100, "\x02" "B,2026,12,15,10,30,00123\x03"},
      {2100, "\x02" "C,1,1,0,0,3.50,4.00,87.5\x03"},
      {3100, std::string(64, '\x01')}},
     {"20261215,103000,,123,0720,", ",0720010,VC,", ",3.50,L,", ",0720020,Pred.VC,", ",4.00,L,"}},
    // Three text blocks, then one byte block for a spirometry examination (indicators not all 0).
    {"hi801", "0260", "0",
     {{100, "\x02" "A,05\x03"},
      {1100, "\x02" "B,2026,12,15,10,30,00123\x03"},
      {2100, "\x02" "C,1,0,0,0,3.50,4.00,87.5\x03"},
      {3100, std::string(64, '\x01')}},
     {"20261215,103000,,123,0260,", ",0260010,VC,", ",3.50,L,", ",0260020,Pred.VC,", ",4.00,L,"}},
    // Two text blocks, then the waveform bytes; numbered blocks from 0001.
    {"hi101", "0230", "0",
     {{100, "\x02" "A,x,2026,12,15,10,30,001-23,0,0,0,0,0,0,0,0,0,0,0,0,3.20\x03"},
      {1100, "\x02" "B,x,3.50,87.5\x03"},
      {2100, std::string(64, '\x01')}},
     {"20261215,103000,,123,0230,", ",3.20,L,"}},
    // One ear: the first record is the whole reception.
    {"rs33_one_ear", "0070", "2",
     {{100, Columns(41, {{1, "01J0001261215"}, {17, "2700150L"}, {38, "1100"}}) + ",0.4,-15,1100,1200,1300\r\n"}},
     {"20261215,", ",0070,", "PEAK.,,-15,"}, "1"},
    {"aam1_speech_one_ear", "1680", "2",
     {{100, Columns(45, {{1, "17D"}, {5, "0000012345"}, {18, "261215"}, {27, "R"}, {29, "L"}, {42, "040"}}) + "60/\r\n"}},
     {"20261215,", ",12345,1680,", "検査種類(右)：,\r\n", "検査種類(左)：,語音弁別"}, "1"},
    // RS-M1: the same exchange with the model's wider head (patient ID from position 5).
    {"rsm1_two_ears", "1670", "2",
     {{100, Columns(71, {{1, "01J0000012345"}, {18, "261215"}, {27, "2700150"}, {34, "R"}, {68, "1200"}}) +
                ",0.5,-10,2,1200,1300,1400\r\n"},
      {1100, Columns(71, {{1, "01J0000012345"}, {18, "261215"}, {27, "2700150"}, {34, "L"}, {68, "1100"}}) +
                 ",0.4,-15,3,1100,1200,1300\r\n"}},
     {"20261215,", ",12345,1670,"}},
    // The same with the result record continued over an ETB frame.
    {"irma_continued", "1200", "2",
     AstmExchange({"H|\\^&|||IRMA^SN123", "P|1||00123", "O|1||S42||||20261215103000", "R|1|^^^pH|7.40|||N", "L|1"}, 3),
     {"20261215,103000,,00123,1200,Analyser,S42,1200030,pH,,,,,7.40,"}},
    {"sl4720_continued", "1180", "2",
     AstmExchange({"H|\\^&|||SL-4720", "X|1|INTERNAL_INFO", "Y|1|MEAS_INFO", "Z|1|S_DATE^2026-12-15",
                   "Z|2|S_TIME^10:30", "Z|3|ID^P77", "Y|2|ITEM_INFO", "Z|4|ITEM_NAME^ITEM01-A", "Z|5|RSLT^1.5",
                   "L|1"}, 7),
     {"20261215,103000,,P77,1180,", ",1180010,CRP,", ",1.5,"}},
    {"hi302", "2250", "0",
     {{100, "\x02" "A,x,10\x03"},
      {1100, "\x02" "B,x,2026,12,15,10,30,00,x,00123\x03"},
      {2100, "\x02" "C,x,1,1,a,b,0,0,0,0,0,0,0,0,0,3.50,4.00,87.5\x03"},
      {3100, std::string(64, '\x01')}},
     {"20261215,103000,,123,2250,", ",2250010,VC,", ",3.50,L,", ",2250020,Pred.VC,", ",4.00,L,"}},
    // The blocks from the first one numbered above 0300 are bytes, named by the header's list.
    // Each block after the answer to the one before (the ENQ's after the start pause of 1000 ms).
    {"sp350_curve", "0150", "0",
     {{100, "\x05"},
      {3100, Columns(39, {{1, "\x01" "ABCDE0000"}, {28, "010102010301"}}) + "\x17"},
      {5100, "\x02" "ABCDE0101,MACHINE,,SP-350,IDNO.,,00123,DATE,,2026-12-15,TIME,,10:30:00\x17"},
      {7100, "\x02" "ABCDE0201VC,L,4.00,3.50,87.5,x,y\x17"},
      {9100, std::string(64, '\0')},
      {11100, "\x04"}},
     {"20261215,103000,,123,0150,", ",0150010,VC,,,,,3.50,L,", "QZB-VC-START"}},
    // Both records in one burst.
    {"rs33_two_ears_burst", "0070", "2",
     {{100, Columns(41, {{1, "01J0001261215"}, {17, "2700150R"}, {38, "1200"}}) + ",0.5,-10,1200,1300,1400\r\n" +
                Columns(41, {{1, "01J0001261215"}, {17, "2700150L"}, {38, "1100"}}) + ",0.4,-15,1100,1200,1300\r\n"}},
     {"20261215,", ",0070,", "PEAK.,-10,-15,"}},
    {"aam1_speech_burst", "1680", "2",
     {{100, Columns(45, {{1, "17D"}, {5, "0000012345"}, {18, "261215"}, {27, "D"}, {29, "R"}, {42, "030"}}) + "50/\r\n" +
                Columns(45, {{1, "17D"}, {5, "0000012345"}, {18, "261215"}, {27, "D"}, {29, "L"}, {42, "040"}}) + "60/\r\n"}},
     {"20261215,", ",12345,1680,", "検査種類(右)：,語音聴取閾値", "検査種類(左)：,語音聴取閾値"}},
    {"dc320_two_measurements_burst", "1430", "0", {{100, kDc320 + ",CS,4B\r\n" + kDc320Next + "\r\n"}},
     {",123,1430,", ",1430050,体脂肪率,,,,,20.1,%,", "20180531,090700,,456,1430,", ",1430040,体重,,,,,70.2,kg,"}},
};

TEST(FrendStop, ReadingsAnsweredBeforeAStopInTheQuietTimeGoOver)
{
    // Two readings, each answered, then the stop button 2 s later, inside the 10 s of quiet that end
    // the reception: both go over, as they would after the quiet time.
    const SeamCase* frend = nullptr;
    for (const SeamCase& c : kCases)
        if (std::string_view(c.name) == "frend")
            frend = &c;
    ASSERT_NE(frend, nullptr);
    std::string pane;
    const std::string text =
        seam::RunReceiveAndParse(frend->code, frend->delimiter, frend->wire, pane, frend->oneEar, nullptr,
                                 frend->wire.back().atMs + 2000);
    seam::ExpectHandedOver(frend->code, frend->expect, text, pane);
}

// A line of text before the instrument's message, the message coming once the receiver waits
// again: the message goes over as it would alone, nothing of the text goes over as a result, and
// the text is kept raw with a log line unless the routine's framing takes it into its message (a
// routine that opens on its first record, or reads every line of a quiet-line text).
class StrayBefore : public ::testing::TestWithParam<SeamCase> {};

TEST_P(StrayBefore, IsKeptAndTheMessageGoesOver)
{
    const SeamCase& c = GetParam();
    const std::string noise = "NOISE-BEFORE-1234";
    std::vector<Chunk> wire{{50, noise + "\r\n\x03"}};
    for (Chunk k : c.wire) {
        k.atMs += 4000;
        wire.push_back(k);
    }
    std::string pane;
    std::vector<std::string> raw;
    const std::string text = seam::RunReceiveAndParse(c.code, c.delimiter, wire, pane, c.oneEar, &raw);
    std::string kept;
    for (const std::string& r : raw)
        kept += r;
    EXPECT_EQ(text.find(noise), std::string::npos) << text;
    const std::string_view code = c.code;
    // Quiet-line texts and the FREND exchange open on whatever line comes first: the text is
    // their message's first record, which the parser reads past.
    if (code == "0601" || code == "1430" || code == "2090" || code == "2220") {
        seam::ExpectHandedOver(c.code, c.expect, text, pane);
        return;
    }
    seam::ExpectHandedOver(c.code, c.expect, text, pane);
    EXPECT_NE(kept.find(noise), std::string::npos) << c.code << " " << c.name << "\npane:\n" << pane;
    // A fixed block series has no mark of its start: it is told by the block that names the
    // examination's date and time. The text before it is passed over with its line, and nothing
    // goes over under patient 0.
    if (code == "0230" || code == "0260" || code == "0720" || code == "2250") {
        EXPECT_NE(pane.find("受信エラー：電文外の受信データを保存しました"), std::string::npos) << pane;
        EXPECT_EQ(text.find(",0," + std::string(code) + ","), std::string::npos) << text;
    }
}

// A fixed series that broke off after its first block, the instrument beginning again with the
// whole series: the broken one is kept raw with a log line and nothing of it goes over (the
// HI-101's first block names patient 77 and a date of its own), and the series after it goes over
// under its own patient and date.
TEST(FixedSeriesBrokenOff, IsKeptRawAndTheSeriesAfterItGoesOver)
{
    struct Case {
        const char* code;
        std::string broken;  // the first block of the series that broke off
        std::vector<Chunk> series;
        std::vector<std::string> expect;
    } cases[] = {
        {"0230", "\x02" "A,x,2026,11,30,08,15,77,0,0,0,0,0,0,0,0,0,0,0,0,2.10\x03",
         {{100, "\x02" "A,x,2026,12,15,10,30,001-23,0,0,0,0,0,0,0,0,0,0,0,0,3.20\x03"},
          {1100, "\x02" "B,x,3.50,87.5\x03"},
          {2100, std::string(64, '\x01')}},
         {"20261215,103000,,123,0230,", ",3.20,L,"}},
        {"0260", "\x02" "A,05\x03",
         {{100, "\x02" "A,05\x03"},
          {1100, "\x02" "B,2026,12,15,10,30,00123\x03"},
          {2100, "\x02" "C,1,0,0,0,3.50,4.00,87.5\x03"},
          {3100, std::string(64, '\x01')}},
         {"20261215,103000,,123,0260,", ",0260010,VC,", ",3.50,L,"}},
        {"0720", "\x02" "A,06\x03",
         {{100, "\x02" "A,06\x03"},
          {1100, "\x02" "B,2026,12,15,10,30,00123\x03"},
          {2100, "\x02" "C,1,1,0,0,3.50,4.00,87.5\x03"},
          {3100, std::string(64, '\x01')}},
         {"20261215,103000,,123,0720,", ",0720010,VC,", ",3.50,L,"}},
        {"2250", "\x02" "A,x,10\x03",
         {{100, "\x02" "A,x,10\x03"},
          {1100, "\x02" "B,x,2026,12,15,10,30,00,x,00123\x03"},
          {2100, "\x02" "C,x,1,1,a,b,0,0,0,0,0,0,0,0,0,3.50,4.00,87.5\x03"},
          {3100, std::string(64, '\x01')}},
         {"20261215,103000,,123,2250,", ",2250010,VC,", ",3.50,L,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<Chunk> wire{{100, c.broken}};
        for (Chunk k : c.series) {
            k.atMs += 2000;
            wire.push_back(k);
        }
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(c.code, "0", wire, pane, "0", &raw);
        seam::ExpectHandedOver(c.code, c.expect, text, pane);
        EXPECT_EQ(text.find(",77," + std::string(c.code) + ","), std::string::npos) << text;
        EXPECT_EQ(text.find("20261130"), std::string::npos) << text;
        EXPECT_EQ(text.find(",0," + std::string(c.code) + ","), std::string::npos) << text;
        std::string kept;
        for (const std::string& r : raw)
            kept += r;
        EXPECT_NE(kept.find(c.broken.substr(1, c.broken.size() - 2)), std::string::npos) << pane;
        EXPECT_NE(pane.find("受信エラー：電文外の受信データを保存しました"), std::string::npos) << pane;
    }
}

// A series whose dated block names no date (the HI-101's measurement record, the HI-801's patient
// block, each with its patient ID but without the date and time fields): nothing of it goes over,
// not under its patient with no date nor shifted under patient 0; every block is kept raw with a
// log line, the last one when the line stays quiet after it.
TEST(FixedSeriesWithoutItsDate, IsKeptRawAndNothingGoesOver)
{
    struct Case {
        const char* code;
        std::vector<Chunk> wire;
        std::vector<std::string> blocks;  // the text blocks, as kept
    } cases[] = {
        {"0230",
         {{100, "\x02" "A,x,,,,,,00123,0,0,0,0,0,0,0,0,0,0,0,0,3.20\x03"},
          {1100, "\x02" "B,x,3.50,87.5\x03"},
          {2100, std::string(64, '\x01')}},
         {"A,x,,,,,,00123,0,0,0,0,0,0,0,0,0,0,0,0,3.20", "B,x,3.50,87.5"}},
        {"0260",
         {{100, "\x02" "A,05\x03"},
          {1100, "\x02" "B,,,,,,00123\x03"},
          {2100, "\x02" "C,1,0,0,0,3.50,4.00,87.5\x03"},
          {3100, std::string(64, '\x01')}},
         {"A,05", "B,,,,,,00123", "C,1,0,0,0,3.50,4.00,87.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(c.code, "0", c.wire, pane, "0", &raw);
        EXPECT_TRUE(text.empty()) << text;
        std::string kept;
        for (const std::string& r : raw)
            kept += r;
        for (const std::string& b : c.blocks)
            EXPECT_NE(kept.find(b), std::string::npos) << b << "\npane:\n" << pane;
        EXPECT_NE(kept.find(std::string(64, '\x01')), std::string::npos) << pane;
        EXPECT_NE(pane.find("受信エラー：電文外の受信データを保存しました"), std::string::npos) << pane;
    }
}

// The block-list spirometers: a text right in front of the first block the answer to the header
// asked for, read as a record of its own. It names no listed block (the SP-350 and SP-370 name each
// text block by its number) or has no date where the SP-310's header has one: it is kept raw with a
// log line, the block behind it is read as that block, and the examination goes over under its own
// patient and date.
TEST(StrayInTheBlockPhase, IsKeptRawAndTheExaminationGoesOver)
{
    const std::string noise = "NOISE-BEFORE-1234";
    for (const SeamCase& c : kCases) {
        const std::string_view name = c.name;
        if (name != "sp310" && name != "sp350" && name != "sp350_curve" && name != "sp370_quiet_end" &&
            name != "sp370_eot" && name != "sp390_eot")
            continue;
        SCOPED_TRACE(c.name);
        // ENQ, header, then the first block, the text within its settle time; the blocks after it
        // a second later, as the instrument sends each after its answer, which comes later by the
        // settle step of the text read.
        std::vector<Chunk> wire = c.wire;
        for (std::size_t i = 3; i < wire.size(); ++i)
            wire[i].atMs += 1000;
        wire.insert(wire.begin() + 2, Chunk{wire[2].atMs - 200, noise + "\x17"});
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(c.code, c.delimiter, wire, pane, c.oneEar, &raw);
        seam::ExpectHandedOver(c.code, c.expect, text, pane);
        EXPECT_EQ(text.find(",0," + std::string(c.code) + ","), std::string::npos) << text;
        std::string kept;
        for (const std::string& r : raw)
            kept += r;
        EXPECT_NE(kept.find(noise), std::string::npos) << pane;
        EXPECT_NE(pane.find("受信エラー：電文外の受信データを保存しました"), std::string::npos) << pane;
    }
}

// Two messages sent back to back, the second's ENQ right behind the first's EOT (0 ms, one
// arrival): each goes over under its own patient with its own value, never both under the
// second's. Rows: the window receivers that meet an ENQ joined to an EOT, 1180 (one sample a
// reception, so the EOT ends it) and 0980 (the reception goes on, a sample an order record).
TEST(RunTogether, TwoMessagesWithTheNextEnqRightBehindTheEotGoOverEachUnderItsOwnPatient)
{
    const auto sl4720 = [](const std::string& id, const std::string& crp) {
        return std::vector<std::string>{"H|\\^&|||SL-4720^1.00|", "X|1|INTERNAL_INFO|", "Y|1|MEAS_INFO|",
                                        "Z|1|S_DATE^2026-12-15|", "Z|2|S_TIME^09:41|", "Z|3|ID^" + id + "|",
                                        "Y|2|ITEM_INFO|", "Z|1|ITEM_NAME^ITEM01-A|", "Z|2|RSLT^" + crp + "|"};
    };
    const auto ha8180 = [](const std::string& id, const std::string& value) {
        return std::vector<std::string>{"H|\\^&|||HA-8180^1|||||||P|1|20240501101000", "P|1", "O|1|" + id + "^01-05|7",
                                        "R|1|^^^HbA1c^Value|" + value + "|%||||F|||20240501101509", "L|1|N"};
    };
    const struct {
        const char* code;
        std::vector<std::string> first, second;
        std::vector<std::pair<std::string, std::string>> lines;  // patient and value of each line wanted
    } cases[] = {
        {"1180", sl4720("10000", "5.0"), sl4720("10001", "5.1"), {{",10000,1180,", ",5.0,"}, {",10001,1180,", ",5.1,"}}},
        {"0980", ha8180("00123", "6.2"), ha8180("00456", "7.3"), {{",123,0980,", ",6.2,"}, {",456,0980,", ",7.3,"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<Chunk> wire{{100, "\x05"}};
        std::int64_t t = 1200;
        const auto frames = [&](const std::vector<std::string>& records) {
            int n = 1;
            for (const std::string& r : records) {
                wire.push_back({t += 300, WithChecksum("\x02" + std::to_string(n) + r + "\r\x03")});
                n = (n + 1) % 8;
            }
        };
        frames(c.first);
        wire.push_back({t += 300, "\x04\x05"});  // the first's EOT and the second's ENQ in one arrival
        t += 1200;
        frames(c.second);
        wire.push_back({t += 300, "\x04"});
        std::string pane;
        const std::string text = seam::RunReceiveAndParse(c.code, "0", wire, pane);
        std::size_t lines = 0;
        for (std::size_t from = 0; from < text.size();) {
            std::size_t end = text.find("\r\n", from);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(from, end - from);
            from = end + 2;
            if (line.empty()) continue;
            ++lines;
            bool known = false;
            for (const auto& [patient, value] : c.lines)
                if (line.find(value) != std::string::npos) {
                    known = true;
                    EXPECT_NE(line.find(patient), std::string::npos) << line;
                }
            EXPECT_TRUE(known) << line;
        }
        EXPECT_EQ(lines, c.lines.size()) << text << "\n" << pane;
    }
}

// An RM-805 record with neither STX nor "8a" is read by neither reader: nothing goes over, and it
// is kept raw with its line, never dropped unseen.
TEST(UnreadRecord, AnRm805RecordOfNoKnownFormIsKeptRawWithItsLine)
{
    for (const char* code : {"0910", "0911"}) {
        SCOPED_TRACE(code);
        std::string pane;
        std::vector<std::string> raw;
        const std::string text =
            seam::RunReceiveAndParse(code, "0", {{100, "NO-FORM-RECORD-4711\x03"}}, pane, "0", &raw);
        EXPECT_EQ(text, "");
        std::string kept;
        for (const std::string& r : raw) kept += r;
        EXPECT_NE(kept.find("NO-FORM-RECORD-4711"), std::string::npos);
        EXPECT_NE(pane.find("結果のない受信データを保存しました"), std::string::npos) << pane;
    }
}

// Analysers that send a sample a frame, each frame answered: the program killed after the first
// frame's answer, the next start hands that sample over, and the analyser, its transmission cut,
// sends it all again. Each sample goes over once, read by its code's parser.
TEST(KilledAfterAFrame, EachSampleGoesOverOnceAfterTheNextStartAndTheWholeResend)
{
    // A US-2200 record: patient ID, sample, date, time, the URO test's read and result.
    const auto us2200 = [](const std::string& patient, const std::string& sample) {
        return "\x02" + patient + ",x,x,S" + sample + ",0,x,2026/12/15,10:15,0 " + Columns(6, {{1, "1+"}}) +
               Columns(6, {{3, "0.50"}}) + "\x03";
    };
    // An HLC-723GX line: model, month and day, sample number, HbA1c, patient ID.
    const auto hlc723gx = [](const std::string& sample, const std::string& patient) {
        return Columns(181, {{2, "HLC-723"}, {18, "1215"}, {22, sample}, {122, "  6.5 "}, {161, patient}}) + "\r\n\x03";
    };
    // A PATHFAST result frame: patient ID, test number, date and time, value and unit.
    const auto pathfast = [](const std::string& patient) {
        return WithChecksum(Columns(147, {{1, "\x02"}, {2, "1"}, {42, patient}, {62, "01"}, {97, "20261215"},
                                          {105, "091500"}, {118, "0.01"}, {128, "ng/mL"}}) +
                            "\r\x03");
    };
    struct Case {
        const char* code;
        std::vector<std::string> opening, frames;  // one transmission; the first frame answered before the kill
        std::vector<std::string> patients;         // each sample's patient ID, once a result line
        std::size_t linesPerSample;
    };
    const Case cases[] = {
        {"1840", {}, {us2200("000123", "00000012"), us2200("000456", "00000013")}, {"123", "456"}, 2},
        {"1580", {}, {hlc723gx("0012", "0000123456"), hlc723gx("0013", "0000000088")}, {"123456", "88"}, 1},
        // One result a transmission: the kill comes after the ENQ's and the frame's answers.
        {"2570", {"\x05"}, {pathfast("00123")}, {"00123"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<Chunk> part, whole;
        std::int64_t at = 100;
        for (const std::string& o : c.opening) part.push_back({at += 1000, o});
        part.push_back({at += 1000, c.frames[0]});
        at = 100;
        for (const std::string& o : c.opening) whole.push_back({at += 1000, o});
        for (const std::string& f : c.frames) whole.push_back({at += 1000, f});
        whole.push_back({at += 1000, "\x04"});
        seam::KillRun kill{part.back().atMs, whole};
        std::string pane;
        std::vector<std::string> files;
        seam::RunReceiveAndParse(c.code, "0", part, pane, "0", nullptr, -1, {}, -1, "0", nullptr, &files, true, "",
                                 &kill);
        ASSERT_TRUE(kill.answered) << pane;
        std::string all;
        for (const std::string& f : files) all += f;
        // A result line: date, time, a blank, the patient ID, ...
        std::map<std::string, std::size_t> lines;
        for (std::size_t at = 0; at < all.size();) {
            std::size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            const std::string line = all.substr(at, end - at);
            at = end + 1;
            std::size_t field = 0;
            for (int i = 0; i < 3 && field != std::string::npos; ++i) field = line.find(',', field + (i ? 1 : 0));
            if (field != std::string::npos) ++lines[line.substr(field + 1, line.find(',', field + 1) - field - 1)];
        }
        for (const std::string& patient : c.patients)
            EXPECT_EQ(lines[patient], c.linesPerSample) << patient << " in\n" << all << "\npane:\n" << pane;
        EXPECT_EQ(lines.size(), c.patients.size()) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, StrayBefore, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string("c") + info.param.code + "_" + info.param.name; });

INSTANTIATE_TEST_SUITE_P(Codes, ReceiveSeam2, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string("c") + info.param.code + "_" + info.param.name; });

} // namespace
} // namespace qz::shell
