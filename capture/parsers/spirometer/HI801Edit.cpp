// HI-801 spirometer (0260): three text blocks (identification, patient, measurement) and a binary
// block of curves for spirometry ("H"); for the respiratory-pressure and rhinometry kind ("B") a
// binary block holding the measurement record and one holding the rhinometry curves.
#include "capture/parsers/spirometer/SpirometerParsers.h"

#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "capture/parsers/spirometer/SpiroWords.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cstdlib>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {


// The code tables run from the number the instrument sends to the text written for it. A row of
// kRows marked F::Code names its table by pointer, so changing a text here changes the row
// wherever the table is used: kA serves fields 123 to 125, kB 132, kC 133, kD 134 and kE 135.
constexpr CodeText kCodesA[] = {{1, "(-)"}, {2, "(+)"}, {3, "(++)"}};
constexpr CodeText kCodesB[] = {{0, "未測定"}, {1, "正常"}, {2, "拘束"}, {3, "閉塞"}, {4, "混合"}};
constexpr CodeText kCodesC[] = {{0, "未測定"}, {1, "境界領域"}, {2, "軽度"}, {3, "中程度"},
                                {4, "高度"},   {5, "重度１"},   {6, "重度２"}};
// Code 0 has an entry of its own with empty text here, unlike the tables that give 未測定 for 0. The
// entry keeps a received 0 apart from a code the table does not hold.
constexpr CodeText kCodesD[] = {{0, ""},
                                {1, "改善が見られません"},
                                {2, "軽度の改善が見られます"},
                                {3, "中程度の改善が見られます"},
                                {4, "改善が顕著に見られます"}};
constexpr CodeText kCodesE[] = {{0, "未測定"}, {1, "あり"}, {2, "なし"}};
// One table for the quality rows before and after bronchodilator: fields 136 to 141 and 279 to
// 284, twelve rows in all.
constexpr CodeText kCodesF[] = {{0, "未測定"}, {1, "ＯＫ"}, {2, "ＮＧ"}};
constexpr CodeTable kA{kCodesA, "", ""};
constexpr CodeTable kB{kCodesB, "未測定", ""};
constexpr CodeTable kC{kCodesC, "未測定", ""};
constexpr CodeTable kD{kCodesD, "未測定", ""};
constexpr CodeTable kE{kCodesE, "未測定", ""};
constexpr CodeTable kF{kCodesF, "未測定", ""};

// Field 142: COPD stage, written three times with the interpretation.
constexpr CodeText kCopdStage[] = {{0, "未測定"},     {1, "正常"},       {2, "ステージ０"}, {3, "ステージ１"},
                                   {4, "ステージ２"}, {5, "ステージ３"}, {6, "ステージ４"}};
// Interpretation text for the same codes as kCopdStage, but with no entry for 0, as there is
// nothing to interpret when nothing was measured. Each doubled backslash is one backslash in the
// text, and the break marks are part of the text too, so both reach the side file as they stand.
constexpr CodeText kCopdText[] = {
    {1, "スパイロメトリは正常"},
    {2, "スパイロメトリは正常　慢性症状(咳嗽、\\喀\\痰\\)"},
    {3, "FEV1/FVC < 70%  FEV1 >= 80% predicted<BR> 慢性症状(咳嗽、\\喀\\痰\\)の有無を問わない"},
    {4, "FEV1/FVC < 70%  50% <= FEV1 < 80% predicted<BR> 慢性症状(咳嗽、\\喀\\痰\\)の有無を問わない"},
    {5, "FEV1/FVC < 70%  30% <= FEV1 < 50% predicted<BR> 慢性症状(咳嗽、\\喀\\痰\\)の有無を問わない"},
    {6, "FEV1/FVC < 70%  FEV1 < 30% predicted あるいは FEV1 < 50%  predicted<BR> かつ慢性症呼吸不全あるいは右心不全合併"},
};
constexpr CodeTable kCopdStageTable{kCopdStage, "未測定", ""};
constexpr CodeTable kCopdTextTable{kCopdText, "", ""};
constexpr int kCopdField = 142;

// Prediction sets (field 17), compared as text.
constexpr std::pair<std::string_view, std::string_view> kPredictionSets[] = {
    {"1", "Knudson"}, {"2", "Morris"}, {"3", "Polgar"}, {"4", "ITS"},   {"5", "ECCS"},
    {"6", "Crapo-Hsu"}, {"7", "Asia1"}, {"8", "Asia2"}, {"9", "Asia3"}, {"0", "Asia4"},
    {"a", "Asia5"},   {"B", "Asia6"},  {"w", "USE"},
};

using F = RowForm;
// Header rows of the patient block after the first four (written at field 6).
constexpr FieldRow kHeaderRows[] = {
    {8, "GENDER", F::Header, "", &kGenderCodes},
    {9, "RACE", F::Header, "", &kRaceCodes},
    {10, "ADJUSTMENT", F::Header, ""},
    {11, "AGE", F::Header, ""},
    {12, "HEIGHT", F::Header, "cm"},
    {13, "WEIGHT", F::Header, "kg"},
    {14, "B.P.", F::Header, "mmHg"},
    {15, "TEMP.", F::Header, "C"},
    {16, "HUMIDITY", F::Header, "%"},
    {18, "BSA", F::Header, "m2"},
    {19, "SpO2", F::Header, "%"},
};
// Field 17 has no row in kHeaderRows because its key is looked up in kPredictionSets instead of
// being written as received.
constexpr int kPredictionSetField = 17;

