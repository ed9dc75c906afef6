// HI-105 spirometer (0720): an identification block, a patient header, one record of measured
// values, judgements and values after bronchodilator, and a binary block of curves.
#include "capture/parsers/spirometer/SpirometerParsers.h"

#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "capture/parsers/spirometer/SpiroWords.h"

#include <algorithm>
#include <cstdlib>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {


using F = RowForm;

// ---- block 2: the patient header --------------------------------------------------------------

constexpr FieldRow kHeaderRows[] = {
    {8, "GENDER", F::Header, "", &kGenderCodes}, {9, "RACE", F::Header, "", &kRaceCodes},
    {10, "ADJUSTMENT", F::Header, ""},           {11, "AGE", F::Header, ""},
    {12, "HEIGHT", F::Header, "cm"},             {13, "WEIGHT", F::Header, "kg"},
    {14, "B.P.", F::Header, "mmHg"},             {15, "TEMP.", F::Header, "C"},
    {16, "HUMIDITY", F::Header, "%"},            {18, "BSA", F::Header, "m2"},
    {19, "SpO2", F::Header, "%"},
};

// The keys are text because the codes go on from digits to letters. The letters are listed in
// upper case, and HeaderBlock converts the field before the lookup.
constexpr TextCode kPrediction[] = {
    {"1", "Knudson"}, {"2", "Morris"}, {"3", "Polgar"}, {"4", "ITS"},    {"5", "ECCS"},   {"6", "Crapo-Hsu"},
    {"7", "Pred01"},  {"8", "Pred02"}, {"9", "Asia3"},  {"0", "Asia4"},  {"A", "Asia5"},  {"B", "Pred06"},
    {"C", "Pred07"},  {"D", "Pred08"}, {"E", "Pred09"}, {"F", "Pred10"}, {"G", "Pred11"}, {"W", "USE"},
};
constexpr TextCode kRespiratory[] = {{"0", "未測定"}, {"1", "有り"}, {"2", "無し"}};
// Selected by field 24 of the header; field 23, which uses the table above, prints under the same
// label.
constexpr TextCode kDyspnoea[] = {{"0", "未測定"},       {"1", "呼吸困難度Ⅰ"}, {"2", "呼吸困難度Ⅱ"},
                                  {"3", "呼吸困難度Ⅲ"}, {"4", "呼吸困難度Ⅳ"}, {"5", "呼吸困難度Ⅴ"}};

// ---- block 3: measured values, judgements, values after bronchodilator ------------------------

constexpr TextCode kLungAgeGroup[] = {{"0", "無効"},      {"1", "グループA"}, {"2", "グループB"},
                                      {"3", "グループC"}, {"4", "グループD"}, {"5", "グループE"}};
// MeasurementBlock tests for this field before it searches the row tables, because its value is a
// text code and not a number to print.
constexpr int kLungAgeGroupField = 110;
constexpr int kCopdField = 142;

