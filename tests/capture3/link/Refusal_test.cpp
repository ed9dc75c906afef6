// A message whose results could not be kept (the hand-over folder cannot be written) is never
// acknowledged as received: each protocol answers its refusal, the raw message is kept and the
// log says why in a plain error line. The same exchange with a writable folder keeps its bytes.
#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"
#include "capture3/afinion/AfinionEdit.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "tests/capture3/link/LinkRig.h"
#include "tests/capture/serialkit/AstmFrames.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

const std::string ENQ = "\x05", EOT = "\x04", ACK = "\x06", NAK = "\x15";

std::string Frame(int n, const std::string& record) { return qz::serial::test::AstmFrame(n, record); }
std::string Mllp(const std::string& body) { return "\x0b" + body + "\x1c\r"; }

// A parser that hands one result line over, as every real one does.
void HandOne(qz::parsers::ParseRun& run)
{
    RecordParse(run);
    run.line.KensaYmd = "20261215";
    run.Defaults();
    run.OpenResultFile();
    run.line.KensaCd = "9990010";
    run.line.KensaDt = "1";
    run.WriteItem();
    run.HandOver();
}

struct Rig : LinkRig {
    // `writable` false: the hand-over folder lies below a plain file, so nothing can be written there.
    Rig(const std::string& code, bool writable, const std::string& idEntry = "0") : LinkRig(code, &HandOne)
    {
        if (!writable) {
            qz::WriteFileAtomic(base() / "full", "x");
            ctx.jyusinDataPath = (base() / "full" / "QZ_CommOut").string();
        }
        ctx.settings.idEntry = idEntry;
        link = MakeLink(LinkEnv{ctx, [](const std::string&) { return &HandOne; }});
    }
    std::size_t HandedOver() const { return Files(base() / "QZ_CommOut").size(); }
    bool RawKept() const { return !Files(base() / "Slog").empty(); }
    std::string Pane() const
    {
        std::string all;
        for (const auto& l : pane) all += l + "\n";
        return all;
    }
};

const std::string kOul = "MSH|^~\\&|BiOLiS30i|LAB|||20240105093000||OUL^R22|MSG1|P|2.5\rPID|1||123\r";
const std::string kMek = "MSH|^~\\&|MEK-9100|NK|||20240105093000||OUL^R22|C42|P|2.5|||NE|AL||UNICODE UTF-8\r";

} // namespace

TEST(Refusal, Hl7AcknowledgesAaOnlyWhenTheResultsAreKeptElseAr)
{
    struct Case {
        std::string code, message, accepted, rejected;
    } cases[] = {
        {"2360", kOul, "\rMSA|AA|OUL\r\x1c\r", "\rMSA|AR|OUL\r\x1c\r"},
        {"2590", kMek, "\rMSA|AA|C42\x1c\r", "\rMSA|AR|C42\x1c\r"},
    };
    for (const Case& c : cases) {
        for (bool writable : {true, false}) {
            Rig rig(c.code, writable, "2");
            rig.Feed(Mllp(c.message));
            const std::string& want = writable ? c.accepted : c.rejected;
            ASSERT_GE(rig.replies.size(), want.size()) << c.code;
            EXPECT_EQ(rig.replies.substr(rig.replies.size() - want.size()), want) << c.code;
            EXPECT_EQ(std::count(rig.replies.begin(), rig.replies.end(), '\x1c'), 1) << c.code;
            EXPECT_EQ(rig.HandedOver(), writable ? 1u : 0u) << c.code;
            EXPECT_EQ(rig.RawKept(), !writable) << c.code;
            // A refused message does not end the program in ID entry mode "2": it is to come again.
            EXPECT_EQ(rig.ends, writable && c.code == "2590" ? 1 : 0) << c.code;
            EXPECT_EQ(rig.Pane().find("プログラム異常終了"), std::string::npos) << rig.Pane();
            if (!writable) EXPECT_NE(rig.Pane().find("結果ファイル出力エラー："), std::string::npos) << rig.Pane();
        }
    }
}

