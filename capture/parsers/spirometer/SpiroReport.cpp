/*
 * Builds the text report that accompanies a spirometer's results and supplies the lookup tables
 * and block readers that feed it. An examination is started first, then a SideFile picks the
 * report's name and collects lines in memory; nothing reaches the disk until Write or WriteOrKeep
 * is called. Text blocks are turned into fields, matched to rows by field number or trailing
 * keyword, and passed on as lines, while binary blocks become CurvePoint lists for a curve
 * section. Loaders return no value when a block cannot be used, having already logged it where a
 * log is due, so a caller only has to move on. The one piece of state kept between examinations is
 * a spare buffer per thread.
 */
#include "capture/parsers/spirometer/SpiroReport.h"

#include "capture/common/ProcessNames.h"
#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/common/ResultRecord.h"
#include "capture/common/SafeName.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroWords.h"
#include "capture/receive/SpirometerReceivers.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/TextLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {
// The report buffer of the last examination on this thread: a report of thousands of curve lines
// then grows in memory that is already mapped instead of fresh pages each time.
thread_local std::string t_spareReport;
} // namespace

// Clearing a string keeps its capacity, so the swap hands the grown buffer to the next report on
// this thread. The destructor writes nothing: lines not yet passed to Write are dropped here.
SideFile::~SideFile()
{
    bytes_.clear();
    t_spareReport.swap(bytes_);
}

void BeginExamination(ParseRun& run)
{
    // Defaults runs before the two clears, so the date and time end up empty whatever it puts in
    // them.
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.OpenResultFile();
}

SideFile::SideFile(ParseRun& run, std::string_view middle) : run_(run)
{
    // Takes the thread's spare buffer and leaves an empty string in its place, so a second
    // SideFile alive on the same thread starts with its own memory and cannot share bytes with the
    // first.
    bytes_.swap(t_spareReport);
    bytes_.clear();
    capture::NameResult name = middle.empty()
                                   ? capture::ResultFileName2(run.Ctx(), run.Ctx().jyusinDataPath2)
                                   : capture::ResultFileName3(run.Ctx(), run.Ctx().jyusinDataPath2, middle);
    if (name.ok) {
        path_ = name.path;
    } else {
        // The object stays usable with an empty path_: lines can still be added, and Write later
        // returns false without reporting the same failure again.
        run.Fail(name.error);
        capture::ReportFailure(run.Ctx(), "レポートファイル作成不可: " + name.error);
    }
}

namespace {

// True for an empty string as well. Line uses it to skip the conversion, because ASCII text has
// the same bytes in UTF-8 and CP932.
bool Ascii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Writes the digits of a value RoundOff left at `decimals` (0 to 4) decimals; returns the end.
char* RoundedChars(char* out, double value, int decimals)
{
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    // Scaling to a whole number removes the binary error: 0.29 * 100 comes out just under 29 and
    // llround makes it 29. The index into kScale relies on FitsRounded having limited decimals to
    // 0 to 4.
    long long m = std::llround(value * kScale[decimals]);
    // The sign is taken from the rounded number, so -0.001 at two decimals becomes 0 and is
    // written without a minus.
    if (m < 0) {
        *out++ = '-';
        m = -m;
    }
    unsigned long long u = static_cast<unsigned long long>(m);
    // Drops trailing zeros of the fraction only: 2.5 at two decimals is 250, which becomes 25 with
    // one decimal left. The test on decimals keeps the zeros of whole numbers and also ends the
    // loop for 0.
    while (decimals > 0 && u % 10 == 0) {
        u /= 10;
        --decimals;
    }
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, u).ptr;
    const int n = static_cast<int>(end - digits);
    if (decimals == 0)
        return std::copy(digits, end, out);
    // Too few digits to reach the point, so zeros are filled in: 0.05 gives the single digit 5
    // with two decimals, written as "0.", one zero, then "5".
    if (n <= decimals) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, decimals - n, '0');
        return std::copy(digits, end, out);
    }
    out = std::copy(digits, end - decimals, out);
    *out++ = '.';
    return std::copy(end - decimals, end, out);
}

// The limit of 1e10 times the largest scale of 10000 is 1e14, well inside a long long.
// CurvePoint::kAsSummed is -1 and fails the first test, which is how such values reach NumberText.
bool FitsRounded(double value, int decimals)
{
    return decimals >= 0 && decimals <= 4 && std::isfinite(value) && std::fabs(value) < 1e10;
}

// Returns the position after the last character and adds no terminating null, so calls can be
// chained into one buffer whose room the caller provides.
char* PointChars(char* out, double value, int decimals)
{
    if (FitsRounded(value, decimals))
        return RoundedChars(out, value, decimals);
    const std::string text = NumberText(value);
    return std::copy(text.begin(), text.end(), out);
}

} // namespace

void SideFile::Line(std::string_view line)
{
    if (Ascii(line))
        bytes_ += line;
    else
        bytes_ += ToCp932(line);
    bytes_ += "\r\n";
}

