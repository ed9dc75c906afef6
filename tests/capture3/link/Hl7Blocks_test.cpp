// HL7 blocks as analysers send them: several messages in one frame (one after another, or a batch
// with its file and batch headers) are read each on its own, as if it had come alone, and answered
// as the analyser's protocol answers them; a message with an image in it, megabytes long, is taken
// whole.
#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"
#include "tests/capture/parsers/HandOverScan.h"
#include "tests/capture3/link/LinkSeams.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

std::string Message(const std::string& control, const std::string& patient, const std::string& wbc,
                    const std::string& extra = "")
{
    return "MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|" + control + "|P|2.5\rPID|1||\"" + patient +
           "\"\rSPM|1" + std::string(10, '|') + "P\r" + extra + "OBX|1|NM|WBC^WBC||" + wbc +
           "|10*3/uL^^|3.5-9.0|^||||F|||||||20261216105959\r";
}

std::vector<std::string> Over(const LinkRig& rig)
{
    std::vector<std::string> out;
    for (const std::string& l : ResultLines(rig)) {
        const std::vector<std::string> f = qz::Split(l, ',');
        out.push_back(f[3] + ":" + f[13]);
    }
    return out;
}

// Each result file as "patient:date:value" of its lines, files in name order: whose and when each
// file is, as the main program files it.
std::vector<std::string> ByFile(const LinkRig& rig)
{
    std::vector<std::string> out;
    for (const auto& file : Files(rig.ctx.jyusinDataPath)) {
        std::string lines;
        for (const std::string& l : qz::Split(ReadText(file), '\n')) {
            const std::vector<std::string> f = qz::Split(qz::ReplaceAll(l, "\r", ""), ',');
            if (f.size() < 14 || l.rfind("ERROR:", 0) == 0) continue;
            lines += (lines.empty() ? "" : " ") + f[3] + ":" + f[0] + ":" + f[13];
        }
        if (!lines.empty()) out.push_back(lines);
    }
    return out;
}

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> Acknowledged(const std::string& replies)
{
    std::vector<std::string> out;
    for (std::size_t at = replies.find("MSA|"); at != std::string::npos; at = replies.find("MSA|", at + 1))
        out.push_back(replies.substr(at + 4, replies.find_first_of("\r\x1c", at) - at - 4));
    return out;
}

// The chemistry analyser's OUL: a PID (none when `patient` is null), one result timed `when`.
std::string Oul(const std::string& control, const char* patient, const std::string& value, const std::string& when)
{
    return "MSH|^~\\&|BiOLiS30i||||20261216120000||OUL^R22^OUL_R22|" + control + "|P|2.5\r" +
           (patient ? "PID|1||" + std::string(patient) + "^^^^PI\r" : std::string()) +
           "OBX|1|NM|3^ALT(GPT)^L||" + value + "^|U/L^||N|||F|||" + when + "\r";
}

} // namespace

