#pragma once
// The note a folder import keeps in the work folder while an input's result files go over: written
// before the first of them goes, removed once the input has left the link folder. A program killed
// in between finds the note at its next start (or its next tick) and finishes that hand-over instead
// of reading the input again: the files made a second time would reach the main program under new
// names, and it would take them for new results.
//
// While the note says "writing" nothing has gone over: its work files are dropped and the input is
// read again. Once it says "written" its work files are all complete: each one still in the work
// folder goes over, and then the input is removed (or moved into its done folder) when it is still
// the file the note names.
//
// Usage (ImportCycle::HandOverAndLetGo):
//   HandOverNote note = HandOverNote::Of(input, read); ...         // the input as read, where it goes
//   HandOverUnderNote(run, note, path, ...)  // "writing" with the work names, then "written", then over
//   SettleNote(note); remove(path)           // the input and its companions go, then the note
#include "capture/common/CaptureContext.h"
#include "capture/common/ResultFile.h"
#include "base/foundation/ClaimedFiles.h"
#include "base/foundation/Files.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace qz::capture {

struct HandOverNote {
    // A file that leaves the link folder after the input: removed, or moved into `done` under its
    // own name (a file of that name there is replaced).
    struct Companion {
        std::filesystem::path file;
        std::filesystem::path done;
        // The file as it went with the input (a mark of no file when it was gone by then); another
        // one put under its name meanwhile is not the input's and stays.
        qz::FileMark read;
        // The name it lies under while this reader holds it (an input of the folder it claimed);
        // empty: its own.
        std::filesystem::path claimed;
    };
    // Bytes added to a file once the results are over (an importer's record of what it took);
    // `at` is where the file ended when the note was written, so that a restart adds them once.
    struct Append {
        std::filesystem::path file;
        std::string bytes;
        std::uintmax_t at = 0;
    };

    std::filesystem::path input;
    // The input as it was read: its size, modification time and which file it was (a mark of no
    // file, device and inode 0, when it was gone by then: nothing on disk is that file).
    qz::FileMark read;
    std::filesystem::path claimed; // the name the reader moved the input to before it read it; empty: its own
    std::filesystem::path done; // where the input goes once its results are over; empty: removed
    bool keepOld = false;       // a file of its name in `done` is kept (the input is removed then)
    bool written = false;
    EmptyRule empty = EmptyRule::Skip; // what an empty work file does when it goes over
    // The work files' paths, as text: a large input has thousands.
    std::vector<std::string> work;
    bool keepInput = false;     // the input stays where it is (the importer remembers what it took)
    // The input is held under its claimed name after its results went over, until it stayed as it
    // was read for a while: a writer on another machine may still add to it (FinishHandOver hands
    // the work files over and leaves the input be while this is set).
    bool hold = false;
    std::vector<Companion> with; // files that go after the input (its picture, its index file)
    std::optional<Append> append;

    // A note for `input` as it lies on disk now; nullopt when it cannot be looked at.
    static std::optional<HandOverNote> For(const std::filesystem::path& input);
    // The same for the file that was read (its identity then).
    static HandOverNote Of(const std::filesystem::path& input, const qz::FileMark& read);
};

// "~<Mcd>-<Slot>-<number of the input's path>.handover" in the work folder: apart from the result
// files, which the start-up recovery takes by their "<Mcd>-<Slot>-" names.
std::filesystem::path HandOverNotePath(const CaptureContext& ctx, const std::filesystem::path& input);
// The notes of this slot's program in its work folder. The temporaries of notes whose write was
// cut by a kill are removed on the way.
std::vector<std::filesystem::path> HandOverNotes(const CaptureContext& ctx);
// The name a result file is written under while its input is still being read: "~" before its
// work name, beside it. Nothing under such a name is ever handed over but through a note that says
// "written" and names it.
std::filesystem::path StagedName(const std::filesystem::path& workName);
std::string StagedName(const std::string& workName);
// At start, once the notes are settled: every staged file of this slot that no note names is what
// a kill left of an input being read (which is read again), and is removed.
void SweepStaging(const CaptureContext& ctx);
bool WriteHandOverNote(const std::filesystem::path& path, const HandOverNote& note, std::string* error = nullptr);
std::optional<HandOverNote> ReadHandOverNote(const std::filesystem::path& path);

// Removes the input, or moves it into `done` under its own name (a file of that name there is
// replaced, or with keepOld kept and the input removed); with keepInput it stays. Only the file the
// note names goes: the name is taken off it in one step before it is looked at, so that a file put
// under the name at any moment stays (and `replaced` says so). The error, empty when the input went
// or stays as another file; `what` says which step failed (one of the steps of ResultFile.h).
std::error_code LetInputGo(const HandOverNote& note, std::string& what, bool* replaced = nullptr);
// Then the files that go with it (one already gone counts as gone, one that is no longer the file
// that went with the input stays); those that could not go, each with its reason.
std::vector<std::string> LetCompanionsGo(const HandOverNote& note);
// The hidden name beside `file` that it lies under while it is let go (one for each file, by its
// inode, so that another file's never stands in its way); a folder walk passes such names over.
std::filesystem::path LettingGoName(const std::filesystem::path& file, std::uint64_t inode);
bool IsLettingGoName(std::string_view name);
// The file a hidden name stands for; empty when `hidden` is no such name.
std::filesystem::path LetGoFileOf(const std::filesystem::path& hidden);
// Puts a file that lies under a hidden name (another file than the one let go, while its own name
// was taken again; or one a kill left) back under its name, once that name is free and no reader
// is letting it go.
void PutBackLettingGo(const std::filesystem::path& hidden);
// The claim by a hidden name of the reader's own (qz::ClaimedName and its kin).
using qz::ClaimedFileOf;
using qz::ClaimedName;
using qz::ClaimOwnerOf;
using qz::ClaimState;
using qz::InstallationId;
using qz::IsClaimedName;
using qz::LookAtClaim;
using qz::PutBackClaimed;
using qz::TakeBackClaim;
// The owner this slot's program claims by: "<Mcd>-<Slot>-<host name>-<installation id>"
// (qz::ClaimOwnerName), so that a run can put back what a killed run of it held, and only it (a
// claim of the same code, slot and host name of another installation is not its own).
std::string ClaimOwner(const CaptureContext& ctx);
// Then the note's bytes, added where they are not yet; the reason when they could not be.
std::optional<std::string> MakeAppend(const HandOverNote& note);

// The let-go of a hand-over whose files are over, in the one order of the live hand-over and of a
// restart: the input (LetInputGo), then, once it went or stays by design, its companions, then the
// note's bytes. `input` and `what` tell a failed step of the input (nothing else was done then);
// `failures` the companions and bytes that could not go.
struct LetGoSteps {
    std::error_code input;
    std::string what;
    bool replaced = false;
    std::vector<std::string> failures;
};
// `inputGone` runs between the input's step and the others (a test's kill point).
LetGoSteps SettleNote(const HandOverNote& note, const std::function<void()>& inputGone = {});

// Settles a note that a hand-over left behind (see above). True when it is settled and removed;
// false (with `error`) when it stays, its input not to be read meanwhile; false with no error for
// a note that holds its input (its work files over). The files it handed over
// are added to `handedOver` when given.
bool FinishHandOver(const CaptureContext& ctx, const std::filesystem::path& notePath, std::string& error,
                    std::vector<std::filesystem::path>* handedOver = nullptr);

} // namespace qz::capture
