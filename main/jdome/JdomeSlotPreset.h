#pragma once
// Turns instrument slot 1 into the registry's entry slot: the 49 keys of section "MC1" for the
// pseudo-instrument "2380" and "Output" of section "J-Dome", written under one lock in one
// replacement of QZ_Varnet.ini. Keys of MC1 the preset does not name keep their values.
//
// Only an unconfigured slot 1 is preset (IsConfiguredSlot, main/settings/SlotRules.h): a site's
// slot-1 instrument is never replaced. The main window's start-up calls it through
// JdomeSlotPresetAtStart, before it reads the settings.
#include "base/foundation/NtIni.h"

#include <optional>
#include <vector>

namespace qz::jdome {

enum class SlotPresetResult { Written, SlotInUse, WriteFailed };

// The keys in the order they are written: the 49 of MC1, then J-Dome's Output.
const std::vector<qz::NtIni::Entry>& JdomeSlotPresetEntries();

SlotPresetResult JdomeSlotPreset(const qz::NtIni& ini);

// The start-up's call: a site that switched the J-DOME export on ([J-Dome] Output "1") while no
// slot holds the registry's pseudo-instrument "2380" gets its entry slot. nullopt when nothing was
// due (the export off, or a registry slot already there).
std::optional<SlotPresetResult> JdomeSlotPresetAtStart(const qz::NtIni& ini);

} // namespace qz::jdome