TEST(Refusal, AStormOfEmptyFramesIsNoMessageAndTheGoodOneAfterItIsAnsweredOnce)
{
    std::string storm;
    for (int i = 0; i < 20000; ++i) storm += "\x0b\x1c\r";
    Rig rig("2590", true);
    rig.Feed(storm);
    for (int i = 0; i < 2000; ++i) rig.Feed("\x0b\x1c\r");
    rig.Feed(Mllp(kMek));
    EXPECT_EQ(rig.replies.find("MSH"), 1u);
    EXPECT_EQ(std::count(rig.replies.begin(), rig.replies.end(), '\x1c'), 1);
    EXPECT_EQ(Parsed().size(), 1u);
    EXPECT_EQ(rig.HandedOver(), 1u);
}

TEST(Refusal, AstmRefusesTheFrameThatEndsTheMessageAndTakesItWhenSentAgain)
{
    // 2100: every frame is acknowledged and the EOT is not, so the decision falls on the frame that
    // holds the terminator record.
    const std::vector<std::string> message{ENQ, Frame(1, "H|\\^&"), Frame(2, "P|1||12-345"), Frame(3, "L|1|N")};
    Rig rig("2100", false);
    for (const auto& a : message) rig.Feed(a);
    EXPECT_EQ(rig.replies, ACK + ACK + ACK + NAK);
    EXPECT_EQ(rig.HandedOver(), 0u);
    EXPECT_TRUE(rig.RawKept());
    // The folder can be written again; the analyser sends the refused frame once more.
    rig.link = nullptr;
    Rig good("2100", true);
    for (const auto& a : message) good.Feed(a);
    good.Feed(EOT);
    EXPECT_EQ(good.replies, ACK + ACK + ACK + ACK);
    ASSERT_EQ(Parsed().size(), 1u);
    EXPECT_EQ(Parsed()[0].blockCount, 5);  // the blocks of the whole transmission, its EOT included
    EXPECT_EQ(good.BlockText(4), "\x04\r\n");
}

TEST(Refusal, AstmResentFrameAfterNakIsTriedAgainOnTheSameLink)
{
    // The hand-over folder is a file at first, and made a folder before the resend.
    Rig rig("2100", false);
    const std::string last = Frame(3, "L|1|N");
    for (const auto& a : {ENQ, Frame(1, "H|\\^&"), Frame(2, "P|1||7"), last}) rig.Feed(a);
    EXPECT_EQ(rig.replies, ACK + ACK + ACK + NAK);
    std::filesystem::remove(rig.base() / "full");
    std::filesystem::create_directories(rig.base() / "full");
    rig.Feed(last);
    rig.Feed(EOT);
    EXPECT_EQ(rig.replies, ACK + ACK + ACK + NAK + ACK);
    ASSERT_EQ(Parsed().size(), 2u);
    EXPECT_EQ(Parsed()[1].blockCount, 5);
    const std::string frame = Frame(2, "P|1||7");
    EXPECT_EQ(Parsed()[1].records[2], frame.substr(0, frame.size() - 2));
    EXPECT_EQ(Files(rig.base() / "full" / "QZ_CommOut").size(), 1u);
}

TEST(Refusal, AnEnqStormBeforeTheFirstFrameIsAnsweredButKeptOnce)
{
    Rig rig("2100", true);
    for (int i = 0; i < 1000; ++i) rig.Feed(ENQ);
    for (const auto& a : {Frame(1, "H|\\^&"), Frame(2, "L|1|N"), EOT}) rig.Feed(a);
    EXPECT_EQ(rig.replies, std::string(1002, '\x06'));
    ASSERT_EQ(Parsed().size(), 1u);
    EXPECT_EQ(Parsed()[0].blockCount, 4);
    EXPECT_LT(rig.pane.size(), 20u);
}

TEST(Refusal, MembersThatAnswerAfterTheEndRefuseWithNak)
{
    struct Case {
        std::string code;
        std::vector<std::string> arrivals;
        std::string accepted, refused;
    } cases[] = {
        {"1091", {ENQ, Frame(1, "H|\\^&"), EOT}, "\x06\x04", NAK},
        {"1762", {ENQ, Frame(1, "H|\\^&"), Frame(2, "L|1|N")}, ACK + ACK, ACK + ACK + NAK},
    };
    for (const Case& c : cases)
        for (bool writable : {true, false}) {
            Rig rig(c.code, writable);
            for (const auto& a : c.arrivals) rig.Feed(a);
            EXPECT_EQ(rig.replies, writable ? c.accepted : c.refused) << c.code;
            EXPECT_EQ(rig.RawKept(), !writable) << c.code;
        }
}

