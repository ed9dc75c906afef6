#pragma once
// Reading the files that instruments and their software leave in a link folder: whole text files in
// their code page, cut into lines at CR LF, CR or LF; the tag-searched XML texts cut into pieces at
// line ends and commas; and the companion files of an input (same base name, another extension),
// found whatever the letter case of their names.
#include "base/foundation/TextLines.h"
#include "capture/parsers/ParseFrame.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers {

enum class TextCode { Cp932, Utf8, Utf16, Xml };

// The text of a file as UTF-8: CP932 decoded; UTF-8 without its byte-order mark; UTF-16 in the byte
// order of its mark (little-endian without one); an XML document in the encoding its mark or
// declaration names (UTF-8 when it names none); every byte checked. Nothing when the file cannot
// be read or holds a byte that is not text of its code; then `*why` (when given) says which, for
// the reason the file is set aside with.
std::optional<std::string> ReadText(const std::filesystem::path& file, TextCode code, std::string* why = nullptr);

// The lines of a text, each ending at CR LF, CR or LF; empty lines are kept, a final line end adds
// no empty line (the shared line reader of base/foundation/TextLines.h).
using qz::TextLines;

// The lines of a file (ReadText + TextLines); nothing when it cannot be read or decoded (`*why` as
// for ReadText).
std::optional<std::vector<std::string>> FileLines(const std::filesystem::path& file, TextCode code,
                                                  std::string* why = nullptr);
// The same lines one by one, as the file is read (a large input is never held whole); false when
// the file cannot be read or decoded (lines before the failure may have been given).
bool EachFileLine(const std::filesystem::path& file, TextCode code, const std::function<void(std::string&&)>& line,
                  std::string* why = nullptr);
// The lines of a CP932 file as they are read, as the file's own bytes: every byte checked as
// EachFileLine checks it (the same refusal, at the same place, and no line of a block given before
// the whole block is checked), but nothing decoded. Cut at commas, a line gives the columns its
// decoded text gives: no CP932 character holds a line end, a comma, a double quote, a blank, a digit,
// "/" or "-". A reader that looks at a few columns of every line decodes only those that hold a byte
// beyond ASCII.
bool EachCp932Line(const std::filesystem::path& file, const std::function<void(std::string_view)>& line,
                   std::string* why = nullptr);

// The pieces a tag search examines: the text cut at its line ends (CR LF, LF or a lone CR), every
// double quote removed, each line cut at ","; a blank piece at the very end is not one of them.
std::vector<std::string> TagPieces(std::string_view text);

// The file `stem` + "." + `extension` directly in `folder`, letter case of the name not counted
// (an exact match preferred); nothing when there is none.
std::optional<std::filesystem::path> FileNamed(const std::filesystem::path& folder, const std::string& stem,
                                               std::string_view extension);

// The text between the end of the first `open` in `text` and the next `close` behind it (to the end
// when `close` is empty or missing), trimmed; empty when `open` is not there.
std::string Between(std::string_view text, std::string_view open, std::string_view close);

// Copies an attachment to the name made for it (the name's failure or the copy's reported);
// true when the copy is there. A report named ".pdf" that is no PDF goes aside to Quarantine with
// its reason instead (false; it no longer lies where it was, and the input goes without it).
bool CopyAttachment(ParseRun& run, const std::filesystem::path& from, const std::filesystem::path& to,
                    const std::string& nameError = {});

// Removes an input whose results went over; a failure is reported.
void RemoveInput(ParseRun& run, const std::filesystem::path& input);

// A log line in the short layout: `text`, the code, ":" and the time, to the pane and the capture log.
void ShortLogLine(ParseRun& run, const std::string& text);

// The registration pair of the folder importers: "登録完了(QZ_Base) -- " to the log pane and
// "QZ_Comm 登録完了(QZ_Base) -- " to the capture log, each with the code and the time.
void RegisteredLog(ParseRun& run);

} // namespace qz::parsers