// An empty field still gets its comma, so columns keep their places: "MACHINE", "HI-101" and an
// empty third field give "MACHINE,HI-101,".
void SideFile::Fields(std::initializer_list<std::string_view> fields)
{
    std::string line;
    bool first = true;
    for (std::string_view f : fields) {
        if (!first)
            line += ',';
        first = false;
        line += f;
    }
    Line(line);
}

void SideFile::Curve(std::string_view start, const std::vector<CurvePoint>& points, std::string_view end)
{
    Line(start);
    // The 24 bytes per point are an estimate that avoids repeated growth, not a limit; append
    // still enlarges the buffer when lines run longer.
    bytes_.reserve(bytes_.size() + points.size() * 24 + end.size() + 2);
    char buf[160];
    for (const CurvePoint& p : points) {
        char* o = PointChars(buf, p.x, p.xDecimals);
        *o++ = ',';
        o = PointChars(o, p.y, p.yDecimals);
        *o++ = '\r';
        *o++ = '\n';
        // Point lines hold only digits, signs, points and commas, so they are appended directly
        // without the ASCII check and conversion that Line does for the markers.
        bytes_.append(buf, static_cast<std::size_t>(o - buf));
    }
    Line(end);
}

bool SideFile::Write()
{
    // The constructor has already reported why there is no name, so this only tells the caller
    // that no report exists.
    if (path_.empty())
        return false;
    std::string error;
    if (WriteFileAtomic(path_, bytes_, &error))
        return true;
    run_.Fail(error);
    capture::ReportFailure(run_.Ctx(), "レポートファイル書込不可: " + path_.string() + " " + error);
    return false;
}

// Covers both a failed write and a report that never got a name, since Write returns false for
// each. It has to run while the result file is still open, before any hand-over.
bool SideFile::WriteOrKeep()
{
    if (Write())
        return true;
    run_.KeepReception();
    run_.KeepUnfinished();
    return false;
}

