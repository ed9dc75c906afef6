// A&D scales and height-weight meters: the AD-6208B record (0300), the block files of the
// AD-6351 (1560) and of the AD-6209/AD-6210 and AD-6228A (1800, 1930), the frames of the AD-6350
// (2400); and the block files of the seca height and weight meter (1980).
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/vitals/VitalsParsers.h"

#include <filesystem>
#include <span>

namespace qz::parsers::vitals {

namespace {

// A value as the scales send it: "+" dropped, a minus sign kept (a negative tare stays negative).
void ScaleItem(ParseRun& run, const std::string& code, const std::string& name, const std::string& value,
               const std::string& unit)
{
    CellOpts opts;
    opts.readFlag = false;
    opts.trimValue = true;
    EmitCell(run, ItemDef{code.c_str(), name.c_str(), unit.c_str()}, RemoveAll(Trim(value), "+"), {}, opts);
}

struct Row {
    std::string code, name, value, unit;
};

// The lines of a reception's rows, each value as ScaleItem writes it: a scale that was not zeroed,
// or a negative tare or preset, keeps its minus instead of turning into a positive reading.
void RowLines(ParseRun& run, const std::vector<Row>& rows)
{
    for (const Row& r : rows)
        ScaleItem(run, r.code, r.name, r.value, r.unit);
}

// Each line of the reception's block files in order, every file saved raw before it is read.
template <typename Each>
void ForEachBlockLine(ParseRun& run, Each each)
{
    for (int n = 0; n <= run.Input().blockCount; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        run.RawSaveFile(file, n, "txt");
        for (const std::string& text : ReadBlockLines(file, run))
            each(text);
    }
}

struct BlockKey {
    const char* key;   // "ST" kind letter (1560) or line key (1800, 1930)
    const char* name;
    const char* number;
    std::size_t valueCol, valueWidth, unitCol; // unitCol 0: no unit
};

constexpr BlockKey kAd6351[] = {{"G", "総量", "010", 7, 9, 17},     {"N", "正味量", "020", 7, 9, 17},
                                {"T", "風袋", "030", 7, 9, 17},     {"P", "プリセット", "040", 7, 9, 17},
                                {"H", "身長", "050", 7, 9, 17},     {"B", "BMI", "060", 7, 9, 0}};
constexpr BlockKey kAd6209[] = {{"ST", "体重", "010", 5, 8, 14},          {"WT", "体重", "010", 5, 8, 14},
                                {"NT", "風袋体重", "020", 5, 8, 14},      {"US", "体重(非安定)", "030", 5, 8, 14},
                                {"OL", "体重(範囲外)", "040", 5, 8, 14},  {"HT", "身長", "050", 5, 6, 12},
                                {"BM", "BMI", "060", 5, 5, 0},            {"TR", "風袋", "070", 5, 8, 14},
                                {"PT", "プリセット風袋", "080", 4, 7, 12}};

// The measurement lines of every block file of the reception, the last "ID" and "TM" lines.
void BlockScaleEdit(ParseRun& run, bool byKind, std::span<const BlockKey> keys, bool todayWhenUndated)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.line.KanjyaId.clear();
    run.OpenResultFile();
    std::vector<Row> rows;
    bool idSeen = false;
    int measurement = 0;
    // The date and time in force at the last reading, and whether a TM line came after it.
    std::string rowYmd, rowHm;
    bool tmAfterRow = false;
    // The rows read so far go over under the ID and TM lines read so far.
    auto writeRows = [&] {
        if (todayWhenUndated && run.line.KensaYmd.empty())
            run.line.KensaYmd = run.Ctx().Now().Ymd();
        RowLines(run, rows);
        rows.clear();
    };
    ForEachBlockLine(run, [&](const std::string& text) {
        const Columns c(text);
        const std::string head = c.Mid(1, 2);
        if (head == "ID") {
            // A reception is one measurement, its ID and TM lines before its readings; a second ID
            // line after readings begins the next measurement (two sent within the quiet time). The
            // ID and TM lines after the last reading are the next one's head, in whichever order
            // the two come: the readings before them keep their own ID and the date and time in
            // force when they were read; the next keeps a TM line of its head and otherwise starts
            // undated, as if it had come alone, instead of all going under the last ID and TM lines.
            if (idSeen && !rows.empty()) {
                const std::string headYmd = run.line.KensaYmd, headHm = run.line.KensaHm;
                run.line.KensaYmd = rowYmd;
                run.line.KensaHm = rowHm;
                writeRows();
                run.Sample(std::to_string(++measurement));
                run.line.KensaYmd = tmAfterRow ? headYmd : std::string();
                run.line.KensaHm = tmAfterRow ? headHm : std::string();
            }
            idSeen = true;
            // The ID as the scale holds it: its leading zeros belong to it.
            const std::string id = Trim(c.Mid(4, 16));
            run.line.KanjyaId = id.empty() ? "0" : id;
            run.ApplyCommandLinePatient();
        } else if (head == "TM") {
            run.line.KensaYmd = RemoveAll(c.Mid(4, 10), "/");
            run.line.KensaHm = RemoveAll(c.Mid(15, 8), ":");
            tmAfterRow = true;
        } else {
            if (byKind && head != "ST")
                return;
            const std::string key = byKind ? c.At(4) : head;
            for (const BlockKey& k : keys)
                if (key == k.key) {
                    rows.push_back({run.Code() + k.number, k.name, Trim(c.Mid(k.valueCol, k.valueWidth)),
                                    k.unitCol ? Trim(c.Mid(k.unitCol, 2)) : ""});
                    rowYmd = run.line.KensaYmd;
                    rowHm = run.line.KensaHm;
                    tmAfterRow = false;
                    break;
                }
        }
    });
    if (!idSeen)
        run.ApplyCommandLinePatient();
    writeRows();
    run.HandOver(EmptyFile::Delete);
}

} // namespace

