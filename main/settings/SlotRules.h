#pragma once
// Small rules on slot settings shared by the start-up loader, the main window and the
// instrument-slot model.
#include <optional>
#include <string>
#include <string_view>

namespace qz { class Settings; }

namespace qz::settings {

// A slot counts as configured when its code does not sort below "0010" and it is not the untouched
// tenth slot ("0010" named "機器10").
bool IsConfiguredSlot(std::string_view mcd, std::string_view name);

// The slot's instrument is served by the bidirectional capture program, which opens the serial line
// with the slot's line settings as they stand (and refuses values it cannot open the line with).
// `orderXs` is the slot's OrderXS: four codes talk both ways only while their order link is on.
bool BidirectionalSlot(std::string_view mcd, std::string_view orderXs);
// The slot's instrument is served by the network capture program (no serial line).
bool NetworkSlot(std::string_view mcd);

// A setting "taken as a number" (VB CInt): rounded half to even; nullopt when it is no number.
std::optional<long> NumberOf(std::string_view text);

// The installation runs for the J-DOME registry: a slot holds its instrument code "2380".
bool JdomeMode(const qz::Settings& settings);
// The title of the program's message boxes: "J-DOME" for the registry, else "QZ_Varnet".
std::string ProgramTitle(const qz::Settings& settings);

} // namespace qz::settings