// Measurement rows of the spirometry record from field 109, by field (before: kHiMeasurementRows).
constexpr FieldRow kRows[] = {
    {109, "肺年齢", F::Value, "歳"},
    {110, "予備(1)", F::Value, ""},
    {111, "MVV", F::Triple, "L/vur"},
    {114, "MVV-TV", F::Value, "L"},
    {115, "RR", F::Value, "n/vur"},
    {116, "MVV/BSA", F::Value, "L/vur/m2"},
    {117, "AVI", F::Value, ""},
    {118, "MV", F::Value, "L/vur"},
    {119, "MV-TV", F::Value, "L"},
    {120, "MV-RR", F::Value, "n/vur"},
    {121, "BR", F::Value, "L"},
    {122, "VR", F::Value, "%"},
    {123, "F(%VC)", F::Code, "", &kA},
    {124, "F(FEV1%G)", F::Code, "", &kA},
    {125, "F(V25/H)", F::Code, "", &kA},
    {126, "%VC-BL1", F::Value, "%"},
    {127, "%VC-BL2", F::Value, "%"},
    {128, "F(FEV1%G)-BL1", F::Value, "%"},
    {129, "F(FEV1%G)-BL2", F::Value, "%"},
    {130, "V25/HT-BL1", F::Value, "L/s/m"},
    {131, "V25/HT-BL2", F::Value, "L/s/m"},
    {132, "KANKI", F::Code, "", &kB},
    {133, "TEIDO", F::Code, "", &kC},
    {134, "KAIZEN", F::Code, "", &kD},
    {135, "MASYO", F::Code, "", &kE},
    {136, "QC-Extrapv%", F::Code, "", &kF},
    {137, "QC-PEF TIME", F::Code, "", &kF},
    {138, "QC-FET", F::Code, "", &kF},
    {139, "QC-", F::Code, "", &kF},
    {140, "QC-FVC", F::Code, "", &kF},
    {141, "QC-FEV1.0", F::Code, "", &kF},
    {142, "COPD", F::Code, "", nullptr},  // three rows, see CopdRows
    {143, "予備(2)", F::Value, ""},
    {144, "VC(BD)", F::Value, "L"},
    {145, "VC(BD%)", F::Value, "%"},
    {146, "TV(BD)", F::Value, "L"},
    {147, "TV(BD%)", F::Value, "%"},
    {148, "ERV(BD)", F::Value, "L"},
    {149, "ERV(BD%)", F::Value, "%"},
    {150, "IRV(BD)", F::Value, "L"},
    {151, "IRV(BD%)", F::Value, "%"},
    {152, "IC(BD)", F::Value, "L"},
    {153, "IC(BD%)", F::Value, "%"},
    {154, "VC/HT(BD)", F::Value, "L/m"},
    {155, "VC/HT(BD%)", F::Value, "%"},
    {156, "FVC(BD)", F::Value, "L"},
    {157, "FVC(BD%)", F::Value, "%"},
    {158, "FEV0.5(BD)", F::Value, "L"},
    {159, "FEV0.5(BD%)", F::Value, "%"},
    {160, "FEV1(BD)", F::Value, "L"},
    {161, "FEV1(BD%)", F::Value, "%"},
    {162, "FEV3.0(BD)", F::Value, "L"},
    {163, "FEV3.0(BD%)", F::Value, "%"},
    {164, "FEV6.0(BD)", F::Value, "L"},
    {165, "FEV6.0(BD%)", F::Value, "%"},
    {166, "FEV0.5%(BD)", F::Value, "L"},
    {167, "FEV0.5%(BD%)", F::Value, "%"},
    {168, "FEV1%G(BD)", F::Value, "%"},
    {169, "FEV1%G(BD%)", F::Value, "%"},
    {170, "FEV1%T(BD)", F::Value, "%"},
    {171, "FEV1%T(BD%)", F::Value, "%"},
    {172, "FEV3.0%(BD)", F::Value, "%"},
    {173, "FEV3.0%(BD%)", F::Value, "%"},
    {174, "FEV6.0%(BD)", F::Value, "%"},
    {175, "FEV6.0%(BD%)", F::Value, "%"},
    {176, "FVC/HT(BD)", F::Value, "L/m"},
    {177, "FVC/HT(BD%)", F::Value, "%"},
    {178, "FEV1/HT(BD)", F::Value, "L/m"},
    {179, "FEV1/HT(BD%)", F::Value, "%"},
    {180, "FEV1/VC-pr(BD)", F::Value, ""},
    {181, "FEV1/VC-pr(BD%)", F::Value, "%"},
    {182, "MMEF(BD)", F::Value, "L/s"},
    {183, "MMEF(BD%)", F::Value, "%"},
    {184, "PEFR(BD)", F::Value, "L/s"},
    {185, "PEFR(BD%)", F::Value, "%"},
    {186, "V75(BD)", F::Value, "L/s"},
    {187, "V75(BD%)", F::Value, "%"},
    {188, "V50(BD)", F::Value, "L/s"},
    {189, "V50(BD%)", F::Value, "%"},
    {190, "V25(BD)", F::Value, "L/s"},
    {191, "V25(BD%)", F::Value, "%"},
    {192, "V10(BD)", F::Value, "L/s"},
    {193, "V10(BD%)", F::Value, "%"},
    {194, "V50/V25(BD)", F::Value, "L/s"},
    {195, "V50/V25(BD%)", F::Value, "%"},
    {196, "PEF/HT(BD)", F::Value, "L/s/m"},
    {197, "PEF/HT(BD%)", F::Value, "%"},
    {198, "V75/HT(BD)", F::Value, "L/s/m"},
    {199, "V75/HT(BD%)", F::Value, "%"},
    {200, "V50/HT(BD))", F::Value, "L/s/m"},
    {201, "V50/HT(BD%)", F::Value, "%"},
    {202, "V25/HT(BD)", F::Value, "L/s/m"},
    {203, "V25/HT(BD%)", F::Value, "%"},
    {204, "FEF75-85(BD)", F::Value, "L/s"},
    {205, "FEF75-85(BD%)", F::Value, "%"},
    {206, "FEF200-1200(BD)", F::Value, "L/s"},
    {207, "FEF200-1200(BD%)", F::Value, "%"},
    {208, "MTC75-50(BD)", F::Value, "1/s"},
    {209, "MTC75-50(BD%)", F::Value, "%"},
    {210, "MTC50-25(BD)", F::Value, "1/s"},
    {211, "MTC50-25(BD%)", F::Value, "%"},
    {212, "MTC25-RV(BD)", F::Value, "1/s"},
    {213, "MTC25-RV(BD%)", F::Value, "%"},
    {214, "MTCR(BD)", F::Value, ""},
    {215, "MTCR(BD%)", F::Value, "%"},
    {216, "OI(BD)", F::Value, "s"},
    {217, "OI(BD%)", F::Value, "%"},
    {218, "AT(BD)", F::Value, "%"},
    {219, "AT(BD%)", F::Value, "%"},
    {220, "PEF TIME(BD)", F::Value, "s"},
    {221, "PEF TIME(BD%)", F::Value, "%"},
    {222, "FET(BD)", F::Value, "s"},
    {223, "FET(BD%)", F::Value, "%"},
    {224, "Extrap V(BD)", F::Value, "L"},
    {225, "Extrap V(BD%)", F::Value, "%"},
    {226, "Extrap V%(BD)", F::Value, "%"},
    {227, "Extrap V%(BD)", F::Value, "%"},
    {228, "FIVC(BD)", F::Value, "L"},
    {229, "FIVC(BD%)", F::Value, "%"},
    {230, "FIV0.5(BD)", F::Value, "L"},
    {231, "FIV0.5(BD%)", F::Value, "%"},
    {232, "FIV1.0(BD)", F::Value, "L"},
    {233, "FIV1.0(BD%)", F::Value, "%"},
    {234, "FIV1/FVC(BD))", F::Value, "%"},
    {235, "FIV1/FVC(BD%)", F::Value, "%"},
    {236, "FIV1/FiVC(BD)", F::Value, "%"},
    {237, "FIV1/FiVC(BD%)", F::Value, "%"},
    {238, "PIF(BD)", F::Value, "L/s"},
    {239, "PIF(BD%)", F::Value, "%"},
    {240, "IV50(BD)", F::Value, "L/s"},
    {241, "IV50(BD%)", F::Value, "%"},
    {242, "EV50/IV50(BD)", F::Value, ""},
    {243, "EV50/IV50(BD%)", F::Value, "%"},
    {244, "IV50/EV50(BD)", F::Value, ""},
    {245, "IV50/EV50(BD%)", F::Value, "%"},
    {246, "CVI(BD)", F::Value, "%"},
    {247, "CVI(BD%)", F::Value, "%"},
    {248, "MVV43(BD)", F::Value, "L"},
    {249, "MVV43(BD%)", F::Value, "%"},
    {250, "FVC+FEV1(BD)", F::Value, "L"},
    {251, "FVC+FEV1(BD%)", F::Value, "%"},
    {252, "ATS-FVC(BD)", F::Value, ""},
    {253, "ATS-FVC(BD%)", F::Value, "%"},
    {254, "ATS-FEV1(BD)", F::Value, ""},
    {255, "ATS-FEV1(BD%)", F::Value, "%"},
    {256, "FEV1.0%(G)(BD)", F::Value, ""},
    {257, "FEV1.0%(G)(BD%)", F::Value, "%"},
    {258, "予備(3)", F::Value, ""},
    {259, "MVV(BD)", F::Value, "L"},
    {260, "MVV(BD%)", F::Value, "%"},
    {261, "MVV-TV(BD)", F::Value, "L"},
    {262, "MVV-TV(BD%)", F::Value, "%"},
    {263, "RR(BD)", F::Value, "C/vur"},
    {264, "RR(BD%)", F::Value, "%"},
    {265, "MVV/BSA(BD)", F::Value, "L/vur/m2"},
    {266, "MVV/BSA(BD%)", F::Value, "%"},
    {267, "AVI(BD)", F::Value, ""},
    {268, "AVI(BD%)", F::Value, "%"},
    {269, "MV(BD)", F::Value, "L/vur"},
    {270, "MV(BD%)", F::Value, "%"},
    {271, "MV-TV(BD)", F::Value, "L"},
    {272, "MV-TV(BD%)", F::Value, "%"},
    {273, "MV-RR(BD)", F::Value, "C/vur"},
    {274, "MV-RR(BD%)", F::Value, "%"},
    {275, "BR(BD)", F::Value, "L"},
    {276, "BR(BD%)", F::Value, "%"},
    {277, "VR(BD)", F::Value, "%"},
    {278, "VR(BD%)", F::Value, "%"},
    {279, "QC-Extrapv%(BD)", F::Code, "", &kF},
    {280, "QC-PEF TIME(BD)", F::Code, "", &kF},
    {281, "QC-FET(BD)", F::Code, "", &kF},
    {282, "QC-(BD)", F::Code, "", &kF},
    {283, "QC-FVC(BD)", F::Code, "", &kF},
    {284, "QC-FEV1.0(BD)", F::Code, "", &kF},
    {285, "予備(4)", F::Value, ""},
};

