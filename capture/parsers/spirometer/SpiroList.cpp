/*
 * Reads one examination from its block files and produces a report plus result lines.
 * ListReceptionEdit checks the control block, then passes the listed numbers in order to
 * DataBlock, which sends each known block to the keyword, comment, measurement or curve handling.
 * The subject block fills ListSubject and the run's line, and the measurement tables after it
 * depend on both, so list order matters. KeywordRecords and MeasurementRecords know nothing of
 * files and report unusable parts through a callback, which lets callers with other sources use
 * them.
 */
#include "capture/parsers/spirometer/SpiroList.h"

#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroItems.h"
#include "base/foundation/AtomicFile.h"

#include <algorithm>
#include <cstdlib>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {

constexpr CodeText kCopd[] = {{0, "判定なし"}, {1, "軽度"}, {2, "中等度"}, {3, "高度"}, {4, "きわめて高度"}};
constexpr CodeText kJinpai[] = {{0, "F(-)"}, {1, "F(+)"}, {2, "F(++)"}};
constexpr CodeTable kCopdTable{kCopd, "未判定(判定不能)", ""};
constexpr CodeTable kJinpaiTable{kJinpai, "未判定(判定不能)", ""};

using KV = KeywordValue;
// Where one keyword ends with another the longer one stands first. "BP_hPa" stays last: the
// instruments without it use the rows before it.
constexpr KeywordRow kKeywords[] = {
    {"MACHINE", KV::Head10},
    {"IDNO.", KV::Numeric},
    {"DATE", KV::Numeric},
    {"TIME", KV::Numeric},
    {"GENDER", KV::Code, &kGenderCodes},
    {"LAGE", KV::Numeric},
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
    {"JINPAI", KV::Code, &kJinpaiTable},
    {"F_%VC", KV::Strip, nullptr, false, "F_FEV1%G"},
    {"F_FEV1%G", KV::Strip, nullptr, false, "F_%FEV1"},
    {"F_%FEV1", KV::Numeric},
    {"BP_hPa", KV::Numeric},
};

// The flag selects the FVC point conversion and makes the block eligible for the hex dump. The
// 04xx rows are the same curves after medication (投薬後).
constexpr ListCurveKind kCurves[] = {
    {"0301", false, "QZB-VC-START", "QZB-VC-END"},
    {"0302", true, "QZB-FVC-START", "QZB-FVC-END"},
    {"0401", false, "QZB-VC-START(投薬後)", "QZB-VC-END(投薬後)"},
    {"0402", true, "QZB-FVC-START(投薬後)", "QZB-FVC-END(投薬後)"},
};

// State shared by the block handlers of one reception. The references point to objects of
// ListReceptionEdit and its caller, so it must not outlive that call. It is filled by position
// there; a new member has to keep that order.
struct Reception {
    ParseRun& run;
    const ListInstrument& instrument;
    fs::path folder;
    std::string stamp;
    SideFile& side;
    int code;
    ListSubject subject;
    bool subjectSeen = false;
};

std::string BlockName(const Reception& r, std::string_view number)
{
    return std::string(r.instrument.prefix) + "_" + std::string(number);
}

fs::path Block(const Reception& r, std::string_view number, std::string_view extension)
{
    return r.folder / (BlockName(r, number) + "." + std::string(extension));
}

void Skip(Reception& r, std::string_view number, const std::string& what)
{
    SkipWithLog(r.run, BlockName(r, number) + " " + what, Block(r, number, "txt"), r.stamp, std::string(number),
                "txt");
}

SkipPart SkipIn(Reception& r, std::string_view number)
{
    // The number is copied because the callback outlives the view passed in; `r` is held by
    // reference, so the callback is valid only as long as the reception.
    return [&r, number = std::string(number)](const std::string& what) { Skip(r, number, what); };
}

void Curve(Reception& r, const ListCurveKind& c)
{
    const fs::path file = Block(r, c.number, "dat");
    const std::optional<ListCurve> curve = LoadListCurve(r.run, file, BlockName(r, c.number), r.stamp, c.number);
    if (!curve)
        return;
    // A curve whose block is not present is not archived, yet its report section is still written
    // below. The archive name takes the number without leading zeros: "0301" becomes "301".
    if (curve->block.Present())
        capture::DataSaveFileDat(r.run.Ctx(), file, r.code, r.stamp,
                                  std::to_string(std::atoi(std::string(c.number).c_str())));
    if (c.fvc && r.instrument.fvcHexDump) {
        const fs::path dump = r.folder / (std::string(r.instrument.prefix) + "_Hakei_" + std::string(c.number) + ".txt");
        // A failed dump is reported but does not stop the curve section or the blocks that follow.
        if (!WriteFileAtomic(dump, HexDumpText(curve->block.Bytes())))
            capture::ReportFailure(r.run.Ctx(), "波形ファイル書込不可: " + dump.string());
    }
    r.side.Curve(c.start, ListCurvePoints(c, *curve), c.end);
}

