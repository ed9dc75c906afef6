// Receive routine and parser together: for each instrument code, the bytes its instrument sends
// go through the real receive loop, the code's own receive routine and its registered parser, and
// the result file must hold what the parser makes of that message. A receiver that leaves its
// blocks or records otherwise than the parser reads them loses the message here.
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/shell/ReceiveSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qz::shell {
namespace {

using seam::Chunk;
using seam::Columns;
using seam::WithChecksum;

struct SeamCase {
    const char* code;
    const char* delimiter;  // the slot's Delimiter: "0" ETX, "1" ETB, "2" CRLF, "3" EOT
    std::vector<Chunk> wire;
    std::vector<std::string> expect;  // texts the handed-over result files hold
};

std::string RunSeam(const SeamCase& c, std::string& pane)
{
    return seam::RunReceiveAndParse(c.code, c.delimiter, c.wire, pane);
}

// Frames of an ASTM E1381 exchange: ENQ, frame n = STX, n, record, CR, ETX, checksum, CR LF, EOT;
// each piece `gap` after the one before, the first frame not before 2.1 s, when the slowest receiver
// (a pause of 1000 ms, the settle step, 500 ms and the send) has answered the ENQ.
constexpr std::int64_t kFirstFrameMs = 2100;
// `frameEnd` "\r\x17": an instrument that ends every frame with ETB.
std::vector<Chunk> AstmExchange(const std::vector<std::string>& records, std::int64_t gap = 1000,
                                const std::string& frameEnd = "\r\x03")
{
    std::vector<Chunk> out{{100, "\x05"}};
    std::int64_t t = std::max<std::int64_t>(100, kFirstFrameMs - gap);
    int n = 1;
    for (const std::string& r : records) {
        out.push_back({t += gap, WithChecksum("\x02" + std::to_string(n) + r + frameEnd)});
        n = (n + 1) % 8;
    }
    out.push_back({t + gap, "\x04"});
    return out;
}

const std::string kHa8160a = "1Q1,x,IHA-8170,x,D2015-07-01,T09:30,N0012345,x,x,x,B12-345^X,--.-,7.1,0.5,99,5.25";
const std::string kHa8160b = "2Q1,x,IHA-8160,x,D2015-07-02,T10:00,N12,x,x,x,ab-c,<4.0,1,2,3,4";
const std::string kHlc1 = Columns(181, {{2, "HLC-723"}, {18, "1231"}, {22, "0012"}, {122, "  6.5 "}, {161, "0000123456"}});
const std::string kHlc2 = Columns(181, {{2, "HLC-723"}, {18, "1216"}, {22, "0013"}, {122, "  7.1 "}, {161, "88"}});

// The same exchange with the record at `split` sent over two frames: the first ends in ETB.
// `restGap`, when above 0, brings the frame that continues the record that long after the ETB frame
// (before the ETB frame is answered, as an instrument sends it at once after the answer).
std::vector<Chunk> AstmExchangeSplit(const std::vector<std::string>& records, std::size_t split, std::size_t at,
                                     std::int64_t gap = 1000, std::int64_t restGap = 0)
{
    std::vector<std::string> pieces;
    std::vector<bool> intermediate;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i == split) {
            pieces.push_back(records[i].substr(0, at));
            intermediate.push_back(true);
            pieces.push_back(records[i].substr(at));
        } else {
            pieces.push_back(records[i]);
        }
        intermediate.resize(pieces.size(), false);
    }
    std::vector<Chunk> out{{100, "\x05"}};
    std::int64_t t = std::max<std::int64_t>(100, kFirstFrameMs - gap);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string frame = "\x02" + std::to_string((i + 1) % 8) + pieces[i] + (intermediate[i] ? "\x17" : "\r\x03");
        const bool rest = i > 0 && intermediate[i - 1];
        out.push_back({t += rest && restGap > 0 ? restGap : gap, WithChecksum(frame)});
    }
    out.push_back({t + gap, "\x04"});
    return out;
}

// The bone densitometer's lines 1 to 18, each ended by CR LF, in the instrument's code page; a
// line the case does not name holds a dash.
std::string Aos100Lines(const std::vector<std::pair<int, std::string>>& lines)
{
    std::vector<std::string> all(19, "-");
    for (const auto& [n, text] : lines)
        all[static_cast<std::size_t>(n)] = text;
    std::string out;
    for (std::size_t n = 1; n < all.size(); ++n)
        out += qz::ToCp932(all[n]) + "\r\n";
    return out;
}

class ReceiveSeam : public ::testing::TestWithParam<SeamCase> {};

TEST_P(ReceiveSeam, TheParserReadsWhatTheReceiverLeft)
{
    const SeamCase& c = GetParam();
    std::string pane;
    const std::string text = RunSeam(c, pane);
    seam::ExpectHandedOver(c.code, c.expect, text, pane);
}