// Report lines of block 3 from field 109 by the field that starts them (before: kHiMeasurementRows).
// Fields 110 and 142 are built apart.
constexpr FieldRow kRows[] = {
    {109, "肺年齢", F::Value, ""},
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
    {123, "F(%VC)", F::Code, "", &kHiJudgementCodes},
    {124, "F(FEV1%G)", F::Code, "", &kHiDyspnoeaCodes},
    {126, "じん肺判定VC", F::Pair, "L"},
    {128, "じん肺判定FEV1.0", F::Pair, "L"},
    {130, "じん肺判定FEV1.0%(G)", F::Pair, "%"},
    {132, "KANKI", F::Code, "", &kHiPatternCodes},
    {133, "TEIDO", F::Code, "", &kHiSeverityCodes},
    {134, "気道可逆性(評価)", F::Code, "", &kHiReversibilityCodes},
    {135, "MASYO", F::Code, "", &kHiPresenceCodes},
    {136, "QC-Extrapv%", F::Code, "", &kHiQualityCodes},
    {137, "QC-PEF TIME", F::Code, "", &kHiQualityCodes},
    {138, "QC-FET", F::Code, "", &kHiQualityCodes},
    {139, "QC-", F::Code, "", &kHiQualityCodes},
    {140, "QC-FVC", F::Code, "", &kHiQualityCodes},
    {141, "QC-FEV1.0", F::Code, "", &kHiQualityCodes},
    {144, "VC(BD)", F::Value, "L"},
    {145, "VC(BD%)", F::Value, "%"},
    {146, "TV(BP)", F::Value, "L"},
    {147, "TV(BP%)", F::Value, "%"},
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
    {166, "FEV0.5%(BD)", F::Value, "%"},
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
    {179, "FEV1/HT(BD%)", F::Value, "L/m"},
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
    {194, "V50/V25(BD)", F::Value, ""},
    {195, "V50/V25(BD%)", F::Value, "%"},
    {196, "PEF/HT(BD)", F::Value, "L/sec"},
    {197, "PEF/HT(BD%)", F::Value, "%"},
    {198, "V75/HT(BD)", F::Value, "L/s/m"},
    {199, "V75/HT(BD%)", F::Value, "%"},
    {200, "V50/HT(BD)", F::Value, "L/s/m"},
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
    {224, "ExtrapV(BD)", F::Value, "L"},
    {225, "ExtrapV(BD%)", F::Value, "%"},
    {226, "ExtrapV%(BD)", F::Value, "%"},
    {227, "ExtrapV%(BD%)", F::Value, "%"},
    {228, "FIVC(BD)", F::Value, "L"},
    {229, "FIVC(BD%)", F::Value, "%"},
    {230, "FIV0.5(BD)", F::Value, "L"},
    {231, "FIV0.5(BD%)", F::Value, "%"},
    {232, "FIV1.0(BD)", F::Value, "L"},
    {233, "FIV1.0(BD%)", F::Value, "%"},
    {234, "FIV1/FVC(BD)", F::Value, "%"},
    {235, "FIV1/FVC(BD%)", F::Value, "%"},
    {236, "FIV1/FIVC(BD)", F::Value, "%"},
    {237, "FIV1/FIVC(BD%)", F::Value, "%"},
    {238, "PIF(BD)", F::Value, "L/s"},
    {239, "PIF(BD%)", F::Value, "%"},
    {240, "IV50(BD)", F::Value, "L/s"},
    {241, "IV50(BD%)", F::Value, "%"},
    {242, "EV50/IV50(BD)", F::Value, ""},
    {243, "EV50/IV50(BD%)", F::Value, "%"},
    {244, "IV50/EV50(BD)", F::Value, ""},
    {245, "IV50/EV50(BD%)", F::Value, "%"},
    {246, "CVI(BD)", F::Value, ""},
    {247, "CVI(BD%)", F::Value, "%"},
    {248, "MVV43(BD)", F::Value, "L"},
    {249, "MVV43(BD%)", F::Value, "%"},
    {250, "FVC+FEV1(BD)", F::Value, ""},
    {251, "FVC+FEV1(BD%)", F::Value, ""},
    {252, "ATS+FVC(BD)", F::Value, ""},
    {253, "ATS+FVC(BD%)", F::Value, "%"},
    {254, "ATS+FEV1(BD)", F::Value, ""},
    {255, "ATS+FEV1(BD%)", F::Value, "%"},
    {256, "FEV1.0(T)(BD)", F::Value, ""},
    {257, "FEV1.0(T)(BD%)", F::Value, "%"},
};

