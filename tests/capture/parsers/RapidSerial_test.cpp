// Serial rapid-test readers that take a whole reception: the SL-4720 (ENQ..EOT block files of H, X,
// Y and Z records), the SF-5510 (several messages per reception) and the Cholestech LDX printout.
#include "tests/capture/parsers/HandOverScan.h"
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::parsers::test {
namespace {

using Lines = std::vector<std::string>;
const std::string STX = "\x02", ETB = "\x17", ETX = "\x03", ENQ = "\x05", EOT = "\x04";

// A whole frame as the receiver stores it: the record, then its tail on a line of its own.
std::string Frame(int n, const std::string& record) { return STX + std::to_string(n) + record + "\r" + ETX + "A1"; }

std::vector<std::string> Sl4720(const std::vector<std::string>& frames)
{
    std::vector<std::string> blocks{"", ENQ};
    blocks.insert(blocks.end(), frames.begin(), frames.end());
    blocks.push_back(EOT);
    return blocks;
}

TEST(SL4720, ItemsFromTheMessageThatStartsAtTheInternalInfoRecord)
{
    Harness h("1180");
    const std::vector<std::string> frames{
        Frame(1, "H|\\^&|||OTHER^1|"), // before the start: not checked
        Frame(2, "X|1|INTERNAL_INFO|"),
        Frame(3, "Y|1|MEAS_INFO|"),
        Frame(4, "Z|1|S_DATE^2026-12-15|"),
        Frame(5, "Z|2|S_TIME^09:41|"),
        Frame(6, "Z|3|ID^ 00123 |"),
        Frame(7, "X|2|INFORMATION|"),
        Frame(0, "Y|2|ITEM_INFO|"),
        // One record over three frames: the later frames lose STX, number, ETB and checksum.
        STX + "1Z|3|ITEM_NA" + ETB + "4F",
        STX + "2ME^ITE" + ETB + "0C",
        Frame(3, "M01-A|"),
        Frame(4, "Z|4|RSLT^<0.3|"),
        Frame(5, "Z|5|MARK^<|"),
        Frame(6, "Y|3|ITEM_INFO|"),
        Frame(7, "Z|1|ITEM_NAME^ITEM99-A|"),
        Frame(0, "Z|2|MARK^>|"),
        Frame(1, "Y|4|ITEM_INFO|"),
        Frame(2, "Z|1|ITEM_NAME^ITEM16-B|"),
        Frame(3, "Z|2|RSLT^1.50|"),
        Frame(4, "Z|9|UNKNOWN^1|"),
    };
    const auto blocks = Sl4720(frames);
    ParseReport r = h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
    ASSERT_EQ(r.handedOver.size(), 1u);
    ASSERT_EQ(h.Lines().size(), 3u);
    EXPECT_EQ(h.Lines()[0],
              "20261215,094100,,00123,1180,Analyser,000000,1180010,CRP,H,,,,＜0.3,,HVM,,,測定範囲上限");
    EXPECT_EQ(Cells(h.Fields(1), {8, 9, 10, 14, 19}), (Lines{"ITEM99-A", "ITEM99-A", "L", "", "測定範囲下限"}));
    EXPECT_EQ(Cells(h.Fields(2), {8, 9, 10, 14, 19}), (Lines{"1180030", "FluB", "", "1.50", ""}));

    // The next reception without MEAS_INFO data carries no date, time or patient of this one.
    const auto bare = Sl4720({Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "Y|1|ITEM_INFO|"),
                              Frame(3, "Z|1|ITEM_NAME^ITEM01-A|")});
    h.RunBlocks(bare, static_cast<int>(bare.size()) - 1);
    EXPECT_EQ(Cells(h.Fields(0), {1, 2, 4, 8}), (Lines{"", "", "", "1180010"}));

    // A patient whose ID holds the key's letters keeps them.
    const auto named = Sl4720({Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "Y|1|MEAS_INFO|"), Frame(3, "Z|1|ID^ID007|"),
                               Frame(4, "Y|2|ITEM_INFO|"), Frame(5, "Z|1|ITEM_NAME^ITEM01-A|")});
    h.RunBlocks(named, static_cast<int>(named.size()) - 1);
    EXPECT_EQ(h.Fields(0)[3], "ID007");
}

