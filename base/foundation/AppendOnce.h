#pragma once
// Appends. A file that an outside system takes (moves away, reads and deletes) while lines are
// added to it must never give it a line twice or lose one: an existing file is appended to in
// place, and only a missing file is made new, whole, under a temporary name that then takes the
// file's name, never over a file that appeared meanwhile.
//
// Appends that a retry makes once: the file's length is taken when the append is planned and kept
// with the plan (in a database row, in a hand-over note); after a crash the retry finds the bytes
// standing at that place and adds nothing, or only what a write cut short left out.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/foundation/AtomicFile.h"

namespace qz {

class SyncTogether;

// The points inside one append where a test takes the file away or puts one in its place.
enum class AppendStep {
    Opened,  // an existing file is open for the append, nothing of the bytes written yet
    Missing  // no file was there: the new one is about to be made
};
using AppendSeam = std::function<void(AppendStep)>;

struct AppendOptions {
    // Only where the file ends at this length (a missing file has length 0): the place a planned
    // append was given. Another length fails with errno ESTALE and nothing written.
    std::optional<std::uintmax_t> at;
    const AppendSeam* seam = nullptr;
    // Not flushed here: given to `together`, which makes it durable with other files.
    SyncTogether* together = nullptr;
};

// Writes all of `bytes` to the open file `fd` (a write cut short goes on); false with errno set.
// `written`, when given, gets the count of bytes that went out, also on a failure.
bool WriteWhole(int fd, std::string_view bytes, std::size_t* written = nullptr);

// Adds all of `bytes` at the end of `fd`, a regular file open for appending, flushed to disk when
// `sync` says so, or nothing: a write cut short (a full disk, an I/O error) or a flush that fails
// is cut back to the length the file had before, so that no part of them stays for the next
// append to be joined to (a receiver would read one line of two records); what another writer
// added meanwhile is never cut. The write and its cut-back hold the file's lock (flock), which
// every writer of the programs takes, so no other line of theirs lands among these bytes; the
// lock is let go before the return. false with errno that of the write.
bool AppendWhole(int fd, std::string_view bytes, FileSync sync);

// Adds `bytes` to the end of `file`: an existing regular file gets them in place, in one append
// write, flushed to disk; a missing file is made with them (in its folder, which must exist).
// false on failure, with errno set and `error` (when given) saying why.
bool AppendToFile(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr,
                  const AppendOptions& options = {});

// The length of `file` now, the place where an append planned now begins (0 when it is missing).
// nullopt when the file cannot be looked at.
std::optional<std::uintmax_t> AppendPlace(const std::filesystem::path& file);

// What of `bytes`, planned at `at`, is still to be added to `file`: nothing when they stand there
// already; the rest when a write was cut short after their beginning; all of them when the file
// does not hold them there (it never got them, or was replaced or shortened meanwhile).
std::string StillToAppend(const std::filesystem::path& file, std::string_view bytes, std::uintmax_t at);

// Tests of a full disk. While one lives, WriteWhole writes at most `room` more bytes into the files
// below `folder` and then fails with ENOSPC, as a file system that fills in the middle of a write
// does: a write cut short, then refused. Files elsewhere are written as always. `whenFull` is called
// once, as the room runs out (a test lets another writer append there).
class FullDiskForTests {
public:
    FullDiskForTests(const std::filesystem::path& folder, std::uintmax_t room, std::function<void()> whenFull = {});
    ~FullDiskForTests();
    FullDiskForTests(const FullDiskForTests&) = delete;
    FullDiskForTests& operator=(const FullDiskForTests&) = delete;
};

// Tests of a restart stop a real program at one named step, as a kill would: with
// QZ_TEST_KILL_AT=<step> in the environment the process ends there by SIGKILL, with
// QZ_TEST_KILL_AT=<step>:<n> the nth time it gets there.
void KillPointForTests(const char* step);

} // namespace qz