const SeamCase kCases[] = {
    // One transmission of several lines up to its ETX: every line is a sample of its own.
    {"0740", "0", {{100, kHa8160a + "\r\n" + kHa8160b + "\r\n\x03"}},
     {",0740040,HbA1c(NGSP),,,,,5.25,%,", ",abc,0740,", ",＜4.0,%,"}},
    {"1580", "0", {{100, kHlc1 + "\r\n" + kHlc2 + "\r\n\x03"}, {1100, "\x04"}},
     {",123456,1580,", ",6.5,%,", ",88,1580,", ",7.1,%,"}},
    {"1690", "0",
     {{100, Columns(231, {{2, "HLC-723"}, {18, "20240531"}, {26, "0905"}, {34, " 3"}, {40, "  12"}, {134, "  5.6 "},
                          {212, "0000012345"}}) +
                "\r\n" +
                Columns(231, {{2, "HLC-723"}, {18, "20240531"}, {26, "0910"}, {34, " 4"}, {40, "  13"}, {134, "  6.1 "},
                              {212, "77"}}) +
                "\r\n\x03"},
      {1100, "\x04"}},
     {"20240531,090500,", ",5.6,%,", "20240531,091000,", ",6.1,%,"}},
    // One sample per line, several lines to a frame.
    {"2060", "0",
     {{100, "\x05"},
      {1100, Columns(70, {{6, "2019/12/31"}, {16, "08:05"}, {27, "0012"}, {32, "000789"}, {57, "      012"}, {66, "++"}}) +
                 "\r\n" +
                 Columns(70, {{6, "2019/12/31"}, {16, "08:10"}, {27, "0013"}, {32, "000790"}, {57, "      020"}, {66, "+"}}) +
                 "\r\n\x03"},
      {2100, "\x04"}},
     {"20191231,080500,,789,2060,", ",2060010,便潜血,", ",012,", "20191231,081000,,790,2060,", ",020,"}},
    // A sample header and its count record in one frame.
    {"1070", "0",
     {{100, Columns(146, {{1, "\x02"}, {2, "DS44"}, {49, "U"}, {50, "20261215"}, {58, "101500"}, {72, "000456"},
                          {106, "12*"}, {109, "  100  200    5    6 12345   789"}, {141, " *+x"}}) +
                "\r\n" + Columns(62, {{2, "DP44"}, {49, "0"}, {51, "0201"}, {55, "   12.30"}}) + "\r\n\x03"}},
     {"20261215,101500,,456,1070,", ",1070010,尿種,", ",1070160,RBC数,,,,,12.30,/uL,"}},
    // Lines until the line falls quiet.
    {"2400", "0",
     {{100, "\x02SY,+170.5cm\x03"}, {600, "\x02TZ,+ 65.40kg\x03"}, {1100, "\x02ZE\x03"}},
     {",2400010,身長,,,,,170.5,cm,", ",2400020,体重,,,,,65.40,kg,"}},
    {"2430", "2",
     {{100, "RecNo\t12\r\nSample ID:\t000123\r\nPatient ID:\tP-77\r\nTest date(ymd):\t2026/12/15\r\n"
            "Test time(hm):\t09:30\r\nParam\tFlag\tValue\tUnit\r\nWBC\t\t6.50\tx10^3/uL\r\n"}},
     {"2026/12/15,09:30,,P-77,2430,Analyser,000012,2430010,WBC,,,,,6.50,x10^3/uL,HVM,,,"}},
    {"2410", "2",
     {{100, "\x05"},
      {600, "\x02" "1H|\\^&|||SF-5510|\r\nY|1|\r\nZ|1|S_DATE^ 2026-12-15\r\nZ|2|S_TIME^09:05\r\nZ|6|PID^0012-34^x\r\n"
            "Y|4|\r\nZ|3|N^FluA\r\nZ|5|R^-\r\n"},
      {1600, "\x04"}},
     {"20261215,090500,,1234,2410,Analyser,000000,2410010,FluA,,,,,-,,HVM,,,"}},
    // One value per line, numbered from 1, Japanese text in the instrument's code page.
    {"1920", "0", {{100, Aos100Lines({{1, "X00123"}, {8, "右踵"}, {10, "2013/01/02"}, {11, "09:30"}, {14, "1512"}})}},
     {"20130102,093000,,123,1920,Analyser,000000,1910010,部位,,,,,右踵,,HVM,,,",
      "20130102,093000,,123,1920,Analyser,000000,1910020,SOS,,,,,1512,m/s,HVM,,,"}},
};

// ASTM instruments: each message is played as it is and again with its first result record
// continued over two frames (the first ended by ETB).
struct AstmCase {
    const char* code;
    const char* delimiter;
    std::vector<std::string> records;
    std::vector<std::string> expect;
    std::int64_t gap = 1000;    // between frames
    // The parser reads a continued record whole.
    bool joinsContinued = true;
    // The port's record read ends at ETB: the continued record is also played with its rest in the
    // same read as the checksum of the ETB frame, and the message with every frame ended by ETB.
    bool readsAtEtb = false;
};

