#include "capture/shell/StartModes.h"

#include <array>
#include <optional>

#include "base/foundation/Text.h"
#include "capture/parsers/registry/ParserTable.h"

namespace qz::shell {
namespace {

struct Group {
    StartRow row;
    std::vector<std::string_view> codes;
};

StartRow Row(StartMode mode, std::string_view delimiter = "", int reply = -1, bool keep = false, int intervalMs = 0)
{
    StartRow r;
    r.mode = mode;
    r.delimiterCode = delimiter;
    r.replyMode = reply;
    r.keepDelimiter = keep;
    r.defaultIntervalMs = intervalMs;
    return r;
}

const std::vector<Group>& Groups()
{
    static const std::vector<Group> groups = {
        {Row(StartMode::Serial),
         {"0010", "0020", "0021", "0030", "0040", "0050", "0060", "0070", "0080", "0090", "0100", "0110", "0120",
          "0130", "0140", "0170", "0171", "0190", "0200", "0210", "0211", "0220", "0221", "0230", "0240", "0250",
          "0260", "0270", "0280", "0281", "0290", "0300", "0330", "0340", "0350", "0360", "0370", "0380", "0390",
          "0420", "0440", "0450", "0460", "0470", "0480", "0490", "0491", "0500", "0510", "0520", "0530", "0540",
          "0560", "0565", "0580", "0585", "0590", "0600", "0601", "0610", "0620", "0630", "0640", "0660", "0670",
          "0680", "0690", "0710", "0720", "0730", "0740", "0750", "0770", "0780", "0790", "0800", "0810", "0820",
          "0830", "0840", "0850", "0860", "0870", "0880", "0890", "0900", "0910", "0911", "0920", "0930", "0940",
          "0950", "0955", "0960", "0970", "1060", "1070", "1090", "1100", "1110", "1120", "1160", "1170", "1171",
          "1180", "1190", "1200", "1210", "1220", "1230", "1231", "1240", "1250", "1260", "1270", "1280", "1290",
          "1291", "1292", "1300", "1310", "1320", "1321", "1330", "1350", "1360", "1371", "1380", "1390", "1400",
          "1420", "1460", "1480", "1550", "1551", "1580", "1590", "1600", "1640", "1670", "1680", "1690", "1695",
          "1700", "1720", "1730", "1760", "1761", "1770", "1780", "1830", "1840", "1860", "1870", "1880", "1890",
          "1900", "1920", "1940", "1950", "1960", "1970", "2020", "2040", "2060", "2070", "2071", "2072", "2080",
          "2110", "2130", "2150", "2180", "2220", "2250", "2290", "2320", "2330", "2350", "2400", "2410", "2420",
          "2430", "2440", "2480", "2510", "2560", "2570", "2580", "2590", "2660", "2680", "2780", "2810", "2850",
          "2870", "2880", "2900", "2910", "2930", "2940", "2950", "2960", "3000", "3040", "3070", "3090", "3100",
          "3150", "3170"}},
        {Row(StartMode::Serial, "2"),
         {"1370", "1430", "1440", "1470", "1500", "1510", "1530", "1540", "1541", "1560", "1610", "1620", "1710",
          "1745", "1750", "1800", "1930", "1980", "2000", "2090", "2520", "2830", "2840", "3010", "3030"}},
        {Row(StartMode::Serial, "0"), {"2050", "2760"}},
        {Row(StartMode::Serial, "3"), {"0650", "2540", "3050"}},
        {Row(StartMode::Serial, "3", -1, true), {"1810"}},
        {Row(StartMode::Serial, "", 1), {"0150", "0160", "0180", "0310", "0400", "0760", "1050", "1150", "3120"}},
        {Row(StartMode::Serial, "", 2),
         {"0320", "0410", "0430", "0550", "0700", "0980", "0990", "2010", "2030", "2460", "2500", "2730"}},
        {Row(StartMode::Polling, "", -1, false, 10000),
         {"1340", "1410", "1450", "1490", "1570", "1630", "1645", "1721", "1722", "1790", "1820", "1850", "1910",
          "1990", "2120", "2160", "2170", "2210", "2260", "2270", "2280", "2300", "2310", "2340", "2341", "2351",
          "2370", "2470", "2530", "2610", "2630", "2640", "2650", "2670", "2675", "2690", "2700", "2710", "2720",
          "2750", "2770", "2790", "2800", "2820", "3060", "3080", "3160", "9000", "9012", "9014", "9016", "9018",
          "9020", "9030", "9040", "9050", "9070", "9090", "9990"}},
        {Row(StartMode::Polling, "", -1, false, 8000),
         {"1020", "1030", "1040", "1045", "1520", "2190", "2200", "2390", "2740", "2860", "2890", "2920", "2980",
          "3020"}},
        {Row(StartMode::OneShotImport), {"9010", "9011", "9013", "9015", "9017", "9060"}},
        {Row(StartMode::Nothing), {"0570", "1010"}},
        {Row(StartMode::VersionMessage), {"1000", "1080"}},
    };
    return groups;
}

constexpr std::array<std::string_view, 25> kIdleTimerCodes{
    "0601", "1070", "1090", "1150", "1330", "1350", "1430", "1560", "1780", "1800", "1890", "1900", "1920",
    "1930", "1980", "2080", "2090", "2220", "2290", "2400", "2410", "2430", "2500", "2680", "2900"};

} // namespace

StartRow FindStartMode(std::string_view mcd)
{
    for (const auto& g : Groups())
        for (auto c : g.codes)
            if (c == mcd) {
                StartRow row = g.row;
                // The one import is the code's link-folder parser in the parser registry.
                if (row.mode == StartMode::OneShotImport)
                    if (const parsers::ParserEntry* p = parsers::FindParser(mcd)) row.oneShotImporter = p->routine;
                return row;
            }
    return StartRow{};
}

std::vector<std::string_view> StartModeCodes(StartMode mode)
{
    std::vector<std::string_view> out;
    for (const auto& g : Groups())
        if (g.row.mode == mode) out.insert(out.end(), g.codes.begin(), g.codes.end());
    return out;
}

int PollingIntervalMs(std::string_view setting, int defaultMs, int previousMs)
{
    while (!setting.empty() && setting.front() == ' ') setting.remove_prefix(1);
    while (!setting.empty() && setting.back() == ' ') setting.remove_suffix(1);
    if (setting.empty()) return defaultMs;
    // Any number counts, taken as whole seconds (halves to the even one): "1.5" polls every 2 s.
    if (!qz::IsNumeric(setting)) return previousMs;
    const std::optional<int> seconds = qz::RoundToEven(qz::Val(setting));
    if (!seconds || *seconds < 0 || *seconds > 65) return previousMs;
    return *seconds * 1000;
}

std::vector<std::string_view> PollingImporters(std::string_view mcd)
{
    // The code's link-folder parsers in the parser registry, in its order.
    std::vector<std::string_view> out;
    if (FindStartMode(mcd).mode != StartMode::Polling) return out;
    for (const parsers::ParserEntry& p : parsers::ParserEntries())
        if (p.code == mcd && p.input == parsers::ParserInput::LinkFolder) out.push_back(p.routine);
    return out;
}

bool IsIdleTimerCode(std::string_view mcd)
{
    for (auto c : kIdleTimerCodes)
        if (c == mcd) return true;
    return false;
}

} // namespace qz::shell
