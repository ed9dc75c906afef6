#include "capture/common/FloodBudget.h"

#include <algorithm>

namespace qz::capture {

void FloodBudget::Hour(const std::string& hour)
{
    if (hour == hour_) return;
    hour_ = hour;
    rawBytes_ = 0;
    rawCopies_ = lines_ = errorFiles_ = sinceResult_ = 0;
    rawSaid_ = linesSaid_ = errorsSaid_ = false;
    held_.clear();
    passes_ = 0;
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
    Hour(hour);
    // A copy is refused only once the hour's bytes are spent, never for its own size: a real
    // message (an image in it) may be larger than the whole bound, and its copy is kept.
    if (rawBytes_ >= bounds.rawBytes || (newCopy && rawCopies_ >= bounds.rawCopies)) return Refused(rawSaid_);
    rawBytes_ += bytes;
    rawCopies_ += newCopy ? 1 : 0;
    return Take::Yes;
}

FloodBudget::Take FloodBudget::ErrorFile(const std::string& hour)
{
    std::lock_guard lock(mutex_);
    Hour(hour);
    if (errorFiles_ >= bounds.errorFiles) return Refused(errorsSaid_);
    ++errorFiles_;
    return Take::Yes;
}

FloodBudget::Take FloodBudget::Line(const std::string& hour, Write write)
{
    std::lock_guard lock(mutex_);
    Hour(hour);
    if (lines_ < bounds.lines) {
        ++lines_;
        ++sinceResult_;
        return Take::Yes;
    }
    if (passes_ > 0) {
        --passes_;
        return Take::Yes;
    }
    held_.push_back(std::move(write));
    if (held_.size() > kHeldLines) held_.pop_front();
    return Refused(linesSaid_);
}

std::vector<FloodBudget::Write> FloodBudget::Delivered(const std::string& hour)
{
    std::lock_guard lock(mutex_);
    Hour(hour);
    // The reception's own lines do not spend the bound; a reception of several samples (whose
    // files go over one by one at its end) takes off as many lines as it gave results.
    const bool spent = lines_ >= bounds.lines;
    const int refund = std::min(sinceResult_, kLinesPerResult);
    lines_ -= refund;
    sinceResult_ -= refund;
    if (!spent) return {};
    // Past the bound each result also earns its closing lines: a reception of many samples that
    // says them only at its end keeps them all.
    passes_ += kLinesAfterResult;
    std::vector<Write> held(std::make_move_iterator(held_.begin()), std::make_move_iterator(held_.end()));
    held_.clear();
    return held;
}

} // namespace qz::capture