TEST(Refusal, APoctObservationThatCannotBeKeptGetsAnErrorAcknowledgement)
{
    // An observation is made durable in the work folder as it is acknowledged: a work folder that
    // cannot be written refuses it. The end of topic has then nothing waiting and gets its directive.
    for (bool writable : {true, false}) {
        LinkRig rig("2550", &HandOne);
        if (!writable) {
            qz::WriteFileAtomic(rig.base() / "full", "x");
            rig.ctx.jyusinWKPath = (rig.base() / "full" / "QZ_CommWK").string();
            rig.Remake();
        }
        rig.Feed("<HEL.R01><HDR/></HEL.R01>");
        rig.replies.clear();
        rig.Feed("<OBS.R01><HDR/><SVC></SVC></OBS.R01>");
        EXPECT_NE(rig.replies.find(writable ? "<ACK.type_cd V=\"AA\"/>" : "<ACK.type_cd V=\"AE\"/>"),
                  std::string::npos);
        EXPECT_EQ(!Files(rig.base() / "Slog").empty(), !writable) << "kept raw when refused";
        rig.replies.clear();
        rig.Feed("<EOT.R01><HDR/></EOT.R01>");
        rig.Advance(10);  // the directive follows its pause
        EXPECT_NE(rig.replies.find("<DTV.command_cd V=\"START_CONTINUOUS\"/>"), std::string::npos);
        EXPECT_EQ(Files(rig.ctx.jyusinDataPath).size(), writable ? 1u : 0u);
    }
}

TEST(Refusal, SpirometerAndMonitorDoNotAcknowledgeWhatWasNotKept)
{
    for (bool writable : {true, false}) {
        Rig spot("3140", writable);
        spot.Feed("<Spot><Data Type=\"SendVitals\"><NIBP/></Data></Spot>");
        EXPECT_EQ(spot.replies.empty(), !writable);
        EXPECT_EQ(spot.RawKept(), !writable);
    }
}

TEST(Refusal, TheXmlLinkRefusesAMessageItCannotKeepAtAll)
{
    LinkRig rig("1740");
    // Neither the block folder nor a raw copy can be written: the data folder lies below a file.
    qz::WriteFileAtomic(rig.base() / "full", "x");
    rig.ctx.baseFolder = (rig.base() / "full" / "data").string();
    rig.link = MakeLink(LinkEnv{rig.ctx, nullptr});
    rig.Feed("<OBS.HOR01><HDR/></OBS.HOR01>");
    EXPECT_NE(rig.replies.find("<ANSTP V=\"N12\"/>"), std::string::npos);
    EXPECT_EQ(rig.replies.find("\r\n"), std::string::npos);
}

