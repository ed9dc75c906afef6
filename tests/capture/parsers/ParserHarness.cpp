/*
 * Runs a parser routine on test input inside a temporary data folder and reads its results back
 * for comparison. The constructor wires a context to a settable clock and a captured log pane; the
 * run methods and Tick then clear the hand-over folder, call RunParser and keep its report in
 * last_. Files() reads the paths in that report, and the line and field readers build on it, so
 * they see the latest run alone. The context, the pane, the raw copies under Slog and the side
 * files are not reset between runs, so a test that reuses a harness sees what earlier runs left
 * there.
 */
#include "tests/capture/parsers/ParserHarness.h"

#include "capture/common/BlockFile.h"
#include "capture/parsers/registry/ParserTable.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace qz::parsers::test {

Harness::TempRoot::TempRoot()
{
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                 : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "qz-parsers-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so on success tmpl holds the real folder
    // name. The second attempt builds a fresh template and covers a /dev/shm that exists but
    // refuses new folders.
    if (!mkdtemp(tmpl.data())) {
        tmpl = (std::filesystem::temp_directory_path() / "qz-parsers-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
    }
    path = tmpl;
}

Harness::TempRoot::~TempRoot()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ec);
}

Harness::Harness(const std::string& code)
{
    // Both callbacks capture this, and ctx.process points at a member, so a harness has to stay
    // where it was constructed. The clock is read at each call, which lets Later() or a direct
    // assignment take effect on the next run.
    process_.now = [this] { return clock; };
    process_.pane = [this](const std::string& line) { pane.push_back(line); };
    ctx.process = &process_;
    ctx.mcd = code;
    ctx.slot = "1";
    // Only the data folder is created here; the work, hand-over and report folders are just named.
    std::filesystem::create_directories(dir_.path / "QZ_Varnet");
    ctx.baseFolder = (dir_.path / "QZ_Varnet").string();
    ctx.jyusinWKPath = (dir_.path / "work").string();
    ctx.jyusinDataPath = (dir_.path / "handover").string();
    ctx.jyusinDataPath2 = (dir_.path / "reports").string();
    ctx.settings.name = "Analyser";
    ctx.settings.crpName = "CrpUnit";
    ctx.settings.idEntry = "0";
    ctx.settings.log = "0";
}

void Harness::Later(int seconds)
{
    // Within one day, as the tests need it.
    int total = clock.hour * 3600 + clock.minute * 60 + clock.second + seconds;
    // 10:20:30 plus 45 seconds gives a total of 37275, which splits into 10, 21 and 15. Past
    // midnight the hour wraps to 0 while the date stays as it was.
    clock.hour = total / 3600 % 24;
    clock.minute = total / 60 % 60;
    clock.second = total % 60;
}

ParseReport Harness::Run(std::vector<std::string> records)
{
    const ParserEntry* entry = FindParser(ctx.Code4());
    // EXPECT does not stop the test, so an unknown code goes on with a null routine and ends in an
    // empty report instead of a crash.
    EXPECT_NE(entry, nullptr) << ctx.mcd;
    return Run(entry ? entry->run : nullptr, std::move(records));
}

ParseReport Harness::Run(ParserRoutine routine, std::vector<std::string> records)
{
    ParseInput input;
    input.records = std::move(records);
    return RunInput(routine, input);
}

ParseReport Harness::RunInput(ParserRoutine routine, const ParseInput& input)
{
    std::error_code ec;
    // Files of the previous run are deleted here, so read them before starting another run.
    std::filesystem::remove_all(ctx.jyusinDataPath, ec);
    last_ = routine ? RunParser(routine, ctx, input) : ParseReport{};
    return last_;
}

ParseReport Harness::RunBlocks(const std::vector<std::string>& blocks, int blockCount, const std::string& folderName)
{
    return WriteBlocksAndRun(blocks, blockCount, folderName, false);
}

ParseReport Harness::RunBlocks(ParserRoutine routine, const std::vector<std::string>& blocks, int blockCount)
{
    return WriteBlocksAndRun(blocks, blockCount, {}, false, routine);
}

ParseReport Harness::RunBlockBytes(const std::vector<std::string>& blocks, int blockCount)
{
    return WriteBlocksAndRun(blocks, blockCount, {}, true);
}

