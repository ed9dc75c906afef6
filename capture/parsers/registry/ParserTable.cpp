/*
 * Binds each instrument code to the routine that reads it, in one constant table that is searched
 * but never changed at run time. FindParser bisects the table to the first row of a code, RowsOf
 * widens that to the code's whole run of adjacent rows, and both FindMember overloads pick one row
 * of that run. RulesOf turns a row into the frame's RoutineRules, and RunParser passes routine and
 * rules to RunRoutine. The lookups share nothing but the table, so they need no set-up and no
 * order of calls. They do rest on the rows being sorted by code, with rows of the same code side
 * by side.
 */
#include "capture/parsers/registry/ParserTable.h"

#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/bone/BoneParsers.h"
#include "capture/parsers/bodycomp/BodyCompParsers.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/hearing/HearingParsers.h"
#include "capture/parsers/glucose/GlucoseParsers.h"
#include "capture/parsers/coagulation/CoagulationParsers.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/folderimport/FolderImportParsers.h"
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/spirometer/SpirometerParsers.h"
#include "capture/parsers/vitals/VitalsParsers.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineParsers.h"

#include <algorithm>

namespace qz::parsers {

namespace {

using namespace hematology;
using namespace spirometer;
using namespace chemistry;
using namespace hearing;
using namespace bodycomp;
using namespace vitals;
using namespace glucose;
using namespace coagulation;
using namespace bloodgas;
using namespace bone;
using namespace eye;
using namespace urine;
using namespace eye;
using namespace rapidtest;
using namespace folderimport;
// These short names fill the last columns of a kParsers row: how the input arrives, what becomes
// of a result file without lines, and the no-data line. The columns are positional and the last
// two may be left out, when ParserEntry's defaults apply: 0010 ends at R and so gets HandOver and
// Unstated. A later column cannot be given without the one before it, which is why 0100 has to
// write Keep in order to state Yes.
constexpr auto R = ParserInput::Records;
// The one input kind that RulesOf turns into readsBlocks = true. Changing a row between this and
// another kind therefore changes the rules its routine runs under, not just a label.
constexpr auto B = ParserInput::BlockFiles;
// For RulesOf this counts the same as R: readsBlocks stays false for both.
constexpr auto F = ParserInput::LinkFolder;
// Equal to ParserEntry's default, so a row that writes Keep and a row that leaves the column out
// get the same rules.empty.
constexpr auto Keep = EmptyFile::HandOver;
constexpr auto Del = EmptyFile::Delete;
// A third value of its own beside Keep and Del, carried by rows such as 1070 and 1330. RulesOf
// hands it on unchanged, so swapping it for Del gives the frame a different rule.
constexpr auto DelAsWritten = EmptyFile::DeleteLoggedAsWritten;
// Leaving this column out means Unstated, which is a separate value and not the same as No: 0150
// states nothing, while 0160 states No.
constexpr auto Yes = NoDataLine::Yes;
constexpr auto No = NoDataLine::No;

// Kept in code order: FindParser searches it by bisection.
constexpr ParserEntry kParsers[] = {
    {"0010", "AA97BEdit", AA97BEdit, R},
    {"0020", "MEK6400Edit", MEK6400Edit, R},
    {"0021", "MEK6400CHMEdit", MEK6400CHMEdit, R},
    {"0040", "Poch100iEdit", Poch100iEdit, R},
    {"0070", "RS33Edit", RS33Edit, R},
    {"0070", "RS33_2Edit", RS33_2Edit, R},
    {"0070", "RS33MEdit", RS33MEdit, R},
    {"0090", "TM2655Edit", TM2655Edit, R},
    {"0100", "COAG2Edit", COAG2Edit, R, Keep, Yes},
    {"0120", "ClinitekStatusEdit", ClinitekStatusEdit, R, Del},
    {"0130", "GA1151Edit", GA1151Edit, R, Keep, Yes},
    {"0140", "HLC723G7Edit", HLC723G7Edit, R, Keep, Yes},
    {"0150", "SP350Edit", SP350Edit, B},
    {"0160", "FDC3030Edit", FDC3030Edit, B, Del, No},
    {"0170", "MEK7222CRPEdit", MEK7222CRPEdit, R},
    {"0171", "MEK7222CHMEdit", MEK7222CHMEdit, R},
    {"0180", "FDC3500Edit", FDC3500Edit, R, Keep, Yes},
    {"0190", "PCE210Edit", PCE210Edit, R},
    {"0200", "LC550Edit", LC550Edit, R},
    {"0210", "LC178CRPEdit", LC178CRPEdit, R},
    {"0211", "LC178CRPEdit", LC178CRPEdit, R},
    {"0220", "FL278CRPEdit", FL278CRPEdit, R},
    {"0221", "FL278CRPEdit", FL278CRPEdit, R},
    {"0230", "HI101Edit", HI101Edit, B},
    {"0240", "AA79Edit", AA79Edit, R},
    {"0250", "VisualReaderEdit", VisualReaderEdit, R, Keep, Yes},
    {"0260", "HI801Edit", HI801Edit, B},
    {"0270", "CGO2Edit", CGO2Edit, R, Keep, Yes},
    {"0280", "MEK6318Edit", MEK6318Edit, R},
    {"0281", "MEK6318CHMEdit", MEK6318CHMEdit, R},
    {"0290", "SpotReaderEdit", SpotReaderEdit, B, Del, No},
    {"0300", "AD6208BEdit", AD6208BEdit, R},
    {"0310", "SP310Edit", SP310Edit, B},
    {"0320", "Clinitek500Edit", Clinitek500Edit, B, Del},
    {"0340", "FL250CBCEdit", FL250CBCEdit, R},
    {"0350", "LT128Edit", LT128Edit, R},
    {"0390", "RS22Edit", RS22Edit, R},
    {"0400", "SP350Edit", SP350Edit, R},
    {"0410", "DCA2000Edit", DCA2000Edit, B, Keep, No},
    {"0420", "HLC723G8Edit", HLC723G8Edit, R, Keep, No},
    {"0440", "KensaDataEdit0440", KensaDataEdit0440, R, Keep, Yes},
    {"0480", "KensaDataEdit0440", KensaDataEdit0440, R, Keep, Yes},
    {"0490", "MEK6308CRPEdit", MEK6308CRPEdit, R},
    {"0491", "MEK6308CHMEdit", MEK6308CHMEdit, R},
    {"0500", "S40Edit", S40Edit, R, Keep, No},
    {"0520", "LC660Edit", LC660Edit, R},
    {"0530", "KX21Edit", KX21Edit, R},
    {"0540", "DCS600Edit", DCS600Edit, R, Keep, Yes},
    {"0550", "DCAVantageEdit", DCAVantageEdit, B, Keep, No},
    {"0560", "CT90AEdit", CT90AEdit, R, Keep, Yes},
    {"0565", "CT90AMode5Edit", CT90AMode5Edit, R, Keep, Yes},
    {"0600", "Pentra60Edit", Pentra60Edit, R},
    {"0601", "Pentra60ABXEdit", Pentra60ABXEdit, R},
    {"0610", "AD6228PEdit", AD6228PEdit, R},
    {"0620", "WB510Edit", WB510Edit, R},
    {"0630", "KR8800Edit", KR8800Edit, R, Keep, Yes},
    {"0640", "CRP2100Edit", CRP2100Edit, R},
    {"0650", "BloodGas348Edit", BloodGas348Edit, R, Del, No},
    {"0660", "SE1520Edit", SE1520Edit, R, Keep, Yes},
    {"0670", "SP4430Edit", SP4430Edit, B, Keep, No},
    {"0690", "BenusAlphaEdit", BenusAlphaEdit, R, Keep, Yes},
    {"0700", "SD9810Edit", SD9810Edit, B, Keep, No},
    {"0710", "SI3511Edit", SI3511Edit, R, Keep, Yes},
    {"0720", "HI105Edit", HI105Edit, B},
    {"0740", "HA8160Edit", HA8160Edit, B, Keep, No},
    {"0750", "DCS600EXVEdit", DCS600EXVEdit, R, Keep, Yes},
    {"0760", "FDC3500Edit", FDC3500Edit, R, Keep, Yes},
    {"0810", "LC667CRPEdit", LC667CRPEdit, R},
    {"0830", "GASTATMiniEdit", GASTATMiniEdit, R, Keep, Yes},
    {"0840", "QuickEyeEdit", QuickEyeEdit, R},
    {"0850", "PU4010Edit", PU4010Edit, R, Keep, Yes},
    {"0860", "OPTICCAEdit", OPTICCAEdit, B, Keep, No},
    {"0870", "GA1160Edit", GA1160Edit, R, Keep, Yes},
    {"0880", "VetScanEdit", VetScanEdit, R, Keep, Yes},
    {"0890", "Tonoref2Edit", Tonoref2Edit, R, Keep, Yes},
    {"0900", "GA1160Edit", GA1160Edit, R, Keep, Yes},
    {"0910", "RM805Edit", RM805Edit, R, Keep, Yes},
    {"0911", "RM805_2Edit", RM805_2Edit, R, Keep, Yes},
    {"0930", "GA08Edit", GA08Edit, R, Keep, Yes},
    {"0940", "GA08Edit", GA08Edit, R, Keep, Yes},
    {"0950", "RS22Edit", RS22Edit, R},
    {"0955", "RS22Edit", RS22Edit, R},
    {"0960", "RS22Edit", RS22Edit, R},
    {"0970", "MC190Edit", MC190Edit, R},
    {"0980", "HA8180Edit", HA8180Edit, R, Del, No},
    {"1020", "CM200Edit", CM200Edit, F, Keep, No},
    {"1030", "BanalystACE_CSVEdit", BanalystACE_CSVEdit, F, Keep, No},
    {"1040", "NT530_LANEdit", NT530_LANEdit, F, Del, No},
    {"1045", "NT530_LAN2Edit", NT530_LAN2Edit, F, Del, No},
    {"1050", "FDC3500Edit", FDC3500Edit, R, Keep, Yes},
    {"1070", "UF1000iEdit", UF1000iEdit, B, DelAsWritten, No},
    {"1090", "AE4020Edit", AE4020Edit, B, Keep, No},
    {"1100", "LT130Edit", LT130Edit, R, Keep, Yes},
    {"1110", "GASTATNaviEdit", GASTATNaviEdit, R, Keep, Yes},
    {"1120", "HA8180Edit", HA8180Edit, R, Del, No},
    {"1150", "SP370Edit", SP370Edit, B},
    {"1160", "AIA900Edit", AIA900Edit, B, Keep, No},
    {"1170", "MEK6400Edit", MEK6400Edit, R},
    {"1171", "MEK6400CHMEdit", MEK6400CHMEdit, R},
    {"1180", "SL4720Edit", SL4720Edit, B, Keep, No},
    {"1190", "XS800iEdit", XS800iEdit, B},
    {"1200", "IRMAEdit", IRMAEdit, B, Keep, No},
    {"1210", "AX4280Edit", AX4280Edit, B, Keep, No},
    {"1220", "BanalystEdit", BanalystEdit, B, Keep, No},
    {"1230", "MEK6450Edit", MEK6450Edit, R},
    {"1231", "MEK6450CHMEdit", MEK6450CHMEdit, R},
    {"1240", "ABL800Edit", ABL800Edit, B, Keep, No},
    {"1250", "AA77AEdit", AA77AEdit, R},
    {"1260", "XP300Edit", XP300Edit, R},
    {"1270", "DimensionEdit", DimensionEdit, R, Keep, Yes},
    {"1280", "BanalystEdit", BanalystEdit, B, Keep, No},
    {"1290", "MEK7300Edit", MEK7300Edit, R},
    {"1291", "MEK7300CHMEdit", MEK7300CHMEdit, R},
    {"1292", "MEK7300CHM_2Edit", MEK7300CHM_2Edit, R},
    {"1300", "GA1160Edit", GA1160Edit, R, Keep, Yes},
    {"1310", "RS41Edit", RS41Edit, R},
    {"1310", "RS41_2Edit", RS41_2Edit, R},
    {"1320", "MEK6400Edit", MEK6400Edit, R},
    {"1321", "MEK6400CHMEdit", MEK6400CHMEdit, R},
    {"1330", "PiccoloXpressEdit", PiccoloXpressEdit, R, DelAsWritten, No},
    {"1340", "UroflowEdit", UroflowEdit, F, Keep, No},
    {"1350", "Hitachi7020Edit", Hitachi7020Edit, B, Keep, No},
    {"1360", "LC687CRPEdit", LC687CRPEdit, R},
    {"1370", "CHM4100Edit", CHM4100Edit, B, Keep, No},
    {"1371", "CHM4100_2Edit", CHM4100_2Edit, R, Keep, Yes},
    {"1380", "TBA25FREdit", TBA25FREdit, B, Keep, No},
    {"1390", "RapidPiaEdit", RapidPiaEdit, R, Keep, No},
    {"1400", "VetScanEdit", VetScanEdit, R, Keep, Yes},
    {"1410", "IDEXXEdit", IDEXXEdit, F, Keep, No},
    {"1420", "POConeEdit", POConeEdit, R, Keep, Yes},
    {"1430", "DC320Edit", DC320Edit, R},
    {"1440", "PentraMSCRPEdit", PentraMSCRPEdit, B},
    {"1450", "UNEXEFEdit", UNEXEFEdit, F, Del, No},
    {"1460", "SB1420Edit", SB1420Edit, R},
    {"1470", "QuickEye8Edit", QuickEye8Edit, R},
    {"1480", "AIA900Edit", AIA900Edit, B, Keep, No},
    {"1490", "BCubeEdit", BCubeEdit, F, Del, No},
    {"1500", "TBF210Edit", TBF210Edit, R},
    {"1510", "MC980AEdit", MC980AEdit, R},
    {"1520", "BenusAlpha_CSVEdit", BenusAlpha_CSVEdit, F, Del, No},
    {"1530", "ACTEdit", ACTEdit, B},
    {"1540", "A1ciGearEdit", A1ciGearEdit, B, Del, No},
    {"1541", "A1ciGearEdit", A1ciGearEdit, B, Del, No},
    {"1550", "HemochronEdit", HemochronEdit, R, DelAsWritten, Yes},
    {"1551", "Hemochron_2Edit", Hemochron_2Edit, R, DelAsWritten, Yes},
    {"1560", "AD6351Edit", AD6351Edit, B, Del},
    {"1570", "FingraphEdit", FingraphEdit, F, Del, No},
    {"1580", "HLC723GXEdit", HLC723GXEdit, B, Del, No},
    {"1590", "NX500Edit", NX500Edit, R, Del, Yes},
    {"1600", "CG02NEdit", CG02NEdit, R, Del, Yes},
    {"1610", "BITROS3600Edit", BITROS3600Edit, R, Del, No},
    {"1620", "BiOLiS24iEdit", BiOLiS24iEdit, B, Del, No},
    {"1630", "NdenshiEdit", NdenshiEdit, F, Keep, No},
    {"1640", "CT1Edit", CT1Edit, R, Keep, Yes},
    {"1645", "CT1_LANEdit", CT1_LANEdit, F, Del, No},
    {"1670", "RSM1Edit", RSM1Edit, R},
    {"1670", "RSM1_2Edit", RSM1_2Edit, R},
    {"1670", "RSM1MEdit", RSM1MEdit, R},
    {"1680", "AAM1Edit", AAM1Edit, R},
    {"1680", "AAM1_2Edit", AAM1_2Edit, R},
    {"1690", "HLC723G11Edit", HLC723G11Edit, B, Del, No},
    {"1695", "HLC723G11RPEdit", HLC723G11RPEdit, R, Del, No},
    {"1700", "MEK6358Edit", MEK6358Edit, R},
    {"1710", "BC108Edit", BC108Edit, R},
    {"1720", "Discom21Edit", Discom21Edit, R, Del, Yes},
    {"1721", "Discom21_2Edit", Discom21_2Edit, F, Del, No},
    {"1722", "Discom21_3Edit", Discom21_3Edit, F, Keep, No},
    {"1730", "CobasE411Edit", CobasE411Edit, B, Del, No},
    {"1745", "AntsenseDuoEdit", AntsenseDuoEdit, R, Del, Yes},
    {"1750", "MC980AEdit", MC980AEdit, R},
    {"1760", "LC767CRPEdit", LC767CRPEdit, R},
    {"1761", "LC767CRP_2Edit", LC767CRP_2Edit, R},
    {"1770", "GASTAT1800Edit", GASTAT1800Edit, R, Keep, Yes},
    {"1780", "PiccoloClassicEdit", PiccoloClassicEdit, B, DelAsWritten, No},
    {"1790", "MediSafeEdit", MediSafeEdit, F, Del, No},
    {"1800", "AD6209Edit", AD6209Edit, B, Del},
    {"1810", "LM500Edit", LM500Edit, R, Del, No},
    {"1820", "KR1_LANEdit", KR1_LANEdit, F, Del, No},
    {"1830", "K4500Edit", K4500Edit, R},
    {"1840", "US2200Edit", US2200Edit, B, Del, No},
    {"1850", "AOS100SA_LANEdit", AOS100SA_LANEdit, F, Del, No},
    {"1870", "AA58Edit", AA58Edit, R, Del},
    {"1880", "VisualReader2Edit", VisualReader2Edit, R, Del, Yes},
    {"1890", "RC20Edit", RC20Edit, B, Del, Yes},
    {"1900", "XN350Edit", XN350Edit, B, Del, No},
    {"1910", "AOS100E_LANEdit", AOS100E_LANEdit, F, Del, No},
    {"1920", "AOS100EEdit", AOS100EEdit, B, Del, No},
    {"1930", "AD6209Edit", AD6209Edit, B, Del},
    {"1940", "PA4140Edit", PA4140Edit, R, Del, Yes},
    {"1950", "BITROS350Edit", BITROS350Edit, R, Del, No},
    {"1960", "BITROSECiQEdit", BITROSECiQEdit, B, Del, No},
    {"1970", "SB1430Edit", SB1430Edit, R, Keep, Yes},
    {"1980", "SecaEdit", SecaEdit, B, Del},
    {"1990", "KR1_LANEdit", KR1_LANEdit, F, Del, No},
    {"2000", "DiaPack2000Edit", DiaPack2000Edit, B, Del, No},
    {"2010", "HA8180Edit", HA8180Edit, R, Del, No},
    {"2020", "HBP9020Edit", HBP9020Edit, R, Keep, Yes},
    {"2030", "TriageEdit", TriageEdit, B, Keep, No},
    {"2040", "US2200Edit", US2200Edit, B, Del, No},
    {"2050", "GA09Edit", GA09Edit, R, Del, Yes},
    {"2060", "OCSensorNeoEdit", OCSensorNeoEdit, B, Del, No},
    {"2070", "MEK7300Edit", MEK7300Edit, R},
    {"2071", "MEK7300CHMEdit", MEK7300CHMEdit, R},
    {"2072", "MEK7300CHM_2Edit", MEK7300CHM_2Edit, R},
    {"2080", "HA8410Edit", HA8410Edit, B, Del, Yes},
    {"2090", "DC430Edit", DC430Edit, R},
    {"2110", "BenusEvoEdit", BenusEvoEdit, R, Del, Yes},
    {"2120", "BenusEvo_CSVEdit", BenusEvo_CSVEdit, F, Del, No},
    {"2130", "MPV5500Edit", MPV5500Edit, R},
    {"2150", "TM2657Edit", TM2657Edit, R},
    {"2160", "OmronSpotCheckEdit", OmronSpotCheckEdit, F},
    {"2170", "DPNCheckEdit", DPNCheckEdit, F, Del},
    {"2180", "DCS900FXEdit", DCS900FXEdit, R, Del, Yes},
    {"2190", "KensaKanriEdit", KensaKanriEdit, F, Keep, No},
    {"2200", "MeqnetEdit", MeqnetEdit, F, Keep, No},
    {"2210", "KensaDataEdit2210", KensaDataEdit2210, F, Del, No},
    {"2220", "FRENDEdit", FRENDEdit, B, Keep, No},
    {"2250", "HI302Edit", HI302Edit, B},
    {"2260", "UniteaEdit", UniteaEdit, F, Del},
    {"2270", "AD6904AEdit", AD6904AEdit, F},
    {"2280", "XpreciaStrideEdit", XpreciaStrideEdit, F, Keep, No},
    {"2290", "US1200Edit", US1200Edit, B, Del, No},
    {"2300", "StatStripCT3Edit", StatStripCT3Edit, F, Keep, No},
    {"2310", "StatStripXP3Edit", StatStripXP3Edit, F, Keep, No},
    {"2320", "AQT90Edit", AQT90Edit, B, Keep, No},
    {"2330", "ALPHYSAEdit", ALPHYSAEdit, R, Keep, Yes},
    {"2340", "LM1800Edit", LM1800Edit, F, Del, No},
    {"2341", "LM1800_2Edit", LM1800_2Edit, F, Del, No},
    {"2350", "ISTATEdit", ISTATEdit, B, Keep, No},
    {"2351", "ISTAT_LANEdit", ISTAT_LANEdit, F, Del, No},
    {"2370", "ImmunoAG1Edit", ImmunoAG1Edit, F, Keep, No},
    {"2390", "ALPHYSA_LANEdit", ALPHYSA_LANEdit, F, Del, No},
    {"2400", "AD6350Edit", AD6350Edit, B, Del},
    {"2410", "SF5510Edit", SF5510Edit, B, Del, No},
    {"2420", "AA75Edit", AA75Edit, R},
    {"2430", "ADVIA560Edit", ADVIA560Edit, R, Del, No},
    {"2440", "FM600Edit", FM600Edit, R, Del, No},
    {"2460", "SD4810Edit", SD4810Edit, B, Keep, No},
    {"2470", "VeritorEdit", VeritorEdit, F, Keep, No},
    {"2480", "BF220Edit", BF220Edit, R, Keep, Yes},
    {"2500", "DCV2006Edit", DCV2006Edit, R, Del, No},
    {"2510", "ABL5Edit", ABL5Edit, R, Del, No},
    {"2520", "DC217AEdit", DC217AEdit, R, Keep, Yes},
    {"2530", "CT800AEdit", CT800AEdit, F, Del, No},
    {"2540", "NV350Edit", NV350Edit, R, Keep, Yes},
    {"2560", "STAX3Edit", STAX3Edit, R, Keep, Yes},
    {"2570", "PATHFASTEdit", PATHFASTEdit, R, Del, No},
    {"2580", "MEK1303Edit", MEK1303Edit, R, Del, No},
    {"2610", "PG7320Edit", PG7320Edit, F, Keep, No},
    {"2630", "KensaDataEdit2210", KensaDataEdit2210, F, Del, No},
    {"2640", "KensaDataEdit2210", KensaDataEdit2210, F, Del, No},
    {"2650", "AR330Edit", AR330Edit, F, Del, No},
    {"2660", "SmartGeneEdit", SmartGeneEdit, R, Del, Yes},
    {"2670", "MR6000Edit", MR6000Edit, F, Del, No},
    {"2675", "MR6000_CSVEdit", MR6000_CSVEdit, F, Del, No},
    {"2680", "CholestechLDXEdit", CholestechLDXEdit, R, Del, No},
    {"2690", "TL7000Edit", TL7000Edit, F, Del, No},
    {"2700", "KensaDataEdit2210", KensaDataEdit2210, F, Del, No},
    {"2710", "FT1000Edit", FT1000Edit, F, Del, No},
    {"2720", "RT7000Edit", RT7000Edit, F, Del, No},
    {"2730", "OM6060Edit", OM6060Edit, R, Del, No},
    {"2740", "CM300Edit", CM300Edit, F, Keep, No},
    {"2750", "KensaDataEdit2210", KensaDataEdit2210, F, Del, No},
    {"2760", "TBA400FREdit", TBA400FREdit, R, Keep, Yes},
    {"2770", "SleepApneaEdit", SleepApneaEdit, F, Del},
    {"2780", "CA600Edit", CA600Edit, R, Del, No},
    {"2790", "AGEsSensorEdit", AGEsSensorEdit, F, Del, No},
    {"2800", "MostGraph_PDFEdit", MostGraph_PDFEdit, F, Keep, No},
    {"2810", "LumipulseEdit", LumipulseEdit, R, Del, No},
    {"2820", "MostGraphEdit", MostGraphEdit, F, Del, No},
    {"2830", "TM2571Edit", TM2571Edit, R, Del},
    {"2840", "DC217AEdit", DC217AEdit, R, Keep, Yes},
    {"2850", "MEK1303Edit", MEK1303Edit, R, Del, No},
    {"2860", "GlutestMint2Edit", GlutestMint2Edit, F, Del, No},
    {"2870", "GASTAT700Edit", GASTAT700Edit, R, Del, No},
    {"2880", "DxH500Edit", DxH500Edit, R, Del, No},
    {"2890", "ORAG3Edit", ORAG3Edit, F, Del, No},
    {"2900", "EurolyserCubeEdit", EurolyserCubeEdit, R, Del, No},
    {"2910", "TheLab001Edit", TheLab001Edit, R, Del, No},
    {"2920", "KensaDataEdit2210", KensaDataEdit2210, F, Del, No},
    {"2920", "HandyRefKImageEdit", HandyRefKImageEdit, F, Del, No},
    {"2930", "RapidTesterEdit", RapidTesterEdit, R, Del, Yes},
    {"2940", "ImmunoReaderEdit", ImmunoReaderEdit, R, Del, Yes},
    {"2950", "ImmunoReaderEdit", ImmunoReaderEdit, R, Del, Yes},
    {"2960", "ImmunoReader2Edit", ImmunoReader2Edit, R, Del, Yes},
    {"2980", "ImmunoReader_LANEdit", ImmunoReader_LANEdit, F, Del, No},
    {"3000", "LABOSPECT003Edit", LABOSPECT003Edit, R, Del, No},
    {"3010", "BD715AEdit", BD715AEdit, R, Del, Yes},
    {"3020", "DF70Edit", DF70Edit, F, Del},
    {"3030", "FCP8000Edit", FCP8000Edit, R, Del, Yes},
    {"3040", "BanalystEdit", BanalystEdit, B, Keep, No},
    {"3050", "NV300Edit", NV300Edit, R, Keep, Yes},
    {"3060", "LM7PEdit", LM7PEdit, F, Del, No},
    {"3070", "SV5020Edit", SV5020Edit, R, Del, No},
    {"3080", "SMASEdit", SMASEdit, F, Del, No},
    {"3090", "ImmunoReaderEdit", ImmunoReaderEdit, R, Del, Yes},
    {"3100", "ImmunoReader2Edit", ImmunoReader2Edit, R, Del, Yes},
    {"3120", "SP390Edit", SP390Edit, B},
    {"3150", "DropScreenEdit", DropScreenEdit, R, Del, No},
    {"3160", "InBodyEdit", InBodyEdit, F, Del},
    {"9000", "InnaiCsvEdit", InnaiCsvEdit, F, Keep, No},
    {"9010", "IngaiEdit", IngaiEdit, F, Keep, No},
    {"9011", "IngaiBaseEdit", IngaiBaseEdit, F, Keep, No},
    {"9012", "IngaiBaseEdit", IngaiBaseEdit, F, Keep, No},
    {"9013", "IngaiBaseEdit", IngaiBaseEdit, F, Keep, No},
    {"9014", "IngaiBaseEdit", IngaiBaseEdit, F, Keep, No},
    {"9015", "IngaiBaseEdit", IngaiBaseEdit, F, Keep, No},
    {"9016", "IngaiBaseEdit", IngaiBaseEdit, F, Keep, No},
    {"9017", "IngaiBaseSortEdit", IngaiBaseSortEdit, F, Keep, No},
    {"9018", "IngaiBaseSortEdit", IngaiBaseSortEdit, F, Keep, No},
    {"9020", "ADKenshinEdit", ADKenshinEdit, F, Keep, No},
    {"9030", "KomokuCsvEdit", KomokuCsvEdit, F, Keep, No},
    {"9040", "KeaLaboEdit", KeaLaboEdit, F, Keep, No},
    {"9050", "KeaLaboEdit", KeaLaboEdit, F, Keep, No},
    {"9060", "TokuteiEdit", TokuteiEdit, F, Del, No},
    {"9070", "FukudaECGEdit", FukudaECGEdit, F, Del, No},
    {"9090", "TokuteiCsvEdit", TokuteiCsvEdit, F, Del, No},
    {"9990", "DataConvertEdit", DataConvertEdit, F, Keep, No},
};

} // namespace

// Gives a view of the table itself, not a copy. The array has static storage, so the span and
// pointers to its rows stay valid for the whole run of the program. Rows that share a code come
// out in the order they are written in the table.
std::span<const ParserEntry> ParserEntries() { return kParsers; }

// Where a code has several rows this gives the first one written: "0070" yields RS33Edit, never
// RS33_2Edit or RS33MEdit. Swapping such rows keeps the table sorted but changes this answer.
// Callers that need a particular routine of a code go through FindMember.
const ParserEntry* FindParser(std::string_view code)
{
    // Finds the first row whose code is not less than the one asked for. Codes compare as text,
    // which agrees with number order only because every row has four digits. A code without its
    // leading zero is not matched: "400" sorts after "3160" and before "9000", so the search stops
    // at 9000 and the equality test below rejects it. A row put in out of order could make the
    // search miss that row or its neighbours.
    auto it = std::lower_bound(std::begin(kParsers), std::end(kParsers), code,
                               [](const ParserEntry& e, std::string_view c) { return e.code < c; });
    // The end test has to come first, since a code above the last row, such as "9999", leaves
    // nothing to dereference. The equality test is needed because the search also stops at the
    // next higher code when there is no match: "0030" stops at 0040 and gives nullptr. An empty
    // code stops at the first row and gives nullptr too.
    return it != std::end(kParsers) && it->code == code ? &*it : nullptr;
}

namespace {

// A code's rows stand together: a code that runs several routines has one row for each.
std::span<const ParserEntry> RowsOf(std::string_view code)
{
    // Relies on FindParser returning the first row of the code. If it returned any other of them,
    // the forward walk below would lose the rows before it.
    const ParserEntry* from = FindParser(code);
    // An unknown code gives an empty span, so the loops in both FindMember overloads run zero
    // times and end in nullptr without a check of their own.
    if (!from)
        return {};
    // Starts on the matching row itself, so the walk takes at least one step and the span of a
    // known code is never empty.
    const ParserEntry* to = from;
    // The bound is tested before the code is read, because the walk for the last code, 9990, runs
    // up to the end of the array. The walk stops at the first different code, so a row of the same
    // code placed elsewhere would not be seen.
    while (to != std::end(kParsers) && to->code == code)
        ++to;
    // The end pointer is one past the last matching row: "0070" gives three rows, "1310" two and
    // "0130" one.
    return {from, to};
}

// Takes the row itself, so no lookup happens and the result cannot come from another code's row.
// The public overload with a code and a routine finds the row first and then ends here.
RoutineRules RulesOf(const ParserEntry& row)
{
    // Begins as a default RoutineRules, so a field that is not assigned below keeps the value it
    // also has for an unregistered routine.
    RoutineRules rules;
    rules.empty = row.empty;
    // True for block-file rows alone. SP350Edit gets true from its 0150 row and false from its
    // 0400 row, so the same routine runs under different rules depending on the code.
    rules.readsBlocks = row.input == ParserInput::BlockFiles;
    return rules;
}

} // namespace

// Looks only at the rows of the given code, so a routine registered under other codes alone is not
// found: SP350Edit with "0760" gives nullptr. No code lists the same routine twice, so the first
// match is the only one.
const ParserEntry* FindMember(std::string_view code, ParserRoutine routine)
{
    // The span is a temporary, but its elements are the table's own rows. The address returned
    // from the loop therefore outlives it.
    for (const ParserEntry& e : RowsOf(code))
        if (e.run == routine)
            return &e;
    // Reached both for an unknown code and for a known code that does not list the routine; the
    // caller cannot tell the two apart from the result.
    return nullptr;
}

// Searches by code and routine together, because the routine alone does not settle the rules when
// it stands under several codes.
RoutineRules RulesOf(std::string_view code, ParserRoutine routine)
{
    // The inner call takes a single row and so selects the other overload; this is not recursion.
    if (const ParserEntry* member = FindMember(code, routine))
        return RulesOf(*member);
    // A missing row is not reported as an error. The result can also equal that of a registered
    // row whose values match the defaults, so a caller that must know whether the routine is
    // registered has to ask FindMember.
    return RoutineRules{};
}

// Serves callers that hold the routine's name as text. The comparison covers the whole name and is
// case-sensitive: under "0070", "RS33MEdit" finds the third row, while "RS33" finds none. Renaming
// the text in a table row therefore breaks such callers, even though the routine itself still
// compiles.
const ParserEntry* FindMember(std::string_view code, std::string_view routine)
{
    // Several codes share a routine name, GA1160Edit standing under 0870, 0900 and 1300, so the
    // name is matched within one code's rows and not across the table.
    for (const ParserEntry& e : RowsOf(code))
        if (e.routine == routine)
            return &e;
    return nullptr;
}

// Routine and rules both come from the row passed in, so they always belong together. The row's
// code is not compared with the context's code: a caller that passes the 0150 row with a context
// for 0400 gets the block-file rules of 0150.
ParseReport RunParser(const ParserEntry& member, const CaptureContext& ctx, const ParseInput& input)
{
    // The rules are built anew for each run and are not kept between receptions.
    return RunRoutine(member.run, ctx, input, RulesOf(member));
}

// Here the context's code chooses the row. With SP350Edit, a context whose Code4() is "0150" runs
// with readsBlocks true and one with "0400" runs with it false. The routine runs in either case,
// even when the lookup finds no row.
ParseReport RunParser(ParserRoutine routine, const CaptureContext& ctx, const ParseInput& input)
{
    // The lookup only views the text from Code4() and finishes within this statement, so a
    // temporary string would live long enough. Code4() has to give the four-digit form used in the
    // table, otherwise the row is not found and the default rules apply silently.
    return RunRoutine(routine, ctx, input, RulesOf(ctx.Code4(), routine));
}

} // namespace qz::parsers