void AD6208BEdit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.Defaults();
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.line.KensaHm = run.Ctx().Now().Stamp().substr(8, 6);
    run.OpenResultFile();
    const Columns c(record);
    if (record.empty()) {
        run.NoData();
    } else if (c.Mid(1, 2) != "ST") {
        run.WriteErrorLine("検査機器不明。:" + c.Mid(1, 2));
    } else {
        run.ApplyCommandLinePatient();
        const std::vector<std::string> fields = Split(ReplaceAll(record, " ", ","), ',');
        ScaleItem(run, "0300010", "体重", fields.size() > 1 ? fields[1] : "", fields.size() > 2 ? fields[2] : "");
    }
    run.HandOver(EmptyFile::HandOver);
}

void AD6351Edit(ParseRun& run) { BlockScaleEdit(run, true, kAd6351, false); }

void SecaEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.ApplyCommandLinePatient();
    if (run.line.KanjyaId.empty())
        run.line.KanjyaId = "0";
    run.OpenResultFile();
    std::vector<Row> rows;
    ForEachBlockLine(run, [&](const std::string& text) {
        const Columns c(Trim(text));
        if (c.Len() == 0)
            return; // a blank line carries no date
        if (c.Mid(1, 2) != "ST") {
            run.line.KensaYmd = "20" + c.Mid(1, 6);
            run.line.KensaHm = c.Mid(7, 6);
            return;
        }
        const std::string unit = c.Mid(11, 2);
        if (unit == "kg")
            rows.push_back({run.Code() + "010", "体重", c.Mid(4, 7), unit});
        else if (unit == "cm")
            rows.push_back({run.Code() + "020", "身長", c.Mid(4, 7), unit});
    });
    if (run.line.KensaYmd.empty())
        run.line.KensaYmd = run.Ctx().Now().Ymd();
    if (run.line.KensaHm.empty())
        run.line.KensaHm = "000000";
    RowLines(run, rows);
    run.HandOver(EmptyFile::Delete);
}

void AD6350Edit(ParseRun& run)
{
    static constexpr struct {
        const char* key;
        ItemDef item;
        const char* comment;
    } kKeys[] = {
        {"SY", {"2400010", "身長", "cm"}, ""}, {"SE", {"2400010", "身長", "cm"}, "エラー"},
        {"TZ", {"2400020", "体重", "kg"}, ""}, {"TE", {"2400020", "体重", "kg"}, "エラー"},
        {"OV", {"2400020", "体重", "kg"}, "体重オーバー"},
        {"ZK", {"2400030", "座高", "cm"}, ""}, {"ZE", {"2400030", "座高", "cm"}, "エラー"},
    };
    run.Defaults();
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.ApplyCommandLinePatient();
    run.OpenResultFile();
    // The receive routine stores each frame as a block file of its own.
    ForEachBlockLine(run, [&](const std::string& frame) {
        const std::vector<std::string> fields = Split(frame, ',');
        const Columns head(fields.empty() ? std::string() : fields[0]);
        const std::string key = head.Len() >= 2 ? head.From(head.Len() - 1) : head.Text();
        // A frame of another key sets nothing and writes nothing.
        for (const auto& k : kKeys) {
            if (key != k.key)
                continue;
            // A keyed frame without its reading is refused alone: kept raw, said, an error line.
            if (fields.size() < 2) {
                run.Malformed(frame, "読み取り値のないフレーム: " + key);
                return;
            }
            // The reading without its signs and its unit: the scale sends no negative reading.
            std::string reading = Trim(fields[1]);
            for (const char* drop : {"+", "-", "cm", "kg"})
                reading = RemoveAll(reading, drop);
            const std::string value = Trim(FullWidthSigns(BeginItem(run, k.item, Trim(reading))));
            if (!value.empty()) {
                run.line.Comment = k.comment;
                run.line.KensaDt = value;
                run.WriteItem();
            }
            return;
        }
    });
    run.HandOver(EmptyFile::Delete);
}
void AD6209Edit(ParseRun& run) { BlockScaleEdit(run, false, kAd6209, true); }

} // namespace qz::parsers::vitals