const AstmCase kAstmCases[] = {
    {"1730", "0", {"H|\\^&|||cobas-e411", "O|1|00123^|12^1^2|||20261215101010",
                   "R|1|^^^1^1|1.50|uIU/mL|0.27^4.20|N|||||20261215102030", "L|1"},
     {"20261215,102030,", ",123,1730,", ",1730010,TSH,", ",1.50,"}},
    {"2030", "0", {"H|\\^&", "P|1|00-123", "O|1|x" + std::string(20, '|') + "20240531091500",
                   "R|1|CKMB|5.0|ng/mL", "L|1"},
     {"20240531,091500,", ",123,2030,", ",2030010,CKMB,", ",5.0,ng/mL,"}},
    {"2000", "0", {"H|\\^&", "P|1|00123^x", "O|1|a^b^12", "R|1|^^^t017|<0.35|UA/mL|0|L||||||20240531091500", "L|1"},
     {"20240531,091500,", ",00123,2000,", ",2000050,", ",＜0.35,"}},
    {"2320", "0", {"H|\\^&", "P|1||00-12", "O|1||x^0042||||20240531091500", "R|4|^^^crp|<5|mg/L||<", "L|1"},
     {",00-12,2320,", ",2320030,", "測定範囲以下"}},
    {"0320", "0", {"H|\\^&||PSWD|SIEMENS CLINITEK", "P|1|12|20261215101500|000045", "P|2||x|Multistix 10 SG",
                   "R|1|x|GLU|x|<100", "L|1"},
     {"20261215,101500,", ",45,0320,", ",0320010,試験紙,", ",0320020,GLU,", ",＜100,"}},
    {"0410", "0", {"H|\\^&|||DCA Vantage^1|||||||P|1|20240531090500", "P|1|00123",
                   "R|1|^^^hba1c|6.5|%||>|||F||20240531091000", "L|1"},
     {"20240531,091000,,123,0410,", ",6.5,%,"}},
    {"0550", "0", {"H|\\^&|||DCA Vantage^1|||||||P|1|20240531090500", "P|1|00123",
                   "R|1|^^^hba1c|6.5|%||>|||F||20240531091000", "L|1"},
     {"20240531,091000,,123,0550,", ",6.5,%,"}},
    {"1090", "0", {"H|\\^&", "P|1", "O|1|0012-345^x", "R|4|^^^PH|6.5|||||||||202612151015", "L|1"},
     {",12345,1090,", ",1090050,PH,", ",6.5,"}},
    {"1220", "0", {"H|\\^&", "P|1", "O|1|0012^34|15", "R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|>|||||202612151020", "L|1"},
     {",1234,1220,", ",1220010,", ",5.60,"}},
    {"3040", "0", {"H|\\^&", "P|1", "O|1|0012^34|15", "R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|>|||||202612151020", "L|1"},
     {",1234,3040,", ",3040010,", ",5.60,"}},
    {"1960", "0", {"H|\\^&", "P|1|000123", "O|1|456^^", "R|1|^^^1+029+1|12.5|ng/mL||^4^|||||20240531103000|20240531104500",
                   "L|1"},
     {",456,1960,", ",1960290,CKMB,", "20240531,103000,"}},
    {"2460", "0", {"H|\\^&", "O|1|000123|42", "R|1|^^^UA^CH10|5.5|mg/dL|^^3.5^7.0|N|||||202405310905", "L|1"},
     {"20240531,090500,", ",123,2460,", ",2460250,UA,", ",5.5,"}},
    {"1160", "0", {"H|\\^&|||AIA-900", "O|1|00-12^|x", "R|1|12|1.5|ng/mL|0.00 to 4.00|<||||||20261215102030", "L|1"},
     {"20261215,102030,", ",12,1160,", ",120,12,L,0.00,4.00,", "測定レンジ外"}},
    {"1480", "0", {"H|\\^&|||AIA-900", "O|1|00-12^|x", "R|1|12|1.5|ng/mL|0.00 to 4.00|<||||||20261215102030", "L|1"},
     {"20261215,102030,", ",12,1480,", ",120,12,L,0.00,4.00,"}},
    {"1240", "0", {"H|\\^&|||ABL800", "P|1||000123", "O|1|123|||||20240105134512", "R|1|^^^K+|4.1|mmol/L", "L|1|N"},
     {",000123,1240,", ",K+,", ",4.1,mmol/L,"}},
    {"0860", "0", {"H|\\^&|||OPTI^CCA-1", "P|1||000456", "R|1|^^^pH^^^|7.401||7.350 to 7.450|H||||||20261215093000", "L|1"},
     {"20261215,093000,,456,0860,Analyser,000000,0860010,pH,H,7.350,7.450,,7.401,,HVM,,CCA-1,,"}},
    {"2350", "0", {"H|\\^&", "P|1|00123", "O|1||||||20261215093000", "R|1|^^^pH|<0.02|||", "L|1"},
     {",00123,2350,", ",2350010,pH,", ",＜0.02,", "20261215,093000,"}},
    {"2510", "0", {"H|\\^&", "P|1||000123", "O|1|12|", "R|1|^^^pH|7.2||||||||20240105140000", "L|1"},
     {",123,2510,", ",2510200,pH,", ",7.2,", "20240105,140000,"}},
    {"2500", "0", {"H|\\^&", "P|1||00077^X", "R|1|^^^TEMP|37.0|C||N||||||20261215093000", "L|1"},
     {",77,2500,", ",2500170,", ",37.0,"}},
    {"1370", "2", {"H|\\^&|||CHM-4100^01^A^123", "P|1|||00123^", "O|1|12^1" + std::string(20, '|') + "20261215102030",
                   "R|1|^^^CRP|<0.1|mg/dL^x|0.00-0.30|<", "L|1"},
     {"20261215,102030,", ",00123,1370,", ",000012,1370010,", ",＜0.1,"}},
    {"1620", "2", {"H|\\^&||||||||||20261215102030", "P|1|11", "R|1|^^^^U-CRE^1|50|mg/dL|0TO100|H", "L|1"},
     {",11,1620,Analyser,000000,1620880,U-CRE,H,0,100,,50,mg/dL,"}, 3000, true, true},
    {"1440", "2", {"H|\\^&|||PENTRA|||||||P||20261215101112", "P|1", "O|1|0000123^^|", "R|1|^^^WBC|6.5|g/dL||HH||e|||",
                   "L|1"},
     {"20261215,101112,,0000123,1440,Analyser,000000,1440010,WBC,H,,,,6.5,g/dL,HVM,,,CRP試薬切れ"}, 3000, true, true},
    {"1530", "2", {"H|\\^&|||PENTRA|||||||P||20261215101112", "P|1", "O|1|0000123^^|",
                   "R|1|!!!Hgb|3.2L|g/dL|12.0 to 16.0|HH||e||||20261215120000", "L|1"},
     {",1530030,", ",3.2,", ",12.0,16.0,"}, 3000, true, true},
    {"1540", "2", {"H|\\^&|||A1c iGear|||||||P|1|20261215101112", "P|1|0012^34", "R|1|^^^^HbA1c|6.8|%||H||F||||20261215103000",
                   "L|1"},
     {"20261215,103000,,001234,1540,Analyser,000000,1540010,HbA1c,H,,,,6.8,%,"}, 3000, true, true},
    {"2730", "2", {"H|\\^&", "P|1", "O|1|00123^A|45", "R|1|^^^Osm|285|mOsm/kg||N|||||20240305101530", "L|1"},
     {"20240305,101500,,123,2730,", ",000045,2730010,Osm,", ",285,mOsm/kg,"}},
    {"3150", "2", {"H|\\^&", "P|1|00077", "O|1|99", "R|1|FT4|1.2|ng/dL||L", "L|1"},
     {",77,3150,", ",1.2,ng/dL,"}},
    {"3000", "2", {"H|\\^&|||LABOSPECT", "P|1|000123", "O|1|12^1^3||||||||||||||||||||20240531091530",
                   "R|1|^^^101/2|7.2|g/dL||H", "L|1"},
     {"20240531,091530,", ",123,3000,", ",000012,101,101,", ",7.2,g/dL,"}},
    {"2880", "2", {"H|\\^&", "P|1||000123!A", "O|1|42", "R|1|!!!WBC|6.3!h|10^3/uL||4.0 to 10.0|||||||20261215093045",
                   "L|1"},
     {"20261215,093045,", ",2880010,WBC,H,4.0,10.0,,6.3,10^3/uL,"}},
    {"2910", "2", {"H|\\^&|||CE-8810^00123^V01.05|||||||P|1|202003121103", "P|1",
                   "O|1|^|0014|^^^HbA1c|R||||||||||||||^17.1", "R|1|^^^ValueHbA1c|9.0|%||||F|||202003121103", "L|1"},
     {",9.0,%,"}},
    {"2810", "0", {"H|\\^&", "D||N|12|||000456|||||||0012|12345|5.60|12340|5.62|U/mL|Fc    |N     ||||20240531|091500",
                   "L|1"},
     {",0012020,0012(濃度値),", ",5.60,U/mL,"}},
    // Window receivers.
    {"0700", "0", {"H|\\^&|||SD-9810", "O|1|000123|42", "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612151020", "L|1"},
     {"20261215,102000,,123,0700,", ",000042,0700190,GLU,,70,110,,98,mg/dL,"}},
    {"1190", "0", {"H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97", "P|1|||0012-34|^Jim",
                   "O|1||^^  000042^B|^^^^WBC\\^^^^RBC|||||||N||||||||||||||F",
                   "R|1|^^^^WBC^1|6.50|10*3/uL||H||||||20261215103000", "L|1|N"},
     {"20261215,103000,,1234,1190,Analyser,000000,1190010,WBC,H,,,,6.50,10*3/uL,HVM,,,"}},
};

