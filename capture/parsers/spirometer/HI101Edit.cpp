// HI-101 / HI-201 spirometers (0230): a measurement record, the record after bronchodilator and a
// binary block of curves, one examination per reception.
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

// Grade marks for fields 121 to 123 of the measurement record, chosen by numeric code: a 2 in
// field 121 prints as (+).
constexpr CodeText kGrade[] = {{1, "(-)"}, {2, "(+)"}, {3, "(++)"}};
constexpr CodeTable kGradeTable{kGrade, "", ""};

using F = RowForm;
// Report rows of the measurement record, by field. DATE, TIME and IDNO. are built apart.
constexpr FieldRow kRows[] = {
    {9, "GENDER", F::Header, "", &kGenderCodes},
    {10, "RACE", F::Header, "", &kRaceCodes},
    {11, "ADJUSTMENT", F::Header, ""},
    {12, "AGE", F::Header, ""},
    {13, "HEIGHT", F::Header, "cm"},
    {14, "WEIGHT", F::Header, "kg"},
    {15, "B.P.", F::Header, "mmHg"},
    {16, "TEMP.", F::Header, "C"},
    {17, "HUMIDITY", F::Header, "%"},
    {19, "BSA", F::Header, "m2"},
    {20, "FVC", F::Triple, "L"},
    {23, "FEV0.5", F::Triple, "L"},
    {26, "FEV1", F::Triple, "L"},
    {29, "FEV3.0", F::Triple, "L"},
    {32, "FEV0.5%", F::Triple, "%"},
    {35, "FEV1%G", F::Triple, "%"},
    {38, "FEV1%T", F::Value, "%"},
    {39, "FEV3.0%", F::Triple, "L"},
    {42, "FVC/HT", F::Triple, "L/m"},
    {45, "FEV1/HT", F::Triple, "L/m"},
    {48, "FEV1/VC-pr", F::Value, "%"},
    {49, "MMEF", F::Triple, "L/sec"},
    {52, "PEFR", F::Triple, "L/sec"},
    {55, "V75", F::Triple, "L/sec"},
    {58, "V50", F::Triple, "L/sec"},
    {61, "V25", F::Triple, "L/sec"},
    {64, "V10", F::Value, "L/sec"},
    {65, "FEV75-85", F::Triple, "L/sec"},
    {68, "FEV200-1200", F::Triple, "L/sec"},
    {71, "PEF TIME", F::Value, "sec"},
    {72, "FET", F::Value, "sec"},
    {73, "Vext", F::Value, "L"},
    {74, "Extrap V", F::Value, "%"},
    {75, "V50/V25", F::Value, ""},
    {76, "PEF/HT", F::Triple, "L/s/m"},
    {79, "V75/HT", F::Value, "L/s/m"},
    {80, "V50/HT", F::Triple, "L/s/m"},
    {83, "V25/H", F::Triple, "L/s/m"},
    {86, "MTC75-50(MTC1)", F::Value, "1/s"},
    {87, "MTC50-25(MTC2)", F::Value, "1/s"},
    {88, "MTC25-RV(MTC3)", F::Value, "1/s"},
    {89, "MTCR", F::Value, ""},
    {90, "OI", F::Value, ""},
    {91, "AT", F::Value, "%"},
    {92, "FIVC", F::Triple, "L"},
    {95, "FIV0.5", F::Value, "L"},
    {96, "FIV1.0", F::Value, "L"},
    {97, "FIV1/FVC", F::Value, "%"},
    {98, "FIV1/FiVC", F::Value, "%"},
    {99, "PIF", F::Value, "L/sec"},
    {100, "IV50", F::Value, "L/sec"},
    {101, "EV50/IV50", F::Value, ""},
    {102, "IV50/EV50", F::Value, ""},
    {103, "CVI", F::Value, ""},
    {104, "MVV", F::Triple, "L/vur"},
    {107, "RR", F::Value, "n/vur"},
    {108, "MVV-TV", F::Value, "L"},
    {109, "MVV/BSA", F::Value, "L/vur/m2"},
    {110, "AVI", F::Value, ""},
    {111, "VC", F::Triple, "L"},
    {114, "VC/HT", F::Triple, "L/m"},
    {117, "IC", F::Value, "L"},
    {118, "TV", F::Value, "L"},
    {119, "ERV", F::Value, "L"},
    {120, "IRV", F::Value, "L"},
    {121, "F(%VC)", F::Code, "", &kGradeTable},
    {122, "F(FEV1%G)", F::Code, "", &kGradeTable},
    {123, "F(V25/H)", F::Code, "", &kGradeTable},
    {124, "ボーダーライン1(%FVC)", F::Value, "%"},
    {125, "ボーダーライン2(%FVC)", F::Value, "%"},
    {126, "ボーダーライン1(FEV1.0%(G))", F::Value, "%"},
    {127, "ボーダーライン2(FEV1.0%(G))", F::Value, "%"},
    {128, "ボーダーライン1(V25/HT)", F::Value, "L/s/m"},
    {129, "ボーダーライン2(V25/HT)", F::Value, "L/s/m"},
    {130, "KANKI", F::Code, "", &kKankiCodes},
};