// A row of the pressure record. A table of its own is needed beside FieldRow because each row must
// also say whether its value follows the pressure unit chosen in the settings.
struct PressureRow {
    int field;
    std::string_view label;
    // The row takes its own field and the two after it. Those two have no row in the table: PExmax
    // at 8 uses 9 and 10, and the next row is 11. A row added for one of them would write its
    // value a second time.
    bool triple;
    std::string_view unit;
    // Set for pressures and for values with a pressure in their unit, such as cmH2O/(L/s).
    // Percentages, times, flows and volumes keep it false, since a change of pressure unit leaves
    // them as they are.
    bool converted;  // divided by 10.197 when the slot's Tani is "1"
};
// Rows of the respiratory-pressure record; fields 35 to 111 are the rhinometry groups.
constexpr PressureRow kPressureRows[] = {
    {8, "PExmax", true, "cmH2O", true},
    {11, "PExint", false, "cmH2O･sec", true},
    {12, "PExt", false, "sec", false},
    {13, "PExave", false, "cmH2O", true},
    {14, "PInmax", true, "cmH2O", true},
    {17, "PInint", false, "cmH2O･sec", true},
    {18, "PInt", false, "sec", false},
    {19, "PInave", false, "cmH2O", true},
    {20, "RmsPred", false, "", false},
    {21, "ExGoal", false, "cmH2O", true},
    {22, "InGoal", false, "cmH2O", true},
    {24, "InRint", true, "cmH2O/(L/s)", true},
    {27, "InFlow", false, "L/s", false},
    {28, "InStime", false, "s", false},
    {29, "ExRint", true, "cmH2O/(L/s)", true},
    {32, "ExFlow", false, "L/s", false},
    {33, "ExStime", false, "s", false},
    {113, "dT/dV", false, "C/(L/s)", false},
    {114, "Tmax", false, "C", false},
    {115, "Tex", false, "C", false},
    {116, "Vex", false, "L", false},
    {117, "Fpeak", false, "L/s", false},
    {119, "安静時FL", false, "L", false},
    {120, "安静時TV", false, "L", false},
    {121, "安静時FL%", false, "%", false},
    {122, "安静時a", false, "L/s", false},
    {123, "安静時b", false, "L/s", false},
    {125, "SpO2max", false, "%", false},
    {126, "SpO2vur", false, "%", false},
    {127, "SpO2mean", false, "%", false},
    {128, "HRmax", false, "bpm", false},
    {129, "HRmin", false, "bpm", false},
    {130, "HRmean", false, "bpm", false},
    {131, "50%VT", false, "L", false},
    {132, "50%VTratio", false, "", false},
    {134, "PExmax(BD)", false, "cmH2O", true},
    {135, "PExmax(BD%)", false, "%", false},
    {136, "PExint(BD)", false, "cmH2O･sec", true},
    {137, "PExint(BD%)", false, "%", false},
    {138, "PExt(BD)", false, "sec", false},
    {139, "PExt(BD%)", false, "%", false},
    {140, "PExave(BD)", false, "cmH2O", true},
    {141, "PExave(BD%)", false, "%", false},
    {142, "PInmax(BD)", false, "cmH2O", true},
    {143, "PInmax(BD%)", false, "%", false},
    {144, "PInint(BD)", false, "cmH2O･sec", true},
    {145, "PInint(BD%)", false, "%", false},
    {146, "PInt(BD)", false, "sec", false},
    {147, "PInt(BD%)", false, "%", false},
    {148, "PInave(BD)", false, "cmH2O", true},
    {149, "PInave(BD%)", false, "%", false},
    {150, "RmsPred(BD)", false, "", false},
    {151, "ExGoal(BD)", false, "cmH2O", true},
    {152, "InGoal(BD)", false, "cmH2O", true},
    {154, "InRint(BD)", false, "cmH2O/(L/s)", true},
    {155, "InRint(BD%)", false, "%", false},
    {156, "InRintMax(BD)", false, "cmH2O/(L/s)", true},
    {157, "InRintMax(BD%)", false, "%", false},
    {158, "IndPmo(BD)", false, "cmH2O", true},
    {159, "IndPmo(BD%)", false, "%", false},
    {160, "InFlow(BD)", false, "L/s", false},
    {161, "InFlow(BD%)", false, "%", false},
    {162, "InStime(BD)", false, "s", false},
    {163, "InStime(BD%)", false, "%", false},
    {164, "ExRint(BD)", false, "cmH2O/(L/s)", true},
    {165, "ExRint(BD%)", false, "%", false},
    {166, "ExRintMax(BD)", false, "cmH2O/(L/s)", true},
    {167, "ExRintMax(BD%)", false, "%", false},
    {168, "ExdPmo(BD)", false, "cmH2O", true},
    {169, "ExdPmo(BD%)", false, "%", false},
    {170, "ExFlow(BD)", false, "L/s", false},
    {171, "ExFlow(BD%)", false, "%", false},
    {172, "ExStime(BD)", false, "s", false},
    {173, "ExStime(BD%)", false, "%", false},
};

