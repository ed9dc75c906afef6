// The XML links: POCT1-A conversations, the glucose analyser's messages and the vital-signs
// monitor's dialogue, each framed by its closing tag whatever the network cut.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"
#include "tests/capture3/link/LinkRig.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

std::string Poct(const std::string& kind, const std::string& body = "")
{
    return "<" + kind + ".R01><HDR><HDR.control_id V=\"9\"/></HDR>" + body + "</" + kind + ".R01>";
}

std::string Ids(const std::string& replies, const std::string& leaf)
{
    std::string out;
    const std::string open = "<" + leaf + " V=\"";
    for (std::size_t at = replies.find(open); at != std::string::npos; at = replies.find(open, at + 1))
        out += replies.substr(at + open.size(), replies.find('"', at + open.size()) - at - open.size()) + " ";
    return out;
}

std::string Spot(const std::string& data) { return "<?xml version=\"1.0\"?>\n<Spot>\n" + data + "</Spot>\n"; }

} // namespace

TEST(PoctLink, ConversationNumbersEveryMessageHoweverTheStreamIsCut)
{
    const std::vector<std::string> talk{"junk before hello", Poct("HEL"), Poct("DST"),
                                        Poct("OBS", "<SVC><PT><OBS V=\"WBC\"/></PT></SVC>"), Poct("OBS"), Poct("EOT")};
    std::string first;
    for (const auto& cut : Cuttings(talk)) {
        LinkRig rig("2550");
        for (const auto& a : cut) rig.Feed(a);
        rig.Advance(10);  // the directive follows its pause
        EXPECT_EQ(Ids(rig.replies, "HDR.control_id"), "4001 4002 4003 4004 4005 4006 ");
        EXPECT_EQ(Ids(rig.replies, "ACK.ack_control_id"), "10001 10002 10003 10004 ");
        EXPECT_EQ(Ids(rig.replies, "REQ.request_cd"), "ROBS ");
        EXPECT_EQ(Ids(rig.replies, "DTV.command_cd"), "START_CONTINUOUS ");
        // Each observation message with a result block is read alone, as it is acknowledged; one
        // without is only answered.
        ASSERT_EQ(Parsed().size(), 1u);
        EXPECT_EQ(Parsed()[0].records, std::vector<std::string>{talk[3]});
        if (first.empty()) first = rig.replies;
        EXPECT_EQ(rig.replies, first);
    }
}

// A message of the conversation whose root is of another version (a control observation as
// OBS.R02) is one of it like any other: stored, logged and acknowledged, also when it comes in one
// arrival with the end of topic; holding no patient's result, it is read with the whole
// conversation at its end. What belongs to no message (text before the hello, a
// message while no conversation is open) is kept raw with a log line and answered by nothing.
TEST(PoctLink, EveryMessageOfAConversationWhateverItsVersionAndNothingElseUnseen)
{
    const std::string r02 = "<OBS.R02><HDR/><SVC><PT><OBS V=\"WBC\"/></PT></SVC></OBS.R02>";
    const std::vector<std::string> talk{Poct("DST"), "junk before hello", Poct("HEL"), Poct("DST"), r02, Poct("EOT")};
    for (const auto& cut : Cuttings(talk)) {
        LinkRig rig("2550");
        for (const auto& a : cut) rig.Feed(a);
        rig.Advance(10);
        EXPECT_EQ(Ids(rig.replies, "HDR.control_id"), "4001 4002 4003 4004 4005 ");
        EXPECT_EQ(Ids(rig.replies, "ACK.ack_control_id"), "10001 10002 10003 ");
        ASSERT_EQ(Parsed().size(), 1u);
        const std::vector<std::string>& read = Parsed()[0].records;
        EXPECT_NE(std::find(read.begin(), read.end(), r02), read.end());
        EXPECT_EQ(read.back(), Poct("EOT"));
        EXPECT_EQ(rig.BlockText(2), r02 + "\r\n");
        std::string raw;
        for (const auto& month : Files(rig.base() / "Slog"))
            for (const auto& f : Files(month)) raw += ReadText(f);
        EXPECT_NE(raw.find(Poct("DST")), std::string::npos);
        EXPECT_NE(raw.find("junk before hello"), std::string::npos);
        int lines = 0;
        for (const auto& l : rig.pane) lines += l.find("の外の") != std::string::npos ? 1 : 0;
        EXPECT_EQ(lines, 2);
    }
}

