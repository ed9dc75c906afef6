#pragma once
// What one result file says, decided from its bytes alone: its bytes read in one open, its CP932
// lines decoded and split, and each line checked (a real date in one of the capture programs'
// forms, a four-digit instrument code, no control characters) until an error line or a fault ends
// the reading. Nothing here touches the database, the settings or the hand-over folder's listing,
// so the reading can be tested and fuzzed on its own; storing and sending are the importer's.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/database/JyusinData.h"

namespace qz::mainwindow {

// One result file read as the import reads it: fields 1..26 of every line (1..28 for instrument
// code 2360, whose fields 27 and 28 are also kept as extra keys, empty -> "0"); the working values
// are those of the last line read; an error line ends the reading. A date the instruments' parsers
// write as "YYYY/MM/DD", "YYYY-MM-DD", "YYYY.MM.DD" or "YYMMDD" is kept as "YYYYMMDD". A line that
// is no result (no real date, an instrument code out of shape, control characters such as a lone
// CR) ends the reading too, with `fault` saying which line and why: such a file is never stored.
struct ParsedResultFile {
    qz::db::JyusinData data;
    int lineCount = 0;
    std::string ymd, hms, entryKey, kanjyaId, kikiCd, extra27, extra28;
    bool error = false;
    std::string errText, errCode, errName;
    std::string fault;
};
ParsedResultFile ParseResultFile(const std::string& utf8Text, std::string_view slotCode);

// The import's first reading of a result file's CP932 bytes: every byte decoded and every line
// checked (past an error line too), keeping line 0 (the header's) and the working values in `p`.
// False when bytes do not decode.
bool ReadResultBytes(std::string_view bytes, std::string_view slotCode, ParsedResultFile& p);

enum class ReadResult { Read, Gone, Failed };

// The bytes of a listed result file, in one open: a file that is gone, or that became a link or
// something other than a plain file since the listing, is Gone; one that cannot be read (still
// being moved in, or locked) or that changed while it was read Failed.
ReadResult ReadResultFile(const std::filesystem::path& path, std::string& bytes);

// The lines of a CP932 file, decoded a block of whole lines at a time: a big file is never held
// a second time as text. A LF byte is never part of a CP932 character, so a block that ends after
// a LF decodes exactly as the same bytes within the whole file would.
class DecodedLines {
public:
    explicit DecodedLines(std::string_view bytes) : rest_(bytes) {}
    // The next line; false at the end, and at bytes that do not decode (bad() then says so).
    bool next(std::string_view& line);
    bool bad() const { return bad_; }

private:
    std::string_view rest_;
    std::string block_;
    size_t pos_ = 0;
    bool bad_ = false;
};

// Reads a result file line by line as ParseResultFile says. Blank lines count once a line follows
// them: those at the end carry nothing, and counting them would give the file an empty date.
class ResultLineReader {
public:
    explicit ResultLineReader(std::string_view slotCode) : slotCode_(slotCode) {}
    // Takes the next line into `p`; returns the line's index when it is a result line, its fields
    // then in `fields`, else -1. After an error line or a fault the reading has ended (done()).
    int take(std::string_view line, ParsedResultFile& p, std::vector<std::string>& fields);
    bool done() const { return done_; }

private:
    std::string_view slotCode_;
    int blanks_ = 0;
    bool done_ = false;
};

} // namespace qz::mainwindow