constexpr std::string_view kRhinoPrefix[] = {"Anterior右鼻腔",  "Anterior左鼻腔",  "Anterior両鼻腔",
                                             "Posterior右鼻腔", "Posterior左鼻腔", "Posterior両鼻腔"};
// The order is the order of the fields within a group, as PressureRows uses the place in the group
// as index. Moving an entry would put a wrong label on a value without any error.
constexpr std::string_view kRhinoMeasure[] = {"P(Peak)Ex", "P(Peak)In", "V(250)Ex", "V(250)In", "P(150)Ex", "P(150)In",
                                              "P(100)Ex",  "P(100)In",  "P(75)Ex",  "P(75)In",  "P(50)Ex",  "P(50)In"};
// Six groups of 13 fields, of which the last field of a group carries no measure. The range ends
// at 111 and not 112 because the sixth group starts at 35 + 5 * 13 = 100 and its twelfth measure
// stands at 111. Widening the range past 112 would index kRhinoPrefix out of bounds.
constexpr int kRhinoFirst = 35, kRhinoLast = 111;

// A result item: the field its value comes from, and the code, name and unit written with it.
// Items stand apart from the side file rows, so one field can give both a row and an item.
struct Item {
    int field;
    std::string_view code, name, unit;
};
// In the order their lines are written.
constexpr Item kItems[] = {
    {5, "0260010", "VC", "L"},           {6, "0260020", "Pred.VC", "L"},      {7, "0260030", "%VC", "%"},
    {15, "0260040", "FVC", "L"},         {21, "0260050", "FEV1.0", "L"},      {23, "0260060", "FEV1.0%", "%"},
    {31, "0260070", "FEV1.0%G", "%"},    {49, "0260072", "PEFR", "L/sec"},    {50, "0260074", "Pred.PEFR", "L/sec"},
    {51, "0260076", "%PEFR", "%"},       {109, "0260080", "肺年齢", ""},
};
// The result items are written right after the row of the field that opens their group.
constexpr int kItemGroupFields[] = {5, 15, 21, 31, 49, 109};

// Block sizes the decoder holds.
constexpr std::size_t kMaxSpiroBytes = 800001;
// Applies to c801_5.dat. The other limit, kMaxSpiroBytes, goes with c801_4.dat in both kinds of
// reception, whether that block holds curves or the measurement record.
constexpr std::size_t kMaxRhinoBytes = 200001;

// What the steps of one reception share. It holds references to the run and the side file, so it
// must not outlive HI801Edit, where both are at hand. It is filled by position there, so a new
// member belongs at the end or the initialiser must change with it.
struct Exam {
    ParseRun& run;
    fs::path folder;
    SideFile& side;
    // Empty until HeaderBlocks has read the identification block. The later blocks are saved and
    // logged under this same stamp, which ties the kept files of one reception together, so
    // HeaderBlocks has to run first.
    std::string stamp;
    int code = 0;
};

