#include "capture2/loops/AstmHostLoop.h"
#include "capture/common/ResendMemory.h"
#include "capture2/loops/ByteConversions.h"
#include "capture2/orders/OrderLookups.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/shell/ReceiveSeam.h"
#include "tests/capture2/loops/LoopFixture.h"

#include <sqlite3.h>

#include <stdexcept>

namespace qz::capture2::test {
namespace {

constexpr const char* kToday = "20261217";
const std::string kStamp = "20261217093005";

std::vector<std::string> Message(const std::vector<std::string>& records)
{
    std::vector<std::string> m{kEnq};
    for (std::size_t i = 0; i < records.size(); ++i)
        m.push_back(Frame(static_cast<int>(i + 1), records[i]));
    m.push_back(kEot);
    return m;
}

// What the host writes to a one-query message of 0980 from the HA-8180 of 09:29:00: the ACKs of
// the ENQ, the three frames and the EOT, then its answer with `orderRecord`.
std::vector<std::string> Answered0980(const std::string& orderRecord)
{
    return {kAck, kAck, kAck, kAck, kEnq,
            Frame(1, "H|$^&|||HA-8180|||||||||20261217092900\r", false),
            Frame(2, "P|1\r", false),
            Frame(3, orderRecord, false),
            Frame(4, "L|1|N\r", true),
            kEot};
}

using LoopAstm = LoopTest;

TEST_F(LoopAstm, ResultsAreAcknowledgedAndKeptAsBlocks)
{
    const std::string h = Frame(1, "H|\\^&|||HA-8180|||||||||20261217092900\r");
    const std::string r = Frame(2, "R|1|^^^HbA1c|5.6|%\r");
    Play({kEnq, h, r, kEot});
    EXPECT_EQ(Run("0980"), LoopEnd::Stopped);
    EXPECT_TRUE(waiter.Exhausted());
    EXPECT_EQ(Writes(), (std::vector<std::string>{kAck, kAck, kAck}));  // nothing after the EOT
    EXPECT_EQ(Block("c980", 1), kEnq + "\r\n");
    EXPECT_EQ(Block("c980", 2), h.substr(0, h.size() - 2) + "\r\n");
    EXPECT_EQ(Block("c980", 3), r.substr(0, r.size() - 2) + "\r\n");
    EXPECT_EQ(Block("c980", 4), kEot + "\r\n");
    EXPECT_TRUE(PaneHas("データ受信中 --  0980:2026-12-17 09:30:05"));
}

TEST_F(LoopAstm, QueryOf0980IsAnsweredWithTheOrderedTest)
{
    order(kToday, "1", "0980", "S1", "", "1", {"0980010"});
    std::vector<std::string> s = Message({"H|\\^&|||HA-8180|||||||||20261217092900\r", "Q|1|S-1^22^33||||||||||O\r",
                                          "L|1|N\r"});
    for (int i = 0; i < 5; ++i)
        s.push_back(kAck);  // to the ENQ, H, P, O and L
    // A second query whose H record has the sender ID with components and no field 14.
    const std::vector<std::string> second = Message({"H|\\^&|||HA^81&80\r", "Q|1|S&1^22^33||||||||||O\r", "L|1|N\r"});
    s.insert(s.end(), second.begin(), second.end());
    for (int i = 0; i < 5; ++i)
        s.push_back(kAck);
    Play(s);
    EXPECT_EQ(Run("0980"), LoopEnd::Stopped);
    const std::vector<std::string> expected = Answered0980("O|1|S-1^22^33||^^^HbA1c|R||||||||||\r");
    const std::vector<std::string> w = Writes();
    ASSERT_GT(w.size(), expected.size() + 5);
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_TRUE(PaneHas("問合情報送信完了(Edit/ETB) -- 0980-"));
    // The analyser's sender ID goes back as it came; the H record without field 14 keeps the
    // earlier message time.
    EXPECT_EQ(w[expected.size() + 5], Frame(1, "H|$^&|||HA^81&80|||||||||20261217092900\r", false));
    // The query's IDs go back as the analyser sent them.
    EXPECT_EQ(w[expected.size() + 7], Frame(3, "O|1|S&1^22^33||^^^HbA1c|R||||||||||\r", false));
}

// The answer records of each code, frame by frame, for a query with and without an order.
TEST_F(LoopAstm, AnswersOfEachCode)
{
    struct Case {
        const char* code;
        std::string query;
        std::vector<std::string> answer;  // frames after the ENQ
        bool ackAfterEot = false;
    } cases[] = {
        {"1160", "Q|1|K1^^|||",
         {Frame(1, "H|\\^&\r"), Frame(2, "L|1\r")}},  // no order: H and L alone
        {"1160", "Q|1|K2^^|||",
         {Frame(1, "H|\\^&\r"), Frame(2, "P|1||||^|||\r"), Frame(3, "O|1|K2||^^^A1^\\^^^B2^|||||||||||Sp.1\r"),
          Frame(4, "L|1\r")}},
        {"1190", "Q|1|1^2^  S9^B||",
         {Frame(1, "H|\\^&|||||||||||E1394-97\r"), Frame(2, "P|1||||^^|||U|||||^||||||||||||\r"),
          Frame(3, "O|1|1^2^  S9^B||||" + kStamp + "|||||N||||||||||||||Q\r"), Frame(4, "L|1|N\r")},
         true},
        {"1190", "Q|1|1^2^  S8^B||",
         {Frame(1, "H|\\^&|||||||||||E1394-97\r"), Frame(2, SingleByteText("P|1|||P01|^ﾔﾏﾀﾞ^ﾊﾅｺ|||F|||||^||||||||||||\r")),
          Frame(3, "O|1|1^2^  S8^B||^^^^WBC\\^^^^PCT||" + kStamp + "|||||N||||||||||||||Q\r"), Frame(4, "L|1|N\r")},
         true},
        {"1660", "Q|1|^^S5^7^R1^3^^SER^CUP||",
         {Frame(1, SingleByteText("H|\\^&|||RIVOV|||||COBAS^1|TSDWN^REPLY|P|1\rP|1|||||||U||||||0^Y\r"
                                  "O|1|" + std::string(20, ' ') +
                                  "S5|7^R1^3^^SER^CUP|^^^0989^\\^^^0891^|R||||||A||||4||||||||||O\r"
                                  "C|1|I|ﾔﾏﾀﾞ ﾊﾅｺ^^^^|G\rL|1|N\r"))}},
        {"1730", "Q|1|^L7^7^R1^3^^SER^CUP|",
         {Frame(1, "H|\\^&||||||||||P||\r"), Frame(2, "P|1\r"),
          Frame(3, "O|1|L7|7^R1^3^^SER^CUP|^^^100^2|R|" + kStamp + "|||||N||||||||||||||Q|||||\r"),
          Frame(4, "L|1|F\r")}},
    };
    order(kToday, "1", "1160", "K2", "", "2", {"A1", "B2"});
    order(kToday, "1", "1190", "S8", "", "2", {"1190010", "1190240"});
    order(kToday, "1", "1660", "S5", "", "2", {"989", "891"});
    order(kToday, "1", "1730", "X", "L7", "1", {"100"}, {"2"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.query);
        const std::size_t from = port.Writes().size();
        std::vector<std::string> s = Message({"H|\\^&\r", c.query + "\r", "L|1|N\r"});
        if (c.ackAfterEot)
            s.push_back("");  // the host's ENQ draws nothing until the ACK to the EOT follows it
        for (std::size_t i = 0; i <= c.answer.size(); ++i)
            s.push_back(kAck);
        Play(s);
        waiter.ClearStop();
        EXPECT_EQ(Run(c.code), LoopEnd::Stopped);
        std::vector<std::string> expected(4, kAck);
        expected.push_back(kEnq);
        if (c.ackAfterEot)
            expected.push_back(kAck);  // the EOT's ACK comes right after the host's ENQ
        expected.insert(expected.end(), c.answer.begin(), c.answer.end());
        expected.push_back(kEot);
        EXPECT_EQ(Writes(from), expected);
    }
}

// Code 1190 answers a message only when its last R or Q record is a Q: results sent after the
// query make it a message of results, which its parser wrote.
TEST(AstmQuery, LastResultOrQueryRecordDecidesFor1190)
{
    const struct {
        std::vector<std::string> records;
        bool lastDecides;
        bool asked;
    } cases[] = {
        {{"H|\\^&", "Q|1|1^2^S9^B||", "L|1|N"}, true, true},
        {{"H|\\^&", "Q|1|1^2^S9^B||", "R|1|^^^^WBC|5.0", "L|1|N"}, true, false},
        {{"H|\\^&", "R|1|^^^^WBC|5.0", "Q|1|1^2^S9^B||", "L|1|N"}, true, true},
        {{"H|\\^&", "Q|1|1^2^S9^B||", "R|1|^^^^WBC|5.0", "L|1|N"}, false, true}, // the other codes
    };
    for (const auto& c : cases) {
        const std::optional<AstmQuery> q = FindQuery(c.records, nullptr, c.lastDecides);
        EXPECT_EQ(q.has_value(), c.asked) << c.records[1] << " / " << c.records[2];
        if (q)
            EXPECT_EQ(q->Id(3), "S9");
    }
}

TEST_F(LoopAstm, ResultsAfterTheQueryOf1190AreNotAnswered)
{
    order(kToday, "1", "1190", "S8", "", "2", {"1190010"});
    std::vector<std::string> s = Message({"H|\\^&\r", "Q|1|1^2^  S8^B||\r", "R|1|^^^^WBC^1|5.0|10*3/uL\r", "L|1|N\r"});
    Play(s);
    EXPECT_EQ(Run("1190"), LoopEnd::Stopped);
    for (const std::string& w : Writes())
        EXPECT_NE(w, kEnq);
    EXPECT_FALSE(PaneHas("問合情報送信完了"));
}

// The 1190 patient record carries the order's sex in both forms the order links store.
TEST(AstmAnswer, SexOfThe1190PatientRecordFromEitherStoredForm)
{
    const AstmQuery q{{"1", "2", "S8"}, {}, {}};
    for (const auto& [stored, letter] : std::vector<std::pair<std::string, std::string>>{
             {"1", "M"}, {"男性", "M"}, {"2", "F"}, {"女性", "F"}, {"", "U"}, {"男", "U"}, {"3", "U"}}) {
        OrderAnswer order;
        order.status = OrderStatus::Found;
        order.sex = stored;
        const std::vector<std::string> records = AstmAnswerRecords("1190", AnswerInput{q, order, "S8", "20261217093005"});
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(qz::Split(records[1], '|').at(8), letter) << stored;
    }
}

TEST_F(LoopAstm, ALongOrderRecordOf0980EndsItsSecondPartWithEtx)
{
    // H, P and O go with ETB; an O record too long for one frame is cut, and its second part ends
    // with ETX like the L frame after it.
    const std::string id = "S" + std::string(250, '1');
    std::vector<std::string> s = Message({"H|\\^&|||HA-8180\r", "Q|1|" + id + "^22^33||||||||||O\r", "L|1|N\r"});
    for (int i = 0; i < 6; ++i)
        s.push_back(kAck);  // to the ENQ, H, P, both O parts and L
    Play(s);
    EXPECT_EQ(Run("0980"), LoopEnd::Stopped);
    const std::vector<std::string> w = Writes();
    auto end = [](const std::string& frame) { return frame.size() >= 5 ? frame[frame.size() - 5] : '\0'; };
    // ACK to ENQ, the three frames and the EOT; then ENQ, H, P, O, O, L, EOT.
    ASSERT_EQ(w.size(), 11u);
    EXPECT_EQ(w[4], kEnq);
    EXPECT_EQ(end(w[5]), '\x17');
    EXPECT_EQ(end(w[6]), '\x17');
    EXPECT_EQ(end(w[7]), '\x17') << "the first part";
    EXPECT_EQ(w[7].find('\r'), w[7].size() - 2) << "the first part carries no CR of the record";
    EXPECT_EQ(end(w[8]), '\x03') << "the second part";
    EXPECT_EQ(w[8].substr(w[8].size() - 6, 1), "\r");
    EXPECT_EQ(w[9], Frame(5, "L|1|N\r", true));
    EXPECT_EQ(w[10], kEot);
}

// Code 1160 sends an O record of 235 characters with its frame number in one frame; one of 236
// goes as 235 with ETB and then the next frame number with the 236th (the closing CR) with ETX.
TEST_F(LoopAstm, OrderRecordOf1160IsCutAbove235Characters)
{
    for (const std::size_t keyLength : {206u, 207u}) {
        SCOPED_TRACE(keyLength);
        const std::string key(keyLength, 'K');
        order(kToday, "1", "1160", key, "", "1", {"A1"});
        const std::string o = "O|1|" + key + "||^^^A1^|||||||||||Sp.1\r";
        ASSERT_EQ(o.size() + 1, keyLength + 29);
        const std::size_t from = port.Writes().size();
        std::vector<std::string> s = Message({"H|\\^&\r", "Q|1|" + key + "^^|||\r", "L|1|N\r"});
        for (std::size_t i = 0; i < (keyLength == 206 ? 5u : 6u); ++i)
            s.push_back(kAck);  // to the ENQ and each frame
        Play(s);
        waiter.ClearStop();
        EXPECT_EQ(Run("1160"), LoopEnd::Stopped);
        std::vector<std::string> expected{kAck, kAck, kAck, kAck, kEnq, Frame(1, "H|\\^&\r"), Frame(2, "P|1||||^|||\r")};
        if (keyLength == 206) {
            expected.push_back(Frame(3, o));
            expected.push_back(Frame(4, "L|1\r"));
        } else {
            expected.push_back(Frame(3, o.substr(0, 234), false));
            expected.push_back(Frame(4, "\r"));
            expected.push_back(Frame(5, "L|1\r"));
        }
        expected.push_back(kEot);
        EXPECT_EQ(Writes(from), expected);
    }
}

TEST_F(LoopAstm, LongAnswerGoesOnInFurtherFrames)
{
    std::vector<const char*> items(40, "989");
    order(kToday, "1", "1660", "S5", "", "40", items);
    std::vector<std::string> s = Message({"Q|1|^^S5^7^R1^3^^SER^CUP||\r"});
    for (int i = 0; i < 5; ++i)
        s.push_back(kAck);
    Play(s);
    EXPECT_EQ(Run("1660"), LoopEnd::Stopped);
    const auto w = Writes();
    ASSERT_GE(w.size(), 7u);
    // ACK, ACK, ENQ, frames..., EOT
    std::string text;
    std::vector<std::size_t> sizes;
    for (std::size_t i = 3; i + 1 < w.size(); ++i) {
        sizes.push_back(w[i].size() - 7);
        EXPECT_EQ(w[i][1], static_cast<char>('0' + (i - 2) % 8));
        text += w[i].substr(2, w[i].size() - 7);
    }
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0], 236u);
    EXPECT_EQ(sizes[1], 240u);
    EXPECT_EQ(text.substr(text.size() - 6), "L|1|N\r");
    EXPECT_EQ(w.back(), kEot);
    // Each frame that ends with ETB is said in the log, the last one with ETX.
    std::vector<std::string> said;
    for (const std::string& l : paneLines())
        if (const auto at = l.find("問合情報送信完了"); at != std::string::npos)
            said.push_back(l.substr(at, l.find(" -- ") - at));
    EXPECT_EQ(said, (std::vector<std::string>{"問合情報送信完了(Edit/ETB)", "問合情報送信完了(Edit/ETB)",
                                              "問合情報送信完了(Edit/ETX)"}));
}

