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

// The log text of code 17 when the file could not take its name because a file of that name is
// there (a document the receiver has not taken yet).
inline constexpr const char* kFileWaiting = "出力ファイルあり";

// Logs `message` + ":" + the current time as "YYYY-MM-DD HH:MM:SS" with caller code "0".
void LogLine(const SendEnvironment& env, std::string_view message);

// Local time of the send clock in a strftime format.
std::string LocalTime(const SendEnvironment& env, const char* format);

// A name part made from stored or outside text (patient IDs, order numbers): ASCII letters and
// digits, "-", "_" and the letters beyond ASCII are kept, every other character becomes one "_",
// so the part can neither leave its folder nor name a hidden or special file.
std::string SafeNamePart(std::string_view text);

// The settings section ("MC1" to "MC10") of the first instrument slot whose Mcd is `code`;
// empty when no slot holds it.
std::string SlotSection(const SendContext& ctx, std::string_view code);

// A patient ID through the picture of `digits` zeros: a numeric ID is filled with zeros on the
// left to at least `digits` digits (a longer one keeps them all); any other ID stays as stored.
std::string ZeroFilledId(std::string_view id, size_t digits);

// Joins a folder and a file name and checks that the result stays directly inside the folder.
std::optional<std::filesystem::path> PathInside(const std::filesystem::path& folder, std::string_view name);

// The values a writer's key Keta accepts: empty and "0" (six digits), "1" to `most`, and "99" (the
// ID as stored) when `storedWith99`. Any other text, "06" included, is refused.
struct KetaValues {
    size_t most;
    bool storedWith99;
};

// The patient-ID picture: a numeric ID zero-filled on the left to at least `digits` digits, on the
// text (never through a number), or the ID as stored.
class Keta {
public:
    // A fixed picture of `digits` zeros.
    static Keta Digits(size_t digits) { return Keta(digits); }
    // The picture a key Keta selects; nullopt when `values` does not accept the text.
    static std::optional<Keta> From(std::string_view text, KetaValues values);
    std::string Apply(std::string_view id) const { return digits_ ? ZeroFilledId(id, digits_) : std::string(id); }

private:
    explicit Keta(size_t digits) : digits_(digits) {}
    size_t digits_;   // 0: as stored
};

// A generated file name, built part by part. The writer's own literals go in as they are; text
// from outside (IDs, codes, settings, the computer name) through SafeNamePart; the clock and the
// counters are digits. The whole name is checked by PathInside when the frame places it.
class GeneratedName {
public:
    explicit GeneratedName(const SendEnvironment& env) : env_(env) {}
    GeneratedName& Fixed(std::string_view text);
    GeneratedName& Outside(std::string_view text);
    // The send clock as strftime `format`: "%Y%m%d%H%M%S" to the second, "%Y%m%d" for a daily file.
    GeneratedName& Clock(const char* format = "%Y%m%d%H%M%S");
    // Raises `counter` by one and writes it zero-filled to `digits` digits.
    template <typename N> GeneratedName& Counter(N& counter, size_t digits)
    {
        ++counter;
        return Digits(static_cast<long long>(counter), digits);
    }
    const std::string& Text() const { return text_; }

private:
    GeneratedName& Digits(long long n, size_t digits);
    const SendEnvironment& env_;
    std::string text_;
};

// Writes `bytes` whole into `path` (replacing a file there) as a step of the send: kept with a
// pending send's plan, else atomically at once. 0 or the errno of the failure.
int WriteWholeFile(SendContext& ctx, const std::filesystem::path& path, std::string_view bytes);

