// The FM-600 laser flare meter (2440): one transmission of text lines up to ":END,". Its block
// starts at the first ":LSS50," line and holds either summary data (mean and SD of one eye) or
// graph data (conditions, warnings, seven values and the curve of one measurement), the latter
// also written as a graph file beside the result file.
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace qz::parsers::eye {

namespace {

// A block opens only at a line that begins with this text; the text further along a line does not
// count. Lines before it stay out of the block but are still in the raw data.
constexpr std::string_view kStart = ":LSS50,";

enum class Eye { None, Right, Left };

// The line trimmed, without its commas.
std::string Clean(const std::string& line)
{
    // The second trim catches blanks that stood in front of a comma: "12 ," loses the comma to
    // become "12 " and ends as "12".
    return qz::Trim(RemoveAll(qz::Trim(line), ","));
}

// A value rounded to one decimal (half away from zero, on the decimal text) in its shortest form;
// a text that is no number is kept as received.
std::string Rounded(const std::string& line)
{
    const std::string clean = Clean(line);
    if (!IsNumber(clean))
        return clean;
    // The fixed format leaves a trailing zero that the shortest form drops, so 12.04 passes
    // through "12.0" to "12". A small negative such as -0.04 can end as "-0", which the next line
    // turns into "0".
    std::string r = ShortestNumber(qz::FormatNumber(clean, "0.0"));
    return r == "-0" ? "0" : r;
}

// Right is "1" and left is "0". Other text, an absent line included, gives None, and then neither
// eye's items get a value.
Eye EyeOf(const std::string& line)
{
    const std::string c = Clean(line);
    return c == "1" ? Eye::Right : c == "0" ? Eye::Left : Eye::None;
}

// The device's sense is inverted: "0" means ON and "1" means OFF. For other text the label stands
// alone, so the graph file keeps its number of lines.
std::string Flag(std::string_view label, const std::string& line)
{
    const std::string c = Clean(line);
    return std::string(label) + (c == "0" ? "ON" : c == "1" ? "OFF" : "");
}

std::string Warning(std::string_view label, const std::string& line)
{
    const std::string c = Clean(line);
    return std::string(label) + (c == "0" ? "OK" : c == "-1" ? "NG" : "");
}

std::string Left(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }
std::string Right(const std::string& s, std::size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

struct Item {
    std::string_view number, name;
};

// The two spans run in parallel, so values must be at least as long as items. An empty value
// writes no line, which is how the items of the eye that was not measured stay out of the result.
void WriteItems(ParseRun& run, std::span<const Item> items, std::span<const std::string> values)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (values[i].empty())
            continue;
        run.line.KensaCd = run.Code() + std::string(items[i].number);
        run.line.KensaName = items[i].name;
        run.line.KensaDt = values[i];
        run.WriteItem();
    }
}

void Summary(ParseRun& run, const std::vector<std::string>& block, const auto& at, const std::string& raw)
{
    const std::vector<std::string> start = qz::Split(block[0], ',');
    if (start.size() < 3) {
        // The patient ID is the start line's third field: without it the block names no patient.
        run.Malformed(raw, "集計データの開始行に患者IDの項目がありません: " + block[0]);
        return;
    }
    run.SetPatientId(start[2]);
    // With all separators gone, "24/05/01,09:30" becomes "2405010930"; the first six digits give
    // the date 20240501 and the last four the time 093000.
    const std::string when = RemoveAll(RemoveAll(RemoveAll(qz::Trim(at(1)), ","), "/"), ":");
    run.line.KensaYmd = "20" + Left(when, 6);
    run.line.KensaHm = Right(when, 4) + "00";
    static constexpr Item kItems[] = {
        {"010", "R_平均値"}, {"020", "R_SD"}, {"030", "L_平均値"}, {"040", "L_SD"}};
    std::array<std::string, 4> values;
    const Eye eye = EyeOf(at(2));
    if (eye != Eye::None) {
        // The right eye fills places 0 and 1 (items 010 and 020), the left eye places 2 and 3 (030
        // and 040).
        const std::size_t base = eye == Eye::Right ? 0 : 2;
        values[base] = Rounded(at(4));
        values[base + 1] = Rounded(at(5));
    }
    run.OpenResultFile();
    WriteItems(run, kItems, values);
}

// Builds two outputs from the same lines: g collects the text of the graph file, values the items
// of the result file. The graph file is written first, because the result lines carry its path.
void Graph(ParseRun& run, const std::vector<std::string>& block, const auto& at)
{
    std::vector<std::string> g;
    g.push_back("*** グラフデータ ***,");
    const std::string patient = Clean(at(2));
    run.SetPatientId(patient);
    g.push_back("患者ID," + run.line.KanjyaId);
    static constexpr std::string_view kFlags[] = {"温度補正,", "校正器補正,", "LDTTempチェック,", "LDAlarmチェック,",
                                                  "Calibration実施要求,"};
    for (std::size_t i = 0; i < 5; ++i)
        g.push_back(Flag(kFlags[i], at(3 + i)));
    g.push_back("データ種別," + Clean(at(8)));
    const std::string when = Clean(at(9));
    // The graph file keeps the separators (2024/05/01 and 09:30), while the result line gets
    // 20240501 and 093000 from the same two texts.
    const std::string date = "20" + Left(when, 8);
    const std::string time = Right(when, 5);
    g.push_back("検査日," + date);
    g.push_back("検査時間," + time);
    run.line.KensaYmd = RemoveAll(date, "/");
    run.line.KensaHm = RemoveAll(time, ":") + "00";
    const Eye eye = EyeOf(at(10));
    g.push_back(std::string("測定眼,") + (eye == Eye::Right ? "右" : eye == Eye::Left ? "左" : ""));
    g.push_back("測定時BGランク," + Clean(at(11)));
    static constexpr std::string_view kWarnings[] = {"Waring:S/N,", "Waring:BG,", "Waring:CELL,",
                                                     "Waring:D/F(データフォーム評価),", "Waring:ST(SG検定結果),"};
    for (std::size_t i = 0; i < 5; ++i)
        g.push_back(Warning(kWarnings[i], at(12 + i)));
    static constexpr std::string_view kValues[] = {"DARK,", "BG1,", "BG2,", "SIG,", "FLARE,", "Sens,", "PMTTemp,"};
    std::array<std::string, 14> values; // right 050-110, left 120-180
    for (std::size_t i = 0; i < 7; ++i) {
        const std::string v = Rounded(at(17 + i));
        g.push_back(std::string(kValues[i]) + v);
        // The left eye's values start seven places on: FLARE has i = 4, so a left value lands in
        // place 11, item 160. Without a known eye the values stand in the graph file alone.
        if (eye != Eye::None)
            values[(eye == Eye::Right ? 0 : 7) + i] = v;
    }
    g.push_back("Graph Start,");
    for (std::size_t n = 24; n < block.size(); ++n) {
        const std::string c = Clean(block[n]);
        if (c == ":END") {
            g.push_back("Graph End,");
            break;
        }
        g.push_back(std::to_string(n - 23) + "," + c);
    }
    const capture::NameResult name = capture::ResultFileName4(
        run.Ctx(), run.Ctx().jyusinDataPath2, eye == Eye::Right ? "R" : eye == Eye::Left ? "L" : "", "");
    std::string error = name.error;
    // The path is set only after the write succeeded, so a failed write sets no path here. A
    // refused name skips the write and leaves the name's own error in place.
    if (name.ok && WriteFileAtomic(name.path, capture::ResultFileBytes(g), &error)) {
        run.line.GazouFile = name.path.string();
    } else {
        // The values still go over; the curve is kept with the raw data.
        run.Fail(error);
        std::string text;
        for (const std::string& l : block)
            text += l + "\r\n";
        run.KeepRaw(text);
        capture::ReportFailure(run.Ctx(), "グラフファイル書込不可: " + error);
    }
    static constexpr Item kItems[] = {
        {"050", "R_DARK"}, {"060", "R_BG1"},    {"070", "R_BG2"},  {"080", "R_Signal"}, {"090", "R_Flare"},
        {"100", "R_Sens"}, {"110", "R_PMTTemp"}, {"120", "L_DARK"}, {"130", "L_BG1"},    {"140", "L_BG2"},
        {"150", "L_Signal"}, {"160", "L_Flare"}, {"170", "L_Sens"}, {"180", "L_PMTTemp"}};
    run.OpenResultFile();
    WriteItems(run, kItems, values);
}

} // namespace