// Item rows 1 to 22 of the instrument's item table; row 8 and 19 (lung age) and 13, 21 get no
// value from the instrument's records.
struct Item {
    // A result item as name and code; ResultLine copies both into the output line.
    std::string_view name, code;
};
// The position in this table is the key, not the code: ResultField::row counts from 1, so
// inserting or moving an entry shifts the items behind it to other results. The codes do not rise
// with the position either; PEFR in row 9 has 0230072 while row 8 has 0230080.
constexpr Item kItemTable[] = {
    {"VC", "0230010"},          {"Pred.VC", "0230020"},       {"%VC", "0230030"},
    {"FVC", "0230040"},         {"FEV1.0", "0230050"},        {"FEV1.0%", "0230060"},
    {"FEV1.0%G", "0230070"},    {"肺年齢", "0230080"},        {"PEFR", "0230072"},
    {"Pred.PEFR", "0230074"},   {"%PEFR", "0230076"},         {"VC(A)", "0230120"},
    {"Pred.VC(A)", "0230130"},  {"%VC(A)", "0230140"},        {"FVC(A)", "0230150"},
    {"FEV1.0(A)", "0230160"},   {"FEV1.0%(A)", "0230170"},    {"FEV1.0%G(A)", "0230180"},
    {"肺年齢(A)", "0230190"},   {"PEFR(A)", "0230200"},       {"Pred.PEFR(A)", "0230210"},
    {"%PEFR(A)", "0230220"},
};

// Ties one field of a record to one item of kItemTable. The unit is held here and not in the item,
// and it is independent of the unit that the report row of the same field prints.
struct ResultField {
    int field;
    int row;  // 1-based row of kItemTable
    std::string_view unit;
};
// In the order their lines are written (field order).
constexpr ResultField kFirstResults[] = {
    {20, 4, "L"},   {26, 5, "L"},      {28, 6, "%"},   {35, 7, "%"},   {52, 9, "L/sec"},
    {53, 10, "L/sec"}, {54, 11, "%"},  {111, 1, "L"},  {112, 2, "L"},  {113, 3, "%"},
};
// The field numbers are those of the second record, where kPairs gives the meaning: field 26 is
// pair (26 - 2) / 2 = 12, the value of PEFR(BD), and goes to row 20, PEFR(A); field 27 is the
// percentage of the same pair and goes to row 22, %PEFR(A).
constexpr ResultField kSecondResults[] = {
    {2, 15, "L"}, {6, 16, "L"}, {7, 17, "%"}, {12, 18, "%"}, {26, 20, "L/s"}, {27, 22, "%"}, {100, 12, "L"}, {101, 14, "%"},
};

