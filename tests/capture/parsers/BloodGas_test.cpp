// Blood gas, electrolyte and breath CO2 analysers: record layouts, item and flag tables, several
// samples per reception and the link-folder imports.
#include "tests/capture/parsers/ParserHarness.h"

#include "main/foundation/AtomicFile.h"
#include "main/foundation/Text.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

std::vector<std::string> Column(const std::vector<std::string>& lines, std::size_t field)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(Split(line, ',')[field]);
    return out;
}
std::vector<std::string> Column(const Harness& h, std::size_t field) { return Column(h.Lines(), field); }

// A block as the receive stage leaves it: the previous frame's checksum, STX, frame number, record.
std::string Frame(int n, const std::string& record) { return "A7\x02" + std::to_string(n % 8) + record; }

TEST(ABL800, ResultRecordsSamplesAndFlags)
{
    Harness h("1240");
    h.RunBlocks({"\x05",
                 Frame(1, "H|\\^&|||ABL800"),
                 Frame(2, "P|1||000123"),
                 Frame(3, "O|1|123|||||20240105134512"),
                 Frame(4, "R|1|^^^pO2(A),T|?7.40|kPa||HH|||||20240105135030"),
                 Frame(5, "R|2|^^^ph|<0.01|||N"),
                 "",  // a block missing in the middle
                 Frame(7, "R|3|^^^abc||mmol/L||<"),
                 Frame(0, "R|4|^^"),
                 Frame(1, "P|2||A-9"),
                 Frame(2, "O|1|A-12|||||20240105140000"),
                 Frame(3, "R|1|^^^K+|4.1|mmol/L"),
                 Frame(4, "L|1|N"),
                 "\x04"},
                13);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u); // one file per sample
    EXPECT_EQ(Column(files[0], 8), (std::vector<std::string>{"pO2(A).T", "ph", "abc"}));
    EXPECT_EQ(Column(files[0], 7), (std::vector<std::string>{"1240260", "1240020", "ABC"}));
    EXPECT_EQ(Column(files[0], 13), (std::vector<std::string>{"7.40", "＜0.01", ""}));
    EXPECT_EQ(Column(files[0], 9), (std::vector<std::string>{"H", "", "L"}));
    EXPECT_EQ(Column(files[0], 18), (std::vector<std::string>{"危険範囲上限値以上", "", "測定範囲以下"}));
    EXPECT_EQ(Column(files[0], 1), (std::vector<std::string>{"135000", "135000", "135000"}));
    EXPECT_EQ(Column(files[0], 3), (std::vector<std::string>{"000123", "000123", "000123"}));
    EXPECT_EQ(Column(files[0], 6), (std::vector<std::string>{"000123", "000123", "000123"}));
    EXPECT_EQ(files[1], std::vector<std::string>{
                            "20240105,140000,,A-9,1240,Analyser,A-12,1240530,K+,,,,,4.1,mmol/L,HVM,,,"});
}

TEST(ABL800, RecordOverTwoFramesCommandLinePatientAndEmptyReception)
{
    Harness h("1240");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "777";
    h.RunBlocks({"", "\x02" "1R|1|^^^Na+|14\x17" "3C", "\x02" "20|mmol/L", ""}, 3);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{",,,777,1240,Analyser,,1240540,Na+,,,,,140,mmol/L,HVM,,,"});

    auto r = h.RunBlocks({"", ""}, 1);
    ASSERT_EQ(r.handedOver.size(), 1u); // handed over also when empty
    EXPECT_TRUE(h.Lines().empty());
}

} // namespace
} // namespace qz::parsers::test