// Result items fed by block 3, by field (row of kItems, unit of the item).
struct ResultField {
    // Field number in the record of block 3, counted from 0 as the split gives it.
    int field;
    // Counts from 1, so ResultRow subtracts 1 to index kHiItems. Moving entries in that table
    // changes which item a result is written to.
    int row;
    std::string_view unit;
};
// A field may lie inside a wider report row; it needs no row of its own, but some row must cover
// it, or MeasurementBlock does not reach the result. In the last part of the record the items are
// fed from single-field rows, such as field 144, VC(BD), for row 12.
constexpr ResultField kResults[] = {
    {5, 1, "L"},        {6, 2, "L"},        {7, 3, "%"},      {15, 4, "L"},     {17, 23, "%"},    {21, 5, "L"},
    {23, 6, "%"},       {31, 7, "%"},       {49, 9, "L/sec"}, {50, 10, "L/sec"}, {51, 11, "%"},   {52, 25, "L/s"},
    {54, 26, "%"},      {55, 28, "L/s"},    {57, 29, "%"},    {58, 31, "L/s"},  {60, 32, "%"},    {62, 34, "L/s"},
    {70, 37, "L/s/m"},  {72, 38, "%"},      {109, 8, ""},     {144, 12, "L"},   {145, 14, "%"},   {156, 15, "L"},
    {160, 16, "L"},     {161, 17, "%"},     {168, 18, "%"},   {184, 20, "L/s"}, {185, 22, "%"},   {186, 27, "L/s"},
    {188, 30, "L/s"},   {190, 33, "L/s"},   {194, 34, "L/s"}, {202, 39, "L/s/m"},
};

using Exam = HiExam;

std::string Pad(const std::string& v, const char* mask) { return FormatNumber(v, mask); }

// Builds the item code from the instrument's prefix and the suffix of the shared table, then
// leaves the value and the writing to HiResultItem.
void ResultRow(ParseRun& run, const ResultField& r, const std::string& field)
{
    const HiItem& item = kHiItems[static_cast<std::size_t>(r.row - 1)];
    HiResultItem(run, item.name, "0720" + std::string(item.suffix), field, r.unit);
}

// Block 1: the instrument kind. False when the examination ends with an error line.
bool KindBlock(Exam& e, const std::string& line)
{
    // An empty line ends the examination as one without data: the false result makes HI105Edit
    // skip blocks 2 to 4.
    if (line.empty()) {
        e.run.NoData();
        return false;
    }
    const std::vector<std::string> fields = Split(line, ',');
    // Only the second field decides. It is compared as text after trimming, so " 06" passes and
    // "6" does not. A line with fewer than two fields is accepted, since it names no other
    // instrument.
    if (fields.size() > 1 && Trim(fields[1]) != "06") {
        // The error line tells the user that the instrument is a different one.
        e.run.WriteErrorLine("検査機器が違います。");
        return false;
    }
    return true;
}

// Walks the header by field number and acts on a group such as the date when its last field is
// reached. The parts before it are then certain to exist, so no length check is needed, and a
// record cut inside the group leaves that value unset.
void HeaderBlock(Exam& e, const std::vector<std::string>& v)
{
    ParseRun& run = e.run;
    std::string date, time;
    // Starts at 1, since field 0 is not used in the header.
    for (std::size_t i = 1; i < v.size(); ++i) {
        switch (i) {
        case 3:
            date = Pad(v[1], "0000") + "/" + Pad(v[2], "00") + "/" + Pad(v[3], "00");
            // One text serves two outputs: the report takes the date with slashes, the result line
            // the same digits without them.
            run.line.KensaYmd = RemoveAll(date, "/");
            break;
        case 5:
            time = Pad(v[4], "00") + ":" + Pad(v[5], "00");
            // The time has no seconds in the header, so 00 is added for the result line: 09:05
            // becomes 090500.
            run.line.KensaHm = RemoveAll(time, ":") + "00";
            break;
        case 6:
            run.SetPatientId(v[6]);
            // Date and time were built at fields 3 and 5, before this point. The heading lines
            // wait for the patient id, so a header that ends before field 6 gets none of them.
            HiHeaderLines(e.side, "HI-105", run.line.KanjyaId, date, time);
            break;
        // Upper case lets a lower-case "a" find the entry "A".
        case 17: e.side.Fields({"予測式セット", TextCodeOf(kPrediction, Upper(v[17])), ""}); break;
        case 20: {
            std::string birth;
            // Joins the parts that are there, up to field 22, so a record that ends early prints a
            // shorter date of birth. Fields 21 and 22 later pass through the default branch, where
            // kHeaderRows has no entry for them.
            for (std::size_t k = 20; k <= 22 && k < v.size(); ++k)
                birth += v[k];
            e.side.Fields({"生年月日", birth, ""});
            break;
        }
        case 23: e.side.Fields({"慢性呼吸不全合併", TextCodeOf(kRespiratory, v[23]), ""}); break;
        case 24: e.side.Fields({"慢性呼吸不全合併", TextCodeOf(kDyspnoea, v[24]), ""}); break;
        default:
            // Fields without an entry, such as 1, 2 and 4, which were used as part of a group, end
            // here without a line.
            if (const FieldRow* row = FindRow(kHeaderRows, static_cast<int>(i)))
                if (auto l = RowLine(*row, v))
                    e.side.Line(*l);
            break;
        }
    }
}

