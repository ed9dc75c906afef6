// HI-302 spirometer (2250): an identification block, a patient header, one record of some 550
// measured values, judgements and values after bronchodilator, and a binary block of curves at
// fixed word positions.
#include "capture/parsers/spirometer/SpirometerParsers.h"

#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "capture/parsers/spirometer/SpiroWords.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {


// ---- block 2: the patient header --------------------------------------------------------------

constexpr CodeText kRace[] = {{1, "白人"},          {2, "黒人"},        {3, "アジア"},       {4, "Latin A. org."},
                              {5, "Indian org."},   {6, "Arabic org."}, {7, "Other(その他)"}};
constexpr CodeTable kRaceTable{kRace, "", ""};

using F = RowForm;
// Numbers are positions in the comma-separated header record, counted from zero. HeaderBlock tries
// its own branches for 13 to 27, 38 to 40, 41 to 57 and 61 before it looks here, so a row added
// for one of those numbers would not be reached. Positions that belong to a date, a time or the
// birth date have no row and so give no line of their own.
constexpr FieldRow kHeaderRows[] = {
    {10, "NAME", F::Header, ""},    {11, "GENDER", F::Header, "", &kGenderCodes}, {12, "RACE", F::Header, "", &kRaceTable},
    {28, "AGE", F::Header, ""},     {29, "HEIGHT", F::Header, "cm"},              {30, "HEIGHT2", F::Header, "inches"},
    {31, "WEIGHT", F::Header, "kg"}, {32, "WEIGHT2", F::Header, "lbs"},           {33, "B.P.2", F::Header, "mmHg"},
    {34, "B.P.", F::Header, "hPa"}, {35, "TEMP.", F::Header, "C"},                {36, "TEMP.", F::Header, "F"},
    {37, "HUMIDITY", F::Header, "%"}, {59, "BSA", F::Header, "m2"},               {60, "SpO2", F::Header, "%"},
    {64, "測定モードフラグ", F::Header, ""}, {65, "その他１", F::Header, ""},      {66, "その他２", F::Header, ""},
};
// Fields 13 to 27 and 41 to 57, in field order.
constexpr std::string_view kAdjustments[] = {
    "ADJUSTMENT",           "ADJUSTMENT_Caucasian", "ADJUSTMENT_African",  "ADJUSTMENT_Asian",
    "ADJUSTMENT_Hispanic",  "ADJUSTMENT_Native",    "ADJUSTMENT_Pacific",  "ADJUSTMENT_Other",
    "ADJUSTMENT_Caucasian2", "ADJUSTMENT_African2", "ADJUSTMENT_Asian2",   "ADJUSTMENT_Hispanic2",
    "ADJUSTMENT_Native2",   "ADJUSTMENT_Pacific2",  "ADJUSTMENT_Other2"};
// HeaderBlock picks a label by position, field 41 being the first and field 57 the seventeenth,
// with no bounds check. Adding or removing a label means changing the range there too.
constexpr std::string_view kOptions[] = {
    "優先", "データ選択", "３データ以上の測定データの扱い", "肺年齢用Item select", "肺年齢用Reference",
    "ATS/NHANESⅢ換気障害評価選択", "換気障害評価用LLN選択", "予測式人種条件判定1", "予測式性別条件判定2",
    "予測式年齢条件判定3", "予測式身長条件判定4", "予測式体重条件判定5", "予測式体重条件判定6",
    "予測式体重条件判定7", "予測式体重条件判定8", "COPD GOLD UPDATE 2008 徴候入力",
    "COPD GOLD UPDATE 2008 評価用予測式"};
// One label for each of fields 38, 39 and 40, which share the code list below.
constexpr std::string_view kPredictionLabels[] = {"予測式セット", "予測式セット2", "予測式セット3"};
// The codes are letters as well as digits, so they are kept as text, and case matters: "B" is
// Asia6 Pred06 while "b" is Pred12(LLN).
constexpr TextCode kPrediction[] = {
    {"1", "Knudson"},          {"2", "Morris"},          {"3", "Polgar"},          {"4", "ITS"},
    {"5", "ERS(ECCS)"},        {"6", "Crapo-Hsu"},       {"7", "Asia1 Pred01"},    {"8", "Asia2 Pred02"},
    {"B", "Asia6 Pred06"},     {"C", "Pred07"},          {"D", "Pred08"},          {"E", "Pred09"},
    {"F", "Pred10"},           {"G", "Pred11"},          {"H", "Korean"},          {"I", "ATS2005"},
    {"J", "Wang 93(USA)"},     {"K", "NHANESⅢ 99(USA)"}, {"L", "Knudson 76(USA)"}, {"M", "Knudson 83(USA)"},
    {"N", "ERS 93(European)"}, {"O", "Crapo 81(USA)"},   {"P", "Morris 71(USA)"},  {"Q", "Pereira 92(Brazil)"},
    {"R", "Zapletal 69(USA)"}, {"S", "Hsu 79(USA)"},     {"T", "Polgar 71(USA)"},  {"U", "Dockery 83(USA)"},
    {"X", "JSPP 08(Japan)"},   {"Y", "Kory/Lindall (USA)"}, {"a", "Pred12"},      {"b", "Pred12(LLN)"},
    {"c", "Pred12(評価)"},
};

// ---- block 3: the record, as one table of report lines by field -------------------------------