TEST(SL4720, ErrorLinesEmptyMessagesAndNoStart)
{
    struct Case {
        std::vector<std::string> frames;
        Lines lines;
    } cases[] = {
        {{Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "H|\\^&|||SL-4710|"), Frame(3, "Y|1|ITEM_INFO|")},
         {"ERROR:測定種別エラー。str=SL-4710,1180,Analyser"}},
        {{Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "H|\\^&|"), Frame(3, "Y|1|ITEM_INFO|")},
         {"ERROR:測定ヘッダーエラー(H)。,1180,Analyser"}},
        {{Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "Y|1|ITEM_INFO|"), Frame(3, "Z|1|ITEM_NAME^ITEM01-A|"),
          Frame(4, "X|2|ALARM|")},
         {"ERROR:イベント無効(X)。str=ALARM,1180,Analyser"}},
        {{Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "Y|1|ITEM_INFO|"), Frame(3, "Z|1")},
         {"ERROR:測定ヘッダーエラー(Z)。,1180,Analyser"}},
        // Items without a result, and a message without any item (no empty result goes over).
        {{Frame(1, "H|\\^&|||SL-4720^1|"), Frame(2, "X|1|INTERNAL_INFO|"), Frame(3, "Y|1|ITEM_INFO|"),
          Frame(4, "Z|1|ITEM_NAME^ITEM03-A|")},
         {",,,,1180,Analyser,000000,1180060,StrepA,,,,,,,HVM,,,"}},
        {{Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "Y|1|MEAS_INFO|")}, {}},
    };
    for (const Case& c : cases) {
        Harness h("1180");
        const auto blocks = Sl4720(c.frames);
        ParseReport r = h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
        // A message that gave no line hands over no empty result.
        ASSERT_EQ(r.handedOver.size(), c.lines.empty() ? 0u : 1u);
        if (!c.lines.empty())
            EXPECT_EQ(h.Lines(), c.lines);
    }
    {
        // A section head without its name is refused with the data under it; the items around it
        // go over.
        Harness h("1180");
        const auto blocks = Sl4720({Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "Y|1|ITEM_INFO|"),
                                    Frame(3, "Z|1|ITEM_NAME^ITEM01-A|"), Frame(4, "Y|2"),
                                    Frame(5, "Z|1|ITEM_NAME^ITEM03-A|"), Frame(6, "Y|3|ITEM_INFO|"),
                                    Frame(7, "Z|1|ITEM_NAME^ITEM16-A|")});
        ParseReport r = h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
        ASSERT_EQ(r.handedOver.size(), 2u);
        EXPECT_EQ(h.Files()[0], (Lines{"ERROR:受信データ異常。,1180,Analyser"}));
        ASSERT_EQ(h.Files()[1].size(), 2u);
        EXPECT_EQ(Cells(qz::Split(h.Files()[1][0], ','), {8}), (Lines{"1180010"}));
        EXPECT_EQ(Cells(qz::Split(h.Files()[1][1], ','), {8}), (Lines{"1180020"}));
        EXPECT_FALSE(h.RawCopyNames().empty());
    }
    Harness h("1180");
    const auto blocks = Sl4720({Frame(1, "X|1|INFORMATION|"), Frame(2, "Y|1|ITEM_INFO|")});
    EXPECT_TRUE(h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1).handedOver.empty());
    EXPECT_TRUE(h.pane.empty());
}