TEST(PoctLink, AcknowledgementIsExactAndANewHelloStartsAgain)
{
    LinkRig rig("2550");
    rig.Feed(Poct("DST"));  // no conversation yet: nothing
    EXPECT_EQ(rig.replies, "");
    rig.Feed(Poct("HEL"));
    EXPECT_EQ(rig.replies,
              "<ACK.R01><HDR><HDR.control_id V=\"4001\"/><HDR.version_id V=\"POCT1\"/>"
              "<HDR.creation_dttm V=\"2026-12-15T14:05:33+01:00\"/></HDR><ACK><ACK.type_cd V=\"AA\"/>"
              "<ACK.ack_control_id V=\"10001\"/></ACK></ACK.R01>");
    EXPECT_EQ(rig.BlockText(0), Poct("HEL") + "\r\n");  // kept at once, before the conversation ends
    rig.Feed(Poct("DST", "<EOT.R01>"));  // end of topic rules: no acknowledgement, no request
    rig.Advance(10);                      // the directive follows its pause
    EXPECT_EQ(Ids(rig.replies, "HDR.control_id"), "4001 4002 ");
    EXPECT_EQ(Ids(rig.replies, "DTV.command_cd"), "START_CONTINUOUS ");
    EXPECT_EQ(rig.BlockText(1), Poct("DST", "<EOT.R01>") + "\r\n");
    rig.replies.clear();
    rig.Feed(Poct("HEL"));
    EXPECT_EQ(Ids(rig.replies, "HDR.control_id"), "4001 ");
    EXPECT_EQ(rig.ends, 0);
}

TEST(PoctLink, TheRequestAndTheDirectiveFollowAPauseOfTenMilliseconds)
{
    LinkRig rig("2550");
    rig.Feed(Poct("HEL"));
    rig.replies.clear();
    rig.Feed(Poct("DST"));
    // The status is acknowledged at once; the observation request waits 10 ms.
    EXPECT_EQ(Ids(rig.replies, "HDR.control_id"), "4002 ");
    EXPECT_EQ(rig.wakeAt, rig.now + 10);
    rig.Advance(9);
    EXPECT_EQ(Ids(rig.replies, "REQ.request_cd"), "");
    rig.Advance(1);
    EXPECT_EQ(Ids(rig.replies, "HDR.control_id"), "4002 4003 ");
    EXPECT_EQ(Ids(rig.replies, "REQ.request_cd"), "ROBS ");
    rig.replies.clear();
    rig.Feed(Poct("EOT"));
    EXPECT_EQ(rig.replies, "");  // parsed; the directive after its pause
    rig.Advance(10);
    EXPECT_EQ(Ids(rig.replies, "HDR.control_id"), "4004 ");
    EXPECT_EQ(Ids(rig.replies, "DTV.command_cd"), "START_CONTINUOUS ");
}

TEST(HorLink, EveryMessageOfAConnectionIsKeptAndAcknowledged)
{
    const std::string obs = "<OBS.HOR01><HDR/><OBS><PID V=\"1\"/></OBS></OBS.HOR01>\r\n";
    for (const auto& cut : Cuttings({obs, obs})) {
        LinkRig rig("1740");
        for (const auto& a : cut) rig.Feed(a);
        const std::string ack = "<ACK.HOR01>\r\n<HDR>\r\n<MSGVR V=\"100\"/>\r\n</HDR>\r\n<ACK>\r\n<ANSTP V=\"A00\"/>\r\n"
                                "<SETTM V=\"2026-12-15 14:05:33\"/>\r\n</ACK>\r\n</ACK.HOR01>\r\n";
        EXPECT_EQ(rig.replies, ack + ack);
        EXPECT_EQ(rig.BlockText(1), obs.substr(0, obs.size() - 2) + "\r\n");
        EXPECT_TRUE(Parsed().empty());
        EXPECT_NE(rig.pane.back().find("1740 -ASC-0002 : "), std::string::npos);
        // No parser reads them and the next message replaces the block file: each is kept raw too.
        std::size_t raw = 0;
        for (const auto& month : Files(rig.base() / "Slog")) raw += Files(month).size();
        EXPECT_EQ(raw, 2u);
    }
}

TEST(HorLink, TextInFrontOfAMessageIsKeptRawAndTheMessageAcknowledged)
{
    const std::string obs = "<OBS.HOR01><HDR/><OBS><PID V=\"1\"/></OBS></OBS.HOR01>";
    LinkRig rig("1740");
    rig.Feed("NOISE-BETWEEN-5678\r\n" + obs);
    EXPECT_NE(rig.replies.find("<ANSTP V=\"A00\"/>"), std::string::npos);
    EXPECT_EQ(rig.BlockText(1), obs + "\r\n");
    std::string raw;
    for (const auto& month : Files(rig.base() / "Slog"))
        for (const auto& f : Files(month)) raw += ReadText(f);
    EXPECT_NE(raw.find("NOISE-BETWEEN-5678"), std::string::npos);
    EXPECT_NE(raw.find(obs), std::string::npos);
}