// Number of record fields that a report row covers, counted from its own field. MeasurementBlock
// uses it to find the results inside the row, so a new form that spans several fields has to be
// added here too.
std::size_t Width(const FieldRow& row)
{
    return row.form == F::Triple ? 3 : row.form == F::Pair ? 2 : 1;
}

// Turns the record into report lines and result items, and keeps the two curve flags in the Exam.
// It has to run before WaveBlock, which decides by those flags what to draw.
void MeasurementBlock(Exam& e, const fs::path& file, const std::string& line)
{
    ParseRun& run = e.run;
    const std::vector<std::string> raw = Split(line, ',');
    // The flags are fields 1 and 2 and are kept untrimmed. A record too short to hold them leaves
    // an empty text, and WaveBlock then judges that text.
    e.vcPresence = raw.size() > 1 ? raw[1] : "";
    e.fvcPresence = raw.size() > 2 ? raw[2] : "";
    const std::vector<std::string> v = TrimmedFields(line);
    // Field 5 is the first one that feeds a result.
    for (std::size_t i = 5; i < v.size(); ++i) {
        const int n = static_cast<int>(i);
        if (n == kLungAgeGroupField) {
            e.side.Fields({"肺年齢グループ", TextCodeOf(kLungAgeGroup, v[i]), "", "", ""});
            continue;
        }
        if (n == kCopdField) {
            HiCopdLines(e.side, v[i]);
            continue;
        }
        // The table is chosen by field number: up to kHiMeasurementLast the rows come from the
        // shared table, behind it from the one above. A row placed in the wrong table would not be
        // found.
        const FieldRow* row = FindRow(n <= kHiMeasurementLast ? kHiMeasurementRows : kRows, n);
        if (!row)
            continue;
        const std::optional<std::string> l = RowLine(*row, v);
        // A row whose line cannot be built is logged with its label and skipped along with its
        // results; the loop then goes on with the next field.
        if (!l) {
            SkipWithLog(run, "c105_3 " + std::string(row->label) + " 値不足", file, e.stamp, "003", "txt");
            continue;
        }
        e.side.Line(*l);
        for (const ResultField& r : kResults)
            if (r.field >= n && r.field < n + static_cast<int>(Width(*row)))
                ResultRow(run, r, v[static_cast<std::size_t>(r.field)]);
    }
}

// ---- block 4: the curves ----------------------------------------------------------------------

// The scans that cut the words of the waveform block into curves. Each looks at the words from
// its start to its last index (the past-the-end position K, or the last word) and stops at its
// condition or at its cap; a scan that runs out leaves the position as it was.
class Scans {
public:
    // Refers to the block without copying it, so the block has to outlive this object.
    explicit Scans(const WordBlock& b) : b_(b), k_(b.Words()) {}

    enum class Stop { Marker, Data, TwoMarkers };
    // Position left by the last successful scan, from which the next section is located. A scan
    // that runs out does not touch it, so later scans then continue from the older position.
    std::size_t p = 0;

