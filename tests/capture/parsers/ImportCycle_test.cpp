// The folder-import cycle on a real link folder, and the frame's several result files per run.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "capture/common/HandOverNote.h"
#include "capture/common/OptionFiles.h"
#include "capture/common/StartTables.h"
#include "capture/recovery/WorkFolderRecovery.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "capture/parsers/registry/ParserTable.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/TextLines.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct LinkFolder : ::testing::Test {
    Harness h{"1030"};
    fs::path in;
    void SetUp() override
    {
        in = fs::path(h.ctx.baseFolder) / "in";
        fs::create_directories(in);
        h.ctx.settings.inData = in.string();
    }
    ParseReport Tick() { return h.Tick(EchoImporter); }
    static void Append(const fs::path& p, const std::string& text)
    {
        std::ofstream out(p, std::ios::app | std::ios::binary);
        out << text;
    }
};

TEST_F(LinkFolder, FileIsTakenOnceSteadyAndRemovedAfterItsHandOver)
{
    Append(in / "RT001.csv", "a");
    Append(in / "other.txt", "x");
    EXPECT_TRUE(Tick().handedOver.empty()); // first sight: may still be growing
    Append(in / "RT001.csv", "b");
    EXPECT_TRUE(Tick().handedOver.empty()); // grew since the last tick
    ParseReport r = Tick();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_FALSE(fs::exists(in / "RT001.csv"));
    EXPECT_TRUE(fs::exists(in / "other.txt"));
    EXPECT_TRUE(Tick().handedOver.empty());
}

TEST_F(LinkFolder, AStopEndsTheListingAfterItsFirstInputAndTheOthersWaitForTheNextTicks)
{
    // After the stop button the flag stays set while the timer goes on: each tick's listing ends
    // after the first input it takes, which is still imported whole.
    Append(in / "RT001.csv", "a");
    Append(in / "RT002.csv", "b");
    EXPECT_TRUE(Tick().handedOver.empty());
    h.ctx.Process().stopFlag = true;
    EXPECT_EQ(Tick().handedOver.size(), 1u);
    EXPECT_NE(fs::exists(in / "RT001.csv"), fs::exists(in / "RT002.csv")) << "one input waits";
    std::size_t taken = 0;
    for (int tick = 0; tick < 3; ++tick)
        taken += Tick().handedOver.size();
    EXPECT_EQ(taken, 1u);
    EXPECT_FALSE(fs::exists(in / "RT001.csv"));
    EXPECT_FALSE(fs::exists(in / "RT002.csv"));
    h.ctx.Process().stopFlag = false;
}

TEST_F(LinkFolder, AfterAStopAnInputStillBeingWrittenDoesNotHoldUpTheReadyOnes)
{
    // Each tick after the stop takes one input, the first that is ready, whatever the listing's
    // order: the one that keeps growing waits, the steady ones go over one by one.
    Append(in / "RT001.csv", "a");
    Append(in / "RT002.csv", "b");
    Append(in / "RT009.csv", "growing");
    h.ctx.Process().stopFlag = true;
    std::vector<std::size_t> taken;
    for (int tick = 0; tick < 4; ++tick) {
        Append(in / "RT009.csv", "+");
        taken.push_back(Tick().handedOver.size());
    }
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 1, 0}));
    EXPECT_FALSE(fs::exists(in / "RT001.csv"));
    EXPECT_FALSE(fs::exists(in / "RT002.csv"));
    EXPECT_TRUE(fs::exists(in / "RT009.csv"));
    // The next start clears the flag: the input is taken once it has stayed still.
    h.ctx.Process().stopFlag = false;
    EXPECT_EQ(Tick().handedOver.size(), 1u);
    EXPECT_FALSE(fs::exists(in / "RT009.csv"));
}

// The program ends (SIGTERM, the end button) while an input is being imported: the import stops
// there, nothing of that input goes over, and the input stays whole for the next start, which then
// hands over all of it. The end may come while the lines are written or when the files go over.
// The stop button sets the stop flag: an input listed before it is imported whole.
template <bool ProgramEnds>
void TwoFilesAnInput(ParseRun& run, bool stopWhileWriting)
{
    capture::CaptureProcess& process = run.Ctx().Process();
    const auto stop = [&process] {
        process.stopFlag = true;
        if (ProgramEnds)
            process.ending = true;
    };
    ImportCycle cycle(run, "rt*.csv", ImportCycle::Walk::Recursive);
    for (const std::filesystem::path& file : cycle.Ready()) {
        for (const char* name : {"first", "second"}) {
            run.Defaults();
            run.OpenResultFile();
            run.line.KensaYmd = "20261216";
            run.line.KensaName = name;
            run.WriteItem();
            if (stopWhileWriting)
                stop();
        }
        stop();
        cycle.HandOverAndRemove(file);
    }
}

TEST_F(LinkFolder, AnEndDuringAnImportLeavesTheInputWholeForTheNextStart)
{
    for (const bool whileWriting : {true, false}) {
        SCOPED_TRACE(whileWriting ? "while writing" : "at the hand-over");
        Append(in / "RT001.csv", "a");
        Tick(); // first sight
        const ParseReport r = h.Tick(whileWriting ? +[](ParseRun& run) { TwoFilesAnInput<true>(run, true); }
                                                  : +[](ParseRun& run) { TwoFilesAnInput<true>(run, false); });
        EXPECT_TRUE(r.handedOver.empty());
        EXPECT_TRUE(h.Files().empty());
        EXPECT_TRUE(fs::exists(in / "RT001.csv"));
        EXPECT_TRUE(fs::is_empty(h.ctx.jyusinWKPath)) << "no work file is left to be taken for a result";
        h.ctx.Process().stopFlag = false;
        h.ctx.Process().ending = false;
        ASSERT_EQ(Tick().handedOver.size(), 1u);
        EXPECT_EQ(h.Files().size(), 1u);
        EXPECT_FALSE(fs::exists(in / "RT001.csv"));
    }
}

TEST_F(LinkFolder, AStopButtonDuringAnImportStillImportsTheListedInputWhole)
{
    for (const bool whileWriting : {true, false}) {
        SCOPED_TRACE(whileWriting ? "while writing" : "at the hand-over");
        Append(in / "RT001.csv", "a");
        Tick(); // first sight
        const ParseReport r = h.Tick(whileWriting ? +[](ParseRun& run) { TwoFilesAnInput<false>(run, true); }
                                                  : +[](ParseRun& run) { TwoFilesAnInput<false>(run, false); });
        EXPECT_EQ(r.handedOver.size(), 2u);
        EXPECT_EQ(h.Files().size(), 2u);
        EXPECT_FALSE(fs::exists(in / "RT001.csv"));
        h.ctx.Process().stopFlag = false;
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(h.ctx.jyusinDataPath, ec))
            fs::remove(f.path(), ec);
    }
}

