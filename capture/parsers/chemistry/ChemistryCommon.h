#pragma once
// Pieces the chemistry parsers share: computed values, the lipid and kidney items some analysers
// add, and block-file reading with its raw save.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::chemistry {

// A computed value rounded half away from zero to `decimals` and written in its shortest form
// (3.0 -> "3", 46.8 -> "46.8"); a negative `decimals` leaves the value unrounded.
std::string ComputedText(double value, int decimals);

// A value that may enter a computation: a plain number, without "<" or ">" (an out-of-range
// value is no measurement to compute with).
std::optional<double> Measured(std::string_view value);

// Completed years between a birth date and an examination date, both YYYYMMDD; nullopt when
// either is not a real calendar date.
std::optional<int> AgeAt(std::string_view birthYmd, std::string_view examYmd);

// eGFR (Japanese formula) from creatinine, age and sex ("1" male, "2" female): nullopt when an
// input is not positive or the sex is unknown.
std::optional<double> Egfr(double creatinine, int age, std::string_view sex);

// The patient's eGFR from the results database for the line's patient and examination date.
std::optional<double> PatientEgfr(ParseRun& run, double creatinine);

// Block files from..to that exist, in order, each handed to the raw save with its number
// ("0000") and `extension`; returns the lines of each as read (CP932 decoded). `digits`: the
// width the receive routine writes the numbers in ("c160_0001.txt" for 4); 0 writes them plainly.
struct Block {
    int n = 0;
    std::vector<std::string> lines;
    // For each line, the lines of the reception the reader had dropped before it (refused, or
    // taken with a refused record): a record open at one line does not go on in the next when
    // the count between them grew. Empty when the lines were not read through the gate.
    std::vector<std::size_t> dropped;
};
// Where the receiver kept an LF that stood inside an E1381 frame's record (the input says so:
// framedLineFeeds), it ends no line and stays in the record (capture::ForEachFramedLine), so that
// an identifier holding one is refused rather than cut; the LFs of line ends go.
std::vector<Block> ReadBlocks(ParseRun& run, int from, int to, std::string_view extension, std::size_t digits = 0);
// The lines of ASTM frames with every record that the instrument continued into a next frame (its
// first part ended by ETB) joined again: under ETX the two frames stand in one line, ETB, checksum,
// STX and frame number between them; under CR LF the rest is the next line, after its STX and frame
// number. A joined record stays in the block where it began. A record whose rest never came (no
// next frame follows it, or the reception ends) is taken out and told to `run`: kept raw with a
// log line, never read, and so is one whose rest the reader dropped (a line between was refused).
std::vector<Block> JoinContinuedRecords(ParseRun& run, const std::vector<Block>& blocks);
// The same for a reader that takes the lines one by one: Take makes `line` the whole record and
// returns true when it is one to read now, false while the record goes on in the next line. A
// record whose rest never came is told to `run` (at the latest when the reader goes) and never
// returned.
class ContinuedRecords {
public:
    explicit ContinuedRecords(ParseRun& run) : run_(run) {}
    ContinuedRecords(const ContinuedRecords&) = delete;
    ContinuedRecords& operator=(const ContinuedRecords&) = delete;
    ~ContinuedRecords();
    bool Take(std::string& line);

private:
    void DropOpen();
    ParseRun& run_;
    std::string head_;
    bool open_ = false;
};

// The same for block files read up to ETB, where the read dropped the ETB and every CR and LF:
// a line that opens a frame (STX and frame number, the checksum of the frame before may stand in
// front) and shows no ETX was ended by the frame's ETB. Its record goes on in the next frame unless
// that frame opens a record of its own (a header, or a record type, "|" and a sequence number: an
// instrument that ends every frame with ETB). The next line starts with the ETB frame's checksum, alone on its line when the next
// frame came in a read of its own. A frame whose tail (ETX and checksum) stands on the next line is
// whole, and a line that keeps its ETB is left as it is. A record whose next frame never came (an
// EOT or the reception's end follows it, or the reader dropped it) is taken out and told to `run`;
// a terminator record left so stays.
std::vector<Block> JoinEtbReads(ParseRun& run, const std::vector<Block>& blocks);

// Takes out the seams of frames joined in one text (ETB, the checksum, the next STX and its frame
// number). True when the text ends inside a record that goes on in the next frame (its last ETB,
// and what follows it, taken out too).
bool CloseSeams(std::string& text);

// The ASTM records of a reception's frames: each frame raw-saved with its index, the frames joined
// and cut at CR and at the end of each frame, frame tails passed over, a record continued over an ETB frame joined without the
// characters of the seam.
std::vector<AstmRecord> FrameRecords(ParseRun& run);

// One line of a block file as an ASTM record (fields at "|", type the last character of field 1).
AstmRecord LineRecord(const std::string& line);

// The item code of `name` in a list of names (CodeFromList, any case), or the name in upper case
// when no row has it.
template <std::size_t N>
std::string CodeOrUpper(const std::string& name, const char* const (&names)[N], std::string_view prefix);

// Writes the current line with an empty flag, range and comment (a computed item carries no
// instrument flag).
void WriteComputed(ParseRun& run, const std::string& code, const std::string& name, const std::string& value,
                   const std::string& unit = {});

} // namespace qz::parsers::chemistry

namespace qz::parsers::chemistry {

struct FlagRow {
    const char* sent;
    const char* flag;
    const char* comment;
};

// The item code of `name` in a list of names: `prefix` followed by the 1-based row times `step`
// in three digits ("0700" + row 19 x 10 -> "0700190"); the first matching row counts. Empty rows
// match nothing. The name itself when no row matches.
std::string CodeFromList(const std::string& name, const char* const* names, std::size_t count,
                         std::string_view prefix, int step, bool anyCase = false);
template <std::size_t N>
std::string CodeFromList(const std::string& name, const char* const (&names)[N], std::string_view prefix, int step,
                         bool anyCase = false)
{
    return CodeFromList(name, names, N, prefix, step, anyCase);
}

// One result of an ASTM record as most analysers send it, written as a line: name and code,
// value with its decimals kept (when `keepDecimals`) and full-width signs, unit, range, and flag
// and comment through the analyser's flag table.
struct ResultItem {
    std::string name, code, value, unit, low, high, flag;
};
void WriteResultItem(ParseRun& run, const ResultItem& item, const FlagRow* flags, std::size_t count,
                     bool keepDecimals = true);

// An hour of a 12-hour clock as two digits of the 24-hour clock: "PM" adds 12 to 1..11, 12 AM
// is 00, 12 PM stays 12. Without "AM"/"PM", or when the hour is no number, it stays as sent.
std::string Hour24(const std::string& hour, std::string_view marker);

// The lines of the blocks joined by CR LF, for the raw copy of a reception that cannot be read.
std::string JoinedText(const std::vector<Block>& blocks);

// An ASTM record's abnormal-flag field turned into the line's flag and comment through a table
// (the first matching row counts; no row: both empty).
void FlagFromTable(ParseRun& run, const std::string& sent, const FlagRow* rows, std::size_t count);
template <std::size_t N>
void FlagFromTable(ParseRun& run, const std::string& sent, const FlagRow (&rows)[N])
{
    FlagFromTable(run, sent, rows, N);
}

template <std::size_t N>
std::string CodeOrUpper(const std::string& name, const char* const (&names)[N], std::string_view prefix)
{
    const std::string code = CodeFromList(name, names, N, prefix, 10, true);
    return code == name ? Upper(name) : code;
}

} // namespace qz::parsers::chemistry
