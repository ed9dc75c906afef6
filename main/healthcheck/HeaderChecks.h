#pragma once
// The store checks of the health-check forms' header and patient fields, as rows. A form lists its
// checks in order (k9080HeaderChecks, k9060HeaderChecks, k9050HeaderChecks), hands the texts of
// its fields by control name and, on the first failure, shows its message with the critical icon
// and then selects the whole text of `focus` and gives it the focus (an empty `focus` leaves the
// focus where it is). Nothing may be written while a check fails.
//
//   auto failed = RunHeaderChecks(k9080HeaderChecks, [&](std::string_view name) { return textOf(name); });
//   if (failed) { showCritical(failed->message); focusAndSelect(failed->focus); return; }
//
// An option group's text is its chosen index as text ("1", "2"), or "" when none is chosen.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qz::healthcheck {

enum class CheckKind {
    Blank,        // empty after removing ASCII blanks at both ends (an ideographic space is text)
    DoubleByte,   // holds a character of two CP932 bytes
    NotChosen,    // an option group without a chosen member (focus stays)
    NotEightLong, // not exactly 8 characters as typed, blanks included
    NoDate,       // characters 1-4, 5-6 and 7-8 are no calendar date after 1900 (DateCheck)
    NotNumber,    // not a number as a whole (blanks around allowed)
    NoPostcode,   // 4th character not "-" or not 8 characters
    NotInRange,   // a number below 0 or not below `below` (run after NotNumber)
};

struct HeaderCheck {
    CheckKind kind;
    std::string_view field;    // control name the text is asked for
    std::string_view message;
    bool onlyWhenFilled = false;  // skipped while the field is blank
    double below = 0;             // NotInRange: the first number refused
    int tab = -1;                 // tab page to make active on failure (-1: none)
};

struct CheckFailure {
    std::string message;
    std::string focus;  // control to select and focus; "" keeps the focus
    int tab = -1;       // tab page to make active (-1: leave the tabs as they are)
};

using FieldText = std::function<std::string(std::string_view field)>;

// The first failing check, or nullopt when all pass.
std::optional<CheckFailure> RunHeaderChecks(std::span<const HeaderCheck> checks, const FieldText& text);

// ASCII blanks only: "　" (U+3000) is not blank.
bool BlankText(std::string_view text);

extern const std::span<const HeaderCheck> k9080HeaderChecks;
extern const std::span<const HeaderCheck> k9060HeaderChecks;
// The first eleven checks of 9060: ID, names, half-width kana, sex, birth and examination date.
extern const std::span<const HeaderCheck> k9050HeaderChecks;

} // namespace qz::healthcheck