TEST(Refusal, AMessageWhoseBlocksCannotBeStoredIsRefusedWhereItsParserReadsThem)
{
    // These parsers read the message back from its block files. With the data folder below a plain
    // file no block can be written, while the hand-over folder can: the parser would find nothing,
    // so the message must be refused rather than acknowledged.
    struct Case {
        std::string code;
        std::vector<std::string> arrivals;
        std::string kept, refused;  // the answers to the whole exchange
    } cases[] = {
        {"2100",
         {ENQ, Frame(1, "H|\\^&"), Frame(2, "P|1||12"), Frame(3, "R|1|^^^HbA1c|5.6|%||||||||20240501101500"),
          Frame(4, "L|1|N")},
         ACK + ACK + ACK + ACK + ACK, ACK + ACK + ACK + ACK + NAK},
        {"2450",
         {ENQ, Frame(1, "H|\\^&|||H630|||||||P"), Frame(2, "P|1||12"),
          Frame(3, "R|1|^^^WBC|6.4|10^3/uL|||||||20261216101010"), Frame(4, "L|1|N")},
         ACK + ACK + ACK + ACK + ACK, ACK + ACK + ACK + ACK + NAK},
        {"2360",
         {"MSH|^~\\&|BiOLiS|||20261216081500||OUL^R22|1|P|2.5\rPID|1||12^^^^MR\r"
          "OBX|1|NM|3^ALT||25^|U/L^||||||||20261216081500\r\x1c\r"},
         "MSA|AA|OUL\r\x1c\r", "MSA|AR|OUL\r\x1c\r"},
        {"3130",
         {ENQ, "\x01HD3900000" + std::string(13, '-') + "PREV01010201    \x03" "c",
          "\x02TX3900101MACHINE\t\tSP-390\r\nIDNO.\t\t12\r\nDATE\t\t2026-12-16\r\nTIME\t\t10:20:30\r\n\x03" "k",
          "\x02TX3900201VC\tL\t4.00\t3.80\t95\t\t\t0\r\n\x03" "k", EOT},
         ACK + ACK + ACK + ACK + ACK, ACK + ACK + ACK + ACK + NAK},
    };
    for (const Case& c : cases)
        for (bool writable : {true, false}) {
            SCOPED_TRACE(c.code + (writable ? " writable" : " blocks lost"));
            LinkRig rig(c.code, nullptr);
            if (!writable) {
                qz::WriteFileAtomic(rig.base() / "full", "x");
                rig.ctx.baseFolder = (rig.base() / "full" / "data").string();
            }
            rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string& code) -> qz::parsers::ParserRoutine {
                                            if (code == "2100") return &AfinionEdit;
                                            const NetParser* p = FindNetParser(code);
                                            return p ? p->routine : nullptr;
                                        }});
            for (const auto& a : c.arrivals) rig.Feed(a);
            const std::string& want = writable ? c.kept : c.refused;
            ASSERT_GE(rig.replies.size(), want.size());
            EXPECT_EQ(rig.replies.substr(rig.replies.size() - want.size()), want);
            EXPECT_EQ(Files(rig.base() / "QZ_CommOut").size(), writable ? 1u : 0u);
        }
}

namespace {

void WideId(qz::parsers::ParseRun& run)
{
    run.line.KensaYmd = "20261215";
    run.Defaults();
    run.OpenResultFile();
    run.line.KanjyaId = std::string(500000, '7');
    run.line.KensaCd = "2590010";
    run.WriteItem();
    run.line.KanjyaId = "8";
    run.WriteItem();
    run.HandOver();
}

} // namespace

// The line alone is refused: the error line goes over in a file of its own, the message's other
// line in its own file.
TEST(Refusal, AFieldWiderThanTheDatabaseHoldsSendsTheMessageToTheErrorLine)
{
    LinkRig rig("2590", &WideId);
    rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return &WideId; }});
    rig.Feed(Mllp(kMek));
    const auto out = Files(rig.base() / "QZ_CommOut");
    ASSERT_EQ(out.size(), 2u);
    std::string text = ReadText(out[0]), other = ReadText(out[1]);
    if (text.rfind("ERROR", 0) != 0)
        std::swap(text, other);
    EXPECT_EQ(text.rfind("ERROR:受信データ異常。", 0), 0u) << text.substr(0, 200);
    EXPECT_LT(text.size(), 1000u);
    EXPECT_EQ(other.find("ERROR"), std::string::npos);
    EXPECT_NE(other.find(",8,2590,"), std::string::npos) << other;
    EXPECT_FALSE(Files(rig.base() / "Slog").empty());  // the message, raw
    EXPECT_LT(ReadText(rig.base() / "OstrelAPP2590.log").size(), 10000u);  // the ID stays out of the log
    EXPECT_NE(rig.replies.find("MSA|AA|C42"), std::string::npos);  // kept, as an error line
}

TEST(Refusal, TheSpirometersEotIsAnsweredOnlyOnceItsResultsAreKept)
{
    // Header (its list names no byte block) and one text block; the EOT decides.
    const std::string header = "\x01HD3900000" + std::string(13, '-') + "PREV0100    \x03" "c";
    const std::string text = "\x02TX3900100FVC,3.2\x03" "k";
    for (bool writable : {true, false}) {
        Rig rig("3130", writable);
        rig.Feed(ENQ + header + text + EOT);
        EXPECT_EQ(rig.replies, ACK + ACK + ACK + (writable ? ACK : NAK));
        EXPECT_EQ(rig.HandedOver(), writable ? 1u : 0u);
    }
}
