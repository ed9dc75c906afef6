#pragma once
// Loads QZ_Varnet.ini into the program's settings: at the first start it writes every default key,
// then reads each section in a fixed order, applying each key's rule for an empty value (kept,
// taken in memory only, or taken and written back). The key tables live in SettingsLoader.cpp.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

#include "main/settings/SlotRules.h"

namespace qz { class Settings; }

namespace qz::mainwindow {

struct LoaderInput {
    // The data folder the start-up prepared; also where the settings file is looked for.
    std::filesystem::path dataFolder;
    // Written as AppUser at the first start.
    std::string userName;
    // Port of slot 1 at the first start: the first serial port of the machine, "1" when none.
    std::function<std::string()> firstSerialPort;
    // The main window's first-start position in pixels (DispX / DispY).
    float windowLeft = 0;
    float windowTop = 0;
};

enum class IdLabel { Unchanged, PatientId, ReceptionNo };

struct LoaderResult {
    bool firstStart = false;
    // The data folder for the rest of the run (AppPath; the prepared folder when AppPath is empty).
    std::filesystem::path appPath;
    // Individual-send buttons: shown by a target section with SendBtn "1", captioned by the last.
    bool sendButtonsShown = false;
    std::string sendButtonsCaption;
    IdLabel idLabel = IdLabel::Unchanged;
    bool hideRegisterCheck = false;
    // False when MCCnt is no number: no slot section was read.
    bool slotsRead = false;
    // Slots 1..10 (index 0 unused): the loader disables the button of a slot that is not configured.
    std::array<bool, 11> slotDisabled{};
    // True when a write to the settings file failed.
    bool writeFailed = false;
    // Settings files that were no settings text, each with the copy kept of it (file, copy).
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> unreadableFiles;
};

// Fills `settings` (values by section and key) and points its INI at the folder of AppPath.
LoaderResult LoadSettings(const LoaderInput& input, qz::Settings& settings);

using qz::settings::IsConfiguredSlot;
using qz::settings::NumberOf;

} // namespace qz::mainwindow