// Every case: the plain ones, then each ASTM message as it is and, where the parser joins a record
// continued over two frames, with its longest result record so continued.
std::vector<SeamCase> AllCases()
{
    std::vector<SeamCase> all(std::begin(kCases), std::end(kCases));
    for (const AstmCase& a : kAstmCases) {
        all.push_back({a.code, a.delimiter, AstmExchange(a.records, a.gap), a.expect});
        if (!a.joinsContinued)
            continue;
        // The longest result record, else the longest record.
        std::size_t longest = 0;
        auto weight = [](const std::string& r) { return r.size() + (r.rfind("R|", 0) == 0 ? 1000 : 0); };
        for (std::size_t i = 1; i < a.records.size(); ++i)
            if (weight(a.records[i]) > weight(a.records[longest]))
                longest = i;
        // Under an ETX delimiter the ETB frame ends at the read time-out (1000 ms from the read,
        // which starts after the settle step): the instrument sends the rest once that frame is
        // answered.
        all.push_back({a.code, a.delimiter,
                       AstmExchangeSplit(a.records, longest, a.records[longest].size() / 2,
                                         std::max<std::int64_t>(a.gap, 2000)),
                       a.expect});
        if (a.readsAtEtb) {
            all.push_back({a.code, a.delimiter,
                           AstmExchangeSplit(a.records, longest, a.records[longest].size() / 2, a.gap, 50), a.expect});
            all.push_back({a.code, a.delimiter, AstmExchange(a.records, a.gap, "\r\x17"), a.expect});
            all.push_back({a.code, a.delimiter, AstmExchange(a.records, 50, "\r\x17"), a.expect});
        }
    }
    return all;
}