// Labels for two neighbouring fields. The unit belongs to the value alone, as SecondBlock prints
// the percentage with a fixed "%".
struct Pair {
    std::string_view value, unit, percent;
};
// Fields 2 to 111 of the record after bronchodilator: value and percentage, pair by pair.
constexpr Pair kPairs[] = {
    {"FVC(BD)", "L", "FVC(BD%)"},
    {"FEV0.5(BD)", "L", "FEV0.5(BD%)"},
    {"FEV1(BD)", "L", "FEV1(BD%)"},
    {"FEV3.0(BD)", "L", "FEV3.0(BD%)"},
    {"FEV0.5%(BD)", "L", "FEV0.5%(BD%)"},
    {"FEV1%G(BD)", "%", "FEV1%G(BD%)"},
    {"FEV1%T(BD)", "%", "FEV1%T(BD%)"},
    {"FEV3.0%(BD)", "%", "FEV3.0%(BD%)"},
    {"FVC/HT(BD)", "L/m", "FVC/HT(BD%)"},
    {"FEV1/HT(BD)", "L/m", "FEV1/HT(BD%)"},
    {"FEV1/VC-pr(BD)", "", "FEV1/VC-pr(BD%)"},
    {"MMEF(BD)", "L/s", "MMEF(BD%)"},
    {"PEFR(BD)", "L/s", "PEFR(BD%)"},
    {"V75(BD)", "L/s", "V75(BD%)"},
    {"V50(BD)", "L/s", "V50(BD%)"},
    {"V25(BD)", "L/s", "V25(BD%)"},
    {"V10(BD)", "L/s", "V10(BD%)"},
    {"FEF75-85(BD)", "L/s", "FEF75-85(BD%)"},
    {"FEF200-1200(BD)", "L/s", "FEF200-1200(BD%)"},
    {"PEF TIME(BD)", "s", "PEF TIME(BD%)"},
    {"FET(BD)", "s", "FET(BD%)"},
    // The first record shows "Vext" and "Extrap V" in this place.
    {"Vext(BD)", "L", "Vext(BD%)"},
    {"Extrap V(BD)", "L", "Extrap V(BD%)"},
    {"V50/V25(BD)", "L/s", "V50/V25(BD%)"},
    {"PEF/HT(BD)", "L/s/m", "PEF/HT(BD%)"},
    {"V75/HT(BD)", "L/s/m", "V75/HT(BD%)"},
    {"V50/HT(BD))", "L/s/m", "V50/HT(BD%)"},
    {"V25/HT(BD)", "L/s/m", "V25/HT(BD%)"},
    {"MTC75-50(BD)", "1/s", "MTC75-50(BD%)"},
    {"MTC50-25(BD)", "1/s", "MTC50-25(BD%)"},
    {"MTC25-RV(BD)", "1/s", "MTC25-RV(BD%)"},
    {"MTCR(BD)", "", "MTCR(BD%)"},
    {"OI(BD)", "s", "OI(BD%)"},
    {"AT(BD)", "%", "AT(BD%)"},
    {"FIVC(BD)", "L", "FIVC(BD%)"},
    {"FIV0.5(BD)", "L", "FIV0.5(BD%)"},
    {"FIV1.0(BD)", "L", "FIV1.0(BD%)"},
    {"FIV1/FVC(BD))", "%", "FIV1/FVC(BD%)"},
    {"FIV1/FiVC(BD)", "%", "FIV1/FiVC(BD%)"},
    {"PIF(BD)", "L/s", "PIF(BD%)"},
    {"IV50(BD)", "L/s", "IV50(BD%)"},
    {"EV50/IV50(BD)", "", "EV50/IV50(BD%)"},
    {"IV50/EV50(BD)", "", "IV50/EV50(BD%)"},
    {"CVI(BD)", "%", "CVI(BD%)"},
    {"MVV(BD)", "L", "MVV(BD%)"},
    {"RR(BD)", "C/vur", "RR(BD%)"},
    {"MVV_TV(BD)", "%", "MVV_TV(BD%)"},
    {"MVV/BSA(BD)", "L/vur/m2", "MVV/BSA(BD%)"},
    {"AVI(BD)", "", "AVI(BD%)"},
    {"VC(BD)", "L", "VC(BD%)"},
    {"VC/HT(BD)", "L/m", "VC/HT(BD%)"},
    {"IC(BD)", "L", "IC(BD%)"},
    {"TV(BP)", "L", "TV(BP%)"},
    {"ERV(BD)", "L", "ERV(BD%)"},
    {"IRV(BD)", "L", "IRV(BD%)"},
};
// Fields 2 to 111 are 110 fields, thus 55 pairs. SecondBlock computes its index from the field
// number without a further check, and field 111 gives (111 - 2) / 2 = 54, the last valid index.
static_assert(std::size(kPairs) == 55);

// The waveform block holds at most this many bytes.
constexpr std::size_t kMaxWaveBytes = 200001;

// What the three block functions share. run and side are references to objects that HI101Edit and
// its caller hold, so an Exam must not outlive them. stamp starts empty and has to be filled
// before a block function saves a copy of its input.
struct Exam {
    ParseRun& run;
    fs::path folder;
    std::string stamp;
    SideFile& side;
};

