// Messages that never got their end, for every link family with the program's parsers: a message cut
// short and followed at once by a whole message of another patient hands over only the whole one,
// and whole (a POCT1-A conversation keeps what it acknowledged before the cut); a record continued over ETB frames reads as the record it is, and one whose
// continuation never came hands over nothing of its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "base/foundation/Text.h"
#include "tests/capture3/link/LinkSeams.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

std::vector<std::string> Bytes(const Seam& s, bool other)
{
    std::vector<std::string> sent;
    for (const std::string& a : s.arrivals) sent.push_back(qz::ToCp932(other ? OtherPatient(a) : a));
    return sent;
}

std::string All(const std::vector<std::string>& arrivals)
{
    std::string all;
    for (const std::string& a : arrivals) all += a;
    return all;
}

// The result lines handed over (error lines left out), sorted, after the arrivals and the seam's quiet
// time; `replies` gets what the link answered.
std::vector<std::string> HandedOver(const Seam& s, const std::vector<std::string>& arrivals,
                                    std::string* replies = nullptr)
{
    LinkRig rig(s.code, nullptr);
    UseProgramParser(rig);
    for (const std::string& a : arrivals) rig.Feed(a);
    rig.Advance(std::max<std::int64_t>(s.quietMs, 1));
    std::vector<std::string> lines = ResultLines(rig);
    if (replies) *replies = rig.replies;
    return lines;
}

// An E1381 frame as the table builds it: STX, number, one record, CR, ETX, checksum, CR LF.
bool IsWholeFrame(const std::string& a)
{
    return a.size() > 8 && a[0] == '\x02' && a.compare(a.size() - 6, 2, "\r\x03") == 0 &&
           a.compare(a.size() - 2, 2, "\r\n") == 0;
}

// The arrivals with every result record sent over two frames, the first ended by ETB, the frame
// numbers going on; `etbAt` gets the index of each first part.
std::vector<std::string> SplitResults(const std::vector<std::string>& arrivals, std::vector<std::size_t>& etbAt)
{
    std::vector<std::string> out;
    int shift = 0;
    for (const std::string& a : arrivals) {
        if (!IsWholeFrame(a)) {
            out.push_back(a);
            continue;
        }
        const int n = a[1] - '0';
        const std::string record = a.substr(2, a.size() - 8);
        if (record.rfind("R|", 0) != 0) {
            out.push_back(qz::serial::test::AstmFrame(n + shift, record));
            continue;
        }
        const std::string withCr = record + "\r";
        const std::size_t half = withCr.size() / 2;
        etbAt.push_back(out.size());
        out.push_back(qz::serial::test::AstmFrame(n + shift, withCr.substr(0, half), false));
        ++shift;
        // The rest carries the record's own CR: AstmFrame adds it to a last frame.
        out.push_back(qz::serial::test::AstmFrame(n + shift, withCr.substr(half, withCr.size() - half - 1)));
    }
    return out;
}

bool IsFramedAstm(const std::string& code)
{
    for (const char* c : {"2100", "2450", "2321", "2600", "1091", "1762", "0521"})
        if (code == c) return true;
    return false;
}

} // namespace

TEST(UnfinishedMessage, ACutMessageHandsOverNothingAndTheWholeOneAfterItIsHandedOverWhole)
{
    for (const Seam& s : Seams()) {
        const std::string cut = All(Bytes(s, false));
        const std::vector<std::string> other = Bytes(s, true);
        const std::vector<std::string> wanted = HandedOver(s, other);
        ASSERT_FALSE(wanted.empty()) << s.code;
        for (const double at : {0.25, 0.5, 0.75}) {
            const std::size_t n = static_cast<std::size_t>(static_cast<double>(cut.size()) * at);
            const std::string head = cut.substr(0, n);
            EXPECT_EQ(HandedOver(s, {head + All(other)}), wanted) << s.code << " cut at " << n << ", one arrival";
            std::vector<std::string> arrivals{head};
            arrivals.insert(arrivals.end(), other.begin(), other.end());
            EXPECT_EQ(HandedOver(s, arrivals), wanted) << s.code << " cut at " << n << ", as sent";
        }
        // Cut between two arrivals, before the one that brings its end.
        const std::vector<std::string> sent = Bytes(s, false);
        for (std::size_t k = 1; k + 2 < sent.size(); ++k) {
            std::vector<std::string> arrivals(sent.begin(), sent.begin() + static_cast<long>(k));
            arrivals.insert(arrivals.end(), other.begin(), other.end());
            EXPECT_EQ(HandedOver(s, arrivals), wanted) << s.code << " cut after arrival " << k;
        }
    }
}