fs::path Block(const Exam& e, std::string_view name) { return e.folder / std::string(name); }

// For a text block that could not be read at all. An identification block that is there but empty
// goes to run.NoData instead.
void MissingBlock(Exam& e, const fs::path& file) { e.run.WriteErrorLine("受信データなし。", "," + file.string()); }

// Identification and patient blocks, shared by both kinds of reception. False: the reception ends
// with the error line written.
bool HeaderBlocks(Exam& e)
{
    ParseRun& run = e.run;
    const fs::path idFile = Block(e, "c801_1.txt");
    const std::optional<std::string> id = LastLine(idFile);
    if (!id) {
        MissingBlock(e, idFile);
        return false;
    }
    // Taken once, before the first block is saved. Asking the clock again for each block could
    // give the blocks of one reception different stamps when a second passes in between.
    e.stamp = run.Ctx().Now().Stamp();
    // Saved ahead of the checks below, so the received text is passed on for keeping even when the
    // block turns out empty or comes from another instrument.
    capture::DataSaveFileTxt(run.Ctx(), *id, e.code, e.stamp, 1);
    if (id->empty()) {
        run.NoData();
        return false;
    }
    const std::vector<std::string> idFields = Split(*id, ',');
    // The second field must be 05 once blanks are trimmed. A block with a single field has nothing
    // to compare and goes on.
    if (idFields.size() > 1 && Trim(idFields[1]) != "05") {
        run.WriteErrorLine("検査機器が違います。" + Trim(idFields[1]));
        return false;
    }

    const fs::path patientFile = Block(e, "c801_2.txt");
    const std::optional<std::string> patient = LastLine(patientFile);
    if (!patient) {
        MissingBlock(e, patientFile);
        return false;
    }
    capture::DataSaveFileTxt(run.Ctx(), *patient, e.code, e.stamp, 2);
    // An empty patient block is no error: v stays empty, the loop below does nothing, and the
    // reception goes on to the measurements without a date, a time or header rows from this block.
    const std::vector<std::string> v = patient->empty() ? std::vector<std::string>{} : TrimmedFields(*patient);
    const auto has = [&](std::size_t n) { return n < v.size(); };
    std::string dateText, timeText;
    // The fields are walked in rising order, and this matters: the header lines at field 6 need
    // the date text made at field 1 and the time text made at field 4. When field 6 exists, fields
    // 3 and 5 do too, so both texts are set by then.
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i == 1 && has(3)) {
            run.line.KensaYmd = FormatNumber(v[1], "0000") + FormatNumber(v[2], "00") + FormatNumber(v[3], "00");
            dateText = FormatNumber(v[1], "0000") + "/" + FormatNumber(v[2], "00") + "/" + FormatNumber(v[3], "00");
        } else if (i == 4 && has(5)) {
            // The instrument sends hours and minutes, so the seconds are filled with 00. Fields 9
            // and 5 give 090500 for the result line and 09:05 for the side file.
            run.line.KensaHm = FormatNumber(v[4], "00") + FormatNumber(v[5], "00") + "00";
            timeText = FormatNumber(v[4], "00") + ":" + FormatNumber(v[5], "00");
        } else if (i == 6) {
            // The ID is set before the header lines are written, because they take the patient
            // from run.line and not from the field.
            run.SetPatientId(v[6]);
            HiHeaderLines(e.side, "HI-801", run.line.KanjyaId, dateText, timeText);
        } else if (i == kPredictionSetField) {
            // Stays empty when the key is unknown, and the row is then written without a name. The
            // comparison heeds case, so a finds Asia5 while A finds nothing, and B finds Asia6
            // while b does not.
            std::string_view name;
            for (const auto& [key, set] : kPredictionSets)
                if (key == v[i])
                    name = set;
            e.side.Fields({"予測式セット", name, ""});
        } else if (const FieldRow* row = FindRow(kHeaderRows, static_cast<int>(i))) {
            // A header row that RowLine cannot build is left out without a log entry, unlike the
            // measurement rows, which log it.
            if (auto l = RowLine(*row, v))
                e.side.Line(*l);
        }
    }
    return true;
}

void ItemLine(ParseRun& run, const Item& item, const std::string& value)
{
    // The tests for no value look at the formatted text. Seven asterisks, seven hyphens or an
    // empty text give no result item, although the row in the side file has been written by then
    // with what was received.
    const std::string dt = FormatKeepDecimals(value);
    if (dt == "*******" || dt == "-------" || dt.empty())
        return;
    run.line.KensaCd = item.code;
    run.line.KensaName = item.name;
    run.line.KensaDt = FullWidthSigns(dt);
    run.line.Tani = item.unit;
    run.WriteItem();
}

// Tells which curves were recorded. A flag governs both the curve before bronchodilator and the
// one after it.
struct Indicators {
    bool vc = false, fvc = false, mvv = false;
};

