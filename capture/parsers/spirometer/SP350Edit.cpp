// SP-350COPD spirometer (0150; the SP-770COPD, 0400, is refused): a control block lists the examination's blocks;
// keyword, comment and measurement text blocks and three binary curve blocks follow it.
#include "capture/parsers/spirometer/SpirometerParsers.h"

#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultRecord.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "capture/parsers/spirometer/SpiroWords.h"

#include <cstdlib>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {

constexpr CodeText kCopd[] = {{0, "ステージ０"}, {1, "軽症"}, {2, "中等症"}, {3, "重症"}, {4, "最重症"}};
constexpr CodeTable kCopdTable{kCopd, "未判定(判定不能)", ""};

using KV = KeywordValue;
// Table order decides: "PSMK_YEAR" is found before "SMK_YEAR".
constexpr KeywordRow kKeywords[] = {
    {"MACHINE", KV::Head10, nullptr, true},
    {"IDNO.", KV::Numeric, nullptr, true},
    {"DATE", KV::Numeric},
    {"TIME", KV::Numeric},
    {"GENDER", KV::Code, &kGenderCodes},
    {"AGE", KV::Numeric},
    {"HEIGHT", KV::Numeric},
    {"WEIGHT", KV::Numeric},
    {"BSA", KV::Numeric},
    {"TEMP.", KV::Numeric},
    {"B.P.", KV::Numeric},
    {"SMOKING", KV::Code, &kSmokingCodes},
    {"SMK_CNT", KV::Numeric},
    {"PSMK_YEAR", KV::Numeric},
    {"SMK_YEAR", KV::Numeric},
    {"PSMOKE", KV::Code, &kPSmokeCodes},
    {"BI", KV::Numeric},
    {"KANKI", KV::Code, &kKankiCodes},
    {"COPD", KV::Code, &kCopdTable},
};

// Which value of a measurement group an item takes: M the measured one, P the predicted one, Q the
// percentage. MeasurementBlock reads them from the fourth, third and fifth field of the group.
enum class From { M, P, Q };

// `group` must equal the measurement name exactly. `number` is put behind the reception's code:
// "0150" and "010" make the item code "0150010".
struct Sp350Item {
    std::string_view group, name, number;
    From from;
    std::string_view unit;
};

// The percentages are the device's own and are not recalculated here. "FEV1" gives two items,
// while "FEV1%G" is a group of its own whose measured value is the percentage.
constexpr Sp350Item kItems[] = {
    {"VC", "VC", "010", From::M, "L"},
    {"VC", "Pred.VC", "020", From::P, "L"},
    {"VC", "%VC", "030", From::Q, "%"},
    {"FVC", "FVC", "040", From::M, "L"},
    {"FEV1", "FEV1.0", "050", From::M, "L"},
    {"FEV1", "FEV1.0%", "060", From::Q, "%"},
    {"FEV1%G", "FEV1.0%G", "070", From::M, "%"},
    {"PEFR", "PEFR", "072", From::M, "L/sec"},
    {"PEFR", "Pred.PEFR", "074", From::P, "L/sec"},
    {"PEFR", "%PEFR", "076", From::Q, "%"},
};

// State shared by the block handlers of one examination; `run` and `side` belong to the caller.
// `code` is the reception's code as a number, under which the raw curve copies are saved.
struct Reception {
    ParseRun& run;
    fs::path folder;
    std::string stamp;
    SideFile& side;
    int code;
    bool refusedPatient = false;  // the patient block did not decode: nothing after it is read
};

// "0101": one report line per keyword field; date, time and patient ID of the result lines.
void KeywordBlock(Reception& r, const fs::path& file, const std::string& line)
{
    // A keyword is followed by its unit and then its value. Each field is tested in turn instead
    // of stepping by three, so an extra field does not put the later keywords out of step. Date,
    // time and patient ID reach only the result lines written after this block.
    ParseRun& run = r.run;
    const std::vector<std::string> fields = TabCommaFields(line);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const KeywordRow* row = KeywordOf(kKeywords, fields[i]);
        if (!row)
            continue;
        // A keyword too near the end to have a value is logged and skipped; the fields read before
        // it stand.
        if (i + 2 >= fields.size()) {
            SkipWithLog(run, "c150_0101 " + std::string(row->keyword) + " 値なし", file, r.stamp, "0101", "txt");
            continue;
        }
        const std::string text = KeywordText(*row, fields[i + 2]);
        const std::string keyword(row->keyword);
        if (keyword == "IDNO.") {
            std::string id = Trim(text);
            // An empty ID becomes "0". The command line's patient is applied after the block's ID,
            // not before, as this line would overwrite it.
            run.line.KanjyaId = id.empty() ? "0" : ShortestNumber(id);
            run.ApplyCommandLinePatient();
        } else if (keyword == "DATE") {
            // "2024-05-07" becomes "20240507" for the result line; the report keeps the text with
            // its hyphens.
            run.line.KensaYmd = RemoveAll(text, "-");
        } else if (keyword == "TIME") {
            run.line.KensaHm = RemoveAll(text, ":");
        }
        if (row->shortLine)
            r.side.Fields({keyword, text, ""});
        else
            r.side.Fields({keyword, text, Trim(fields[i + 1])});
    }
}

