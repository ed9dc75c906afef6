// Sysmex UF-1000i / UF-500i urine particle analyser (1070): fixed-column records in the frames of
// a reception. "DS44" opens a sample (date, time, patient, urine attributes, channel counts and
// flags); "DP44", "DD44" and "DQ44" carry coded entries of twelve characters: particle counts with
// their grade and two conversions, information flags, further particles and conductivity.
// Each sample is a result file of its own, its lines carrying its own header.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"
#include "base/foundation/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qz::parsers::urine {

namespace {

struct Item {
    const char* name;
    const char* code;
    const char* unit = "";
};

struct Collected {
    std::string name, code, value, unit;
    bool grade = false; // a grade is written as it stands, never as a number
};

struct Sample {
    std::string ymd, hm, kanjyaId;
    std::vector<Collected> items;
    bool header = false; // started by an accepted "DS44"
};

// Urine attributes and flags of "DS44", decoded through tables; anything else is empty.
constexpr TextRow kUrineType[] = {{"0", "随時尿"}, {"1", "早朝尿"}, {"2", "全尿(畜尿)"}, {"3", "食後尿"},
                                  {"4", "カテーテル尿"}, {"*", "不明"}};
constexpr TextRow kColour[] = {{"0", "無色"}, {"1", "淡黄褐色"}, {"2", "黄"}, {"3", "黄褐色"}, {"4", "橙"}, {"5", "赤"},
                               {"6", "暗褐色"}, {"7", "緑"}, {"8", "青"}, {"9", "乳白色"}, {"*", "不明"}};
constexpr TextRow kTurbidity[] = {{"0", "透明"}, {"1", "薄濁"}, {"2", "弱濁"}, {"3", "濁"}, {"4", "強濁"}, {"*", "不明"}};
constexpr TextRow kFlag[] = {{"", "正常"}, {"*", "低信頼性"}, {"+", "再検判定"}};

struct Coded {
    Item item;
    std::size_t col;
    std::span<const TextRow> table;
};
const Coded kCoded[] = {{{"尿種", "1070010"}, 106, kUrineType},
                        {{"尿色", "1070020"}, 107, kColour},
                        {{"尿濁度", "1070030"}, 108, kTurbidity}};

struct Channel {
    Item item;
    std::size_t col, width;
};
constexpr Channel kChannels[] = {
    {{"SEDch尿量", "1070040", "/uL"}, 109, 5}, {{"BACch尿量", "1070050"}, 114, 5},
    {{"SEDchデータ数", "1070060"}, 119, 5},    {{"BACchデータ数", "1070070"}, 124, 5},
    {{"SEDch総粒子数", "1070080"}, 129, 6},   {{"BACch総粒子数", "1070090"}, 135, 6},
};
constexpr Item kFlags[] = {{"RBC", "1070100"}, {"WBC", "1070110"},  {"EC", "1070120"},
                           {"CAST", "1070130"}, {"BACT", "1070140"}, {"Cond", "1070150"}};

// A grade band: lo <= x <= hi.
struct Band {
    double lo, hi;
    const char* grade;
};
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr Band kTableA[] = {{0, 5.55, "<1"},          {5.56, 27.77, "1-4"},    {27.78, 55.55, "5-9"},
                            {55.56, 111.11, "10-19"}, {111.12, 166.66, "20-29"}, {166.67, 277.77, "30-49"},
                            {277.78, 555.55, "50-99"}, {555.56, kInf, "100<="}};
constexpr Band kTableB[] = {{0, 0.34, "-"}, {0.35, 3.44, "<1"}, {3.45, 34.48, "1-9"}, {34.49, kInf, "10<="}};
constexpr Band kTableC[] = {{0, 9.9, "-"},        {10, 99.9, "+-"},         {100, 999.9, "1+"},
                            {1000, 9999.9, "2+"}, {10000, kInf, "3+"}};

struct Grading {
    std::span<const Band> bands;
    const char* top;        // the grade of a count over the range ("*****.**")
    bool countWhenNone;     // a count between two bands keeps its own text as grade
};
const Grading kA{kTableA, "100<=", false};
const Grading kB{kTableB, "10<=", false};
const Grading kC{kTableC, "3+", true};

// "DP44": a count with its grade and the count per high- and low-power field.
struct Count {
    const char* entry;
    Item count, grade, hpf, lpf;
    const Grading* grading;
};
const Count kCounts[] = {
    {"0201", {"RBC数", "1070160", "/uL"}, {"RBC半定量", "1070170"}, {"RBC半定量(計算)", "1070180", "/HPF"},
     {"RBC半定量(計算2)", "1070185", "/LPF"}, &kA},
    {"0202", {"WBC数", "1070190", "/uL"}, {"WBC半定量", "1070200"}, {"WBC半定量(計算)", "1070210", "/HPF"},
     {"WBC半定量(計算2)", "1070215", "/LPF"}, &kA},
    {"0100", {"EC数", "1070220", "/uL"}, {"EC半定量", "1070230"}, {"EC半定量(計算)", "1070240", "/HPF"},
     {"EC半定量(計算2)", "1070245", "/LPF"}, &kA},
    {"0000", {"CAST数", "1070250", "/uL"}, {"CAST半定量", "1070260"}, {"CAST半定量(計算)", "1070270", "/HPF"},
     {"CAST半定量(計算2)", "1070275", "/LPF"}, &kB},
    {"0401", {"BACT数", "1070280", "/uL"}, {"BACT半定量", "1070290"}, {"BACT半定量(計算)", "1070293", "/HPF"},
     {"BACT半定量(計算2)", "1070295", "/LPF"}, &kC},
};

// "DD44": information flags, the value "0000000n" naming the n-th text.
struct Info {
    const char* entry;
    Item item;
    const char* texts[6];
};
const Info kInfos[] = {
    {"0C00", {"RBC-Info", "1070300"}, {"判定なし", "Isomorphic?", "Dysmorphic?", "Mixed?"}},
    {"0C01", {"Cond-Info", "1070310"}, {"判定なし", "RANK1", "RANK2", "RANK3", "RANK4", "RANK5"}},
    {"0C02", {"UTI-Info", "1070320"}, {"判定なし", "UTI?"}},
    {"0C03", {"BACT-Info", "1070325"}, {"判定なし", "Rods?", "Cocci/Mixed?"}},
};

// "DQ44": a value and, but for conductivity, its two conversions.
struct Further {
    const char* entry;
    Item value, hpf, lpf;
};
const Further kFurther[] = {
    {"00D9", {"Path.CAST", "1070330", "/uL"}, {"Path.CAST(計算)", "1070333", "/HPF"}, {"Path.CAST(計算2)", "1070335", "/LPF"}},
    {"0107", {"SRC", "1070340", "/uL"}, {"SRC(計算)", "1070343", "/HPF"}, {"SRC(計算2)", "1070345", "/LPF"}},
    {"0501", {"SPERM", "1070350", "/uL"}, {"SPERM(計算)", "1070353", "/HPF"}, {"SPERM(計算2)", "1070355", "/LPF"}},
    {"0300", {"X'TAL", "1070360", "/uL"}, {"X'TAL(計算)", "1070363", "/HPF"}, {"X'TAL(計算2)", "1070365", "/LPF"}},
    {"0402", {"YLC", "1070370", "/uL"}, {"YLC(計算)", "1070373", "/HPF"}, {"YLC(計算2)", "1070375", "/LPF"}},
    {"00DA", {"MUCUS", "1070380", "/uL"}, {"MUCUS(計算)", "1070383", "/HPF"}, {"MUCUS(計算2)", "1070385", "/LPF"}},
    {"0502", {"Cond.", "1070390", "mS/cm"}, {}, {}},
};

void Add(Sample& s, const Item& item, std::string value, bool grade = false)
{
    s.items.push_back({item.name, item.code, std::move(value), item.unit, grade});
}

std::string Grade(const Grading& g, const std::string& count, double x)
{
    for (const Band& b : g.bands)
        if (x >= b.lo && x <= b.hi)
            return b.grade;
    return g.countWhenNone ? count : std::string();
}

// The count per field: the count times `factor`, to two decimals; a zero count stays as sent.
std::string Converted(const std::string& count, double x, double factor)
{
    return x == 0 ? count : chemistry::ComputedText(x * factor, 2);
}

void Conversions(Sample& s, const Item& hpf, const Item& lpf, const std::string& v)
{
    const double x = qz::CStrtod(Trim(v).c_str(), nullptr);
    Add(s, hpf, Converted(v, x, 0.18));
    Add(s, lpf, Converted(v, x, 2.9));
}

void Header(ParseRun& run, const Columns& c, Sample& s)
{
    s.ymd = c.Mid(50, 8);
    s.hm = c.Mid(58, 6);
    run.SetPatientId(c.Mid(72, 15));
    s.kanjyaId = run.line.KanjyaId;
    for (const Coded& k : kCoded) {
        const TextRow* row = FindText(Trim(c.At(k.col)), k.table);
        Add(s, k.item, row ? row->to : "");
    }
    for (const Channel& ch : kChannels)
        Add(s, ch.item, Trim(c.Mid(ch.col, ch.width)));
    for (std::size_t i = 0; i < std::size(kFlags); ++i) {
        const TextRow* row = FindText(Trim(c.At(141 + i)), kFlag);
        Add(s, kFlags[i], row ? row->to : "");
    }
}

void Entry(const std::string& kind, const std::string& code, const std::string& v, Sample& s)
{
    if (kind == "DP44") {
        for (const Count& k : kCounts) {
            if (code != k.entry)
                continue;
            Add(s, k.count, v);
            if (IsNumber(v)) {
                const double x = qz::CStrtod(Trim(v).c_str(), nullptr);
                Add(s, k.grade, Grade(*k.grading, v, x), true);
                Conversions(s, k.hpf, k.lpf, v);
            } else if (v == "*****.**") {
                Add(s, k.grade, k.grading->top, true);
            }
        }
    } else if (kind == "DD44") {
        for (const Info& k : kInfos) {
            if (code != k.entry)
                continue;
            std::string text;
            int n = 0;
            for (const char* t : k.texts) {
                char want[16];
                std::snprintf(want, sizeof want, "%08d", n++);
                if (t && v == want)
                    text = t;
            }
            Add(s, k.item, text);
        }
    } else {
        for (const Further& k : kFurther) {
            if (code != k.entry)
                continue;
            Add(s, k.value, v);
            if (k.hpf.name && IsNumber(v))
                Conversions(s, k.hpf, k.lpf, v);
        }
    }
}

void Line(ParseRun& run, const std::string& text, std::vector<Sample>& samples)
{
    const Columns c(text);
    const std::string kind = c.Mid(2, 4);
    if (kind == "DS44") {
        // A header of another kind (no "U" at 49) sets no field, yet the entries below it are its
        // own: they start a sample of their own, never joining the sample before nor taking its
        // patient. The date and time stay those of the last header read, as nothing replaced them.
        Sample next;
        if (const auto last = std::find_if(samples.rbegin(), samples.rend(), [](const Sample& s) { return s.header; });
            last != samples.rend()) {
            next.ymd = last->ymd;
            next.hm = last->hm;
        }
        samples.push_back(std::move(next));
        if (c.At(49) == "U") {
            samples.back().header = true;
            Header(run, c, samples.back());
        }
        return;
    }
    if (kind != "DP44" && kind != "DD44" && kind != "DQ44")
        return;
    const std::string countField = Trim(c.Mid(49, 2));
    if (!IsNumber(countField))
        return;
    // Entries follow each other in twelve columns: more than the line holds reads nothing.
    const long count = std::lround(qz::CStrtod(countField.c_str(), nullptr));
    if (samples.empty())
        samples.emplace_back(); // entries before any header: the reception's own defaults
    for (long j = 0; j <= count && 51 + 12 * static_cast<std::size_t>(j) <= c.Len(); ++j) {
        const std::size_t at = 51 + 12 * static_cast<std::size_t>(j);
        Entry(kind, Trim(c.Mid(at, 4)), Trim(c.Mid(at + 4, 8)), samples.back());
    }
}

} // namespace