std::string Pad(const std::string& v, const char* mask) { return FormatNumber(v, mask); }

// One result line from a trimmed field, unless the instrument sent no value.
void ResultLine(ParseRun& run, const ResultField& r, const std::string& value)
{
    // The placeholder test looks at the formatted text, not at the raw field. Returning before
    // run.line is touched means a missing value writes no result line at all.
    std::string dt = FormatKeepDecimals(value);
    if (dt == "*" || dt == "-------" || dt.empty())
        return;
    // Rows count from 1 and the array from 0; row 4 reads kItemTable[3], which is FVC.
    const Item& item = kItemTable[r.row - 1];
    run.line.KensaName = item.name;
    run.line.KensaCd = item.code;
    run.line.KensaDt = FullWidthSigns(dt);
    run.line.Tani = r.unit;
    // Only the item, its value and its unit are set here. Examination date, time and patient id
    // must already be in run.line; FirstBlock stores them at fields 2, 5 and 7, while its first
    // result comes from field 20.
    run.WriteItem();
}

// Walks the record once by field number. The switch builds the report lines, and the loop behind
// it writes the result items for the same field, so both outputs follow the order of the record.
void FirstBlock(Exam& e, const std::vector<std::string>& v)
{
    ParseRun& run = e.run;
    // The record may end anywhere. Date and time are built at their first field and read ahead, so
    // the last field they need is checked first.
    const auto has = [&](std::size_t n) { return n < v.size(); };
    e.side.Line("MACHINE,HI-101,");
    for (std::size_t i = 0; i < v.size(); ++i) {
        switch (i) {
        case 2:
            // A record that ends inside the date stores an empty date and gets no DATE line,
            // instead of reading past the end. Fields 3 and 4 then come through the default
            // branch, where kRows has no entry for them.
            run.line.KensaYmd = has(4) ? Pad(v[2], "0000") + Pad(v[3], "00") + Pad(v[4], "00") : "";
            if (has(4))
                e.side.Fields({"DATE", Pad(v[2], "0000") + "-" + Pad(v[3], "00") + "-" + Pad(v[4], "00"), "YYYY-MM-DD"});
            break;
        case 5:
            // The record gives hours and minutes only; the seconds are filled with 00.
            run.line.KensaHm = has(6) ? Pad(v[5], "00") + Pad(v[6], "00") + "00" : "";
            if (has(6))
                e.side.Fields({"TIME", v[5] + ":" + v[6] + ":00", "HH:MM:SS"});
            break;
        case 7:
            run.SetPatientId(RemoveAll(v[7], "-"));
            // Takes the id from run.line and not from v[7], so the report shows the id that the
            // result lines carry.
            e.side.Fields({"IDNO.", run.line.KanjyaId, ""});
            break;
        default:
            // A triple is listed under its first field only. Field 26 starts the FEV1 row, and
            // RowLine gets the whole record to reach the fields behind it; fields 27 and 28 have
            // no entry of their own and add no line.
            if (const FieldRow* row = FindRow(kRows, static_cast<int>(i)))
                if (auto l = RowLine(*row, v))
                    e.side.Line(*l);
            break;
        }
        // Stands outside the switch because results also come from inside a triple: field 28 has
        // no report row of its own but feeds row 6, FEV1.0%.
        for (const ResultField& r : kFirstResults)
            if (r.field == static_cast<int>(i))
                ResultLine(run, r, v[i]);
    }
}

// Must run after FirstBlock, as its result lines use the date, time and patient id left in
// run.line.
void SecondBlock(Exam& e)
{
    ParseRun& run = e.run;
    // Where LastLine gives nothing, the work goes on with an empty line: the copy is still saved,
    // and the loop from field 2 finds nothing to report.
    const std::string line = LastLine(e.folder / "c230_0002.txt").value_or("");
    capture::DataSaveFileTxt(run.Ctx(), line, std::atoi(run.Code().c_str()), e.stamp, 2);
    const std::vector<std::string> v = TrimmedFields(line);
    // The upper bound keeps the pair index inside kPairs when the record has more fields than the
    // table describes.
    for (std::size_t i = 2; i < v.size() && i <= 111; ++i) {
        // Even fields are values and odd ones percentages. Field 6 gives pair 2 and prints as
        // FEV1(BD); field 7 gives pair 2 as well, since 5 / 2 rounds down, and prints as
        // FEV1(BD%).
        const Pair& pair = kPairs[(i - 2) / 2];
        const bool value = i % 2 == 0;
        e.side.Fields({value ? pair.value : pair.percent, v[i], "", "", value ? pair.unit : "%"});
        for (const ResultField& r : kSecondResults)
            if (r.field == static_cast<int>(i))
                ResultLine(run, r, v[i]);
    }
}