ParseReport Harness::WriteBlocksAndRun(const std::vector<std::string>& blocks, int blockCount,
                                       const std::string& folderName, bool bytes, ParserRoutine routine)
{
    std::string code = ctx.Code4();
    // One leading zero at most is dropped: "0350" uses folder "c350", "1190" uses "c1190".
    if (code.size() == 4 && code[0] == '0')
        code.erase(0, 1);
    std::string name = folderName.empty() ? "c" + code : folderName;
    std::filesystem::path folder = std::filesystem::path(ctx.baseFolder) / name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::remove_all(ctx.jyusinDataPath, ec);
    std::filesystem::create_directories(folder);
    // The prefix ends before the first underscore, so "c350_2" gives "c350"; without an
    // underscore, find returns npos and the whole name is taken.
    const std::string prefix = name.substr(0, name.find('_'));
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        // A skipped text keeps its number: {"a", "", "b"} writes blocks 0 and 2, which is how a
        // test leaves a gap.
        if (blocks[n].empty())
            continue;
        if (bytes)
            EXPECT_TRUE(WriteFileAtomic(BlockFileIn(folder, static_cast<int>(n)), blocks[n]));
        else
            EXPECT_TRUE(capture::RecordFileWrite(folder, prefix, std::to_string(n), blocks[n]));
    }
    if (!routine) {
        const ParserEntry* entry = FindParser(ctx.Code4());
        EXPECT_NE(entry, nullptr);
        routine = entry ? entry->run : nullptr;
    }
    ParseInput input;
    // The count comes from the caller and is not checked against blocks.size(), so a test can
    // announce more or fewer blocks than it wrote.
    input.blockCount = blockCount;
    input.folder = folder;
    last_ = routine ? RunParser(routine, ctx, input) : ParseReport{};
    return last_;
}

ParseReport Harness::Tick(ParserRoutine routine)
{
    if (!routine) {
        const ParserEntry* entry = FindParser(ctx.Code4());
        EXPECT_NE(entry, nullptr);
        // Returning here leaves last_ and the hand-over folder as the previous run left them.
        if (!entry)
            return {};
        routine = entry->run;
    }
    std::error_code ec;
    std::filesystem::remove_all(ctx.jyusinDataPath, ec);
    ParseInput input;
    // The same memory object goes into each tick, so what an importer notes there in one tick is
    // present in the next.
    input.importMemory = &memory;
    last_ = RunParser(routine, ctx, input);
    return last_;
}

std::vector<std::vector<std::string>> Harness::Files() const
{
    std::vector<std::vector<std::string>> files;
    for (const auto& path : last_.handedOver) {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
        std::string text = FromCp932(bytes);
        std::vector<std::string> lines;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find("\r\n", pos);
            EXPECT_NE(end, std::string::npos) << "line without CR LF";
            // Leaving the loop matters: npos + 2 wraps round to 1, and the scan would start over
            // without end. The unterminated rest is dropped after the failure is reported.
            if (end == std::string::npos)
                break;
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 2;
        }
        files.push_back(lines);
    }
    return files;
}

std::vector<std::string> Harness::AllLines() const
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& file : Files())
        all.insert(all.end(), file.begin(), file.end());
    return all;
}

std::vector<std::string> Harness::AllFields(std::size_t n) const
{
    const std::vector<std::string> lines = AllLines();
    EXPECT_LT(n, lines.size());
    // Nineteen blanks let a test go on indexing fields 0 to 18 after the failure. Unlike Fields(),
    // the field count of a line that exists is not checked.
    return n < lines.size() ? Split(lines[n], ',') : std::vector<std::string>(19);
}

std::vector<std::string> Harness::Lines() const
{
    auto files = Files();
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::vector<std::string>{} : files.front();
}

std::vector<std::string> Harness::Fields(std::size_t n) const
{
    auto lines = Lines();
    EXPECT_LT(n, lines.size());
    if (n >= lines.size())
        return std::vector<std::string>(19);
    std::vector<std::string> fields;
    std::string f;
    // The added comma closes the last field, so "a,b," yields "a", "b" and an empty third field.
    for (char c : lines[n] + ",") {
        if (c == ',') {
            fields.push_back(f);
            f.clear();
        } else {
            f += c;
        }
    }
    EXPECT_EQ(fields.size(), 19u) << lines[n];
    fields.resize(19);
    return fields;
}

