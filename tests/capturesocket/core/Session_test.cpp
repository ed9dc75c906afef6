#include "capturesocket/core/HorSession.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResendMemory.h"
#include "capture/common/ResultFile.h"
#include "capture/recovery/WorkFolderRecovery.h"
#include "capturesocket/core/SocketError.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/support/Utf16Forms.h"

using namespace qz::socketcap;
using qz::capture::test::CaptureFixture;
namespace hor01 = qz::hor01;
constexpr auto Files = &CaptureFixture::Files;
constexpr auto ReadText = &CaptureFixture::ReadText;

namespace {

std::string Obs(const std::string& elements) {
    return "<OBS.HOR01>\r\n<HDR>\r\n<MSGVR V=\"100\"/>\r\n</HDR>\r\n<OBS>\r\n" + elements + "</OBS>\r\n</OBS.HOR01>\r\n";
}
std::string Pid(const std::string& pid) {
    return "<PID V=\"" + pid + "\"/>\r\n<OBSTM V=\"2015/05/09 10:20:30\"/>\r\n<VAL V=\"98.0\"/>\r\n<UNIT V=\"mg/dL\"/>\r\n";
}
const std::string kEnd = "<END.HOR01>\r\n<HDR>\r\n<MSGVR V=\"100\"/>\r\n</HDR>\r\n<END>\r\n</END>\r\n</END.HOR01>\r\n";
const std::string kDst = "<DST.HOR01><HDR><MSGVR V=\"100\"/></HDR>\r\n<DST></DST></DST.HOR01>";

// A session on a fixture with the analyser's code, a recorded peer and a hand-run timer queue.
struct Link : CaptureFixture {
    std::vector<std::string> sent;
    std::vector<std::function<void()>> timers;
    bool linkUp = true;
    int closed = 0;
    ComLog log{ctx, ComLogPathFor(ctx, "TCPServer")};
    GlucoseExchange exchange{ctx};
    std::unique_ptr<HorSession> session;

    explicit Link(std::size_t limit = hor01::Framer::kDefaultLimit) {
        ctx.mcd = "1740";
        ctx.patientId = "";
        ctx.entryKey = "K1";
        ctx.settings.name = "GA-1";
        session = Connection(exchange, sent, linkUp, limit);
    }
    // A session on `ex` whose answers go to `to` while `up`.
    std::unique_ptr<HorSession> Connection(GlucoseExchange& ex, std::vector<std::string>& to, bool& up,
                                           std::size_t limit = hor01::Framer::kDefaultLimit) {
        return std::make_unique<HorSession>(
            ctx, log, ex,
            SessionHooks{[&to, &up](const std::string& b) {
                             if (up) to.push_back(b);
                             return up;
                         },
                         [this] { ++closed; },
                         [this](int ms, std::function<void()> fn) {
                             EXPECT_EQ(ms, 500);
                             timers.push_back(std::move(fn));
                         },
                         {},
                         [&up] { return up; }},
            limit);
    }
    void RunTimers() {
        auto due = std::move(timers);
        timers.clear();
        for (auto& fn : due) fn();
    }
    std::vector<std::string> Results() {
        std::vector<std::string> out;
        for (const auto& f : Files(ctx.jyusinDataPath)) out.push_back(ReadText(f));
        return out;
    }
    std::string ComLogText() { return ReadText(log.Path()); }
};

} // namespace

TEST(HorSession, TransmissionSplitAnywhereIsAnsweredOncePerMessageInOrderAndParsedAtEnd) {
    const std::string stream = kDst + Obs(Pid("0012345")) + Obs(Pid("2") + "<ERR V=\"A56\"/>") + kEnd;
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}, kDst.size() + 30, stream.size() - 3}) {
        Link l;
        l.session->OnStream(stream.substr(0, cut));
        l.session->OnStream(stream.substr(cut));
        ASSERT_EQ(l.timers.size(), 4u) << cut;
        EXPECT_TRUE(l.sent.empty());  // nothing before the pause
        l.RunTimers();
        ASSERT_EQ(l.sent.size(), 4u);
        EXPECT_EQ(l.sent[0], hor01::AckFrame("2026/12/15 14:05:33"));
        const auto results = l.Results();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0], "20150509,102030,K1,12345,1740,GA-1,000000,1740010,血糖,,,,,98.0,mg/dL,HVM,,,\r\n");
        EXPECT_NE(results[1].find(",2,1740,"), std::string::npos);
        EXPECT_NE(results[1].find(",(A56)測定値が1000mg/dL以上\r\n"), std::string::npos);
        EXPECT_TRUE(l.exchange.Kept().empty());
        EXPECT_EQ(l.session->SendCounter(), 4);
    }
}

TEST(HorSession, ResultFieldsFromTheDocument) {
    Link l;
    l.ctx.patientId = "";
    const struct {
        std::string elements;
        std::string expectInLine;
    } cases[] = {
        {Pid("123456789012345678901234567890"), ",123456789012345678901234567890,"},
        {Pid("AB-01"), ",AB-01,"},
        {"<PIDX V=\"7\"/><VAL V=\"<10\"/>", ",0,1740,"},
        {"<VAL V=\"<10\"/>", ",＜10,"},
        {"<VAL V=\">1000\"/>", ",＞1000,"},
        {"<VAL V=\"0\"/><ERR V=\"Z99\"/>", ",血糖,,,,,0,,HVM,,,\r\n"},
        {Pid("A&amp;B&#x31;"), ",A&B1,"},
    };
    for (const auto& c : cases) {
        const auto records = ParseObsMessage(l.ctx, Obs(c.elements));
        ASSERT_EQ(records.size(), 1u) << c.elements;
        EXPECT_NE(qz::capture::FormatResultRecord(l.ctx, records[0]).append("\r\n").find(c.expectInLine),
                  std::string::npos)
            << c.elements;
    }
    // A document without its measurement time: dated "00000000", a date the import takes, and no time.
    EXPECT_EQ(qz::capture::FormatResultRecord(l.ctx, ParseObsMessage(l.ctx, Obs("<VAL V=\"98.0\"/>"))[0]).substr(0, 20),
              "00000000,,K1,0,1740,");
    // The command line's patient ID rules whatever the document holds.
    l.ctx.patientId = "P9";
    EXPECT_EQ(qz::capture::FormatResultRecord(l.ctx, ParseObsMessage(l.ctx, Obs(Pid("5")))[0]).substr(0, 26),
              "20150509,102030,K1,P9,1740");
}