// Whether a writer's key File names its file or the generated name always does.
enum class FileKey { Honoured, Ignored };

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
    // Logs what went wrong on a line of its own, then the code's own line, and returns the code.
    SendResultCode FailBecause(SendResultCode c, std::string_view cause);

    // Step by step checks; each returns 0 or the failure code (already logged).
    SendResultCode LoadHeader();                 // 7
    SendResultCode LoadItems();                  // 8
    SendResultCode CheckFolder();                // 10 when Path is empty, 17 when it is not a folder
    // The usual order: header, items, folder.
    SendResultCode StandardChecks();
    // The same with the picture of the key Keta read after the header (16 before the items).
    SendResultCode StandardChecks(KetaValues values, std::optional<Keta>& keta);

    const ResultHeader& header() const { return *header_; }
    const std::vector<ResultItem>& items() const { return items_; }
    const Patient& patient();                    // by the header's KANJYAID
    const std::filesystem::path& folder() const { return folder_; }

    // The file in the output folder: key File, else `fallback`.
    std::optional<std::filesystem::path> FileInFolder(std::string_view fallbackName);
    // The file in the output folder: key File (unless ignored), else the generated name.
    std::optional<std::filesystem::path> OutputFile(const GeneratedName& generated, FileKey key = FileKey::Honoured);

    // The picture of the key Keta in the writer's section; 16 (logged) when `values` refuses it.
    SendResultCode ReadKeta(KetaValues values, std::optional<Keta>& keta);

    // Writes UTF-8 text as CP932 (or as is when `cp932` is false) into `path`: a replaced file
    // atomically, through a temporary file; an appended one in place, or made whole when it is
    // missing (qz::AppendToFile). Logs and returns 17 on failure,
    // or 16 when the file name is longer than the file system takes (an over-long patient ID).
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
    // A word, phrase, flag or name in its field: a wider text is cut at a character boundary to
    // `width` CP932 bytes, and the log names `what` and the whole text, so a record the clinic
    // filled in as usual always goes; then filled as Fit fills.
    std::string FitWord(std::string_view what, std::string_view text, size_t width, Align align = Align::Left,
                        char fill = ' ');
    // A result value in its field: a number ("12.5", "<0.1", "1,200") wider than the field is
    // refused as Fit refuses it, since a cut number is another value, and so is a finding whose
    // cut would read as a number or shorten the number it carries; any other finding ("異常なし", "陽性(3+)", "2倍希釈") is cut as
    // FitWord cuts it.
    SendResultCode FitValue(std::string& out, std::string_view what, std::string_view text, size_t width,
                            Align align, char fill = ' ');
    // The installation's examination code (the section's "Kensa") in its six-byte field: an
    // identifier, so a longer one refuses as Fit refuses it, never cut into another code.
    SendResultCode FitKensa(std::string& out) { return Fit(out, "検査コード", Setting("Kensa"), 6, Align::Left); }
    // The record kind (the section's "Record", "A1" when unset) in its two-byte field: an
    // identifier too, refused when longer.
    SendResultCode FitRecordKind(std::string& out)
    {
        const std::string kind = Setting("Record");
        return Fit(out, "レコード区分", kind.empty() ? "A1" : kind, 2, Align::Left);
    }

    // Gives a finished document (written under a temporary name) its final name. A file of that
    // name is never replaced: 17, kFileWaiting and the name logged before the code's line, and the document stays
    // where it is.
    SendResultCode MoveToFinal(const std::filesystem::path& from, const std::filesystem::path& to);
    // Moves a written file to its place; a file already waiting there is kept and the new bytes are
    // added to it. false when it could not.
    bool MoveKeeping(const std::filesystem::path& from, const std::filesystem::path& to);
    // Removes a file of the folder (a missing one is no failure).
    void Remove(const std::filesystem::path& file);

    // Archive copy when key LogSave of section User is "1"; failures are logged, never fatal.
    void Archive(const std::filesystem::path& file, std::string_view extension);
    // The end of a writer of one text file: appends `text` (CP932) to `path`, archives the file
    // as "txt"; 0, or the failure code of the write.
    SendResultCode Deliver(const std::filesystem::path& path, std::string_view text);
    // The same for the record targets that make no file for a send without a record: a new file
    // that would stay empty is not made ("Size=0" logged), and the result is 0.
    SendResultCode DeliverRecords(const std::filesystem::path& path, std::string_view text);

private:
    // Whether a written file is copied to the archive: key LogSave of section User is "1" (and
    // there is a data folder to copy to).
    bool ArchiveCopies() const;
    // Raises the archive counter when a copy is made; false when none is.
    bool CountArchiveCopy();
    // The code and log line of a file operation on `path` that failed with `error` (an errno).
    SendResultCode FileFailure(const std::filesystem::path& path, int error);

    SendContext& ctx_;
    WriterSpec layout_;
    std::optional<ResultHeader> header_;
    std::vector<ResultItem> items_;
    std::optional<Patient> patient_;
    std::filesystem::path folder_;
};

} // namespace qz::send