TEST(SL4720, ARecordWhoseContinuationNeverCameTakesWhatHangsOnIt)
{
    // The result of the second item ends in ETB and its continuation never comes: that record is
    // kept raw with a log line, and its item does not go over with an empty value; the item
    // before it does.
    Harness h("1180");
    const auto blocks = Sl4720({Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "Y|1|MEAS_INFO|"), Frame(3, "Z|1|ID^00123|"),
                                Frame(4, "Y|2|ITEM_INFO|"), Frame(5, "Z|1|ITEM_NAME^ITEM01-A|"),
                                Frame(6, "Z|2|RSLT^0.5|"), Frame(7, "Y|3|ITEM_INFO|"),
                                Frame(0, "Z|1|ITEM_NAME^ITEM02-A|"), STX + "1Z|2|RSLT^" + ETB + "4F"});
    ParseReport r = h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
    ASSERT_EQ(r.handedOver.size(), 1u);
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(Cells(h.Fields(0), {4, 8, 14}), (Lines{"00123", "1180010", "0.5"}));
    EXPECT_FALSE(h.RawCopyNames().empty());
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.find("Z|2|RSLT^") != std::string::npos; }));

    // Cut in the measurement data: the sample's patient may be what was lost, so none of its items
    // goes over.
    Harness cut("1180");
    const auto head = Sl4720({Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "Y|1|ITEM_INFO|"),
                              Frame(3, "Z|1|ITEM_NAME^ITEM01-A|"), Frame(4, "Z|2|RSLT^0.5|"),
                              Frame(5, "Y|2|MEAS_INFO|"), STX + "6Z|1|ID^00" + ETB + "4F"});
    cut.RunBlocks(head, static_cast<int>(head.size()) - 1);
    EXPECT_TRUE(cut.Files().empty());
    EXPECT_FALSE(cut.RawCopyNames().empty());

    // Cut in the head of the next item: the item before it is whole and goes over; nothing of the
    // cut one does.
    Harness itemHead("1180");
    const auto next = Sl4720({Frame(1, "X|1|INTERNAL_INFO|"), Frame(2, "Y|1|MEAS_INFO|"), Frame(3, "Z|1|ID^00123|"),
                              Frame(4, "Y|2|ITEM_INFO|"), Frame(5, "Z|1|ITEM_NAME^ITEM01-A|"),
                              Frame(6, "Z|2|RSLT^0.5|"), STX + "7Y|3|ITEM_INFO|" + ETB + "4F"});
    itemHead.RunBlocks(next, static_cast<int>(next.size()) - 1);
    ASSERT_EQ(itemHead.Lines().size(), 1u);
    EXPECT_EQ(Cells(itemHead.Fields(0), {4, 8, 14}), (Lines{"00123", "1180010", "0.5"}));
    EXPECT_FALSE(itemHead.RawCopyNames().empty());
}

// SF-5510: one block file per line, file 0 the ENQ.
std::vector<std::string> Sf5510Message(const std::string& model, const std::string& id,
                                       const std::vector<std::pair<std::string, std::string>>& tests)
{
    std::vector<std::string> lines{ENQ, STX + "1H|\\^&|||" + model + "|", "Y|1|",
                                   "Z|1|S_DATE^ 2026-12-15", "Z|2|S_TIME^09:05"};
    if (!id.empty())
        lines.push_back("Z|6|PID^" + id + "^x");
    lines.push_back("Y|4|");
    for (const auto& [name, result] : tests) {
        lines.push_back("Z|3|N^" + name);
        lines.push_back("Z|5|R^" + result);
    }
    lines.push_back(EOT);
    return lines;
}