TEST(HorSession, MessageHoldingOnlyBrokenPiecesWritesNoRecordButKeepsItsBytes) {
    Link l;
    l.session->OnStream(Obs(",<PID V=\"1\"/>") + "," + kEnd);  // a comma in the document and a stray one after it
    l.RunTimers();
    EXPECT_EQ(l.Results().size(), 1u);  // the document, whole; no record for the stray comma
    Link b;
    b.session->OnStream("<OBS.HOR01></HDR><OBS>" + std::string("</X>") + "</OBS.HOR01>" + kEnd);
    b.session->OnStream("</HDR><OBS> no start tag </OBS.HOR01>");
    b.RunTimers();
    EXPECT_EQ(b.Results().size(), 1u);
}

TEST(HorSession, FailedAnswerToEndKeepsResultsForTheNextEnd) {
    Link l;
    l.session->OnStream(Obs(Pid("1")) + Obs(Pid("2")) + Obs(Pid("3")));
    l.RunTimers();
    l.linkUp = false;
    l.session->OnStream(kEnd);
    l.RunTimers();
    EXPECT_TRUE(l.Results().empty());
    EXPECT_EQ(l.exchange.Kept().size(), 3u);
    EXPECT_NE(l.ComLogText().find("E 14:05:33[CSocket.Send"), std::string::npos);
    l.linkUp = true;
    l.session->OnStream(kEnd);
    l.RunTimers();
    EXPECT_EQ(l.Results().size(), 3u);
    l.session->OnStream(Obs(Pid("4")) + Obs(Pid("5")) + kEnd);
    l.RunTimers();
    EXPECT_EQ(l.Results().size(), 5u);
}

TEST(HorSession, OtherInstrumentCodeLogsButNeitherAnswersNorParses) {
    Link l;
    l.ctx.mcd = "0740";
    l.session->OnStream(Obs(Pid("1")) + kEnd);
    EXPECT_TRUE(l.timers.empty());
    EXPECT_TRUE(l.sent.empty());
    EXPECT_NE(l.ComLogText().find("I 14:05:33[CSocket.msckControl_DataArrival     ] <OBS.HOR01>"),
              std::string::npos);
}

TEST(HorSession, SessionGoneBeforeItsAnswerSendsNothing) {
    Link l;
    l.session->OnStream(kDst);
    l.session.reset();
    l.RunTimers();
    EXPECT_TRUE(l.sent.empty());
}

TEST(HorSession, BytesThatNeverFrameAreKeptAndTheLinkClosed) {
    Link l(100);
    l.session->OnStream(std::string(60, 'x'));
    EXPECT_EQ(l.closed, 0);
    l.session->OnStream(std::string(60, 'y'));
    EXPECT_EQ(l.closed, 1);
    EXPECT_NE(l.ComLogText().find("120 bytes without a message end"), std::string::npos);
    EXPECT_EQ(Files(l.base() / "Slog" / "202612").size(), 1u);  // kept although Log is off
    // An unfinished message at the peer's close is kept as well, in the copy of its second.
    l.session->OnStream("<OBS.HOR01>");
    l.session->OnPeerClosed();
    const auto copies = Files(l.base() / "Slog" / "202612");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(qz::capture::test::CaptureFixture::ReadText(copies[0]).find(std::string(60, 'y') + "\r\n<OBS.HOR01>"),
              std::string::npos);
}

TEST(HorSession, DatagramIsOneMessageAndSequenceIsRead) {
    Link l;
    l.session->OnDatagram("x00000123 " + kDst);
    EXPECT_EQ(l.session->Sequence(), 123);
    l.session->OnDatagram(kDst);  // starts with a tag: no number
    EXPECT_EQ(l.session->Sequence(), 123);
    EXPECT_NE(l.ComLogText().find("prev sequence-->(123)"), std::string::npos);
    l.RunTimers();
    EXPECT_EQ(l.sent.size(), 2u);
}

TEST(HorSession, StatusLinesCarryTheCommandLinesIdsAndRawSavesNumberOn) {
    Link l;
    l.ctx.patientId = "P1";
    l.ctx.settings.log = "1";
    l.session->OnConnectionRequest();
    l.session->OnStream(Obs(Pid("1")) + Obs(Pid("2")) + kEnd);
    l.RunTimers();
    ASSERT_GE(l.pane.size(), 3u);
    EXPECT_EQ(l.pane[0], "Socket接続要求 --   1740-P1-K1:2026-12-15 14:05:33");
    EXPECT_EQ(l.pane[1], "データ受信 --   1740-P1-K1:2026-12-15 14:05:33");
    const std::string log = ReadText(l.base() / "OstrelAPP1740.log");
    EXPECT_NE(log.find("】データ送信(ACK) -- 1740-P1-K1:"), std::string::npos);
    EXPECT_NE(log.find("】出力完了(Write) -- 1740-P1-K1:"), std::string::npos);
    // Two saves in the same second keep apart; the name has the slot, as two slots run side by side.
    const auto raw = Files(l.base() / "Slog" / "202612");
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0].filename(), "1740-01-20261215140533_0001.txt");
    EXPECT_EQ(raw[1].filename(), "1740-01-20261215140533_0002.txt");
}

