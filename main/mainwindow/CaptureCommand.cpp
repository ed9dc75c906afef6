#include "main/mainwindow/CaptureCommand.h"

#include "main/settings/SlotRules.h"

#include <algorithm>
#include <array>

namespace qz::mainwindow {

namespace {

// Only the network capture program serves 3110 and 3140 as well.
constexpr std::array<std::string_view, 16> kNetworkCodes = {"0521", "1091", "1101", "1762", "2100", "2321",
                                                            "2360", "2450", "2490", "2550", "2590", "2600",
                                                            "2970", "3110", "3130", "3140"};

template <typename List>
bool In(const List& list, std::string_view code)
{
    return std::find(list.begin(), list.end(), code) != list.end();
}

} // namespace

CaptureProgram ChooseCaptureProgram(std::string_view mcd, std::string_view orderXs, std::string_view hospCd)
{
    if (mcd == "9998") return CaptureProgram::None;
    if (In(kNetworkCodes, mcd)) return CaptureProgram::Ostrel3;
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