// The scans that cut the word list into curves: each starts where the last one stopped (or one
// further) and stops at its condition, at its cap or at the end of the words.
class Scanner {
public:
    // Keeps a reference to the block, so the block has to live as long as the scanner.
    explicit Scanner(const WordBlock& b) : b_(b), n_(b.Words()) {}
    enum class Until { Marker, Data };
    // Position where the last scan ended. It names the word that stopped the scan, which has not
    // been consumed: callers go on from stop when that word is the first point of a curve, and
    // from stop + 1 when it is a marker to step over.
    std::size_t stop = 0;

    // Returns the words passed before the stop position.
    std::vector<unsigned> Scan(std::size_t from, Until until, std::size_t cap, bool dropBeforeMarker = false)
    {
        std::vector<unsigned> words;
        std::size_t p = from;
        // cap is an absolute position in the block, not a length, and is itself excluded. A scan
        // that starts at or behind its cap or the end of the words returns nothing and sets stop
        // to its start, so stop may lie beyond the last word.
        for (; p < n_ && p < cap; ++p) {
            const bool marker = b_.Word(p) == kMarker;
            // One comparison serves both conditions: Until::Marker breaks when the word is a
            // marker, Until::Data when it is not.
            if ((until == Until::Marker) == marker)
                break;
            // A word right before a marker is the end of the stroke, not a point.
            if (dropBeforeMarker && p + 1 < n_ && b_.Word(p + 1) == kMarker)
                continue;
            // Dropped words skip this line but still advance p, so they count for the position and
            // the cap and are missing only from the result.
            words.push_back(b_.Word(p));
        }
        stop = p;
        return words;
    }
    std::size_t Words() const { return n_; }
    // Positions past the end count as no marker, which lets WaveBlock test a position it has not
    // compared with the length.
    bool MarkerAt(std::size_t p) const { return p < n_ && b_.Word(p) == kMarker; }

private:
    const WordBlock& b_;
    std::size_t n_;
};

// The largest position value, which leaves the end of the words as the only limit of a scan.
constexpr std::size_t kNoCap = static_cast<std::size_t>(-1);

// A curve of time against volume, the lowest word reading 0.
std::vector<CurvePoint> VolumeCurve(const std::vector<unsigned>& words, double step)
{
    return TimeCurve(words, Lowest(words), step, 2);
}

// Channel A against channel B: A as its distance from its highest word, B as 2048 less the word.
std::vector<CurvePoint> ChannelCurve(const std::vector<unsigned>& a, const std::vector<unsigned>& b)
{
    // The words are unsigned, so each is converted before the subtraction; otherwise a word above
    // 2048 would wrap instead of turning negative. A word of 2000 gives 48 and one of 2100 gives
    // -52.
    std::vector<int> flow;
    flow.reserve(b.size());
    for (unsigned w : b)
        flow.push_back(2048 - static_cast<int>(w));
    // Channel B shorter than channel A: the rows past its end read no flow.
    return FlowCurve(a, Highest(a), flow, true);
}

