#pragma once
// Runs one parser of Ostrel on given receptions in a temporary data folder with a fixed clock,
// and reads back what it handed over, logged and saved.
#include "capture/common/CaptureContext.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/registry/ParserTable.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::parsers::test {

// Whether `file` is kept in its folder: under its own name, or under a reader's claimed name beside
// it (a tick holds its input there until it goes; a note or a kill may leave it there).
inline bool Kept(const std::filesystem::path& file)
{
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        return true;
    for (auto it = std::filesystem::directory_iterator(file.parent_path(), ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        if (capture::ClaimedFileOf(it->path()) == file)
            return true;
    return false;
}

class Harness {
public:
    explicit Harness(const std::string& code);

    capture::CaptureContext ctx;
    std::vector<std::string> pane; // log-pane lines, oldest first

    // One reception of received records.
    ParseReport Run(std::vector<std::string> records);
    // The same through a routine that is not in Ostrel's parser table (another program's parser).
    ParseReport Run(ParserRoutine routine, std::vector<std::string> records);
    // A routine on an input made by the test (block files it wrote itself).
    ParseReport RunInput(ParserRoutine routine, const ParseInput& input);
    // One reception of block files: `blocks[n]` is written as block file n (empty texts are skipped)
    // in the folder the code's receive routine uses, "c<code without leading zero>", unless
    // `folder` names another one in the data folder.
    ParseReport RunBlocks(const std::vector<std::string>& blocks, int blockCount, const std::string& folder = {});
    // The same through a routine that is not in Ostrel's parser table.
    ParseReport RunBlocks(ParserRoutine routine, const std::vector<std::string>& blocks, int blockCount);
    // The same with each block file holding exactly the given bytes (no code page, no line end).
    ParseReport RunBlockBytes(const std::vector<std::string>& blocks, int blockCount);
    // One polling tick of the code's folder importer (or of `routine`), the ticks sharing `memory`.
    ParseReport Tick(ParserRoutine routine = nullptr);
    ImportMemory memory;
    // The program's clock (fixed unless a test moves it) and moving it on.
    capture::LocalTime clock{2026, 12, 16, 10, 20, 30};
    void Later(int seconds);

    // The handed-over files of the last run, each as its lines (decoded, without CR LF).
    std::vector<std::vector<std::string>> Files() const;
    // The lines of every handed-over file of the last run, file after file.
    std::vector<std::string> AllLines() const;
    // The fields of line n of AllLines().
    std::vector<std::string> AllFields(std::size_t n) const;
    // The lines of the only handed-over file of the last run (fails the test when not exactly one).
    std::vector<std::string> Lines() const;
    // The fields of result line n of that file.
    std::vector<std::string> Fields(std::size_t n) const;
    // Raw bytes of the only handed-over file.
    std::string Bytes() const;
    std::size_t FilesIn(const std::filesystem::path& folder) const;
    // The side files in JyusinDataPath2 (reports, charts), each decoded from CP932, in name order.
    std::vector<std::string> SideFileTexts() const;
    // The names of the raw copies kept under Slog, in name order.
    std::vector<std::string> RawCopyNames() const;
    // Whether a raw copy under Slog holds `text` (copies decoded from CP932).
    bool RawCopiesHold(const std::string& text) const;
    std::filesystem::path WorkFolder() const { return ctx.jyusinWKPath; }
    std::filesystem::path HandOverFolder() const { return ctx.jyusinDataPath; }

private:
    ParseReport WriteBlocksAndRun(const std::vector<std::string>& blocks, int blockCount, const std::string& folder,
                                  bool bytes, ParserRoutine routine = nullptr);
    // Its own temporary root, on a memory file system where there is one: the result files are
    // flushed to disk on every write, which would make hundreds of runs slow.
    struct TempRoot {
        TempRoot();
        ~TempRoot();
        std::filesystem::path path;
    } dir_;
    capture::CaptureProcess process_;
    ParseReport last_;
};

// The fields of a result line at the given 1-based positions.
std::vector<std::string> Cells(const std::vector<std::string>& fields, std::vector<std::size_t> at);

// What a run handed over beside its refusals: `errors` files that hold only an "ERROR:" line, as
// many log-pane lines holding `logMark`, the reception kept raw exactly when there were refusals,
// and of every other file each line as its date, patient and item name (fields 1, 4 and 9) joined
// by " ", lines by "; ", files by "|". `what` names the case in a failure.
void ExpectHandedBeside(const Harness& h, int errors, const std::string& lines, const std::string& logMark,
                        const std::string& what);

// A record of `length` blanks with `text` placed at 1-based columns.
class Record {
public:
    explicit Record(std::size_t length = 0) : text_(length, ' ') {}
    explicit Record(std::string text) : text_(std::move(text)) {}
    Record& At(std::size_t col, const std::string& text);
    operator std::string() const { return text_; }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// A folder importer of "rt*.csv" files at any depth of the link folder: one result line per ready
// file, naming it; the input goes once its file is handed over. An input named "*bad*" reports a
// failure before its hand-over, as an importer does whose side file or attachment could not be kept.
void EchoImporter(ParseRun& run);

} // namespace qz::parsers::test