TEST_F(LoopAstm, BadFramesAreRefusedAndRepeatsKeptOnce)
{
    // Every code of the host loop: a frame with a wrong check character is answered NAK and not
    // stored, the frame sent again is; a repeat of it is acknowledged and not stored twice.
    std::string bad = Frame(1, "H|\\^&\r");
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    const std::string good = Frame(1, "H|\\^&\r");
    for (const char* code : {"0980", "1160", "1190", "1660", "1730"}) {
        SCOPED_TRACE(code);
        const std::size_t from = port.Writes().size();
        waiter.ClearStop();
        Play({kEnq, bad, good, good, Frame(2, "L|1|N\r"), kEot, ""});
        EXPECT_EQ(Run(code), LoopEnd::Stopped);
        const std::vector<std::string> w = Writes(from);
        ASSERT_GE(w.size(), 5u);
        EXPECT_EQ((std::vector<std::string>(w.begin(), w.begin() + 5)),
                  (std::vector<std::string>{kAck, kNak, kAck, kAck, kAck}));
        const std::string folder = std::string("c") + (code[0] == '0' ? code + 1 : code);
        EXPECT_EQ(Block(folder, 2), good.substr(0, good.size() - 2) + "\r\n");
        EXPECT_EQ(Block(folder, 3), Frame(2, "L|1|N\r").substr(0, Frame(2, "L|1|N\r").size() - 2) + "\r\n");
        EXPECT_EQ(Block(folder, 4), kEot + "\r\n");
    }
}