// Writes the side file rows and the result items in one pass over the fields, and returns the
// flags SpirometryCurves needs. The raw fields are kept beside the trimmed copy because the flags
// are tested as received.
Indicators MeasurementBlock(Exam& e, const fs::path& file, const std::vector<std::string>& raw)
{
    ParseRun& run = e.run;
    std::vector<std::string> v = raw;
    for (std::string& f : v)
        f = Trim(f);
    Indicators ind;
    bool badIndicator = false;
    // Any number other than 0 counts as recorded. A missing field or one that is no number counts
    // as not recorded, so its curve is left out, and is noted in badIndicator, so that several bad
    // flags give one log entry instead of one each.
    const auto indicator = [&](std::size_t n) {
        if (n >= raw.size() || !IsNumber(raw[n])) {
            badIndicator = true;
            return false;
        }
        return Val(raw[n]) != 0;
    };
    ind.vc = indicator(1);
    ind.fvc = indicator(2);
    ind.mvv = indicator(3);
    if (badIndicator)
        SkipWithLog(run, "c801_3 波形指示値", file, e.stamp, "3", "txt");
    // Field 285 is the last one with a row. A shorter record ends the walk early without an error,
    // and fields beyond 285 are ignored.
    for (std::size_t i = 5; i < v.size() && i <= 285; ++i) {
        const int n = static_cast<int>(i);
        // One field becomes three rows, which a single table row cannot express. Code 3, for
        // example, gives ステージ１ in the first two rows and the FEV1 >= 80% text in the third.
        if (n == kCopdField) {
            e.side.Fields({"COPD", CodeTextOf(kCopdStageTable, v[i]), "", "", ""});
            e.side.Fields({"COPDコメント", CodeTextOf(kCopdStageTable, v[i]), "", "", ""});
            e.side.Fields({"判読コメント", CodeTextOf(kCopdTextTable, v[i]), "", "", ""});
        } else if (const FieldRow* row = FindRow(n <= kHiMeasurementLast ? kHiMeasurementRows : kRows, n)) {
            if (auto l = RowLine(*row, v))
                e.side.Line(*l);
            else
                SkipWithLog(run, "c801_3 " + std::string(row->label) + " 値不足", file, e.stamp, "3", "txt");
        }
        // Items are interleaved with the rows, so this test comes after the row of the same field
        // has been written.
        if (std::find(std::begin(kItemGroupFields), std::end(kItemGroupFields), n) == std::end(kItemGroupFields))
            continue;
        // A group covers its opening field and the two after it. Field 5 gives VC, Pred.VC and %VC
        // from 5, 6 and 7; field 21 gives FEV1.0 from 21 and FEV1.0% from 23; field 109 gives
        // itself alone. The size test keeps a short record from being read past its end.
        for (const Item& item : kItems)
            if (item.field >= n && item.field <= n + 2 && static_cast<std::size_t>(item.field) < v.size() &&
                (item.field == n || n != 109))
                ItemLine(run, item, v[static_cast<std::size_t>(item.field)]);
    }
    return ind;
}

// ---- curves -------------------------------------------------------------------------------------

// A segment of words [from, to) that ends at the first separator (or at `to`, or the block's end).
struct Segment {
    std::vector<unsigned> words;
    std::size_t end = 0;  // position of the separator (or where the walk stopped)
};

// Reads words until a separator, the limit or the end of the block. A start beyond the end gives
// no words and returns the start as the end, so a chain of calls on a short block yields empty
// segments instead of failing. With dropBeforeMarker the word right before a separator is left
// out: 10, 20, 30, separator gives 10 and 20, with end still on the separator.
Segment Cut(const WordBlock& b, std::size_t from, std::size_t to, bool dropBeforeMarker = false)
{
    Segment s;
    const std::size_t n = std::min(to, b.Words());
    std::size_t p = from;
    for (; p < n && b.Word(p) != kMarker; ++p) {
        if (dropBeforeMarker && p + 1 < b.Words() && b.Word(p + 1) == kMarker)
            continue;
        s.words.push_back(b.Word(p));
    }
    s.end = p;
    return s;
}

// Takes a run of separators as one gap, whatever its length. At or past the end of the block it
// returns the position unchanged.
std::size_t SkipMarkers(const WordBlock& b, std::size_t p)
{
    while (p < b.Words() && b.Word(p) == kMarker)
        ++p;
    return p;
}

constexpr std::size_t kAll = static_cast<std::size_t>(-1);

// Volumes are hundredths above the lowest sample of the segment, so the curve touches zero. With a
// step of 0.025, the words 150, 100, 225 give the points (0, 0.5), (0.025, 0) and (0.05, 1.25).
std::vector<CurvePoint> VolumeTime(const std::vector<unsigned>& s, double step, int timeDecimals)
{
    std::vector<CurvePoint> out;
    if (s.empty())
        return out;
    const unsigned low = *std::min_element(s.begin(), s.end());
    double t = 0;
    for (unsigned w : s) {
        out.push_back({t, RoundOff((static_cast<double>(w) - low) / 100, 2), timeDecimals, 2});
        // The time is rounded at each step, so the binary error of 0.025 or 0.02 does not add up
        // over a long curve.
        t = RoundOff(t + step, timeDecimals);
    }
    return out;
}

// Pairs the two segments by position. Volume counts down from the highest sample and flow is
// centred on 2048: volumes 500 and 300 with flows 2048 and 1848 give (0, 0) and (2, 2). The volume
// segment sets the number of points, so surplus flow samples are dropped.
std::vector<CurvePoint> FlowVolume(const std::vector<unsigned>& volume, const std::vector<unsigned>& flow)
{
    std::vector<CurvePoint> out;
    if (volume.empty())
        return out;
    const unsigned high = *std::max_element(volume.begin(), volume.end());
    for (std::size_t k = 0; k < volume.size(); ++k) {
        // The constant is a double on purpose. Flow words are unsigned, and an integer subtraction
        // would wrap to a huge value for any word above 2048 instead of turning negative.
        const double f = k < flow.size() ? RoundOff((2048.0 - flow[k]) / 100, 2) : 0.0;
        out.push_back({RoundOff((static_cast<double>(high) - volume[k]) / 100, 2), f});
    }
    return out;
}

void HakeiFile(Exam& e, const WordBlock& block)
{
    // The file name takes six characters of the stamp from position 8, so the stamp must be at
    // least that long, or substr throws. This stamp is taken fresh and can differ from the one in
    // the Exam.
    const fs::path path = Block(e, e.run.Ctx().Now().Stamp().substr(8, 6) + "_HAKEI.csv");
    // A failed write is reported and nothing more: the curves still go into the side file.
    if (!WriteHakeiFile(path, block))
        capture::ReportFailure(e.run.Ctx(), "波形ファイル書込不可: " + path.string());
}