TEST(SF5510, EveryMessageIsAFileOfItsOwn)
{
    Harness h("2410");
    std::vector<std::string> blocks = Sf5510Message("SF-5510", "0012-34", {{"FluA", "-"}, {"FluB", "+"}});
    blocks.front().clear(); // block 0 missing: said in the log, passed over
    for (const auto& line : Sf5510Message("SF-5520", "", {{"Adeno", "<1"}}))
        blocks.push_back(line);
    for (const auto& line : Sf5510Message("SF-5510", "", {})) // no tests: an empty file, deleted
        blocks.push_back(line);
    for (const auto& line : Sf5510Message("SF-5510", "77", {{"FluA", "+"}}))
        if (line != EOT) // no EOT: never written
            blocks.push_back(line);
    ParseReport r = h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
    EXPECT_TRUE(r.deletedEmpty);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u);
    EXPECT_EQ(files[0][0], "20261215,090500,,1234,2410,Analyser,000000,2410010,FluA,,,,,-,,HVM,,,,,,,,,,");
    EXPECT_EQ(Cells(Split(files[0][1], ','), {8, 9, 14}), (Lines{"2410020", "FluB", "+"}));
    // The second message names no patient: it would go over under the patient of the message
    // before, so it is refused with its tests, in an error file of its own.
    EXPECT_EQ(files[1], Lines{"ERROR:受信データ異常。,2410,Analyser"});
    EXPECT_TRUE(qz::test::RefusedAndGone(h.HandOverFolder(), "Adeno"));
    ASSERT_FALSE(h.pane.empty());
    EXPECT_EQ(h.pane.front().rfind("受信データなし -- 2410-0-0-", 0), 0u);
    // The message without its EOT is said and kept raw, though Log is off.
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.find("EOTのないメッセージのため受信データを保存しました") != std::string::npos; }));
    std::string raw;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog"))
        if (std::string bytes; e.is_regular_file() && qz::ReadFileBytes(e.path(), bytes))
            raw += bytes;
    EXPECT_NE(raw.find("PID^77^x"), std::string::npos);

    // A message whose EOT never came before the sender's next ENQ: nothing of it goes over, under
    // the next message's patient least of all.
    {
        Harness cut("2410");
        std::vector<std::string> lines;
        for (const auto& line : Sf5510Message("SF-5510", "0077", {{"FluA", "+"}}))
            if (line != EOT)
                lines.push_back(line);
        for (const auto& line : Sf5510Message("SF-5510", "0012-34", {{"FluB", "-"}}))
            lines.push_back(line);
        cut.RunBlocks(lines, static_cast<int>(lines.size()) - 1);
        ASSERT_EQ(cut.Files().size(), 1u);
        EXPECT_EQ(cut.Files()[0], Lines{"20261215,090500,,1234,2410,Analyser,000000,2410020,FluB,,,,,-,,HVM,,,,,,,,,,"});
        EXPECT_TRUE(std::any_of(cut.pane.begin(), cut.pane.end(),
                                [](const std::string& l) { return l.find("EOTのないメッセージのため受信データを保存しました") != std::string::npos; }));
        EXPECT_FALSE(cut.RawCopyNames().empty());

        // The date of the message given up does not carry; the date of the message before it does,
        // to a later message that names its patient without a date and time of its own.
        Harness carried("2410");
        lines = Sf5510Message("SF-5510", "11", {{"FluA", "-"}});
        for (const auto& line : Sf5510Message("SF-5510", "22", {{"FluA", "+"}}))
            if (line != EOT)
                lines.push_back(line == "Z|1|S_DATE^ 2026-12-15" ? "Z|1|S_DATE^ 2026-12-20" : line);
        for (const auto& line : Sf5510Message("SF-5510", "33", {{"FluB", "+"}}))
            if (line.rfind("Z|1|S_DATE", 0) != 0 && line.rfind("Z|2|S_TIME", 0) != 0)
                lines.push_back(line);
        carried.RunBlocks(lines, static_cast<int>(lines.size()) - 1);
        ASSERT_EQ(carried.Files().size(), 2u);
        EXPECT_EQ(carried.Files()[1], Lines{"20261215,090500,,33,2410,Analyser,000000,2410020,FluB,,,,,+,,HVM,,,,,,,,,,"});
    }

    // The first message without an ID datum carries "0", as the call starts. The date and time
    // carry over from one message to the next within the reception: a later message that names
    // its own patient without S_DATE and S_TIME goes over with the date and time before it.
    {
        Harness h2("2410");
        std::vector<std::string> lines = Sf5510Message("SF-5510", "", {{"Adeno", "<1"}});
        for (const auto& line : Sf5510Message("SF-5510", "5678", {{"FluB", "+"}}))
            if (line.rfind("Z|1|S_DATE", 0) != 0 && line.rfind("Z|2|S_TIME", 0) != 0)
                lines.push_back(line);
        h2.RunBlocks(lines, static_cast<int>(lines.size()) - 1);
        const auto two = h2.Files();
        ASSERT_EQ(two.size(), 2u);
        ASSERT_EQ(two[0].size(), 1u);
        EXPECT_EQ(Cells(Split(two[0][0], ','), {1, 4, 8, 9, 14}), (Lines{"20261215", "0", "Adeno", "Adeno", "＜1"}));
        EXPECT_EQ(Split(two[0][0], ',').size(), 26u);
        EXPECT_EQ(two[1], Lines{"20261215,090500,,5678,2410,Analyser,000000,2410020,FluB,,,,,+,,HVM,,,,,,,,,,"});
    }

    // A model other than the two stops the reading: the messages before it still go over.
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "";
    blocks = Sf5510Message("SF-5510", "55", {{"FluA", "-"}});
    for (const auto& line : Sf5510Message("SF-5510 v2", "", {{"FluB", "-"}}))
        blocks.push_back(line);
    h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
    ASSERT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(Split(h.Files()[0][0], ',')[3], ""); // IDEntry "2": the command line's patient, even empty
    EXPECT_EQ(h.Files()[1], Lines{"ERROR:検査機器エラー。str=5510 v2,2410,Analyser"});
}