TEST_F(LoopAstm, FrameSplitOverReadsIsOneBlockAndOneAck)
{
    const std::string f = Frame(1, "R|1|^^^WBC|5.2\r");
    port.At(0, kEnq).At(10, f.substr(0, 6)).At(400, f.substr(6)).At(500, kEot);
    EXPECT_EQ(Run("1190"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(), (std::vector<std::string>{kAck, kAck, kAck}));  // ENQ, frame, EOT
    EXPECT_EQ(Block("c1190", 2), f.substr(0, f.size() - 2) + "\r\n");
}

TEST_F(LoopAstm, AnswerGivesUpAfterFifteenSecondsAndTheNextMessageComes)
{
    std::vector<std::string> s = Message({"Q|1|K1^^|||\r"});
    s.push_back("");  // no reply to the ENQ
    Play(s);
    const std::string later = Frame(1, "H|\\^&\r");
    port.At(60000, kEnq + later + kEot);
    EXPECT_EQ(Run("1160"), LoopEnd::Stopped);
    const auto& w = port.Writes();
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w[2].bytes, kEnq);
    EXPECT_EQ(w[3].bytes, kEot);
    EXPECT_EQ(w[3].atMs - w[2].atMs, 15000);
    EXPECT_TRUE(PaneHas("問合情報送信失敗(NoReply)"));
    EXPECT_EQ(Block("c1160", 2), later.substr(0, later.size() - 2) + "\r\n");
}

