#include "capture/common/FloodBudget.h"

#include <algorithm>
#include <string_view>

namespace qz::capture {

FloodBudget::Counts& FloodBudget::Hour(const std::string& hour)
{
    const std::size_t slash = hour.rfind('/');
    const std::string slot = slash == std::string::npos ? std::string() : hour.substr(0, slash);
    Counts& c = slots_[slot];
    const std::string_view now = slash == std::string::npos ? std::string_view(hour) : std::string_view(hour).substr(slash + 1);
    if (c.hour != now) {
        // The lines held at the turn of the hour may be a reception's still in progress: they are
        // written now, in their order and before any line of the new hour, as the last hour's
        // tail (at most kHeldLines), and the new hour counts from nothing.
        std::deque<Write> held = std::move(c.held);
        c = Counts{};
        c.hour = std::string(now);
        for (const Write& write : held)
            if (write) write();
    }
    return c;
}

FloodBudget::Take FloodBudget::Refused(bool& said)
{
    if (said) return Take::No;
    said = true;
    return Take::NoFirst;
}

FloodBudget::Take FloodBudget::Raw(const std::string& hour, std::uintmax_t bytes, bool newCopy)
{
    std::lock_guard lock(mutex_);
    Counts& c = Hour(hour);
    // A copy is refused only once the hour's bytes are spent, never for its own size: a real
    // message (an image in it) may be larger than the whole bound, and its copy is kept.
    if (c.rawBytes >= bounds.rawBytes || (newCopy && c.rawCopies >= bounds.rawCopies)) return Refused(c.rawSaid);
    c.rawBytes += bytes;
    c.rawCopies += newCopy ? 1 : 0;
    return Take::Yes;
}

FloodBudget::Take FloodBudget::ErrorFile(const std::string& hour)
{
    std::lock_guard lock(mutex_);
    Counts& c = Hour(hour);
    if (c.errorFiles >= bounds.errorFiles) return Refused(c.errorsSaid);
    ++c.errorFiles;
    return Take::Yes;
}

FloodBudget::Take FloodBudget::Line(const std::string& hour, Write write)
{
    std::lock_guard lock(mutex_);
    Counts& c = Hour(hour);
    if (c.lines < bounds.lines) {
        ++c.lines;
        ++c.sinceResult;
        return Take::Yes;
    }
    if (c.passes > 0) {
        --c.passes;
        return Take::Yes;
    }
    c.held.push_back(std::move(write));
    if (c.held.size() > kHeldLines) c.held.pop_front();
    return Refused(c.linesSaid);
}

std::vector<FloodBudget::Write> FloodBudget::Delivered(const std::string& hour)
{
    std::lock_guard lock(mutex_);
    Counts& c = Hour(hour);
    // The reception's own lines do not spend the bound; a reception of several samples (whose
    // files go over one by one at its end) takes off as many lines as it gave results.
    const bool spent = c.lines >= bounds.lines;
    const int refund = std::min(c.sinceResult, kLinesPerResult);
    c.lines -= refund;
    c.sinceResult -= refund;
    if (!spent) return {};
    // Past the bound each result also earns its closing lines: a reception of many samples that
    // says them only at its end keeps them all.
    c.passes += kLinesAfterResult;
    std::vector<Write> held(std::make_move_iterator(c.held.begin()), std::make_move_iterator(c.held.end()));
    c.held.clear();
    return held;
}

} // namespace qz::capture