// Inputs are read block by block: a CR LF cut by a block's end is one line end, a line longer than
// a block stays one line, and a CP932 character is decoded wherever it stands.
TEST(LinkFolderText, LinesOfALargeFileAcrossReadBlocks)
{
    qz::test::TempDataDir dir;
    const fs::path file = dir.dataFolder() / "large.csv";
    fs::create_directories(file.parent_path());
    const std::string first(1024 * 1024 - 1, 'a'); // its CR ends the first block, its LF starts the next
    const std::string longLine(2 * 1024 * 1024 + 5, 'x');
    const std::vector<std::string> expected{first, "受付番号,ｶﾅ", "", longLine, "cr only", "lf only", "last"};
    qz::WriteFileAtomic(file, first + "\r\n" + qz::ToCp932("受付番号,ｶﾅ") + "\r\n\r\n" + longLine +
                                  "\r\ncr only\rlf only\nlast");
    const auto lines = FileLines(file, TextCode::Cp932);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n)
        EXPECT_EQ((*lines)[n], expected[n]) << "line " << n;

    qz::WriteFileAtomic(file, "\xEF\xBB\xBF" "a\r\n\xEF\xBB\xBF" "b\r\n");
    EXPECT_EQ(FileLines(file, TextCode::Utf8), (std::vector<std::string>{"a", "\xEF\xBB\xBF" "b"}));
    EXPECT_FALSE(FileLines(dir.dataFolder() / "missing.csv", TextCode::Cp932).has_value());
}

// A byte that does not decode is named by its place in the file, wherever the block it came in
// began (the reason is what the operator looks for in the file).
TEST(LinkFolderText, AByteThatDoesNotDecodeIsNamedByItsPlaceInTheFile)
{
    qz::test::TempDataDir dir;
    const fs::path file = dir.dataFolder() / "bad.csv";
    fs::create_directories(file.parent_path());
    const std::string line(1000, 'a');
    std::string bytes;
    while (bytes.size() < 1536 * 1024)
        bytes += line + "\r\n";
    const std::size_t place = bytes.size() + 3; // after "ok,"
    struct Case {
        TextCode code;
        std::string bom, bad;
    };
    for (const Case& c : {Case{TextCode::Cp932, "", "\x82"}, Case{TextCode::Utf8, "\xEF\xBB\xBF", "\xFF"}}) {
        SCOPED_TRACE(c.bom.empty() ? "CP932" : "UTF-8 with its mark");
        qz::WriteFileAtomic(file, c.bom + bytes + "ok," + c.bad + "\r\nlast\r\n");
        std::string why;
        EXPECT_FALSE(EachFileLine(file, c.code, [](std::string&&) {}, &why));
        EXPECT_NE(why.find("(" + std::to_string(c.bom.size() + place + 1) + " バイト目)"), std::string::npos) << why;
    }
    // Read as its bytes, the CP932 file is refused with the same reason, and gives the same lines
    // before it: none of the block that holds the byte, though many of its lines lie before it.
    qz::WriteFileAtomic(file, bytes + "ok,\x82\r\nlast\r\n");
    std::vector<std::string> decoded, raw;
    std::string whyDecoded, whyRaw;
    EXPECT_FALSE(EachFileLine(file, TextCode::Cp932, [&](std::string&& l) { decoded.push_back(l); }, &whyDecoded));
    EXPECT_FALSE(EachCp932Line(file, [&](std::string_view l) { raw.emplace_back(l); }, &whyRaw));
    EXPECT_EQ(whyRaw, "Shift_JIS として読めないバイトがあります (" + std::to_string(place + 1) + " バイト目)");
    EXPECT_EQ(whyRaw, whyDecoded);
    EXPECT_EQ(raw, decoded);
    EXPECT_FALSE(raw.empty());
    EXPECT_LT(raw.size(), bytes.size() / (line.size() + 2));
    // A good file gives the bytes of the lines the decode gives, at every kind of line end.
    const std::string text = "検査,ｶﾅ,\"値\"\r\n\r\nx\ry\n～,①";
    qz::WriteFileAtomic(file, ToCp932(text));
    raw.clear();
    EXPECT_TRUE(EachCp932Line(file, [&](std::string_view l) { raw.push_back(FromCp932(l)); }));
    EXPECT_EQ(raw, TextLines(text));
}

TEST_F(LinkFolder, HeldFileWaitsAndSubfoldersFollowTheFolderInNameOrder)
{
    fs::create_directories(in / "sub");
    Append(in / "sub" / "RT1.csv", "1");
    Append(in / "RT9.csv", "9");
    Append(in / "RT2.csv", "2");
    const int fd = ::open((in / "RT2.csv").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    Tick();
    ParseReport r = Tick();
    ::close(fd);
    ASSERT_EQ(r.handedOver.size(), 2u);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0][0].find(",RT9.csv,"), std::string::npos);
    EXPECT_NE(files[1][0].find(",RT1.csv,"), std::string::npos);
    EXPECT_TRUE(fs::exists(in / "RT2.csv"));
    EXPECT_EQ(Tick().handedOver.size(), 1u);
}

// A walk goes sixteen levels of subfolders down: a folder below them is not read, and is said once
// while the program runs, not at every tick.
TEST_F(LinkFolder, AFolderBelowTheDeepestLevelIsNotReadAndSaidOnce)
{
    fs::path deepest = in;
    for (int level = 1; level <= 16; ++level)
        deepest /= "d" + std::to_string(level);
    fs::create_directories(deepest / "d17");
    Append(deepest / "RT16.csv", "16");
    Append(deepest / "d17" / "RT17.csv", "17");
    std::size_t taken = 0;
    for (int tick = 0; tick < 3; ++tick)
        taken += Tick().handedOver.size();
    EXPECT_EQ(taken, 1u);
    EXPECT_FALSE(fs::exists(deepest / "RT16.csv"));
    EXPECT_TRUE(fs::exists(deepest / "d17" / "RT17.csv"));
    const std::string said = "フォルダの階層が深すぎるため取り込みません Folder=" + (deepest / "d17").string() + " -- ";
    EXPECT_EQ(std::count_if(h.pane.begin(), h.pane.end(), [&](const std::string& l) { return l.rfind(said, 0) == 0; }),
              1);
}