TEST_F(LoopAstm, ContentionLetsTheAnalyserGoFirst)
{
    std::vector<std::string> s = Message({"Q|1|K1^^|||\r"});
    // The analyser answers the host's ENQ with its own message, then takes the answer.
    s.push_back(kEnq);
    s.push_back(Frame(1, "H|\\^&\r"));
    s.push_back(kEot);
    s.push_back(kAck);
    s.push_back(kAck);
    s.push_back(kAck);
    Play(s);
    EXPECT_EQ(Run("1160"), LoopEnd::Stopped);
    const std::vector<std::string> expected = {kAck, kAck, kEnq,  // contention
                                               kAck, kAck,              // the analyser's ENQ and frame
                                               kEnq, Frame(1, "H|\\^&\r"), Frame(2, "L|1\r"), kEot};
    EXPECT_EQ(Writes(), expected);
}

TEST_F(LoopAstm, UnopenableOrderDatabaseBeginsNoAnswer)
{
    lc.orderDb = []() -> qz::sql::Database& { throw std::runtime_error("locked"); };
    Play(Message({"Q|1|K1^^|||\r"}));
    EXPECT_EQ(Run("1160"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(), (std::vector<std::string>{kAck, kAck}));  // ENQ and frame; no answer
    EXPECT_TRUE(PaneHas("データベースの取得に失敗しました"));
}

// 0980 waits for its order: a look-up that failed, whether the database could not be opened or its
// query could not be read, is answered with the order record of no test, and is logged.
class FailedLookUp : public LoopTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FailedLookUp, Of0980IsAnsweredWithAnOrderOfNoTest)
{
    const bool unopenable = GetParam();
    if (unopenable)
        lc.orderDb = []() -> qz::sql::Database& { throw std::runtime_error("locked"); };
    else
        orders.exec("DROP TABLE T_ORDER");
    std::vector<std::string> s =
        Message({"H|\\^&|||HA-8180|||||||||20261217092900\r", "Q|1|S-1^22^33||||||||||O\r", "L|1|N\r"});
    for (int i = 0; i < 5; ++i)
        s.push_back(kAck);  // to the ENQ, H, P, O and L
    Play(s);
    EXPECT_EQ(Run("0980"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(), Answered0980("O|1|S-1^22^33||^^^|R||||||||||\r"));
    EXPECT_TRUE(PaneHas(unopenable ? "データベースの取得に失敗しました" : "オーダデータベースが読めません"));
}
INSTANTIATE_TEST_SUITE_P(LoopAstm, FailedLookUp, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "DatabaseNotOpened" : "QueryFailed"; });

TEST_F(LoopAstm, StopDuringAnyWaitEndsTheLoop)
{
    for (std::int64_t at : {0, 2, 7, 30, 5000}) {
        SCOPED_TRACE(at);
        waiter.ClearStop();
        std::vector<std::string> s = Message({"Q|1|K1^^|||\r"});
        s.push_back("");
        Play(s);
        waiter.StopAt(clock.NowMs() + at);
        EXPECT_EQ(Run("1160"), LoopEnd::Stopped);
        EXPECT_FALSE(waiter.Exhausted());
    }
}

// A stop inside a message while bytes of it are still queued, not yet read: the message's pieces
// and those bytes are kept raw together, for the ASTM host loop and a frame loop alike.
TEST_F(LoopAstm, AStopInsideAFrameKeepsTheBytesStillQueued)
{
    const std::string queued = Frame(2, "R|1|^^^HbA1c|5.6|%\r").substr(0, 12);
    const std::string glucose = Glucose("D0WBD20261217093000123").substr(0, 9);
    const struct {
        const char* code;
        std::vector<std::string> before;  // 100 ms apart from 0
        std::string queued;               // comes with the stop
    } cases[] = {
        {"0980", {kEnq, Frame(1, "H|\\^&|||HA-8180|||||||||20261217092900\r")}, queued},
        {"0990", {Glucose("\x16" "0WSY"), "\x02\x05" "0CB\x03"}, glucose},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        waiter.ClearStop();
        const std::int64_t t0 = clock.NowMs();
        for (std::size_t i = 0; i < c.before.size(); ++i)
            port.At(t0 + 100 * static_cast<std::int64_t>(i), c.before[i]);
        const std::int64_t stop = t0 + 100 * static_cast<std::int64_t>(c.before.size());
        port.At(stop, c.queued);
        waiter.StopAt(stop);
        EXPECT_EQ(Run(c.code), LoopEnd::Stopped);
        EXPECT_NE(RawKept(ctx.baseFolder).find(c.queued), std::string::npos) << RawKept(ctx.baseFolder);
        EXPECT_TRUE(PaneHas("受信中断：途中までの受信データを保存しました"));
    }
}

