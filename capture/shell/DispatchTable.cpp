#include "capture/shell/DispatchTable.h"

#include <map>
#include <string>
#include <vector>

namespace qz::shell {
namespace {

struct StageRow {
    StageSpec plan;
    std::vector<std::string_view> codes;
};

StageSpec Spec(Stage stage, int last = 0, int switchAfter = -1, EndIndex end = EndIndex::None)
{
    StageSpec s;
    s.stage = stage;
    s.last = last;
    s.switchAfter = switchAfter;
    s.endIndex = end;
    return s;
}
StageSpec Fixed(int last) { return Spec(Stage::FixedRecords, last); }
StageSpec Routine(std::string_view name, bool reopen = false)
{
    StageSpec s = Spec(Stage::Routine);
    s.routine = name;
    s.reopenOnPortLost = reopen;
    return s;
}
StageSpec Standard(std::string_view name, std::string_view a, std::string_view b, std::string_view c)
{
    StageSpec s = Spec(Stage::Routine);
    s.routine = name;
    s.args = {a, b, c};
    return s;
}

const std::vector<StageRow>& StageRows()
{
    static const std::vector<StageRow> rows = {
        {Spec(Stage::NoReception), {"0380", "0430", "0920", "0990"}},
        {Fixed(1), {"0210", "0220", "0560", "0585", "1551"}},
        {Fixed(2), {"0580", "0730", "0800", "1260"}},
        {Fixed(3), {"0200"}},
        {Spec(Stage::OneOrBothEars, 1), {"0390", "0950", "0955", "1310"}},
        {Spec(Stage::UntilCom, 3, 2), {"0110", "0330"}},
        {Spec(Stage::UntilCom, 100, 2, EndIndex::Code0850), {"0850"}},
        {Spec(Stage::UntilCom, 2, 1, EndIndex::Code1940), {"1940"}},
        {Spec(Stage::UntilHash2, 1, -1, EndIndex::Code0870), {"0870", "0900", "1300"}},
        {Spec(Stage::Blocks0290), {"0290"}},
        {Spec(Stage::Joined0370), {"0370"}},
        {Routine("Jyusin0260"), {"0260"}},
        {Routine("Jyusin0670"), {"0670"}},
        {Routine("Jyusin0700"), {"0700"}},
        {Routine("Jyusin0980"), {"0980", "1120", "2010"}},
        {Routine("Jyusin1180"), {"1180"}},
        {Routine("Jyusin1190"), {"1190"}},
        {Routine("Jyusin1200"), {"1200"}},
        {Routine("Jyusin0070"), {"0070", "1670"}},
        {Routine("Jyusin0150"), {"0150"}},
        {Routine("Jyusin0160"), {"0160"}},
        {Routine("Jyusin0230"), {"0230"}},
        {Routine("Jyusin0310"), {"0310"}},
        {Routine("Jyusin0320"), {"0320"}},
        {Routine("Jyusin0410"), {"0410", "0550"}},
        {Routine("Jyusin0601"), {"0601"}},
        {Routine("Jyusin0720"), {"0720"}},
        {Routine("Jyusin0740"), {"0740"}},
        {Routine("Jyusin0860"), {"0860"}},
        {Routine("Jyusin1070"), {"1070"}},
        {Routine("Jyusin1090"), {"1090"}},
        {Routine("Jyusin1150"), {"1150", "3120"}},
        {Routine("Jyusin1160"), {"1160", "1480"}},
        {Routine("Jyusin1210"), {"1210"}},
        {Routine("Jyusin1220"), {"1220", "1280", "3040"}},
        {Routine("Jyusin1240"), {"1240"}},
        {Routine("Jyusin1270"), {"1270"}},
        {Routine("Jyusin1330", true), {"1330"}},
        {Routine("Jyusin1330"), {"2900"}},
        {Routine("Jyusin1350"), {"1350"}},
        {Routine("Jyusin1370"), {"1370"}},
        {Routine("Jyusin1380"), {"1380"}},
        {Routine("Jyusin1430"), {"1430", "2090"}},
        {Routine("Jyusin1440"), {"1440"}},
        {Routine("Jyusin1530"), {"1530"}},
        {Routine("Jyusin1540"), {"1540", "1541"}},
        {Routine("Jyusin1560"), {"1560"}},
        {Routine("Jyusin1580"), {"1580", "1690"}},
        {Routine("Jyusin1620"), {"1620"}},
        {Routine("Jyusin1680"), {"1680"}},
        {Routine("Jyusin1730"), {"1730"}},
        {Routine("Jyusin1780", true), {"1780"}},
        {Routine("Jyusin1800"), {"1800", "1930"}},
        {Routine("Jyusin1840"), {"1840", "2040", "2060"}},
        {Routine("Jyusin1890"), {"1890", "2080"}},
        {Routine("Jyusin1900"), {"1900"}},
        {Routine("Jyusin1920"), {"1920"}},
        {Routine("Jyusin1960"), {"1960"}},
        {Routine("Jyusin1980"), {"1980"}},
        {Routine("Jyusin2000"), {"2000"}},
        {Routine("Jyusin2030"), {"2030"}},
        {Routine("Jyusin2220"), {"2220"}},
        {Routine("Jyusin2250"), {"2250"}},
        {Routine("Jyusin2290"), {"2290"}},
        {Routine("Jyusin2320"), {"2320"}},
        {Routine("Jyusin2350"), {"2350"}},
        {Routine("Jyusin2400"), {"2400"}},
        {Routine("Jyusin2410"), {"2410"}},
        {Routine("Jyusin2430"), {"2430"}},
        {Routine("Jyusin2440"), {"2440"}},
        {Routine("Jyusin2460"), {"2460"}},
        {Routine("Jyusin2500"), {"2500"}},
        {Routine("Jyusin2510"), {"2510"}},
        {Routine("Jyusin2570"), {"2570"}},
        {Routine("Jyusin2580"), {"2580", "2590", "2850"}},
        {Routine("Jyusin2680"), {"2680"}},
        {Standard("JyusinStandard", "1", "CRLF", "0"), {"1610", "2730", "2880", "3150", "3170"}},
        {Standard("JyusinStandard", "1", "CRLF", "1"), {"1695"}},
        {Standard("JyusinStandard", "2", "CRLF", "0"), {"2910"}},
        {Standard("JyusinStandard", "1", "ETX", "0"), {"2810"}},
        {Standard("JyusinStandard", "1", "CR", "0"), {"2870"}},
        {Standard("JyusinStandard", "1", "GS", "0"), {"3070"}},
        {Standard("Jyusin3000", "1", "CRLF", "0"), {"3000"}},
    };
    return rows;
}

const std::map<std::string_view, Check>& Checks()
{
    static const std::map<std::string_view, Check> checks = {
        {"0140", Check::Nines},       {"0420", Check::Nines},       {"0090", Check::ShortRecord},
        {"0120", Check::ShortRecord}, {"2130", Check::ShortRecord}, {"2150", Check::ShortRecord},
        {"1110", Check::PortLost},    {"1400", Check::Join1400},    {"2760", Check::Reply2760},
        {"2960", Check::Skip2960},    {"3100", Check::Skip2960},
    };
    return checks;
}

// Codes whose branch runs one parser, by code.
const std::map<std::string_view, std::string_view>& Parsers()
{
    static const std::map<std::string_view, std::string_view> parsers = {
        {"0010", "AA97BEdit"}, {"0020", "MEK6400Edit"}, {"0021", "MEK6400CHMEdit"}, {"0040", "Poch100iEdit"},
        {"0090", "TM2655Edit"}, {"0100", "COAG2Edit"}, {"0120", "ClinitekStatusEdit"}, {"0130", "GA1151Edit"},
        {"0140", "HLC723G7Edit"}, {"0150", "SP350Edit"}, {"0160", "FDC3030Edit"}, {"0170", "MEK7222CRPEdit"},
        {"0171", "MEK7222CHMEdit"}, {"0180", "FDC3500Edit"}, {"0190", "PCE210Edit"}, {"0200", "LC550Edit"},
        {"0210", "LC178CRPEdit"}, {"0211", "LC178CRPEdit"}, {"0220", "FL278CRPEdit"}, {"0221", "FL278CRPEdit"},
        {"0230", "HI101Edit"}, {"0240", "AA79Edit"}, {"0250", "VisualReaderEdit"}, {"0260", "HI801Edit"},
        {"0270", "CGO2Edit"}, {"0280", "MEK6318Edit"}, {"0281", "MEK6318CHMEdit"}, {"0290", "SpotReaderEdit"},
        {"0300", "AD6208BEdit"}, {"0310", "SP310Edit"}, {"0320", "Clinitek500Edit"}, {"0340", "FL250CBCEdit"},
        {"0350", "LT128Edit"}, {"0390", "RS22Edit"}, {"0400", "SP350Edit"}, {"0410", "DCA2000Edit"},
        {"0420", "HLC723G8Edit"}, {"0440", "KensaDataEdit0440"}, {"0480", "KensaDataEdit0440"},
        {"0490", "MEK6308CRPEdit"}, {"0491", "MEK6308CHMEdit"}, {"0500", "S40Edit"}, {"0520", "LC660Edit"},
        {"0530", "KX21Edit"}, {"0540", "DCS600Edit"}, {"0550", "DCAVantageEdit"}, {"0560", "CT90AEdit"},
        {"0565", "CT90AMode5Edit"}, {"0600", "Pentra60Edit"}, {"0601", "Pentra60ABXEdit"}, {"0610", "AD6228PEdit"},
        {"0620", "WB510Edit"}, {"0630", "KR8800Edit"}, {"0640", "CRP2100Edit"}, {"0650", "BloodGas348Edit"},
        {"0660", "SE1520Edit"}, {"0670", "SP4430Edit"}, {"0690", "BenusAlphaEdit"}, {"0700", "SD9810Edit"},
        {"0710", "SI3511Edit"}, {"0720", "HI105Edit"}, {"0740", "HA8160Edit"}, {"0750", "DCS600EXVEdit"},
        {"0760", "FDC3500Edit"}, {"0810", "LC667CRPEdit"}, {"0830", "GASTATMiniEdit"}, {"0840", "QuickEyeEdit"},
        {"0850", "PU4010Edit"}, {"0860", "OPTICCAEdit"}, {"0870", "GA1160Edit"}, {"0880", "VetScanEdit"},
        {"0890", "Tonoref2Edit"}, {"0900", "GA1160Edit"}, {"0930", "GA08Edit"}, {"0940", "GA08Edit"},
        {"0950", "RS22Edit"}, {"0955", "RS22Edit"}, {"0960", "RS22Edit"}, {"0970", "MC190Edit"},
        {"0980", "HA8180Edit"}, {"1050", "FDC3500Edit"}, {"1070", "UF1000iEdit"}, {"1090", "AE4020Edit"},
        {"1100", "LT130Edit"}, {"1110", "GASTATNaviEdit"}, {"1120", "HA8180Edit"}, {"1150", "SP370Edit"},
        {"1160", "AIA900Edit"}, {"1170", "MEK6400Edit"}, {"1171", "MEK6400CHMEdit"}, {"1180", "SL4720Edit"},
        {"1190", "XS800iEdit"}, {"1200", "IRMAEdit"}, {"1210", "AX4280Edit"}, {"1220", "BanalystEdit"},
        {"1230", "MEK6450Edit"}, {"1231", "MEK6450CHMEdit"}, {"1240", "ABL800Edit"}, {"1250", "AA77AEdit"},
        {"1260", "XP300Edit"}, {"1270", "DimensionEdit"}, {"1280", "BanalystEdit"}, {"1290", "MEK7300Edit"},
        {"1291", "MEK7300CHMEdit"}, {"1292", "MEK7300CHM_2Edit"}, {"1300", "GA1160Edit"}, {"1320", "MEK6400Edit"},
        {"1321", "MEK6400CHMEdit"}, {"1330", "PiccoloXpressEdit"}, {"1350", "Hitachi7020Edit"},
        {"1360", "LC687CRPEdit"}, {"1370", "CHM4100Edit"}, {"1371", "CHM4100_2Edit"}, {"1380", "TBA25FREdit"},
        {"1390", "RapidPiaEdit"}, {"1400", "VetScanEdit"}, {"1420", "POConeEdit"}, {"1430", "DC320Edit"},
        {"1440", "PentraMSCRPEdit"}, {"1460", "SB1420Edit"}, {"1470", "QuickEye8Edit"}, {"1480", "AIA900Edit"},
        {"1500", "TBF210Edit"}, {"1510", "MC980AEdit"}, {"1530", "ACTEdit"}, {"1540", "A1ciGearEdit"},
        {"1541", "A1ciGearEdit"}, {"1550", "HemochronEdit"}, {"1551", "Hemochron_2Edit"}, {"1560", "AD6351Edit"},
        {"1580", "HLC723GXEdit"}, {"1590", "NX500Edit"}, {"1600", "CG02NEdit"}, {"1610", "BITROS3600Edit"},
        {"1620", "BiOLiS24iEdit"}, {"1640", "CT1Edit"}, {"1690", "HLC723G11Edit"}, {"1695", "HLC723G11RPEdit"},
        {"1700", "MEK6358Edit"}, {"1710", "BC108Edit"}, {"1720", "Discom21Edit"}, {"1730", "CobasE411Edit"},
        {"1745", "AntsenseDuoEdit"}, {"1750", "MC980AEdit"}, {"1760", "LC767CRPEdit"}, {"1761", "LC767CRP_2Edit"},
        {"1770", "GASTAT1800Edit"}, {"1780", "PiccoloClassicEdit"}, {"1800", "AD6209Edit"}, {"1810", "LM500Edit"},
        {"1830", "K4500Edit"}, {"1840", "US2200Edit"}, {"1870", "AA58Edit"}, {"1880", "VisualReader2Edit"},
        {"1890", "RC20Edit"}, {"1900", "XN350Edit"}, {"1920", "AOS100EEdit"}, {"1930", "AD6209Edit"},
        {"1940", "PA4140Edit"}, {"1950", "BITROS350Edit"}, {"1960", "BITROSECiQEdit"}, {"1970", "SB1430Edit"},
        {"1980", "SecaEdit"}, {"2000", "DiaPack2000Edit"}, {"2010", "HA8180Edit"}, {"2020", "HBP9020Edit"},
        {"2030", "TriageEdit"}, {"2040", "US2200Edit"}, {"2050", "GA09Edit"}, {"2060", "OCSensorNeoEdit"},
        {"2070", "MEK7300Edit"}, {"2071", "MEK7300CHMEdit"}, {"2072", "MEK7300CHM_2Edit"}, {"2080", "HA8410Edit"},
        {"2090", "DC430Edit"}, {"2110", "BenusEvoEdit"}, {"2130", "MPV5500Edit"}, {"2150", "TM2657Edit"},
        {"2180", "DCS900FXEdit"}, {"2220", "FRENDEdit"}, {"2250", "HI302Edit"}, {"2290", "US1200Edit"},
        {"2320", "AQT90Edit"}, {"2330", "ALPHYSAEdit"}, {"2350", "ISTATEdit"}, {"2400", "AD6350Edit"},
        {"2410", "SF5510Edit"}, {"2420", "AA75Edit"}, {"2430", "ADVIA560Edit"}, {"2440", "FM600Edit"},
        {"2460", "SD4810Edit"}, {"2480", "BF220Edit"}, {"2500", "DCV2006Edit"}, {"2510", "ABL5Edit"},
        {"2520", "DC217AEdit"}, {"2540", "NV350Edit"}, {"2560", "STAX3Edit"}, {"2570", "PATHFASTEdit"},
        {"2580", "MEK1303Edit"}, {"2660", "SmartGeneEdit"}, {"2680", "CholestechLDXEdit"}, {"2730", "OM6060Edit"},
        {"2760", "TBA400FREdit"}, {"2780", "CA600Edit"}, {"2810", "LumipulseEdit"}, {"2830", "TM2571Edit"},
        {"2840", "DC217AEdit"}, {"2850", "MEK1303Edit"}, {"2870", "GASTAT700Edit"}, {"2880", "DxH500Edit"},
        {"2900", "EurolyserCubeEdit"}, {"2910", "TheLab001Edit"}, {"2930", "RapidTesterEdit"},
        {"2940", "ImmunoReaderEdit"}, {"2950", "ImmunoReaderEdit"}, {"2960", "ImmunoReader2Edit"},
        {"3000", "LABOSPECT003Edit"}, {"3010", "BD715AEdit"}, {"3030", "FCP8000Edit"}, {"3040", "BanalystEdit"},
        {"3050", "NV300Edit"}, {"3070", "SV5020Edit"}, {"3090", "ImmunoReaderEdit"}, {"3100", "ImmunoReader2Edit"},
        {"3120", "SP390Edit"}, {"3150", "DropScreenEdit"},
    };
    return parsers;
}

const std::map<std::string_view, ParserChoice>& Choices()
{
    static const std::map<std::string_view, ParserChoice> choices = {
        {"0070", ParserChoice::ByMark0070}, {"1670", ParserChoice::ByMark1670}, {"1680", ParserChoice::ByMark1680},
        {"1310", ParserChoice::ByEar1310},  {"0910", ParserChoice::Prepared0910}, {"0911", ParserChoice::Prepared0911},
        {"0030", ParserChoice::NoParser},   {"0050", ParserChoice::NoParser},   {"0060", ParserChoice::NoParser},
        {"0080", ParserChoice::NoParser},   {"0110", ParserChoice::NoParser},   {"0330", ParserChoice::NoParser},
        {"0360", ParserChoice::NoParser},   {"0370", ParserChoice::NoParser},   {"0380", ParserChoice::NoParser},
        {"0430", ParserChoice::NoParser},   {"0450", ParserChoice::NoParser},   {"0460", ParserChoice::NoParser},
        {"0470", ParserChoice::NoParser},   {"0510", ParserChoice::NoParser},   {"0580", ParserChoice::NoParser},
        {"0585", ParserChoice::NoParser},   {"0590", ParserChoice::NoParser},   {"0680", ParserChoice::NoParser},
        {"0730", ParserChoice::NoParser},   {"0770", ParserChoice::NoParser},   {"0780", ParserChoice::NoParser},
        {"0790", ParserChoice::NoParser},   {"0800", ParserChoice::NoParser},   {"0820", ParserChoice::NoParser},
        {"0920", ParserChoice::NoParser},   {"0990", ParserChoice::NoParser},   {"1060", ParserChoice::NoParser},
        {"2590", ParserChoice::NoParser},
    };
    return choices;
}

// The whole table, built once from the stage, check and parser columns.
const std::map<std::string_view, DispatchEntry>& Table()
{
    static const std::map<std::string_view, DispatchEntry> table = [] {
        std::map<std::string_view, DispatchEntry> t;
        auto add = [&](std::string_view code) -> DispatchEntry& {
            auto& e = t[code];
            e.code = code;
            e.stage = StageOf(code);
            if (auto c = Checks().find(code); c != Checks().end()) e.check = c->second;
            return e;
        };
        for (const auto& [code, parser] : Parsers()) {
            auto& e = add(code);
            e.choice = ParserChoice::Named;
            e.parser = parser;
        }
        for (const auto& [code, choice] : Choices()) add(code).choice = choice;
        return t;
    }();
    return table;
}

} // namespace

StageSpec StageOf(std::string_view mcd)
{
    for (const auto& row : StageRows())
        for (auto c : row.codes)
            if (c == mcd) return row.plan;
    return StageSpec{};
}

const DispatchEntry* FindDispatch(std::string_view mcd)
{
    const auto& t = Table();
    auto it = t.find(mcd);
    return it == t.end() ? nullptr : &it->second;
}

MarkParsers MarkParsersOf(ParserChoice c)
{
    switch (c) {
    case ParserChoice::ByMark0070: return {"RS33_2Edit", "RS33Edit", "RS33MEdit"};
    case ParserChoice::ByMark1670: return {"RSM1_2Edit", "RSM1Edit", "RSM1MEdit"};
    case ParserChoice::ByMark1680: return {"AAM1Edit", "AAM1_2Edit", ""};
    case ParserChoice::ByEar1310: return {"RS41_2Edit", "RS41Edit", ""};
    case ParserChoice::Prepared0910: return {"RM805Edit", "", ""};
    case ParserChoice::Prepared0911: return {"RM805_2Edit", "", ""};
    default: return {};
    }
}

} // namespace qz::shell