TEST(ComLog, RecordFormRotationAndErrorChain) {
    EXPECT_EQ(ComLogRecord(LogMode::Step, "01:02:03", "CTCPServer.Handle", "start Bind :5000"),
              "N 01:02:03[CTCPServer.Handle                   ] start Bind :5000");
    const std::string longSource(40, 's');
    EXPECT_EQ(ComLogRecord(LogMode::Info, "01:02:03", longSource, "x"), "I 01:02:03[" + std::string(36, 's') + "] x");
    // A two-byte character is never cut in half: the source is padded instead.
    EXPECT_EQ(ComLogRecord(LogMode::Info, "t", std::string(35, 'a') + "\x82\xa0", ""),
              "I t[" + std::string(35, 'a') + " ] ");

    Link l;
    l.process.logRotateBytes = 200;
    for (int i = 0; i < 5; ++i) l.log.Write(LogMode::Info, "S", std::string(60, 'x'));
    EXPECT_TRUE(std::filesystem::exists(l.base() / "TCPServer 2026-12-15.LOG"));
    EXPECT_LT(std::filesystem::file_size(l.log.Path()), 300u);

    const SocketError inner(10061, "Winsock", "connection refused");
    const SocketError outer = inner.Raised("CTCPClient.Start").Raised("CTCPClient.CSocket_Start");
    EXPECT_EQ(outer.Source(), "CTCPClient.CSocket_Start(CTCPClient.Start(Winsock))");
    EXPECT_EQ(outer.LogText(), std::to_string(static_cast<std::int32_t>(0x80040000u | 10061)) + "=connection refused");
    EXPECT_EQ(outer.HandlerSource("MainForm.Command1_Click"),
              "MainForm.Command1_Click(CTCPClient.CSocket_Start(CTCPClient.Start(Winsock)))");
}

TEST(HorSession, EndIsRefusedWhenItsResultsCannotBeKept) {
    for (bool writable : {true, false}) {
        Link l;
        if (!writable) {
            qz::WriteFileAtomic(l.base() / "full", "x");
            l.ctx.jyusinDataPath = (l.base() / "full" / "QZ_CommOut").string();
        }
        l.session->OnStream(Obs(Pid("1")) + kEnd);
        l.RunTimers();
        ASSERT_EQ(l.sent.size(), 2u);
        EXPECT_EQ(l.sent[0], hor01::AckFrame("2026/12/15 14:05:33"));  // the result message itself
        // The closing message: acknowledged once stored, refused as one line ("N12") when not.
        EXPECT_EQ(l.sent[1], writable ? hor01::AckFrame("2026/12/15 14:05:33")
                                      : "<ACK.HOR01><HDR><MSGVR V=\"100\"/></HDR><ACK><ANSTP V=\"N12\"/><SETTM "
                                        "V=\"2026/12/15 14:05:33\"/></ACK></ACK.HOR01>");
        EXPECT_EQ(Files(l.base() / "Slog").empty(), writable);
        std::string panes;
        for (const auto& p : l.pane) panes += p + "\n";
        EXPECT_EQ(panes.find("プログラム異常終了"), std::string::npos);
        EXPECT_EQ(panes.find("データ送信(NAK) --   ") != std::string::npos, !writable) << panes;
    }
}

TEST(HorSession, ARefusedEndHandsOverWhatWasAcknowledgedAndTheResentTransmissionAddsTheRest) {
    // The second result file of the transmission cannot be written (the file-size limit stands in for
    // a full disk): the first was acknowledged and goes over, the analyser sends both again, and
    // each result is stored once.
    Link l;
    const std::string shortOne = Obs(Pid("1"));
    const std::string longId = "P" + std::string(150, 'x');
    const std::string longOne = Obs(Pid(longId));
    l.session->OnStream(shortOne + longOne + kEnd);
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 200;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    l.RunTimers();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(l.sent.size(), 3u);
    EXPECT_NE(l.sent[0].find("A00"), std::string::npos) << l.sent[0] << ReadText(qz::capture::CaptureLogPath(l.ctx));
    EXPECT_NE(l.sent[1].find("N12"), std::string::npos);
    EXPECT_NE(l.sent[2].find("N12"), std::string::npos);
    // The acknowledged result goes over; the refused one does not.
    auto results = l.Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].find(",1,1740,"), std::string::npos) << results[0];

    // The analyser sends the transmission again: the acknowledged result is known and adds
    // nothing, the refused one is stored now.
    l.session->OnStream(shortOne + longOne + kEnd);
    l.RunTimers();
    ASSERT_EQ(l.sent.size(), 6u);
    EXPECT_EQ(l.sent[5], hor01::AckFrame("2026/12/15 14:05:33"));
    results = l.Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(std::count_if(results.begin(), results.end(),
                            [](const std::string& r) { return r.find(",1,1740,") != std::string::npos; }),
              1);
    EXPECT_EQ(std::count_if(results.begin(), results.end(),
                            [&](const std::string& r) { return r.find("," + longId + ",1740,") != std::string::npos; }),
              1);
}

TEST(HorSession, AResultCutShortAndFollowedByAnotherPatientsHandsOverOnlyTheWholeOne) {
    const std::string cut = Obs(Pid("1"));
    for (const std::size_t at : {std::size_t{12}, cut.find("<OBSTM"), cut.find("<VAL"), cut.find("</OBS>")}) {
        Link l;
        l.session->OnStream(cut.substr(0, at) + Obs(Pid("2") + "<ERR V=\"A56\"/>\r\n") + kEnd);
        l.RunTimers();
        const auto results = l.Results();
        ASSERT_EQ(results.size(), 1u) << at;
        EXPECT_EQ(results[0], "20150509,102030,K1,2,1740,GA-1,000000,1740010,血糖,,,,,98.0,mg/dL,HVM,,,"
                              "(A56)測定値が1000mg/dL以上\r\n") << at;
        EXPECT_FALSE(Files(l.base() / "Slog").empty()) << at;
    }
}

