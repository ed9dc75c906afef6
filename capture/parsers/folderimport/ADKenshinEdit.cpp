// A health-check system's body measurements: one CSV file per examination, "Kekka<n>.csv", taken
// once its control file "Kekka<n>.ctl" says it is complete. Each pair becomes one result file of
// height, weight, BMI, blood pressure and pulse.
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "base/foundation/Text.h"

namespace qz::parsers::folderimport {

namespace {

struct Item {
    std::string_view code, name, unit;
};
constexpr Item kItems[] = {{"11", "身長", "cm"},         {"12", "体重", "kg"},      {"13", "BMI", ""},
                           {"21", "最高血圧", "mmHg"}, {"22", "最低血圧", "mmHg"}, {"23", "脈拍数", "bpm"}};

// The system's files are cut at every ","; their quotes stay part of the text.
bool HeadComplete(const std::vector<std::string>& lines)
{
    return lines.empty() || Split(lines[0], ',').size() >= 3;
}

bool KnownItem(const std::string& code)
{
    for (const Item& item : kItems)
        if (code == item.code)
            return true;
    return false;
}

// Every line names an item in its fourth column and a known item has its value in the fifth; a line
// cut short of them (a blank line too) leaves the examination incomplete. Empty when all are there.
std::string CutLine(const std::vector<std::string>& lines)
{
    for (const std::string& text : lines) {
        const std::vector<std::string> cols = Split(text, ',');
        if (cols.size() < 4)
            return "項目コードなし";
        if (cols.size() < 5 && KnownItem(Trim(cols[3])))
            return "測定値なし";
    }
    return {};
}

// The lines of one examination, the first also giving date, time and patient. A line of an item
// the import does not read writes nothing: beside the items that go over it is kept raw and said,
// not gone with its file without a word.
void Examination(ParseRun& run, const std::vector<std::string>& lines)
{
    CurrentLine& l = run.line;
    UntakenRecords untaken(run);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> cols = Split(lines[i], ',');
        if (i == 0) {
            l.KensaYmd = cols[0];
            l.KensaHm = cols[1];
            run.SetPatientId(cols[2]);
        }
        const std::string code = Trim(cols[3]);
        untaken.Read(i + 1, lines[i], [&] {
            for (const Item& item : kItems) {
                if (code != item.code)
                    continue;
                l.KensaCd = std::string(item.code);
                l.KensaName = std::string(item.name);
                l.Tani = std::string(item.unit);
                l.IjyoFlg.clear();
                l.KijyunFrom.clear();
                l.KijyunTo.clear();
                l.KensaDt = ItemValue(cols[4]);
                run.WriteItem();
                break;
            }
        });
    }
    untaken.Keep("行");
}

} // namespace

void ADKenshinEdit(ParseRun& run)
{
    run.Defaults();
    ImportCycle cycle(run, "Kekka*.ctl", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate,
                      ImportCycle::EmptyInput::Marker);
    // One closing line for the pass, and only when an item line was written in it.
    run.CloseFilesQuietly();
    bool written = false;
    int number = 0;
    for (const std::filesystem::path& control : cycle.Ready()) {
        ++number;
        const std::string name = control.stem().string();
        // Not named "Kekka" exactly: passed over without a word, left where it is.
        if (name.rfind("Kekka", 0) != 0)
            continue;
        // Without its result file, or while that file is still being written, the control file
        // waits for the next tick.
        const auto csv = FileNamed(control.parent_path(), name, "csv");
        if (!csv || !cycle.CompanionReady(*csv))
            continue;
        const auto lines = InputLines(cycle, *csv);
        if (!lines) {
            // The result file was set aside: its control file goes with it, not left to wait alone.
            cycle.Quarantine(control, "データファイル読込不可");
            continue;
        }
        if (!HeadComplete(*lines)) {
            // Without date, time and patient the examination cannot be placed: the pair is set aside.
            cycle.Quarantine(*csv, "日付・カルテIDなし");
            cycle.Quarantine(control, "日付・カルテIDなし");
            continue;
        }
        if (const std::string reason = CutLine(*lines); !reason.empty()) {
            cycle.Quarantine(*csv, reason);
            cycle.Quarantine(control, reason);
            continue;
        }
        run.OpenResultFile();
        const int before = run.Report().resultLines;
        Examination(run, *lines);
        const bool items = run.Report().resultLines > before;
        run.RawSaveFile(*csv, number, "csv", ParseRun::RawNumber::InStampToo);
        // The pair goes only once the result file lies in the hand-over folder, in one step that a
        // restart finishes: never the control file left alone for a later result file of its name.
        cycle.RemoveWith(control);
        if (cycle.HandOverAndRemove(*csv, EmptyFile::HandOver))
            written = written || items;
    }
    if (written)
        run.LogLine("出力完了(Write) -- ");
}

} // namespace qz::parsers::folderimport
