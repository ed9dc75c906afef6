#include "capture2/parsers/Capture2Parsers.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace {

using qz::capture2::FT01Edit;
using qz::parsers::test::Harness;
using qz::parsers::test::Record;

// The blocks of one printed report: ENQ, the report between STX and ETX, EOT.
std::vector<std::string> Report(const std::vector<std::string>& lines)
{
    std::string text = "\x02\r";
    for (const std::string& l : lines) text += l + "\r";
    return {"\x05\r", text + "\x03\r", "\x04\r"};
}

const std::vector<std::string> kReport = {
    "FT-1000",         "2014/05/23 10:15",         "ID:000123",   "<STANDARD>",
    "[IOP]          mmHg", "   RIGHT    LEFT", "    15      16", "   15.5     16.0 [AVG]",
    "[C.IOP]        mmHg", "   14.9     15.2", "   RIGHT    LEFT", "[CCT]          um",
    "   541      546", "   540      545  [AVG]"};

TEST(FT01Edit, TheReportGivesTheBracketedAndCorrectedValues)
{
    Harness h("2620");
    h.ctx.entryKey = "E1";
    h.Run(FT01Edit, Report(kReport));
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "20140523,101500,E1,123,2620,Analyser,000000,2620010,IOP-R,,,,,15.5,mmHg,HVM,,,",
                             "20140523,101500,E1,123,2620,Analyser,000000,2620020,IOP-L,,,,,16.0,mmHg,HVM,,,",
                             "20140523,101500,E1,123,2620,Analyser,000000,2620030,C.IOP-R,,,,,14.9,mmHg,HVM,,,",
                             "20140523,101500,E1,123,2620,Analyser,000000,2620040,C.IOP-L,,,,,15.2,mmHg,HVM,,,",
                             "20140523,101500,E1,123,2620,Analyser,000000,2620050,CCT-R,,,,,540,um,HVM,,,",
                             "20140523,101500,E1,123,2620,Analyser,000000,2620060,CCT-L,,,,,545,um,HVM,,,"}));
    EXPECT_EQ(h.pane.back(), "出力完了(Write) -- 2620-123-E1:2026-12-16 10:20:30");

    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P9";
    h.Run(FT01Edit, Report({"2014/05/23 10:15", "ID:000123", "[IOP]          mmHg", "   15.5              [AVG]"}));
    EXPECT_EQ(h.Lines(), std::vector<std::string>{
                             "20140523,101500,E1,P9,2620,Analyser,000000,2620010,IOP-R,,,,,15.5,mmHg,HVM,,,"});
}

// Two readings in one report: the second that prints no ID line, or no date line, of its own
// names no patient, or is dated today, never the first reading's.
TEST(FT01Edit, ASecondReadingTakesNothingOfTheFirst)
{
    struct Case {
        const char* what;
        std::vector<std::string> head; // the second reading's date and ID lines
        const char* line;
    };
    const Case cases[] = {
        {"no ID line", {"2014/05/23 10:20"}, "20140523,102000,,,2620,Analyser,000000,2620010,IOP-R,,,,,17.0,mmHg,HVM,,,"},
        {"no date line", {"ID:000124"}, "20261216,,,124,2620,Analyser,000000,2620010,IOP-R,,,,,17.0,mmHg,HVM,,,"},
        {"both", {"2014/05/23 10:20", "ID:000124"},
         "20140523,102000,,124,2620,Analyser,000000,2620010,IOP-R,,,,,17.0,mmHg,HVM,,,"},
    };
    for (const Case& c : cases) {
        Harness h("2620");
        std::vector<std::string> lines = {"2014/05/23 10:15", "ID:000123", "[IOP]          mmHg", "   15.5              [AVG]"};
        lines.insert(lines.end(), c.head.begin(), c.head.end());
        lines.insert(lines.end(), {"[IOP]          mmHg", "   17.0              [AVG]"});
        h.Run(FT01Edit, Report(lines));
        EXPECT_EQ(h.Files(), (std::vector<std::vector<std::string>>{
                                 {"20140523,101500,,123,2620,Analyser,000000,2620010,IOP-R,,,,,15.5,mmHg,HVM,,,"},
                                 {c.line}}))
            << c.what;
    }
}

TEST(FT01Edit, TheLineFormat)
{
    Harness h("2620");
    h.ctx.settings.ft01Format = "1";
    const std::string head = Record(40).At(1, "TOMEY").At(13, "000123").At(19, "14.05.23").At(28, "10:15");
    h.Run(FT01Edit, Report({"@NT", head, "TR15", "TL16", "TR 15"}));
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "20140523,101500,,123,2620,Analyser,000000,2620010,IOP-R,,,,,15,,HVM,,,",
                             "20140523,101500,,123,2620,Analyser,000000,2620020,IOP-L,,,,,16,,HVM,,,",
                             "20140523,101500,,123,2620,Analyser,000000,2620010,IOP-R,,,,,1,,HVM,,,"}));

    // A second patient in the same transmission goes over in a result file of its own: the main
    // program files a result file under its first line's patient.
    const std::string other = Record(40).At(1, "TOMEY").At(13, "000124").At(19, "14.05.23").At(28, "10:20");
    h.Run(FT01Edit, Report({head, "TR15", other, "TL17"}));
    EXPECT_EQ(h.Files(), (std::vector<std::vector<std::string>>{
                             {"20140523,101500,,123,2620,Analyser,000000,2620010,IOP-R,,,,,15,,HVM,,,"},
                             {"20140523,102000,,124,2620,Analyser,000000,2620020,IOP-L,,,,,17,,HVM,,,"}}));
}

TEST(FT01Edit, TransmissionsWithoutValues)
{
    Harness h("2620");
    auto report = h.Run(FT01Edit, {"\x05\r", "\x04\r"});
    EXPECT_TRUE(report.handedOver.empty());
    EXPECT_EQ(h.pane.back(), "出力データなし -- 2620-0-0:2026-12-16 10:20:30");
    // Values outside a section, and a date line with its "/" too early: no rows either.
    report = h.Run(FT01Edit, Report({"1/2", "   15      16 [AVG]"}));
    EXPECT_EQ(h.pane.back(), "出力データなし -- 2620-0-0:2026-12-16 10:20:30");
    // Rows whose values are blank give an empty file, deleted.
    report = h.Run(FT01Edit, Report({"[C.IOP]        mmHg", "                 "}));
    EXPECT_TRUE(report.handedOver.empty());
    EXPECT_EQ(h.pane.back(), "Size=0のため出力なし -- 2620-0-0:2026-12-16 10:20:30");
}

} // namespace
