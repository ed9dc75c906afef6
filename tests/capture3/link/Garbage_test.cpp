// Endless garbage on a connection (a wrong baud rate behind a converter, a port scanner, a broken
// cable): 30 s of random bytes on a code's link, then the instrument's real message. What the
// program keeps of the garbage stays bounded (one raw copy a second at most, each within its bound,
// the lines of the bytes kept a few a minute, an error file at most for a message the garbage
// seemed to end), and the real message is answered and goes over.
//
// Members, one row each (from the table of LinkSeams.h): framed ASTM opened by ENQ 2100 and 2450,
// framed ASTM opened by any frame 2321, 2600 and 1091, framed ASTM ended by the terminator record
// 1762 and 0521, POCT1-A 2550, vital-signs XML 3140, ASTM lines ended by the terminator record 2490,
// the CRP text ended by a quiet time 1101, HL7 ended by FS 2360, HL7 framed VT .. FS 2590 (both
// forms), HL7 ended by a quiet time 2970 and 3110, the spirometer's block protocol 3130. Garbage
// holds every framing byte (VT, FS, STX, ETX, ENQ, EOT) now and then: the links cut pieces out of
// it that are no message of theirs, and those pieces are stray bytes, not refused messages.
#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <set>

#include "base/foundation/AtomicFile.h"
#include "capture/common/CaptureLog.h"
#include "tests/capture3/link/LinkSeams.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

// The fixture's clock moved on by `ms`.
qz::capture::LocalTime After(const qz::capture::LocalTime& t, std::int64_t ms)
{
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second + static_cast<int>(ms / 1000);
    const std::time_t s = timegm(&tm);
    std::tm out{};
    gmtime_r(&s, &out);
    return {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec};
}

// Every text the seam wants of its message is in a result line handed over.
void ExpectWantedOver(const LinkRig& rig, const Seam& s)
{
    const std::vector<std::string> lines = ResultLines(rig);
    for (const std::string& w : s.wanted) {
        bool found = false;
        for (const std::string& l : lines) found = found || l.find(w) != std::string::npos;
        EXPECT_TRUE(found) << w;
    }
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

} // namespace

TEST(Garbage, ThirtySecondsOfRandomBytesKeepABoundedTraceAndTheNextMessageGoesOver)
{
    constexpr std::int64_t kGarbageMs = 30'000, kStepMs = 50;
    constexpr std::size_t kChunk = 1024;  // 20 kB/s, what a 192 kbit/s line or a slow scanner gives
    for (const Seam& s : Seams()) {
        static const std::set<std::string> kMembers{"2100", "2450", "2321", "2600", "1091", "1762", "0521", "2550", "3140",
                                                    "2490", "1101", "2360", "2590", "2970", "3110", "3130"};
        if (!kMembers.count(s.code)) continue;
        SCOPED_TRACE(s.code);
        LinkRig rig(s.code, nullptr);
        UseProgramParser(rig);
        const qz::capture::LocalTime start = rig.clock;
        rig.process.now = [&] { return After(start, rig.now); };
        std::mt19937 random(1160);
        std::uniform_int_distribution<int> byte(0, 255);
        for (std::int64_t t = 0; t < kGarbageMs; t += kStepMs) {
            std::string chunk(kChunk, '\0');
            for (char& c : chunk) c = static_cast<char>(byte(random));
            rig.Feed(chunk);
            if (rig.closes > 0) {  // the link gave the stream up: the instrument connects again
                rig.closes = 0;
                UseProgramParser(rig);
            }
            rig.Advance(kStepMs);
        }
        // The garbage stops; the quiet and receive time-outs run out, and the instrument sends anew
        // on a fresh connection.
        for (int i = 0; i < 40; ++i) rig.Advance(1000);
        qz::capture::SayUntaken(rig.ctx);
        const std::size_t linesBefore = rig.pane.size();
        rig.closes = 0;
        UseProgramParser(rig);
        rig.replies.clear();
        for (const std::string& a : s.arrivals) rig.Feed(qz::ToCp932(a));
        rig.Advance(std::max<std::int64_t>(s.quietMs, 10));
        // Answered as the code answers a good message, and over.
        ExpectWantedOver(rig, s);
        EXPECT_EQ(rig.closes, 0);

        // The raw copies: at most one a second of garbage (and a few for its end), each bounded.
        std::size_t copies = 0;
        for (const auto& month : Files(rig.base() / "Slog"))
            for (const auto& f : Files(month)) {
                ++copies;
                std::error_code ec;
                EXPECT_LE(std::filesystem::file_size(f, ec), qz::capture::kStrayCopyBytes + 4096) << f;
            }
        EXPECT_LE(copies, static_cast<std::size_t>(kGarbageMs / 1000 + 45)) << copies;
        // Error files: at most one, for a message that the garbage seemed to end, never one a piece.
        std::size_t errors = 0;
        for (const auto& f : Files(rig.ctx.jyusinDataPath)) errors += ReadText(f).rfind("ERROR:", 0) == 0 ? 1 : 0;
        EXPECT_LE(errors, 1u) << errors;
        // The lines that say what was kept: a few a minute, not one a piece.
        std::size_t keptLines = 0;
        for (const auto& l : rig.pane)
            keptLines += l.find("受信データを保存しました") != std::string::npos ||
                                 l.find("受信を破棄しました") != std::string::npos ||
                                 l.find("電文外の受信データ") != std::string::npos
                             ? 1
                             : 0;
        EXPECT_LE(keptLines, 5u * 2 + 2) << keptLines;
        EXPECT_LT(linesBefore, rig.pane.size());  // the real message is said as always
    }
}