TEST(UnfinishedMessage, RecordsContinuedOverEtbFramesReadAsTheRecordsSent)
{
    for (const Seam& s : Seams()) {
        if (!IsFramedAstm(s.code)) continue;
        const std::vector<std::string> sent = Bytes(s, false);
        std::vector<std::size_t> etbAt;
        const std::vector<std::string> split = SplitResults(sent, etbAt);
        if (etbAt.empty()) continue;  // records sent as lines
        const std::vector<std::string> whole = HandedOver(s, sent);
        ASSERT_FALSE(whole.empty()) << s.code;
        EXPECT_EQ(HandedOver(s, split), whole) << s.code;
        EXPECT_EQ(HandedOver(s, {All(split)}), whole) << s.code << " in one arrival";

        // The continuation never comes: the EOT follows the first part. Nothing of that message goes
        // over, and the next message, another patient's, goes over whole.
        std::vector<std::string> broken(split.begin(), split.begin() + static_cast<long>(etbAt[0]) + 1);
        broken.push_back(EOT);
        std::string replies;
        EXPECT_TRUE(HandedOver(s, broken, &replies).empty()) << s.code;
        if (s.code == "1091") {
            EXPECT_EQ(replies.back(), '\x15') << "refused, not acknowledged";
        }
        const std::vector<std::string> other = Bytes(s, true);
        std::vector<std::string> then = broken;
        then.insert(then.end(), other.begin(), other.end());
        EXPECT_EQ(HandedOver(s, then), HandedOver(s, other)) << s.code;
    }
}

TEST(UnfinishedMessage, TwoLt130ResultsInsideOneQuietTimeAreReadEachOnItsOwn)
{
    const Seam& s = *std::find_if(Seams().begin(), Seams().end(), [](const Seam& x) { return x.code == "1101"; });
    const std::vector<std::string> first = Bytes(s, false), second = Bytes(s, true);
    std::vector<std::string> both = first;
    both.insert(both.end(), second.begin(), second.end());
    std::vector<std::string> wanted = HandedOver(s, first);
    const std::vector<std::string> other = HandedOver(s, second);
    wanted.insert(wanted.end(), other.begin(), other.end());
    std::sort(wanted.begin(), wanted.end());
    ASSERT_EQ(wanted.size(), 2u);
    EXPECT_EQ(HandedOver(s, both), wanted);
    EXPECT_EQ(HandedOver(s, {All(both)}), wanted) << "in one arrival";
}

TEST(UnfinishedMessage, APoctConversationCutByANewHelloHandsOverWhatWasAcknowledgedAndGoesOn)
{
    const Seam& s = *std::find_if(Seams().begin(), Seams().end(), [](const Seam& x) { return x.code == "2550"; });
    const std::vector<std::string> first = Bytes(s, false), second = Bytes(s, true);
    // Hello, status and a whole observation message (acknowledged), then the device begins again:
    // the device forgot the acknowledged observation, so it goes over, and so does the next one.
    std::vector<std::string> arrivals(first.begin(), first.end() - 1);
    arrivals.insert(arrivals.end(), second.begin(), second.end());
    std::vector<std::string> wanted = HandedOver(s, first);
    const std::vector<std::string> other = HandedOver(s, second);
    ASSERT_FALSE(other.empty());
    wanted.insert(wanted.end(), other.begin(), other.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(HandedOver(s, arrivals), wanted);
}

TEST(UnfinishedMessage, AMessageLeftUnendedIsKeptRawAfterTheReceiveTimeOut)
{
    for (const Seam& s : Seams()) {
        if (s.quietMs) continue;  // a quiet time ends those messages: they are read, not given up
        SCOPED_TRACE(s.code);
        const std::string all = All(Bytes(s, false));
        LinkRig rig(s.code, nullptr);
        rig.link = MakeLink(LinkEnv{rig.ctx, &ProgramParser});
        rig.Feed(all.substr(0, all.size() / 2));
        rig.Advance(29999);
        rig.Advance(1);
        EXPECT_TRUE(Files(rig.ctx.jyusinDataPath).empty());
        std::string pane;
        for (const auto& l : rig.pane) pane += l + "\n";
        EXPECT_NE(pane.find("ため受信を破棄しました"), std::string::npos) << pane;
        EXPECT_FALSE(Files(rig.base() / "Slog").empty());
        EXPECT_EQ(rig.wakeAt, -1);
    }
}

// A result without its own time, each transmission ended normally (its EOT in time after the last
// ACK): two measurements, both kept. The EOT after the analyser's 15 s wait shows it missed the last
// ACK: the same message again then adds nothing.
TEST(AstmLinkResend, TwoTransmissionsThatEndedNormallyAreTwoAndAResendAfterALostLastAnswerIsOne)
{
    LinkRig rig("2100", nullptr);
    UseProgramParser(rig);
    const auto send = [&](std::int64_t eotAfterMs) {
        for (const std::string& unit : {ENQ, Frame(1, "H|\\^&|||Afinion"), Frame(2, "P|1||12-345"),
                                        Frame(3, "R|1|^^^HbA1c|5.6|%||N"), Frame(4, "L|1|N")}) {
            rig.Feed(unit);
            rig.Advance(20);
        }
        rig.Advance(eotAfterMs);
        rig.Feed(EOT);
        rig.Advance(20);
    };
    send(20);
    send(20);
    EXPECT_EQ(Files(rig.ctx.jyusinDataPath).size(), 2u) << "the same bytes in a transmission of their own";
    send(15000);
    EXPECT_EQ(Files(rig.ctx.jyusinDataPath).size(), 3u);
    send(20);
    EXPECT_EQ(Files(rig.ctx.jyusinDataPath).size(), 3u) << "the resend adds nothing";
}
