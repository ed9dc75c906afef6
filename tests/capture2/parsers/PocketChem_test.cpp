#include "capture2/parsers/Capture2Parsers.h"
#include "base/foundation/Text.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace {

using qz::parsers::test::Harness;
using qz::parsers::test::Record;

// The report header: model at 2, patient ID at 20, date at 34, time at 45, sample number at 54.
std::string Header(const std::string& patient = "000123", const std::string& sample = "12",
                   const std::string& model = "VAE-4020")
{
    return Record(57).At(2, model).At(20, patient).At(34, "2026/12/15").At(45, "10:15").At(54, sample).str();
}

// One item entry: key at 1, mark at 7, grade at 8, quantity at 14, unit at 20.
std::string Item(const std::string& key, const std::string& mark, const std::string& grade,
                 const std::string& quantity, const std::string& unit)
{
    return Record(25).At(1, key).At(7, mark).At(8, grade).At(14, quantity).At(20, unit).str();
}

// The same report as the serial program's PocketChem, without the mark rule of one site.
TEST(PocketChemHost, TheSerialProgramsReportWithoutSiteRules)
{
    Harness h("0855");
    h.ctx.hospCD = "3023";
    h.Run(qz::capture2::PU4010HostEdit, {Header(), "\x02\x17", Item("GLU", "*", "2+*", "0", "mg/dL")});
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(h.Lines()[0], "20261215,101500,,123,0855,Analyser,000012,0850010,GLU,,,,,0,mg/dL,HVM,,,");
    const auto qual = h.Fields(1);
    EXPECT_EQ(qual[7], "0850150");
    EXPECT_EQ(qual[9], "H");
    EXPECT_EQ(qual[13], "++");
}

TEST(PocketChemHost, GradesMarksAndQuantities)
{
    struct Case {
        const char* key;
        const char* mark;
        const char* grade;
        const char* quantity;
        // quantitative line's code and value ("" no line), qualitative line's code, name, flag, grade
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"GLU", "", "NEG.", "", {"", "", "0850150", "GLU(定性)", "", "-"}},
        {"URO", "", "NEG.", "", {"", "", "0850180", "URO(定性)", "", "N"}},
        {"URO", "", "NORMAL", "", {"", "", "0850180", "URO(定性)", "", "N"}},
        {"BLD", "", "NORMAL", "", {"", "", "0850210", "BLD(定性)", "", "-"}},
        {"PRO", "*", "2+*", "100", {"0850020", "100", "0850160", "PRO(定性)", "H", "++"}},
        {"KET", "", "3+", "", {"", "", "0850220", "KET(定性)", "", "+++"}},
        {"LEU", "", "4+", "", {"", "", "0850240", "LEU(定性)", "", "++++"}},
        {"S.G.", "", "", "1.020", {"0850060", "1.020", "", "", "", ""}},
        {"A/C", "", "<30", "<30", {"0850130", "＜30", "0850270", "A/C(定性)", "", "＜30"}},
        {"P/C", "", ">0.5", ">0.5", {"0850140", "＞0.5", "0850280", "P/C(定性)", "", "＞0.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.grade);
        Harness h("0855");
        h.Run(qz::capture2::PU4010HostEdit, {Header() + Item(c.key, c.mark, c.grade, c.quantity, "u")});
        std::size_t n = 0;
        if (!c.want[0].empty()) {
            const auto f = h.Fields(n++);
            EXPECT_EQ(f[7], c.want[0]);
            EXPECT_EQ(f[8], c.key);
            EXPECT_EQ(f[9], "");
            EXPECT_EQ(f[13], c.want[1]);
            EXPECT_EQ(f[14], "u");
        }
        if (!c.want[2].empty()) {
            const auto f = h.Fields(n++);
            EXPECT_EQ(f[7], c.want[2]);
            EXPECT_EQ(f[8], c.want[3]);
            EXPECT_EQ(f[9], c.want[4]);
            EXPECT_EQ(f[13], c.want[5]);
            EXPECT_EQ(f[14], "");
        }
        EXPECT_EQ(h.Lines().size(), n);
    }
}

TEST(PocketChemHost, HeaderFieldsPatientRulesAndErrors)
{
    Harness h("0855");
    // A sample number that is not a number stays as sent; bare control blocks shift nothing.
    h.Run(qz::capture2::PU4010HostEdit, {"\x05", Header("  AB-12  ", "A12B"), "\x02\x17", Item("GLU", "", "NEG.", "", "")});
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Fields(0)[3], "AB-12");
    EXPECT_EQ(h.Fields(0)[6], "A12B");
    // An item name inside the patient ID moves nothing: items are read behind the header.
    h.Run(qz::capture2::PU4010HostEdit, {Header("PH12"), Item("PH", "", "", "6.5", "")});
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Fields(0)[13], "6.5");
    EXPECT_EQ(h.Fields(0)[3], "PH12");

    h.Run(qz::capture2::PU4010HostEdit, {Header("123", "12", "XYZ-0000")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います。XYZ-0000,0855,Analyser"});

    h.ctx.settings.idEntry = "2";
    h.Run(qz::capture2::PU4010HostEdit, {Header("555"), Item("GLU", "", "NEG.", "", "")});
    EXPECT_EQ(h.Fields(0)[3], "");
    h.ctx.patientId = "P7";
    h.Run(qz::capture2::PU4010HostEdit, {Header("555"), Item("GLU", "", "NEG.", "", "")});
    EXPECT_EQ(h.Fields(0)[3], "P7");
}

} // namespace