void DataBlock(Reception& r, const std::string& number)
{
    const ListCurveKind* curve = ListCurveKindOf(number);
    const std::string_view comment = CommentLabel(number, r.instrument.lungAgeComment);
    const bool subject = number == "0101";
    const bool table = number == "0201" || number == "0202" || number == "0203";
    // Unknown numbers leave here without a log entry, before the order check, so they are not
    // reported as standing before the subject block.
    if (!curve && !subject && comment.empty() && !table)
        return;
    // For a list 0201, 0101, 0202 the first table is skipped and logged, while 0202 is used with
    // the patient's data.
    if (r.instrument.subjectFirst && !subject && !r.subjectSeen) {
        Skip(r, number, "患者情報前");
        return;
    }
    if (curve) {
        Curve(r, *curve);
        return;
    }
    const fs::path file = Block(r, number, "txt");
    const std::optional<std::string> line = LastLine(file);
    // A listed block without a readable line is passed over: nothing archived, nothing logged.
    if (!line)
        return;
    capture::DataSaveFile(r.run.Ctx(), file, r.code, r.stamp, number, "txt");
    if (subject) {
        r.subjectSeen = true;
        KeywordRecords(r.run, r.side, TabCommaFields(*line), r.instrument.keywords, r.subject, SkipIn(r, number));
    } else if (!comment.empty()) {
        const std::optional<std::string> text = CommentText(*line);
        if (text)
            r.side.Fields({comment, *text});
        else
            Skip(r, number, "コメント不足");
    } else {
        MeasurementRecords(r.run, r.side, TabCommaFields(*line), r.subject, SkipIn(r, number));
    }
}

} // namespace

std::span<const KeywordRow> ListKeywords(bool withBpHpa)
{
    const std::span<const KeywordRow> all{kKeywords};
    // Dropping the last row removes "BP_hPa" only while that row stays last. The span points into
    // a constant table, so callers may keep it.
    return withBpHpa ? all : all.first(all.size() - 1);
}

void KeywordRecords(ParseRun& run, SideFile& side, const std::vector<std::string>& fields,
                    const KeywordOptions& options, ListSubject& subject, const SkipPart& skip)
{
    std::string model, model0, id, id0;
    // A record is keyword, unit, value, but the scan advances one field at a time, so stray fields
    // between records do not put it out of step.
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const KeywordRow* row = KeywordOf(options.keywords, fields[k]);
        if (!row)
            continue;
        const std::string keyword(row->keyword);
        // The value stands two fields behind the keyword; of three fields only index 0 can start a
        // record.
        if (k + 2 >= fields.size()) {
            skip(keyword + " 値なし");
            continue;
        }
        const std::string text = KeywordText(*row, fields[k + 2]);
        const std::string unit = Trim(fields[k + 1]);
        if (keyword == "MACHINE") {
            model0 = keyword;
            model = text;
        } else if (keyword == "IDNO.") {
            id0 = keyword;
            id = text;
            run.SetPatientId(text);
        } else if (keyword == "DATE") {
            // The held MACHINE and IDNO. texts are written here, so both must precede DATE; one
            // not seen by then gives a line of empty strings. The patient ID itself is already set
            // when IDNO. is read.
            run.line.KensaYmd = RemoveAll(text, "-");
            side.Fields({model0, model, ""});
            side.Fields({id0, id, ""});
            side.Fields({keyword, text, unit});
        } else if (keyword != "LAGE" || options.lageLine) {
            // The run's line takes the time without colons, "09:30" as "0930", while the report
            // keeps the text as read.
            if (keyword == "TIME")
                run.line.KensaHm = RemoveAll(text, ":");
            else if (keyword == "GENDER" &&
                     (!options.genderTextKeepsSex || IsNumber(capture::NumericPart(fields[k + 2]))))
                subject.sex = text == "男性" ? "1" : text == "女性" ? "2" : "";
            else if (keyword == "HEIGHT")
                subject.height = text;
            side.Fields({keyword, text, unit});
        }
    }
}