// Text that belongs to no message, before the first ENQ and between one message's EOT and the next
// ENQ: it is kept raw with a log line and gets no answer, and both messages go over as they would
// alone.
class StrayText : public ::testing::TestWithParam<AstmCase> {};

TEST_P(StrayText, IsKeptRawAndTheMessagesAroundItGoOver)
{
    const AstmCase& a = GetParam();
    const std::string before = "NOISE-BEFORE-1234", between = "JUNK-BETWEEN-5678";
    // The receiver reads the text first and then waits for its start again: the instrument's ENQ
    // comes once it does, as an instrument waits for the answer to each step.
    std::vector<Chunk> wire{{50, before + "\r\n"}};
    for (Chunk c : AstmExchange(a.records, a.gap)) {
        c.atMs += 3000;
        wire.push_back(c);
    }
    const std::int64_t end = wire.back().atMs;
    wire.push_back({end + 4000, between + "\r\n"});
    // The second message is one of its own (its header's control ID), not the first one again.
    std::vector<std::string> second = a.records;
    if (!second.empty() && second[0].rfind("H|", 0) == 0) {
        const std::size_t field3 = second[0].find('|', 2);
        second[0] = field3 == std::string::npos ? second[0] + "|2" : second[0].insert(field3 + 1, "2");
    }
    for (Chunk c : AstmExchange(second, a.gap)) {
        c.atMs += end + 8000;
        wire.push_back(c);
    }
    std::string pane;
    std::vector<std::string> raw;
    const std::string text = seam::RunReceiveAndParse(a.code, a.delimiter, wire, pane, "0", &raw);
    for (const std::string& e : a.expect) {
        const std::size_t first = text.find(e);
        ASSERT_NE(first, std::string::npos) << a.code << " lacks " << e << "\nresult:\n" << text << "\npane:\n" << pane;
        EXPECT_NE(text.find(e, first + e.size()), std::string::npos)
            << a.code << ": the second message did not go over\nresult:\n" << text << "\npane:\n" << pane;
    }
    std::string kept;
    for (const std::string& r : raw)
        kept += r;
    // The frame receivers whose message opens on its first record whatever it holds take the text
    // as the message's block 0, where its parser passes over it (the window receiver 1190 keeps it
    // raw with its line as well); 1090, whose message ends only when the line stays quiet, takes
    // the text after its EOT into the message as a block.
    const std::string_view code = a.code;
    static constexpr std::string_view kOpensOnAnyRecord[] = {"1160", "1240", "1370", "1440", "1480", "1530",
                                                             "1540", "1620", "1730", "2320", "2350", "2500"};
    const bool opens = std::find(std::begin(kOpensOnAnyRecord), std::end(kOpensOnAnyRecord), code) !=
                       std::end(kOpensOnAnyRecord);
    for (const std::string& stray : {before, between}) {
        EXPECT_EQ(text.find(stray), std::string::npos) << a.code << ": " << stray << " went over";
        const bool inBlock = opens || (code == "1090" && stray == between);
        if (!inBlock)
            EXPECT_NE(kept.find(stray), std::string::npos) << a.code << " kept no raw copy of " << stray << "\npane:\n" << pane;
    }
    // The log line: the frame's own, or the line the instrument's routine has for a record that is
    // not its ENQ.
    if (!opens)
        EXPECT_TRUE(pane.find("受信エラー：電文外の受信データを保存しました") != std::string::npos ||
                    pane.find("受信データ[ENQ]以外") != std::string::npos)
            << a.code << "\n" << pane;
}

