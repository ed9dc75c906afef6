// The input at hand of a run: what failed and what was written belong to it alone, and what fails
// in it fails what it lies within; the report keeps every failure for the caller.
#include "tests/capture/parsers/PaneClosing.h"
#include "tests/capture/parsers/ParserHarness.h"

#include "capture/common/ProcessNames.h"
#include "capture/parsers/InputScope.h"
#include "capture/parsers/UntakenRecords.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

TEST(InputScope, AFailureFailsTheInputAndWhatItLiesWithinButNeverTheNextInput)
{
    Harness h{"1030"};
    const ParseInput input;
    ParseRun run(h.ctx, input);
    {
        const InputScope half(run.InputSlot(), 0);
        {
            const InputScope first(run.InputSlot(), 0);
            run.Fail("side file");
            EXPECT_TRUE(first.Failed());
            EXPECT_FALSE(first.NotKept());
        }
        EXPECT_TRUE(half.Failed()); // an input read for the half failed: so did the half
        const InputScope next(run.InputSlot(), 0);
        EXPECT_FALSE(next.Failed());
        EXPECT_FALSE(run.InputFailed());
        run.ResultsNotKept("result file");
        EXPECT_TRUE(next.Failed() && next.NotKept());
        EXPECT_TRUE(half.NotKept());
    }
    // Outside every input the run's own state answers, and the report tells of both failures.
    EXPECT_TRUE(run.InputFailed());
    EXPECT_TRUE(run.Report().failed);
    EXPECT_TRUE(run.Report().notKept);
    EXPECT_EQ(run.Report().failure, "result file");
}

TEST(InputScope, AFailureBeforeTheInputNeitherFailsItNorSilencesItsClosingLine)
{
    Harness h{"1030"};
    const ParseInput input;
    ParseRun run(h.ctx, input);
    run.Fail("earlier");
    {
        const InputScope scope(run.InputSlot(), 0);
        EXPECT_FALSE(scope.Failed());
        run.ClosingLine();
    }
    EXPECT_EQ(ClosingLinesOf(h.pane).size(), 1u);
    run.ClosingLine(); // the run failed: its closing line is not said
    EXPECT_EQ(ClosingLinesOf(h.pane).size(), 1u);
}

// The slot's link folder, made.
fs::path LinkFolder(Harness& h)
{
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    fs::create_directories(in);
    h.ctx.settings.inData = in.string();
    return in;
}

// Writes a result line for each input except those named "...none...".
void WritesUnlessNone(ParseRun& run)
{
    ImportCycle cycle(run, "rt*.csv", ImportCycle::Walk::Recursive);
    for (const fs::path& file : cycle.Ready()) {
        run.Defaults();
        run.OpenResultFile();
        if (file.filename().string().find("none") == std::string::npos) {
            run.line.KensaYmd = "20261216";
            run.line.KensaName = file.filename().string();
            run.WriteItem();
        }
        cycle.HandOverAndRemove(file);
    }
}

TEST(InputScope, EachInputOfACycleIsJudgedByTheResultsItWroteItself)
{
    Harness h{"1030"};
    const fs::path in = LinkFolder(h);
    for (const char* name : {"RT1.csv", "RT2none.csv", "RT3.csv"})
        std::ofstream(in / name, std::ios::binary) << "x";
    h.Tick(WritesUnlessNone);
    const ParseReport r = h.Tick(WritesUnlessNone);
    // The input between two that wrote results gave none: it is set aside, not handed over as empty.
    ASSERT_EQ(r.handedOver.size(), 2u);
    EXPECT_EQ(r.resultLines, 2);
    EXPECT_FALSE(fs::exists(in / "RT1.csv"));
    EXPECT_FALSE(fs::exists(in / "RT3.csv"));
    EXPECT_FALSE(fs::exists(in / "RT2none.csv"));
    EXPECT_TRUE(fs::exists(capture::QuarantineFolder(h.ctx) / "RT2none.csv"));
}

// Each line of an input is a record: "item" gives a result line, "error" an error line, any other
// gives nothing.
void RecordsOfLines(ParseRun& run)
{
    ImportCycle cycle(run, "rt*.csv", ImportCycle::Walk::FolderOnly);
    for (const fs::path& file : cycle.Ready()) {
        const std::optional<std::string> bytes = cycle.Read(file);
        if (!bytes)
            continue;
        run.Defaults();
        run.OpenResultFile();
        UntakenRecords untaken(run);
        const std::vector<std::string> lines = Split(*bytes, '\n');
        for (std::size_t n = 0; n < lines.size(); ++n)
            untaken.Read(n + 1, lines[n], [&] {
                if (lines[n] == "item") {
                    run.line.KensaYmd = "20261216";
                    run.line.KensaName = "item";
                    run.WriteItem();
                } else if (lines[n] == "error") {
                    run.WriteErrorLine("読めない値");
                }
            });
        untaken.Keep("行");
        cycle.HandOverAndRemove(file);
    }
}

TEST(InputScope, ARecordIsPassedOverOnlyWhenItGaveNeitherAResultNorAnErrorLine)
{
    Harness h{"1030"};
    const fs::path in = LinkFolder(h);
    // An error line before the results, one after them, and records of neither around them.
    std::ofstream(in / "RT1.csv", std::ios::binary) << "error\nitem\nnone\nerror\nitem\nnone";
    h.Tick(RecordsOfLines);
    h.Tick(RecordsOfLines);
    const auto passedOver = [&](const std::string& n) {
        return std::any_of(h.pane.begin(), h.pane.end(), [&](const std::string& l) {
            return l.find(n + "行目: 取り込める結果がありません") != std::string::npos;
        });
    };
    for (const char* n : {"1", "2", "4", "5"})
        EXPECT_FALSE(passedOver(n)) << n;
    EXPECT_TRUE(passedOver("3"));
    EXPECT_TRUE(passedOver("6"));
    EXPECT_FALSE(fs::exists(in / "RT1.csv"));
}

} // namespace
} // namespace qz::parsers::test
