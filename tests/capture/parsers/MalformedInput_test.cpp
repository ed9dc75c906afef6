// Receptions that cannot be the instrument's: the program goes on, the reception is logged as a
// failure and its raw data kept, and no result of it is filed (an error line where the
// instrument's parser writes them).
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace qz::parsers::test {
namespace {

// A VetScan layout-1 record with one ALB block of the given range and the hour at columns 49-50.
std::string VetScan(const std::string& hour, const std::string& range)
{
    Record r(254);
    r.At(12, "VETSCAN").At(31, "12/15").At(37, "26").At(49, hour).At(52, "05").At(55, "PM").At(97, "000123");
    return r.str() + Record(28).At(1, "ALB").At(5, "2.1").At(12, range).At(22, "g/dL").str() + "x";
}

std::string SlogText(const Harness& h)
{
    std::string all, bytes;
    std::error_code ec;
    const std::filesystem::path slog = std::filesystem::path(h.ctx.baseFolder) / "Slog";
    for (std::filesystem::recursive_directory_iterator it(slog, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && ReadFileBytes(it->path(), bytes))
            all += bytes;
    return all;
}

TEST(MalformedInput, RefusedLoggedAndKeptRaw)
{
    // Model at field 9, patient 11, date 15 and time 17 of the 18 header fields (from 0).
    const std::string mcHead = ",,,,,,,,,MC-980,,42,,,,2015/01/20,,09:05";
    const std::string pad(150, ' ');
    struct Case {
        const char* what;
        const char* code;
        std::vector<std::string> records;
        std::string kept;      // a piece of the raw data that must be kept
        bool errorLine;        // the handed-over file holds only the error line; else nothing goes over
    } cases[] = {
        {"MC-980A full record of 17 fields", "1510",
         {",,,,,,,,,MC-980,,42,,,,," + pad}, "MC-980", true},
        {"MC-980A body type that is no number", "1510", {mcHead + ",Wk,60.0,Bt,abc" + pad}, "Bt,abc", true},
        {"MC-780A weighing of 8 fields", "1750", {",,,,,MC-780,,7"}, "MC-780", true},
        {"BC-108 body type that is no number", "1710", {"2024/05/14,10:30,A,,,170.0,60.0"}, "10:30,A,", true},
        {"SV-5020 date of two parts", "3070", {"\x05", "1pi12345|1rtCRP|1rnCRP|1td05/03|1qn2.50 ng/mL", "\x04"},
         "1td05/03", true},
        {"Eurolyser CUBE date of two parts", "2900", {"ID:123", "CRP: 0.5 mg/dl", "Date:12-2026", "Time: 10:30"},
         "Date:12-2026", false},
        {"VetScan range without a dash", "1400", {"", VetScan("02", "25")}, "VETSCAN", true},
        {"VetScan range whose upper limit is no number", "1400", {"", VetScan("02", "2.5-x")}, "2.5-x", true},
        {"VetScan hour that is no number", "1400", {"", VetScan("xx", "2.5-4.0")}, "VETSCAN", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(c.code);
        const ParseReport r = h.Run(c.records);
        EXPECT_FALSE(r.failed); // handled: the program waits for the next reception
        if (c.errorLine) {
            EXPECT_EQ(h.Lines(), std::vector<std::string>{std::string("ERROR:受信データ異常。,") + c.code + ",Analyser"});
        } else {
            EXPECT_TRUE(h.Files().empty());
        }
        EXPECT_EQ(r.resultLines, 0);
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                                [](const std::string& l) { return l.rfind("処理エラー -- 【 ", 0) == 0; }));
        EXPECT_NE(SlogText(h).find(c.kept), std::string::npos);
    }
}

// A malformed result entry of a SV-5020 reception refuses that entry alone: the entries around it
// are results of their own.
TEST(MalformedInput, Sv5020KeepsTheOtherEntriesOfTheReception)
{
    Harness h("3070");
    h.Run({"\x05", "1pi1|1rtCRP|1rnCRP|1td05/03/24|1qn2.50", "1pi2|1td5|1qn3.00", "1pi3|1td6/3/24|1ql+", "\x04"});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(qz::Split(files[0][0], ',')[3], "1");
    EXPECT_EQ(files[1], std::vector<std::string>{"ERROR:受信データ異常。,3070,Analyser"});
    EXPECT_EQ(qz::Split(files[2][0], ',')[0], "20240306");
}

} // namespace
} // namespace qz::parsers::test
