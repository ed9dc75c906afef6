// Ultrasound densitometer Benusα: a comma record per measurement over the serial line (0690),
// reported in full with three result items when LaboOut is "0", and the CSV files of its software
// (1520) with eight items per line.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/bone/BoneParsers.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "capture/parsers/bone/MachineReport.h"

namespace qz::parsers::bone {

namespace {

struct AlphaItem {
    std::size_t field;
    int number;
    const char* name;
    const char* unit;
};

// Report lines of fields 6 to 12: label and unit.
constexpr const char* kLabels[][2] = {{"骨梁面積率", "%"}, {"PB SOS", "m/sec"}, {"骨幅", "mm"}, {"対最大", "%"},
                                      {"対同年齢", "%"},   {"T偏差", ""},        {"Z偏差", ""}};

constexpr AlphaItem kSerialItems[] = {{6, 10, "骨梁面積率", "%"}, {9, 20, "対最大", "%"}, {10, 30, "対同年齢", "%"}};

constexpr AlphaItem kCsvItems[] = {{19, 10, "骨梁面積率", "%"}, {20, 20, "骨中音速", "m/sec"},
                                   {21, 30, "SOS", "m/sec"},     {22, 40, "骨幅", "mm"},
                                   {23, 50, "対YAM", "%"},       {24, 60, "対同年齢", "%"},
                                   {25, 70, "T偏差", "SD"},      {26, 80, "Z偏差", "SD"}};

// Sets the item's code, name and unit and the value; writes the line when the value is not empty.
bool AlphaLine(ParseRun& run, const AlphaItem& item, const std::string& value)
{
    run.line.KensaCd = ItemCode(run.Code(), item.number);
    run.line.KensaName = item.name;
    run.line.Tani = item.unit;
    run.line.KensaDt = value;
    if (value.empty())
        return false;
    chemistry::WriteComputed(run, run.line.KensaCd, item.name, FrameValue(value), item.unit);
    return true;
}

} // namespace

void BenusAlphaEdit(ParseRun& run)
{
    const std::string& rec = run.Record();
    if (!BeginReception(run))
        return;
    const std::vector<std::string> raw = Split(rec, ',');
    if (raw.size() < 4) {
        run.Malformed(rec, "日付項目のないレコード");
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    // The sex code and the judgement category are compared as numbers: one that is none (an empty
    // one included) cannot be read.
    if (!IsNumber(Trim(raw[1])) || !IsNumber(raw[2])) {
        run.Malformed(rec, "性別または判定区分が数値ではありません");
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    run.SetPatientId(Trim(raw[0]));
    const std::string when = Trim(raw[3]);
    const std::string date = Trim(Left(when, 10));
    const std::string time = Trim(Right(when, 8));
    run.line.KensaYmd = RemoveAll(date, "/");
    run.line.KensaHm = RemoveAll(time, ":");

    MachineReport report(run, "Benusα");
    run.line.GazouFile = report.PathText();
    report.Item("ID", run.line.KanjyaId);
    const std::string sex = Trim(raw[1]);
    report.Item("性別", Val(sex) == 0 ? "男性" : "女性");
    // The judgement is written as received, blanks included.
    report.Item("判定区分", raw[2]);
    report.Line("判定," + raw[2] + BenusJudgementText(raw[2]));
    report.Item("検査日", date);
    report.Item("検査時間", time);
    if (raw.size() >= 5)
        report.Item("年齢", Trim(raw[4]), "歳");
    for (std::size_t n = 6; n <= 12 && n <= raw.size(); ++n)
        report.Item(kLabels[n - 6][0], Trim(raw[n - 1]), kLabels[n - 6][1]);
    if (!report.WriteOrKeep())
        return;

    int written = 0;
    if (Trim(run.Ctx().settings.laboOut) == "0")
        for (const AlphaItem& item : kSerialItems)
            written += AlphaLine(run, item, item.field <= raw.size() ? Trim(raw[item.field - 1]) : std::string());
    if (written == 0)
        run.WriteItem(); // carries the date, the patient and the report
    run.HandOver(EmptyFile::HandOver);
}

void BenusAlpha_CSVEdit(ParseRun& run)
{
    // A missing link folder is passed over without a word; the next tick looks again.
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly, ImportCycle::kSilent);
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, "csv");
        const std::optional<std::string> bytes = cycle.ReadCp932(file);
        if (!bytes)
            continue; // it stays, to be read at a later tick, or it was set aside
        run.OpenResultFile();
        // A line that gave no value (one cut short, a line of another file) is kept raw and said,
        // not gone with its input without a word.
        UntakenRecords untaken(run);
        const std::vector<std::string> lines = TextLines(*bytes);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            untaken.Read(k + 1, lines[k], [&] {
                // Each line names its own patient and date.
                run.Defaults();
                run.line.KensaYmd.clear();
                const std::vector<std::string> fields = Split(lines[k], ',');
                for (std::size_t n = 1; n <= fields.size(); ++n) {
                    const std::string value = RemoveAll(Trim(fields[n - 1]), "\"");
                    if (n == 2) {
                        run.SetPatientId(value);
                    } else if (n == 17) {
                        run.line.KensaYmd = RemoveAll(RemoveAll(Trim(Left(value, 10)), "-"), "/");
                        run.line.KensaHm = RemoveAll(Trim(Right(value, 8)), ":");
                    } else if (n >= 19 && n <= 26) {
                        AlphaLine(run, kCsvItems[n - 19], value);
                    }
                }
            });
        }
        untaken.Keep("行");
        // Registered once its results are bound to go over, before their closing lines.
        cycle.SayWhenHandedOver([&] { RegisteredLog(run); });
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::bone