// A quantity of seven fields: measured, predicted, percentage, LLN, comparison, equation, spare.
// `single`: its first line holds the measured value only. `oneField`: it has that line only.
struct Quantity {
    // Position of the measured value; the others follow from it. VC at 15 has its prediction at
    // 16, percentage at 17, LLN at 18, comparison at 19 and equation at 20, and leaves 21 unread,
    // so the next quantity starts at 22.
    int field;
    std::string_view label;
    bool single;
    std::string_view unit, llnUnit;
    bool oneField = false;
    // Replaces the label on the equation line only; when empty, that line uses the ordinary label.
    // Only FEV1/FEV6 sets it.
    std::string_view equationLabel = {};
};
// Short names for the `single` column: T gives a first line with three values, S one with the
// measured value alone.
constexpr bool T = false, S = true;
constexpr Quantity kQuantities[] = {
    {15, "VC", T, "L", "L"},            {22, "TV", S, "L", "", true},           {23, "ERV", T, "L", "L"},
    {30, "IRV", S, "L", "", true},      {31, "IC", S, "L", "", true},           {32, "VC/HT", T, "L/m", "L/m"},
    {40, "FVC", T, "L", "L"},           {47, "FEV0.5", T, "L", "L"},            {54, "FEV0.75", T, "L", "L"},
    {61, "FEV1", T, "L", "L"},          {68, "FEV2.0", T, "L", "L"},            {75, "FEV3.0", T, "L", "L"},
    {82, "FEV6.0", T, "L", "L"},        {89, "FEV0.5%", T, "%", "L"},           {96, "FEV0.75%", T, "%", "L"},
    {103, "FEV1/FEV6", T, "%", "L", false, "FEV1/FEV6%"},                       {110, "FEV1%G", T, "%", "%"},
    {117, "FEV1%T", T, "%", "%"},       {124, "FEV2.0%", S, "%", "%"},          {131, "FEV3.0%", T, "L", "%"},
    {138, "FEV6.0%", S, "%", "%"},      {145, "FVC/HT", T, "L/m", "L/m"},       {152, "FEV1/HT", T, "L/m", "L/m"},
    {159, "FEV1/VC-pr", S, "%", "%"},   {166, "MMEF", T, "L/sec", "L/s"},       {173, "PEFR", T, "L/sec", "L/s"},
    {180, "V75", T, "L/sec", "L/s"},    {187, "V50", T, "L/sec", "L/s"},        {194, "V25", T, "L/sec", "L/s"},
    {201, "V10", T, "L/sec", "L/s"},    {208, "V50/V25", T, "L/sec", "L/s"},    {215, "PEF/HT", T, "L/s/m", "L/s/m"},
    {222, "V75/HT", T, "L/s/m", "L/s/m"}, {229, "V50/HT", T, "L/s/m", "L/s/m"}, {236, "V25/H", T, "L/s/m", "L/s/m"},
    {243, "FEV75-85", T, "L/sec", "L/s"}, {250, "FEV200-1200", T, "L/sec", "L/s"}, {277, "MVV43", T, "L/vur", "L"},
    {312, "MVV", T, "L/vur", "L"},
};

constexpr std::string_view kDataNumbers[] = {
    "SVC測定通常時の使用データ番号", "SVC測定BD時の使用データ番号", "FVC測定通常時の使用データ番号",
    "FVC測定BD時の使用データ番号",   "MVV測定通常時の使用データ番号", "MVV測定BD時の使用データ番号",
    "MV測定通常時の使用データ番号",  "MV測定BD時の使用データ番号"};  // fields 6 to 13

