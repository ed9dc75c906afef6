#include "capture/common/FloodBudget.h"

#include <algorithm>

namespace qz::capture {

FloodBudget::Counts& FloodBudget::Hour(const Key& key, std::vector<Write>& turned)
{
    Counts& c = slots_[key.slot];
    if (c.hour != key.hour) {
        // The lines held at the turn of the hour may be a reception's still in progress: they are
        // written now, in their order and before any line of the new hour, as the last hour's
        // tail (at most kHeldLines), and the new hour counts from nothing.
        turned.assign(std::make_move_iterator(c.held.begin()), std::make_move_iterator(c.held.end()));
        c = Counts{};
        c.hour = key.hour;
    }
    return c;
}

FloodBudget::Take FloodBudget::Refused(bool& said)
{
    if (said) return Take::No;
    said = true;
    return Take::NoFirst;
}

FloodBudget::Answer FloodBudget::Raw(const Key& key, std::uintmax_t bytes, bool newCopy)
{
    Answer a;
    std::lock_guard lock(mutex_);
    Counts& c = Hour(key, a.held);
    // A copy is refused only once the hour's bytes are spent, never for its own size: a real
    // message (an image in it) may be larger than the whole bound, and its copy is kept.
    if (c.rawBytes >= bounds.rawBytes || (newCopy && c.rawCopies >= bounds.rawCopies)) {
        a.take = Refused(c.rawSaid);
        return a;
    }
    c.rawBytes += bytes;
    c.rawCopies += newCopy ? 1 : 0;
    return a;
}

FloodBudget::Answer FloodBudget::ErrorFile(const Key& key)
{
    Answer a;
    std::lock_guard lock(mutex_);
    Counts& c = Hour(key, a.held);
    if (c.errorFiles >= bounds.errorFiles)
        a.take = Refused(c.errorsSaid);
    else
        ++c.errorFiles;
    return a;
}

FloodBudget::Answer FloodBudget::Line(const Key& key, Write write)
{
    Answer a;
    std::lock_guard lock(mutex_);
    Counts& c = Hour(key, a.held);
    if (c.lines < bounds.lines) {
        ++c.lines;
        ++c.sinceResult;
        return a;
    }
    if (c.passes > 0) {
        --c.passes;
        return a;
    }
    c.held.push_back(std::move(write));
    if (c.held.size() > kHeldLines) c.held.pop_front();
    a.take = Refused(c.linesSaid);
    return a;
}

std::vector<FloodBudget::Write> FloodBudget::Delivered(const Key& key)
{
    std::vector<Write> held;
    std::lock_guard lock(mutex_);
    Counts& c = Hour(key, held);
    // The reception's own lines do not spend the bound; a reception of several samples (whose
    // files go over one by one at its end) takes off as many lines as it gave results.
    const bool spent = c.lines >= bounds.lines;
    const int refund = std::min(c.sinceResult, kLinesPerResult);
    c.lines -= refund;
    c.sinceResult -= refund;
    if (!spent) return held;
    // Past the bound each result also earns its closing lines: a reception of many samples that
    // says them only at its end keeps them all.
    c.passes += kLinesAfterResult;
    held.insert(held.end(), std::make_move_iterator(c.held.begin()), std::make_move_iterator(c.held.end()));
    c.held.clear();
    return held;
}

} // namespace qz::capture