TEST(SpotLink, StatusPatientAndVitalsAnswers)
{
    LinkRig rig("3140");
    {
        qz::sql::Database db(rig.base() / "QZ_Varnet.hvm");
        db.exec("CREATE TABLE T_KANJYA (KANJYAID TEXT, SHIMEI TEXT, SHIMEIKANA TEXT, SEX TEXT, BIRTHYMD TEXT);"
                "INSERT INTO T_KANJYA VALUES ('12345', 'A&B <山田>', 'ﾔﾏﾀﾞ', '1', NULL);");
    }
    const std::string status = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Spot>\n<CommInfo Type=\"Response\">\n"
                               "<TimeStamp>2026/12/15 14:05:33</TimeStamp>\n<Status>OK</Status>\n<Message></Message>\n"
                               "</CommInfo>\n";
    const std::string both = Spot("<Data Type=\"ConfirmConnection\"></Data>\n<Data Type=\"UserInfoReq\">"
                                  "<Patient ID=\"12345\">\r\n</Patient></Data>\n");
    for (const auto& cut : Cuttings({both})) {
        rig.replies.clear();
        for (const auto& a : cut) rig.Feed(a);
        const std::string patient = status + "<Data Type=\"UserInfoReq\">\n<Patient ID=\"12345\">\n"
                                             "<Name>A&amp;B &lt;山田&gt;</Name>\n</Patient>\n</Data>\n</Spot>\n";
        ASSERT_EQ(rig.replies.substr(0, status.size() + 8), status + "</Spot>\n");
        EXPECT_EQ(rig.replies.substr(status.size() + 8), *qz::ConvertText(patient, "UTF-8", "UTF-16LE"));
    }
    EXPECT_TRUE(Parsed().empty());

    // No Patient element: empty ID and name, no look-up.
    rig.replies.clear();
    rig.Feed(Spot("<Data Type=\"UserInfoReq\"></Data>"));
    EXPECT_NE(rig.replies.find(*qz::ConvertText("<Patient ID=\"\">\n<Name></Name>", "UTF-8", "UTF-16LE")),
              std::string::npos);

    // SendVitals: parsed, answered with the status, the count starts again.
    rig.replies.clear();
    const std::string vitals = Spot("<Data Type=\"SendVitals\"><BP>120</BP></Data>");
    rig.Feed(vitals);
    ASSERT_EQ(Parsed().size(), 1u);
    EXPECT_EQ(Parsed()[0].records[0], vitals.substr(0, vitals.size() - 1));
    EXPECT_EQ(rig.replies, status + "</Spot>\n");
    rig.Feed(Spot("<Data Type=\"ConfirmConnection\"></Data>"));
    EXPECT_NE(rig.pane.back().find("受信データ出力(接続要求) -- 3140 -ASC-0001 : "), std::string::npos);
}

TEST(SpotLink, AnIdIsReadAsXmlTextLookedUpAndEscapedOnceInTheAnswer)
{
    LinkRig rig("3140");
    {
        qz::sql::Database db(rig.base() / "QZ_Varnet.hvm");
        db.exec("CREATE TABLE T_KANJYA (KANJYAID TEXT, SHIMEI TEXT, SHIMEIKANA TEXT, SEX TEXT, BIRTHYMD TEXT);"
                "INSERT INTO T_KANJYA VALUES ('12&3', '山田', '', '1', NULL);"
                "INSERT INTO T_KANJYA VALUES ('<7>', '鈴木', '', '2', NULL);"
                "INSERT INTO T_KANJYA VALUES ('A1', '佐藤', '', '1', NULL);"
                "INSERT INTO T_KANJYA VALUES ('1&2', '田中', '', '2', NULL);"
                "INSERT INTO T_KANJYA VALUES ('12', '高橋', '', '1', NULL);"
                "INSERT INTO T_KANJYA VALUES ('A7山田', '伊藤', '', '1', NULL);");
    }
    struct Case {
        const char* sent;      // the ID attribute as the monitor writes it
        const char* answered;  // as it goes back: escaped once
        const char* name;
        const char* encoding = nullptr;  // declared, and the message written in it
    };
    for (const Case& c : {Case{"12&amp;3", "12&amp;3", "山田"}, Case{"&lt;7&gt;", "&lt;7&gt;", "鈴木"},
                          Case{"&#x41;1", "A1", "佐藤"}, Case{"1&2", "1&amp;2", "田中"},
                          // A reference to a control character is no ID: it finds no patient, not "12".
                          Case{"12&#0;34", "12&amp;#0;34", ""}, Case{"12&#x1B;34", "12&amp;#x1B;34", ""},
                          Case{"A7山田", "A7山田", "伊藤", "EUC-JP"}}) {
        SCOPED_TRACE(c.sent);
        rig.replies.clear();
        std::string message = Spot(std::string("<Data Type=\"UserInfoReq\"><Patient ID=\"") + c.sent + "\"></Patient></Data>\n");
        if (c.encoding)
            message = *qz::ConvertText(qz::ReplaceAll(message, "<?xml version=\"1.0\"?>",
                                                      std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>"),
                                       "UTF-8", c.encoding);
        rig.Feed(message);
        const std::string answer = std::string("<Patient ID=\"") + c.answered + "\">\n<Name>" + c.name + "</Name>";
        EXPECT_NE(rig.replies.find(*qz::ConvertText(answer, "UTF-8", "UTF-16LE")), std::string::npos);
    }
}

TEST(SpotLink, VitalsEndTheProgramInIdModeTwoAfterTheAnswer)
{
    LinkRig rig("3140");
    rig.ctx.settings.idEntry = "2";
    rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return &RecordParse; }});
    rig.Feed(Spot("<Data Type=\"AuthenticateUser\"></Data>"));
    EXPECT_EQ(rig.replies, "");
    rig.Feed(Spot("<Data Type=\"SendVitals\"></Data>") + Spot("<Data Type=\"SendVitals\"></Data>"));
    EXPECT_EQ(rig.ends, 1);
    EXPECT_EQ(Parsed().size(), 1u);  // nothing after the end
    EXPECT_NE(rig.replies.find("<Status>OK</Status>"), std::string::npos);
}