// Lines of one field: label, value, three places, unit.
struct Single {
    int field;
    std::string_view label, unit;
};
constexpr Single kSingles[] = {
    {257, "MTC75-50(MTC1)", "1/s"}, {258, "MTC50-25(MTC2)", "1/s"}, {259, "MTC25-RV(MTC3)", "1/s"}, {260, "MTCR", ""},
    {261, "OI", ""}, {262, "AT", "%"}, {263, "PEF TIME", "sec"}, {264, "FET", "sec"}, {265, "Extrap V", "%"},
    {266, "Extrap V%", "%"}, {267, "FIVC", "L"}, {268, "FIV0.5", "L"}, {269, "FIV1.0", "L"}, {270, "FIV1/FVC", "%"},
    {271, "FIV1/FiVC", "%"}, {272, "PIF", "L/sec"}, {273, "IV50", "L/sec"}, {274, "EV50/IV50", ""},
    {275, "IV50/EV50", ""}, {276, "CVI", ""}, {284, "FVC+FEV1", ""}, {285, "ATS-FVC", ""}, {286, "ATS-FVC%", ""},
    {287, "ATS-FEV1", ""}, {288, "ATS-FEV1%", ""}, {289, "FEV1.0%(G)", "%"}, {290, "FEV1.0", "%"},
    {291, "FEF25-75%/FVC", "%"}, {294, "肺年齢", ""}, {295, "肺年齢(実年齢との差)", ""}, {296, "肺年齢(FEV1.0)", ""},
    {304, "JRS肺年齢", ""}, {306, "レーダーチャート(頂点１番目)", ""}, {307, "レーダーチャート(右回り２番目)", ""},
    {308, "レーダーチャート(右回り３番目)", ""}, {309, "レーダーチャート(右回り４番目)", ""},
    {310, "レーダーチャート(右回り５番目)", ""}, {319, "MVV-TV", "L"}, {320, "RR", "n/vur"},
    {321, "MVV/BSA", "L/vur/m2"}, {322, "AVI", ""}, {324, "MV", "L/vur"}, {325, "MV-TV", "L"}, {326, "MV-RR", "n/vur"},
    {327, "BR", "L"}, {328, "VR", "%"}, {339, "換気障害評価用FEV1.0/FVC%", "%"}, {340, "換気障害評価用FVC", "%"},
    {344, "換気障害評価用FEV1.0/FVC%", "%"}, {345, "NHANESⅢ 換気障害評価用FEV1.0/FEV6.0", "%"},
    {346, "NHANESⅢ 換気障害評価用FEV6.0", "L/s"}, {350, "NHANESⅢ 換気機能 FEV6=FVCフラグ", ""},
    {351, "JRS 換気障害評価用FEV1.0/FVC%", "%"}, {352, "JRS 換気障害評価用FVC", "%"}, {384, "VC(BD)", "L"},
    {385, "VC(BD%)", "%"}, {386, "TV(BP)", "L"}, {387, "TV(BP%)", "%"}, {388, "ERV(BD)", "L"}, {389, "ERV(BD%)", "%"},
    {390, "IRV(BD)", "L"}, {391, "IRV(BD%)", "%"}, {392, "IC(BD)", "L"}, {393, "IC(BD%)", "%"},
    {394, "VC/HT(BD)", "L/m"}, {395, "VC/HT(BD%)", "%"}, {397, "FVC(BD)", "L"}, {398, "FVC(BD%)", "%"},
    {399, "FEV0.5(BD)", "L"}, {400, "FEV0.5(BD%)", "%"},
    {501, "FVC+FEV1(BD)", ""}, {502, "FVC+FEV1(BD%)", ""}, {503, "ATS+FVC(BD)", ""}, {504, "ATS+FVC(BD%)", "%"},
    {505, "ATS+FEV1(BD)", ""}, {506, "ATS+FEV1(BD%)", "%"}, {507, "FEF25-75%/FVC(BD)", ""},
    {508, "FEF25-75%/FVC(BD%)", "%"}, {510, "MVV(BD)", "L"}, {511, "MVV(BD%)", "%"}, {512, "MVV-TV(BD)", "L"},
    {513, "MVV-TV(BD%)", "%"}, {514, "MVV-RR(BD)", "C/vur"}, {515, "MVV-RR(BD%)", "%"},
    {516, "MVV/BSA(BD)", "L/vur/m2"}, {517, "MVV/BSA(BD%)", "%"}, {518, "MVV-AVI(BD)", ""}, {519, "MVV-AVI(BD%)", "%"},
    {521, "MV(BD)", "L/vur"}, {522, "MV(BD%)", "%"}, {523, "MV-TV(BD)", "L"}, {524, "MV-TV(BD%)", "%"},
    {525, "MV-RR(BD)", "C/vur"}, {526, "MV-RR(BD%)", "%"}, {527, "MV-BR(BD)", "L"}, {528, "MV-BR(BD%)", "%"},
    {529, "MV-VR(BD)", "%"}, {530, "MV-VR(BD%)", "%"},
};

// Values after bronchodilator: field 401 + 2k its value, 402 + 2k its percentage.
constexpr Single kBdStems[] = {
    {401, "FEV0.75", "L"}, {403, "FEV1", "L"}, {405, "FEV2.0", "L"}, {407, "FEV3.0", "L"}, {409, "FEV6.0", "L"},
    {411, "FEV0.5%", "%"}, {413, "FEV0.75%", "%"}, {415, "FEV1.0/FEV6.0", "%"}, {417, "FEV1%G", "%"},
    {419, "FEV1%T", "%"}, {421, "FEV2.0%", "%"}, {423, "FEV3.0%", "%"}, {425, "FEV6.0%", "%"}, {427, "FVC/HT", "L/m"},
    {429, "FEV1/HT", "L/m"}, {431, "FEV1/VC-pr", ""}, {433, "MMEF", "L/s"}, {435, "PEFR", "L/s"}, {437, "V75", "L/s"},
    {439, "V50", "L/s"}, {441, "V25", "L/s"}, {443, "V10", "L/s"}, {445, "V50/V25", ""}, {447, "PEF/HT", "L/sec"},
    {449, "V75/HT", "L/s/m"}, {451, "V50/HT", "L/s/m"}, {453, "V25/HT", "L/s/m"}, {455, "FEF75-85", "L/s"},
    {457, "FEF200-1200", "L/s"}, {459, "MTC75-50", "1/s"}, {461, "MTC50-25", "1/s"}, {463, "MTC25-RV", "1/s"},
    {465, "MTCR", ""}, {467, "OI", "s"}, {469, "AT", "%"}, {471, "PEF TIME", "s"}, {473, "FET", "s"},
    {475, "ExtrapV", "L"}, {477, "ExtrapV%", "%"}, {479, "FIVC", "L"}, {481, "FIV0.5", "L"}, {483, "FIV1.0", "L"},
    {485, "FIV1/FVC", "%"}, {487, "FIV1/FIVC", "%"}, {489, "PIF", "L/s"}, {491, "IV50", "L/s"},
    {493, "EV50/IV50", ""}, {495, "IV50/EV50", ""}, {497, "CVI", ""}, {499, "MVV43", "L"},
};
constexpr int kBdPercentInLm = 430;  // the FEV1/HT percentage carries "L/m"

