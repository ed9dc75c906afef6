// A record holding bytes that are not Shift_JIS (81 20) in its patient field, through each kind of
// serial receiver of Ostrel, its parser and the hand-over: nothing guessed reaches a result file, the
// record is kept raw with a log line and an error file of its own, what hangs on it goes nowhere, and
// the good record after it goes over. And endless garbage on the line, bounded where it enters.
#include "tests/capture/shell/ReceiveSeam.h"
#include "capture/common/CaptureLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace qz::shell {
namespace {

using seam::Chunk;
using seam::Columns;
using seam::WithChecksum;

// 81 is a lead byte and 20 no second byte: no character of Shift_JIS.
const std::string kBad = "\x81\x20";
// The patient ID as the bad record carries it: "45", the bytes, "45".
const std::string kBadId = "45" + kBad + "45";

struct Row {
    const char* code;
    const char* kind;       // the receiver kind
    const char* delimiter;  // the slot's Delimiter: "0" ETX, "2" CRLF
    std::vector<Chunk> wire;
    std::vector<std::string> good;  // texts of the good record's result line
    const char* gone = nullptr;     // a value that hangs on the bad record only: nowhere handed over
};

// One ASTM E1381 exchange from `at` on: ENQ, the first frame 2.1 s later (once the slowest
// receiver has answered the ENQ), a frame per record a second apart, EOT.
std::vector<Chunk> Astm(const std::vector<std::string>& records, std::int64_t at)
{
    std::vector<Chunk> out{{at, "\x05"}};
    at += 1100;
    int n = 1;
    for (const std::string& r : records) {
        out.push_back({at += 1000, WithChecksum("\x02" + std::to_string(n) + r + "\r\x03")});
        n = (n + 1) % 8;
    }
    out.push_back({at + 1000, "\x04"});
    return out;
}

std::vector<Chunk> Joined(std::vector<Chunk> a, const std::vector<Chunk>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Lt130(const std::string& id)
{
    return Columns(84, {{9, "RESULT"}, {23, "26/12/15"}, {32, "10h20m30n"}, {44, id}, {66, "0012"}, {78, "01.20"}});
}

std::vector<std::string> Sd9810(const std::string& id)
{
    return {"H|\\^&|||SD-9810", "O|1|" + id + "|42", "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612151020", "L|1"};
}

std::vector<std::string> Xs800i(const std::string& id)
{
    return {"H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97", "P|1|||" + id + "|^Jim",
            "O|1||^^  000042^B|^^^^WBC\\^^^^RBC|||||||N||||||||||||||F",
            "R|1|^^^^WBC^1|6.50|10*3/uL||H||||||20261215103000", "L|1|N"};
}

std::vector<std::string> Osmometer(const std::string& id)
{
    return {"H|\\^&", "P|1", "O|1|" + id + "^A|45", "R|1|^^^Osm|285|mOsm/kg||N|||||20240305101530", "L|1"};
}

// An SL-4720 measurement message: its patient in the measurement section, one item section.
std::vector<std::string> Sl4720(const std::string& id, const std::string& crp)
{
    return {"H|\\^&|||SL-4720^1.00|", "X|1|INTERNAL_INFO|", "Y|1|MEAS_INFO|", "Z|1|S_DATE^2026-12-15|",
            "Z|2|S_TIME^09:41|", "Z|3|ID^" + id + "|", "Y|2|ITEM_INFO|", "Z|1|ITEM_NAME^ITEM01-A|",
            "Z|2|RSLT^" + crp + "|"};
}

std::string Ha8160(const std::string& id)
{
    return "2Q1,x,IHA-8160,x,D2015-07-02,T10:00,N" + id + ",x,x,x,ab-c,<4.0,1,2,3,4";
}

std::string Aam1(const std::string& id)
{
    return Columns(470, {{1, "17@"}, {5, id}, {18, "261215"}, {29, " 10 15"}}) + "\r\n";
}

std::string Frend(const std::string& id)
{
    return "\x02 xFREND|" + id + "||0042|||10|5.2|mg/L|0.5||20261215|103000\x03";
}

// An SP-350 examination from `at` on: ENQ, the header listing its blocks, the identity block, one
// value block, EOT.
std::vector<Chunk> Sp350(const std::string& id, std::int64_t at)
{
    return {{at, "\x05"},
            {at + 1000, Columns(35, {{1, "\x01" "ABCDE0000"}, {28, "01010201"}}) + "\x17"},
            {at + 3000, "\x02" "ABCDE0101,MACHINE,,SP-350,IDNO.,," + id + ",DATE,,2026-12-15,TIME,,10:30:00\x17"},
            {at + 5000, "\x02" "ABCDE0201VC,L,4.00,3.50,87.5,x,y\x17"},
            {at + 7000, "\x04"}};
}

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows{
        {"1100", "record receiver", "0", {{100, Lt130(kBadId) + "\x03"}, {2100, Lt130("000123") + "\x03"}},
         {",123,1100,", ",1.20,mg/dL,"}},
        {"0700", "window receiver", "0", Joined(Astm(Sd9810(kBadId), 100), Astm(Sd9810("000123"), 12100)),
         {"20261215,102000,,123,0700,", ",98,mg/dL,"}},
        {"1190", "window receiver, block files", "0",
         Joined(Astm(Xs800i(kBadId), 100), Astm(Xs800i("0012-34"), 12100)),
         {"20261215,103000,,1234,1190,", ",6.50,10*3/uL,"}},
        {"2730", "ASTM receiver", "2", Joined(Astm(Osmometer(kBadId), 100), Astm(Osmometer("00123"), 12100)),
         {"20240305,101500,,123,2730,", ",285,mOsm/kg,"}},
        {"1180", "window receiver, one sample a message", "0",
         Joined(Astm(Sl4720(kBadId, "7.7"), 100), Astm(Sl4720("000123", "0.3"), 12100)),
         {"20261215,094100,,000123,1180,", ",1180010,CRP,", ",0.3,"}, ",7.7,"},
        {"0740", "block receiver, one sample a line", "0",
         {{100, Ha8160(kBadId) + "\r\n" + Ha8160("12") + "\r\n\x03"}},
         {",＜4.0,%,"}},
        {"1680", "record-array receiver", "2", {{100, Aam1("00" + kBadId)}, {2100, Aam1("0000012345")}},
         {"20261215,", ",12345,1680,"}},
        {"0150", "spirometer receiver", "0", Joined(Sp350("0" + kBad + "45", 100), Sp350("00123", 12100)),
         {"20261215,103000,,123,0150,", ",0150010,VC,,,,,3.50,L,"}},
        {"2220", "special receiver", "0", {{100, Frend("P" + kBad + "7")}, {2100, Frend("P77")}},
         {"20261215,103000,,P77,2220,", ",5.2,mg/L,"}},
    };
    return rows;
}

TEST(SerialUndecoded, ARecordThatIsNotShiftJisIsRefusedAloneAndTheNextGoesOver)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.kind);
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(row.code, row.delimiter, row.wire, pane, "0", &raw);
        seam::ExpectHandedOver(row.code, row.good, text, pane);
        // Nothing of the bad record is handed over with its bytes guessed.
        EXPECT_EQ(text.find("45?"), std::string::npos) << text;
        EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << text;
        EXPECT_EQ(text.find("P?"), std::string::npos) << text;
        if (row.gone)
            EXPECT_EQ(text.find(row.gone), std::string::npos) << "what hangs on the bad record went over\n" << text;
        EXPECT_NE(text.find("ERROR:"), std::string::npos) << "no error file for the refused record\n" << text;
        EXPECT_NE(pane.find("文字コード不正"), std::string::npos) << pane;
        EXPECT_TRUE(std::any_of(raw.begin(), raw.end(),
                                [](const std::string& r) { return r.find(kBad) != std::string::npos; }))
            << "the refused record's bytes were not kept raw\n" << pane;
    }
}