TEST_F(LinkFolder, FailedHandOverKeepsTheInputForTheNextTick)
{
    Append(in / "RT1.csv", "1");
    Tick();
    const std::string handOver = h.ctx.jyusinDataPath;
    const fs::path blocker = fs::path(h.ctx.baseFolder) / "blocker";
    ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
    h.ctx.jyusinDataPath = (blocker / "sub").string();
    ParseReport failed = Tick();
    EXPECT_TRUE(failed.failed);
    // Kept under its claimed name, which the note names, so that no other reader takes it meanwhile.
    EXPECT_FALSE(fs::exists(in / "RT1.csv"));
    EXPECT_TRUE(Kept(in / "RT1.csv"));
    // The file written stays for the hand-over to be finished: the input is not read again.
    EXPECT_TRUE(Tick().handedOver.empty());
    // Said with the input and the file that could not go over, and the system's reason.
    const std::string unfinished = "取込エラー【 引渡しを完了できません " + (in / "RT1.csv").string() +
                                   ": ファイルを移動できません " + h.ctx.jyusinWKPath;
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [&](const std::string& l) { return l.rfind(unfinished, 0) == 0; }));
    h.ctx.jyusinDataPath = handOver;
    ParseReport r = Tick();
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.handedOver.size(), 1u);
    EXPECT_FALSE(Kept(in / "RT1.csv"));
    EXPECT_TRUE(Tick().handedOver.empty());
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
}

TEST_F(LinkFolder, LinksAreLeftWhereverTheyPoint)
{
    const fs::path outside = fs::path(h.ctx.baseFolder) / "outside";
    fs::create_directories(outside);
    Append(outside / "RT5.csv", "5");
    fs::create_symlink(outside / "RT5.csv", in / "RT5.csv");
    fs::create_directory_symlink(outside, in / "RTdir");
    fs::create_directories(in / "real");
    Append(in / "real" / "RT6.csv", "6");
    fs::create_symlink(in / "real" / "RT6.csv", in / "RT6.csv");
    Tick();
    ParseReport r = Tick();
    // Only the real file is read; no link is read or removed, even one that stays in the folder.
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_NE(h.Files()[0][0].find(",RT6.csv,"), std::string::npos);
    EXPECT_TRUE(fs::exists(outside / "RT5.csv"));
    EXPECT_TRUE(fs::is_symlink(in / "RT5.csv"));
    EXPECT_TRUE(fs::is_symlink(in / "RT6.csv"));
    EXPECT_TRUE(fs::is_symlink(in / "RTdir"));
    EXPECT_FALSE(fs::exists(in / "real" / "RT6.csv"));
}

TEST_F(LinkFolder, MissingFolderIsReportedOnceNotAtEveryTick)
{
    h.ctx.settings.inData = (in / "gone").string();
    Tick();
    Tick();
    std::size_t reports = 0;
    for (const auto& line : h.pane)
        reports += line.find("対象フォルダが存在していません Folder=") != std::string::npos;
    EXPECT_EQ(reports, 1u);
}

TEST(ImportNames, PatternsCompareInLowerCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"RT0001.CSV", "rt*.csv", true}, {"xRT1.csv", "rt*.csv", false}, {"a.xml", "*.xml", true},
        {"a.xml.bak", "*.xml", false},   {"R7.csv", "r#.csv", true},     {"Rx.csv", "r#.csv", false},
        {"b.csv", "[a-c].csv", true},    {"b.csv", "[!a-c].csv", false}, {"ab", "a?", true},
        {"a", "a?", false},              {"A.TXT", "*.*", true},         {"README", "*.*", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameLike(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(ParserFrameFiles, SeveralResultFilesGoOverTogetherEachWithItsPatient)
{
    Harness h("0490");
    ParseInput input;
    ParseReport r = RunParser(
        [](ParseRun& run) {
            for (const char* id : {"11", "22"}) {
                run.Defaults();
                run.OpenResultFile();
                run.line.KanjyaId = id;
                run.line.More = {""};
                run.WriteItem();
            }
            run.HandOver(EmptyFile::Delete);
        },
        h.ctx, input);
    ASSERT_EQ(r.handedOver.size(), 2u);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(r.handedOver[0], bytes));
    EXPECT_EQ(bytes.substr(bytes.size() - 3), ",\r\n"); // field 20 written empty
    ASSERT_GE(h.pane.size(), 2u);
    EXPECT_EQ(h.pane[0], "出力完了(Write) -- 0490-11-:2026-12-16 10:20:30");
    EXPECT_EQ(h.pane[1], "出力完了(Write) -- 0490-22-:2026-12-16 10:20:30");
}

TEST(ParserFrameFiles, EmptyFileRules)
{
    struct Case {
        EmptyFile rule;
        std::size_t handed;
        const char* log;
    } cases[] = {
        // Moved like any other file, but one without a line is not made: no empty result goes over,
        // and none is said to be written.
        {EmptyFile::HandOver, 0, "Size=0のため出力なし -- "},
        {EmptyFile::Delete, 0, "Size=0のため出力なし -- "},
        {EmptyFile::DeleteLoggedAsWritten, 0, "出力完了(Write) -- "},
    };
    for (const Case& c : cases) {
        Harness h("0490");
        ParseInput input;
        static EmptyFile rule;
        rule = c.rule;
        ParseReport r = RunParser(
            [](ParseRun& run) {
                run.OpenResultFile();
                run.HandOver(rule);
            },
            h.ctx, input);
        EXPECT_EQ(r.handedOver.size(), c.handed);
        EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
        ASSERT_EQ(h.pane.size(), 1u);
        EXPECT_EQ(h.pane[0].rfind(c.log, 0), 0u) << h.pane[0];
    }
}

} // namespace
} // namespace qz::parsers::test

