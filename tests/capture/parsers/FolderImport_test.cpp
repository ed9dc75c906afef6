// The folder imports of the pseudo-instruments: outside-lab QZ_Base files.
#include "tests/capture/parsers/LinkFolderFixture.h"

#include "capture/parsers/folderimport/GroupSplitter.h"
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"

#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct QzBase : LinkFolderImport {
    void SetUp() override { Use("9012"); }
    // A QZ_Base line: date, patient, item code, item name, flag, low, high, value, unit, company.
    static std::string Line(const std::string& date, const std::string& patient, const std::string& cd,
                            const std::string& name, const std::string& flag, const std::string& value,
                            const std::string& company = "", const std::string& tail = "")
    {
        return date + "," + patient + ",ｶﾅ,1," + cd + "," + name + "," + flag + ",1,9,0," + value + ",mg/dL," + company +
               tail + "\r\n";
    }
};

TEST_F(QzBase, RunsOfDateAndPatientBecomeFilesWithCleanedFields)
{
    h.ctx.entryKey = "E1";
    Drop("lab.csv", Line("2024/03/05", "000123", "K1", "AST", "↑", "<0.5", "ABC") +
                        Line("2024/03/05", "000123", "", "ALT", "*", " 12 ") +
                        Line("2024/03/05", "J00777", "K3", "GGT", "↓", ">500", "", ",ORD9,") +
                        Line("2024/03/05", "000123", "K4", "TP", "", "7.0") +
                        Line("2024/3/6", "000123", "K5", "ALB", "", "4.1") + "2024-03-06,,,,K6,CRE\r\n" +
                        Line("2024/03/06", "A-12", "K7", "UA", "", "5"));
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 6u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 2u);
    const auto first = F(files[0][0]);
    ASSERT_EQ(first.size(), 21u); // 20 fields, each followed by ","
    EXPECT_EQ(Cells(first, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16}),
              (std::vector<std::string>{"20240305", "000000", "E1", "123", "9012", "Analyser", "000000", "K1", "AST",
                                        "H", "1", "9", "＜0.5", "mg/dL", "ABC"}));
    // An empty item code takes the name; the company of the line before carries on.
    EXPECT_EQ(Cells(F(files[0][1]), {8, 9, 10, 14, 16}), (std::vector<std::string>{"ALT", "ALT", "*", "12", "ABC"}));
    // "J" goes before the number is read; column 14 is the entry key.
    EXPECT_EQ(Cells(F(files[1][0]), {3, 4, 10, 14}), (std::vector<std::string>{"ORD9", "777", "L", "＞500"}));
    EXPECT_EQ(At(2, 0, 3), "123"); // back to the first patient: a file of its own
    EXPECT_EQ(At(2, 0, 2), "E1");
    // A one-digit month and day are filled in; a date change alone starts a file.
    EXPECT_EQ(At(3, 0, 0), "20240306");
    // A short line takes no item column of the line before; an empty patient is "0".
    ASSERT_EQ(files[4].size(), 1u);
    EXPECT_EQ(Cells(F(files[4][0]), {1, 4, 8, 9, 10, 14, 15}),
              (std::vector<std::string>{"20240306", "0", "K6", "CRE", "", "", ""}));
    EXPECT_EQ(At(5, 0, 3), "A-12");
    EXPECT_FALSE(Exists("lab.csv"));
    EXPECT_EQ(r.notice, "処理完了しました。");
}

