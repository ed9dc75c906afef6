// The parser frame as every parser shares it, shown on the MEK-6308CRP (0490).
#include "tests/capture/parsers/ParserHarness.h"
#include "capture/parsers/registry/ParserTable.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace qz::parsers::test {
namespace {

std::string Blood(const std::string& patient = "000123")
{
    return Record(69)
        .At(1, "26/12/15")
        .At(9, patient)
        .At(22, "12.3 H")
        .At(28, " 456 L")
        .At(34, "14.5 h")
        .At(40, "0.3 * ")
        .At(46, "0000  ")
        .At(52, "<0.1  ")
        .At(58, "----  ")
        .At(64, "25.0  ");
}

TEST(ParserFrame, EmptyReceptionHandsOverTheNoDataLineAndLogsIt)
{
    Harness h("0490");
    ParseReport r = h.Run({""});
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,0490,Analyser"});
    EXPECT_EQ(h.Bytes(), std::string("ERROR:\x8e\xf3\x90\x4d\x83\x66\x81\x5b\x83\x5e\x82\xc8\x82\xb5\x81\x42,0490,Analyser\r\n"));
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
    ASSERT_EQ(h.pane.size(), 1u);
    EXPECT_EQ(h.pane[0], "出力完了(Write) -- 0490-0-0:2026-12-16 10:20:30");
}

TEST(ParserFrame, BloodCountLineCarriesTheFieldsInFileOrder)
{
    Harness h("0490");
    h.ctx.entryKey = "E1";
    h.Run({Blood()});
    ASSERT_EQ(h.Lines().size(), 8u);
    EXPECT_EQ(h.Lines()[0], "20261215,000000,E1,123,0490,Analyser,000000,0490010,WBC,H,,,,12.3,,HVM,,,");
    // value, IjyoFlg, Comment of each item: decimals as sent, a measured zero stays 0, flags
    const std::vector<std::array<std::string, 3>> expected = {
        {"12.3", "H", ""}, {"456", "L", ""}, {"14.5", "H", ""},  {"0.30", "", "*"},
        {"0", "", ""},     {"＜0.1", "", ""}, {"----", "", ""}, {"25.0", "", ""},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto f = h.Fields(i);
        EXPECT_EQ(f[13], expected[i][0]) << i;
        EXPECT_EQ(f[9], expected[i][1]) << i;
        EXPECT_EQ(f[18], expected[i][2]) << i;
    }
    EXPECT_EQ(h.pane.back(), "出力完了(Write) -- 0490-123-E1:2026-12-16 10:20:30");
}

TEST(ParserFrame, PatientIdRules)
{
    struct Case {
        std::string field, commandLine, idEntry, expected;
    };
    const Case cases[] = {
        {"000123", "", "0", "123"}, {"A-12", "", "0", "A-12"}, {"", "", "0", "0"},
        {"12345678901234", "", "0", "1234567890123"}, // 13 columns wide; digits never rounded
        {"000123", "P77", "0", "P77"}, {"000123", "", "2", ""},
    };
    for (const Case& c : cases) {
        Harness h("0490");
        h.ctx.patientId = c.commandLine;
        h.ctx.settings.idEntry = c.idEntry;
        h.Run({Blood(c.field)});
        EXPECT_EQ(h.Fields(0)[3], c.expected) << c.field << "/" << c.commandLine;
    }
}

TEST(ParserFrame, RawSaveFollowsTheSlotLogSetting)
{
    Harness h("0490");
    std::filesystem::path raw = std::filesystem::path(h.ctx.baseFolder) / "Slog" / "202612" /
                                "0490-01-20261216102030_0001.txt";
    h.Run({""});
    EXPECT_FALSE(std::filesystem::exists(raw.parent_path()));
    h.ctx.settings.log = "1";
    h.Run({""}); // an empty reception is saved too
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(raw, bytes)) << raw;
    EXPECT_EQ(bytes, "\r\n");
}

TEST(ParserFrame, EachReceptionGetsItsOwnFileAndNothingCarriesOver)
{
    Harness h("0490");
    h.Run({Blood("4711")});
    auto first = h.Lines();
    ParseReport second = h.Run({Blood("")});
    ASSERT_EQ(second.handedOver.size(), 1u);
    EXPECT_EQ(h.Fields(0)[3], "0"); // not the previous reception's 4711
    EXPECT_EQ(h.FilesIn(h.HandOverFolder()), 1u);
}

