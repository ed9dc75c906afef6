#pragma once
// When a file that another program drops into an exchange folder may be read: only once its writer
// is done. That is decided here, for every reader of such a folder (the capture programs' link
// folders and the files that go with their inputs, the main program's hand-over folder, the order
// and patient folders):
// - its size, time and identity stayed unchanged for a quiet time, counted on the reader's own
//   clock from the first look that saw it so, so that a copy over a slow share that pauses for a
//   few seconds is not taken half written whatever the poll interval;
// - no process of this machine holds it open for writing;
// - its format's own end is there where the format has one (a JPEG's end mark, a PNG's IEND, a
//   PDF's last %%EOF, an XML root closed, a BMP's stated size);
// - a file of no bytes is no examination until it has stayed empty for a while (an instrument may
//   create its file first and fill it later).
// One object per reader and its listing, kept from tick to tick; a file no longer listed is
// forgotten. Two readers of one folder keep one object each.
#include "base/foundation/Files.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// What a file's own format says of its end.
enum class FormatEnd {
    There,   // the format's end is there
    Missing, // the file is of a format that has an end, and it is not (yet) there
    None,    // no format known by its first bytes, or one without an end of its own
};
// Known by the file's first bytes, not its name: JPEG, PNG, PDF, BMP and XML.
FormatEnd FormatEndOf(const std::filesystem::path& file);
// The same for a text of lines: its last byte ends a line.
FormatEnd LineEndOf(const std::filesystem::path& file);

// A print of a file's first `upTo` bytes (all of them when not given) by their count and their
// first and last few kilobytes: enough to tell a file whose bytes changed from one whose time alone
// was touched, or one written over in place from one added to. Nothing when it cannot be read.
std::optional<std::uint64_t> BytesPrint(const std::filesystem::path& file, std::optional<std::uintmax_t> upTo = {});

// Of `files`, those a process of this machine (this one included) holds open for writing, as far
// as this user can see them.
std::vector<FileMark> OpenForWriting(const std::vector<FileMark>& files);

class ReadyFiles {
public:
    using Mark = FileMark;
    struct Rules {
        // How long size and time stay unchanged before the file is read; 0: unchanged since the
        // previous look.
        std::int64_t quietSeconds = 0;
        // How long a file of no bytes stays so before it is taken as it is; 0: at once.
        std::int64_t emptySeconds = 0;
        // How long a file whose format's end is missing is left, unchanged, before it is taken as
        // it is (its reader then refuses it as cut, or reads what it can): no instrument pauses
        // that long in the middle of a file, and none is left waiting for ever. It runs on the
        // file's bytes: a file whose time alone is touched again and again is taken after it too.
        std::int64_t unendedSeconds = 60;
        // The end a file of the folder must show; empty: FormatEndOf.
        std::function<FormatEnd(const std::filesystem::path&)> end;
    };
    // The rules of a folder another program writes into while its reader polls.
    static constexpr std::int64_t kQuietSeconds = 5;
    static constexpr std::int64_t kEmptySeconds = 10;
    static Rules Sound();

    enum class State {
        Changing, // not yet unchanged for the quiet time (or not listed at the last look)
        Empty,    // of no bytes, not yet for the while
        Written,  // a process holds it open for writing
        Unended,  // its format's end is missing
        Whole,    // ready to be read
    };

    ReadyFiles() = default;
    explicit ReadyFiles(Rules rules) : rules_(std::move(rules)) {}
    void SetRules(Rules rules) { rules_ = std::move(rules); }

    // Looks at `files` at `now` (seconds of the reader's clock) and returns the whole ones, in the
    // given order. A file marked Taken is left out while it stays as it was. With `atOnce` (a run
    // that has no next look) a file needs no quiet time and no while of no bytes.
    std::vector<std::filesystem::path> Ready(const std::vector<std::filesystem::path>& files, std::int64_t now,
                                             bool atOnce = false);
    // What the last look found of `file` (Changing when it was not listed).
    State StateOf(const std::filesystem::path& file) const;
    // Size and time of `file` at the last look; nullopt when it was not listed then.
    std::optional<Mark> Seen(const std::filesystem::path& file) const;
    // The file was dealt with but could not be removed: not handed out again while unchanged.
    // `now`, when given, is the file as it lies now (its status changed since it was seen: it was
    // moved away and back while it was read).
    void Taken(const std::filesystem::path& file, const std::optional<FileMark>& now = std::nullopt);
    // A file marked Taken is handed out again as it is (what kept it may have been put right).
    void Retry(const std::filesystem::path& file) { taken_.erase(file.string()); }
    // The file is gone (removed or moved away): a new file of that name starts afresh.
    void Forget(const std::filesystem::path& file);

private:
    struct Look {
        Mark mark;
        std::int64_t since = 0; // the first look that saw it as it is
        bool looked = false;    // seen so at a look before this one
        State state = State::Changing;
        std::optional<FormatEnd> end; // of this mark, once asked
        // The first look that saw its bytes as they are, whatever its time did since (its size and
        // ends, asked when the time alone moved): the longest wait runs on that.
        std::int64_t bytesSince = 0;
        std::optional<std::uint64_t> print;
    };
    Rules rules_;
    std::map<std::string, Look> seen_;
    std::map<std::string, Mark> taken_;
};

} // namespace qz