    // Scans from `start`; `collect` receives every word passed before the stop. With `toLast` the
    // scan ends at the last word instead of the past-the-end position. `next` moves the position
    // one past the word that stopped the scan. False when the scan ran past the block's end before
    // its condition or its cap.
    template <typename Collect>
    bool Run(std::size_t start, Stop stop, std::size_t cap, Collect&& collect, bool toLast = false,
             bool next = false)
    {
        // last is inclusive. Without toLast it is K, one position behind the last word; no word is
        // read there, but a cap equal to K can still be met, and the scan then counts as finished.
        const std::size_t last = toLast ? (k_ == 0 ? 0 : k_ - 1) : k_;
        // With no words, K - 1 would wrap around, so an empty block ends here.
        if (toLast && k_ == 0)
            return false;
        for (std::size_t i = start; i <= last; ++i) {
            // The condition is tested before the cap, so a marker lying exactly at the cap counts
            // as found. That matters with next, which moves the position on for a found word but
            // not for a cap.
            if (i < k_ && Hit(i, stop)) {
                p = next ? i + 1 : i;
                return true;
            }
            // The cap is met by equality only. A scan that starts behind its cap is no longer
            // limited by it: after a stop at 1200, Skip(1201, 1200) ends at a data word or at the
            // end of the block.
            if (i == cap) {
                p = cap;
                return true;
            }
            // The callback gets the index and not the word, so that it can look at the
            // neighbouring word as well, as mvvScan does.
            if (i < k_)
                collect(i);
        }
        // Past the end: a collecting scan stops there, the position unchanged.
        return false;
    }
    // Passes over a run of markers to the first data word. The result of Run is dropped: if there
    // is no more data the position stays as it was, and the caller is not told.
    void Skip(std::size_t start, std::size_t cap, bool toLast = false, bool next = false)
    {
        Run(start, Stop::Data, cap, [](std::size_t) {}, toLast, next);
    }
    // False behind the end of the block, which lets callers ask about i + 1 while standing on the
    // last word.
    bool Marker(std::size_t i) const { return i < k_ && b_.Word(i) == kMarker; }
    unsigned Word(std::size_t i) const { return b_.Word(i); }
    std::size_t K() const { return k_; }

private:
    bool Hit(std::size_t i, Stop stop) const
    {
        switch (stop) {
        case Stop::Marker: return Marker(i);
        // Would also be true behind the end, where Marker is false; Run therefore checks the index
        // before it calls Hit.
        case Stop::Data: return !Marker(i);
        // Holds at the first marker of a pair, so the position stays on that one. A single marker
        // between data words does not stop the scan.
        case Stop::TwoMarkers: return Marker(i) && Marker(i + 1);
        }
        return false;
    }
    const WordBlock& b_;
    std::size_t k_;
};

// The flag must be numeric and not zero: "1" is present, "0" is not, and a text that is no number
// counts as absent.
bool Present(const std::string& presence) { return IsNumber(presence) && Val(presence) != 0; }