// A message of a kind the instrument's parser does not read (a query): no result goes over, and the
// message is not lost either: an error line goes over, or it is kept raw with a log line.
class UnknownKind : public ::testing::TestWithParam<AstmCase> {};

TEST_P(UnknownKind, GivesNoResultAndIsKept)
{
    const AstmCase& a = GetParam();
    std::string pane;
    std::vector<std::string> raw;
    const std::string text =
        seam::RunReceiveAndParse(a.code, a.delimiter, AstmExchange({"H|\\^&", "Q|1|^00123||ALL", "L|1"}, a.gap), pane, "0", &raw);
    for (const std::string& e : a.expect)
        EXPECT_EQ(text.find(e), std::string::npos) << a.code;
    std::string kept;
    for (const std::string& r : raw)
        kept += r;
    const bool errorLine = text.find("ERROR:") != std::string::npos;
    const bool keptRaw = kept.find("Q|1|^00123||ALL") != std::string::npos &&
                         pane.find("結果のない受信データを保存しました") != std::string::npos;
    EXPECT_TRUE(errorLine || keptRaw) << a.code << "\nresult:\n" << text << "\npane:\n" << pane;
}

// The analyser opens the line and closes it with nothing to send (ENQ, then EOT), or the stop
// button comes between the two: control bytes alone, no text. No raw copy and no log line of a
// reception without results or one cut short: such an exchange may come again and again.
class EmptySession : public ::testing::TestWithParam<AstmCase> {};