std::string NumberText(double value, int digits)
{
    // Infinities and NaN are written as "0" too, and negative zero compares equal to 0, so no sign
    // appears for it.
    if (!std::isfinite(value) || value == 0)
        return "0";
    // Values of ordinary size: the digits rounded in extended precision, which is what the
    // general form below gives, at a fraction of its cost.
    const double magnitude = std::fabs(value);
    // At 1e-4 with 15 digits the scale needed is 18 decimals, the last entry of kTen. Values
    // outside this range take the general path.
    if (digits <= 15 && magnitude >= 1e-4 && magnitude < 1e14) {
        int exponent = 0;
        // Finds the decimal exponent by comparison: 250 gives 2 in the first loop, 0.37 gives -1
        // in the second. At most one of the two loops changes it.
        for (double p = 1; p * 10 <= magnitude; p *= 10)
            ++exponent;
        for (double p = 1; magnitude < p; p /= 10)
            --exponent;
        const int decimals = digits - 1 - exponent;
        if (decimals >= 0 && decimals <= 18) {
            static const long double kTen[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L,
                                               1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
            const long double scaled = static_cast<long double>(magnitude) * kTen[decimals];
            const long double fraction = scaled - std::floor(scaled);
            // A value next to a half is left to the exact path, which rounds a true half to even.
            const bool nearHalf = std::fabs(fraction - 0.5L) < 1e-6L;
            const long long m = std::llroundl(scaled);
            char digitsBuf[24];
            char* end = std::to_chars(digitsBuf, digitsBuf + sizeof digitsBuf, m).ptr;
            std::string d(digitsBuf, end);
            // Rounding can carry into an extra digit: with 7 digits, 9.9999999 scales to 9999999.9
            // and rounds to 10000000, which has eight. Such values go on to the general path
            // instead of being written here.
            if (!nearHalf && d.size() <= static_cast<std::size_t>(digits)) {
                if (decimals > 0) {
                    // Pads so that a digit stands before the point. With 15 digits, 0.05 has 16
                    // decimals and scales to a 15-digit number; two zeros in front give 17 digits,
                    // the point goes after the first, and trimming leaves "0.05".
                    if (d.size() <= static_cast<std::size_t>(decimals))
                        d.insert(0, static_cast<std::size_t>(decimals) + 1 - d.size(), '0');
                    d.insert(d.size() - static_cast<std::size_t>(decimals), 1, '.');
                    // Runs only after a point has been inserted, so it stops there at the latest
                    // and cannot eat zeros of the whole part.
                    while (d.back() == '0')
                        d.pop_back();
                    if (d.back() == '.')
                        d.pop_back();
                }
                return value < 0 ? "-" + d : d;
            }
        }
    }
    char buf[64];
    // The shortest text that reads back as the value is the answer whenever it needs no more
    // significant digits than allowed (most curve values); only the others are rounded to them.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    int significant = 0;
    bool leading = true;
    bool exponent = false;
    // Counts from the first non-zero digit, so "0.05" has one significant digit, while zeros after
    // that digit count. Exponent digits are excluded by leaving the loop at the 'e'.
    for (const char* c = buf; c != r.ptr; ++c) {
        if (*c == 'e') {
            exponent = true;
            break;
        }
        if (*c >= '1' && *c <= '9')
            leading = false;
        if (*c >= '0' && *c <= '9' && !leading)
            ++significant;
    }
    if (exponent || significant > digits)
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    std::string s(buf, r.ptr);
    if (s.find('e') != std::string::npos) {
        // Plain decimal form with the same significant digits.
        const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        // Keeps the same number of significant digits in plain form: 0.00001234 has exponent -5,
        // so 15 digits need 19 decimals. Large numbers would give a negative count and are held at
        // 0; the cap of 40 bounds the fraction for tiny ones.
        const int decimals = std::clamp(digits - 1 - exponent, 0, 40);
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
        s.assign(buf, r.ptr);
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
    }
    // A negative value too small for 40 decimals becomes all zeros and is trimmed to "-0"; the
    // sign is removed here.
    return s == "-0" ? "0" : s;
}

namespace {
constexpr CodeText kGender[] = {{1, "男性"}, {2, "女性"}};
constexpr CodeText kRace[] = {{1, "白人"}, {2, "黒人"}, {3, "東洋人"}, {4, "その他"}};
constexpr CodeText kKanki[] = {{0, "正常"}, {1, "拘束"}, {2, "閉塞"}, {3, "混合"}};
} // namespace

// A CodeTable only refers to its rows through a span, so the arrays behind these tables must have
// static storage, as the constexpr arrays at namespace scope do.
const CodeTable kGenderCodes{kGender, "", ""};
const CodeTable kRaceCodes{kRace, "", ""};
const CodeTable kKankiCodes{kKanki, "未判定(判定不能)", ""};

namespace {
constexpr CodeText kSmoking[] = {{0, "なし"}, {1, "あり"}, {2, "元喫煙"}};
constexpr CodeText kPSmoke[] = {{0, "なし"}, {1, "あり"}};
constexpr CodeText kMarks[] = {{0, "(-)"}, {1, "(+)"}, {2, "(++)"}};
} // namespace

const CodeTable kSmokingCodes{kSmoking, "", ""};
const CodeTable kPSmokeCodes{kPSmoke, "", ""};
const CodeTable kMarkCodes{kMarks, "", ""};

namespace {
constexpr CodeText kHiJudgement[] = {{0, "コメントなし"}, {1, "著しい肺機能障害あり"}, {2, "二次検査を要する"},
                                     {3, "著しい肺機能障害なし"}};
constexpr CodeText kHiDyspnoea[] = {{0, "コメントなし"}, {1, "呼吸困難度未入力"}};
constexpr CodeText kHiPattern[] = {{1, "正常"}, {2, "拘束性"}, {3, "閉塞性"}, {4, "混合性"}};
constexpr CodeText kHiSeverity[] = {{1, "境界領域"}, {2, "軽度"}, {3, "中程度"}, {4, "高度"}, {5, "重度１"}, {6, "重度２"}};
constexpr CodeText kHiReversibility[] = {{0, "コメントなし"}, {1, "無し"}, {2, "有り"}};
// Codes 1 and 2 mean the reverse of what they mean in kHiReversibility: here 1 is present and 2 is
// absent, there 1 is absent and 2 is present. The two tables cannot stand in for each other.
constexpr CodeText kHiPresence[] = {{0, "コメントなし"}, {1, "有り"}, {2, "なし"}};
constexpr CodeText kHiQuality[] = {{1, "ＯＫ"}, {2, "ＮＧ"}};

// Each code carries two texts, which a CodeTable row cannot hold, so HiCopdLines searches these
// rows itself.
struct CopdStage {
    int code;
    std::string_view stage, comment;
};
// From code 2 on, the code is one higher than the stage it names: 2 is stage 0 and 6 is stage 4.
// Codes 1 and 2 differ in stage but share the same reading.
constexpr CopdStage kCopd[] = {
    {1, "正常", "スパイロメトリは正常"}, {2, "ステージ０", "スパイロメトリは正常"},
    {3, "ステージ１", "軽度の気流閉塞"},   {4, "ステージ２", "中等度の気流閉塞"},
    {5, "ステージ３", "高度の気流閉塞"},   {6, "ステージ４", "極めて高度の気流閉塞"},
};
} // namespace

const CodeTable kHiJudgementCodes{kHiJudgement, "", ""};
const CodeTable kHiDyspnoeaCodes{kHiDyspnoea, "", ""};
const CodeTable kHiPatternCodes{kHiPattern, "", ""};
const CodeTable kHiSeverityCodes{kHiSeverity, "", ""};
const CodeTable kHiReversibilityCodes{kHiReversibility, "", ""};
const CodeTable kHiPresenceCodes{kHiPresence, "", ""};
const CodeTable kHiQualityCodes{kHiQuality, "未測定", ""};

void HiHeaderLines(SideFile& side, std::string_view model, const std::string& id, const std::string& date,
                   const std::string& time)
{
    side.Fields({"MACHINE", model, ""});
    side.Fields({"IDNO.", id, ""});
    side.Fields({"DATE", date, "YYYY-MM-DD"});
    side.Fields({"TIME", time, "HH:MM:SS"});
}

namespace {
// The position in this array is the item number, so rows must not be sorted by suffix: item 8 has
// "080" and item 9 has "072". The assertion below catches a missing or added row but not two that
// were swapped.
constexpr HiItem kHiItemRows[] = {
    {"VC", "010"},          {"Pred.VC", "020"},     {"%VC", "030"},        {"FVC", "040"},
    {"FEV1.0", "050"},      {"FEV1.0%", "060"},     {"FEV1.0%G", "070"},   {"肺年齢", "080"},
    {"PEFR", "072"},        {"Pred.PEFR", "074"},   {"%PEFR", "076"},      {"VC(A)", "120"},
    {"Pred.VC(A)", "130"},  {"%VC(A)", "140"},      {"FVC(A)", "150"},     {"FEV1.0(A)", "160"},
    {"FEV1.0%(A)", "170"},  {"FEV1.0%G(A)", "180"}, {"肺年齢(A)", "190"},  {"PEFR(A)", "200"},
    {"Pred.PEFR(A)", "210"}, {"%PEFR(A)", "220"},   {"%FVC", "230"},       {"%FVC(A)", "240"},
    {"V75", "250"},         {"%V75", "260"},        {"V75(A)", "270"},     {"V50", "280"},
    {"%V50", "290"},        {"V50(A)", "300"},      {"V25", "310"},        {"%V25", "320"},
    {"V25(A)", "330"},      {"V50/V25", "340"},     {"%V50/V25", "350"},   {"V50/V25(A)", "360"},
    {"V25-Ht", "370"},      {"%V25-Ht", "380"},     {"V25-Ht(A)", "390"},
};
static_assert(std::size(kHiItemRows) == 39);
} // namespace

const std::span<const HiItem> kHiItems{kHiItemRows};

void HiResultItem(ParseRun& run, std::string_view name, const std::string& code, const std::string& value,
                  std::string_view unit, std::string_view none1, std::string_view none2)
{
    // The value is trimmed and formatted before it is compared, so none1 and none2 have to match
    // the text in that form.
    const std::string v = FormatKeepDecimals(Trim(value));
    if (v.empty() || v == none1 || v == none2)
        return;
    // Only these four fields change per item; everything else in run.line, such as the report
    // path, carries over from the examination. A skipped value returns before this point and
    // leaves the previous item's fields in place.
    run.line.KensaCd = code;
    run.line.KensaName = name;
    run.line.KensaDt = FullWidthSigns(v);
    run.line.Tani = unit;
    run.WriteItem();
}

void HiCopdLines(SideFile& side, const std::string& value)
{
    std::string stage, comment;
    // Text that is not a number leaves both stage and reading empty. A number without a row gives
    // 未測定 and an empty reading, while "3" gives ステージ１ with 軽度の気流閉塞.
    if (IsNumber(value)) {
        stage = "未測定";
        const std::optional<int> code = RoundToEven(Val(value));
        for (const CopdStage& c : kCopd)
            if (code && c.code == *code) {
                stage = c.stage;
                comment = c.comment;
            }
    }
    side.Fields({"COPD", stage, "", "", ""});
    side.Fields({"COPDコメント", stage, "", "", ""});
    side.Fields({"判読コメント", comment, "", "", ""});
}

std::string RoundedText(double value, int decimals)
{
    char buf[160];
    return std::string(buf, PointChars(buf, value, decimals));
}

// Both "1.5" and "2.5" select code 2. A number for which RoundToEven returns no value is treated
// like one the table does not list, and the first matching row wins.
std::string CodeTextOf(const CodeTable& table, std::string_view value)
{
    if (!IsNumber(value))
        return std::string(table.notNumber);
    const std::optional<int> code = RoundToEven(Val(value));
    if (code)
        for (const CodeText& c : table.codes)
            if (c.code == *code)
                return std::string(c.text);
    return std::string(table.otherNumber);
}

std::string TextCodeOf(std::span<const TextCode> codes, std::string_view value)
{
    const std::string v = Trim(value);
    // Only the incoming value is trimmed, so codes in a table must be listed without surrounding
    // blanks to be found.
    for (const TextCode& c : codes)
        if (c.code == v)
            return std::string(c.text);
    return {};
}

std::optional<std::string> RowLine(const FieldRow& row, const std::vector<std::string>& fields)
{
    const auto has = [&](int n) { return n >= 0 && static_cast<std::size_t>(n) < fields.size(); };
    const int n = row.field;
    const std::string label(row.label), unit(row.unit);
    switch (row.form) {
    case RowForm::Header:
        if (!has(n))
            return std::nullopt;
        return label + "," + (row.codes ? CodeTextOf(*row.codes, fields[n]) : fields[n]) + "," + unit;
    case RowForm::Triple:
        // Checking the last field shown is enough, because the two before it then exist as well.
        if (!has(n + 2))
            return std::nullopt;
        return label + "," + fields[n] + "," + fields[n + 1] + "," + fields[n + 2] + "," + unit;
    case RowForm::Value:
        if (!has(n))
            return std::nullopt;
        // The empty columns keep the unit in the same place as in a Triple row: TV with 0.52 gives
        // "TV,0.52,,,L", five columns like "VC" with its three values.
        return label + "," + fields[n] + ",,," + unit;
    case RowForm::Code:
        if (!has(n))
            return std::nullopt;
        // A Code row must have its table set, since it is used without a check; for a Header row
        // the table is optional.
        return label + "," + CodeTextOf(*row.codes, fields[n]) + ",,,";
    case RowForm::Pair:
        if (!has(n + 1))
            return std::nullopt;
        return label + ",,," + fields[n] + "," + fields[n + 1] + "," + unit;
    }
    return std::nullopt;
}

namespace {
using F = RowForm;
// Rows must stay in ascending field order for FindRow. A Triple uses up three field numbers, so
// the next row starts three later: VC at 5 covers 5 to 7 and TV follows at 8.
constexpr FieldRow kHiRows[] = {
    {5, "VC", F::Triple, "L"},
    {8, "TV", F::Value, "L"},
    {9, "ERV", F::Value, "L"},
    {10, "IRV", F::Value, "L"},
    {11, "IC", F::Value, "L"},
    {12, "VC/HT", F::Triple, "L/m"},
    {15, "FVC", F::Triple, "L"},
    {18, "FEV0.5", F::Triple, "L"},
    {21, "FEV1", F::Triple, "L"},
    {24, "FEV3.0", F::Triple, "L"},
    {27, "FEV6.0", F::Value, "L"},
    {28, "FEV0.5%", F::Triple, "%"},
    {31, "FEV1%G", F::Triple, "%"},
    {34, "FEV1%T", F::Value, "%"},
    {35, "FEV3.0%", F::Triple, "L"},
    {38, "FEV6.0%", F::Value, "%"},
    {39, "FVC/HT", F::Triple, "L/m"},
    {42, "FEV1/HT", F::Triple, "L/m"},
    {45, "FEV1/VC-pr", F::Value, "%"},
    {46, "MMEF", F::Triple, "L/sec"},
    {49, "PEFR", F::Triple, "L/sec"},
    {52, "V75", F::Triple, "L/sec"},
    {55, "V50", F::Triple, "L/sec"},
    {58, "V25", F::Triple, "L/sec"},
    {61, "V10", F::Value, "L/sec"},
    {62, "V50/V25", F::Value, ""},
    {63, "PEF/HT", F::Triple, "L/s/m"},
    {66, "V75/HT", F::Value, "L/s/m"},
    {67, "V50/HT", F::Triple, "L/s/m"},
    {70, "V25/H", F::Triple, "L/s/m"},
    {73, "FEV75-85", F::Triple, "L/sec"},
    {76, "FEV200-1200", F::Triple, "L/sec"},
    {79, "MTC75-50(MTC1)", F::Value, "1/s"},
    {80, "MTC50-25(MTC2)", F::Value, "1/s"},
    {81, "MTC25-RV(MTC3)", F::Value, "1/s"},
    {82, "MTCR", F::Value, ""},
    {83, "OI", F::Value, ""},
    {84, "AT", F::Value, "%"},
    {85, "PEF TIME", F::Value, "sec"},
    {86, "FET", F::Value, "sec"},
    {87, "Extrap V", F::Value, "%"},
    {88, "Extrap V%", F::Value, "%"},
    {89, "FIVC", F::Value, "L"},
    {90, "FIV0.5", F::Value, "L"},
    {91, "FIV1.0", F::Value, "L"},
    {92, "FIV1/FVC", F::Value, "%"},
    {93, "FIV1/FiVC", F::Value, "%"},
    {94, "PIF", F::Value, "L/sec"},
    {95, "IV50", F::Value, "L/sec"},
    {96, "EV50/IV50", F::Value, ""},
    {97, "IV50/EV50", F::Value, ""},
    {98, "CVI", F::Value, ""},
    {99, "MVV43", F::Triple, "L/vur"},
    {102, "FVC+FEV1", F::Value, ""},
    {103, "ATS-FVC", F::Value, ""},
    {104, "ATS-FVC%", F::Value, ""},
    {105, "ATS-FEV1", F::Value, ""},
    {106, "ATS-FEV1%", F::Value, ""},
    {107, "FEV1.0%(G)", F::Value, "%"},
    {108, "FEV1.0", F::Value, "%"},
};
} // namespace

const std::span<const FieldRow> kHiMeasurementRows{kHiRows};

const FieldRow* FindRow(std::span<const FieldRow> table, int field)
{
    // The search lands on the first row not below the field, which may belong to a later one,
    // hence the equality check. Field 6 of kHiMeasurementRows lands on row 8 and gives nullptr, as
    // it is already shown by the Triple at 5.
    auto it = std::lower_bound(table.begin(), table.end(), field,
                               [](const FieldRow& r, int f) { return r.field < f; });
    return it != table.end() && it->field == field ? &*it : nullptr;
}

const KeywordRow* KeywordOf(std::span<const KeywordRow> table, std::string_view field)
{
    for (const KeywordRow& row : table)
        if (field.size() >= row.keyword.size() && field.substr(field.size() - row.keyword.size()) == row.keyword)
            return &row;
    return nullptr;
}

std::string KeywordText(const KeywordRow& row, std::string_view valueField)
{
    switch (row.value) {
    case KeywordValue::Head10: return Left(valueField, 10);
    case KeywordValue::Numeric: return capture::NumericPart(valueField);
    // The numeric part is cut out before the lookup because CodeTextOf would treat a field with
    // other text around the number as not a number. The row must have its table set.
    case KeywordValue::Code: return CodeTextOf(*row.codes, capture::NumericPart(valueField));
    case KeywordValue::Strip: return ReplaceAll(valueField, row.strip, "");
    }
    return {};
}

std::optional<std::string> LastLine(const fs::path& path)
{
    std::optional<CheckedText> line = CheckedLastLine(path);
    // The reason for a failed decode is dropped here, which is why blocks are checked beforehand.
    // An empty file still gives an empty string, not nullopt.
    if (!line || !line->ok())
        return std::nullopt;
    return std::move(line->text);
}

bool RefusedUndecodedBlock(ParseRun& run, const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> blocks;
    // With the error code passed in, a folder that is missing or cannot be opened yields no
    // entries instead of throwing, and the function then returns false.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".txt")
            blocks.push_back(e.path());
    // Directory order is not defined, so sorting makes both the block that is reported and its
    // number the same on every run.
    std::sort(blocks.begin(), blocks.end());
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        const fs::path& block = blocks[n];
        std::string bytes;
        // A file that cannot be read is not refused here; it is left to whoever reads the block
        // later.
        if (!ReadFileBytes(block, bytes))
            continue;
        if (const CheckedText text = DecodeCp932(bytes); !text.ok()) {
            char number[16];
            // The number is the block's place in the sorted list, counted from 1 and including
            // files passed over: the fifth file becomes "005".
            std::snprintf(number, sizeof number, "%03zu", n + 1);
            KeepTextBlock(run, block, run.Stamp(), number, true);
            // The examination is begun only once a bad block is found, so a normal reception
            // leaves run untouched for the parser to begin itself. The first bad block ends the
            // check.
            BeginExamination(run);
            run.Refused("文字コード不正: " + block.filename().string() + " " + text.error);
            run.HandOver(EmptyFile::HandOver);
            return true;
        }
    }
    return false;
}

