#pragma once
// Turns instrument slot 1 into the registry's entry slot: the 49 keys of section "MC1" for the
// pseudo-instrument "2380" and "Output" of section "J-Dome", written under one lock in one
// replacement of QZ_Varnet.ini. Keys of MC1 the preset does not name keep their values.
//
// Only an unconfigured slot 1 is preset (IsConfiguredSlot, main/settings/SlotRules.h): a site's
// slot-1 instrument is never replaced. Nothing at start-up calls it; a settings action that offers
// the preset calls it and shows the outcome.
#include "base/foundation/NtIni.h"

#include <vector>

namespace qz::jdome {

enum class SlotPresetResult { Written, SlotInUse, WriteFailed };

// The keys in the order they are written: the 49 of MC1, then J-Dome's Output.
const std::vector<qz::NtIni::Entry>& JdomeSlotPresetEntries();

SlotPresetResult JdomeSlotPreset(const qz::NtIni& ini);

} // namespace qz::jdome