// Cuts the block from front to back into curves, each section starting from s.p as the one before
// left it. The flags only decide whether a curve is drawn; the scans run in either case, as the
// later sections could not be located without them.
void WaveBlock(Exam& e)
{
    ParseRun& run = e.run;
    const fs::path file = e.folder / "c105_4.dat";
    const std::optional<WordBlock> loaded = WaveBlockWithDump(run, file, kHiMaxWaveBytes, e.stamp, 4, "c105");
    if (!loaded)
        return;
    const WordBlock& block = *loaded;

    const bool vc = Present(e.vcPresence), fvc = Present(e.fvcPresence);
    // A flag that is not a number is logged here, and Present has already turned it into false, so
    // the curves it stands for are left out while the remaining sections are still read.
    if (!IsNumber(e.vcPresence) || !IsNumber(e.fvcPresence))
        run.LogLine("受信データ異常(c105_3 波形有無なし)のため波形読み飛ばし -- ");
    using S = Scans::Stop;
    Scans s(block);
    // Buffer and extremes are shared by the scans below. Each scan clears the buffer first, so a
    // curve has to be written or copied before the next scan that fills it.
    std::vector<unsigned> samples;
    unsigned minimum = 0, maximum = 0;
    // A VC curve that runs off the block's end before its marker or cap was cut: it is said and
    // not drawn, never drawn as if whole.
    const auto vcScan = [&](std::size_t start, std::size_t cap) {
        samples.clear();
        // Starting from the first word makes the minimum one of the real words, not the 0 it was
        // declared with.
        minimum = s.Word(start);
        const bool whole = s.Run(start, S::Marker, cap, [&](std::size_t i) {
            samples.push_back(s.Word(i));
            minimum = std::min(minimum, s.Word(i));
        });
        if (!whole)
            run.LogLine("受信データ異常(c105_4 VC終端なし)のため読み飛ばし -- ");
        return whole;
    };
    const auto volumeScan = [&](std::size_t start, std::size_t cap) {
        samples.clear();
        s.Run(start, S::Marker, cap, [&](std::size_t i) {
            // Has to come before the push: the empty buffer shows that this is the first word,
            // which replaces the maximum left by an earlier section.
            maximum = samples.empty() ? s.Word(i) : std::max(maximum, s.Word(i));
            samples.push_back(s.Word(i));
        });
        // Returns a copy, so the volume stays intact when a later scan reuses the buffer.
        return samples;
    };
    std::vector<int> flow;
    const auto flowScan = [&](std::size_t start, std::size_t cap) {
        flow.clear();
        // The conversion to int comes before the subtraction, so words above 2048 give negative
        // flow: 2100 becomes -52 and 2000 becomes 48.
        s.Run(start, S::Marker, cap, [&](std::size_t i) { flow.push_back(2048 - static_cast<int>(s.Word(i))); });
    };
    const auto mvvScan = [&](std::size_t start, std::size_t cap) {
        samples.clear();
        s.Run(
            start, S::Marker, cap,
            [&](std::size_t i) {
                // The word before the closing marker ends the stroke and is no sample.
                if (i + 1 >= s.K() || s.Marker(i + 1))
                    return;
                // The first word of the stroke resets the minimum left by the scan before. If that
                // first word is dropped above, a marker or the end of the block follows it
                // directly, and the stroke has no samples.
                minimum = i == start ? s.Word(i) : std::min(minimum, s.Word(i));
                samples.push_back(s.Word(i));
            },
            true);
    };
    // Reads one volume and flow pair. It expects s.p on the first volume word, then passes the
    // markers between the two parts and reads the flow. Used for both FVC sections, with their own
    // caps and report labels.
    const auto fvcSection = [&](std::string_view start, std::string_view end, std::size_t volumeCap,
                                std::size_t skipCap, std::size_t flowCap) {
        const std::vector<unsigned> volume = volumeScan(s.p, volumeCap);
        // The highest volume word is the reference from which FlowCurve takes the volumes.
        const unsigned top = maximum;
        s.Skip(s.p + 1, skipCap);
        flowScan(s.p, flowCap);
        // Tested after both scans, so the position moves past the section even when the curve is
        // not wanted.
        if (fvc) {
            if (flow.size() < volume.size())
                run.LogLine("受信データ異常(c105_4 流量不足)のため読み飛ばし -- ");
            e.side.Curve(start, FlowCurve(volume, top, flow), end);
        }
    };

    // The scan stands left of && on purpose of order: it must run even if vc is false, because it
    // sets the position for the sections behind it. With the operands swapped, an absent VC would
    // leave s.p at 0.
    if (vcScan(0, 1200) && vc)
        e.side.Curve("QZB-VC-START", TimeCurve(samples, minimum, 0.1, 3), "QZB-VC-END");
    // With next the position ends one behind the first data word; the scan below then starts one
    // further on.
    s.Skip(s.p + 1, 1200, false, true);
    // Passes a stretch of data without keeping it. Its cap lies 2048 words behind that of the VC
    // curve, 1200 + 2048 = 3248, and the FVC caps follow at the same distance: 5296 and 7344.
    s.Run(s.p + 1, S::Marker, 3248, [](std::size_t) {});
    s.Skip(s.p + 1, 3248);
    // Relies on the skip before it having stopped on the first volume word.
    fvcSection("QZB-FVC-START", "QZB-FVC-END", 5296, 5296, 7344);
    s.Skip(s.p + 1, 8094, true);
    mvvScan(s.p, 8694);
    // Written without a test of vc or fvc, as the record gives no flag for MVV here. It uses the
    // minimum that mvvScan has just set, so no other scan may come between.
    e.side.Curve("QZB-MVV-START", TimeCurve(samples, minimum, 0.02, 2), "QZB-MVV-END");
    s.Skip(s.p + 1, 8694, true);
    // The same rule as for the first VC curve: the scan runs first and moves the position, and the
    // flag is asked only afterwards.
    if (vcScan(s.p + 1, 9894) && vc)
        e.side.Curve("QZB-VC-START(BD)", TimeCurve(samples, minimum, 0.1, 3), "QZB-VC-END(BD)");
    s.Skip(s.p + 1, 9894, false, true);
    // Needs two markers in a row to stop, so a single marker inside this stretch is passed over.
    // The scan ends at the last word instead of the position behind it.
    s.Run(s.p + 1, S::TwoMarkers, 11942, [](std::size_t) {}, true);
    s.Skip(s.p + 1, 11942);
    // The second FVC section again has caps 2048 words apart: 11942 for the stretch before it,
    // then 13990 and 16038.
    fvcSection("QZB-FVC-START(BD)", "QZB-FVC-END(BD)", 13990, 13990, 16038);
    s.Skip(s.p + 1, 16038, true);
    mvvScan(s.p, 16788);
    e.side.Curve("QZB-MVV-START(BD)", TimeCurve(samples, minimum, 0.02, 2), "QZB-MVV-END(BD)");
}

} // namespace

