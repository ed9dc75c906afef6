// Nothing received goes without trace, on every code's link with the program's parser: a stray text
// between two good messages is kept raw with a log line, and a message of a kind that neither the
// link nor its parser reads is kept in its block files where the code writes them, raw with a log
// line where it writes none (a query is a normal part of the exchange: no raw copy for each); the
// two good messages go over, and no other result does (a code whose parser answers such input with
// its error line hands that over as well).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "tests/capture3/link/LinkSeams.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

const std::string kStray = "NOISE-BETWEEN-5678";
const std::string kUnknown = "UNKNOWN-KIND-4321";

bool IsFramedAstm(const std::string& code)
{
    for (const char* c : {"2100", "2450", "2321", "2600", "1091", "1762", "0521"})
        if (code == c) return true;
    return false;
}

// A message of a kind the code's instrument may send and nothing here reads (a query, a message
// without results); empty where the protocol has none.
std::vector<std::string> UnknownKind(const std::string& code)
{
    if (IsFramedAstm(code))
        return {ENQ, Frame(1, "H|\\^&|||X|||||||P|1|20261216101500"), Frame(2, "Q|1|^" + kUnknown), Frame(3, "L|1|N"),
                EOT};
    if (code == "2490") return {"H|\\^&|||UF-5000|||||||||20261216101500\r\nQ|1|^" + kUnknown + "\r\nL|1|N\r\n"};
    if (code == "1101") return {"z " + kUnknown + "\r"};
    if (code == "2360") return {Framed({"MSH|^~\\&|BiOLiS|||||QRY^Q02|1|P|2.5", "QRD|" + kUnknown})};
    if (code == "2590") return {Framed({"MSH|^~\\&|MEK-9100|NK|||20261216110000||QRY^Q02|2|P|2.5", "QRD|" + kUnknown})};
    if (code == "2970" || code == "3110") return {"MSH|^~\\&|AG2||||20261216103000||QRY^Q02\r\nQRD|" + kUnknown + "\r\n"};
    if (code == "2550") return {"<XYZ.R01><HDR/>" + kUnknown + "</XYZ.R01>\r\n"};
    if (code == "3140") return {"<?xml version=\"1.0\"?>\n<Spot>\n<Data Type=\"Unknown\">" + kUnknown + "</Data>\n</Spot>\n"};
    if (code == "3130")  // a record no step reads, alone in its transmission
        return {ENQ, "\x01HD3900000" + std::string(13, '-') + "PREV" + "0104" + "    \x03" "c",
                "\x02TX3900104" + kUnknown + "\r\n\x03" "k", EOT};
    return {};
}

// The code's good message with a record cut short after its first fields put in before its last
// record; empty where the protocol has no records of fields.
std::vector<std::string> WithShortRecord(const Seam& s)
{
    std::vector<std::string> out = s.arrivals;
    if (IsFramedAstm(s.code)) {
        // Before the terminator frame, numbered as it was; the frames after it count on.
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i].size() < 8 || out[i][0] != '\x02' || out[i].compare(2, 5, "L|1|N") != 0) continue;
            const int n = out[i][1] - '0';
            out.insert(out.begin() + static_cast<long>(i), Frame(n, "R|9"));
            out[i + 1] = Frame((n + 1) % 8, "L|1|N");
            return out;
        }
    }
    if (s.code == "2490") {
        std::string& last = out.back();
        last.insert(last.find("\x02" "5L|1|N"), "R|9\r\n");
        return out;
    }
    if (s.code == "2360" || s.code == "2590" || s.code == "2970" || s.code == "3110") {
        // A result segment with its set ID alone, before the frame's end or as the last segment.
        std::string& last = out.back();
        const std::size_t fs = last.find('\x1c');
        last.insert(fs == std::string::npos ? last.size() : fs, "OBX|9\r");
        return out;
    }
    return {};
}

struct Outcome {
    std::vector<std::string> lines;  // handed-over result lines, sorted (a code's error line aside)
    std::vector<std::string> raw;    // raw copies' bytes
    std::vector<std::string> pane;
    std::string blocks;  // the block folder's files, joined
};

// The codes where the message of an unknown kind lands in no block file: links that write none, and
// the POCT1-A link, which takes a message only into an open conversation.
bool UnknownInNoBlock(const std::string& code)
{
    return code == "2490" || code == "1101" || code == "3140" || code == "2550";
}

bool AnyHolds(const std::vector<std::string>& texts, const std::string& marker)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(marker) != std::string::npos; });
}