// Every message of a block is read as if it had come alone: a control message ends only itself, a
// message without its patient takes no other's, each message is dated by its own analysis time.
// The haematology analyser waits for one answer to the frame: it gets one, with the control ID of
// the frame's first message, a batch's too.
TEST(Hl7Blocks, EachMessageOfABlockIsReadAloneAndTheFrameAnsweredOnce)
{
    const auto mek = [](const std::string& control, const char* patient, const std::string& wbc,
                        const std::string& role = "P", const std::string& when = "20261216105959") {
        return "MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|" + control + "|P|2.5\r" +
               (patient ? "PID|1||\"" + std::string(patient) + "\"\r" : std::string()) + "SPM|1" +
               std::string(10, '|') + role + "\rOBX|1|NM|WBC^WBC||" + wbc + "|10*3/uL^^|3.5-9.0|^||||F|||||||" + when +
               "\r";
    };
    const std::string three = mek("M0", "30000", "6.4") + mek("M1", "30001", "7.4") + mek("M2", "30002", "8.4");
    const std::vector<std::string> threeOver{"30000:20261216:6.4", "30001:20261216:7.4", "30002:20261216:8.4"};
    struct Case {
        const char* what;
        std::string block;
        std::vector<std::string> over;  // by result file
        std::vector<std::string> answers;
    } cases[] = {
        {"one plain message", mek("M0", "30000", "6.4"), {"30000:20261216:6.4"}, {"AA|M0"}},
        {"three messages", three, threeOver, {"AA|M0"}},
        {"a batch", "FHS|^~\\&|MEK-9100|NK\rBHS|^~\\&|MEK-9100|NK\r" + three + "BTS|3\rFTS|1\r", threeOver,
         {"AA|M0"}},
        {"a control message among patients",
         mek("A1", "42001", "6.1") + mek("A2", "QC1", "9.9", "Q") + mek("A3", "42003", "6.3"),
         {"42001:20261216:6.1", "42003:20261216:6.3"},
         {"AA|A1"}},
        // Alone, a message without a PID names no patient.
        {"a message without its patient among patients",
         mek("B1", "42001", "6.1") + mek("B2", nullptr, "6.2") + mek("B3", "42003", "6.3"),
         {"42001:20261216:6.1", ":20261216:6.2", "42003:20261216:6.3"},
         {"AA|B1"}},
        {"messages with dates of their own",
         mek("D1", "42001", "6.1", "P", "20261214080000") + mek("D2", "42002", "6.2", "P", "20261215090000"),
         {"42001:20261214:6.1", "42002:20261215:6.2"},
         {"AA|D1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkRig rig("2590", nullptr);
        UseProgramParser(rig);
        rig.Feed("\x0b" + c.block + "\x1c\r");
        EXPECT_EQ(Sorted(ByFile(rig)), Sorted(c.over));
        EXPECT_EQ(qz::test::ScanHandOver(rig.ctx.jyusinDataPath).errorFiles, 0);
        EXPECT_EQ(Acknowledged(rig.replies), c.answers) << rig.replies;
    }
}

// The chemistry analyser: the same blocks, answered once for the frame as it always is.
TEST(Hl7Blocks, EachMessageOfAChemistryBlockIsReadAlone)
{
    struct Case {
        const char* what;
        std::string block;
        std::vector<std::string> over;
    } cases[] = {
        {"one plain message", Oul("C1", "42001", "21", "20261216101500"), {"42001:20261216:21"}},
        // Alone, a message without a PID names patient "0".
        {"a message without its patient among patients",
         Oul("C1", "42001", "21", "20261216101500") + Oul("C2", nullptr, "22", "20261216101600") +
             Oul("C3", "42003", "23", "20261216101700"),
         {"42001:20261216:21", "0:20261216:22", "42003:20261216:23"}},
        {"messages with dates of their own",
         Oul("C1", "42001", "21", "20261214101500") + Oul("C2", "42002", "22", "20261215101600"),
         {"42001:20261214:21", "42002:20261215:22"}},
        {"a batch",
         "FHS|^~\\&|||||20261216120000\rBHS|^~\\&|||||20261216120000\r" + Oul("C1", "42001", "21", "20261214101500") +
             Oul("C2", "42002", "22", "20261215101600") + "BTS|2\rFTS|1\r",
         {"42001:20261214:21", "42002:20261215:22"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkRig rig("2360", nullptr);
        UseProgramParser(rig);
        rig.Feed("\x0b" + c.block + "\x1c\r");
        EXPECT_EQ(Sorted(ByFile(rig)), Sorted(c.over));
        EXPECT_EQ(Acknowledged(rig.replies), (std::vector<std::string>{"AA|OUL"})) << rig.replies;
    }
}

// Each message of a chemistry frame is read from a block file of its own, yet the frame's block
// file ends as the frame came: a message of it that gave no result (here one without results, in
// front of a patient's) stays there, and nothing else is kept of it.
TEST(Hl7Blocks, TheChemistryFramesBlockFileHoldsTheWholeFrame)
{
    const std::string frame = "\x0b" + qz::ReplaceAll(Oul("C1", "42001", "21", "20261216101500"), "OBX|", "NTE|") +
                              Oul("C2", "42002", "22", "20261216101600") + "\x1c\r";
    LinkRig rig("2360", nullptr);
    UseProgramParser(rig);
    rig.Feed(frame);
    EXPECT_EQ(Sorted(ByFile(rig)), (std::vector<std::string>{"42002:20261216:22"}));
    EXPECT_EQ(rig.BlockText(1), frame + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(rig.base() / "Slog"));
}

// Segments in front of a chemistry frame's first header belong to no message: a patient there
// names none of the frame's results (alone, a message without a PID names patient "0"); they are
// kept raw, and the block file holds the frame whole.
TEST(Hl7Blocks, APatientInFrontOfTheChemistryFramesHeaderNamesNoMessage)
{
    const std::string frame = "\x0bPID|1||99999^^^^PI\r" + Oul("P1", nullptr, "21", "20261216101500") + "\x1c\r";
    LinkRig rig("2360", nullptr);
    UseProgramParser(rig);
    rig.Feed(frame);
    EXPECT_EQ(ByFile(rig), (std::vector<std::string>{"0:20261216:21"}));
    EXPECT_EQ(rig.BlockText(1), frame + "\r\n");
    std::vector<std::string> copies;
    for (const auto& e : std::filesystem::recursive_directory_iterator(rig.base() / "Slog"))
        if (e.is_regular_file()) copies.push_back(ReadText(e.path()));
    EXPECT_EQ(copies, (std::vector<std::string>{"\x0bPID|1||99999^^^^PI\r\r\n"}));
}

// A block that begins with a batch header shorter than a message header: the chemistry analyser's
// one answer takes the header's seventh field as its time, and nothing of the next segment.
TEST(Hl7Blocks, ABatchOnTheChemistryAnalyserIsAnsweredWithItsHeadersTimeAlone)
{
    const std::string block = "FHS|^~\\&|||||20261216120000\rBHS|^~\\&|||||20261216120000\r" +
                              Message("M0", "30000", "6.4") + "BTS|1\rFTS|1\r";
    LinkRig rig("2360", nullptr);
    UseProgramParser(rig);
    rig.Feed("\x0b" + block + "\x1c\r");
    EXPECT_EQ(rig.replies,
              "MSH|^~\\&|^BiOLiS30i^||^Laboratory Information System^||20261216120000||ACK^R23^ACK|OUL||2.5||||||ASCII|||"
              "\rMSA|AA|OUL\r\x1c\r");
}

// A batch on the haematology analyser: one acknowledgement, whose echoed fields (sending
// application and facility, control ID, character set) are those of the batch's first message;
// the next frame is answered by its own.
TEST(Hl7Blocks, ABatchOnTheHaematologyAnalyserIsAnsweredOnceByItsFirstMessage)
{
    const std::string first = qz::ReplaceAll(Message("M0", "30000", "6.4"), "MEK-9100|NK|", " MEK-9100 | NK |");
    const std::string block = "FHS|^~\\&|FILEAPP|FILEFAC\rBHS|^~\\&|BATCHAPP|BATCHFAC|||||||B9\r" +
                              qz::ReplaceAll(first, "|P|2.5\r", "|P|2.5|||NE|AL|| ASCII \r") +
                              Message("M1", "30001", "7.4") + "BTS|2\rFTS|1\r";
    LinkRig rig("2590", nullptr);
    UseProgramParser(rig);
    rig.Feed("\x0b" + block + "\x1c\r");
    const std::string stamp = rig.ctx.Now().Stamp();
    EXPECT_EQ(rig.replies, "\x0bMSH|^~\\&|QZ_Varnet|Halvemoor|MEK-9100|NK|" + stamp +
                               "||ACK^R22^ACK_R22|M0|P|2.5|||NE|AL||ASCII|||LAB-29^IHE\rMSA|AA|M0\x1c\r");
    EXPECT_EQ(Over(rig).size(), 2u);
    rig.replies.clear();
    rig.Feed("\x0b" + Message("M2", "30002", "8.4") + "\x1c\r");
    EXPECT_EQ(Acknowledged(rig.replies), (std::vector<std::string>{"AA|M2"}));
}

// The frame's second VT says that the message before it never got its FS, and a header in the
// middle of a segment that the segment before it was cut: in both the cut message goes nowhere.
TEST(Hl7Blocks, AMessageCutShortByTheNextStillGoesNowhere)
{
    const std::string cut = Message("M0", "30000", "6.4");
    for (const std::string& block : {cut + "\x0b" + Message("M1", "30001", "7.4"),
                                     cut.substr(0, cut.size() - 20) + Message("M1", "30001", "7.4")}) {
        LinkRig rig("2590", nullptr);
        UseProgramParser(rig);
        rig.Feed("\x0b" + block + "\x1c\r");
        EXPECT_EQ(Over(rig), (std::vector<std::string>{"30001:7.4"}));
        EXPECT_NE(rig.replies.find("MSA|AA|M1"), std::string::npos) << rig.replies;
    }
}

// A field whose value ends in "MSH" (a name, an order number), or a text that quotes a header, behind
// an escaped line end ("\X0D\") or as it stands in a note or a text result, begins no message: the
// message goes over whole under its own patient and date, answered with its own control ID, and
// nothing of it is given up as cut short.
TEST(Hl7Blocks, AHeaderInsideASegmentBeginsNoMessage)
{
    const std::string quoted = "\\X0D\\MSH|^~\\&|MEK-9100|NK";
    const std::string raw = "MSH|^~\\&|MEK-9100|NK";
    struct Case {
        std::string code, arrival, over;
    } cases[] = {
        {"2590", "\x0b" + qz::ReplaceAll(Message("F1", "30000", "6.4"), "SPM|1|", "SPM|1|TAMSH") + "\x1c\r",
         "30000:20261216:6.4"},
        {"2590", "\x0b" + Message("F1", "30000", "6.4", "NTE|1||a" + quoted + "\r") + "\x1c\r", "30000:20261216:6.4"},
        {"2590", "\x0b" + Message("F1", "30000", "6.4", "NTE|1||echo " + raw + "\r") + "\x1c\r", "30000:20261216:6.4"},
        {"2590", "\x0b" + Message("F1", "30000", "6.4") + "OBX|2|ST|NOTE^NOTE||see MSH|^~\\&|\r\x1c\r",
         "30000:20261216:6.4"},
        {"2360", "\x0b" + qz::ReplaceAll(Oul("F1", "42001", "21", "20261214101500"), "PID|1||", "PID|1|XMSH|") + "\x1c\r",
         "42001:20261214:21"},
        {"2360", "\x0b" + Oul("F1", "42001", "21", "20261214101500") + "NTE|1||a" + quoted + "\r\x1c\r",
         "42001:20261214:21"},
        {"2360", "\x0b" + Oul("F1", "42001", "21", "20261214101500") + "NTE|1||echo " + raw + "\r\x1c\r",
         "42001:20261214:21"},
        {"2970",
         "MSH|^~\\&|AG2||||20261214103000||ORU^R01\r\nOBR|1|000_123||XMSH|\r\nOBX|1|ST|1^Flu A||+\r\n",
         "123:20261214:陽性(増感前)"},
        {"2970",
         "MSH|^~\\&|AG2||||20261214103000||ORU^R01\r\nOBR|1|000_123||a" + quoted + "\r\nOBX|1|ST|1^Flu A||+\r\n",
         "123:20261214:陽性(増感前)"},
        {"2970",
         "MSH|^~\\&|AG2||||20261214103000||ORU^R01\r\nOBR|1|000_123||echo " + raw + "\r\nOBX|1|ST|1^Flu A||+\r\n",
         "123:20261214:陽性(増感前)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + " " + c.arrival);
        LinkRig rig(c.code, nullptr);
        UseProgramParser(rig);
        rig.Feed(c.arrival);
        rig.Advance(3000);
        EXPECT_EQ(ByFile(rig), (std::vector<std::string>{c.over}));
        if (c.code != "2970") EXPECT_EQ(Acknowledged(rig.replies).size(), 1u) << rig.replies;
        if (c.code == "2360") EXPECT_NE(rig.replies.find("||20261216120000||ACK^R23"), std::string::npos) << rig.replies;
        if (c.code == "2590") EXPECT_EQ(Acknowledged(rig.replies), (std::vector<std::string>{"AA|F1"}));
        EXPECT_FALSE(std::filesystem::exists(rig.base() / "Slog"));
    }
}

// The chemistry analyser's message whose segments end in CR LF is read the same however the network
// cuts it: in two receptions it goes over under its patient, and two such messages of one frame sent
// in pieces of five bytes go over each under its own.
TEST(Hl7Blocks, ChemistrySegmentsEndingInCrLfHoldAcrossReceptions)
{
    const std::string one = qz::ReplaceAll(Oul("C1", "55501", "21", "20261214101500"), "\r", "\r\n");
    const std::string two = qz::ReplaceAll(Oul("C2", "55502", "34", "20261215101500"), "\r", "\r\n");
    {
        LinkRig rig("2360", nullptr);
        UseProgramParser(rig);
        const std::string frame = "\x0b" + one + "\x1c\r";
        rig.Feed(frame.substr(0, 80));
        rig.Feed(frame.substr(80));
        EXPECT_EQ(ByFile(rig), (std::vector<std::string>{"55501:20261214:21"}));
        EXPECT_EQ(Acknowledged(rig.replies), (std::vector<std::string>{"AA|OUL"}));
    }
    {
        LinkRig rig("2360", nullptr);
        UseProgramParser(rig);
        const std::string frame = "\x0b" + one + two + "\x1c\r";
        for (std::size_t at = 0; at < frame.size(); at += 5) rig.Feed(frame.substr(at, 5));
        EXPECT_EQ(Sorted(ByFile(rig)), (std::vector<std::string>{"55501:20261214:21", "55502:20261215:34"}));
        EXPECT_EQ(Acknowledged(rig.replies), (std::vector<std::string>{"AA|OUL"}));
        EXPECT_FALSE(std::filesystem::exists(rig.base() / "Slog"));
    }
}

// A message given up at the receive time-out is kept raw only: its tail, when it comes after the
// pause, is refused, so that the analyser sends the message again, and nothing of it goes over.
TEST(Hl7Blocks, TheTailOfAMessageCutByAPauseIsRefused)
{
    struct Case {
        std::string code, message, refusal;
    } cases[] = {{"2590", Message("P1", "30000", "6.4"), "AR|P1"},
                 {"2360", Oul("P1", "42001", "21", "20261214101500"), "AR|OUL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        LinkRig rig(c.code, nullptr);
        UseProgramParser(rig);
        const std::string frame = "\x0b" + c.message + "\x1c\r";
        rig.Feed(frame.substr(0, 60));
        rig.Advance(40000);
        rig.Feed(frame.substr(60));
        EXPECT_EQ(Acknowledged(rig.replies), (std::vector<std::string>{c.refusal}));
        EXPECT_TRUE(ResultLines(rig).empty());
        // The analyser sends it again whole: kept and acknowledged.
        rig.Feed(frame);
        EXPECT_EQ(Acknowledged(rig.replies).size(), 2u);
        EXPECT_EQ(Acknowledged(rig.replies).back().substr(0, 3), "AA|");
        EXPECT_EQ(ResultLines(rig).size(), 1u);
    }
}

// Five megabytes of image in one result segment, arriving as the network cuts it: the message is
// taken whole, its numeric result goes over and it is acknowledged.
TEST(Hl7Blocks, AMessageWithAFiveMegabyteImageIsTakenWhole)
{
    std::string image(5 * 1024 * 1024, 'A');
    for (std::size_t i = 0; i < image.size(); i += 77) image[i] = static_cast<char>('a' + i % 26);
    const std::string message = Message("IMG1", "35000", "6.4", "OBX|2|ED|IMG^Image||^AP^PNG^Base64^" + image + "\r");
    for (const std::string code : {"2590", "2360"}) {
        SCOPED_TRACE(code);
        LinkRig rig(code, nullptr);
        UseProgramParser(rig);
        const std::string bytes = "\x0b" + message + "\x1c\r";
        for (std::size_t at = 0; at < bytes.size(); at += 65536) rig.Feed(bytes.substr(at, 65536));
        EXPECT_EQ(rig.closes, 0);
        EXPECT_NE(rig.replies.find("MSA|AA|"), std::string::npos);
        if (std::string(code) == "2590") EXPECT_EQ(Over(rig), (std::vector<std::string>{"35000:6.4"}));
        std::error_code ec;
        EXPECT_GE(std::filesystem::file_size(rig.base() / ("c" + std::string(code) + "_" + rig.ctx.slot) /
                                                 ("c" + std::string(code) + (code == std::string("2590") ? "_0" : "_1") + ".txt"),
                                             ec),
                  image.size());
    }
}

// A message longer than a link holds in memory (70 MB of image) is refused, the analyser told so,
// and kept whole in one raw copy; the connection goes on and the next message is read.
TEST(Hl7Blocks, AMessagePastTheBoundIsRefusedAndKeptWholeInOneRawCopy)
{
    std::string image(70 * 1024 * 1024, 'A');
    for (std::size_t i = 0; i < image.size(); i += 77) image[i] = static_cast<char>('a' + i % 26);
    const std::string big = "\x0b" + Message("BIG1", "35000", "6.4", "OBX|2|ED|IMG^Image||^AP^PNG^Base64^" + image + "\r") +
                            "\x1c\r";
    for (const std::string code : {"2590", "2360"}) {
        SCOPED_TRACE(code);
        LinkRig rig(code, nullptr);
        UseProgramParser(rig);
        for (std::size_t at = 0; at < big.size(); at += 1024 * 1024) rig.Feed(big.substr(at, 1024 * 1024));
        EXPECT_EQ(rig.closes, 0);
        EXPECT_EQ(rig.replies.find("MSA|AA|"), std::string::npos);
        EXPECT_NE(rig.replies.find(code == "2590" ? "MSA|AR|BIG1\x1c\r" : "MSA|AR|OUL\r"), std::string::npos);
        EXPECT_TRUE(Files(rig.ctx.jyusinDataPath).empty());
        EXPECT_NE(std::find_if(rig.pane.begin(), rig.pane.end(),
                               [](const std::string& l) { return l.find("上限を超えたため受信を拒否しました") != std::string::npos; }),
                  rig.pane.end());
        // One copy, the message's bytes up to its FS as they came, then the copy's line end.
        std::vector<std::filesystem::path> copies;
        for (const auto& e : std::filesystem::recursive_directory_iterator(rig.base() / "Slog"))
            if (e.is_regular_file()) copies.push_back(e.path());
        ASSERT_EQ(copies.size(), 1u);
        const std::string kept = ReadText(copies[0]);
        EXPECT_EQ(kept.size(), big.size() + 1);
        EXPECT_TRUE(kept == big.substr(0, big.size() - 1) + "\r\n") << kept.size();
        rig.Feed("\x0b" + Message("M1", "30001", "7.4") + "\x1c\r");
        EXPECT_NE(rig.replies.find(code == "2590" ? "MSA|AA|M1\x1c\r" : "MSA|AA|OUL\r"), std::string::npos);
        EXPECT_EQ(Files(rig.ctx.jyusinDataPath).size(), 1u);
    }
}

// A sender that writes its frames in UTF-16 is refused (the analysers' messages are single-byte
// text), told so with its own control ID where it has one, and its frame kept raw whole; nothing
// is left waiting for an FS, and the next message is read.
TEST(Hl7Blocks, AFrameInUtf16IsRefusedAndKeptRaw)
{
    const std::string text = "\x0b" + Message("U1", "30000", "6.4") + "\x1c\r";
    const auto wide = [&](bool big, const std::string& mark) {
        std::string out = mark;
        for (char c : text) out += big ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    struct Case {
        const char* what;
        std::string frame;
    } cases[] = {{"little endian with its mark", wide(false, "\xff\xfe")},
                 {"little endian", wide(false, "")},
                 {"big endian with its mark", wide(true, "\xfe\xff")}};
    for (const std::string code : {"2590", "2360"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(code + " " + c.what);
            LinkRig rig(code, nullptr);
            UseProgramParser(rig);
            rig.Feed(c.frame);
            EXPECT_EQ(Acknowledged(rig.replies), (std::vector<std::string>{code == "2590" ? "AR|U1" : "AR|OUL"}))
                << rig.replies;
            EXPECT_TRUE(Files(rig.ctx.jyusinDataPath).empty());
            std::vector<std::string> copies;
            for (const auto& e : std::filesystem::recursive_directory_iterator(rig.base() / "Slog"))
                if (std::string bytes; e.is_regular_file() && qz::ReadFileBytes(e.path(), bytes)) copies.push_back(bytes);
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_NE(copies[0].find(c.frame.substr(0, c.frame.size() - 4)), std::string::npos);
            rig.Advance(60000);
            for (const std::string& line : rig.pane) EXPECT_EQ(line.find("FSが来ない"), std::string::npos) << line;
            rig.replies.clear();
            rig.Feed(text);
            EXPECT_EQ(Acknowledged(rig.replies), (std::vector<std::string>{code == "2590" ? "AA|U1" : "AA|OUL"}));
            EXPECT_EQ(Files(rig.ctx.jyusinDataPath).size(), 1u);
        }
    }
}

// The rapid antigen readers: a batch's messages are read each alone, under their own order and
// time, and its file and batch headers are no message of their own (no raw copy, no line).
TEST(Hl7Blocks, AReadersBatchIsReadMessageByMessage)
{
    const auto oru = [](const std::string& when, const std::string& order, const std::string& sent) {
        return "MSH|^~\\&|AG2||||" + when + "||ORU^R01\r\nOBR|1|" + order + "\r\nOBX|1|ST|1^Flu A||" + sent + "\r\n";
    };
    for (const std::string code : {"2970", "3110"}) {
        SCOPED_TRACE(code);
        LinkRig rig(code, nullptr);
        UseProgramParser(rig);
        rig.Feed("FHS|^~\\&|AG2\r\nBHS|^~\\&|AG2\r\n" + oru("20261214103000", "000_123", "+") +
                 oru("20261215103000", "000_456", "-") + "BTS|2\r\nFTS|1\r\n");
        rig.Advance(3000);
        EXPECT_EQ(Sorted(ByFile(rig)), (std::vector<std::string>{"123:20261214:陽性(増感前)", "456:20261215:陰性(増感前)"}));
        EXPECT_FALSE(std::filesystem::exists(rig.base() / "Slog"));
        for (const std::string& line : rig.pane) EXPECT_EQ(line.find("保存しました"), std::string::npos) << line;
    }
}
