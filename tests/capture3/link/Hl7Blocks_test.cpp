// HL7 blocks as analysers send them: several messages in one frame (one after another, or a batch
// with its file and batch headers) reach the parser whole and are answered once, each patient's
// results under that patient; a message with an image in it, megabytes long, is taken whole.
#include <gtest/gtest.h>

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

} // namespace

TEST(Hl7Blocks, SeveralMessagesInOneFrameGoOverEachUnderItsPatientAndAreAnsweredOnce)
{
    const std::string three = Message("M0", "30000", "6.4") + Message("M1", "30001", "7.4") + Message("M2", "30002", "8.4");
    const std::string batch = "FHS|^~\\&|MEK-9100|NK\rBHS|^~\\&|MEK-9100|NK\r" + three + "BTS|3\rFTS|1\r";
    struct Case {
        const char* what;
        std::string block;
        const char* acknowledged;  // the control ID the one answer echoes
    } cases[] = {
        {"three messages", three, "M0"},
        // A block that does not begin with a message header is answered with the fields of the last
        // header read: none yet.
        {"a batch", batch, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkRig rig("2590", nullptr);
        UseProgramParser(rig);
        rig.Feed("\x0b" + c.block + "\x1c\r");
        EXPECT_EQ(Over(rig), (std::vector<std::string>{"30000:6.4", "30001:7.4", "30002:8.4"}));
        EXPECT_EQ(qz::test::ScanHandOver(rig.ctx.jyusinDataPath).errorFiles, 0);
        std::size_t answers = 0;
        for (std::size_t at = rig.replies.find("MSA|"); at != std::string::npos; at = rig.replies.find("MSA|", at + 1))
            ++answers;
        EXPECT_EQ(answers, 1u) << rig.replies;
        EXPECT_NE(rig.replies.find("MSA|AA|" + std::string(c.acknowledged) + "\x1c\r"), std::string::npos) << rig.replies;
    }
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