// The pieces the framing cuts out of noise, one at a time: each is answered as the exchange answers
// every such piece, kept raw with its line, and neither parsed nor refused; a real message whose
// record does not decode is still refused with its one error file.
TEST(Garbage, APieceThatIsNoMessageOfTheLinkIsKeptAsStrayBytesAndARealMessageIsStillRefused)
{
    struct Row {
        std::string code;
        std::vector<std::string> arrivals;
        std::int64_t quietMs;
        std::string reply;   // what the answer holds ("" for none)
        std::size_t errors;  // error files
        std::string kept;    // a text the raw copy holds
        std::string unsaid = {};  // a line that is not said
    };
    const std::string bad = "\x81\x20";  // a lead byte with no trail byte: no Shift_JIS
    // Noise as a wrong speed gives it: any byte but the frame's own.
    std::string noise = "NOISE";
    std::mt19937 random(2590);
    std::uniform_int_distribution<int> byte(0, 255);
    while (noise.size() < 512)
        if (const char c = static_cast<char>(byte(random)); c != '\x0b' && c != '\x1c') noise += c;
    const std::vector<Row> rows{
        // An FS ends a piece that has no header: 2360 answers every FS with its acknowledgement.
        {"2360", {"\x0bNOISE|1|2|3|4|5|20261216081500|7\x1c\r"}, 0, "||20261216081500||ACK^R23^ACK|OUL", 0, "NOISE|1"},
        // Its line is the keeper's, not a reception line for every FS the noise holds.
        {"2360", {"\x0bNOISE|1\x1c\r"}, 0, "ACK^R23^ACK", 0, "NOISE|1", "受信データ出力(Write) -- 2360"},
        // A frame of noise without a header: answered with the header fields of no message yet
        // (empty), and no refusal.
        {"2590", {"\x0b" + noise + "\x1c\r"}, 0, "MSH|^~\\&|QZ_Varnet|Halvemoor|||", 0, "NOISE"},
        // Text with a NUL, ended by the quiet time: no message.
        {"2970", {std::string("MSH|^~\\&|AG2\r\nOBR|1|00") + '\0' + "_123\r\n"}, 3000, "", 0, "OBR|1|00"},
        {"1101", {std::string("p RESULT\ru 00") + '\0' + "123\rK  1.25 H\r"}, 3000, "", 0, "K  1.25"},
        // An ETX ends bytes that are no text block (no STX, no number); an EOT ends no transmission.
        {"3130", {"NOISE\x03k"}, 0, "\x06", 0, "NOISE"},
        {"3130", {EOT}, 0, "\x06", 0, "\x04"},
        // A real message whose patient record does not decode: refused, once.
        {"2590",
         {Framed({"MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|1|P|2.5", "PID|1||\"000456" + bad + "\"",
                  "OBX|1|NM|WBC^WBC||6.4|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959"})},
         0, "MSA|AA|1", 1, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code + " " + r.arrivals.front().substr(0, 12));
        LinkRig rig(r.code, nullptr);
        UseProgramParser(rig);
        for (const std::string& a : r.arrivals) rig.Feed(a);
        rig.Advance(std::max<std::int64_t>(r.quietMs, 10));
        if (r.reply.empty())
            EXPECT_EQ(rig.replies, "");
        else
            EXPECT_NE(rig.replies.find(r.reply), std::string::npos) << rig.replies;
        std::size_t errors = 0;
        for (const auto& f : Files(rig.ctx.jyusinDataPath)) errors += ReadText(f).rfind("ERROR:", 0) == 0 ? 1 : 0;
        EXPECT_EQ(errors, r.errors);
        EXPECT_TRUE(ResultLines(rig).empty());
        if (!r.unsaid.empty())
            for (const auto& l : rig.pane) EXPECT_EQ(l.find(r.unsaid), std::string::npos) << l;
        if (r.kept.empty()) continue;
        bool kept = false;
        for (const auto& month : Files(rig.base() / "Slog"))
            for (const auto& f : Files(month)) kept = kept || ReadText(f).find(r.kept) != std::string::npos;
        EXPECT_TRUE(kept) << r.kept;
        bool said = false;
        for (const auto& l : rig.pane) said = said || l.find("ため受信データを保存しました") != std::string::npos;
        EXPECT_TRUE(said);
    }
}