// A member under garbage: its code and Delimiter, the records of its real message, and texts of
// what that message hands over.
struct GarbageRow {
    const char* code;
    const char* delimiter;
    std::vector<std::string> records;
    std::vector<std::string> good;
};

// `ms` of random bytes at the pace of a 9600 baud line (1 kB/s).
std::vector<Chunk> RandomBytes(std::uint32_t seed, std::int64_t ms)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Chunk> wire;
    for (std::int64_t t = 0; t < ms; t += 100) {
        std::string piece(100, '\0');
        for (char& c : piece) c = static_cast<char>(byte(random));
        wire.push_back({t, piece});
    }
    return wire;
}

// Endless garbage on a serial line (a wrong baud rate, a broken cable): 30 s of random bytes at the
// line's pace, then the instrument's real message. The message is answered and goes over, and what
// is kept of the garbage stays bounded: few raw copies, each within its bound. Members: the window
// receivers 0700, 1190 and 1180, the ASTM receiver 2730.
TEST(SerialGarbage, ThirtySecondsOfRandomBytesKeepABoundedTraceAndTheNextMessageGoesOver)
{
    const GarbageRow rows[] = {
        {"0700", "0", Sd9810("000123"), {"20261215,102000,,123,0700,", ",98,mg/dL,"}},
        {"1190", "0", Xs800i("0012-34"), {"20261215,103000,,1234,1190,", ",6.50,10*3/uL,"}},
        {"1180", "0", Sl4720("000123", "0.3"), {"20261215,094100,,000123,1180,", ",0.3,"}},
        {"2730", "2", Osmometer("00123"), {"20240305,101500,,123,2730,", ",285,mOsm/kg,"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        std::vector<Chunk> wire = RandomBytes(2730, 30000);
        for (const Chunk& k : Astm(r.records, 100000)) wire.push_back(k);
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(r.code, r.delimiter, wire, pane, "0", &raw);
        seam::ExpectHandedOver(r.code, r.good, text, pane);
        for (const std::string& copy : raw) EXPECT_LE(copy.size(), capture::kStrayCopyBytes + 4096);
        // The ASTM receiver keeps what no transmission took through the bounded keeper: the 30 kB
        // make a copy or two. (A window receiver opens a reception at every ENQ byte of the
        // garbage and keeps each one it gives up, a small copy each.)
        if (std::string_view(r.code) == "2730") EXPECT_LE(raw.size(), 31u);
    }
}

// A flood that goes on: two minutes of random bytes at the line's pace, simulated by the port's and
// the log's clock from 10:00, then the real message. The window receivers open a reception at
// every ENQ byte of the noise and keep each one they give up; what they keep in the hour (copies,
// their bytes, error files, log lines) stays within the slot's flood budget (set low here; the
// programs' bounds stand far above a busy site's hour), each bound is said once, and the message
// goes over. Members: the window receiver 1190, the ASTM receiver 2730.
TEST(SerialGarbage, ATwoMinuteFloodKeepsWhatTheHoursBoundSays)
{
    const GarbageRow rows[] = {
        {"1190", "0", Xs800i("0012-34"), {"20261215,103000,,1234,1190,", ",6.50,10*3/uL,"}},
        {"2730", "2", Osmometer("00123"), {"20240305,101500,,123,2730,", ",285,mOsm/kg,"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        std::vector<Chunk> wire = RandomBytes(1190, 120000);
        for (const Chunk& k : Astm(r.records, 200000)) wire.push_back(k);
        seam::FloodRun flood{{64 * 1024, 10, 200, 2}, {}};
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(r.code, r.delimiter, wire, pane, "0", &raw, -1, {}, -1, "0", &flood);
        seam::ExpectHandedOver(r.code, r.good, text, pane);
        std::uintmax_t bytes = 0;
        for (const std::string& copy : raw) bytes += copy.size();
        EXPECT_LE(raw.size(), static_cast<std::size_t>(flood.bounds.rawCopies));
        EXPECT_LE(bytes, flood.bounds.rawBytes + capture::kStrayCopyBytes + 2);  // the last copy may spend it
        const std::map<int, std::size_t> perHour = qz::capture::test::CaptureFixture::LogLinesByHour(flood.log);
        const std::size_t extra = 3 + capture::FloodBudget::kHeldLines + capture::FloodBudget::kLinesAfterResult;
        for (const auto& [hour, n] : perHour) EXPECT_LE(n, static_cast<std::size_t>(flood.bounds.lines) + extra) << hour;
        const auto said = [&](const std::string& what) {
            std::size_t n = 0;
            for (std::size_t at = flood.log.find(what); at != std::string::npos; at = flood.log.find(what, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(said("受信データの控えがこの1時間の上限(10件 65536バイト)に達したため、11:00まで"), 1u);
        EXPECT_LE(said("ログがこの1時間の上限(200行)に達したため、11:00まで"), 1u);
        EXPECT_LE(said("エラーファイルがこの1時間の上限(2件)に達したため、11:00まで"), 1u);
        std::size_t errors = 0;
        for (std::size_t at = text.find("ERROR:"); at != std::string::npos; at = text.find("ERROR:", at + 1)) ++errors;
        EXPECT_LE(errors, 2u);
        EXPECT_NE(flood.log.rfind("出力完了(Write)"), std::string::npos);
    }
}

} // namespace
} // namespace qz::shell