TEST(HorSession, TenThousandNestedTagsAreOneAnswerAndAnErrorLine) {
    Link l;
    std::string nested = "<OBS.HOR01><HDR><MSGVR V=\"100\"/></HDR><OBS>";
    for (int i = 0; i < 10000; ++i) nested += "<OBS.HOR01>";
    nested += "<PID V=\"1\"/>";
    for (int i = 0; i < 10000; ++i) nested += "</OBS.HOR01>";
    nested += "</OBS></OBS.HOR01>";
    l.session->OnStream(nested + kEnd);
    // One document and the closing message; the closing tags without their document are no messages.
    ASSERT_EQ(l.timers.size(), 2u);
    l.RunTimers();
    EXPECT_EQ(l.sent.size(), 2u);
    const auto results = l.Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].rfind("ERROR:受信データ異常。", 0), 0u) << results[0];
    EXPECT_FALSE(Files(l.base() / "Slog").empty());
}

TEST(HorSession, APatientIdWiderThanTheDatabaseHoldsGoesToTheErrorLine) {
    Link l;
    l.session->OnStream(Obs(Pid(std::string(500000, '7'))) + Obs(Pid("8")) + kEnd);
    l.RunTimers();
    const auto results = l.Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].rfind("ERROR:受信データ異常。", 0), 0u);
    EXPECT_LT(results[0].size(), 200u);
    EXPECT_NE(results[1].find(",8,1740,"), std::string::npos);
    EXPECT_LT(ReadText(qz::capture::CaptureLogPath(l.ctx)).size(), 10000u);
    EXPECT_EQ(l.sent.back(), hor01::AckFrame("2026/12/15 14:05:33"));  // the error line was kept
}

// A result the session cannot read is refused alone, kept raw with its reason, and the next stored:
// 81 20 in the patient field (a lead byte without its second), or a reference XML does not define
// in the patient or the value.
TEST(HorSession, AResultThatCannotBeReadIsRefusedAloneKeptRawAndTheNextStored) {
    const struct {
        std::string bad, reason, raw;
    } cases[] = {
        {Obs(Pid("45\x81\x20" "45")), "文字コード不正", "45\x81\x20" "45"},
        {Obs(Pid("&xx;")), "未定義の実体参照", "&xx;"},
        {Obs(Pid("7") + "<VAL V=\"1&j;\"/>"), "未定義の実体参照", "1&j;"},
        {Obs(Pid("64&#10;65")), "値に改行などの文字参照があります", "64&#10;65"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        Link l;
        l.session->OnStream(c.bad + Obs(Pid("8")) + kEnd);
        l.RunTimers();
        const auto results = l.Results();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].rfind("ERROR:受信データ異常。", 0), 0u) << results[0];
        EXPECT_NE(results[1].find(",8,1740,"), std::string::npos) << results[1];
        EXPECT_NE(ReadText(qz::capture::CaptureLogPath(l.ctx)).find(c.reason), std::string::npos);
        bool keptRaw = false;
        std::error_code error;
        for (const auto& f : std::filesystem::recursive_directory_iterator(l.base() / "Slog", error)) {
            std::string bytes;
            keptRaw = keptRaw || (f.is_regular_file() && qz::ReadFileBytes(f.path(), bytes) &&
                                  bytes.find(c.raw) != std::string::npos);
        }
        EXPECT_TRUE(keptRaw);
    }
}

// A line end written as a reference where the record takes nothing (an element it does not read, a
// comment) is XML like any other: the result goes over under its patient and is acknowledged.
TEST(HorSession, ALineEndReferenceOutsideTheValuesReadKeepsTheResult) {
    for (const std::string& around : {std::string("<OPID V=\"A&#13;&#10;B\"/>"), std::string("<!-- a&#10;b -->")}) {
        SCOPED_TRACE(around);
        Link l;
        l.session->OnStream(Obs(Pid("64") + around) + kEnd);
        l.RunTimers();
        const auto results = l.Results();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_NE(results[0].find(",64,1740,"), std::string::npos) << results[0];
        EXPECT_EQ(ReadText(qz::capture::CaptureLogPath(l.ctx)).find("値に改行などの文字参照があります"), std::string::npos);
    }
}

TEST(HorSession, AResultIsReadByTheEncodingItDeclares) {
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    Link l;
    // UTF-8 as declared, then Shift_JIS under a UTF-8 declaration (refused with its reason), then
    // Shift_JIS as declared, then UTF-8 with no declaration (XML's own), then Shift_JIS with none
    // (refused: it is no UTF-8).
    const std::string sjis = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";
    const auto unit = [](const std::string& pid) {
        return "<PID V=\"" + pid + "\"/>\r\n<OBSTM V=\"2015/05/09 10:20:30\"/>\r\n<VAL V=\"98.0\"/>\r\n<UNIT V=\"単位\"/>\r\n";
    };
    l.session->OnStream(declared + Obs(unit("45")) + declared + qz::ToCp932(Obs(unit("46"))) + sjis +
                        qz::ToCp932(Obs(unit("47"))) + Obs(unit("48")) + qz::ToCp932(Obs(unit("49"))) + kEnd);
    l.RunTimers();
    const auto results = l.Results();
    ASSERT_EQ(results.size(), 5u);
    for (const std::size_t read : {0u, 2u, 3u}) {
        EXPECT_NE(results[read].find("," + std::to_string(45 + read) + ",1740,"), std::string::npos) << results[read];
        EXPECT_NE(results[read].find(",単位,"), std::string::npos) << results[read];
    }
    for (const std::size_t refused : {1u, 4u})
        EXPECT_EQ(results[refused].rfind("ERROR:受信データ異常。", 0), 0u) << results[refused];
    EXPECT_NE(ReadText(qz::capture::CaptureLogPath(l.ctx)).find("文字コード不正: UTF-8"), std::string::npos);
}