constexpr CodeText kLowCapacity[] = {
    {1, "Low vital capacity"}, {2, "Low vital capacity，perhaps due to restriction of lung volumes"}};
constexpr CodeText kQcMessage[] = {{0, "未測定"},           {1, "don't hesitate"}, {2, "blast out faster"},
                                   {3, "blow out longer"}, {4, "blast out harder"}, {5, "deeper breath"}};
constexpr CodeText kQcGrade[] = {{0, "未測定"}, {1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "F"}};
constexpr CodeTable kLowCapacityTable{kLowCapacity, "", ""};
constexpr CodeTable kQcMessageTable{kQcMessage, "未測定", ""};
constexpr CodeTable kQcGradeTable{kQcGrade, "未測定", ""};

// A field whose value is a code, written as the text that its table gives. Only the address of the
// table is kept, so the table has to live as long as the entries built from it, which is the whole
// program.
struct Coded {
    int field;
    std::string_view label;
    const CodeTable* codes;
};
constexpr Coded kCoded[] = {
    {330, "F(%VC)", &kHiJudgementCodes},
    {331, "F(FEV1%G)", &kHiDyspnoeaCodes},
    {341, "KANKI", &kHiPatternCodes},
    {342, "TEIDO", &kHiSeverityCodes},
    {343, "換気機能 Obstruction Low vital capacity評価", &kLowCapacityTable},
    {347, "NHANESⅢ 換気機能 評価", &kHiPatternCodes},
    {348, "NHANESⅢ 換気機能 程度", &kHiSeverityCodes},
    {349, "換気機能 Obstruction Low vital capacity評価", &kLowCapacityTable},
    {353, "JRS 換気障害評価用FVC", &kHiPatternCodes},
    {354, "JRS 換気機能 評価", &kHiSeverityCodes},
    {355, "気道可逆性(評価)", &kHiReversibilityCodes},
    {356, "MASYO", &kHiPresenceCodes},
    {372, "NHANES QC メッセージ", &kQcMessageTable},
    {373, "NHANES QC グレード", &kQcGradeTable},
    {546, "NHANES QC メッセージ(BD)", &kQcMessageTable},
    {547, "NHANES QC グレード(BD)", &kQcGradeTable},
};
// Quality verdicts, runs of consecutive fields.
constexpr std::string_view kQc[] = {"QC-Extrapv%", "QC-PEF TIME", "QC-FET", "QC-", "QC-FVC",
                                    "QC-FEV1.0",   "QC-PEF",      "QC-SVC", "QC-MVV"};
constexpr std::string_view kNhanesQc[] = {"NHANES-QC-Extrapv%", "NHANES-QC-PEF TIME", "NHANES-QC-FET",
                                          "NHANES-QC-PEF", "NHANES-QC-FEV6.0"};
constexpr std::string_view kJrsQc[] = {"JRS-QC-Extrapv", "JRS-QC-Extrapv%", "JRS-QC-FET", "JRS-QC-Prato",
                                       "JRS-QC-FVC",     "JRS-QC-FEV1.0",   "JRS-QC-SVC"};
// The field of a label is `first` plus its place in the list. With 358 and kQc, "QC-FET" is the
// third label and so field 360; the nine labels end at 366, right before the next run at 367.
// Inserting a label in the middle moves every later one to another field.
struct QualityRun {
    int first;
    std::span<const std::string_view> labels;
    std::string_view suffix;
};
constexpr QualityRun kQuality[] = {
    {358, kQc, ""}, {367, kNhanesQc, ""}, {374, kJrsQc, ""}, {532, kQc, "(BD)"}, {541, kNhanesQc, "(BD)"},
    {548, kJrsQc, ""},
};
// Two neighbouring fields on one line: 333 also takes 334. The first value place of that line
// stays empty, so the two values stand in the second and third places.
struct Pair {
    int field;
    std::string_view label, unit;
};
constexpr Pair kPairs[] = {
    {333, "じん肺判定VC", "L"}, {335, "じん肺判定FEV1.0", "L"}, {337, "じん肺判定FEV1.0%(G)", "%"}};
constexpr int kCopdField = 382;