std::optional<CheckedText> CheckedLastLine(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return std::nullopt;
    CheckedText text = DecodeCp932(bytes);
    if (text.ok())
        text.text = LastLineOf(text.text);
    else
        text.error = "文字コード不正: " + path.filename().string() + " " + text.error;
    return text;
}

std::string LastLineOf(const std::string& text)
{
    const std::vector<std::string> lines = qz::TextLines(text);
    return lines.empty() ? std::string() : lines.back();
}

std::vector<std::string> TrimmedFields(std::string_view line)
{
    std::vector<std::string> fields = Split(line, ',');
    // Trimming after the split changes no positions, so the field numbers used by the row tables
    // still apply.
    for (std::string& f : fields)
        f = Trim(f);
    return fields;
}

fs::path BlockFolder(const ParseRun& run, std::string_view name)
{
    if (!run.Input().folder.empty())
        return run.Input().folder;
    return fs::path(run.Ctx().baseFolder) / capture::ProcessName(run.Ctx(), capture::Kept::BlockFolder, name);
}

std::optional<WordBlock> CurveBlockFor(ParseRun& run, const fs::path& file, std::size_t maxBytes,
                                       std::string_view stamp, int number)
{
    WordBlock block = WordBlock::Load(file, maxBytes);
    // Only the Read state goes past the switch. Missing and TooLarge have each been logged by the
    // time nullopt is returned, so the caller adds no message.
    switch (block.state()) {
    case WordBlock::State::Missing:
        run.WriteErrorLine("受信データ(波形)なし。", "," + file.string());
        return std::nullopt;
    case WordBlock::State::TooLarge:
        SkipWithLog(run, file.filename().string() + " サイズ超過", file, stamp, std::to_string(number), "dat");
        return std::nullopt;
    case WordBlock::State::Read: break;
    }
    // Copied after the state check because SkipWithLog has already kept an oversized block;
    // copying earlier would store it twice.
    capture::DataSaveFileDat(run.Ctx(), file, std::atoi(run.Code().c_str()), stamp, std::to_string(number));
    return block;
}