void SpirometryCurves(Exam& e, const Indicators& ind)
{
    ParseRun& run = e.run;
    const fs::path file = Block(e, "c801_4.dat");
    const std::optional<WordBlock> loaded = CurveBlockFor(run, file, kMaxSpiroBytes, e.stamp, 4);
    if (!loaded)
        return;
    const WordBlock& b = *loaded;
    HakeiFile(e, b);

    // The segments have no fixed place before bronchodilator; each starts where the separators
    // after the previous one end. All of them up to the flow are therefore cut whatever the flags
    // say. The second one is cut merely to get past it and is not written.
    const Segment vc = Cut(b, 0, kAll);
    const Segment second = Cut(b, SkipMarkers(b, vc.end), kAll);
    const Segment volume = Cut(b, SkipMarkers(b, second.end), kAll);
    const Segment flow = Cut(b, SkipMarkers(b, volume.end), kAll);
    if (ind.vc)
        e.side.Curve("QZB-VC-START", VolumeTime(vc.words, 0.025, 3), "QZB-VC-END");
    if (ind.fvc)
        e.side.Curve("QZB-FVC-START", FlowVolume(volume.words, flow.words), "QZB-FVC-END");
    if (ind.mvv) {
        // The word just before the closing separator is not taken as a sample of this curve, here
        // and in the curve after bronchodilator.
        const Segment mvv = Cut(b, SkipMarkers(b, flow.end), kAll, true);
        e.side.Curve("QZB-MVV-START", VolumeTime(mvv.words, 0.02, 2), "QZB-MVV-END");
    }
    // After bronchodilator the curves stand at fixed places.
    if (ind.vc)
        e.side.Curve("QZB-VC-START(BD)", VolumeTime(Cut(b, 8694, 9894).words, 0.025, 3), "QZB-VC-END(BD)");
    if (ind.fvc)
        e.side.Curve("QZB-FVC-START(BD)", FlowVolume(Cut(b, 11942, 13990).words, Cut(b, 13990, 16038).words),
                     "QZB-FVC-END(BD)");
    if (ind.mvv)
        e.side.Curve("QZB-MVV-START(BD)", VolumeTime(Cut(b, 16038, 16788, true).words, 0.02, 2), "QZB-MVV-END(BD)");
}

// A rhinometry segment: three separators in a row end it; a lone separator repeats the sample
// before it.
std::vector<int> RhinoSegment(const WordBlock& b, std::size_t from, std::size_t to)
{
    std::vector<int> s;
    const std::size_t n = std::min(to, b.Words());
    for (std::size_t p = from; p < n; ++p) {
        const std::uint16_t w = b.Word(p);
        // The look-ahead may pass the end of the segment but not the end of the block. Fewer than
        // three separators at the very end of the block are thus read as repeated samples.
        if (w == kMarker && p + 2 < b.Words() && b.Word(p + 1) == kMarker && b.Word(p + 2) == kMarker)
            break;
        // The words 5, separator, 7 give 5, 5, 7. A separator at the very start has no sample
        // before it and gives 0. Repeating keeps the later samples at their place, which matters
        // because Nostril pairs pressure and flow by position.
        s.push_back(w == kMarker ? (s.empty() ? 0 : s.back()) : SignedWord(w));
    }
    return s;
}

std::vector<CurvePoint> Nostril(const std::vector<int>& pressure, const std::vector<int>& flow, bool pa)
{
    std::vector<CurvePoint> out;
    if (pressure.empty())
        return out;
    const int high = *std::max_element(pressure.begin(), pressure.end());
    const int low = *std::min_element(pressure.begin(), pressure.end());
    for (std::size_t k = 0; k < pressure.size(); ++k) {
        const int p = pressure[k];
        // Samples above zero are measured from the highest pressure, the others, zero included,
        // from the lowest. Pressures 30, 10, 0 and -20 give 0, -2, 2 and 0.
        double x = RoundOff((p > 0 ? p - high : p - low) / 10.0, 2);
        // A pressure sample without a flow sample reads no flow.
        double y = k < flow.size() ? RoundOff((2048.0 - flow[k]) / 100, 2) : 0.0;
        // With the unit setting at 1 the points are scaled by 100 and 1000 and carry no decimals;
        // otherwise they stay as computed above.
        if (pa)
            out.push_back({x * 100, y * 1000, 0, 0});
        else
            out.push_back({x, y});
    }
    return out;
}

void RhinometryCurves(Exam& e)
{
    ParseRun& run = e.run;
    const fs::path file = Block(e, "c801_5.dat");
    const std::optional<WordBlock> loaded = CurveBlockFor(run, file, kMaxRhinoBytes, e.stamp, 5);
    if (!loaded)
        return;
    const WordBlock& b = *loaded;
    HakeiFile(e, b);
    const bool pa = run.Ctx().settings.tani == "1";
    // Each of the four ranges is 1024 words, pressure first and its flow right after it. The words
    // before 1800 are not drawn here, though the curve file written above is given the whole
    // block.
    e.side.Curve("QZB-ANT-RIGHT-START", Nostril(RhinoSegment(b, 1800, 2824), RhinoSegment(b, 2824, 3848), pa),
                 "QZB-ANT-RIGHT-END");
    e.side.Curve("QZB-ANT-LEFT-START", Nostril(RhinoSegment(b, 3848, 4872), RhinoSegment(b, 4872, 5896), pa),
                 "QZB-ANT-LEFT-END");
}

// ---- the respiratory-pressure record ------------------------------------------------------------

// The text between the first STX and the first ETX of the block, both kept, a byte a character.
// A byte that is no character on its own (the first byte of a two-byte character) gives no text:
// the error says which.
CheckedText PressureRecord(const std::string& bytes)
{
    // The STX itself switches the copy on, so it is part of the text, and a further STX is copied
    // like any other character. Without an ETX the text runs to the end of the block.
    CheckedText rec;
    bool on = false;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x02)
            on = true;
        if (on || b == 0x03) {
            // ASCII bytes are copied as they are. Higher bytes are decoded one at a time, which
            // works for the half-width katakana of code page 932, as they take one byte each.
            if (b < 0x80) {
                rec.text += c;
            } else if (CheckedText one = DecodeCp932(std::string_view(&c, 1)); one.ok()) {
                rec.text += one.text;
            } else {
                // The text gathered so far is dropped, so a caller never sees half a record beside
                // an error.
                return {{}, one.error};
            }
        }
        if (b == 0x03)
            break;
    }
    return rec;
}