// The texts besides the empty one that keep a value from its result line.
enum class Markers { Seven, Six, Four };
// Ties a value of the record to a result item. `field` is where the value is read, while `item`
// counts from one in kHiItems, so ResultItem subtracts one.
struct ResultField {
    int after;  // the line of this field comes first
    int field, item;
    std::string_view unit;
    // Selects the pair of filler texts passed along with the value; seven characters unless a row
    // says otherwise.
    Markers markers = Markers::Seven;
};
// `after` must be the field of an entry in Block3Entries, or the row is never matched. `field`
// must not go past the last field of that entry, because the length check made for the entry is
// the only one that covers it. For example {40, 42, 23, "%"} follows the FVC line, which spans 40
// to 42, and sends its percentage as item 23.
constexpr ResultField kResults[] = {
    {15, 15, 1, "L"},      {15, 16, 2, "L"},        {15, 17, 3, "%"},       {40, 40, 4, "L"},
    {40, 42, 23, "%"},     {61, 61, 5, "L"},        {61, 63, 6, "%"},       {110, 110, 7, "%"},
    {173, 173, 9, "L/sec"}, {173, 174, 10, "L/sec"}, {173, 175, 11, "%"},   {180, 180, 25, "L/s"},
    {180, 182, 26, "%"},   {187, 187, 28, "L/s"},   {187, 189, 29, "%"},    {194, 194, 31, "L/s"},
    {194, 196, 32, "%"},   {208, 208, 34, "L/s"},   {236, 236, 37, "L/s/m"}, {236, 238, 38, "%"},
    {294, 294, 8, "", Markers::Four},                {384, 384, 12, "L"},    {385, 385, 14, "%", Markers::Six},
    {397, 397, 15, "L"},   {403, 403, 16, "L"},     {404, 404, 17, "%", Markers::Six},
    {417, 417, 18, "%"},   {435, 435, 20, "L/s"},   {436, 436, 22, "%", Markers::Six},
    {437, 437, 27, "L/s"}, {439, 439, 30, "L/s"},   {441, 441, 33, "L/s"},  {445, 445, 36, "L/s"},
    {453, 453, 39, "L/s/m"},
};
// The groups read the record up to this field whatever its length; later fields only as far as sent.
constexpr int kGroupsLast = 500;

// The kind decides how many fields an entry reads and in which places of the report line they go.
// Triple takes three fields, Pair takes two, and the others take one.
enum class Rec { Triple, Single, Lln, Compare, Equation, Plain, Coded, Pair, Copd };
struct Entry {
    int field;
    Rec rec;
    // An owned string, because many labels are put together from a stem and a suffix; the unit can
    // stay a view since it points at literals.
    std::string label;
    std::string_view unit;
    const CodeTable* codes = nullptr;
    // The highest field the entry reads: 17 for the Triple at 15, 334 for the Pair at 333, and the
    // field itself for the other kinds. MeasurementBlock compares it with the record length before
    // reading anything.
    int Last() const { return field + (rec == Rec::Triple ? 2 : rec == Rec::Pair ? 1 : 0); }
};

// Every report line of block 3 by the field that writes it, in field order.
const std::vector<Entry>& Block3Entries()
{
    // Built on the first call and shared afterwards, so the tables are joined and sorted once for
    // the whole process and callers get a reference that stays valid.
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> e;
        for (std::size_t i = 0; i < std::size(kDataNumbers); ++i)
            e.push_back({6 + static_cast<int>(i), Rec::Plain, std::string(kDataNumbers[i]), ""});
        for (const Quantity& q : kQuantities) {
            const std::string label(q.label);
            // A `single` quantity with further lines still occupies seven fields. FEV2.0% at 124
            // writes 124 alone, leaves out 125 and 126, and goes on with its LLN at 127.
            e.push_back({q.field, q.single ? Rec::Single : Rec::Triple, label, q.unit});
            // These quantities take one field and the next one starts right behind: TV is 22 and
            // ERV is 23. Going on would read ERV's fields as the LLN and comparison of TV.
            if (q.oneField)
                continue;
            e.push_back({q.field + 3, Rec::Lln, label + "_LLN", q.llnUnit});
            e.push_back({q.field + 4, Rec::Compare, label + "_測定値とLLN値の比較結果", ""});
            const std::string equation(q.equationLabel.empty() ? q.label : q.equationLabel);
            e.push_back({q.field + 5, Rec::Equation, equation + "_使用予測式（成人or小児）", ""});
        }
        for (const Single& s : kSingles)
            e.push_back({s.field, Rec::Single, std::string(s.label), s.unit});
        for (const Single& s : kBdStems) {
            e.push_back({s.field, Rec::Single, std::string(s.label) + "(BD)", s.unit});
            // The percentage sits one field behind its value. Field 430, behind FEV1/HT at 429, is
            // the one that gets "L/m" as its unit.
            e.push_back({s.field + 1, Rec::Single, std::string(s.label) + "(BD%)",
                         s.field + 1 == kBdPercentInLm ? "L/m" : "%"});
        }
        for (const Coded& c : kCoded)
            e.push_back({c.field, Rec::Coded, std::string(c.label), "", c.codes});
        for (const QualityRun& q : kQuality) {
            int field = q.first;
            for (std::string_view label : q.labels)
                e.push_back({field++, Rec::Coded, std::string(label) + std::string(q.suffix), "", &kHiQualityCodes});
        }
        for (const Pair& p : kPairs)
            e.push_back({p.field, Rec::Pair, std::string(p.label), p.unit});
        e.push_back({kCopdField, Rec::Copd, "COPD", ""});
        // The entries were added table by table, so fields 257 and up stand before the values of
        // other tables that precede them in the record. MeasurementBlock stops at the first entry
        // that does not fit, which is only right in ascending order. Field numbers must also stay
        // unique across the tables, since a second entry for a field would send its result items
        // twice.
        std::stable_sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.field < b.field; });
        return e;
    }();
    return entries;
}

// ---- the examination --------------------------------------------------------------------------

using Exam = HiExam;

fs::path BlockPath(const Exam& e, int n) { return e.folder / ("c2250_" + std::to_string(n) + ".txt"); }

