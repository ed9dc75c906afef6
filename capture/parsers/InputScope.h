#pragma once
// What a run knows of the input at hand, apart from what the caller is told of the whole run: the
// result lines the run had written when the input began, and whether something the input gave
// could not be kept. The folder-import cycle opens one for each input it deals with and asks it
// whether that input failed or wrote results; a unit of a routine that is judged on its own (one
// half of an import) opens one around itself. The parsers mark a failure through the run
// (ParseRun::Fail), which marks the scope open then.
//
// A scope lies within the one open when it began (the input of an outer cycle, the half an inner
// cycle reads for): what fails in it fails there as well, so an outer input is never taken as
// whole when one of the inputs read for it was not.
//   const InputScope scope(run.InputSlot(), run.Report().resultLines);
//   ... read the input ...
//   if (scope.Failed()) ... // keep the input for a later tick
namespace qz::parsers {

class InputScope {
public:
    // Where a run keeps the scope of its input at hand (null outside any).
    using Slot = InputScope*;

    // Opens the scope in `slot` until it is destroyed; the one open there before holds it.
    InputScope(Slot& slot, int resultsBefore) noexcept : slot_(slot), outer_(slot), resultsBefore_(resultsBefore)
    {
        slot_ = this;
    }
    // The one open before is the input at hand again.
    ~InputScope() { slot_ = outer_; }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;

    // Something the input gave could not be kept (a result file, a side file, an attachment): the
    // input failed, and with it every input it lies within.
    void MarkFailed() noexcept;
    // Its results could not be kept (written or handed over): it failed as above, and no one is to
    // take them as received.
    void MarkNotKept() noexcept;

    bool Failed() const noexcept { return failed_; }
    bool NotKept() const noexcept { return notKept_; }
    // Whether result lines were written since the input began, the run's count being `resultLines`.
    bool WroteResults(int resultLines) const noexcept { return resultLines != resultsBefore_; }

private:
    Slot& slot_;
    InputScope* outer_;
    int resultsBefore_;
    bool failed_ = false;
    bool notKept_ = false;
};

inline void InputScope::MarkFailed() noexcept
{
    for (InputScope* scope = this; scope; scope = scope->outer_)
        scope->failed_ = true;
}

inline void InputScope::MarkNotKept() noexcept
{
    for (InputScope* scope = this; scope; scope = scope->outer_)
        scope->failed_ = scope->notKept_ = true;
}

} // namespace qz::parsers