// A result sent in UTF-16, with its mark or without one (its declaration first), little or big
// endian, is framed, read in its encoding and acknowledged as every message is; one whose bytes are
// not UTF-16 is acknowledged too and goes to the error line with its reason, the next one read.
TEST(HorSession, AResultInUtf16IsFramedReadAndAcknowledged) {
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";
    const std::string unit = "<PID V=\"A7山田\"/>\r\n<OBSTM V=\"2015/05/09 10:20:30\"/>\r\n<VAL V=\"98.0\"/>\r\n<UNIT V=\"単位\"/>\r\n";
    for (const qz::test::Utf16Form& f : qz::test::Utf16Forms()) {
        SCOPED_TRACE(f.what);
        const std::string doc = qz::test::InUtf16(declared + Obs(unit), f);
        Link l;
        l.session->OnStream(doc + Obs(Pid("8")) + kEnd);
        l.RunTimers();
        ASSERT_EQ(l.sent.size(), 3u);
        for (const std::string& answer : l.sent) EXPECT_EQ(answer, hor01::AckFrame("2026/12/15 14:05:33"));
        const auto results = l.Results();
        ASSERT_EQ(results.size(), 2u);
        if (f.lie) {
            EXPECT_EQ(results[0].rfind("ERROR:受信データ異常。", 0), 0u) << results[0];
            EXPECT_NE(ReadText(qz::capture::CaptureLogPath(l.ctx)).find("文字コード不正: UTF-16LE"), std::string::npos);
        } else {
            EXPECT_NE(results[0].find(",A7山田,1740,"), std::string::npos) << results[0];
            EXPECT_NE(results[0].find(",単位,"), std::string::npos) << results[0];
        }
        EXPECT_NE(results[1].find(",8,1740,"), std::string::npos) << results[1];
    }
}

TEST(HorSession, RefusedResultsMakeErrorFilesOnlyUpToTheHoursBound) {
    // Three results that cannot be read: each is kept raw with its line, but past the bound of the
    // slot's hour no error file is made; the good result beside them goes over.
    Link l;
    l.process.flood.bounds.errorFiles = 1;
    // Three results of their own (the same one again would be a resend).
    const auto bad = [](const char* n) { return Obs(Pid(std::string("45\x81\x20") + n)); };
    l.session->OnStream(bad("45") + bad("46") + Obs(Pid("8")) + bad("47") + kEnd);
    l.RunTimers();
    const auto results = l.Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].rfind("ERROR:受信データ異常。", 0), 0u) << results[0];
    EXPECT_NE(results[1].find(",8,1740,"), std::string::npos) << results[1];
    std::size_t copies = 0;
    std::error_code error;
    for (const auto& f : std::filesystem::recursive_directory_iterator(l.base() / "Slog", error))
        copies += f.is_regular_file() ? 1 : 0;
    EXPECT_EQ(copies, 3u);
    const std::string log = ReadText(qz::capture::CaptureLogPath(l.ctx));
    EXPECT_NE(log.find("エラーファイルがこの1時間の上限(1件)に達したため"), std::string::npos) << log;
    EXPECT_EQ(l.sent.back(), hor01::AckFrame("2026/12/15 14:05:33"));
}

TEST(HorSession, SendRecordsItsStepsAndCountsEvenAnEmptyText) {
    Link l;
    // "Z" builds no frame: the step, an empty text record, no status line, and the count moves on.
    EXPECT_TRUE(l.session->Send('Z'));
    ASSERT_EQ(l.sent.size(), 1u);
    EXPECT_EQ(l.sent[0], "");
    EXPECT_EQ(l.session->SendCounter(), 1);
    EXPECT_TRUE(l.pane.empty());
    const std::string src = "CSocket.Send" + std::string(24, ' ');
    EXPECT_EQ(l.ComLogText(), "N 14:05:33[" + src + "] start SendData\r\nI 14:05:33[" + src + "] \r\n");
    // The acknowledgement: status line, its text recorded, and its send completed.
    EXPECT_TRUE(l.session->Send('A'));
    EXPECT_EQ(l.session->SendCounter(), 2);
    ASSERT_EQ(l.pane.size(), 1u);
    EXPECT_EQ(l.pane[0].rfind("データ送信(ACK) --   1740--K1:", 0), 0u);
    const std::string log = l.ComLogText();
    EXPECT_NE(log.find("I 14:05:33[" + src + "] " + l.sent[1]), std::string::npos);
    const std::string done = "N 14:05:33[CSocket.msckControl_SendComplete    ] event SendComplete\r\n";
    ASSERT_GT(log.size(), done.size());
    EXPECT_EQ(log.substr(log.size() - done.size()), done);
}