TEST_F(LoopAstm, LostPortEndsTheLoop)
{
    port.At(0, kEnq).LoseAt(100);
    EXPECT_EQ(Run("0980"), LoopEnd::PortLost);
}

TEST(LoopTableTest, ServedCodesOnly)
{
    for (const char* code : {"0980", "1160", "1190", "1660", "1730"})
        EXPECT_NE(FindLoop(code), nullptr) << code;
    for (const char* code : {"855", "9999", ""})
        EXPECT_EQ(FindLoop(code), nullptr) << code;
}

} // namespace
} // namespace qz::capture2::test

namespace qz::capture2::test {
namespace {

TEST_F(LoopAstm, TraceKeepsRepliesAndFramesWhenLogIsOn)
{
    for (const char* log : {"0", "1"}) {
        SCOPED_TRACE(log);
        ctx.settings.log = log;
        std::vector<std::string> s = Message({"Q|1|K1^^|||\r"});
        for (int i = 0; i < 3; ++i)
            s.push_back(kAck);
        Play(s);
        waiter.ClearStop();
        EXPECT_EQ(Run("1160"), LoopEnd::Stopped);
    }
    const auto month = std::filesystem::path(ctx.baseFolder) / "Trace" / "202612";
    std::string trace;
    // Named by the code, the slot and the message's stamp.
    ASSERT_TRUE(qz::ReadFileBytes(month / ("1160-01-" + kStamp + ".txt"), trace));
    // A frame's text as the records are written: "@" for the CR that ends each record.
    EXPECT_EQ(trace, kAck + "\r\n1H|\\^&@\r\n" + kAck + "\r\n2L|1@\r\n" + kAck + "\r\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(month))
        ++files;
    EXPECT_EQ(files, 1u);  // with Log "0" nothing was written

    // 1730 keeps one trace file per run of its loop, named by the day it started, its lines marked.
    order(kToday, "1", "1730", "X", "L7", "1", {"100"});
    std::vector<std::string> s = Message({"Q|1|^L7^7^R1^3^^SER^CUP|\r"});
    for (int i = 0; i < 5; ++i)
        s.push_back(kAck);
    Play(s);
    waiter.ClearStop();
    EXPECT_EQ(Run("1730"), LoopEnd::Stopped);
    ASSERT_TRUE(qz::ReadFileBytes(month / "1730-01-20261217.txt", trace));
    const std::string start = "[Receive] " + kAck + "\r\n[Send]    1H|";
    EXPECT_EQ(trace.substr(0, start.size()), start);
}

TEST_F(LoopAstm, OrderFilesAreImportedBetweenMessages)
{
    const auto in = OrderFolderWithOneOrder();
    waiter.StopAt(clock.NowMs() + 5500);
    EXPECT_EQ(Run("1190"), LoopEnd::Stopped);
    EXPECT_FALSE(std::filesystem::exists(in / "1190a.csv"));
    EXPECT_EQ(orderRows("SELECT ORDERCD, KENSAKIKICD FROM T_ORDER"), (std::vector<std::string>{"S001|1190"}));
}

// With the order database held by another program, a poll never waits for its lock inside the
// protocol loop (the analyser's next ENQ would wait with it): the file stays, the wait is said,
// and a later poll takes it once the lock is gone.
int CountBusyCall(void* calls, int)
{
    ++*static_cast<int*>(calls);
    return 0;  // give up at once: the test is never held by the lock
}

TEST_F(LoopAstm, AnOrderPollNeverWaitsForALockedOrderDatabase)
{
    const auto in = OrderFolderWithOneOrder();
    qz::sql::Database other(orders.path());
    other.exec("BEGIN IMMEDIATE");
    int busyCalls = 0;
    sqlite3_busy_handler(orders.handle(), &CountBusyCall, &busyCalls);
    waiter.StopAt(clock.NowMs() + 5500);
    EXPECT_EQ(Run("1190"), LoopEnd::Stopped);
    EXPECT_EQ(busyCalls, 0) << "a poll waited for the lock";
    EXPECT_TRUE(std::filesystem::exists(in / "1190a.csv"));
    EXPECT_TRUE(PaneHas("データベースが使用中のためオーダ取込待ち"));
    other.exec("ROLLBACK");
    waiter.ClearStop();
    waiter.StopAt(clock.NowMs() + 5500);
    EXPECT_EQ(Run("1190"), LoopEnd::Stopped);
    EXPECT_FALSE(std::filesystem::exists(in / "1190a.csv"));
    EXPECT_EQ(orderRows("SELECT ORDERCD, KENSAKIKICD FROM T_ORDER"), (std::vector<std::string>{"S001|1190"}));
}

// 1660 takes orders from both of its order folders, each with its own work list.
TEST_F(LoopAstm, OrderFilesOf1660AreImportedFromBothFolders)
{
    const auto first = std::filesystem::path(ctx.baseFolder) / "orderin";
    const auto second = std::filesystem::path(ctx.baseFolder) / "orderin2";
    for (const auto& [folder, order] : {std::pair{first, "S001"}, std::pair{second, "S002"}}) {
        std::filesystem::create_directories(folder);
        std::string line = std::string("20261217,1,0930,") + order + ",1660,山田 花子,ﾔﾏﾀﾞ ﾊﾅｺ,P01,2,45,DR,0900,0,INFO,F14,Z1,Z2,N,K1,K2,U";
        for (int f = 21; f < 40; ++f)
            line += ",x";
        line += ",FERR";
        ASSERT_TRUE(qz::WriteFileAtomic(folder / "1660a.csv", qz::ToCp932(line) + "\r\n"));
    }
    ctx.settings.orderPT = "4";
    lc.orderPath = first.string();
    lc.orderPath2 = second.string();
    waiter.StopAt(clock.NowMs() + 25000); // 1660 looks every 10 seconds: one look sees a file, the next takes it
    EXPECT_EQ(Run("1660"), LoopEnd::Stopped);
    EXPECT_FALSE(std::filesystem::exists(first / "1660a.csv"));
    EXPECT_FALSE(std::filesystem::exists(second / "1660a.csv"));
    EXPECT_EQ(orderRows("SELECT ORDERCD, KENSAKIKICD FROM T_ORDER ORDER BY 1"),
              (std::vector<std::string>{"S001|1660", "S002|1660"}));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ctx.baseFolder) / "WkOrder1660.txt"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ctx.baseFolder) / "WkOrder1660_2.txt"));
}

} // namespace
} // namespace qz::capture2::test