void UF1000iEdit(ParseRun& run)
{
    run.Defaults();
    run.SetPatientId("");
    const std::string defaultId = run.line.KanjyaId;
    std::vector<Sample> samples;
    for (const chemistry::Block& block : chemistry::ReadBlocks(run, 0, run.Input().blockCount, "txt"))
        for (const std::string& text : block.lines)
            Line(run, text, samples);

    run.Defaults();
    // Each sample goes over in a file of its own, yet the reception ends with one closing line,
    // written also when nothing was collected, naming the patient of the last accepted header.
    run.CloseFilesQuietly();
    const Sample* lastHeader = nullptr;
    for (const Sample& s : samples) {
        if (s.header)
            lastHeader = &s;
        if (s.items.empty())
            continue;
        run.OpenResultFile();
        run.line.KensaYmd = s.ymd;
        run.line.KensaHm = s.ymd.empty() && s.hm.empty() ? "000000" : s.hm;
        run.line.KanjyaId = s.kanjyaId.empty() ? defaultId : s.kanjyaId;
        for (const Collected& item : s.items) {
            run.line.IjyoFlg.clear();
            run.line.Comment.clear();
            WriteStrip(run, item.code, item.name, item.unit,
                       item.grade ? FullWidthSigns(item.value) : QuantText(item.value));
        }
    }
    if (lastHeader)
        run.line.KanjyaId = lastHeader->kanjyaId;
    run.HandOver();
    run.ClosingLine();
}

} // namespace qz::parsers::urine