// Walks the line in groups of seven fields, of which it uses five: name, unit, predicted,
// measured, percentage. Each group gives one report line and the result items kItems has for its
// name.
void MeasurementBlock(Reception& r, const fs::path& file, const std::string& number, const std::string& line)
{
    ParseRun& run = r.run;
    const std::vector<std::string> fields = TabCommaFields(line);
    const std::size_t last = fields.size() - 1;
    // A single field left over at the end does not start a group: with 8 fields `last` is 7, and 7
    // + 1 is already past it.
    for (std::size_t i = 0; i + 1 <= last; i += 7) {
        // A group needs its fifth field. With 10 fields the second group starts at 7 and would
        // need field 11, so it is logged and the loop ends; the first group has already been
        // written.
        if (i + 4 > last) {
            SkipWithLog(run, "c150_" + number + " 測定値不足", file, r.stamp, number, "txt");
            break;
        }
        // Only the first field of the line is searched for one of the known group names; later
        // groups are named by their trimmed field. Without a known name there the whole block is
        // given up.
        const std::optional<std::string> first =
            i == 0 ? FirstGroupName(fields[0], {"FVC", "VC", "MVV", "FRC", "VI"}) : std::optional<std::string>();
        if (i == 0 && !first) {
            SkipWithLog(run, "c150_" + number + " 測定項目名不正", file, r.stamp, number, "txt");
            break;
        }
        const std::string name = i == 0 ? *first : Trim(fields[i]);
        const std::string unit = Trim(fields[i + 1]);
        const std::string p = capture::NumericPart(fields[i + 2]);
        std::string m = capture::NumericPart(fields[i + 3]);
        const std::string q = capture::NumericPart(fields[i + 4]);
        // For these three the measured field holds a mark code, not a measurement, and the report
        // shows the code's text.
        if (name == "F(%VC)" || name == "F(FEV1%G)" || name == "F(V25/H)")
            m = CodeTextOf(kMarkCodes, m);
        // The report puts the measured value ahead of the predicted one, the reverse of the
        // block's order.
        r.side.Fields({name, m, p, q, unit});
        for (const Sp350Item& item : kItems) {
            if (item.group != name)
                continue;
            run.line.KensaName = item.name;
            run.line.KensaCd = run.Code() + std::string(item.number);
            run.line.KensaDt = FormatKeepDecimals(item.from == From::M ? m : item.from == From::P ? p : q);
            run.line.Tani = item.unit;
            run.WriteItem();
        }
    }
}

// "0301" VC, "0302" FVC, "0303" MVV: one curve section each.
void CurveBlock(Reception& r, const std::string& number)
{
    ParseRun& run = r.run;
    const fs::path file = r.folder / ("c150_" + number + ".dat");
    static constexpr std::string_view kStart[] = {"QZB-VC-START", "QZB-FVC-START", "QZB-MVV-START"};
    static constexpr std::string_view kEnd[] = {"QZB-VC-END", "QZB-FVC-END", "QZB-MVV-END"};
    // DataBlock passes just the three curve numbers, so whatever is neither 0301 nor 0302 is 0303.
    const int kind = number == "0301" ? 0 : number == "0302" ? 1 : 2;
    const std::optional<ListCurve> curve = LoadListCurve(run, file, "c150_" + number, r.stamp, number);
    if (!curve)
        return;
    if (curve->block.Present())
        capture::DataSaveFile(run.Ctx(), file, r.code, r.stamp, number, "dat");
    if (kind == 0) {
        r.side.Curve(kStart[kind], VcListPoints(*curve), kEnd[kind]);
        return;
    }
    if (kind == 1) {
        r.side.Curve(kStart[kind], FvcListPoints(*curve), kEnd[kind]);
        return;
    }
    const WordBlock& block = curve->block;
    const unsigned n = curve->count;
    // Serves both as samples per unit of time and as a factor of the volume below.
    const double s = block.At(12);
    // Zero would make the time step 1 / s a division by zero. With no samples the loops do not
    // run, and an empty curve section is still written.
    if (s == 0 && n > 0) {
        SkipWithLog(run, "c150_" + number + " 目盛0", file, r.stamp, number, "dat");
        return;
    }
    // The largest reading has to be known before the first point can be made, hence two passes.
    std::vector<unsigned> v(n);
    unsigned vmax = 0;
    for (unsigned k = 0; k < n; ++k) {
        v[k] = block.At(48 + 2 * std::size_t{k});
        vmax = std::max(vmax, v[k]);
    }
    std::vector<CurvePoint> points;
    points.reserve(n);
    double t = 0;
    for (unsigned k = 0; k < n; ++k) {
        // The raw scale runs downwards, so the largest word is the zero line and the difference
        // never goes below 0. With s = 100, vmax = 3000 and a word of 2800 the value is 100 x 200
        // / 10000 = 2.00, and the time step is 0.01.
        points.push_back({t, RoundOff(s * (vmax - v[k]) / 10000, 2), 4, 2});
        t = RoundOff(t + 1 / s, 4);
    }
    r.side.Curve(kStart[kind], points, kEnd[kind]);
}