namespace qz::parsers::test {
namespace {

TEST_F(LinkFolder, AnInputWhoseResultsCannotAllBeKeptStaysAndTheNextGoesOver)
{
    Append(in / "RT1bad.csv", "1");
    Append(in / "RT2.csv", "2");
    Tick();
    const ParseReport r = Tick();
    EXPECT_TRUE(r.failed); // the report still tells of the kept input
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(h.Fields(0)[8], "RT2.csv");
    EXPECT_TRUE(fs::exists(in / "RT1bad.csv"));
    EXPECT_FALSE(fs::exists(in / "RT2.csv"));
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u); // nothing of the kept input waits to go over later
}

// An input of several samples (one result file each) with an attachment copied out of it.
void SamplesWithAttachment(ParseRun& run, int samples)
{
    ImportCycle cycle(run, "rt*.csv", ImportCycle::Walk::Recursive);
    for (const std::filesystem::path& file : cycle.Ready()) {
        for (int n = 0; n < samples; ++n) {
            run.Defaults();
            run.OpenResultFile();
            run.line.KensaYmd = "20261216";
            run.line.KanjyaId = std::to_string(100 + n);
            run.WriteItem();
        }
        const fs::path copy = fs::path(run.Ctx().jyusinDataPath2) / (file.stem().string() + ".pdf");
        fs::create_directories(copy.parent_path());
        ASSERT_TRUE(WriteFileAtomic(copy, "%PDF", nullptr, FileSync::ReaderSafeOnly));
        run.SyncWith(copy);
        cycle.HandOverAndRemove(file);
    }
}

// Every file an input gives (its result files in the work folder, the attachment, the names in the
// hand-over folder) is flushed to disk while the input is still there: a crash once it has gone
// finds them all. Few files are flushed one by one, many by one flush of their file system.
TEST_F(LinkFolder, TheFilesOfAnInputAreDurableBeforeTheInputGoes)
{
    for (const int samples : {3, 20}) {
        SCOPED_TRACE(samples);
        const fs::path input = in / ("RT" + std::to_string(samples) + ".csv");
        struct Heard {
            Synced what;
            fs::path path;
            bool inputThere;
        };
        std::vector<Heard> heard;
        h.ctx.Process().synced = [&](Synced what, const fs::path& path) {
            heard.push_back({what, path, Kept(input)});
        };
        Append(input, "x");
        Tick();
        const ParseReport r = samples == 3 ? h.Tick(+[](ParseRun& run) { SamplesWithAttachment(run, 3); })
                                           : h.Tick(+[](ParseRun& run) { SamplesWithAttachment(run, 20); });
        h.ctx.Process().synced = nullptr;
        ASSERT_EQ(r.handedOver.size(), static_cast<std::size_t>(samples));
        EXPECT_FALSE(fs::exists(input));
        std::size_t workFiles = 0, attachments = 0, fileSystems = 0;
        std::vector<fs::path> folders;
        for (const Heard& e : heard) {
            EXPECT_TRUE(e.inputThere) << e.path;
            if (e.what == Synced::Folder)
                folders.push_back(e.path);
            else if (e.what == Synced::FileSystem)
                ++fileSystems;
            else if (e.path.parent_path() == h.WorkFolder())
                ++workFiles;
            else if (e.path.parent_path() == fs::path(h.ctx.jyusinDataPath2))
                ++attachments;
        }
        if (samples == 3) {
            EXPECT_EQ(workFiles, 3u);
            EXPECT_EQ(attachments, 1u);
            EXPECT_EQ(fileSystems, 0u);
        } else {
            EXPECT_EQ(workFiles + attachments, 0u);
            EXPECT_EQ(fileSystems, 1u); // one file system holds them all
        }
        // Each folder once, the hand-over folder after the files it took.
        ASSERT_EQ(folders.size(), 3u);
        EXPECT_EQ(folders[0], h.WorkFolder());
        EXPECT_EQ(folders[1], fs::path(h.ctx.jyusinDataPath2));
        EXPECT_EQ(folders[2], h.HandOverFolder());
    }
}

// A process killed once an input's file is over and before its note is settled (the input under
// its claimed name, or gone already): the restarted program (start-up recovery, fresh memory)
// removes the input and hands nothing over again.
TEST_F(LinkFolder, KilledBetweenHandOverAndRemovalTheInputGoesOverOnce)
{
    for (const char* step : {"handed-over", "input-gone"}) {
        SCOPED_TRACE(step);
        Append(in / "RT1.csv", "1");
        Tick();
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            setenv("QZ_TEST_KILL_AT", step, 1);
            Tick();
            _exit(0); // not reached when the kill point works
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(h.FilesIn(h.HandOverFolder()), 1u);
        // The input left its name when it was claimed, and lies under the claimed name until it goes.
        EXPECT_FALSE(fs::exists(in / "RT1.csv"));
        EXPECT_EQ(fs::is_empty(in), std::string(step) == "input-gone");

        h.memory = ImportMemory{};
        std::size_t again = static_cast<std::size_t>(capture::RecoverWorkFolder(h.ctx).handedOver);
        again += Tick().handedOver.size();
        again += Tick().handedOver.size();
        EXPECT_EQ(again, 0u);
        EXPECT_TRUE(fs::is_empty(in)) << "neither the input nor its hidden name stays";
        EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u); // the note went with the input
    }
}

// Each input a tick takes is held open until it is let go: a folder of many inputs is taken over
// a few ticks, every one once, and no descriptor stays open after a tick.
TEST_F(LinkFolder, ManyInputsAreTakenOverTicksWithNoDescriptorLeftOpen)
{
    const auto open = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    };
    constexpr int kInputs = 300;
    for (int n = 0; n < kInputs; ++n)
        Append(in / ("RT" + std::to_string(1000 + n) + ".csv"), "x");
    const std::size_t before = open();
    std::size_t taken = 0;
    for (int tick = 0; tick < 4; ++tick) {
        taken += Tick().handedOver.size();
        EXPECT_EQ(open(), before) << "after tick " << tick;
    }
    EXPECT_EQ(taken, static_cast<std::size_t>(kInputs));
    EXPECT_TRUE(fs::is_empty(in));
}

// Another file than the one read, caught under the hidden name while the input was let go: it goes
// back under its own name once that name is free again (a newer file lies there first), and each
// goes over once, as itself.
TEST_F(LinkFolder, AFileLeftUnderTheHiddenNameGoesBackAndOverOnce)
{
    const fs::path hidden = capture::LettingGoName(in / "RT2.csv", 12345);
    Append(hidden, "2");
    Append(in / "RT2.csv", "3");
    std::vector<std::string> taken; // the bytes under the name at each hand-over
    for (int tick = 0; tick < 6; ++tick) {
        std::string there;
        ReadFileBytes(in / "RT2.csv", there);
        if (!Tick().handedOver.empty())
            taken.push_back(there);
        if (taken.empty())
            EXPECT_TRUE(fs::exists(hidden)) << "put back only once its name is free";
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"3", "2"}));
    EXPECT_TRUE(fs::is_empty(in));
}


// The file names handed over by the last tick of `h` (EchoImporter names its input).
std::vector<std::string> NamesHandedOver(const Harness& h)
{
    std::vector<std::string> names;
    for (const auto& file : h.Files())
        for (const std::string& line : file)
            for (const std::string& field : Split(line, ','))
                if (field.starts_with("RT") && field.ends_with(".csv"))
                    names.push_back(field);
    return names;
}