std::optional<WordBlock> WaveBlockWithDump(ParseRun& run, const fs::path& file, std::size_t maxBytes,
                                           std::string_view stamp, int number, std::string_view prefix)
{
    std::optional<WordBlock> block = CurveBlockFor(run, file, maxBytes, stamp, number);
    if (!block)
        return block;
    // run.line.KanjyaId must be filled before this call, as it becomes part of the name. The time
    // is cut from the context's own clock stamp, not from the stamp parameter, and that text needs
    // at least eight characters or substr throws.
    const fs::path dump = file.parent_path() / (std::string(prefix) + "_" + capture::SafeNamePart(run.line.KanjyaId) +
                                                "_" + run.Ctx().Now().Stamp().substr(8, 6) + "_HAKEI.csv");
    // A failed dump is reported but the block is still returned, because the curves are built from
    // the words in memory and do not need the file.
    if (!WriteHakeiFile(dump, *block))
        capture::ReportFailure(run.Ctx(), "波形ファイル書込不可: " + dump.string());
    return block;
}

std::vector<CurvePoint> TimeCurve(const std::vector<unsigned>& samples, unsigned minimum, double step, int decimals)
{
    std::vector<CurvePoint> out;
    out.reserve(samples.size());
    // Single precision makes 0.1 slightly more than 0.1 once widened to double; writing the point
    // at its decimals hides that again.
    float t = 0;
    for (unsigned s : samples) {
        // Subtracting as double matters: with unsigned values, a sample below minimum would wrap
        // to a huge number. A sample of 250 over a minimum of 100 gives 1.5.
        out.push_back({t, RoundOff((static_cast<double>(s) - minimum) / 100, 2), decimals, 2});
        // Rounding after each step stops the error from building up over long curves. The time
        // advances after the point is stored, so the first point is at 0.
        t = static_cast<float>(RoundOff(static_cast<double>(t) + step, decimals));
    }
    return out;
}

