#pragma once
// The frame every output writer shares: the reads of the record, the early checks with their
// codes, the failure log line, the output folder, the atomic file write and the archive copy.
// A writer adds only its format.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/send/core/SendEnvironment.h"
#include "main/send/core/SendResult.h"
#include "main/send/frame/ResultRows.h"

namespace qz::send {

// Logs `message` + ":" + the current time as "YYYY-MM-DD HH:MM:SS" with caller code "0".
void LogLine(const SendEnvironment& env, std::string_view message);

// Local time of the send clock in a strftime format.
std::string LocalTime(const SendEnvironment& env, const char* format);

// A name part made from stored or outside text (patient IDs, order numbers): letters, digits,
// "-" and "_" are kept, every other character becomes "_", so the part can neither leave its
// folder nor name a hidden or special file.
std::string SafeNamePart(std::string_view text);

// The settings section ("MC1" to "MC10") of the first instrument slot whose Mcd is `code`;
// empty when no slot holds it.
std::string SlotSection(const SendContext& ctx, std::string_view code);

// A patient ID through the picture of `digits` zeros: a numeric ID is filled with zeros on the
// left to at least `digits` digits (a longer one keeps them all); any other ID stays as stored.
std::string ZeroFilledId(std::string_view id, size_t digits);

// Joins a folder and a file name and checks that the result stays directly inside the folder.
std::optional<std::filesystem::path> PathInside(const std::filesystem::path& folder, std::string_view name);

struct WriterSpec {
    const char* name;      // writer name in log lines ("IPPOEdit")
    const char* section;   // settings section ("IPPO")
    char letter;           // archive stem letter
};

enum class WriteMode { Append, Replace };

enum class Align { Left, Right };

class WriterFrame {
public:
    WriterFrame(SendContext& ctx, WriterSpec layout);

    SendContext& ctx() { return ctx_; }
    const SendEnvironment& env() const { return ctx_.env; }
    std::string Setting(std::string_view key) const { return ctx_.Setting(layout_.section, key); }
    std::string User(std::string_view key) const { return ctx_.Setting("User", key); }

    // Logs the code's text with the writer name and returns the code.
    SendResultCode Fail(SendResultCode c);
    // Logs another wording for a code (some targets log their own text) and returns the code.
    SendResultCode FailWith(SendResultCode c, std::string_view text);

    // Step by step checks; each returns 0 or the failure code (already logged).
    SendResultCode LoadHeader();                 // 7
    SendResultCode LoadItems();                  // 8
    SendResultCode CheckFolder();                // 10 when Path is empty, 17 when it is not a folder
    // The usual order: header, items, folder.
    SendResultCode StandardChecks();

    const ResultHeader& header() const { return *header_; }
    const std::vector<ResultItem>& items() const { return items_; }
    const Patient& patient();                    // by the header's KANJYAID
    const std::filesystem::path& folder() const { return folder_; }

    // The file in the output folder: key File, else `fallback`.
    std::optional<std::filesystem::path> FileInFolder(std::string_view fallbackName);

    // Writes UTF-8 text as CP932 (or as is when `cp932` is false) into `path`, atomically: an
    // appended file is rewritten whole through a temporary file. Logs and returns 17 on failure.
    SendResultCode Write(const std::filesystem::path& path, std::string_view text, WriteMode mode,
                         bool cp932 = true);

    // Refuses (16, logged with `what` and the text) a text wider than `width` CP932 bytes: a value
    // or an identifier cut to its field would be another value or another patient at the receiver.
    SendResultCode RefuseWide(std::string_view what, std::string_view text, size_t width);
    // Refuses (16, logged) a patient ID longer than its field.
    SendResultCode RefuseLongId(std::string_view id, size_t width) { return RefuseWide("患者ID", id, width); }
    // A field of a fixed-width record: `text` in exactly `width` CP932 bytes, filled with `fill` on
    // the side that `align` leaves free. A field never grows (every later field would move under
    // the reader) and is never cut: a wider text is refused as by RefuseWide.
    SendResultCode Fit(std::string& out, std::string_view what, std::string_view text, size_t width, Align align,
                       char fill = ' ');

    // Archive copy when key LogSave of section User is "1"; failures are logged, never fatal.
    void Archive(const std::filesystem::path& file, std::string_view extension);
    // The end of a writer of one text file: appends `text` (CP932) to `path`, archives the file
    // as "txt"; 0, or the failure code of the write.
    SendResultCode Deliver(const std::filesystem::path& path, std::string_view text);

private:
    SendContext& ctx_;
    WriterSpec layout_;
    std::optional<ResultHeader> header_;
    std::vector<ResultItem> items_;
    std::optional<Patient> patient_;
    std::filesystem::path folder_;
};

} // namespace qz::send