// The last line of a text block after the byte 0xFF (which CP932 does not map) was dropped or
// blanked; block 3 also loses its STX bytes. Every other byte is checked: one that is not
// Shift_JIS leaves the text empty and names itself in `error`.
std::optional<CheckedText> CleanLastLine(const fs::path& file, bool blankFF)
{
    // With the error code, a path that cannot be examined counts as no file instead of throwing. A
    // missing or unreadable file gives an empty optional, which the caller can tell from a file
    // that was read but did not decode.
    std::error_code ec;
    std::string bytes;
    if (!fs::is_regular_file(file, ec) || !ReadFileBytes(file, bytes))
        return std::nullopt;
    std::string clean;
    clean.reserve(bytes.size());
    for (const char c : bytes) {
        // Testing single bytes cannot cut a two-byte character in half, because neither 0xFF nor
        // 0x02 occurs as part of one in Shift_JIS. The flag governs both: block 3 gets a blank for
        // 0xFF and loses 0x02, while block 2 loses 0xFF and keeps 0x02 for the decoder.
        if (c == '\xFF') {
            if (blankFF)
                clean += ' ';
        } else if (!(blankFF && c == '\x02')) {
            clean += c;
        }
    }
    // The whole file is decoded before the last line is taken, so a bad byte in an earlier line
    // makes the block fail as well.
    CheckedText text = DecodeCp932(clean);
    if (text.ok())
        text.text = LastLineOf(text.text);
    return text;
}

const std::string& At(const std::vector<std::string>& v, std::size_t i)
{
    // Static so that a reference can be returned for a position beyond the record; a short record
    // then reads as empty fields.
    static const std::string kEmpty;
    return i < v.size() ? v[i] : kEmpty;
}

// Brings a number to the width of the mask, so "5" with "00" becomes "05". Text that is no number,
// the empty text included, passes through unchanged.
std::string Pad(const std::string& v, const char* mask) { return IsNumber(v) ? FormatNumber(v, mask) : v; }

// Walks the fields that were sent, in order, so a short header just gives fewer lines. The order
// matters: the date is put together at field 2 and the time at field 5, and both are needed at
// field 9, where the heading is written.
void HeaderBlock(Exam& e, const std::vector<std::string>& v)
{
    ParseRun& run = e.run;
    std::string date, time;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const int n = static_cast<int>(i);
        if (n == 2) {
            // Fields 3 and 4 are read here together with field 2. When they are missing, their
            // places between the slashes stay empty.
            date = Pad(v[2], "0000") + "/" + Pad(At(v, 3), "00") + "/" + Pad(At(v, 4), "00");
            run.line.KensaYmd = RemoveAll(date, "/");
        } else if (n == 5) {
            time = Pad(v[5], "00") + ":" + Pad(At(v, 6), "00") + ":" + Pad(At(v, 7), "00");
            run.line.KensaHm = RemoveAll(time, ":");
        } else if (n == 9) {
            // The patient number has to be set first, because the heading on the next line takes
            // it from the result line.
            run.SetPatientId(v[9]);
            HiHeaderLines(e.side, "HI-302", run.line.KanjyaId, date, time);
        } else if (n >= 13 && n <= 27) {
            e.side.Fields({kAdjustments[i - 13], v[i], ""});
        } else if (n >= 38 && n <= 40) {
            e.side.Fields({kPredictionLabels[i - 38], TextCodeOf(kPrediction, v[i]), ""});
        } else if (n >= 41 && n <= 57) {
            e.side.Fields({kOptions[i - 41], v[i], ""});
        } else if (n == 61) {
            // Year, month and day come from fields 61 to 63 and are joined without separators, the
            // last two padded to two digits. Fields 62 and 63 match no branch or row when the loop
            // reaches them, so they are not written again.
            std::string birth = Pad(v[61], "0000");
            for (std::size_t k = 62; k <= 63; ++k)
                birth += Pad(At(v, k), "00");
            e.side.Fields({"生年月日", birth, ""});
        } else if (const FieldRow* row = FindRow(kHeaderRows, n)) {
            // RowLine may decide that a row yields no line, so its result is checked before it is
            // written.
            if (auto line = RowLine(*row, v))
                e.side.Line(*line);
        }
    }
}

void ResultItem(ParseRun& run, const ResultField& r, const std::string& field)
{
    // Indexed by the value of Markers, so the order here must be that of the enum: seven, six,
    // four. Each pair holds one run of asterisks and one of hyphens of the same length.
    static constexpr std::pair<std::string_view, std::string_view> kMarkers[] = {
        {"*******", "-------"}, {"******", "------"}, {"****", "----"}};
    const auto& [a, b] = kMarkers[static_cast<int>(r.markers)];
    // The items are the HI-105's, but PEFR has its code in the tens like the others.
    const HiItem& item = kHiItems[static_cast<std::size_t>(r.item - 1)];
    // The item code is "2250" followed by the suffix from the shared list. Item 9 is the exception
    // and becomes "2250090".
    HiResultItem(run, item.name, "2250" + std::string(r.item == 9 ? "090" : item.suffix), field, r.unit, a, b);
}