std::size_t LinesHolding(const std::vector<std::string>& pane, const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(pane.begin(), pane.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

constexpr const char* kCannotLock = "ファイルをロックできないため";

// Two readers of one link folder: two slots of one installation, or two installations (two data
// folders) of one code, slot and host name, as machines cloned from one image are. The second
// reader's tick runs in the middle of the first's claims (once the first has opened and locked its
// 21st file, before it moves it), and each tick of one runs a tick of the other once an input's
// results are over and before it is let go: the moments at which a reader that only locks takes a
// file the other read too, or puts the other's live claim back as if it were its own, where the
// share's lock fails or does nothing. Every file goes over once, whatever the lock does; a lock
// that cannot be had is said once by each reader.
TEST(TwoReaders, EachFileOfTheFolderGoesOverOnceWithTheLockWorkingFailingOrDoingNothing)
{
    const struct {
        const char* what;
        FileLock lock;
        bool said;
    } locks[] = {
        {"flock", {}, false},
        {"ENOLCK", [](int) { return ENOLCK; }, true},
        {"a lock that does nothing", [](int) { return 0; }, false},
    };
    const struct {
        const char* what;
        const char* slotOfB;
    } readers[] = {{"two slots", "2"}, {"two installations of one host name", "1"}};
    for (const auto& r : readers)
    for (const auto& c : locks) {
        SCOPED_TRACE(std::string(r.what) + ", " + c.what);
        Harness a{"1030"}, b{"1030"};
        b.ctx.slot = r.slotOfB;
        ASSERT_NE(capture::ClaimOwner(a.ctx), capture::ClaimOwner(b.ctx));
        const fs::path in = fs::path(a.ctx.baseFolder) / "in";
        fs::create_directories(in);
        a.ctx.settings.inData = b.ctx.settings.inData = in.string();
        constexpr int kFiles = 40;
        for (int n = 0; n < kFiles; ++n)
            ASSERT_TRUE(WriteFileAtomic(in / ("RT" + std::to_string(100 + n) + ".csv"), std::to_string(n)));
        std::map<std::string, int> taken;
        const auto count = [&](const Harness& h) {
            for (const std::string& name : NamesHandedOver(h))
                ++taken[name];
        };
        bool nested = false;
        const auto otherTick = [&](Harness& other) {
            nested = true;
            other.Tick(EchoImporter);
            count(other);
            nested = false;
        };
        int locksOfA = 0;
        a.ctx.Process().fileLock = [&](int fd) {
            const int locked = c.lock ? c.lock(fd) : (::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno);
            if (++locksOfA == 21 && !nested)
                otherTick(b);
            return locked;
        };
        b.ctx.Process().fileLock = c.lock;
        const auto crossTicks = [&](Harness& self, Harness& other) {
            self.ctx.Process().importStepForTests = [&](const std::string& step, const fs::path&) {
                if (step == "handed-over" && !nested)
                    otherTick(other);
            };
        };
        crossTicks(a, b);
        crossTicks(b, a);
        for (int tick = 0; tick < 6 && !fs::is_empty(in); ++tick) {
            a.Tick(EchoImporter);
            count(a);
            b.Tick(EchoImporter);
            count(b);
        }
        EXPECT_GE(locksOfA, 21) << "the second reader's tick ran in the middle of the first's claims";
        EXPECT_TRUE(fs::is_empty(in));
        EXPECT_EQ(taken.size(), static_cast<std::size_t>(kFiles));
        for (const auto& [name, times] : taken)
            EXPECT_EQ(times, 1) << name;
        EXPECT_EQ(LinesHolding(a.pane, kCannotLock), c.said ? 1u : 0u);
        EXPECT_EQ(LinesHolding(b.pane, kCannotLock), c.said ? 1u : 0u);
    }
}

// A meter's file that the meter keeps appending to is never moved, so its lock is its only claim:
// where the share's lock cannot be had, the reader says so once and reads the file where it lies.
TEST(TwoReaders, AGrowingFileWhoseLockCannotBeHadIsSaidOnce)
{
    Harness h{"1570"};
    const fs::path in = fs::path(h.ctx.baseFolder) / "InData";
    fs::create_directories(in);
    h.ctx.settings.inData = in.string();
    h.ctx.settings.outPtn = "0";
    h.ctx.Tables().history1570 = capture::OptionLoad1570(h.ctx.baseFolder);
    h.ctx.Process().fileLock = [](int) { return ENOLCK; };
    const std::string head = "Date,Time,No,ID,x,Na,unit,flag\r\n2026/12/15,9:10,13,00124,x,139,mmol/L,\r\n";
    ASSERT_TRUE(WriteFileAtomic(in / "m.csv", head));
    h.Tick();
    h.Tick();
    LinkFolder::Append(in / "m.csv", "2026/12/15,9:20,14,00125,x,140,mmol/L,\r\n");
    for (int tick = 0; tick < 3; ++tick)
        h.Tick();
    EXPECT_EQ(LinesHolding(h.pane, "ファイルをロックできないためロックなしで取り込みます"), 1u)
        << ::testing::PrintToString(h.pane);
    EXPECT_EQ(LinesHolding(h.pane, "登録完了(QZ_Base) -- 1570:"), 2u) << ::testing::PrintToString(h.pane);
    EXPECT_TRUE(fs::exists(in / "m.csv"));
}

// A file whose name leaves no room for a claimed name beside it is held by its lock alone: where
// the share's lock cannot be had either, nothing would keep a second reader off, so it waits, and
// that is said once while it is there, never passed over without a word.
TEST_F(LinkFolder, AFileThatCanBeNeitherLockedNorRenamedWaitsAndIsSaidOnce)
{
    const struct {
        const char* what;
        FileLock lock;
        std::size_t taken, said;
    } cases[] = {
        {"flock", {}, 1, 0},
        {"ENOLCK", [](int) { return ENOLCK; }, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.pane.clear();
        h.ctx.Process().fileLock = c.lock;
        const fs::path file = in / ("RT" + std::string(240, 'x') + ".csv");
        Append(file, "1");
        std::size_t taken = 0;
        for (int tick = 0; tick < 3; ++tick)
            taken += Tick().handedOver.size();
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(fs::exists(file), c.taken == 0);
        EXPECT_EQ(LinesHolding(h.pane, "取り込めません"), c.said) << ::testing::PrintToString(h.pane);
        fs::remove(file);
    }
}

// An input a tick claims and does not take (its importer leaves it for later, or its read cannot
// go on) goes back under its own name, with its bytes, and is read again at the next tick.
TEST_F(LinkFolder, AClaimedInputNotTakenGoesBackUnderItsName)
{
    for (const FileLock& lock : {FileLock{}, FileLock([](int) { return ENOLCK; })}) {
        h.ctx.Process().fileLock = lock;
        Append(in / "RT1.csv", "1");
        Tick();
        std::vector<std::string> read;
        h.Tick([](ParseRun& run) {
            ImportCycle cycle(run, "rt*.csv", ImportCycle::Walk::FolderOnly);
            for (const fs::path& file : cycle.Ready()) {
                EXPECT_EQ(file, fs::path(run.Ctx().settings.inData) / "RT1.csv") << "named by its own name";
                EXPECT_FALSE(fs::exists(file)) << "while held it lies under the claimed name";
                EXPECT_EQ(cycle.Read(file).value_or(""), "1");
            }
        });
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(in))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"RT1.csv"});
        EXPECT_EQ(Tick().handedOver.size(), 1u);
        EXPECT_TRUE(fs::is_empty(in));
    }
}