std::string Harness::Bytes() const
{
    std::string bytes;
    // With no file or several, the result is an empty string and no failure is raised.
    if (last_.handedOver.size() == 1)
        ReadFileBytes(last_.handedOver.front(), bytes);
    return bytes;
}

std::size_t Harness::FilesIn(const std::filesystem::path& folder) const
{
    std::error_code ec;
    std::size_t n = 0;
    // A folder that does not exist sets ec and counts as 0. Subfolders count as one entry each and
    // are not entered.
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

std::vector<std::string> Harness::RawCopyNames() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(std::filesystem::path(ctx.baseFolder) / "Slog", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            names.push_back(it->path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to make comparisons
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool Harness::RawCopiesHold(const std::string& text) const
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(std::filesystem::path(ctx.baseFolder) / "Slog", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (std::string bytes; it->is_regular_file() && qz::ReadFileBytes(it->path(), bytes) &&
                               qz::FromCp932(bytes).find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> Harness::SideFileTexts() const
{
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(ctx.jyusinDataPath2, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        paths.push_back(it->path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> texts;
    for (const auto& p : paths) {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(p, bytes)) << p;
        texts.push_back(FromCp932(bytes));
    }
    return texts;
}

Record& Record::At(std::size_t col, const std::string& text)
{
    // Columns start at 1: At(3, "ab") on an empty record grows it to four characters and puts the
    // text at index 2, after two blanks. Text that fits overwrites just its own length.
    if (text_.size() < col - 1 + text.size())
        text_.resize(col - 1 + text.size(), ' ');
    text_.replace(col - 1, text.size(), text);
    return *this;
}

std::vector<std::string> Cells(const std::vector<std::string>& fields, std::vector<std::size_t> at)
{
    std::vector<std::string> out;
    // Positions are 1-based, and at() throws for 0 or for a position past the last field.
    for (std::size_t n : at)
        out.push_back(fields.at(n - 1));
    return out;
}

void ExpectHandedBeside(const Harness& h, int errors, const std::string& lines, const std::string& logMark,
                        const std::string& what)
{
    int errorFiles = 0;
    std::string handed;
    for (const std::vector<std::string>& file : h.Files()) {
        // A file counts as a refusal only if the error line is its sole line; an "ERROR:" line
        // among others goes into the summary.
        if (file.size() == 1 && file[0].rfind("ERROR:", 0) == 0) {
            ++errorFiles;
            continue;
        }
        if (!handed.empty())
            handed += "|";
        for (std::size_t k = 0; k < file.size(); ++k) {
            // Two files, the first with two lines, become "20150731 45 WBC; 20150731 45
            // RBC|20150801 77 PLT". A line with fewer than nine fields is added whole.
            const std::vector<std::string> f = Split(file[k], ',');
            handed += (k ? "; " : "") + (f.size() >= 9 ? f[0] + " " + f[3] + " " + f[8] : file[k]);
        }
    }
    EXPECT_EQ(errorFiles, errors) << what;
    EXPECT_EQ(handed, lines) << what;
    // Raw copies and pane lines pile up over a harness's runs, so these two checks fit a run whose
    // earlier ones left neither behind.
    EXPECT_EQ(h.RawCopyNames().empty(), errors == 0) << what;
    EXPECT_EQ(std::count_if(h.pane.begin(), h.pane.end(),
                            [&](const std::string& line) { return line.find(logMark) != std::string::npos; }),
              errors)
        << what;
}

void EchoImporter(ParseRun& run)
{
    ImportCycle cycle(run, "rt*.csv", ImportCycle::Walk::Recursive);
    for (const std::filesystem::path& file : cycle.Ready()) {
        // Defaults and a new result file for each input keep one file's values out of the next
        // one's line.
        run.Defaults();
        run.OpenResultFile();
        run.line.KensaYmd = "20261216";
        run.line.KensaName = file.filename().string();
        run.WriteItem();
        // The failure has to be reported before the hand-over call below, which is the last step
        // for this input.
        if (file.filename().string().find("bad") != std::string::npos)
            run.Fail();
        cycle.HandOverAndRemove(file);
    }
}

} // namespace qz::parsers::test
