#include "capture2/parsers/Capture2Parsers.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace {

using qz::parsers::test::Harness;
using qz::capture2::GlutestMintEdit;

// A data frame: STX, "D", digit, letter, the record type, its fields, two checksum characters
// and the end character.
std::string Frame(const std::string& type, const std::vector<std::string>& fields)
{
    std::string f = "\x02" "D1A" + type;
    for (std::size_t i = 0; i < fields.size(); ++i) f += (i ? "|" : "") + fields[i];
    return f + "5C\x03";
}

// Writes the frames as the receive loop does (block n holds frame n; the last block closes the
// transmission) and runs the parser.
qz::parsers::ParseReport Transmit(Harness& h, const std::vector<std::string>& frames)
{
    const std::filesystem::path folder = std::filesystem::path(h.ctx.baseFolder) / "c990_1";  // slot 1's folder
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "c990_%04zu.txt", n + 1);
        EXPECT_TRUE(qz::WriteFileAtomic(folder / name, qz::ToCp932(frames[n] + "\r\n")));
    }
    qz::parsers::ParseInput in;
    in.blockCount = static_cast<int>(frames.size()) + 1;
    return h.RunInput(GlutestMintEdit, in);
}

TEST(GlutestMintEdit, AResultFilePerReading)
{
    Harness h("0990");
    h.ctx.entryKey = "E1";
    Transmit(h, {Frame("BH", {"SNB 123"}), Frame("BR", {"XXX 1"}),
            Frame("BD", {"DAT 240501", "TIM 101509", "PID 0012345\x7f\x7f", "BGD  98 ", "JDG 0"}),
            Frame("BD", {"DAT 240502", "TIM 080000", "PID A-1", "BGD 0600", "JDG 2", "CMT after meal\x7f"}),
            Frame("BD", {"DAT 240503", "TIM 090000", "BGD HI  ", "JDG 1"}), Frame("QD", {"PID 999"})});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], std::vector<std::string>{"20240501,101509,0,12345,0990,Analyser,000000,0990010,血糖,,,,,98,mg/dL,HVM,,,"});
    EXPECT_EQ(files[1], (std::vector<std::string>{
                            "20240502,080000,0,A-1,0990,Analyser,000000,0990010,血糖,H,,,,600,mg/dL,HVM,,,",
                            "20240502,080000,0,A-1,0990,Analyser,000000,0990020,コメント,,,,,after meal,,HVM,,,"}));
    // No PID field: no patient; a word for a value is written as it came.
    EXPECT_EQ(files[2], std::vector<std::string>{"20240503,090000,0,,0990,Analyser,000000,0990010,血糖,L,,,,HI,mg/dL,HVM,,,"});
    // One closing line for the transmission.
    std::size_t closing = 0;
    for (const std::string& l : h.pane)
        closing += l.rfind("出力完了(Write) -- 0990-", 0) == 0;
    EXPECT_EQ(closing, 1u);
}

TEST(GlutestMintEdit, TheCommandLinePatientAndAnEmptyTransmission)
{
    Harness h("0990");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P9";
    Transmit(h, {Frame("BD", {"DAT 240501", "TIM 101509", "PID 1", "BGD 0000"})});
    EXPECT_EQ(h.Fields(0)[3], "P9");
    EXPECT_EQ(h.Fields(0)[13], "0");  // a measured zero stays
    EXPECT_EQ(h.pane, std::vector<std::string>{"出力完了(Write) -- 0990-P9-0:2026-12-16 10:20:30"});
    h.pane.clear();
    auto report = Transmit(h, {Frame("BH", {"SNB 1"}), "\x02" "D1"});
    EXPECT_TRUE(report.handedOver.empty());
    EXPECT_EQ(h.pane.back(), "出力完了(Write) -- 0990-0-0:2026-12-16 10:20:30");
}

} // namespace