// The measurement record of the pressure kind is the examination's text in its binary block: a
// byte of it that is not Shift_JIS refuses the examination whole, as a text block's does, before
// anything of it is written.
bool RefusedUndecodedPressureRecord(ParseRun& run, const fs::path& folder)
{
    const fs::path file = folder / "c801_4.dat";
    const WordBlock block = WordBlock::Load(file, kMaxSpiroBytes);
    if (block.state() != WordBlock::State::Read)
        return false; // missing or too large: told where the block is read
    const CheckedText record = PressureRecord(block.Bytes());
    if (record.ok())
        return false;
    // The block as it came, whatever the slot's Log says: nothing received is lost.
    capture::KeepRawFile(run.Ctx(), file, std::atoi(run.Code().c_str()), run.Ctx().Now().Stamp(), "4", "dat");
    BeginExamination(run);
    run.Refused("文字コード不正: " + file.filename().string() + " " + record.error);
    run.HandOver(EmptyFile::HandOver);
    return true;
}

std::string Converted(const std::string& value, bool convert)
{
    // Marks for a missing value are no numbers and pass through unchanged, as do values whose row
    // is not converted. A value of 101.97 becomes 10 when converted.
    if (!convert || !IsNumber(value))
        return value;
    return RoundedText(RoundOff(Val(value) / 10.197, 2), 2);
}

// Turns the decoded record into side file rows, going by field number. It does not check the
// decoding again: HI801Edit has refused a record that does not decode before this point.
void PressureRows(Exam& e, const fs::path& file, const std::string& record)
{
    ParseRun& run = e.run;
    const bool tani = run.Ctx().settings.tani == "1";
    const std::vector<std::string> v = TrimmedFields(record);
    for (std::size_t i = 0; i < v.size() && i <= 173; ++i) {
        const int n = static_cast<int>(i);
        std::string label;
        bool triple = false, converted = false;
        std::string_view unit;
        if (n >= kRhinoFirst && n <= kRhinoLast) {
            // Group and place come from the distance to field 35. Field 50 is 15 away, so group 1
            // and place 2, which is Anterior左鼻腔V(250)Ex. Place 12 closes a group and has no label;
            // the skip keeps the index inside kRhinoMeasure.
            const int group = (n - kRhinoFirst) / 13, place = (n - kRhinoFirst) % 13;
            if (place == 12)
                continue;
            label = std::string(kRhinoPrefix[group]) + std::string(kRhinoMeasure[place]);
            // Field 58 is group 1, place 10, and its label ends in P(50)Ext, where the same place
            // in the other groups ends in P(50)Ex.
            if (n == 58)
                label += "t";
            unit = "cmH2O/(L/s)";
            converted = true;
        } else {
            const PressureRow* row = nullptr;
            for (const PressureRow& r : kPressureRows)
                if (r.field == n)
                    row = &r;
            if (!row)
                continue;
            label = row->label;
            triple = row->triple;
            unit = row->unit;
            converted = row->converted;
        }
        // A row that lacks its second or third value is logged and left out whole, which also
        // keeps the reads of v[i + 1] and v[i + 2] below within the record.
        if (triple && i + 2 >= v.size()) {
            SkipWithLog(run, "c801_4 " + label + " 値不足", file, e.stamp, "4", "dat");
            continue;
        }
        const bool convert = converted && tani;
        // The values divided by 10.197 are kilopascal.
        const std::string u = convert ? ReplaceAll(unit, "cmH2O", "kPa") : std::string(unit);
        e.side.Fields({label, Converted(v[i], convert), triple ? Converted(v[i + 1], convert) : "",
                       triple ? Converted(v[i + 2], convert) : "", u});
    }
}

void PressureReception(Exam& e)
{
    ParseRun& run = e.run;
    const fs::path file = Block(e, "c801_4.dat");
    const std::optional<WordBlock> b = CurveBlockFor(run, file, kMaxSpiroBytes, e.stamp, 4);
    // Without the file the reception ends with no item and no rhinometry curves. A file that
    // exists but gave no block loses its rows alone; the item and the curves below are still
    // written.
    if (!b && !fs::exists(file))
        return;
    if (b)
        PressureRows(e, file, PressureRecord(b->Bytes()).text);
    // The name from the settings wins, and the run's own name stands in when the setting is empty.
    const std::string& name2 = run.Ctx().settings.name2.empty() ? run.Name() : run.Ctx().settings.name2;
    run.WriteItem(name2);
    RhinometryCurves(e);
}

} // namespace

void HI801Edit(ParseRun& run)
{
    const fs::path folder = BlockFolder(run, "c801");
    if (RefusedUndecodedBlock(run, folder))
        return;
    // The receive stage told the two kinds apart by the third text block; so does the parser.
    const std::optional<std::string> third = LastLine(folder / "c801_3.txt");
    // A third block that is missing counts as the pressure kind, as does one whose mode is not H.
    const bool spirometry = third && HI801ModeOf(*third) == "H";
    // The kind has to be known first: c801_4.dat holds curves in a spirometry reception, and
    // decoding those as text would refuse a good examination. The check also has to come before
    // the result file is opened below.
    if (!spirometry && RefusedUndecodedPressureRecord(run, folder))
        return;

    run.Defaults();
    // Cleared so that a patient block without date or time leaves these empty instead of keeping
    // what Defaults put there.
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    // The operator's patient counts even when the patient block carries no ID field.
    run.ApplyCommandLinePatient();
    run.OpenResultFile();
    SideFile side(run);
    // Set before any item is written, so the result lines of the reception carry the path of the
    // side file.
    run.line.GazouFile = side.PathText();
    Exam e{run, folder, side, {}, std::atoi(run.Code().c_str())};
    // When this fails, its error or no-data line is already written, so the code falls through to
    // the hand-over below instead of returning.
    if (HeaderBlocks(e)) {
        if (spirometry) {
            const fs::path file = Block(e, "c801_3.txt");
            if (!third) {
                MissingBlock(e, file);
            } else {
                capture::DataSaveFileTxt(run.Ctx(), *third, e.code, e.stamp, 3);
                const Indicators ind = MeasurementBlock(e, file, Split(*third, ','));
                SpirometryCurves(e, ind);
            }
        } else {
            PressureReception(e);
        }
    }
    // The side file is finished before the hand-over, since the result lines name it. If this
    // reports failure, the result file is not handed over here.
    if (!side.WriteOrKeep())
        return;
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::spirometer