// A file a killed run of this slot left under its claimed name goes back under its name at the
// first tick of the next run and over once; another reader's claimed file stays while its reader
// may still be reading (see AClaimOfAGoneInstallationIsTakenBackAndSaid).
TEST_F(LinkFolder, AClaimAKilledRunLeftGoesBackAndAnotherReadersStays)
{
    const fs::path mine = capture::ClaimedName(in / "RT5.csv", 77, capture::ClaimOwner(h.ctx));
    const fs::path theirs = capture::ClaimedName(in / "RT6.csv", 78, "1030-2-otherpc");
    Append(mine, "5");
    Append(theirs, "6");
    std::size_t taken = 0;
    std::vector<std::string> names;
    for (int tick = 0; tick < 3; ++tick) {
        taken += Tick().handedOver.size();
        for (const std::string& name : NamesHandedOver(h))
            names.push_back(name);
    }
    EXPECT_EQ(taken, 1u);
    EXPECT_EQ(names, std::vector<std::string>{"RT5.csv"});
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(theirs));
    EXPECT_FALSE(fs::exists(in / "RT6.csv"));
}

// A claim of another installation whose reader was killed for good (or came back under another
// host name, or is a build that named its claims without the installation): taken back under its
// name once its owner is gone for long enough, with a line that says so, and over once. Its lock
// free says the owner is gone; where no lock can be had only a claim older than any read is taken
// back; one whose owner holds its lock is waited for. That a claim waits on another reader is said
// once.
TEST_F(LinkFolder, AClaimOfAGoneInstallationIsTakenBackAndSaid)
{
    const struct {
        const char* what;
        FileLock lock;
        bool heldByItsOwner;
        int notYet, past; // seconds after the first sight
    } cases[] = {
        {"its lock free", {}, false, 59, 61},
        {"no lock to be had", [](int) { return ENOLCK; }, false, 599, 601},
        {"its owner holds it", {}, true, 3600, 7200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h{"1030"};
        const fs::path folder = fs::path(h.ctx.baseFolder) / "in";
        fs::create_directories(folder);
        h.ctx.settings.inData = folder.string();
        h.ctx.Process().fileLock = c.lock;
        const fs::path theirs = capture::ClaimedName(folder / "RT7.csv", 79, "1030-1-samehost-00112233aabbccdd");
        ASSERT_TRUE(WriteFileAtomic(theirs, "7"));
        int holder = -1;
        if (c.heldByItsOwner) {
            holder = ::open(theirs.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        std::size_t taken = h.Tick(EchoImporter).handedOver.size();
        h.Later(c.notYet);
        taken += h.Tick(EchoImporter).handedOver.size();
        EXPECT_EQ(taken, 0u);
        EXPECT_TRUE(fs::exists(theirs)) << "not before its owner is gone for long enough";
        h.Later(c.past - c.notYet);
        for (int tick = 0; tick < 4; ++tick) {
            taken += h.Tick(EchoImporter).handedOver.size();
            h.Later(1);
        }
        EXPECT_EQ(taken, c.heldByItsOwner ? 0u : 1u);
        EXPECT_EQ(fs::exists(theirs), c.heldByItsOwner);
        EXPECT_EQ(LinesHolding(h.pane, "取込中のまま残されたファイルを戻して取り込みます(1030-1-samehost-00112233aabbccdd) " +
                                           (folder / "RT7.csv").string()),
                  c.heldByItsOwner ? 0u : 1u)
            << ::testing::PrintToString(h.pane);
        EXPECT_EQ(LinesHolding(h.pane, "他の取込(1030-1-samehost-00112233aabbccdd)が取込中のファイルがあるため"), 1u);
        if (holder >= 0)
            ::close(holder);
    }
}

// An installation's id is made once in its data folder and read back at every start; another data
// folder has another.
TEST(Installation, ItsIdIsMadeOnceAndDiffersBetweenDataFolders)
{
    Harness a{"1030"}, b{"1030"};
    const std::string id = capture::InstallationId(a.ctx.baseFolder);
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(capture::InstallationId(a.ctx.baseFolder), id);
    EXPECT_NE(capture::InstallationId(b.ctx.baseFolder), id);
    EXPECT_EQ(capture::ClaimOwner(a.ctx).substr(capture::ClaimOwner(a.ctx).size() - 17), "-" + id);
    // A claimed name is read as before: its file and its owner.
    const fs::path claimed = capture::ClaimedName("/in/RT1.csv", 5, capture::ClaimOwner(a.ctx));
    EXPECT_EQ(capture::ClaimedFileOf(claimed), fs::path("/in/RT1.csv"));
    EXPECT_EQ(capture::ClaimOwnerOf(claimed), capture::ClaimOwner(a.ctx));
}

// A name that an input gives for the file that goes with it. Every importer that moves or copies a
// file named by its input, member by member: a name of another waiting input (or of the input
// itself) takes nothing, and both inputs go over as themselves; a name longer than a file name can
// be sets the input aside once with its reason, instead of being tried again at every tick.
// The link-folder imports that register what they take: an input is registered, then its results
// go over ("登録完了" before the closing lines); an input whose results cannot be kept (their file
// cannot be written) registers nothing, at this tick or the next, and stays.
TEST(Registration, AnInputIsRegisteredOnlyWhenItsResultsAreKept)
{
    std::vector<std::string> alpha(26, "x");
    alpha[1] = "42";
    alpha[16] = "2024-05-01 09:15:30";
    alpha[18] = "10";
    std::string alphaLine;
    for (const auto& x : alpha)
        alphaLine += (alphaLine.empty() ? "" : ",") + x;
    const std::string us = "\x1f";
    const struct {
        const char* code;
        const char* file;
        std::string text;
        int registered; // registration pairs of a kept input, and its result files
        bool stays = false; // the input stays in the link folder, its taken lines recorded
    } cases[] = {
        {"1490", "a.csv", "x,7,x,1,2012/05/08,10:30:15,x,x,x,x,0.9\r\n", 1},                    // B-Cube
        {"1520", "m.csv", alphaLine + "\r\n", 1},                                                  // Benus α
        {"2120", "a.csv", "\"00123\",1,3,2024-05-01 09:15:30,65,45.5,1540.0,,<250,95\r\n", 1},    // Benus evo
        {"2351", "a.cds", "TestDateTime=12/25/2023 09:05:30" + us + "PatientID=7" + us + "PH=7.4^\r\n", 1}, // i-STAT
        {"1450", "DATA.CSV", "header\r\n7,,,,\"2026/12/15 09:30:45\",3.80,4.02,,<0.1,,,5.20\r\n", 1}, // UNEX EF
        {"1570", "m.csv", "Date,Time,No,ID,x,Na,unit,flag\r\n2026/12/15,9:10,13,00124,x,139,mmol/L,\r\n", 1, true}, // Fingraph
        {"2200", "m.csv", "2024/05/01,09:30,120,,,,,1,42\r\n2024/05/01,11:30,135,,,,,2,42\r\n", 2}, // MEQNET, per reading
        {"2610", "m.csv", "2024/05/01,09:30,120,,,,,1,42\r\n", 1},                                  // PG-7320
        {"2260", "r.csv", "ID,a,b,c,date,ratio,heart,thorax\r\n42,x,y,z,2024/05/01 09:30:15,52.3%,140mm,280mm\r\n"
                          "43,x,y,z,2024/05/02 10:11:12,50%,,\r\n", 2},                             // Unitea, per line
    };
    for (const auto& c : cases) {
        for (const bool blocked : {false, true}) {
            SCOPED_TRACE(std::string(c.code) + (blocked ? ", results cannot be written" : ", results written"));
            Harness h(c.code);
            const fs::path in = fs::path(h.ctx.baseFolder) / "InData";
            fs::create_directories(in);
            h.ctx.settings.inData = in.string();
            h.ctx.settings.outPtn = "0";
            h.ctx.Tables().history1570 = capture::OptionLoad1570(h.ctx.baseFolder);
            ASSERT_TRUE(WriteFileAtomic(in / c.file, ToCp932(c.text)));
            if (blocked) {
                ASSERT_TRUE(WriteFileAtomic(fs::path(h.ctx.baseFolder) / "blocker", ""));
                h.ctx.jyusinWKPath = (fs::path(h.ctx.baseFolder) / "blocker" / "work").string();
            }
            h.Tick();
            h.Tick();
            const std::string registered = std::string("登録完了(QZ_Base) -- ") + c.code + ":";
            std::vector<int> registrations, closings;
            for (std::size_t n = 0; n < h.pane.size(); ++n) {
                if (h.pane[n].rfind(registered, 0) == 0)
                    registrations.push_back(static_cast<int>(n));
                if (h.pane[n].rfind("出力完了(Write) -- ", 0) == 0)
                    closings.push_back(static_cast<int>(n));
            }
            EXPECT_EQ(registrations.size(), blocked ? 0u : static_cast<std::size_t>(c.registered))
                << ::testing::PrintToString(h.pane);
            EXPECT_EQ(closings.size(), blocked ? 0u : static_cast<std::size_t>(c.registered));
            if (!registrations.empty() && !closings.empty())
                EXPECT_LT(registrations.back(), closings.front()) << ::testing::PrintToString(h.pane);
            EXPECT_EQ(fs::exists(in / c.file), blocked || c.stays);
        }
    }
}

TEST(AttachmentNames, NeverTakeAnotherInputAndOneTooLongSetsTheInputAsideOnce)
{
    const std::string longText(300, 'x');
    const std::string marker225(225, 'm');
    const std::string marker217(217, 'm');
    struct Case {
        const char* what;
        const char* code;
        std::vector<std::pair<std::string, std::string>> files;  // dropped into the link folder
        std::vector<std::string> patients;                       // of the result files that go over
        std::vector<std::string> quarantined;                    // set aside
        const char* logged;                                      // said, and not again at later ticks
        std::vector<std::string> left = {};                      // left alone in the link folder
        ParserRoutine routine = nullptr;                         // when not the code's first
    } cases[] = {
        {"1020: the report names another waiting XML", "1020",
         {{"a.xml", "<ID>1003</ID>\r\n<Height>150</Height>\r\n<ImageFileName>z.xml</ImageFileName>\r\n"},
          {"z.xml", "<ID>99999</ID>\r\n<Height>160</Height>\r\n"}},
         {"1003", "99999"}, {}, "レポートファイル名が不正なため添付しません: z.xml"},
        {"1020: the report names its own XML", "1020",
         {{"a.xml", "<ID>1004</ID>\r\n<Height>150</Height>\r\n<ImageFileName>a.xml</ImageFileName>\r\n"}},
         {"1004"}, {}, "レポートファイル名が不正なため添付しません: a.xml"},
        {"2690: a listed file is another waiting CSV", "2690",
         {{"a.csv", ToCp932("[PT_ID],1\r\n[ST_DT],12/31/2023\r\n[ST_TM],12:10:00 PM\r\n[PD],62\r\n[FILE],b.csv,1,R\r\n")},
          {"b.csv", ToCp932("[PT_ID],2\r\n[ST_DT],12/31/2023\r\n[ST_TM],12:10:00 PM\r\n[PD],63\r\n")}},
         {"1", "2"}, {}, "添付ファイル名が不正なため取り込みません: b.csv"},
        {"2690: a label of 300 characters", "2690",
         {{"a.csv", ToCp932("[PT_ID],1\r\n[ST_DT],12/31/2023\r\n[ST_TM],12:10:00 PM\r\n[PD],62\r\n[FILE],p.jpg,1," +
                            longText + "\r\n")},
          {"p.jpg", "JPEG"}},
         {"1"}, {}, "ファイル名が長すぎます", {"p.jpg"}},
        {"2920: a marker of 225 characters", "2920",
         {{"123_20240115_103015_a_b_" + marker225 + ".jpg", "JPEG"}, {"456_20240115_103015.jpg", "JPEG"}},
         {"456"}, {"123_20240115_103015_a_b_" + marker225 + ".jpg"}, "ファイル名が長すぎます", {},
         eye::HandyRefKImageEdit},
        // "2920-" + marker + "-" + stamp, counter and "~QZB.jpg": 33 bytes beside the marker, so 250 in
        // all, within the 255 bytes of a file name, but its copy is first written under a temporary
        // name 8 bytes longer.
        {"2920: an attachment name of 250 bytes", "2920",
         {{"123_20240115_103015_a_b_" + marker217 + ".jpg", "JPEG"}, {"456_20240115_103015.jpg", "JPEG"}},
         {"456"}, {"123_20240115_103015_a_b_" + marker217 + ".jpg"}, "ファイル名が長すぎます", {},
         eye::HandyRefKImageEdit},
        {"2800: a technician of 300 characters", "2800",
         {{"0000000003_x.pdf", "%PDF-1\n%%EOF\n"}, {"0000000003_1.csv", ToCp932("ID,検査技師\r\n1," + longText + "\r\n")},
          {"0000000004_y.pdf", "%PDF-1\n%%EOF\n"}},
         {"4"}, {"0000000003_x.pdf", "0000000003_1.csv"}, "ファイル名が長すぎます"},
        {"3020: an image title of 300 characters", "3020",
         {{"a.txt", ToCp932("777\r\n20240115\r\nx\r\nx\r\n" + longText + "\r\n")}, {"a.jpg", "JPEG"}},
         {}, {"a.txt", "a.jpg"}, "ファイル名が長すぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(c.code);
        h.ctx.settings.outPtn = "0";
        h.ctx.settings.mostCSV = "1";
        const fs::path in = fs::path(h.ctx.baseFolder) / "in";
        fs::create_directories(in);
        h.ctx.settings.inData = in.string();
        for (const auto& [name, bytes] : c.files)
            std::ofstream(in / name, std::ios::binary) << bytes;
        h.Tick(c.routine);
        h.Tick(c.routine);
        std::vector<std::string> patients;
        for (const auto& file : h.Files())
            if (!file.empty())
                patients.push_back(Split(file[0], ',')[3]);
        std::sort(patients.begin(), patients.end());
        EXPECT_EQ(patients, c.patients);
        for (const std::string& name : c.quarantined)
            EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / (std::string(c.code) + "_1") / name)) << name;
        // Nothing stays in the link folder to be tried again, and the next ticks say nothing more.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(in))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, c.left);
        const auto said = [&] {
            return std::count_if(h.pane.begin(), h.pane.end(),
                                 [&](const std::string& l) { return l.find(c.logged) != std::string::npos; });
        };
        const auto first = said();
        EXPECT_GE(first, 1);
        h.Tick(c.routine);
        h.Tick(c.routine);
        EXPECT_EQ(said(), first);
        // Nothing in the side folder is an input of the link folder.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(h.ctx.jyusinDataPath2, ec)) {
            const std::string ext = e.path().extension().string();
            EXPECT_TRUE(ext != ".xml" && ext != ".csv") << e.path().filename();
        }
    }
}


// A kill at each step of an attachment's hand-over, importer by importer: the restarted program
// (start-up recovery, fresh memory) hands the result over once, naming a copy that holds the
// attachment, and nothing of the input stays in the link folder.
TEST(AttachmentHandOver, AKillAtEachStepLeavesTheResultWithItsAttachment)
{
    struct Case {
        const char* code;
        std::vector<std::pair<std::string, std::string>> files;
        std::size_t field;    // of the result line that names the attachment, 0-based
        const char* content;  // the attachment's bytes
        ParserRoutine routine = nullptr;
        std::vector<const char*> steps = {"attachment-placed", "handed-over", "letting-go", "input-gone"};
    } cases[] = {
        {"1020", {{"a.xml", "<ID>1003</ID>\r\n<Height>150</Height>\r\n<ImageFileName>r.pdf</ImageFileName>\r\n"},
                  {"r.pdf", "%PDF-1003\n%%EOF\n"}}, 16, "%PDF-1003\n%%EOF\n"},
        {"2920", {{"123_20240115_103015.jpg", "JPEG-123"}}, 13, "JPEG-123", eye::HandyRefKImageEdit,
         {"attachment-placed", "image-placed", "handed-over", "input-gone"}},
        {"2675", {{"a.csv", ToCp932("[PT_ID],7\r\n[FILE],i.jpg,1,Image\r\n")}, {"i.jpg", "JPEG-7"}}, 13, "JPEG-7"},
        {"3020", {{"a.txt", ToCp932("777\r\n20240115\r\nx\r\nx\r\nT\r\n")}, {"a.jpg", "JPEG-777"}}, 16, "JPEG-777"},
        {"1490", {{"00123_20120508103015.JPG", "JPEG-123"}}, 16, "JPEG-123", nullptr,
         {"attachment-placed", "handed-over", "input-gone"}},
    };
    for (const Case& c : cases)
        for (const char* step : c.steps) {
            SCOPED_TRACE(std::string(c.code) + " " + step);
            Harness h(c.code);
            h.ctx.settings.outPtn = "0";
            const fs::path in = fs::path(h.ctx.baseFolder) / "in";
            fs::create_directories(in);
            h.ctx.settings.inData = in.string();
            for (const auto& [name, bytes] : c.files)
                ASSERT_TRUE(WriteFileAtomic(in / name, bytes));
            h.Tick(c.routine);
            const pid_t child = fork();
            ASSERT_NE(child, -1);
            if (child == 0) {
                setenv("QZ_TEST_KILL_AT", step, 1);
                h.Tick(c.routine);
                _exit(0);  // not reached when the kill point works
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

            // What went over before the kill and at the recovery, then at each tick (a tick
            // clears the hand-over folder first). An input the kill left under its claimed name
            // goes back under its own at the first tick, and is whole again two ticks later.
            h.memory = ImportMemory{};
            capture::RecoverWorkFolder(h.ctx);
            std::vector<std::string> lines;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(h.HandOverFolder(), ec)) {
                std::string bytes;
                ReadFileBytes(e.path(), bytes);
                for (const std::string& l : TextLines(FromCp932(bytes)))
                    if (!l.empty())
                        lines.push_back(l);
            }
            for (int tick = 0; tick < 4; ++tick) {
                h.Tick(c.routine);
                for (const auto& file : h.Files())
                    lines.insert(lines.end(), file.begin(), file.end());
            }
            ASSERT_EQ(lines.size(), 1u) << "the result went over once";
            const std::string named = Split(lines[0], ',')[c.field];
            ASSERT_FALSE(named.empty());
            std::string attached;
            EXPECT_TRUE(ReadFileBytes(fs::path(h.ctx.jyusinDataPath2) / fs::path(named).filename(), attached));
            EXPECT_EQ(attached, c.content);
            EXPECT_TRUE(fs::is_empty(in));
        }
}

// An image that cannot be taken, sorted among or after a group, goes aside alone once the group
// went over: the group's images are not set aside with it.
TEST(AttachmentHandOver, HandyRefKImageRefusedBesideAGroupLeavesTheGroupWhole)
{
    Harness h("2920");
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    fs::create_directories(in);
    h.ctx.settings.inData = in.string();
    for (const char* name : {"123_20240115_103015.jpg", "123_20240115_103020.jpg", "123_bad.jpg"})
        ASSERT_TRUE(WriteFileAtomic(in / name, name));
    h.Tick(eye::HandyRefKImageEdit);
    const ParseReport r = h.Tick(eye::HandyRefKImageEdit);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size(), 2u);
    EXPECT_TRUE(fs::is_empty(in));
    const fs::path quarantine = fs::path(h.ctx.baseFolder) / "Quarantine" / "2920_1";
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(quarantine))
        aside.push_back(e.path().filename().string());
    EXPECT_EQ(aside, std::vector<std::string>{"123_bad.jpg"});
    EXPECT_FALSE(std::any_of(h.pane.begin(), h.pane.end(),
                             [](const std::string& l) { return l.find("取り込める結果がありません") != std::string::npos; }));
}

} // namespace
} // namespace qz::parsers::test