unsigned Lowest(const std::vector<unsigned>& words)
{
    return words.empty() ? 0 : *std::min_element(words.begin(), words.end());
}

unsigned Highest(const std::vector<unsigned>& words)
{
    return words.empty() ? 0 : *std::max_element(words.begin(), words.end());
}

std::vector<CurvePoint> FlowCurve(const std::vector<unsigned>& volume, unsigned maximum, const std::vector<int>& flow,
                                  bool padFlow)
{
    std::vector<CurvePoint> out;
    out.reserve(volume.size());
    // Volume decides the length, so surplus flow values are ignored. With maximum 450, a volume of
    // 120 and a flow of -250 give the point 3.3, -2.5.
    for (std::size_t i = 0; i < volume.size() && (padFlow || i < flow.size()); ++i)
        out.push_back({RoundOff((static_cast<double>(maximum) - volume[i]) / 100, 2),
                       i < flow.size() ? RoundOff(flow[i] / 100.0, 2) : 0.0});
    return out;
}

void KeepTextBlock(ParseRun& run, const fs::path& block, std::string_view stamp, std::string_view number, bool refused)
{
    const int code = std::atoi(run.Code().c_str());
    // A block that was not refused goes through the normal save, and so does a refused one when
    // Log is "1"; only a refused block under other settings needs the raw copy below.
    if (!refused || run.Ctx().settings.log == "1") {
        capture::DataSaveFile(run.Ctx(), block, code, stamp, number, "txt");
        return;
    }
    // Where the slot keeps no raw data, a refused block is kept as every refused reception is.
    std::string bytes;
    // The number is copied into a string because atoi needs a terminating null, which a
    // string_view does not promise. "005" is passed on as 5.
    if (ReadFileBytes(block, bytes))
        capture::KeepRawBytes(run.Ctx(), bytes, code, stamp, std::atoi(std::string(number).c_str()));
}

