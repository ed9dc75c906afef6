#pragma once
// A folder import's result files handed over under their input's hand-over note. The note is on
// disk, saying "writing" with the files' work names, before the first of them is written; once
// every file is written and durable it says "written", and only then does any go over. A kill
// before "written" leaves work files that the next start drops (the input is read again); a kill
// after it leaves a note that the next start finishes (FinishHandOver). Either way no result
// reaches the main program twice, and none is lost.
#include "capture/common/HandOverNote.h"
#include "capture/parsers/ParseFrame.h"

#include <filesystem>
#include <functional>
#include <string>

namespace qz::parsers {

enum class NotedOutcome {
    NothingPending, // the run holds no result file: no note was written, nothing done
    NotOver,        // the note could not be written: nothing went over, the note is gone again
    Written,        // the note says "written"; the files went over, unless the run says a hand-over
                    // failed (the note then finishes it at a later tick)
};

// Hands the run's pending files over under `note` (its `work` and `written` are set on the way).
// `noteFailed` is told why a note could not be written (the run's files are dropped then);
// `written` runs once the note says "written", when the results are bound to go over.
NotedOutcome HandOverUnderNote(ParseRun& run, capture::HandOverNote& note, const std::filesystem::path& notePath,
                               EmptyFile empty, const std::function<void(const std::string& error)>& noteFailed,
                               const std::function<void()>& written);

} // namespace qz::parsers
