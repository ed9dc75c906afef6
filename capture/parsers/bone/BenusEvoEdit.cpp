// Ultrasound densitometer Benus evo: one comma record per measurement, received over the serial
// line (2110) or left in the link folder as CSV/TXT files of such records (2120). Each record gives
// up to nine result lines and its part of the labelled report.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/bone/BoneParsers.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "capture/parsers/bone/MachineReport.h"

namespace qz::parsers::bone {

namespace {

struct EvoItem {
    std::size_t field;
    int number;
    const char* name;
    const char* unit;
    const char* label; // report label
    const char* tail;  // report unit
};

constexpr EvoItem kItems[] = {
    {6, 10, "骨梁面積率", "%", "骨梁面積率", "%"}, {7, 20, "SOS", "m/sec", "PB SOS", "m/sec"},
    {8, 30, "骨幅", "mm", "骨幅", "mm"},             {9, 40, "対YAM", "%", "対最大", "%"},
    {10, 50, "対同年齢", "%", "対同年齢", "%"},     {11, 60, "T偏差", "SD", "T偏差", ""},
    {12, 70, "Z偏差", "SD", "Z偏差", ""},           {15, 80, "骨年齢", "", "骨年齢", ""},
    {16, 90, "s-SOS", "m/sec", "s-SOS", "m/sec"},
};

// Why a record cannot be read: its sex code or judgement category is there but is no number, so it
// cannot be compared. Empty when it can be read.
std::string EvoFault(const std::string& record)
{
    if (record.empty())
        return {};
    const std::vector<std::string> fields = Split(record, ',');
    for (std::size_t n : {2, 3})
        if (n <= fields.size() && !IsNumber(RemoveAll(Trim(fields[n - 1]), "\"")))
            return (n == 2 ? "性別" : "判定区分") + std::string("が数値ではありません: ") + fields[n - 1];
    return {};
}

// One record into the report and the result file; returns the number of result lines written.
int EvoRecord(ParseRun& run, MachineReport& report, const std::string& record)
{
    if (record.empty())
        return 0; // a blank line has no fields
    // Nothing of the record before: a record without a date or ID does not take the last one's.
    const std::string gazou = run.line.GazouFile;
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.GazouFile = gazou;
    int written = 0;
    const std::vector<std::string> fields = Split(record, ',');
    for (std::size_t n = 1; n <= fields.size(); ++n) {
        const std::string value = RemoveAll(Trim(fields[n - 1]), "\"");
        switch (n) {
        case 1:
            run.SetPatientId(value);
            report.Item("ID", run.line.KanjyaId);
            continue;
        case 2:
            report.Item("性別", Val(value) == 0 ? "男性" : Val(value) == 1 ? "女性" : "");
            continue;
        case 3:
            report.Item("判定区分", value);
            report.Line("判定," + value + BenusJudgementText(value));
            continue;
        case 4: {
            const std::string date = Trim(Left(value, 10));
            const std::string time = Trim(Right(value, 8));
            run.line.KensaYmd = RemoveAll(RemoveAll(date, "-"), "/");
            run.line.KensaHm = RemoveAll(time, ":");
            report.Item("検査日", date);
            report.Item("検査時間", time);
            continue;
        }
        case 5:
            report.Item("年齢", value, "歳");
            continue;
        default:
            break;
        }
        for (const EvoItem& item : kItems) {
            if (item.field != n)
                continue;
            report.Item(item.label, value, item.tail);
            if (value.empty())
                break;
            chemistry::WriteComputed(run, ItemCode(run.Code(), item.number), item.name, FrameValue(value), item.unit);
            ++written;
        }
    }
    return written;
}

} // namespace

void BenusEvoEdit(ParseRun& run)
{
    const std::string& rec = run.Record();
    run.RawSave(rec);
    run.OpenResultFile();
    if (rec.empty()) {
        run.NoData();
    } else if (const std::string fault = EvoFault(rec); !fault.empty()) {
        run.Malformed(rec, fault);
    } else {
        run.Defaults();
        MachineReport report(run, "Benus evo");
        run.line.GazouFile = report.PathText();
        // The report stays also when no value gave a result line.
        EvoRecord(run, report, rec);
        if (!report.WriteOrKeep())
            return;
    }
    RegisteredLog(run);
    run.HandOver(EmptyFile::Delete);
}

void BenusEvo_CSVEdit(ParseRun& run)
{
    // A missing link folder is passed over without a word; the next tick looks again.
    ImportCycle cycle(run, "*.*", ImportCycle::Walk::FolderOnly, ImportCycle::kSilent);
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        const std::string ext = AsciiLower(file.extension().string().substr(file.extension().empty() ? 0 : 1));
        if (ext != "csv" && ext != "txt")
            continue;
        run.RawSaveFile(file, ++number, ext);
        const std::optional<std::string> bytes = cycle.ReadCp932(file);
        if (!bytes)
            continue; // it stays, to be read at a later tick, or it was set aside
        run.Defaults();
        run.OpenResultFile();
        MachineReport report(run, "Benus evo");
        run.line.GazouFile = report.PathText();
        // Each record is a measurement of its own: one that cannot be read is refused alone (kept
        // raw, said, an error file of its own) and the others go over.
        // A record that gave no value (one cut short, a line of another file) is kept raw and said,
        // not gone with its input without a word.
        UntakenRecords untaken(run);
        const std::vector<std::string> lines = TextLines(*bytes);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            if (const std::string fault = EvoFault(lines[n]); !fault.empty())
                run.Malformed(lines[n], fault);
            else
                untaken.Read(n + 1, lines[n], [&] { EvoRecord(run, report, lines[n]); });
        }
        untaken.Keep("行");
        // The report stays also when no record gave a result line.
        report.Write();
        // Registered once its results are bound to go over, before their closing lines.
        cycle.SayWhenHandedOver([&] { RegisteredLog(run); });
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::bone