// The sections of the block lie one behind the other, and each scan starts from the stop of the
// one before. Scans whose result is ignored are needed to move the position, so removing or
// reordering one shifts the curves that follow.
void WaveBlock(Exam& e)
{
    ParseRun& run = e.run;
    const fs::path file = e.folder / "c230_0003.dat";
    const std::optional<WordBlock> loaded = WaveBlockWithDump(run, file, kMaxWaveBytes, e.stamp, 3, "c230");
    // Without a block no curve is added, but the lines and results of the first two blocks stay.
    if (!loaded)
        return;
    const WordBlock& block = *loaded;

    using U = Scanner::Until;
    Scanner s(block);
    const auto vc = s.Scan(0, U::Marker, 900);
    e.side.Curve("QZB-VC-START", VolumeCurve(vc, 0.1), "QZB-VC-END");
    // Steps over the marker that closed the curve and the markers behind it. If the curve ran to
    // its cap instead, stop is 900 and this scan starts at 901, behind its own cap: it passes
    // nothing and leaves stop at 901.
    s.Scan(s.stop + 1, U::Data, 900);
    // Passes a stretch of data that is not reported. Its cap and the next two FVC caps are 2048
    // words apart: 2948, 4996 and 7044.
    s.Scan(s.stop + 1, U::Marker, 2948);
    s.Scan(s.stop + 1, U::Data, 2948);
    // Starts at stop and not at stop + 1, because the scan before ended on the first data word,
    // which belongs to the curve.
    const auto fvcA = s.Scan(s.stop, U::Marker, 4996);
    s.Scan(s.stop + 1, U::Data, kNoCap);
    const auto fvcB = s.Scan(s.stop, U::Marker, 7044);
    // Both channels must be complete before the curve is built, as it pairs them point by point.
    e.side.Curve("QZB-FVC-START", ChannelCurve(fvcA, fvcB), "QZB-FVC-END");
    s.Scan(s.stop + 1, U::Data, 7794);
    const auto mvv = s.Scan(s.stop, U::Marker, 7794, true);
    e.side.Curve("QZB-MVV-START", VolumeCurve(mvv, 0.02), "QZB-MVV-END");
    // The curve is expected directly behind the marker that closed MVV, so no scan over further
    // markers comes first.
    const auto vcBd = s.Scan(s.stop + 1, U::Marker, 8695);
    e.side.Curve("QZB-VC-START(BD)", VolumeCurve(vcBd, 0.1), "QZB-VC-END(BD)");
    s.Scan(s.stop + 1, U::Data, 8695);
    s.Scan(s.stop + 1, U::Marker, 10743);
    s.Scan(s.stop + 1, U::Data, 10743);
    const auto fvcBdA = s.Scan(s.stop, U::Marker, kNoCap);
    s.Scan(s.stop + 1, U::Data, kNoCap);
    const auto fvcBdB = s.Scan(s.stop, U::Marker, kNoCap);
    e.side.Curve("QZB-FVC-START(BD)", ChannelCurve(fvcBdA, fvcBdB), "QZB-FVC-END(BD)");
    // Markers running on far into the block: the examination has no MVV after bronchodilator.
    std::size_t p = s.stop + 1;
    // Leaves p on the first word that is no marker, or at the end of the words, where the scan
    // below returns an empty list.
    for (; p < s.Words() && s.MarkerAt(p); ++p) {
        if (p > 15588) {
            // The start and end lines are still written around an empty curve, so the report keeps
            // this section.
            e.side.Curve("QZB-MVV-START(BD)", {}, "QZB-MVV-END(BD)");
            return;
        }
    }
    const auto mvvBd = s.Scan(p, U::Marker, kNoCap, true);
    e.side.Curve("QZB-MVV-START(BD)", VolumeCurve(mvvBd, 0.02), "QZB-MVV-END(BD)");
}

} // namespace

// Runs one examination from its folder: the report lines gather in the side file while result
// lines go out through run, and both are finished at the end. The steps share run.line, which
// makes their order matter.
void HI101Edit(ParseRun& run)
{
    // Comes before BeginExamination, so a refused folder starts no examination.
    if (RefusedUndecodedBlock(run, BlockFolder(run, "c230")))
        return;
    BeginExamination(run);
    SideFile side(run);
    // Set before the blocks are read, so the result lines written from here on carry the path of
    // the side file.
    run.line.GazouFile = side.PathText();
    Exam e{run, BlockFolder(run, "c230"), {}, side};
    const std::string record = LastLine(e.folder / "c230_0001.txt").value_or("");
    // Taken once, so the saved copies of the three blocks share one stamp.
    e.stamp = run.Ctx().Now().Stamp();
    // The copy is made before the record is tested or split, so it holds the line as received,
    // even when it is empty.
    capture::DataSaveFileTxt(run.Ctx(), record, std::atoi(run.Code().c_str()), e.stamp, 1);
    if (record.empty()) {
        // With no measurement record the other two blocks are not read, but the side file is still
        // written and the output handed over below.
        run.NoData();
    } else {
        FirstBlock(e, TrimmedFields(record));
        SecondBlock(e);
        WaveBlock(e);
    }
    // Hand-over waits for the side file: the result lines name it, so they are not passed on when
    // this call reports failure.
    if (!side.WriteOrKeep())
        return;
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::spirometer