// A program that builds its results as shared result records writes them through the frame: the
// line is the record writer's, with its forms (a short date, an empty time, a padded sample number,
// the command line's patient, a full-width "<" in the value, a comma that cannot shift a field).
TEST(ParserFrame, ARecordOfTheSharedWriterKeepsItsLineThroughTheFrame)
{
    struct Case {
        std::string commandLinePatient;
        bool timeAsGiven;
        std::string line;
    };
    const Case cases[] = {
        {"", false, "20261215,000000,E1,123,0490,Analyser,000012,0490010,CRP，X,,,,,＜0.3,mg/dL,HVM,,,,備考"},
        {"P9", true, "20261215,,E1,P9,0490,Analyser,000012,0490010,CRP，X,,,,,＜0.3,mg/dL,HVM,,,,備考"},
    };
    for (const Case& c : cases) {
        Harness h("0490");
        h.ctx.entryKey = "E1";
        h.ctx.patientId = c.commandLinePatient;
        capture::ResultRecord r = capture::NewResultRecord(h.ctx);
        r.kensaYmd = "261215";
        r.kanjyaId = "00123";
        r.kentaiNo = "12";
        r.kensaCd = "0490010";
        r.kensaName = "CRP,X";
        r.kensaDt = "<0.3";
        r.tani = "mg/dL";
        r.more = {"備考"};
        r.timeAsGiven = c.timeAsGiven;
        EXPECT_EQ(JoinResultLine(LineOfRecord(h.ctx, r)), c.line);
        EXPECT_EQ(capture::FormatResultRecord(h.ctx, r), c.line);
    }
}

TEST(ParserFrame, SeparatorsFromTheInstrumentCannotShiftFields)
{
    Harness h("0490");
    h.ctx.patientId = "12,34";
    h.Run({Record(69).At(1, "26/12/15").At(22, "1,2 ,\r")});
    auto f = h.Fields(0);
    EXPECT_EQ(f[3], "12，34");
    EXPECT_EQ(f[13], "1，2");
    EXPECT_EQ(f[18], "，");
}

// One item whose field `number` (4 patient ID, 14 value, 19 comment) holds the text after the
// record's first "|".
void OneItemWithField(ParseRun& run)
{
    run.Defaults();
    run.OpenResultFile();
    const std::string& record = run.Record(0);
    const std::size_t bar = record.find('|');
    const int number = std::stoi(record.substr(0, bar));
    CurrentLine& l = run.line;
    l.KensaYmd = "20261216";
    l.KanjyaId = "123";
    l.KensaCd = "0490010";
    l.KensaName = "WBC";
    l.KensaDt = "5.5";
    (number == 4 ? l.KanjyaId : number == 14 ? l.KensaDt : l.Comment) = record.substr(bar + 1);
    run.WriteItem();
    run.HandOver();
}

// What a field may hold: a comma and a line break inside a text are made safe, a tab stays; a line
// break inside an identifier and any other control character refuse the line, and so does an
// identifier wider than the database keeps (a text may be far longer).
TEST(ParserFrame, WhatAFieldHoldsDecidesWhetherItsLineGoesOver)
{
    struct Case { std::string record; std::string written; std::string refusal; };
    const std::string id255(255, '7'), comment300(300, 'c');
    const Case cases[] = {
        {"19|a,b", "a，b", ""},
        {"19|a\r\nb", "ab", ""},
        {"19|a\tb", "a\tb", ""},
        {"19|" + comment300, comment300, ""},
        {"4|" + id255, id255, ""},
        {"4|12\n34", "", "項目4に制御文字があります"},
        {std::string("14|5\0", 5), "", "項目14に制御文字があります"},
        {"14|5\x7f", "", "項目14に制御文字があります"},
        {"4|" + id255 + "7", "", "項目4がデータベースの桁数を超えています"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.record));
        Harness h("0490");
        h.Run(OneItemWithField, {c.record});
        const std::vector<std::string> lines = h.AllLines();
        ASSERT_EQ(lines.size(), 1u);
        if (c.refusal.empty()) {
            const std::vector<std::string> f = h.AllFields(0);
            const std::size_t number = std::stoul(c.record.substr(0, c.record.find('|')));
            EXPECT_EQ(f.at(number - 1), c.written);
            continue;
        }
        EXPECT_EQ(lines[0], "ERROR:受信データ異常。,0490,Analyser");
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                                [&](const std::string& p) { return p.find(c.refusal) != std::string::npos; }));
    }
}