namespace qz::capture2::test {
namespace {

TEST_F(LoopAstm, DetailLinesOf1660WithLogMeisai)
{
    ctx.settings.logMeisai = "1";
    for (const char* code : {"1660", "1190"}) {
        SCOPED_TRACE(code);
        std::vector<std::string> s = Message({"Q|1|^^S5^7^R1^3^^SER^CUP||\r"});
        if (std::string(code) == "1190")
            s.push_back("");
        s.push_back(kAck);
        s.push_back(kAck);
        s.push_back(kAck);
        s.push_back(kAck);
        s.push_back(kAck);
        Play(s);
        waiter.ClearStop();
        EXPECT_EQ(Run(code), LoopEnd::Stopped);
    }
    auto log = [&](const char* code) {
        std::string bytes;
        qz::ReadFileBytes(std::filesystem::path(ctx.baseFolder) / ("Ostrel" + std::string(code) + ".log"), bytes);
        return qz::FromCp932(bytes);
    };
    const std::string l1660 = log("1660");
    for (const char* n : {"(001)", "(002)", "(003)", "(004)", "(005)"})
        EXPECT_NE(l1660.find(std::string("詳細ログ") + n), std::string::npos) << n;
    EXPECT_NE(l1660.find("【検査： 1660-1-"), std::string::npos);
    EXPECT_EQ(log("1190").find("詳細ログ"), std::string::npos);
}

// 1730 traces the record it sends: an O record cut into two frames is traced whole with the first
// and by the second frame's own text with the second.
TEST_F(LoopAstm, TraceOf1730KeepsACutRecordWholeThenItsRest)
{
    ctx.settings.log = "1";
    std::vector<const char*> items(40, "100");
    order(kToday, "1", "1730", "X", "L7", "40", items);
    std::vector<std::string> s = Message({"Q|1|^L7^7^R1^3^^SER^CUP|\r"});
    for (int i = 0; i < 6; ++i)
        s.push_back(kAck);
    Play(s);
    EXPECT_EQ(Run("1730"), LoopEnd::Stopped);
    std::string list = "^^^100";
    for (int i = 1; i < 40; ++i)
        list += "\\^^^100";
    const std::string o = "O|1|L7|7^R1^3^^SER^CUP|" + list + "|R|" + kStamp + "|||||N||||||||||||||Q|||||\r";
    ASSERT_GE(o.size() + 1, 240u);
    std::string trace;
    ASSERT_TRUE(qz::ReadFileBytes(std::filesystem::path(ctx.baseFolder) / "Trace" / "202612" / "1730-01-20261217.txt", trace));
    trace += "[";
    std::vector<std::string> sent;
    for (std::size_t at = 0; (at = trace.find("[Send]    ", at)) != std::string::npos; at += 10)
        sent.push_back(trace.substr(at + 10, trace.find("\r\n[", at) - at - 10));
    ASSERT_EQ(sent.size(), 5u) << trace;
    // The traced texts show "@" for the CR that ends each record.
    const std::string traced = o.substr(0, o.size() - 1) + "@";
    EXPECT_EQ(sent[2], "3" + traced);
    EXPECT_EQ(sent[3], "4" + traced.substr(236));
    EXPECT_EQ(sent[4], "5L|1|F@");
}

TEST_F(LoopAstm, DetailAndTraceOfAnAnswerInSeveralFrames)
{
    ctx.settings.logMeisai = "1";
    ctx.settings.log = "1";
    std::vector<const char*> items(40, "989");
    order(kToday, "1", "1660", "S5", "", "40", items);
    std::vector<std::string> s = Message({"Q|1|^^S5^7^R1^3^^SER^CUP||\r"});
    for (int i = 0; i < 5; ++i)
        s.push_back(kAck);
    Play(s);
    EXPECT_EQ(Run("1660"), LoopEnd::Stopped);
    std::string bytes;
    qz::ReadFileBytes(std::filesystem::path(ctx.baseFolder) / "Ostrel1660.log", bytes);
    const std::string log = qz::FromCp932(bytes);
    std::vector<std::string> details;  // the answer frames' detail lines, without time and text
    std::vector<std::string> texts;
    for (std::size_t at = 0; (at = log.find("詳細ログ", at)) != std::string::npos; ++at) {
        const std::string line = log.substr(at, log.find("\r\n", at) - at);
        const std::string head = line.substr(0, line.find(" -- "));
        if (head == "詳細ログ" || head == "詳細ログ(005)" || head == "詳細ログ(006)") {
            details.push_back(head);
            texts.push_back(line.substr(line.find(" -- ") + 4 + 20));
        }
    }
    ASSERT_EQ(details, (std::vector<std::string>{"詳細ログ", "詳細ログ(006)", "詳細ログ(006)"}));
    // The first frame as hex text (STX "1" ...), the later ones as their own text ("2" ...).
    EXPECT_EQ(texts[0].rfind("02 31 ", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("2", 0), 0u) << texts[1];
    EXPECT_EQ(texts[1].find("02 "), std::string::npos) << texts[1];
    // The whole answer is traced after each of its frames.
    std::string trace;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(ctx.baseFolder) / "Trace"))
        if (e.is_regular_file()) {
            std::string t;
            qz::ReadFileBytes(e.path(), t);
            trace += t;
        }
    std::size_t answers = 0;
    for (std::size_t at = 0; (at = trace.find("H|\\^&", at)) != std::string::npos; ++at)
        if (trace.find("L|1|N", at) < trace.find("\r\n", at))
            ++answers;
    EXPECT_EQ(answers, 3u) << trace;
}

} // namespace
} // namespace qz::capture2::test