// Turns the record into report lines and, between them, result items. It also sets the two
// presence texts that WaveBlock tests, so it has to run before the curves.
void MeasurementBlock(Exam& e, const std::string& line)
{
    ParseRun& run = e.run;
    // The presence texts are taken from the plain split at positions 2 and 3; the values below
    // come from a second, trimmed split of the same line.
    const std::vector<std::string> raw = Split(line, ',');
    e.vcPresence = At(raw, 2);
    e.fvcPresence = At(raw, 3);
    const std::vector<std::string> v = TrimmedFields(line);
    // Reads without a bounds check. It relies on the test of Last() at the top of the loop, and
    // for result items on the rule that they stay within the fields of their entry.
    const auto field = [&](int n) -> const std::string& { return v[static_cast<std::size_t>(n)]; };
    for (const Entry& entry : Block3Entries()) {
        // An entry is written whole or not at all. A record of 100 fields ends at position 99: the
        // FEV0.75% values at 96 to 98 and the LLN at 99 are written, then the comparison at 100
        // does not fit and the loop ends.
        if (static_cast<std::size_t>(entry.Last()) >= v.size()) {
            // Running out at or before field 500 is reported with the label where the values stop.
            // Beyond that a shorter record is accepted without a message.
            if (entry.field <= kGroupsLast)
                SkipWithLog(run, "c2250_3 " + entry.label + " 以降 値不足", BlockPath(e, 3), e.stamp, "003", "txt");
            // Nothing further can fit, as the entries are in ascending order.
            break;
        }
        const std::string& f = field(entry.field);
        switch (entry.rec) {
        case Rec::Triple: e.side.Fields({entry.label, f, field(entry.field + 1), field(entry.field + 2), entry.unit}); break;
        case Rec::Single: e.side.Fields({entry.label, f, "", "", entry.unit}); break;
        case Rec::Lln: e.side.Fields({entry.label, f, entry.unit}); break;
        case Rec::Compare:
        case Rec::Equation:
        case Rec::Plain: e.side.Fields({entry.label, f, ""}); break;
        case Rec::Coded: e.side.Fields({entry.label, CodeTextOf(*entry.codes, f), "", "", ""}); break;
        case Rec::Pair: e.side.Fields({entry.label, "", f, field(entry.field + 1), entry.unit}); break;
        case Rec::Copd: HiCopdLines(e.side, f); break;
        }
        // Result items go out directly after the report line they belong to, which fixes their
        // order. One line can send several: the PEFR entry at 173 sends its value, prediction and
        // percentage.
        for (const ResultField& r : kResults)
            if (r.after == entry.field)
                ResultItem(run, r, field(r.field));
    }
}

// ---- block 4: the curves at fixed word positions ----------------------------------------------

constexpr std::size_t kNoCap = static_cast<std::size_t>(-1);

// The words from `start` up to the first end marker, the end of the block or `cap` words; returns
// the position where it stopped.
std::size_t Collect(const WordBlock& b, std::size_t start, std::size_t cap, std::vector<unsigned>& out)
{
    // The buffer is reused between sections and must not keep words of the last one. If `start`
    // lies beyond the block, the loop does not run, the list stays empty and `start` itself is
    // returned.
    out.clear();
    std::size_t i = start;
    // The bound on the block comes first so that Word is not asked for a position outside it. The
    // marker itself is not stored, and the returned position points at it. With kNoCap, the
    // largest possible count, the limit has no effect.
    for (; i < b.Words() && i - start < cap && b.Word(i) != kMarker; ++i)
        out.push_back(b.Word(i));
    return i;
}


// True for a number other than zero. Empty text, as when block 3 was absent or too short, and any
// other text count as no measurement.
bool Present(const std::string& presence) { return IsNumber(presence) && Val(presence) != 0; }

// Cuts the binary block into sections for VC, FVC and MVV, first the normal measurement and then
// the one after bronchodilator. The sections run one after another and share their buffers, so
// each must write its curve before the next one starts.
void WaveBlock(Exam& e)
{
    const std::optional<WordBlock> loaded =
        WaveBlockWithDump(e.run, e.folder / "c2250_4.dat", kHiMaxWaveBytes, e.stamp, 4, "c2250");
    if (!loaded)
        return;
    const WordBlock& b = *loaded;
    const bool vc = Present(e.vcPresence), fvc = Present(e.fvcPresence);
    std::vector<unsigned> words, volume;
    std::vector<int> flow;

    // The same flag from block 3 governs the normal and the bronchodilator section. The lowest
    // word of the section is handed over as the base of the curve.
    const auto vcSection = [&](std::size_t start, std::size_t cap, std::string_view from, std::string_view to) {
        Collect(b, start, cap, words);
        if (vc)
            e.side.Curve(from, TimeCurve(words, Lowest(words), 0.1, 3), to);
    };
    // An FVC curve joins two lists, volumes and flows. The start of the flows is either given or,
    // when absent, found from the point where the volumes ended.
    const auto fvcSection = [&](std::size_t volumes, std::optional<std::size_t> flows, std::string_view from,
                                std::string_view to) {
        std::size_t end = Collect(b, volumes, kNoCap, volume);
        if (!flows) {
            // The flows follow the volumes after any run of end markers.
            while (end < b.Words() && b.Word(end) == kMarker)
                ++end;
            flows = end;
        }
        Collect(b, *flows, kNoCap, words);
        flow.clear();
        // The flow words are centred on 2048 and run the other way round: 2000 becomes 48 and 2100
        // becomes -52. The cast to signed comes before the subtraction, since unsigned arithmetic
        // would wrap for words above 2048.
        for (unsigned w : words)
            flow.push_back(2048 - static_cast<int>(w));
        if (fvc)
            e.side.Curve(from, FlowCurve(volume, Highest(volume), flow, true), to);
    };
    // No presence flag is consulted here, so Curve is called for MVV even when the section holds
    // no samples.
    const auto mvvSection = [&](std::size_t start, std::string_view from, std::string_view to) {
        Collect(b, start, kNoCap, words);
        // The word before the closing end marker ends the stroke and is no sample.
        if (!words.empty())
            words.pop_back();
        e.side.Curve(from, TimeCurve(words, Lowest(words), 0.02, 2), to);
    };
    // Starts are counted in words, not bytes. The first VC section is the only one with a limit:
    // it ends after 1200 words if no end marker comes earlier.
    vcSection(0, 1200, "QZB-VC-START", "QZB-VC-END");
    fvcSection(9392, 13488, "QZB-FVC-START", "QZB-FVC-END");
    mvvSection(17584, "QZB-MVV-START", "QZB-MVV-END");
    vcSection(18935, kNoCap, "QZB-VC-START(BD)", "QZB-VC-END(BD)");
    // The volumes and flows after bronchodilator share the stretch from 28326 up to the MVV
    // section at 36518, and the start of the flows is searched for. In the normal section above,
    // they start at a fixed 13488.
    fvcSection(28326, std::nullopt, "QZB-FVC-START(BD)", "QZB-FVC-END(BD)");
    mvvSection(36518, "QZB-MVV-START(BD)", "QZB-MVV-END(BD)");
    // `words` still holds the last section, so this stores the sample count of the MVV curve after
    // bronchodilator. HI302Edit puts the number, in four digits, behind the time stamp of the next
    // examination: 250 samples give "0250". Without a loaded curve block the earlier count stays.
    e.run.Ctx().Process().hi302LoopCounter = static_cast<std::int32_t>(words.size());
}