// The work folder is looked at for a run's first file name only: one that goes before the files
// are written is made again, and every file keeps the name it was given.
void TwoFilesWorkFolderGoesBetween(ParseRun& run)
{
    for (const char* patient : {"11", "22"}) {
        run.OpenResultFile();
        run.Defaults();
        run.line.KensaYmd = "20261216";
        run.SetPatientId(patient);
        run.WriteItem();
        std::filesystem::remove_all(run.Ctx().jyusinWKPath);
    }
    run.HandOver();
}

TEST(ParserFrame, AWorkFolderGoneBeforeTheHandOverIsMadeAgain)
{
    Harness h("0490");
    const ParseReport r = h.Run(TwoFilesWorkFolderGoesBetween, {"x"});
    EXPECT_FALSE(r.failed) << r.failure;
    ASSERT_EQ(r.handedOver.size(), 2u);
    EXPECT_EQ(h.FilesIn(h.HandOverFolder()), 2u);
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
}

TEST(ParserFrame, UnwritableHandOverFolderIsReportedAndTheFileKept)
{
    Harness h("0490");
    std::filesystem::path blocker = std::filesystem::path(h.ctx.baseFolder) / "blocker";
    ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
    h.ctx.jyusinDataPath = (blocker / "sub").string();
    ParseReport r = h.Run({Blood()});
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 1u);
}

// A receiver that answers each message once its results are durable keeps the run's files in the
// work folder: every one is there, in order, and none is in the hand-over folder or said written;
// where they cannot be written none is left and the run is not kept.
TEST(ParserFrame, FilesKeptInTheWorkFolderWaitThereWholeOrNotAtAll)
{
    const ParserRoutine twoSamplesAndARefusal = [](ParseRun& run) {
        run.KeepFilesInWork();
        run.Defaults();
        run.line.KensaYmd = "20261215";
        run.OpenResultFile();
        for (const char* patient : {"11", "22"}) {
            run.line.KanjyaId = patient;
            run.line.KensaCd = "0490010";
            run.line.KensaDt = "1.0";
            run.WriteItem();
            if (run.line.KanjyaId == "11")
                run.Refused("読めないレコード");
        }
        run.HandOver();
    };
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable);
        Harness h("0490");
        if (!writable) {
            const std::filesystem::path blocker = std::filesystem::path(h.ctx.baseFolder) / "blocker";
            ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
            h.ctx.jyusinWKPath = (blocker / "sub").string();
        }
        const ParseReport r = h.Run(twoSamplesAndARefusal, {"reception"});
        EXPECT_EQ(r.notKept, !writable);
        EXPECT_TRUE(r.handedOver.empty());
        EXPECT_EQ(h.FilesIn(h.HandOverFolder()), 0u);
        for (const std::string& p : h.pane)
            EXPECT_EQ(p.find("出力完了(Write)"), std::string::npos) << p;
        if (!writable) {
            EXPECT_TRUE(r.inWork.empty());
            continue;
        }
        ASSERT_EQ(r.inWork.size(), 3u);
        EXPECT_EQ(h.FilesIn(h.WorkFolder()), 3u);
        std::vector<std::string> files;
        for (const std::filesystem::path& w : r.inWork) {
            std::string bytes;
            ASSERT_TRUE(ReadFileBytes(w, bytes)) << w;
            files.push_back(bytes);
        }
        // Each sample a file of its own, the refusal's error line after the sample it followed.
        EXPECT_EQ(files[0].rfind("20261215,000000,,11,0490,", 0), 0u) << files[0];
        EXPECT_EQ(files[1], "ERROR:\x8e\xf3\x90\x4d\x83\x66\x81\x5b\x83\x5e\x88\xd9\x8f\xed\x81\x42,0490,Analyser\r\n");
        EXPECT_EQ(files[2].rfind("20261215,000000,,22,0490,", 0), 0u) << files[2];
    }
}