void SkipWithLog(ParseRun& run, const std::string& what, const fs::path& raw, std::string_view stamp,
                 std::string_view number, std::string_view extension)
{
    // An empty path means there is no file to keep, and only the log line is written. Nothing here
    // stops the caller's work, so it has to leave the item or section itself.
    if (!raw.empty())
        capture::KeepRawFile(run.Ctx(), raw, std::atoi(run.Code().c_str()), stamp, number, extension);
    run.LogLine("受信データ異常(" + what + ")のため読み飛ばし -- ");
}

std::vector<std::string> TabCommaFields(std::string_view line)
{
    return Split(ReplaceAll(line, "\t", ","), ',');
}

std::optional<std::string> FirstGroupName(std::string_view field0, std::initializer_list<std::string_view> words)
{
    for (std::string_view word : words) {
        // The first word that fits decides the result and later ones are not tried. For a field
        // ending in "4FVC", listing "VC" before "FVC" would find an F in front and return an empty
        // name instead of "FVC".
        if (field0.size() < word.size() || field0.substr(field0.size() - word.size()) != word)
            continue;
        const std::size_t at = field0.find(word);
        if (at == 0)
            return std::nullopt;
        if (field0[at - 1] >= '0' && field0[at - 1] <= '9')
            return std::string(word);
        return std::string();
    }
    // An empty string means the name could not be told, which is different from nullopt, where the
    // header is missing.
    return std::string();
}

std::string_view CommentLabel(std::string_view number, bool lungAge)
{
    if (lungAge && number == "0106")
        return "肺年齢コメント";
    static constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
        {"0102", "技師コメント"}, {"0103", "判読コメント"}, {"0105", "COPDコメント"}};
    // Numbers are compared as text, so "102" does not match "0102". Block "0106" without lungAge
    // also ends up here and finds no label.
    for (const auto& [block, label] : kLabels)
        if (block == number)
            return label;
    return {};
}

