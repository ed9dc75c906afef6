#include "capture/parsers/NotedHandOver.h"

#include <system_error>
#include <utility>
#include <vector>

namespace qz::parsers {

namespace fs = std::filesystem;

NotedOutcome HandOverUnderNote(ParseRun& run, capture::HandOverNote& note, const fs::path& notePath, EmptyFile empty,
                               const std::function<void(const std::string& error)>& noteFailed,
                               const std::function<void()>& written)
{
    // The names go into the note itself: a large input has many, and no second list of them is kept.
    bool anyPending = false;
    for (std::string& workName : run.PendingWorkNames()) {
        anyPending = true;
        if (!workName.empty())
            note.work.push_back(std::move(workName));
    }
    if (!anyPending)
        return NotedOutcome::NothingPending;
    std::string error;
    if (!capture::WriteHandOverNote(notePath, note, &error)) {
        noteFailed(error);
        run.DiscardFiles();
        return NotedOutcome::NotOver;
    }
    std::vector<std::string>().swap(note.work); // the note on disk names them; the list comes again
    bool noted = false;
    run.HandOver(empty, [&](std::vector<std::string>& work) {
        note.work.swap(work);
        note.written = true;
        noted = capture::WriteHandOverNote(notePath, note, &error);
        note.work.swap(work);
        if (!noted)
            noteFailed(error);
        else // from here a restart finishes what is left
            written();
        return noted;
    });
    if (!noted) {
        // Nothing went over: the input gives its files again at a later tick.
        std::error_code ec;
        fs::remove(notePath, ec);
        return NotedOutcome::NotOver;
    }
    return NotedOutcome::Written;
}

} // namespace qz::parsers