TEST(ParserFrame, FailureInsideAParserIsLoggedAndKeepsWhatThereIs)
{
    Harness h("0490");
    ParseInput input;
    input.records = {"raw record"};
    ParseReport r = RunParser(
        [](ParseRun& run) {
            run.Defaults();
            run.OpenResultFile();
            run.WriteItem();
            throw std::runtime_error("boom");
        },
        h.ctx, input);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 1u);
    ASSERT_FALSE(h.pane.empty());
    EXPECT_EQ(h.pane.back(), "処理エラー -- 【 boom 】0490-0-0:2026-12-16 10:20:30");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(h.ctx.baseFolder) / "Slog"));
}

// Past the hour's bound of error files a refused reception gives no error file; its received
// records are then its trace, kept raw whatever the slot's Log says.
TEST(ParserFrame, ARefusalPastTheHoursErrorFilesIsKeptRaw)
{
    Harness h("0490");
    h.ctx.Process().flood.bounds.errorFiles = 1;
    const ParserRoutine refuse = [](ParseRun& run) {
        run.Defaults();
        run.WriteErrorLine("検査機器不明。");
        run.HandOver();
    };
    EXPECT_EQ(h.Run(refuse, {"first reception"}).handedOver.size(), 1u);
    EXPECT_FALSE(h.RawCopiesHold("first reception"));  // its error file is its trace
    EXPECT_TRUE(h.Run(refuse, {"second reception"}).handedOver.empty());
    EXPECT_TRUE(h.RawCopiesHold("second reception"));
}

// A transmission cut short hands over the samples it completed, and the sender sends the whole
// message again: read whole, the resend withholds the lines the cut handed over, each as often as
// the cut gave it, so that a later sample of equal values still goes over.
TEST(ParserFrame, TheResendOfACutWithholdsTheLinesTheCutHandedOverAndNoMore)
{
    const ParserRoutine linePerRecord = [](ParseRun& run) {
        run.Defaults();
        run.line.KensaYmd = "20261215";
        run.OpenResultFile();
        for (const std::string& r : run.Input().records) {
            run.line.KanjyaId = r.substr(0, r.find(':'));
            run.line.KensaCd = "0490010";
            run.line.KensaDt = r.substr(r.find(':') + 1);
            run.WriteItem();
        }
        run.HandOver();
    };
    const auto values = [](const Harness& h) {
        std::vector<std::string> out;
        for (const std::string& line : h.AllLines()) {
            const std::vector<std::string> f = qz::Split(line, ',');
            out.push_back(f[3] + ":" + f[13]);
        }
        return out;
    };
    Harness h("0490");
    ParseInput cut;
    cut.records = {"11:5.0", "11:5.0"};
    cut.cutLines.remembers = "cut#1";
    h.ctx.entryKey = "E1";
    EXPECT_EQ(h.RunInput(linePerRecord, cut).resultLines, 2);
    EXPECT_EQ(values(h), (std::vector<std::string>{"11:5.0", "11:5.0"}));
    // The program started again under another entry key: the lines are the instrument's all the same.
    h.ctx.entryKey = "E2";
    ParseInput resend;
    resend.records = {"11:5.0", "11:5.0", "11:5.0", "22:6.0"};
    resend.cutLines.resentOf = "cut#1";
    const ParseReport r = h.RunInput(linePerRecord, resend);
    EXPECT_EQ(values(h), (std::vector<std::string>{"11:5.0", "22:6.0"}));
    EXPECT_EQ(r.resultLines, 4);  // the reception gave every line: nothing of it is kept raw as unread
    // The resend of another cut withholds nothing.
    resend.cutLines.resentOf = "cut#2";
    h.RunInput(linePerRecord, resend);
    EXPECT_EQ(values(h).size(), 4u);

    // A cut whose lines could not be handed over remembers none: its resend gives them all.
    Harness failed("0490");
    const std::filesystem::path blocker = std::filesystem::path(failed.ctx.baseFolder) / "blocker";
    ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
    const std::string handOver = failed.ctx.jyusinDataPath;
    failed.ctx.jyusinDataPath = (blocker / "sub").string();
    EXPECT_TRUE(failed.RunInput(linePerRecord, cut).failed);
    failed.ctx.jyusinDataPath = handOver;
    resend.cutLines.resentOf = "cut#1";
    failed.RunInput(linePerRecord, resend);
    EXPECT_EQ(values(failed).size(), 4u);
}

} // namespace
} // namespace qz::parsers::test