// A flood that goes on (a port scanner that never stops, a converter at the wrong speed): two
// minutes of random bytes, simulated by the link's and the log's clock, from 10:59 to 11:01. What
// the program keeps of it in each hour stays within the slot's flood budget (set low here: the
// programs' bounds are far above a busy site's hour, reached only by a flood): raw copies and their
// bytes, error files and log lines; each bound is said once an hour, and the real message that
// comes after goes over with its lines.
// Member: framed ASTM opened by ENQ 2100 (every link keeps through the same keeper and budget).
TEST(Garbage, ATwoMinuteFloodKeepsWhatTheHoursBoundSays)
{
    constexpr std::int64_t kFloodMs = 120'000, kStepMs = 200;  // 5 kB/s: more than the bounds take in a minute
    const qz::capture::FloodBounds bounds{256 * 1024, 20, 300, 2};
    for (const Seam& s : Seams()) {
        if (s.code != "2100") continue;
        SCOPED_TRACE(s.code);
        LinkRig rig(s.code, nullptr);
        UseProgramParser(rig);
        rig.process.flood.bounds = bounds;
        qz::capture::LocalTime start = rig.clock;
        start.hour = 10;
        start.minute = 59;
        start.second = 0;
        rig.process.now = [&] { return After(start, rig.now); };
        std::mt19937 random(2100);
        std::uniform_int_distribution<int> byte(0, 255);
        for (std::int64_t t = 0; t < kFloodMs; t += kStepMs) {
            std::string chunk(1024, '\0');
            for (char& c : chunk) c = static_cast<char>(byte(random));
            rig.Feed(chunk);
            if (rig.closes > 0) {
                rig.closes = 0;
                UseProgramParser(rig);
            }
            rig.Advance(kStepMs);
        }
        for (int i = 0; i < 40; ++i) rig.Advance(1000);
        rig.closes = 0;
        UseProgramParser(rig);
        for (const std::string& a : s.arrivals) rig.Feed(qz::ToCp932(a));
        rig.Advance(std::max<std::int64_t>(s.quietMs, 10));
        ExpectWantedOver(rig, s);

        // Both hours kept raw copies, and no more than their bounds. (A copy is counted in the hour
        // it is made; one made just after the hour under its reception's earlier stamp names the
        // hour before.)
        const auto kept = qz::capture::test::CaptureFixture::KeptCopies(rig.base() / "Slog");
        EXPECT_EQ(kept.hours.size(), 2u);
        EXPECT_LE(kept.copies, 2u * bounds.rawCopies);
        EXPECT_LE(kept.bytes, 2u * (bounds.rawBytes + qz::capture::kStrayCopyBytes + 2));  // the last copy may spend it
        std::size_t errors = 0;
        for (const auto& f : Files(rig.ctx.jyusinDataPath)) errors += ReadText(f).rfind("ERROR:", 0) == 0 ? 1 : 0;
        EXPECT_LE(errors, 2u * bounds.errorFiles);

        // Log lines by the hour of their stamp; each bound said once in each hour the flood reached it.
        const std::string log = ReadText(qz::capture::CaptureLogPath(rig.ctx));
        const std::map<int, std::size_t> perHour = qz::capture::test::CaptureFixture::LogLinesByHour(log);
        const std::size_t extra = 3 + qz::capture::FloodBudget::kHeldLines + qz::capture::FloodBudget::kLinesAfterResult;
        for (const auto& [hour, n] : perHour) EXPECT_LE(n, static_cast<std::size_t>(bounds.lines) + extra) << hour;
        EXPECT_EQ(Count(log, "ログがこの1時間の上限(300行)に達したため、11:00まで"), 1u);
        EXPECT_EQ(Count(log, "ログがこの1時間の上限(300行)に達したため、12:00まで"), 1u);
        EXPECT_EQ(Count(log, "受信データの控えがこの1時間の上限("), 2u);
        EXPECT_NE(log.rfind("出力完了(Write)"), std::string::npos);  // the real message is said as always
        EXPECT_LT(log.size(), 200'000u) << log.size();
    }
}

// A refused message gets its one error file until the hour's bound of error files is reached; past
// it the refusals are still answered as before and kept raw with their lines, the bound is said
// once, and the next hour gives error files again.
TEST(Garbage, ErrorFilesOfRefusedMessagesStopAtTheHoursBound)
{
    LinkRig rig("2590", nullptr);
    UseProgramParser(rig);
    rig.process.flood.bounds.errorFiles = 2;
    const auto refused = [](int n) {
        return Framed({"MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|" + std::to_string(n) + "|P|2.5",
                       "PID|1||\"000456\x81\x20\"",
                       "OBX|1|NM|WBC^WBC||6.4|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959"});
    };
    const auto errorFiles = [&] {
        std::size_t errors = 0;
        for (const auto& f : Files(rig.ctx.jyusinDataPath)) errors += ReadText(f).rfind("ERROR:", 0) == 0 ? 1 : 0;
        return errors;
    };
    for (int n = 1; n <= 5; ++n) {
        rig.replies.clear();
        rig.Feed(refused(n));
        rig.Advance(10);
        EXPECT_NE(rig.replies.find("MSA|AA|" + std::to_string(n)), std::string::npos) << rig.replies;
    }
    EXPECT_EQ(errorFiles(), 2u);
    const std::string log = ReadText(qz::capture::CaptureLogPath(rig.ctx));
    EXPECT_EQ(Count(log, "エラーファイルがこの1時間の上限(2件)に達したため"), 1u);
    std::size_t copies = 0;
    for (const auto& month : Files(rig.base() / "Slog")) copies += Files(month).size();
    EXPECT_GE(copies, 1u);
    rig.clock.hour += 1;
    rig.Feed(refused(6));
    rig.Advance(10);
    EXPECT_EQ(errorFiles(), 3u);
}
