#pragma once
// The save of a settings form, without the screen: the form's checks in order (the first failure
// stops, naming its message and the box to focus), the question, then every key of the form in one
// write of the settings file, after which the held settings take the values as the file now holds
// them. A failed check, a cancel or a failed write leaves file and held settings as they were.
//
// Choice lists: a ChoiceList maps the value a key stores to the entry a list shows and back; a list
// with no entry chosen keeps the stored value.
#include "base/foundation/NtIni.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz { class Settings; }

namespace qz::settings {

enum class SaveResult { Saved, CheckFailed, Cancelled, WriteFailed };

// A check that failed: the text to show and the name of the box that gets the focus ("" none).
struct CheckFailure {
    std::string message;
    std::string field;
};
// One check of a save; nothing when it passes.
using FormCheck = std::function<std::optional<CheckFailure>()>;

struct SaveOutcome {
    SaveResult result = SaveResult::Saved;
    std::string message;   // check or write failure
    std::string field;     // the box of a failed check
};

// Writes every entry in one replacement of the settings file; then `settings` holds each written
// key as the file holds it (trimmed, cut to the file's value length). False with `message` set
// when the file could not be written: file and `settings` are then unchanged.
bool WriteAndHold(qz::Settings& settings, const std::vector<NtIni::Entry>& entries, std::string& message);

// The whole save: `checks` in order, `confirm` (false cancels; none asks nothing), then
// `entries()` (called only once the checks passed) through WriteAndHold.
SaveOutcome SaveSequence(qz::Settings& settings, const std::vector<FormCheck>& checks,
                         const std::function<bool()>& confirm,
                         const std::function<std::vector<NtIni::Entry>()>& entries);

// The entries of a choice list: what each shows and the value its key stores.
class ChoiceList {
public:
    struct Choice {
        std::string value;
        std::string text;
    };
    ChoiceList() = default;
    explicit ChoiceList(std::vector<Choice> choices) : choices_(std::move(choices)) {}
    // Entries whose text is their value.
    static ChoiceList Of(std::vector<std::string> values);

    const std::vector<Choice>& choices() const { return choices_; }
    // The entry that shows `stored`, -1 when none does.
    int IndexOf(std::string_view stored) const;
    // The value to store for the entry `index`; `stored` when no entry is chosen (index out of range).
    std::string ValueAt(int index, std::string_view stored) const;

private:
    std::vector<Choice> choices_;
};

} // namespace qz::settings