namespace qz::capture2::test {
namespace {

TEST_F(LoopAstm, RecordContinuedWithEtbIsOneBlock)
{
    Play({kEnq, Frame(1, "R|1|^^^WBC|", false), Frame(2, "5.2\r"), kEot});
    EXPECT_EQ(Run("1730"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(), (std::vector<std::string>{kAck, kAck, kAck}));
    const std::string joined = Frame(1, "R|1|^^^WBC|5.2\r");
    EXPECT_EQ(Block("c1730", 2).substr(0, 16), joined.substr(0, 16));
    EXPECT_EQ(Block("c1730", 3), kEot + "\r\n");
}

// The hand-over folder's place taken by a file: no result file can be handed over.
void NoHandOver(capture::CaptureContext& ctx)
{
    const std::string taken = ctx.baseFolder + "/taken";
    qz::WriteFileAtomic(taken, "x");
    ctx.jyusinDataPath = taken + "/QZ_CommOut";
}

std::size_t HandedOver(const capture::CaptureContext& ctx)
{
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(ctx.jyusinDataPath, ec); !ec && it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

// Killed right after the answer to a frame that continued a record with ETB: that part of the
// record is durable with the reception's blocks, so the next start keeps it raw (its sample did not
// come whole) and hands over the sample before it. Once the record is whole its part is gone: a
// kill later leaves a complete sample, which goes over.
TEST_F(LoopAstm, ARecordPartAnsweredBeforeAKillIsKeptRawAtTheNextStart)
{
    const std::string h = "H|\\^&\r", o1 = "O|1|111|12|||20261216101010\r", r1 = "R|1|^^^1^1|1.50|uIU/mL||N\r";
    const std::string o2 = "O|2|222|13|||20261217101010\r";
    const struct {
        const char* what;
        std::vector<std::string> sent;  // after the ENQ, each answered; the kill after the last answer
        std::size_t handedOver;
        const char* raw;  // what the next start keeps raw of the record, or nothing
    } cases[] = {
        {"the later sample's result in part", {Frame(1, h), Frame(2, o1), Frame(3, r1), Frame(4, o2),
                                               Frame(5, "R|1|^^^125|", false)}, 1, "R|1|^^^125|"},
        {"the only result whole after its part", {Frame(1, h), Frame(2, o1), Frame(3, "R|1|^^^1^1|1.5", false),
                                                  Frame(4, "0|uIU/mL||N\r")}, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps{kEnq};
        steps.insert(steps.end(), c.sent.begin(), c.sent.end());
        EXPECT_TRUE(shell::seam::DiesAfter([&] {
            Play(steps);
            std::size_t writes = 0;
            port.OnWrite = [play = port.OnWrite, &writes, n = steps.size()](serial::test::FakePort& p, std::string_view b) {
                play(p, b);
                if (++writes == n) ::kill(::getpid(), SIGKILL);
            };
            Run("1730");
            ::_exit(shell::seam::kNotKilledAfterAnswer);
        }));
        process.resendMemories.bySlot.clear();  // the next start
        EXPECT_EQ(Run("1730"), LoopEnd::Stopped);
        waiter.ClearStop();
        EXPECT_EQ(HandedOver(ctx), c.handedOver);
        if (c.raw) EXPECT_NE(RawKept(ctx.baseFolder).find(c.raw), std::string::npos);
        // The next case a run of its own: its sample is the same as this one's.
        for (const char* folder : {"Resend", "Slog"}) std::filesystem::remove_all(std::filesystem::path(ctx.baseFolder) / folder);
        std::filesystem::remove_all(ctx.jyusinDataPath);
        process.resendMemories.bySlot.clear();
    }
}

const std::string kH = "H|\\^&|||HA-8180|||||||||20261217092900\r", kR = "R|1|^^^HbA1c|5.6|%\r", kL = "L|1|N\r";

TEST_F(LoopAstm, ResultsAreStoredBeforeTheLastFrameIsAcknowledgedWithTheSameBytesOnTheLine)
{
    // The last frame comes twice, as after a lost ACK: acknowledged again, stored once.
    Play({kEnq, Frame(1, kH), Frame(2, kR), Frame(3, kL), Frame(3, kL), kEot});
    EXPECT_EQ(Run("0980"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(), (std::vector<std::string>{kAck, kAck, kAck, kAck, kAck}));
    EXPECT_EQ(HandedOver(ctx), 1u);
    EXPECT_EQ(Block("c980", 5), kEot + "\r\n") << "the blocks of the whole transmission";
}

TEST_F(LoopAstm, ResultsThatCannotBeHandedOverAreRefusedAtTheLastFrame)
{
    NoHandOver(ctx);
    // The analyser sends the refused frame once more, then gives up.
    Play({kEnq, Frame(1, kH), Frame(2, kR), Frame(3, kL), Frame(3, kL), kEot});
    EXPECT_EQ(Run("0980"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(), (std::vector<std::string>{kAck, kAck, kAck, kNak, kNak}));
    EXPECT_TRUE(PaneHas("受信エラー：結果を保存できないため受信を拒否しました"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ctx.baseFolder) / "Slog")) << "the raw message is kept";
}

// The refused last frame and the EOT taken with it leave the reception's blocks before the NAK: a
// kill right after it leaves the next start nothing of that frame to hand over (its sample did not
// come whole), and the analyser's resend gives the sample once.
TEST_F(LoopAstm, ALastFrameRefusedBeforeAKillIsNotTakenUpAtTheNextStart)
{
    const std::vector<std::string> message{kEnq, Frame(1, kH), Frame(2, "O|1|111|12|||20261216101010\r"),
                                           Frame(3, kR + kL)};
    EXPECT_TRUE(shell::seam::DiesAfter([&] {
        NoHandOver(ctx);
        Play(message);
        port.OnWrite = [play = port.OnWrite](serial::test::FakePort& p, std::string_view b) {
            play(p, b);
            if (b == kNak) ::kill(::getpid(), SIGKILL);
        };
        Run("0980");
        ::_exit(shell::seam::kNotKilledAfterAnswer);
    }));
    process.resendMemories.bySlot.clear();  // the next start
    EXPECT_EQ(Run("0980"), LoopEnd::Stopped);
    waiter.ClearStop();
    EXPECT_EQ(HandedOver(ctx), 0u) << "a frame answered NAK went over";
    EXPECT_NE(RawKept(ctx.baseFolder).find("H|\\^&|||HA-8180"), std::string::npos) << "the header answered is kept raw";
    std::vector<std::string> resend = message;
    resend.push_back(kEot);
    Play(resend);
    EXPECT_EQ(Run("0980"), LoopEnd::Stopped);
    EXPECT_EQ(HandedOver(ctx), 1u);
}

TEST_F(LoopAstm, AnAnalyserThatAwaitsTheAnswerToItsEotGetsNakWhenNothingWasKept)
{
    for (const bool writable : {true, false}) {
        if (!writable)
            NoHandOver(ctx);
        const std::size_t from = port.Writes().size();
        Play({kEnq, Frame(1, "H|\\^&|||XS-800i\r"), Frame(2, "O|1||^^123456^B|^^^^WBC\r"),
              Frame(3, std::string("R|1|^^^^WBC^1|") + (writable ? "6.5" : "6.6") + "|10*3/uL||N||||||20240501101509\r"),
              Frame(4, kL), kEot});
        EXPECT_EQ(Run("1190"), LoopEnd::Stopped);
        EXPECT_EQ(Writes(from), (std::vector<std::string>{kAck, kAck, kAck, kAck, kAck, writable ? kAck : kNak}));
        EXPECT_EQ(HandedOver(ctx), writable ? 1u : 0u);
        waiter.ClearStop();
    }
}

// The XS-800i waits for the answer to its EOT. A result without its own time sent twice, each
// exchange ended normally, is two measurements. Stopped after every frame was answered and before
// the EOT, the sample goes over at the stop; the analyser's resend after the restart adds nothing.
TEST_F(LoopAstm, TwoExchangesThatEndedNormallyAreTwoAndAResendAfterAStopAddsNothing)
{
    const std::vector<std::string> records{"H|\\^&|||XS-800i\r", "O|1||^^123456^B|^^^^WBC\r",
                                           "R|1|^^^^WBC^1|6.5|10*3/uL||N\r", kL};
    const auto frames = [&](bool withEot) {
        std::vector<std::string> m{kEnq};
        for (std::size_t i = 0; i < records.size(); ++i) m.push_back(Frame(static_cast<int>(i + 1), records[i]));
        if (withEot) m.push_back(kEot);
        return m;
    };
    // Twice, each exchange ended, then once more with the stop after the L frame's answer.
    std::vector<std::string> sends = frames(true);
    for (const bool withEot : {true, false})
        for (const std::string& unit : frames(withEot)) sends.push_back(unit);
    Play(sends);
    EXPECT_EQ(Run("1190"), LoopEnd::Stopped);
    waiter.ClearStop();
    EXPECT_EQ(HandedOver(ctx), 3u) << "the same bytes in exchanges of their own; what was answered at the stop";
    process.resendMemories.bySlot.clear();  // the next start
    const std::size_t from = port.Writes().size();
    Play(frames(true));
    EXPECT_EQ(Run("1190"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(from), (std::vector<std::string>{kAck, kAck, kAck, kAck, kAck, kAck}));
    EXPECT_EQ(HandedOver(ctx), 3u) << "the resend adds nothing";
    EXPECT_TRUE(PaneHas(std::string(capture::kResentLine)));
}

// A cobas 6000 query whose field of keys ends before the last key the answer repeats (eight
// components of nine) is no query the host can answer: its parser refuses it with an error file of
// its own, and no answer begins after the analyser's EOT.
TEST_F(LoopAstm, AQueryOf1660CutBeforeItsLastKeyIsRefusedAndNotAnswered)
{
    order(kToday, "1", "1660", "S5", "", "1", {"989"});
    Play(Message({"Q|1|^^S5^7^R1^3^^SER||\r"}));
    EXPECT_EQ(Run("1660"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(), (std::vector<std::string>{kAck, kAck}));
    EXPECT_EQ(HandedOver(ctx), 1u);
}

// An analyser that reads none of the answers (its return path full): each answer is given up after
// the send's stall limit with a line, the message is still received and kept, and the loop waits
// for the next reception instead of ending the program.
TEST_F(LoopAstm, AnAnalyserThatReadsNothingDoesNotEndTheLoop)
{
    const std::string h = Frame(1, "H|\\^&|||HA-8180|||||||||20261217092900\r");
    const std::string r = Frame(2, "R|1|^^^HbA1c|5.6|%\r");
    port.holdWrites = true;
    port.At(0, kEnq).At(100, h).At(200, r).At(300, kEot);
    EXPECT_EQ(Run("0980"), LoopEnd::Stopped);
    EXPECT_TRUE(waiter.Exhausted());
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Block("c980", 3), r.substr(0, r.size() - 2) + "\r\n");
    EXPECT_EQ(Block("c980", 4), kEot + "\r\n");
    EXPECT_TRUE(PaneHas("相手が受信しないため送信を中止しました"));
}

} // namespace
} // namespace qz::capture2::test