// Nothing received goes without trace: text in front of a message is kept raw with a record that
// says so; a message of no kind the exchange knows is acknowledged as every message is and stands in
// the communication log's record of it, as every message does, without a raw copy of its own (an
// analyser that greets before each transmission would leave one for every one); the results beside
// them go over as they came.
TEST(HorSession, StrayTextIsKeptRawAMessageOfNoKnownKindStandsInTheLogAndTheResultsGoOver) {
    const std::string unknown = "<XYZ.HOR01><HDR><MSGVR V=\"100\"/></HDR><XYZ>UNKNOWN-KIND-4321</XYZ></XYZ.HOR01>";
    const std::string stream = "NOISE-BETWEEN-5678\r\n" + Obs(Pid("11")) + unknown + Obs(Pid("22")) + kEnd;
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, stream.size() / 2}) {
        Link l;
        l.session->OnStream(stream.substr(0, cut));
        l.session->OnStream(stream.substr(cut));
        l.RunTimers();
        EXPECT_EQ(l.sent.size(), 4u) << cut;
        const auto results = l.Results();
        ASSERT_EQ(results.size(), 2u) << cut;
        EXPECT_NE(results[0].find(",11,1740,"), std::string::npos);
        EXPECT_NE(results[1].find(",22,1740,"), std::string::npos);
        std::string raw;
        for (const auto& month : Files(l.base() / "Slog"))
            for (const auto& f : Files(month)) raw += ReadText(f);
        EXPECT_NE(raw.find("NOISE-BETWEEN-5678"), std::string::npos) << cut;
        EXPECT_EQ(raw.find("UNKNOWN-KIND-4321"), std::string::npos) << cut;
        EXPECT_NE(l.ComLogText().find("bytes in front of a message kept raw"), std::string::npos);
        EXPECT_NE(l.ComLogText().find(unknown), std::string::npos) << cut;
    }
}

// A peer that floods: two minutes (by the session's clock) of noise, each piece followed by a
// message of no kind the exchange knows, then a real transmission. What the program keeps of the
// flood in the hour stays within the slot's flood budget (set low here; the programs' bounds stand
// far above a busy site's hour): the raw copies of the noise, and the communication log's records
// and the capture log's lines alike, the bounds said once. The real results go over, and the
// records of their messages are in the communication log.
TEST(HorSession, ATwoMinuteFloodKeepsWhatTheHoursBoundSays) {
    Link l;
    l.process.flood.bounds = {64 * 1024, 10, 200, 2};
    l.clock = {2026, 12, 15, 10, 0, 0};
    const std::string unknown = "<XYZ.HOR01><HDR><MSGVR V=\"100\"/></HDR><XYZ>FLOOD</XYZ></XYZ.HOR01>";
    for (int ms = 0; ms < 120'000; ms += 50) {
        l.clock.minute = ms / 60'000;
        l.clock.second = ms / 1000 % 60;
        l.session->OnStream("NOISE-" + std::to_string(ms) + std::string(200, '#') + unknown);
        l.RunTimers();
    }
    l.clock.minute = 3;
    l.session->OnStream(Obs(Pid("11")) + kEnd);
    l.RunTimers();
    const auto results = l.Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].find(",11,1740,"), std::string::npos);

    std::size_t copies = 0;
    std::uintmax_t bytes = 0;
    for (const auto& month : Files(l.base() / "Slog"))
        for (const auto& f : Files(month)) {
            ++copies;
            bytes += std::filesystem::file_size(f);
        }
    EXPECT_LE(copies, 10u);
    EXPECT_LE(bytes, 64u * 1024 + qz::capture::kStrayCopyBytes + 2);  // the last copy may spend it
    const std::string com = l.ComLogText();
    // Records start a line with "<mode> HH:NN:SS[" (a message's text may hold line ends of its own).
    std::size_t records = 0;
    for (std::size_t at = 0; at + 11 < com.size(); at = com.find("\r\n", at) + 2) {
        records += com[at + 1] == ' ' && com[at + 4] == ':' && com[at + 7] == ':' && com[at + 10] == '[' ? 1 : 0;
        if (com.find("\r\n", at) == std::string::npos) break;
    }
    EXPECT_LE(records, 200u + qz::capture::FloodBudget::kHeldLines + qz::capture::FloodBudget::kLinesAfterResult);
    EXPECT_NE(com.find("<PID V=\"11\"/>"), std::string::npos);  // the real message's record
    const std::string log = ReadText(qz::capture::CaptureLogPath(l.ctx));
    for (const char* bound : {"受信データの控えがこの1時間の上限(10件 65536バイト)に達したため、11:00まで",
                              "ログがこの1時間の上限(200行)に達したため、11:00まで"}) {
        std::size_t said = 0;
        for (std::size_t at = log.find(bound); at != std::string::npos; at = log.find(bound, at + 1)) ++said;
        EXPECT_EQ(said, 1u) << bound;
    }
}

// A result message is acknowledged only once its result file is in the work folder: a stop before
// the closing message loses nothing (the start-up recovery hands the file over), and a result that
// cannot be written there is refused and kept raw.
TEST(HorSession, AResultIsDurableBeforeItsAcknowledgementAndSurvivesAStopBeforeTheEnd) {
    for (bool writable : {true, false}) {
        SCOPED_TRACE(writable);
        Link l;
        if (!writable) {
            qz::WriteFileAtomic(l.base() / "full", "x");
            l.ctx.jyusinWKPath = (l.base() / "full" / "work").string();
        }
        l.session->OnStream(Obs(Pid("6008")));
        EXPECT_TRUE(Files(l.ctx.jyusinWKPath).empty());  // nothing before the answer's turn
        l.RunTimers();
        ASSERT_EQ(l.sent.size(), 1u);
        EXPECT_NE(l.sent[0].find(writable ? "A00" : "N12"), std::string::npos) << l.sent[0];
        EXPECT_EQ(Files(l.ctx.jyusinWKPath).size(), writable ? 1u : 0u);
        EXPECT_EQ(Files(l.base() / "Slog").empty(), writable);
        EXPECT_TRUE(l.Results().empty());  // nothing goes over without its closing message
        l.session.reset();                  // the program stops
        qz::capture::RecoverWorkFolder(l.ctx);
        const auto results = l.Results();
        ASSERT_EQ(results.size(), writable ? 1u : 0u);
        if (writable) EXPECT_NE(results[0].find(",K1,6008,1740,GA-1,"), std::string::npos) << results[0];
    }
}