// Block 1: the instrument kind. False when the examination ends with an error line.
bool KindBlock(Exam& e)
{
    const fs::path file = BlockPath(e, 1);
    const std::optional<CheckedText> checked = CheckedLastLine(file);
    // The block is passed on for keeping before its contents are judged, with a flag that says
    // whether decoding failed, so this also happens for one that is refused below.
    if (checked)
        KeepTextBlock(e.run, file, e.stamp, "001", !checked->ok());
    if (checked && !checked->ok()) {
        e.run.Refused(checked->error);
        return false;
    }
    const std::optional<std::string> line = checked ? std::optional<std::string>(checked->text) : std::nullopt;
    // No block and a block whose last line is empty are both treated as an examination without
    // data.
    if (!line || line->empty()) {
        e.run.NoData();
        return false;
    }
    const std::vector<std::string> fields = Split(*line, ',');
    // The third field has to be "10" once blanks are trimmed. A line with fewer than three fields
    // names no kind and is let through.
    if (fields.size() > 2 && Trim(fields[2]) != "10") {
        e.run.WriteErrorLine("検査機器が違います。");
        return false;
    }
    return true;
}

} // namespace

void HI302Edit(ParseRun& run)
{
    BeginExamination(run);
    SideFile side(run);
    // The path goes into the result line before any item is sent, although the side file itself is
    // written only at the end.
    run.line.GazouFile = side.PathText();
    // Read before WaveBlock replaces it, so the stamp carries the count left by an earlier
    // examination.
    const std::string counter = FormatNumber(static_cast<double>(run.Ctx().Process().hi302LoopCounter), "0000");
    Exam e{run, BlockFolder(run, "c2250"), run.Ctx().Now().Stamp() + counter, side, std::atoi(run.Code().c_str()), {}, {}};
    if (KindBlock(e)) {
        // Both blocks are read and decoded before either is used. A fault in the measurements can
        // then still stop the examination while no header line has been added.
        const std::optional<CheckedText> header = CleanLastLine(BlockPath(e, 2), false);
        const std::optional<CheckedText> measured = CleanLastLine(BlockPath(e, 3), true);
        if (header)
            KeepTextBlock(run, BlockPath(e, 2), e.stamp, "002", !header->ok());
        if (measured)
            KeepTextBlock(run, BlockPath(e, 3), e.stamp, "003", !measured->ok());
        // The header names the patient of the measurement: a block that does not decode refuses
        // the examination whole, never its results under no patient or the header with a guess.
        const CheckedText* bad = header && !header->ok() ? &*header : measured && !measured->ok() ? &*measured : nullptr;
        // If both blocks fail to decode, the message names the fault of the header. The side file
        // is still written and handed over, as on the normal way out.
        if (bad) {
            run.Refused("文字コード不正: " + bad->error);
            if (side.WriteOrKeep())
                run.HandOver(EmptyFile::HandOver);
            return;
        }
        if (header)
            HeaderBlock(e, TrimmedFields(header->text));
        // Has to come before the curves. Without block 3 the presence texts stay empty and the VC
        // and FVC curves are left out.
        if (measured)
            MeasurementBlock(e, measured->text);
        std::error_code ec;
        if (fs::exists(e.folder / "c2250_4.dat", ec))
            WaveBlock(e);
    }
    // Reached also when KindBlock ended the examination, so its error or no-data outcome is handed
    // over as well. If the side file cannot be written, nothing is handed over.
    if (!side.WriteOrKeep())
        return;
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::spirometer