// Sorts a listed number into curve, keyword, comment or measurement block. A number of no known
// kind is dropped before any file is opened, and a listed block whose file is missing is passed
// over.
void DataBlock(Reception& r, const std::string& number)
{
    if (number == "0301" || number == "0302" || number == "0303") {
        CurveBlock(r, number);
        return;
    }
    const bool keyword = number == "0101";
    const std::string_view comment = CommentLabel(number);
    const bool measurement = number == "0201" || number == "0202" || number == "0203" || number == "0207" ||
                             number == "0208";
    if (!keyword && comment.empty() && !measurement)
        return;
    const fs::path file = r.folder / ("c150_" + number + ".txt");
    const std::optional<CheckedText> checked = CheckedLastLine(file);
    if (!checked)
        return;
    // The raw copy is kept before the text is judged, so a refused block leaves one too.
    KeepTextBlock(r.run, file, r.stamp, number, !checked->ok());
    if (!checked->ok()) {
        // The block is refused; the examination's other blocks go on, unless it names the patient
        // they belong to.
        r.run.Refused(checked->error);
        // Set for the keyword block alone: it carries the patient ID, and results read after it
        // could not be tied to a patient.
        r.refusedPatient = keyword;
        return;
    }
    const std::optional<std::string> line = checked->text;
    if (keyword) {
        KeywordBlock(r, file, *line);
    } else if (!comment.empty()) {
        const std::optional<std::string> text = CommentText(*line);
        if (!text) {
            SkipWithLog(r.run, "c150_" + number + " コメント不足", file, r.stamp, number, "txt");
            return;
        }
        // The comment is free text at the end of the line: a comma in it must not make a field.
        r.side.Fields({comment, capture::CleanField(*text)});
    } else {
        MeasurementBlock(r, file, number, *line);
    }
}

} // namespace

// Reads the control block, begins the examination, runs the listed blocks in the order
// BlockListNumbers gives, then writes the report and hands the results over. Without a control
// block it returns with nothing begun.
void SP350Edit(ParseRun& run)
{
    // The SP-770COPD (0400) arrives as one plain record and leaves no blocks of its own: what the
    // block folder holds then is another reception's examination (an SP-350COPD's of this data
    // folder), which must not be filed again under this reception's code and patient. Its record is
    // kept and the reception refused with an error line.
    if (run.Code() == "0400") {
        BeginExamination(run);
        run.Malformed(run.Record(0), "0400 ブロック受信なし(c150 読込対象外)");
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    const fs::path folder = BlockFolder(run, "c150");
    const fs::path control = folder / "c150_0000.txt";
    const std::optional<CheckedText> controlChecked = CheckedLastLine(control);
    if (!controlChecked)
        return;
    if (!controlChecked->ok()) {
        // Without its list of blocks the examination cannot be read: refused whole.
        KeepTextBlock(run, control, run.Stamp(), "0000", true);
        run.Refused(controlChecked->error);
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    const std::optional<std::string> controlLine = controlChecked->text;
    // Shared by the raw copies of this examination's blocks, so that they can be matched.
    const std::string stamp = run.Ctx().Now().Stamp();
    const int code = std::atoi(run.Code().c_str());
    capture::DataSaveFile(run.Ctx(), control, code, stamp, "0000", "txt");

    BeginExamination(run);
    SideFile side(run);
    // Has to be set before the blocks run: measurement blocks write their result lines at once,
    // and those lines name the report.
    run.line.GazouFile = side.PathText();
    Reception r{run, folder, stamp, side, code};
    for (const std::string& number : BlockListNumbers(*controlLine)) {
        DataBlock(r, number);
        // Stops the remaining blocks but not the examination: the report and whatever was written
        // before the refusal still go on to the steps below.
        if (r.refusedPatient)
            break;
    }
    // The result lines name this file, so it is written first; when that fails the results are not
    // handed over here.
    if (!side.WriteOrKeep())
        return;
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::spirometer