// The link ends (a stop, a newer connection of the analyser) in the middle of a message: its bytes
// are kept raw with a line, not lost with the session.
TEST(HorSession, AMessageUnfinishedWhenTheLinkEndsIsKeptRaw) {
    Link l;
    const std::string half = Obs(Pid("6012")).substr(0, 60);
    l.session->OnStream(half);
    l.session.reset();
    std::string kept;
    for (const auto& e : std::filesystem::recursive_directory_iterator(l.base() / "Slog"))
        if (e.is_regular_file()) kept += ReadText(e.path());
    EXPECT_NE(kept.find(half), std::string::npos) << kept;
    EXPECT_NE(l.ComLogText().find("60 bytes of an unfinished message kept at the link's end"), std::string::npos)
        << l.ComLogText();
}

namespace {

// A result of patient `pid` measured at `obstm`.
std::string ObsAt(const std::string& pid, const std::string& obstm) {
    return Obs("<PID V=\"" + pid + "\"/>\r\n<OBSTM V=\"" + obstm + "\"/>\r\n<VAL V=\"98\"/>\r\n");
}

std::size_t Count(const std::vector<std::string>& results, const std::string& what) {
    return static_cast<std::size_t>(std::count_if(results.begin(), results.end(), [&](const std::string& r) {
        return r.find(what) != std::string::npos;
    }));
}

} // namespace

// The analyser did not get an answer and sends again, each of its three ways: the result message
// alone, the result and the closing message after the closing answer was lost, and the whole
// transmission after the program stopped before its end (the start-up hands the kept result over).
// Every copy is acknowledged; each result goes over once, and the copy is said, but for the lost
// closing answer, which cannot be told from a second measurement.
TEST(HorSession, AResendAfterALostAnswerAddsNothingItsThreeWays) {
    const std::string obs = ObsAt("4201", "2015/05/09 10:20:30");
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        Link l;
        if (way == 0) {
            l.session->OnStream(obs);
            l.RunTimers();
            l.session->OnStream(obs + kEnd);
        } else if (way == 1) {
            l.session->OnStream(obs + kEnd);
            l.RunTimers();
            ASSERT_EQ(l.Results().size(), 1u);
            l.session->OnStream(obs + kEnd);
        } else {
            l.session->OnStream(obs);
            l.RunTimers();
            l.session.reset();  // the program stops; its next start takes up the work folder
            qz::capture::RecoverWorkFolder(l.ctx);
            ASSERT_EQ(l.Results().size(), 1u);
            GlucoseExchange restarted{l.ctx};
            l.session = l.Connection(restarted, l.sent, l.linkUp);
            l.session->OnStream(obs + kEnd);
            l.RunTimers();
            l.session.reset();
        }
        l.RunTimers();
        for (const std::string& answer : l.sent) EXPECT_NE(answer.find("A00"), std::string::npos) << answer;
        const std::size_t answers[] = {3, 4, 3};  // every message of the peer's, on this program's run
        EXPECT_EQ(l.sent.size(), answers[way]);
        const auto results = l.Results();
        // After a lost closing answer the analyser sends again what was answered whole, and that
        // is what a second measurement of equal content looks like from here: both are kept, and
        // that is said, so that a doubled record can be seen and deleted (a dropped one never is).
        ASSERT_EQ(results.size(), way == 1 ? 2u : 1u);
        for (const std::string& result : results)
            EXPECT_NE(result.find(",K1,4201,1740,"), std::string::npos) << result;
        EXPECT_EQ(Count(l.pane, std::string(qz::capture::kResentLine)), way == 1 ? 0u : 1u);
        EXPECT_EQ(Count(l.pane, "受信済みと同じ内容のメッセージを保存しました"), way == 1 ? 1u : 0u);
    }
}

// A resend whose line ends were changed on the way (LF alone, CR alone, none at all) is
// acknowledged and adds nothing.
TEST(HorSession, AResendWithOtherLineEndsAddsNothing) {
    const std::string obs = ObsAt("4203", "2015/05/09 10:20:30");
    auto ends = [&](const std::string& to) {
        std::string out;
        for (std::size_t i = 0; i < obs.size(); ++i) {
            if (obs.compare(i, 2, "\r\n") == 0) {
                out += to;
                ++i;
            } else {
                out += obs[i];
            }
        }
        return out;
    };
    for (const std::string& to : {std::string("\n"), std::string("\r"), std::string()}) {
        SCOPED_TRACE(testing::PrintToString(to));
        Link l;
        l.session->OnStream(obs);
        l.RunTimers();
        l.session->OnStream(ends(to) + kEnd);
        l.RunTimers();
        ASSERT_EQ(l.sent.size(), 3u);
        for (const std::string& answer : l.sent) EXPECT_NE(answer.find("A00"), std::string::npos) << answer;
        EXPECT_EQ(l.Results().size(), 1u);
    }
}

// The slot's resend memory cannot be written (a file where its folder should be): the result is
// durable all the same, so it is acknowledged and goes over, and the memory's failure is said.
TEST(HorSession, AResendMemoryThatCannotBeWrittenCostsNoResult) {
    Link l;
    qz::WriteFileAtomic(l.base() / "Resend", "not a folder");
    l.session->OnStream(ObsAt("4204", "2015/05/09 10:20:30"));
    l.RunTimers();
    l.session->OnStream(kEnd);
    l.RunTimers();
    ASSERT_EQ(l.sent.size(), 2u);
    for (const std::string& answer : l.sent) EXPECT_NE(answer.find("A00"), std::string::npos) << answer;
    const auto results = l.Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].find(",K1,4204,1740,"), std::string::npos) << results[0];
    EXPECT_EQ(Count(l.pane, "再送の記録を書けません"), 1u);
}