// Feeds the pieces, each followed by the code's quiet time, to the code's link with the program's
// parser.
Outcome Feed(const Seam& s, const std::vector<std::vector<std::string>>& pieces)
{
    LinkRig rig(s.code, nullptr);
    UseProgramParser(rig);
    for (const auto& piece : pieces) {
        for (const std::string& a : piece) rig.Feed(qz::ToCp932(a));
        rig.Advance(std::max<std::int64_t>(s.quietMs, 10));
    }
    Outcome run;
    // A spirometer's lines name their report, numbered like every handed-over file: an error file
    // before it moves the number on.
    for (std::string& line : ResultLines(rig))
        run.lines.push_back(std::regex_replace(line, std::regex("[^,/]*~QZB\\.csv"), "~QZB.csv"));
    for (const auto& month : Files(rig.base() / "Slog"))
        for (const auto& f : Files(month)) {
            std::string bytes;
            qz::ReadFileBytes(f, bytes);
            run.raw.push_back(bytes);
        }
    run.pane = rig.pane;
    const auto folder = rig.base() / ("c" + s.code + "_" + rig.ctx.slot);
    if (std::filesystem::is_directory(folder))
        for (const auto& f : Files(folder)) run.blocks += ReadText(f);
    return run;
}

// The raw copy that holds `marker` and the log line that tells of it.
void ExpectKeptRaw(const Outcome& run, const std::string& marker, const std::string& code, const char* what)
{
    EXPECT_TRUE(AnyHolds(run.raw, marker)) << code << ": " << what << " has no raw copy";
    EXPECT_TRUE(std::any_of(run.pane.begin(), run.pane.end(), [](const std::string& l) {
        return l.find("受信データを保存しました") != std::string::npos || l.find("受信を破棄しました") != std::string::npos ||
               l.find("受信データ破棄：形式不明のデータ") != std::string::npos || l.find("処理エラー") != std::string::npos;
    })) << code << ": " << what << " has no log line\n" << [&] {
        std::string all;
        for (const std::string& l : run.pane) all += l + "\n";
        return all;
    }();
}

} // namespace

TEST(NothingReceivedGoesWithoutTrace, EveryMemberKeepsStrayTextAndUnreadMessagesRawAndHandsOverOnlyResults)
{
    for (const Seam& s : Seams()) {
        std::vector<std::string> other;
        for (const std::string& a : s.arrivals) other.push_back(OtherPatient(a));
        const Outcome good = Feed(s, {s.arrivals, other});
        ASSERT_FALSE(good.lines.empty()) << s.code;

        const Outcome stray = Feed(s, {s.arrivals, {kStray + "\r\n"}, other});
        EXPECT_EQ(stray.lines, good.lines) << s.code << ": stray text";
        ExpectKeptRaw(stray, kStray, s.code, "stray text");

        const std::vector<std::string> cut = WithShortRecord(s);
        if (!cut.empty()) {
            const Outcome shorter = Feed(s, {cut, other});
            EXPECT_EQ(shorter.lines, good.lines) << s.code << ": short record";
            ExpectKeptRaw(shorter, IsFramedAstm(s.code) || s.code == "2490" ? "R|9" : "OBX|9", s.code, "short record");
        }

        const std::vector<std::string> unknown = UnknownKind(s.code);
        if (unknown.empty()) continue;
        const Outcome odd = Feed(s, {s.arrivals, unknown, other});
        EXPECT_EQ(odd.lines, good.lines) << s.code << ": unknown kind";
        if (UnknownInNoBlock(s.code)) {
            ExpectKeptRaw(odd, kUnknown, s.code, "message of an unknown kind");
            continue;
        }
        // Its block files hold it until the next message makes the folder anew, as every message.
        const Outcome held = Feed(s, {s.arrivals, unknown});
        EXPECT_NE(held.blocks.find(kUnknown), std::string::npos) << s.code << ": unknown kind not in its blocks";
        // (The spirometer's transmission of that one record has no subject record: it is refused
        // whole, kept raw with its error file.)
        // The MEK-9100's results come as OUL messages: one of another kind is read by nothing and kept
        // raw with its line besides its block file.
        if (s.code == "2590") {
            ExpectKeptRaw(odd, kUnknown, s.code, "message of a kind nothing reads");
        } else if (s.code != "3130") {
            EXPECT_FALSE(AnyHolds(odd.raw, kUnknown)) << s.code << ": unknown kind kept raw besides its blocks";
        }
    }
}

// A POCT1-A conversation without readings (the hello, the device status, the end of topic) is a
// normal poll of the device: each message is its block file, answered as always, and no raw copy or
// log line of its own is made for it, conversation after conversation.
TEST(NothingReceivedGoesWithoutTrace, AConversationWithoutReadingsStandsInItsBlockFilesOnly)
{
    LinkRig rig("2550", nullptr);
    UseProgramParser(rig);
    const auto message = [](const std::string& kind) {
        return "<" + kind + ".R01><HDR><HDR.control_id V=\"9\"/></HDR></" + kind + ".R01>";
    };
    for (int poll = 0; poll < 2; ++poll) {
        for (const char* kind : {"HEL", "DST", "EOT"}) rig.Feed(message(kind));
        rig.Advance(10);  // the directive after its pause
    }
    EXPECT_EQ(rig.BlockText(0), message("HEL") + "\r\n");
    EXPECT_EQ(rig.BlockText(2), message("EOT") + "\r\n");
    EXPECT_NE(rig.replies.find("START_CONTINUOUS"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(rig.base() / "Slog"));
    EXPECT_TRUE(ResultLines(rig).empty());
    for (const std::string& l : rig.pane) EXPECT_EQ(l.find("受信データを保存しました"), std::string::npos) << l;
}
