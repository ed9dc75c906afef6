// The health-check system import (9020): "Kekka" CSV files taken with their control files, one
// result file of body measurements each.
#include "tests/capture/parsers/LinkFolderFixture.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct ADKenshin : LinkFolderImport {
    void SetUp() override { Use("9020"); }
    static constexpr const char* kExam = "20261216,093000,000123,11,170.50\r\n,,,14,9\r\n,,,12,065.0,x\r\n,,,22,80\r\n"
                                         ",,,23,<60\r\n";
};

TEST_F(ADKenshin, PairsAreTakenOnceTheControlFileIsThere)
{
    h.ctx.entryKey = "E1";
    Drop("Kekka01.csv", kExam);
    EXPECT_TRUE(TwoTicks().handedOver.empty());
    EXPECT_TRUE(Exists("Kekka01.csv"));
    Drop("Kekka01.CTL", "");
    Drop("KEKKA02.ctl", "");
    Drop("KEKKA02.csv", kExam);
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 1u);
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 4u);
    const auto first = F(lines[0]);
    EXPECT_EQ(first, (std::vector<std::string>{"20261216", "093000", "E1", "123", "9020", "Analyser", "000000", "11",
                                               "身長", "", "", "", "", "170.50", "cm", "HVM", "", "", ""}));
    EXPECT_EQ(Cells(F(lines[1]), {8, 9, 14, 15}), (std::vector<std::string>{"12", "体重", "65.0", "kg"}));
    EXPECT_EQ(Cells(F(lines[2]), {8, 9, 14}), (std::vector<std::string>{"22", "最低血圧", "80"}));
    EXPECT_EQ(Cells(F(lines[3]), {8, 9, 14, 15}), (std::vector<std::string>{"23", "脈拍数", "＜60", "bpm"}));
    EXPECT_FALSE(Exists("Kekka01.csv"));
    EXPECT_FALSE(Exists("Kekka01.CTL"));
    // The line of item 14, which the import does not read, leaves with its file: it is kept raw and said.
    EXPECT_TRUE(PaneHas("2行目: 取り込める結果がありません"));
    EXPECT_FALSE(h.RawCopyNames().empty());
    // Not named "Kekka" exactly: left where it is, without a word.
    EXPECT_TRUE(Exists("KEKKA02.ctl"));
    EXPECT_TRUE(Exists("KEKKA02.csv"));
    TwoTicks();
    int said = 0;
    for (const std::string& l : h.pane)
        said += l.find("KEKKA02") != std::string::npos;
    EXPECT_EQ(said, 0);

    // A control file already there: a result file written after it waits a tick, as every input
    // does, before it is read; then both go in one step.
    Drop("Kekka03.ctl", "");
    TwoTicks();
    Drop("Kekka03.csv", kExam);
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_TRUE(Exists("Kekka03.csv"));
    EXPECT_EQ(h.Tick().handedOver.size(), 1u);
    EXPECT_FALSE(Exists("Kekka03.csv"));
    EXPECT_FALSE(Exists("Kekka03.ctl"));
}

TEST_F(ADKenshin, CommandLinePatientAndIncompleteHeads)
{
    struct Case {
        const char* idEntry;
        const char* patientId;
        const char* want;
    } cases[] = {{"2", "", ""}, {"0", "777", "777"}, {"0", "", "123"}};
    for (const Case& c : cases) {
        h.ctx.settings.idEntry = c.idEntry;
        h.ctx.patientId = c.patientId;
        Drop("Kekka1.csv", kExam);
        Drop("Kekka1.ctl", "");
        TwoTicks();
        EXPECT_EQ(h.Fields(0).at(3), c.want) << c.idEntry << "/" << c.patientId;
    }
    // A first line without the patient: the pair is set aside, nothing written.
    Drop("Kekka2.csv", "20261216,093000\r\n,,,11,170\r\n");
    Drop("Kekka2.ctl", "");
    EXPECT_TRUE(TwoTicks().handedOver.empty());
    EXPECT_FALSE(Exists("Kekka2.csv"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9020_1" / "Kekka2.csv"));
    // A line cut short of its item code (a blank line too), or a known item without its value
    // column: the examination is incomplete, the pair is set aside and nothing of it written.
    const char* cut[] = {"20261216,093000,5,11,170\r\n,,,22\r\n", "20261216,093000,5,11,170\r\n\r\n,,,12,60\r\n",
                         "20261216,093000,5,11,170\r\n,,12\r\n", "20261216,093000,5,21\r\n"};
    int n = 0;
    for (const char* text : cut) {
        const std::string name = "Kekka9" + std::to_string(++n);
        Drop(name + ".csv", text);
        Drop(name + ".ctl", "");
        EXPECT_TRUE(TwoTicks().handedOver.empty()) << text;
        EXPECT_FALSE(Exists(name + ".csv")) << text;
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9020_1" / (name + ".csv"))) << text;
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9020_1" / (name + ".ctl"))) << text;
    }
    // An unknown item needs no value column.
    Drop("Kekka4.csv", "20261216,093000,1,11,170\r\n,,,14\r\n");
    Drop("Kekka4.ctl", "");
    ASSERT_EQ(TwoTicks().handedOver.size(), 1u);
    EXPECT_EQ(h.Lines().size(), 1u);
    // Only unknown items: no result came, so the pair is set aside, and no empty file goes over.
    Drop("Kekka3.csv", "20261216,093000,1,14,5\r\n");
    Drop("Kekka3.ctl", "");
    EXPECT_TRUE(TwoTicks().handedOver.empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9020_1" / "Kekka3.csv"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9020_1" / "Kekka3.ctl"));
}

} // namespace
} // namespace qz::parsers::test
