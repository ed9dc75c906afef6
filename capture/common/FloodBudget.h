#pragma once
// What input that gives no result can make a capture program keep, in total per slot and hour.
//
// The keepers bound a flood of garbage by the second and the minute (one raw copy a second, a few
// lines a minute), yet a flood that never ends would still fill the disk by a few GB a day: raw
// copies, error files, and the lines that a receiver gives once per reception, which every stray
// byte that looks like a start opens anew. This budget holds the hour's total. Each bound is said
// once when it is reached, and the counts start anew with the next hour.
//
// The bounds stand far above what an honest site makes in its busiest hour, and a line is never
// lost with a result: the lines written before a result went over were its reception's, and they
// are taken off the hour's count again (up to kLinesPerResult for each result), so only the lines
// of input that gave no result spend the bound, however many receptions a busy site takes. Once
// the bound is spent, lines are held back (the latest kHeldLines), and a result that goes over
// writes the lines held before it and lets the lines that follow it pass, so a real reception in
// the middle of a flood keeps its lines whole.
//
// The budget never runs a write itself: the writes it lets go (the lines held when a result goes
// over, or at the turn of the hour) are handed back to the caller, to be run outside its lock.
//
// Usage (capture/common/CaptureLog.cpp does this for every program):
//   FloodBudget& b = process.flood;
//   const FloodBudget::Key key{slot, hour};
//   FloodBudget::Answer a = b.Raw(key, bytes.size(), true);
//   for (const auto& held : a.held) held();                               // the last hour's tail
//   if (a.take != FloodBudget::Take::Yes) ...                             // no copy this hour
//   a = b.Line(key, write); run a.held; if (a.take == FloodBudget::Take::Yes) write();  // else held
//   for (const auto& held : b.Delivered(key)) held();                     // a result went over
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qz::capture {

struct FloodBounds {
    // Raw copies of input that could not be used (stray bytes, refused messages, unread blocks).
    // A copy is made while the hour's bytes are not yet spent, whatever its own size.
    std::uintmax_t rawBytes = 16u * 1024 * 1024;
    int rawCopies = 1800;
    // Log lines caused by input that gave no result (the lines of a reception that gave one are
    // taken off the count when it goes over).
    int lines = 20000;
    // "ERROR:" result files (one per refused message). An analyser whose every sample is refused
    // for a reason its format gives (no strips left, an unreadable rack) sends one a sample, as
    // fast as it measures: the bound is the raw copies' rate, one every two seconds.
    int errorFiles = 1800;
};

class FloodBudget {
public:
    enum class Take {
        Yes,      // within the hour's bound
        No,       // the bound is spent
        NoFirst,  // the bound is spent, and this is its first refusal of the hour: say so once
    };

    // Tests set lower bounds; the programs keep these.
    FloodBounds bounds;

    // Whose counts: a slot (what tells it from every other slot, code and data folder the program
    // may count for; a test sample run under another name keeps counts of its own and never
    // restarts the slot's) and its hour. A call of another hour than the slot's last starts its
    // counts anew.
    struct Key {
        std::string slot;
        std::string hour;
    };
    using Write = std::function<void()>;
    // What a call decided, and the writes the caller is to run now, in their order and before
    // anything of its own: the lines still held from the slot's hour before, when this call turned
    // the hour (its tail, at most kHeldLines).
    struct Answer {
        Take take = Take::Yes;
        std::vector<Write> held;
    };

    Answer Raw(const Key& key, std::uintmax_t bytes, bool newCopy);
    Answer ErrorFile(const Key& key);
    // A line caused by input, and how it is written (into whichever log it belongs to): Yes when
    // the caller is to write it now; otherwise `write` is held, with the latest few before it,
    // until a result goes over.
    Answer Line(const Key& key, Write write);
    // A result went over: the lines written since the result before were its reception's and come
    // off the count (up to kLinesPerResult); the writes of the lines held before it (to be run now,
    // in their order, after those of the hour before when this call turned it); and while the
    // bound stays spent, a few more lines pass whatever the count for each result, so that the
    // reception's closing lines are kept.
    std::vector<Write> Delivered(const Key& key);

    // The most lines a result takes off the count, and the most held back while the bound is
    // spent: above what one sample's reception logs with its detail lines (a line a record, a few
    // hundred results).
    static constexpr int kLinesPerResult = 512;
    static constexpr std::size_t kHeldLines = 512;
    // The lines that pass after a result while the bound is spent.
    static constexpr int kLinesAfterResult = 32;

private:
    // The counts of one slot's hour.
    struct Counts {
        std::string hour;
        std::uintmax_t rawBytes = 0;
        int rawCopies = 0, lines = 0, errorFiles = 0;
        int sinceResult = 0;  // of `lines`, those written since the last result went over
        bool rawSaid = false, linesSaid = false, errorsSaid = false;
        std::deque<Write> held;
        int passes = 0;
    };
    // The slot's counts, started anew when its hour is another; the lines held from the hour
    // before go to `turned`, for the caller.
    Counts& Hour(const Key& key, std::vector<Write>& turned);
    static Take Refused(bool& said);

    std::mutex mutex_;
    std::map<std::string, Counts> slots_;
};

} // namespace qz::capture