TEST_F(QzBase, QuotesAreRemovedBeforeALineIsCutAndALineOfQuotesIsSkipped)
{
    // Every double quote goes first; a line that is then empty is no line; a comma between quotes
    // still cuts (no quoting).
    Drop("quoted.csv", "\"2024/03/05\",\"000123\",\"ｶﾅ\",\"1\",\"K1\",\"AST\",\"\",\"1\",\"9\",\"0\",\"30\",\"mg/dL\"\r\n"
                       "\"\"\"\"\r\n"
                       "\"2024/03/05\",\"000123\",\"ｶﾅ\",\"1\",\"K2\",\"ALT\",\"\",\"1\",\"9\",\"0\",\"1,5\"\r\n");
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 1u);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].size(), 2u);
    EXPECT_EQ(Cells(F(files[0][0]), {1, 4, 8, 9, 14, 15}),
              (std::vector<std::string>{"20240305", "123", "K1", "AST", "30", "mg/dL"}));
    EXPECT_EQ(Cells(F(files[0][1]), {1, 4, 8, 9, 14, 15}),
              (std::vector<std::string>{"20240305", "123", "K2", "ALT", "1", "5"}));
    EXPECT_FALSE(PaneHas("受信データ異常"));
    EXPECT_FALSE(Exists("quoted.csv"));
}

TEST_F(QzBase, OrderKeyAndCompanyVariants)
{
    struct Case {
        const char* code;
        const char* column2;
        const char* tail;
        std::vector<std::string> want; // fields 3, 4, 16
    } cases[] = {
        {"9013", "ABCDEFGHIJKLM000456", "", {"ABCDEFGHIJKLM", "456", "LAB"}},
        {"9014", "ABCDEFGHIJKLM000456", ",ORD1,0930", {"ORD1", "456", "LAB"}},
        // The patient is the column's last six characters, however long the column is.
        {"9013", "J00123", "", {"J00123", "123", "LAB"}},
        {"9014", "ABCDEFGHIJKLM12", "", {"ABCDEFGHIJKLM", "KLM12", "LAB"}},
        {"9016", "000456", "", {"E1", "456", ""}},
        {"9015", "000456", "", {"E1", "456", "SLOTCO"}},
        {"9012", "000456", ",", {"", "456", "LAB"}}, // an empty 14th column is an empty entry key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Use(c.code);
        h.ctx.entryKey = "E1";
        h.ctx.settings.kaisya = std::string(c.code) == "9015" ? "SLOTCO" : "";
        h.memory = {};
        h.memory.takeAtOnce = true;
        Drop("a.txt", Line("20240305", c.column2, "K1", "AST", "", "30", "LAB", c.tail));
        const ParseReport r = h.Tick();
        ASSERT_EQ(r.handedOver.size(), 1u);
        EXPECT_EQ(Cells(F(h.Lines().at(0)), {3, 4, 16}), c.want);
        // The files found are listed in the data folder's work file of the code.
        std::string list;
        ASSERT_TRUE(ReadFileBytes(fs::path(h.ctx.baseFolder) / ("WkData" + std::string(c.code) + "_1.txt"), list));
        EXPECT_EQ(list, (in / "a.txt").string() + "\r\n\r\n");
    }
}

TEST_F(QzBase, AnInputOfNoBytesAloneIsNoOutput)
{
    Drop("empty.csv", "");
    h.Tick();
    h.Later(10); // it has stayed empty for the while
    const ParseReport r = h.Tick();
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- 9012-"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9012_1" / "empty.csv"));
    EXPECT_FALSE(PaneHas("出力完了"));
}

TEST_F(QzBase, WhichFilesAreReadAndWhatStays)
{
    Drop("result.dat", "x\r\n");
    Drop("report.Csv", Line("20240305", "1", "K1", "AST", "", "30"));
    Drop("reporttxt", Line("20240305", "1", "K1", "AST", "", "33"));
    Drop("sub/deep.TXT", Line("20240305", "1", "K1", "AST", "", "31"));
    Drop("second.csv", Line("20240305", "1", "K1", "AST", "", "32"));
    Drop("empty.csv", "");
    h.Tick();
    h.Later(10); // the file of no bytes has stayed so for the while
    const ParseReport r = h.Tick();
    // Two inputs with the same date and patient still give a file each. An input of no bytes gives
    // no empty result file: it is said "Size=0" and set aside, never gone without a trace.
    EXPECT_EQ(r.handedOver.size(), 2u);
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- 9012-"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9012_1" / "empty.csv"));
    // Only the endings "csv", "CSV", "txt" and "TXT" are read: "report.Csv" stays untouched. Only
    // names with a "." are listed: "reporttxt" stays too.
    EXPECT_TRUE(Exists("result.dat"));
    EXPECT_TRUE(Exists("report.Csv"));
    EXPECT_TRUE(Exists("reporttxt"));
    EXPECT_TRUE(fs::is_directory(in / "sub"));
    for (const char* gone : {"sub/deep.TXT", "second.csv", "empty.csv"})
        EXPECT_FALSE(Exists(gone)) << gone;
}

