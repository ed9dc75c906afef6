/*
 * Picks a capture program from a slot's codes, turns the choice into a path and flattens the
 * slot's fields into process arguments, keeping no state between calls.
 */
#include "main/mainwindow/CaptureCommand.h"

#include "main/settings/SlotRules.h"

namespace qz::mainwindow {

CaptureProgram ChooseCaptureProgram(std::string_view mcd, std::string_view orderXs, std::string_view hospCd)
{
    // The first match wins: a code that both slot rules accept gets Ostrel3, and 0260 at 2898 gets
    // its own program only when neither rule claims it.
    if (mcd == "9998") return CaptureProgram::None;
    if (qz::settings::NetworkSlot(mcd)) return CaptureProgram::Ostrel3;
    if (qz::settings::BidirectionalSlot(mcd, orderXs)) return CaptureProgram::Ostrel2;
    if (mcd == "0260" && hospCd == "2898") return CaptureProgram::Ostrel2898;
    return CaptureProgram::Ostrel;
}

std::filesystem::path CaptureProgramPath(CaptureProgram program, const std::filesystem::path& binFolder)
{
    switch (program) {
    case CaptureProgram::Ostrel: return binFolder / "Ostrel";
    case CaptureProgram::Ostrel2: return binFolder / "Ostrel2";
    case CaptureProgram::Ostrel3: return binFolder / "Ostrel3";
    case CaptureProgram::Ostrel2898: return binFolder / "2898" / "Ostrel";
    case CaptureProgram::None: break;
    }
    return {};
}

std::vector<std::string> CaptureArguments(const CaptureFields& f)
{
    return {f.mcd, f.display, std::to_string(f.slot), f.baseFolder, f.patientId, f.oneEar ? "1" : "0", f.entryKey};
}

} // namespace qz::mainwindow