TEST_P(EmptySession, LeavesNoRawCopy)
{
    const AstmCase& a = GetParam();
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped after the ENQ" : "ENQ and EOT");
        std::string pane;
        std::vector<std::string> raw;
        const std::vector<Chunk> wire = stopped ? std::vector<Chunk>{{100, "\x05"}}
                                                : std::vector<Chunk>{{100, "\x05"}, {1500, "\x04"}};
        const std::string text = seam::RunReceiveAndParse(a.code, a.delimiter, wire, pane, "0", &raw, stopped ? 1000 : -1);
        EXPECT_EQ(text, "") << a.code;
        EXPECT_EQ(pane.find("結果のない受信データを保存しました"), std::string::npos) << a.code << "\n" << pane;
        EXPECT_EQ(pane.find("受信中断"), std::string::npos) << a.code << "\n" << pane;
        // A receiver that gives the exchange up at its time-out keeps what came with that log line.
        if (pane.find("受信タイムアウト") == std::string::npos)
            EXPECT_TRUE(raw.empty()) << a.code << "\n" << pane;
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, EmptySession, ::testing::ValuesIn(kAstmCases),
                         [](const auto& info) { return std::string("c") + info.param.code + "_" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(Codes, UnknownKind, ::testing::ValuesIn(kAstmCases),
                         [](const auto& info) { return std::string("c") + info.param.code + "_" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(Codes, StrayText, ::testing::ValuesIn(kAstmCases),
                         [](const auto& info) { return std::string("c") + info.param.code + "_" + std::to_string(info.index); });

// A message cut short after its first frames were answered, for every family of receiver: the ASTM
// receiver (a record continued over ETB frames among it), a window receiver, an ENQ-started row and
// a frame row. Nothing of it is parsed (it never got its end), and what came is kept raw with a log
// line whatever Log says.
struct CutShort {
    const char *code, *delimiter;
    std::vector<Chunk> wire;
};
const std::string kCutR1 = "H|\\^&", kCutR2 = "P|1|00123";
const CutShort kCutShort[] = {
    {"2730", "2", {{100, "\x05"}, {2100, WithChecksum("\x02" "1" + kCutR1 + "\r\x03")},
                   {3100, WithChecksum("\x02" "2" + kCutR2 + "\x17")}}},
    {"0700", "0", {{100, "\x05"}, {2100, WithChecksum("\x02" "1" + kCutR1 + "\r\x03")},
                   {3100, WithChecksum("\x02" "2" + kCutR2 + "\r\x03")}}},
    {"0860", "0", {{100, "\x05"}, {2100, WithChecksum("\x02" "1" + kCutR1 + "\r\x03")},
                   {3100, WithChecksum("\x02" "2" + kCutR2 + "\r\x03")}}},
    {"1240", "0", {{100, WithChecksum("\x02" "1" + kCutR1 + "\r\x03")}, {2100, WithChecksum("\x02" "2" + kCutR2 + "\r\x03")}}},
};

void ExpectKeptRawWithItsLine(const std::string& text, const std::vector<std::string>& raw, const std::string& pane)
{
    EXPECT_TRUE(text.empty()) << text;
    std::string kept;
    for (const std::string& r : raw)
        kept += r;
    EXPECT_NE(kept.find(kCutR1), std::string::npos) << pane;
    EXPECT_NE(kept.find(kCutR2), std::string::npos) << pane;
    EXPECT_NE(pane.find("受信中断：途中までの受信データを保存しました"), std::string::npos) << pane;
}

TEST(StopInAReception, WhatWasAnsweredIsKeptRawWithALogLine)
{
    // The stop button in the middle of the message.
    for (const CutShort& c : kCutShort) {
        SCOPED_TRACE(c.code);
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(c.code, c.delimiter, c.wire, pane, "0", &raw, 6000);
        ExpectKeptRawWithItsLine(text, raw, pane);
    }
}

TEST(StopInAReception, TheBytesOfAFrameStillQueuedAtTheStopAreKeptWithTheRest)
{
    // Part of the next frame has come when the stop comes, before the receiver took it: it is
    // kept in the same raw copy as the frames answered before it.
    const std::string queued = "\x02" "3R|1|^^^GLU|98";
    for (const CutShort& c : kCutShort) {
        SCOPED_TRACE(c.code);
        std::vector<Chunk> wire = c.wire;
        wire.push_back({5000, queued});
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(c.code, c.delimiter, wire, pane, "0", &raw, 5000);
        ExpectKeptRawWithItsLine(text, raw, pane);
        std::string kept;
        for (const std::string& r : raw)
            kept += r;
        EXPECT_NE(kept.find("R|1|^^^GLU|98"), std::string::npos) << kept;
    }
}

TEST(LostPortInAReception, WhatCameIsKeptRawBeforeTheProgramEnds)
{
    // The port goes away in the middle of the message: the program ends (or, where the count
    // query is asked under ComWait "1", waits for the port), and what came is kept first.
    for (const CutShort& c : kCutShort)
        for (const char* comWait : {"0", "1"}) {
            SCOPED_TRACE(std::string(c.code) + " ComWait " + comWait);
            std::string pane;
            std::vector<std::string> raw;
            const std::string text =
                seam::RunReceiveAndParse(c.code, c.delimiter, c.wire, pane, "0", &raw, 30000, {}, 3500, comWait);
            ExpectKeptRawWithItsLine(text, raw, pane);
        }
}

TEST(NoResult, AReceptionFromWhichNothingWentOverIsKeptRaw)
{
    // A message of a kind the parser does not read (an ASTM query, an SL-4720 message without its
    // measurement event) and a record the parser gives no line for (a SmartGene record without a
    // judgement): nothing goes over, and the reception is kept raw with a log line, not left to
    // the next reception's folder.
    const std::vector<std::string> query{"H|\\^&", "Q|1|^00123||ALL", "L|1"};
    struct Case {
        const char *code, *delimiter;
        std::vector<Chunk> wire;
        std::string keptText;
    } cases[] = {
        {"2730", "2", AstmExchange(query), "Q|1|^00123||ALL"},
        {"0700", "0", AstmExchange(query), "Q|1|^00123||ALL"},
        {"1180", "2", AstmExchange({"H|\\^&|||SL-4720^1|", "Y|1|ITEM_INFO|", "Z|1|ITEM_NAME^ITEM01-A|"}),
         "ITEM_NAME^ITEM01-A"},
        {"2660", "2", {{100, "x,2026/12/15,09:30,x,x,x,x,x,x,x,x,\r\n"}}, "x,2026/12/15,09:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(c.code, c.delimiter, c.wire, pane, "0", &raw);
        EXPECT_TRUE(text.empty()) << text;
        std::string kept;
        for (const std::string& r : raw)
            kept += r;
        EXPECT_NE(kept.find(c.keptText), std::string::npos) << pane;
        EXPECT_NE(pane.find("結果のない受信データを保存しました"), std::string::npos) << pane;
    }
}

// One result record too short for what the parser reads (its type and sequence number alone; a
// sample record for 2810, whose results are in D records) after the good results of a message:
// the good results go over as they would alone. A routine that passes such a record over keeps it
// raw with a log line, and nothing more goes over; a routine that gives every result record a line,
// the fields the record lacks left empty, gives that line (no item code, no value); every other
// routine refuses it (an error line) or keeps it raw with a log line.
class ShortRecord : public ::testing::TestWithParam<AstmCase> {};

TEST_P(ShortRecord, TheGoodResultsGoOverAndTheShortOneIsNotLost)
{
    const AstmCase& a = GetParam();
    const std::string_view code = a.code;
    const std::string shortRecord = code == "2810" ? "D|9" : "R|9";
    std::vector<std::string> records = a.records;
    records.insert(records.end() - 1, shortRecord);
    std::string pane, plainPane;
    std::vector<std::string> raw;
    const std::string text = seam::RunReceiveAndParse(a.code, a.delimiter, AstmExchange(records, a.gap), pane, "0", &raw);
    const std::string plain = seam::RunReceiveAndParse(a.code, a.delimiter, AstmExchange(a.records, a.gap), plainPane);
    seam::ExpectHandedOver(a.code, a.expect, text, pane);
    std::string kept;
    for (const std::string& r : raw)
        kept += r;
    const bool keptRaw = kept.find(shortRecord) != std::string::npos &&
                         pane.find("受信データ破棄：形式不明のデータ -- ") != std::string::npos;
    static constexpr std::string_view kPassesOver[] = {"1190", "1220", "2000", "2810", "2910", "3040"};
    // (3000 and 3150 while the site has no item table; with one, they pass it over.)
    static constexpr std::string_view kEmptyFields[] = {"0410", "0550", "1370", "1540", "1620",
                                                        "1730", "2880", "3000", "3150"};
    auto in = [&](const auto& list) { return std::find(std::begin(list), std::end(list), code) != std::end(list); };
    if (in(kPassesOver)) {
        EXPECT_EQ(text, plain) << a.code << ": more than the message's results went over";
        EXPECT_TRUE(keptRaw) << a.code << "\npane:\n" << pane;
    } else if (in(kEmptyFields)) {
        std::multiset<std::string> extra;
        for (const std::string& line : qz::Split(text, '\n'))
            extra.insert(line);
        for (const std::string& line : qz::Split(plain, '\n'))
            if (auto at = extra.find(line); at != extra.end())
                extra.erase(at);
        ASSERT_EQ(extra.size(), 1u) << a.code << "\nresult:\n" << text;
        const std::vector<std::string> f = qz::Split(*extra.begin(), ',');
        ASSERT_GE(f.size(), 19u) << *extra.begin();
        EXPECT_EQ(f[7], "") << a.code << ": item code of " << *extra.begin();
        EXPECT_EQ(f[13], "") << a.code << ": value of " << *extra.begin();
    } else {
        EXPECT_TRUE(keptRaw || text.find("ERROR:") != std::string::npos) << a.code << "\nresult:\n" << text << "\npane:\n" << pane;
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ShortRecord, ::testing::ValuesIn(kAstmCases),
                         [](const auto& info) { return std::string("c") + info.param.code + "_" + std::to_string(info.index); });

TEST(ShortRecordWithAnItemTable, NamesNoTestAndIsKeptRaw)
{
    // With the site's item table in place, a result record that names no test gives no line: it is
    // kept raw with a log line, and the good result goes over under the table's code.
    struct Case {
        const char* code;
        std::vector<std::string> records;
        std::string expect;
    } cases[] = {
        {"3000", {"H|\\^&|||LABOSPECT", "P|1|000123", "O|1|12^1^3||||||||||||||||||||20240531091530",
                  "R|1|^^^101/2|7.2|g/dL||H", "R|9", "L|1"},
         "20240531,091530,,123,3000,Analyser,000012,3000010,TP,,,,,7.2,g/dL,"},
        {"3150", {"H|\\^&", "P|1|00077", "O|1|99", "R|1|FT4|1.2|ng/dL||L", "R|9", "L|1"},
         ",77,3150,Analyser,000000,3150010,遊離T4,,,,,1.2,ng/dL,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string code = c.code;
        const std::string table = "'検査機器コード,検査コード,検査名,検査コード(QZ_Varnet)\r\n" + code + ",101,TP," + code +
                                  "010\r\n" + code + ",FT4,遊離T4," + code + "010\r\n";
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(c.code, "2", AstmExchange(c.records), pane, "0", &raw, -1,
                                                          {{"QZ_KENSAKOMOKU" + code + ".DAT", table}});
        EXPECT_NE(text.find(c.expect), std::string::npos) << text;
        EXPECT_EQ(qz::Split(text, '\n').size(), 2u) << text; // one line and the end of the file
        std::string kept;
        for (const std::string& r : raw)
            kept += r;
        EXPECT_NE(kept.find("R|9"), std::string::npos) << pane;
        EXPECT_NE(pane.find("受信データ破棄：形式不明のデータ -- "), std::string::npos) << pane;
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ReceiveSeam, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return std::string("c") + info.param.code + "_" + std::to_string(info.index); });

} // namespace
} // namespace qz::shell