TEST_F(QzBase, BadInputsAndFailuresKeepTheData)
{
    // Lines that are no result: no patient column, no item at all, or a date no calendar has. Each
    // is refused alone (kept raw, said, an error file of its own) and the good line beside it goes
    // over; the input leaves the link folder.
    struct Case {
        const char *name, *line, *reason;
    } cases[] = {
        {"bad.csv", "20240305\r\n", "2行目: カルテIDなし"},
        {"noitem.csv", "20240305,000123\r\n", "2行目に項目コード・項目名がありません"},
        {"baddate.csv", "2026/13/45,000123,ｶﾅ,1,K1,AST,,1,9,0,30,mg/dL\r\n", "2行目の検査日(2026/13/45)は日付ではありません"},
        // As long as the date of the line before, and as like it as can be.
        {"likedate.csv", "20240335,000123,ｶﾅ,1,K1,AST,,1,9,0,30,mg/dL\r\n", "2行目の検査日(20240335)は日付ではありません"},
    };
    ParseReport r;
    for (const Case& c : cases) {
        Drop(c.name, Line("20240305", "1", "K1", "AST", "", "30") + c.line);
        r = TwoTicks();
        const auto files = h.Files();
        ASSERT_EQ(files.size(), 2u) << c.name;
        EXPECT_EQ(F(files[0].at(0))[3], "1") << c.name;
        EXPECT_EQ(files[1], (std::vector<std::string>{"ERROR:受信データ異常。,9012,Analyser"})) << c.name;
        EXPECT_FALSE(Exists(c.name)) << c.name;
        EXPECT_TRUE(PaneHas(c.reason)) << c.name;
    }
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Slog"));
    // A file none of whose lines can be placed is set aside whole with its reason.
    Drop("allbad.csv", "20240305\r\n20240306,7\r\n");
    r = TwoTicks();
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9012_1" / "allbad.csv"));
    EXPECT_TRUE(PaneHas("1行目: カルテIDなし"));

    // The hand-over folder cannot take the results: the input stays for the next tick.
    Drop("keep.csv", Line("20240305", "1", "K1", "AST", "", "30"));
    ASSERT_TRUE(WriteFileAtomic(fs::path(h.ctx.jyusinDataPath).parent_path() / "blocked", "x"));
    const std::string handOver = h.ctx.jyusinDataPath;
    h.ctx.jyusinDataPath = (fs::path(handOver).parent_path() / "blocked" / "in").string();
    r = TwoTicks();
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(Kept(in / "keep.csv"));
    h.ctx.jyusinDataPath = handOver;
    r = h.Tick();
    EXPECT_EQ(r.handedOver.size(), 1u);
    EXPECT_FALSE(Kept(in / "keep.csv"));
}

