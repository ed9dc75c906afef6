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
        const std::vector<std::string> lines = ResultLines(rig);
        for (const std::string& w : s.wanted) {
            bool found = false;
            for (const std::string& l : lines) found = found || l.find(w) != std::string::npos;
            EXPECT_TRUE(found) << w;
        }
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