// Reads the four blocks of one examination in order: the kind decides whether to go on, the header
// fills run.line for the results, the record supplies results and curve flags, and the curves come
// last. The side file and the hand-over close it in each case that gets past the refusal.
void HI105Edit(ParseRun& run)
{
    if (RefusedUndecodedBlock(run, BlockFolder(run, "c105")))
        return;
    BeginExamination(run);
    SideFile side(run);
    run.line.GazouFile = side.PathText();
    // The stamp is taken once for the copies of all blocks. The two presence texts start empty and
    // are filled by MeasurementBlock; if block 3 gives no line they stay empty.
    Exam e{run, BlockFolder(run, "c105"), run.Ctx().Now().Stamp() + "0000", side, std::atoi(run.Code().c_str()), {}, {}};
    const auto block = [&](int n) { return e.folder / ("c105_" + std::to_string(n) + ".txt"); };
    // Stays true when block 1 gives no line at all; only an empty line or another instrument kind
    // stops the examination.
    bool go = true;
    if (const std::optional<std::string> line = LastLine(block(1))) {
        // Each block is saved before it is interpreted, so a copy exists even if its content is
        // then rejected.
        capture::DataSaveFile(run.Ctx(), block(1), e.code, e.stamp, "001", "txt");
        go = KindBlock(e, *line);
    }
    if (go) {
        // Blocks 2 and 3 are optional on their own: one that gives no line is passed over, and the
        // next is still read.
        if (const std::optional<std::string> line = LastLine(block(2))) {
            capture::DataSaveFile(run.Ctx(), block(2), e.code, e.stamp, "002", "txt");
            HeaderBlock(e, TrimmedFields(*line));
        }
        if (const std::optional<std::string> line = LastLine(block(3))) {
            capture::DataSaveFile(run.Ctx(), block(3), e.code, e.stamp, "003", "txt");
            MeasurementBlock(e, block(3), *line);
        }
        std::error_code ec;
        // The form with an error code reports a failed lookup as not existing instead of throwing,
        // and the curves are then left out.
        if (fs::exists(e.folder / "c105_4.dat", ec))
            WaveBlock(e);
    }
    // Also reached after a rejected block 1, so the error or no-data line is handed over too. If
    // this call reports failure, nothing is handed over.
    if (!side.WriteOrKeep())
        return;
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::spirometer