// Where a column the reading of a line looks at (date, item code, item name) holds more than ASCII,
// the line is judged on that column's text, and a date that is none is shown as its text.
TEST_F(QzBase, ColumnsBeyondAsciiAreJudgedAndShownAsTheirText)
{
    struct Case {
        std::string line;
        std::string reason;                 // empty: the line goes over
        std::vector<std::string> itemAndName; // fields 8 and 9 of the line gone over
    } cases[] = {
        {Line("２０２４/０３/０５", "1", "K1", "AST", "", "30"), "2行目の検査日(２０２４/０３/０５)は日付ではありません", {}},
        {Line("ｶﾅ", "1", "K1", "AST", "", "30"), "2行目の検査日(ｶﾅ)は日付ではありません", {}},
        {Line("2024030５", "1", "K1", "AST", "", "30"), "2行目の検査日(2024030５)は日付ではありません", {}},
        // The quotes go and the blanks around are trimmed; a full-width blank is no blank.
        {Line(" \"２０２４\"/03/05 ", "1", "K1", "AST", "", "30"), "2行目の検査日(２０２４/03/05)は日付ではありません", {}},
        {Line("　2024/03/05", "1", "K1", "AST", "", "30"), "2行目の検査日(　2024/03/05)は日付ではありません", {}},
        {Line("2024/03/05", "1", "\" \"", "\"\"", "", "30"), "2行目に項目コード・項目名がありません", {}},
        {Line("2024/03/05", "1", "", "総蛋白", "", "7.0"), "", {"総蛋白", "総蛋白"}},
        {Line("2024/03/05", "1", "ＡＳＴ", "", "", "30"), "", {"ＡＳＴ", ""}},
        {Line("2024/03/05", "1", "　", "", "", "30"), "", {"　", ""}},
        {Line("\"2024/03/05\"", "1", "\"Ｋ１\"", "ALT", "", "30"), "", {"Ｋ１", "ALT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        h.pane.clear();
        Drop("lab.csv", Line("2024/03/05", "1", "K0", "TP", "", "7.1") + c.line);
        TwoTicks();
        const auto files = h.Files();
        EXPECT_FALSE(Exists("lab.csv"));
        if (!c.reason.empty()) {
            ASSERT_EQ(files.size(), 2u);
            EXPECT_EQ(files[1], (std::vector<std::string>{"ERROR:受信データ異常。,9012,Analyser"}));
            EXPECT_TRUE(PaneHas(c.reason));
            continue;
        }
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(files[0].size(), 2u);
        EXPECT_EQ(Cells(F(files[0][1]), {8, 9}), c.itemAndName);
        EXPECT_FALSE(PaneHas("2行目"));
    }
}

// A lead byte whose second byte is a comma, a quote or a line end is no Shift_JIS: the file is set
// aside whole with the byte's place, and nothing of it goes over.
TEST_F(QzBase, ALeadByteBeforeAColumnOrLineEndSetsTheFileAside)
{
    const std::string good = ToCp932(Line("20240305", "1", "K1", "AST", "", "30"));
    int n = 0;
    for (const char* after : {",", "\"", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(after));
        const std::string name = "lead" + std::to_string(++n) + ".csv";
        DropBytes(name, good + "20240305,1,\x82" + after + "1,K1,AST,,1,9,0,30,mg/dL\r\n");
        const ParseReport r = TwoTicks();
        EXPECT_TRUE(r.handedOver.empty());
        EXPECT_FALSE(Exists(name));
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9012_1" / name));
        EXPECT_TRUE(PaneHas("取込できないため退避しました " + name + "(Shift_JIS として読めないバイトがあります (" +
                            std::to_string(good.size() + 12) + " バイト目))"));
    }
}

// Error files count toward the slot's hour on an import's hand-over too: past the bound a refused
// line keeps its raw copy and its line, not a file, and the good lines beside it still go over.
TEST_F(QzBase, RefusedLinesPastTheHoursErrorFilesGiveNoFile)
{
    h.ctx.Process().flood.bounds.errorFiles = 1;
    Drop("lab.csv", Line("20240305", "1", "K1", "AST", "", "30") + "20240305\r\n" +
                        Line("20240305", "2", "K1", "AST", "", "31") + "20240306\r\n");
    const ParseReport r = TwoTicks();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(F(files[0].at(0))[3], "1");
    EXPECT_EQ(files[1], (std::vector<std::string>{"ERROR:受信データ異常。,9012,Analyser"}));
    EXPECT_EQ(F(files[2].at(0))[3], "2");
    EXPECT_EQ(r.handedOver.size(), 3u);
    EXPECT_FALSE(Exists("lab.csv"));
    EXPECT_TRUE(PaneHas("4行目: カルテIDなし"));
    EXPECT_TRUE(PaneHas("エラーファイルがこの1時間の上限(1件)に達したため"));
}

// A large input goes over as a small one does, byte for byte, whether it holds many samples or one
// sample of very many lines (its result files then wait on disk, not in memory, until they go
// over). The expected files are written here from the layout: one file a date and patient, each
// line the input line's columns in their result fields, CP932 with CR LF.
TEST_F(QzBase, ALargeInputGoesOverByteForByteInBothShapes)
{
    for (const bool onePatient : {false, true}) {
        SCOPED_TRACE(onePatient ? "one patient" : "many patients");
        fs::remove_all(h.HandOverFolder());
        h.ctx.entryKey = "E1";
        std::string input;
        std::vector<std::string> expected; // each file's bytes
        std::string file;
        std::string patientBefore;
        const std::size_t lines = 90000; // about 6 MB of input, more of results
        for (std::size_t n = 0; n < lines; ++n) {
            const std::string patient = std::to_string(100000 + (onePatient ? 0 : n / 20));
            const std::string item = (n % 20 < 10 ? "L0" : "L") + std::to_string(n % 20);
            const std::string value = std::to_string(n % 997) + "." + std::to_string(n % 10);
            input += "2026/12/16," + patient + ",ｶﾅ,1," + item + ",N" + item + ",,1,9,0," + value + ",mg/dL,LAB\r\n";
            if (patient != patientBefore && !file.empty()) {
                expected.push_back(ToCp932(file));
                file.clear();
            }
            patientBefore = patient;
            file += "20261216,000000,E1," + patient + ",9012,Analyser,000000," + item + ",N" + item + ",,1,9,," + value +
                    ",mg/dL,LAB,,,,,\r\n";
        }
        expected.push_back(ToCp932(file));
        Drop("big.csv", input);
        const ParseReport r = TwoTicks();
        EXPECT_FALSE(r.failed) << r.failure;
        EXPECT_FALSE(Exists("big.csv"));
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(h.HandOverFolder()))
            names.push_back(e.path());
        std::sort(names.begin(), names.end());
        ASSERT_EQ(names.size(), expected.size());
        for (std::size_t n = 0; n < names.size(); ++n) {
            std::string bytes;
            ASSERT_TRUE(ReadFileBytes(names[n], bytes));
            ASSERT_EQ(bytes, expected[n]) << names[n];
        }
        // Nothing is left in the work folder but what it held before.
        for (const auto& e : fs::directory_iterator(h.WorkFolder()))
            EXPECT_EQ(e.path().filename().string().rfind("9012-", 0), std::string::npos) << e.path();
    }
}

// The disk fills while the result files of a large input are written beside its reading: the
// file being written when it did is removed, the failure is said before anything goes over, and
// the input stays whole for a later tick, which hands all of it over. (A limit on the size of the
// files the process writes stands in for the full disk, in a child of its own.)
TEST_F(QzBase, ADiskThatFillsWhileResultFilesAreWrittenKeepsTheInputAndHandsNothingOver)
{
    constexpr std::size_t kSmall = 70; // past the files a run keeps before it writes them as they finish
    constexpr rlim_t kLimit = 64 * 1024;
    std::string input;
    for (std::size_t n = 0; n < kSmall; ++n)
        input += Line("2026/12/16", std::to_string(100000 + n), "K1", "AST", "", "30");
    for (int n = 0; n < 1500; ++n) // one sample whose file outgrows the limit
        input += Line("2026/12/16", "200000", "K" + std::to_string(n % 20), "ALT", "", std::to_string(n));
    input += Line("2026/12/16", "300000", "K1", "AST", "", "31");
    Drop("big.csv", input);
    const auto resultFiles = [](const fs::path& folder) {
        std::size_t n = 0;
        std::error_code ec; // a folder not made yet holds none
        for (const auto& e : fs::directory_iterator(folder, ec))
            n += e.path().filename().string().find("~QZB.csv") != std::string::npos;
        return n;
    };

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
        const rlimit limit{kLimit, kLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        const ParseReport r = TwoTicks();
        bool said = false;
        for (const std::string& l : h.pane)
            said = said || (l.find("結果ファイル出力エラー") != std::string::npos && l.find("~9012-") != std::string::npos);
        _exit(!r.failed ? 1 : !said ? 2 : !r.handedOver.empty() ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not failed, 2: the failure not said, 3: files went over";
    EXPECT_EQ(resultFiles(h.HandOverFolder()), 0u);
    EXPECT_EQ(resultFiles(h.WorkFolder()), 0u) << "the half-written file and the others are removed";

    // A later tick with room takes the input again, whole.
    ParseReport r;
    for (int tick = 0; tick < 3 && r.handedOver.empty(); ++tick)
        r = h.Tick();
    EXPECT_FALSE(r.failed) << r.failure;
    EXPECT_EQ(r.handedOver.size(), kSmall + 2);
    EXPECT_EQ(resultFiles(h.HandOverFolder()), kSmall + 2);
    EXPECT_TRUE(fs::is_empty(in));
}

TEST_F(QzBase, OutcomeWithoutData)
{
    // Nothing, or nothing with a read ending, is "no data", not "done"; polling goes on.
    ParseReport r = TwoTicks();
    EXPECT_EQ(r.notice, "出力データがありません。");
    EXPECT_TRUE(PaneHas("出力データなし -- 9012-0-0:"));
    Drop("only.dat", "x\r\n");
    r = TwoTicks();
    EXPECT_EQ(r.notice, "出力データがありません。");
    EXPECT_TRUE(r.handedOver.empty());
    // The first tick that sees a file still being written says nothing of it.
    std::filesystem::remove(in / "only.dat");
    h.pane.clear();
    Drop("new.csv", "2024/03/05,000123,ｶﾅ,1,K1,AST,,1,9,0,30,mg/dL\r\n");
    h.Tick();
    EXPECT_FALSE(PaneHas("出力データなし"));

    // A missing link folder is reported once, in the import's own line, not at every tick.
    h.pane.clear();
    h.ctx.settings.inData = (in / "missing").string();
    TwoTicks();
    r = h.Tick();
    EXPECT_EQ(r.notice, "出力データがありません。");
    ASSERT_EQ(h.pane.size(), 1u);
    EXPECT_EQ(h.pane[0].rfind("対象となるフォルダが指定されていません(IngaiEdit) -- Error=0:9012-", 0), 0u) << h.pane[0];
}

// A run-once code without its link folder ends the program abnormally after the import's own
// line, instead of telling the operator there was no data.
TEST_F(QzBase, RunOnceCodesEndAbnormallyWithoutTheirLinkFolder)
{
    for (const char* code : {"9011", "9013", "9015", "9017"}) {
        SCOPED_TRACE(code);
        Harness once(code);
        once.memory.takeAtOnce = true;
        once.ctx.settings.inData = (fs::path(once.ctx.baseFolder) / "missing").string();
        const ParseReport r = once.Tick();
        EXPECT_TRUE(r.failed);
        EXPECT_TRUE(once.ctx.Process().abnormalEnd);
        EXPECT_NE(r.notice, "出力データがありません。");
        const auto said = [&](const std::string& text) {
            return std::any_of(once.pane.begin(), once.pane.end(),
                               [&](const std::string& l) { return l.rfind(text, 0) == 0; });
        };
        EXPECT_TRUE(said("対象となるフォルダが指定されていません(IngaiEdit) -- Error=0:" + std::string(code) +
                         "-0-0:2026-12-16 10:20:30"));
        EXPECT_TRUE(said("プログラム異常終了 -- 【  】" + std::string(code) + "-"));
    }
}

TEST_F(QzBase, PolledFilesWaitOneTickRunOnceTakesThemAtOnce)
{
    Drop("a.csv", Line("20240305", "1", "K1", "AST", "", "30"));
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_EQ(h.Tick().handedOver.size(), 1u);
    Use("9011");
    h.memory = {};
    h.memory.takeAtOnce = true;
    Drop("b.csv", Line("20240305", "1", "K1", "AST", "", "30"));
    EXPECT_EQ(h.Tick().handedOver.size(), 1u);
    // A file of no bytes too: the one run has no later tick to wait for its bytes in, and deals
    // with it at once, said as an input that gave nothing.
    Drop("c.csv", "");
    h.pane.clear();
    h.Tick();
    EXPECT_FALSE(Exists("c.csv"));
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- 9011-"));
}

// The laboratory and outside-lab imports keep each input's raw copy under the run's time stamp
// followed by the input's number, then the number again: "<code>-<slot>-<time><nnnn>_<nnnn>".
TEST_F(QzBase, RawCopiesCarryTheFileNumberInTheirStamp)
{
    struct Case {
        const char* code;
        const char* file;
        const char* text;
        const char* extension;
        const char* companion = nullptr; // a control file that lets the input be taken
    } cases[] = {
        {"9012", "a.csv", "20240305,1,ｶﾅ,1,K1,AST,,1,9,0,30,mg/dL,\r\n", "csv"},
        {"9040", "a.dat", "x", "csv"},
        {"9000", "a.csv", "h\r\n20240305,1,x,11,,,,,,,,,TP,7.0\r\n", "csv"},
        {"9030", "a.csv", "20240305,1,21,,,,,,,,,101,,5\r\n", "csv"},
        {"9070", "A_B_20261216_0930_ID1.ECG", "ecg", "ecg"},
        {"1630", "a.csv", "20240305,31,x,y,K1,N,,,,z,5\r\n", "csv"},
        {"9990", "000123.csv", ",,2024/3/5\r\n,,S1\r\nALB,3.5-5.0 g/dL,6.1\r\n", "csv"},
        {"9020", "Kekka01.csv", "20261216,093000,000123,11,170.50\r\n", "csv", "Kekka01.CTL"},
    };
    {
        // The MEDIS import reads the patients' sex from the results database.
        sql::Database db(fs::path(h.ctx.baseFolder) / "QZ_Varnet.hvm");
        db::CreateResultsSchema(db);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Use(c.code);
        // A link folder of its own: nothing one import leaves is read by the next.
        in /= c.code;
        fs::create_directories(in);
        h.ctx.settings.inData = in.string();
        h.memory = {};
        h.memory.takeAtOnce = true;
        h.ctx.settings.log = "1";
        Drop(c.file, c.text);
        if (c.companion)
            Drop(c.companion, "");
        h.Tick();
        std::vector<std::string> copies;
        for (const auto& e : fs::recursive_directory_iterator(fs::path(h.ctx.baseFolder) / "Slog"))
            if (e.path().filename().string().rfind(std::string(c.code) + "-", 0) == 0)
                copies.push_back(e.path().filename().string());
        EXPECT_EQ(copies, std::vector<std::string>{std::string(c.code) + "-01-202612161020300001_0001." + c.extension});
    }
}

TEST(DateDigits, Shapes)
{
    using folderimport::DateDigits;
    EXPECT_EQ(DateDigits("2024/3/5"), "20240305");
    EXPECT_EQ(DateDigits("2024-12-25"), "20241225");
    EXPECT_EQ(DateDigits("2024/12/25"), "20241225");
    EXPECT_EQ(DateDigits("2024-03/05"), "20240305");
    EXPECT_EQ(DateDigits("2024/1a/05"), "20241a05");
    EXPECT_EQ(DateDigits(" 2024/03/05 "), "20240305");
    EXPECT_EQ(DateDigits("20240305"), "20240305");
    EXPECT_EQ(DateDigits("R6/3/5"), "R635");
}

} // namespace
} // namespace qz::parsers::test

namespace qz::parsers::test {
namespace {

// The laboratory CSV imports close a whole pass with one "出力完了(Write) -- " line naming the last
// written patient, however many result files the pass handed over; the health-check import only
// when an item line was written in the pass.
struct ClosingLine : LinkFolderImport {};

TEST_F(ClosingLine, OneLinePerPass)
{
    struct Case {
        const char* code;
        std::vector<std::pair<const char*, const char*>> files;
        int closing;
        const char* names; // what the closing line names
    } cases[] = {
        // in-house lab: a header line, then samples of patients 11 and 12 in two files
        {"9000",
         {{"a.csv", "h\r\n20240305,1,x,11,,,,,,,,,TP,7.0\r\n20240305,2,x,12,,,,,,,,,TP,7.1\r\n"},
          {"b.csv", "h\r\n20240305,3,x,13,,,,,,,,,TP,7.2\r\n"}},
         1,
         "9000-13-E1:"},
        // item numbers: three sample lines
        {"9030",
         {{"a.csv", "20240305,1,21,,,,,,,,,101,,5\r\n20240305,2,22,,,,,,,,,101,,6\r\n"},
          {"b.csv", "20240305,3,23,,,,,,,,,101,,7\r\n"}},
         1,
         "9030-23-E1:"},
        // laboratory system: runs of two patients, two files
        {"1630",
         {{"a.csv", "20240305,31,x,y,K1,N,,,,z,5\r\n20240305,32,x,y,K1,N,,,,z,6\r\n"},
          {"b.dat", "20240305,33,x,y,K1,N,,,,z,7\r\n"}},
         1,
         "1630-33-E1:"},
        // outside lab, result-file layout: runs of two patients
        {"9012",
         {{"a.csv", "20240305,51,ｶﾅ,1,K1,AST,,1,9,0,5,mg/dL,\r\n20240305,52,ｶﾅ,1,K1,AST,,1,9,0,6,mg/dL,\r\n"}},
         1,
         "9012-52-E1:"},
        // data conversion: one file per sample column, field 3 always "0"
        {"9990", {{"000777.csv", ",,2024/03/05,2024/03/06\r\n,,S1,S2\r\nALB,,1,2\r\n"}}, 1, "9990-777-0:"},
        // health check: two pairs with items
        {"9020",
         {{"Kekka1.csv", "20240305,0900,41,11,170\r\n"},
          {"Kekka1.ctl", ""},
          {"Kekka2.csv", "20240305,0900,42,12,60\r\n"},
          {"Kekka2.ctl", ""}},
         1,
         "9020-42-E1:"},
    };
    for (const Case& c : cases) {
        h.pane.clear();
        Use(c.code);
        h.ctx.entryKey = "E1";
        for (const auto& [name, text] : c.files)
            Drop(name, text);
        const ParseReport r = TwoTicks();
        EXPECT_FALSE(r.handedOver.empty()) << c.code;
        int closing = 0;
        std::string last;
        for (const std::string& l : h.pane)
            if (l.find("出力完了(Write) -- ") != std::string::npos) {
                ++closing;
                last = l;
            }
        EXPECT_EQ(closing, c.closing) << c.code;
        if (c.closing)
            EXPECT_NE(last.find(c.names), std::string::npos) << c.code << ": " << last;
        EXPECT_FALSE(PaneHas("Size=0")) << c.code;
        for (const auto& [name, text] : c.files)
            EXPECT_FALSE(Exists(name)) << c.code << " " << name;
        // The inputs found are listed in the data folder, one path a line.
        if (std::string(c.code) != "9020") {
            std::string list;
            ASSERT_TRUE(ReadFileBytes(fs::path(h.ctx.baseFolder) / ("WkData" + std::string(c.code) + "_1.txt"), list))
                << c.code;
            for (const auto& [name, text] : c.files)
                EXPECT_NE(list.find((in / name).string() + "\r\n"), std::string::npos) << c.code << " " << name;
        }
    }
}

} // namespace
} // namespace qz::parsers::test