void FM600Edit(ParseRun& run)
{
    std::string raw;
    std::vector<std::string> block;
    for (const std::string& line : run.Input().records) {
        // The raw text takes each line before the block filter does, and it is saved ahead of the
        // parsing, so a transmission of unknown kind is kept as well.
        raw += line + "\r\n";
        if (block.empty() && line.compare(0, kStart.size(), kStart) != 0)
            continue;
        block.push_back(line);
    }
    run.RawSave(raw);
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    std::optional<std::string> kind;
    if (!block.empty()) {
        // A transmission whose start text is doubled carries its kind in the ninth comma field of
        // that line; otherwise the kind is the ninth line of the block. With fewer fields or lines
        // kind stays unset, matches neither "0" nor "1", and nothing is handed over.
        if (block[0].compare(0, 13, ":LSS50,:LSS50") == 0) {
            const std::vector<std::string> fields = qz::Split(block[0], ',');
            if (fields.size() >= 9)
                kind = fields[8];
        } else if (block.size() >= 9) {
            kind = RemoveAll(block[8], ",");
        }
    }
    // Lines past the end read as one shared empty string, so a short block yields empty values
    // instead of an access out of range.
    const auto at = [&block](std::size_t n) -> const std::string& {
        static const std::string empty;
        return n < block.size() ? block[n] : empty;
    };
    if (kind == "1")
        Summary(run, block, at, raw);
    else if (kind == "0")
        Graph(run, block, at);
    else {
        run.LogLine("グラフ、集計データ以外のため出力なし -- ");
        return;
    }
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::parsers::eye