std::optional<std::string> CommentText(std::string_view line)
{
    if (Len(line) < 10)
        return std::nullopt;
    // Positions count from 1, so 11 is the first character after the header. A line of exactly ten
    // characters passes the test and has no comment text left.
    return Mid(line, 11);
}

namespace {
// Curve blocks hold at most this much; the instruments count in 16-bit signed loops.
constexpr std::size_t kMaxListCurveBytes = 32767;
constexpr unsigned kMaxListCurvePoints = 32767;
} // namespace

std::optional<ListCurve> LoadListCurve(ParseRun& run, const fs::path& file, const std::string& what,
                                       std::string_view stamp, std::string_view number)
{
    ListCurve curve{WordBlock::Load(file, kMaxListCurveBytes)};
    // A missing block is not stopped here and goes on with whatever count it reads, so callers get
    // a value for it and no log line.
    if (curve.block.state() == WordBlock::State::TooLarge) {
        SkipWithLog(run, what + " 波形サイズ超過", file, stamp, number, "dat");
        return std::nullopt;
    }
    curve.count = curve.block.At(10);
    // The count is a number stored in the block and not derived from its size, so it is limited
    // before the point functions allocate vectors by it.
    if (curve.count > kMaxListCurvePoints) {
        SkipWithLog(run, what + " 波形点数超過", file, stamp, number, "dat");
        return std::nullopt;
    }
    return curve;
}

std::vector<CurvePoint> VcListPoints(const ListCurve& c)
{
    const unsigned n = c.count;
    const double s = c.block.At(12);
    std::vector<unsigned> v(n);
    unsigned vmax = 0;
    // The largest sample must be known before any volume can be computed, hence a separate pass.
    // It also keeps vmax - v[k] from going below zero in unsigned arithmetic.
    for (unsigned k = 0; k < n; ++k) {
        v[k] = c.block.At(48 + 2 * std::size_t{k});
        vmax = std::max(vmax, v[k]);
    }
    std::vector<CurvePoint> points;
    points.reserve(n);
    double t = 0;
    const double step = RoundOff(s / 100, 4);
    for (unsigned k = 0; k < n; ++k) {
        // The time adds up unrounded steps and is written as the sum stands.
        points.push_back({t, RoundOff(s * (vmax - v[k]) / 10000, 2), CurvePoint::kAsSummed, 2});
        // With a step of 0.1 the third sum is slightly above 0.3 in binary; NumberText limits it
        // to 15 digits and writes "0.3".
        t += step;
    }
    return points;
}

std::vector<CurvePoint> FvcListPoints(const ListCurve& c)
{
    const unsigned n = c.count;
    const unsigned zero = c.block.At(12);
    const double flowFactor = c.block.At(16), volumeFactor = c.block.At(18);
    std::vector<double> flow(n), volume(n);
    for (unsigned k = 0; k < n; ++k) {
        // Each sample takes four bytes, flow first and volume two bytes later. A factor of 100 and
        // a flow word of -250 give -2.5.
        flow[k] = RoundOff(flowFactor * SignedWord(c.block.At(54 + 4 * std::size_t{k})) / 10000, 2);
        volume[k] = RoundOff(volumeFactor * SignedWord(c.block.At(56 + 4 * std::size_t{k})) / 10000, 2);
    }
    // The zero point counts samples from 1. A value of 0 or one beyond the count names no sample,
    // so the curve is left where it is; otherwise a volume of -0.25 there shifts all points up by
    // 0.25.
    const double shift = zero >= 1 && zero <= n ? -volume[zero - 1] : 0.0;
    std::vector<CurvePoint> points;
    points.reserve(n);
    for (unsigned k = 0; k < n; ++k)
        points.push_back({RoundOff(volume[k] + shift, 2), flow[k]});
    return points;
}

} // namespace qz::parsers::spirometer

namespace qz::parsers::spirometer {

std::vector<std::string> BlockListNumbers(std::string_view controlLine)
{
    // Positions in the control line are characters, not bytes, so the line is widened before
    // anything is cut from it.
    std::u32string chars = ToU32(controlLine);
    // HeaderBlockList ends at a blank entry, so a blank first one is removed beforehand or the
    // list would come out empty. The size test is needed because a short line also looks blank
    // here, and erasing past its end would throw.
    const bool firstBlank = Trim(Mid(controlLine, 28, 4)).empty();
    if (firstBlank && chars.size() > 27)
        chars.erase(27, 4);
    const receive::BlockList list = receive::HeaderBlockList(chars);
    // A removed blank entry has used one of the hundred places, which leaves 99. Entries that are
    // not numbers use up a place too, since the limit applies to the position in the list.
    const std::size_t limit = firstBlank ? 99 : 100;
    std::vector<std::string> numbers;
    for (std::size_t k = 0; k < list.entries.size() && k < limit; ++k) {
        std::string entry = Trim(list.entries[k]);
        if (IsNumber(entry))
            numbers.push_back(std::move(entry));
    }
    return numbers;
}

} // namespace qz::parsers::spirometer