// Killed after a result's files were made durable and before it was remembered: no answer went,
// the next start hands the files over, and the analyser's resend is kept again. The two files hold
// the same bytes, so that the main program's import, which knows a result file by its content,
// stores the result once.
TEST(HorSession, AResendAfterAKillBeforeTheMemoryGivesTheSameBytesAgain) {
    Link l;
    const std::string obs = ObsAt("4205", "2015/05/09 10:20:30");
    l.session->OnStream(obs);
    l.RunTimers();
    l.session.reset();
    std::filesystem::remove(qz::capture::ResendMemoryFile(l.ctx));  // as if never written
    l.process.resendMemories.bySlot.clear();                       // and the process is gone
    qz::capture::RecoverWorkFolder(l.ctx);
    GlucoseExchange restarted{l.ctx};
    l.session = l.Connection(restarted, l.sent, l.linkUp);
    l.session->OnStream(obs + kEnd);
    l.RunTimers();
    const auto files = Files(l.ctx.jyusinDataPath);
    ASSERT_EQ(files.size(), 2u);
    std::string first, second;
    qz::ReadFileBytes(files[0], first);
    qz::ReadFileBytes(files[1], second);
    EXPECT_EQ(first, second);
}

// Honest look-alikes are no resends: the same patient measured a minute later, in one transmission
// and in the next, and another patient at the same time.
TEST(HorSession, LookAlikeResultsAllGoOver) {
    Link l;
    l.session->OnStream(ObsAt("4201", "2015/05/09 10:20:30") + ObsAt("4201", "2015/05/09 10:21:30") + kEnd);
    l.RunTimers();
    l.session->OnStream(ObsAt("4201", "2015/05/09 10:22:30") + ObsAt("4202", "2015/05/09 10:22:30") + kEnd);
    l.RunTimers();
    const auto results = l.Results();
    EXPECT_EQ(results.size(), 4u);
    EXPECT_EQ(Count(results, ",4201,1740,"), 3u);
    EXPECT_EQ(Count(l.pane, "再送"), 0u);
}

// The analyser connects again within the answer pause and sends its result again on the new
// connection: the old connection's result is answered there (its link is gone) and kept, the new
// connection gets its own answers, and the result goes over once, whether the resend came before
// the old link was ended or after.
TEST(HorSession, AReconnectWithinTheAnswerPauseKeepsTheResultOnce) {
    const std::string obs = ObsAt("9001", "2015/05/09 10:20:30");
    for (bool resendFirst : {false, true}) {
        SCOPED_TRACE(resendFirst);
        Link l;
        l.session->OnStream(obs);  // connection A; its answer waits for the pause
        std::vector<std::string> sentB;
        bool upB = true;
        std::unique_ptr<HorSession> b = l.Connection(l.exchange, sentB, upB);
        l.linkUp = false;  // A is dead to the analyser
        if (resendFirst) b->OnStream(obs + kEnd);
        l.session->AnswerAllNow();  // A ends: what it holds is answered on it
        l.session.reset();
        if (!resendFirst) b->OnStream(obs + kEnd);
        l.RunTimers();
        EXPECT_TRUE(l.sent.empty());
        ASSERT_EQ(sentB.size(), 2u);
        for (const std::string& answer : sentB) EXPECT_NE(answer.find("A00"), std::string::npos) << answer;
        const auto results = l.Results();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_NE(results[0].find(",K1,9001,1740,"), std::string::npos) << results[0];
    }
}

// A field's width is counted in characters, as for every other parser's records: a unit of 255
// two-byte characters goes over, one of 256 goes to the error line.
TEST(HorSession, AFieldIsMeasuredInCharactersAsEveryParsersRecordsAre) {
    for (const std::size_t chars : {std::size_t{255}, std::size_t{256}}) {
        SCOPED_TRACE(chars);
        Link l;
        std::string unit;
        for (std::size_t i = 0; i < chars; ++i) unit += "単";
        l.session->OnStream(Obs("<PID V=\"8\"/>\r\n<OBSTM V=\"2015/05/09 10:20:30\"/>\r\n<VAL V=\"98\"/>\r\n<UNIT V=\"" +
                                unit + "\"/>\r\n") +
                            kEnd);
        l.RunTimers();
        const auto results = l.Results();
        ASSERT_EQ(results.size(), 1u);
        if (chars == 255) EXPECT_NE(results[0].find(",98," + unit + ",HVM,"), std::string::npos) << results[0];
        else EXPECT_EQ(results[0].rfind("ERROR:受信データ異常。", 0), 0u) << results[0];
    }
}

// A control character in a field (here the value) is no value the results database would take:
// that result goes to the error line, kept raw, and is answered; the next one goes over.
TEST(HorSession, AResultWithAControlCharacterGoesToTheErrorLine) {
    Link l;
    l.session->OnStream(Obs("<PID V=\"7\"/>\r\n<OBSTM V=\"2015/05/09 10:20:30\"/>\r\n<VAL V=\"9\x01" "8\"/>\r\n") +
                        Obs(Pid("8")) + kEnd);
    l.RunTimers();
    ASSERT_EQ(l.sent.size(), 3u);
    for (const std::string& answer : l.sent) EXPECT_EQ(answer, hor01::AckFrame("2026/12/15 14:05:33"));
    const auto results = l.Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].rfind("ERROR:受信データ異常。", 0), 0u) << results[0];
    EXPECT_NE(results[1].find(",8,1740,"), std::string::npos) << results[1];
    EXPECT_FALSE(Files(l.base() / "Slog").empty());
}