std::vector<std::string> Printout(const std::string& dateLine, const std::vector<std::string>& more)
{
    std::vector<std::string> lines{"Cholestech LDX", dateLine, "TC=999 mg/dL", "Name/ID 000456"};
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The printout's lines are saved raw under the one stamp of the reception, however long it takes.
TEST(RapidPrintout, EveryLineSavedUnderTheReceptionsOneStamp)
{
    for (const char* code : {"2680", "2900"}) {
        SCOPED_TRACE(code);
        Harness h(code);
        h.ctx.settings.log = "1";
        int second = 0;
        h.ctx.process->now = [&] { return capture::LocalTime{2026, 12, 16, 10, 20, second++ % 60}; };
        h.Run({"Name/ID: 456", "CHOL = 180 mg/dL", "ID:7"});
        const std::vector<std::string> names = h.RawCopyNames();
        ASSERT_EQ(names.size(), 3u);
        for (const std::string& name : names)
            EXPECT_EQ(name.substr(name.rfind('-') + 1, 14), names[0].substr(names[0].rfind('-') + 1, 14)) << name;
    }
}

TEST(CholestechLDX, DateFromThePrintoutAndOneLinePerTest)
{
    struct Case {
        std::string dateLine;
        const char *ymd, *hm;
    } cases[] = {
        {" 5 Jan 2026    03:07 P.M.", "20260105", "150700"},
        {" 15 Dec 2026    11:59 A.M.", "20261215", "115900"},
        {" 15 Dec 2026    12:30 A.M.", "20261215", "003000"},
        {" 5 Jan 2026    12:30 P.M.", "20260105", "123000"},
    };
    for (const Case& c : cases) {
        Harness h("2680");
        h.Run(Printout(c.dateLine, {"TC=185 mg/dL"}));
        EXPECT_EQ(Cells(h.Fields(0), {1, 2}), (Lines{c.ymd, c.hm})) << c.dateLine;
    }

    Harness h("2680");
    h.Run(Printout(" 5 Jan 2026    03:07 P.M.",
                   {"TC=185 mg/dL", "LDL/HDL=2.30", "non-HDL= 120 mg/dL", "HDL  42 mg/dL", "GLU=<50 mg/dL",
                    "TRG=5.30 mmol/L", "comment"}));
    const Lines lines = h.Lines();
    ASSERT_EQ(lines.size(), 5u); // the TC line before Name/ID and the HDL line without "=" are not taken
    EXPECT_EQ(lines[0], "20260105,150700,,456,2680,Analyser,000000,2680010,TC,,,,,185,mg/dL,HVM,,,");
    EXPECT_EQ(Cells(h.Fields(1), {8, 9, 14, 15}), (Lines{"2680060", "LDL/HDL", "2.30", ""}));
    EXPECT_EQ(Cells(h.Fields(2), {8, 9, 14, 15}), (Lines{"2680050", "non-HDL", "", "120"}));
    EXPECT_EQ(Cells(h.Fields(3), {8, 14}), (Lines{"2680080", "＜50"}));
    EXPECT_EQ(Cells(h.Fields(4), {8, 14, 15}), (Lines{"2680030", "5.30", "mmol/L"}));

    h.ctx.patientId = "P9";
    EXPECT_TRUE(h.Run(Printout(" 5 Jan 2026    03:07 P.M.", {"no results"})).deletedEmpty);
    h.Run(Printout(" 5 Jan 2026    03:07 P.M.", {"HDL=40 mg/dL"}));
    EXPECT_EQ(h.Fields(0)[3], "P9");
}

} // namespace
} // namespace qz::parsers::test