void MeasurementRecords(ParseRun& run, SideFile& side, const std::vector<std::string>& fields,
                        const ListSubject& subject, const SkipPart& skip)
{
    // A new object for each table, so FEV1, V50 and V25 values never carry over from one table to
    // the next.
    TableItems items(run, subject.sex, subject.height);
    // Neighbouring groups share a field: the eighth field of a group holds its value 7 and the
    // name of the next group. The step is therefore 7 while a group needs 8 fields; 15 fields make
    // two groups (0 to 7 and 7 to 14), and the lone last field starts no third one.
    for (std::size_t k = 0; k + 1 < fields.size(); k += 7) {
        if (k + 7 >= fields.size()) {
            skip("測定値不足");
            break;
        }
        ItemGroup g;
        // The first name has no preceding value in its field and is checked against the expected
        // names. If it fails, the table ends before any line is written.
        if (k == 0) {
            const std::optional<std::string> first = FirstGroupName(fields[0], {"FVC", "VC", "MVV"});
            if (!first) {
                skip("測定項目名不正");
                break;
            }
            g.name = *first;
        } else {
            g.name = Trim(capture::UnitPart(fields[k]));
        }
        g.value[1] = Trim(fields[k + 1]);
        for (int i = 2; i <= 7; ++i)
            g.value[i] = capture::NumericPart(fields[k + i]);
        // In these groups values 3 and 5 are codes, turned into texts for the report. The item
        // table has no rows for these names, so the texts do not become result lines.
        if (g.name == "F(%VC)" || g.name == "F(FEV1%G)" || g.name == "F(V25/H)") {
            g.value[3] = CodeTextOf(kMarkCodes, g.value[3]);
            g.value[5] = CodeTextOf(kMarkCodes, g.value[5]);
        }
        const auto& v = g.value;
        // The report order differs from the received one: measured, predicted, percentage, unit,
        // then the values after medication.
        side.Fields({g.name, v[3], v[2], v[4], v[1], v[5], v[6], v[7]});
        items.Group(g);
    }
    // Also reached after a break, so lung ages computed from the complete groups are still
    // reported.
    if (!items.lungAge.empty())
        side.Fields({"肺年齢", items.lungAge, ""});
    if (!items.lungAgeAfter.empty())
        side.Fields({"肺年齢(投薬後)", items.lungAgeAfter, ""});
}

const ListCurveKind* ListCurveKindOf(std::string_view number)
{
    for (const ListCurveKind& c : kCurves)
        if (c.number == number)
            return &c;
    return nullptr;
}

std::vector<CurvePoint> ListCurvePoints(const ListCurveKind& kind, const ListCurve& curve)
{
    return kind.fvc ? FvcListPoints(curve) : VcListPoints(curve);
}

std::string HexDumpText(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 4);
    for (const char c : bytes) {
        // Without the unsigned cast a byte above 7F could be negative and index outside kHex. Byte
        // A7 gives "A7" and CR LF, the four characters reserved per byte.
        const auto b = static_cast<unsigned char>(c);
        text += kHex[b >> 4];
        text += kHex[b & 15];
        text += "\r\n";
    }
    return text;
}

void ListReceptionEdit(ParseRun& run, const ListInstrument& instrument)
{
    const std::string prefix(instrument.prefix);
    const fs::path folder = BlockFolder(run, prefix);
    if (RefusedUndecodedBlock(run, folder))
        return;
    const std::string controlName = prefix + "_0000.txt";
    const fs::path control = folder / controlName;
    const std::optional<std::string> controlLine = LastLine(control);
    run.Defaults();
    if (!controlLine) {
        run.LogLine("ERROR:制御ファイルデータなし(" + controlName + ")");
        return;
    }
    // Taken once, so that all files archived from this reception carry the same stamp.
    const std::string stamp = run.Ctx().Now().Stamp() + "0000";
    const int code = std::atoi(run.Code().c_str());
    capture::DataSaveFile(run.Ctx(), control, code, stamp, "0000", "txt");
    if (Trim(Mid(*controlLine, 28, 4)).empty()) {
        run.KeepRaw(*controlLine);
        run.LogLine("受信データ異常！！通信条件をお確かめ下さい。");
        return;
    }
    const std::vector<std::string> numbers = BlockListNumbers(*controlLine);
    BeginExamination(run);
    // Checked before the report is created or a data block is handled: "0101" must be listed and
    // its file must hold a line. Otherwise the examination ends with the error entry alone, which
    // is still handed over.
    if (instrument.subjectFirst) {
        const bool listed = std::find(numbers.begin(), numbers.end(), "0101") != numbers.end();
        if (!listed || !LastLine(folder / (prefix + "_0101.txt"))) {
            run.Malformed(*controlLine, prefix + "_0101.txt 患者情報なし");
            run.HandOver(EmptyFile::HandOver);
            return;
        }
    }
    SideFile side(run);
    // Set before the blocks are handled, because the result lines are written from this line while
    // DataBlock runs.
    run.line.GazouFile = side.PathText();
    Reception r{run, instrument, folder, stamp, side, code, {}};
    for (const std::string& number : numbers)
        DataBlock(r, number);
    // The result lines name this report, so they are not handed over when this call returns false.
    if (!side.WriteOrKeep())
        return;
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::spirometer
