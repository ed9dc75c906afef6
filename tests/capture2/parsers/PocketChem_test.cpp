#include "capture2/parsers/Capture2Parsers.h"
#include "base/foundation/Text.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace {

using qz::parsers::test::Harness;
using qz::parsers::test::Record;

// The same report as the serial program's PocketChem, without the mark rule of one site.
TEST(PocketChemHost, TheSerialProgramsReportWithoutSiteRules)
{
    const std::string header =
        Record(57).At(2, "VAE-4020").At(20, "000123").At(34, "2026/12/15").At(45, "10:15").At(54, "12");
    const std::string glu = Record(25).At(1, "GLU").At(7, "*").At(8, "2+*").At(14, "0").At(20, "mg/dL");
    Harness h("0855");
    h.ctx.hospCD = "3023";
    h.Run(qz::capture2::PU4010HostEdit, {header, "\x02\x17", glu});
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(h.Lines()[0], "20261215,101500,,123,0855,Analyser,000012,0850010,GLU,,,,,0,mg/dL,HVM,,,");
    const auto qual = h.Fields(1);
    EXPECT_EQ(qual[7], "0850150");
    EXPECT_EQ(qual[9], "H");
    EXPECT_EQ(qual[13], "++");
}

} // namespace