TEST(Links, NoiseNeverCrashesAndAnUnendedStreamIsCutOff)
{
    for (const std::string code : {"2550", "1740", "3140", "2360", "2590", "3130"}) {
        LinkRig rig(code);
        std::string noise(4096, 'x');
        for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919u) % 251);
        rig.Feed(noise);
        std::size_t fed = noise.size();
        while (rig.closes == 0 && fed <= std::max(kMessageLimit, kSpiroMessageLimit) + 65536) {
            rig.Feed(std::string(65536, '<'));
            fed += 65536;
        }
        EXPECT_EQ(rig.closes, 1) << code;
    }
}

// The monitor that may not have had the status answer to its readings sends them again, on the same
// connection or on its next one, under a new time of sending: answered as any readings are. Nothing
// tells that from a second measurement of equal readings: parsed again each time, and said. The same
// patient measured again a minute later is parsed too.
TEST(SpotLink, ReadingsSentAgainAreParsedAgainAndSaidOnThisConnectionAndTheNext)
{
    const auto vitals = [](const std::string& sentAt, const std::string& measured) {
        return Spot("<CommInfo Type=\"Request\">\n<TimeStamp>2026/12/16 " + sentAt + "</TimeStamp>\n</CommInfo>\n"
                    "<Data Type=\"SendVitals\">\n<Patient ID=\"12345\">\n</Patient>\n<NIBP>\n<Value Type=\"0\">\n"
                    "<SYS Unit=\"mmHg\">128</SYS>\n<MeasureTime>2026/12/16 " + measured + "</MeasureTime>\n"
                    "</Value>\n</NIBP>\n</Data>\n");
    };
    const auto answers = [](const std::string& replies) {
        int n = 0;
        for (std::size_t at = replies.find("<Status>OK</Status>"); at != std::string::npos;
             at = replies.find("<Status>OK</Status>", at + 1))
            ++n;
        return n;
    };
    const auto keptBoth = [](const std::string& line) {
        return line.find(qz::capture::kKeptBothLine) != std::string::npos;
    };
    LinkRig rig("3140");
    rig.Feed(vitals("10:21:00", "10:20:30"));
    rig.Feed(vitals("10:21:20", "10:20:30"));
    EXPECT_EQ(answers(rig.replies), 2);
    EXPECT_EQ(Parsed().size(), 2u);
    EXPECT_TRUE(keptBoth(rig.pane.back())) << rig.pane.back();

    rig.Remake();  // the monitor connects again, or the program was started again
    rig.replies.clear();
    rig.Feed(vitals("10:22:00", "10:20:30"));
    EXPECT_EQ(answers(rig.replies), 1);
    EXPECT_EQ(Parsed().size(), 3u);
    EXPECT_TRUE(keptBoth(rig.pane.back())) << rig.pane.back();
    for (const std::string& line : rig.pane) EXPECT_EQ(line.find(qz::capture::kResentLine), std::string::npos) << line;
    rig.Feed(vitals("10:22:10", "10:21:30"));
    EXPECT_EQ(Parsed().size(), 4u) << "another measurement a minute later";
}
