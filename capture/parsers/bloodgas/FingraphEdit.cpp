// Fingraph electrolyte meter (1570): CSV files in the link folder that the meter keeps and grows.
// Each measurement line is taken once: the first four fields of every line taken are kept in the
// history file QZ_OPTION1570.DAT, and a line goes into it only once its result file is handed over.
#include "capture/common/CaptureLog.h"
#include "capture/common/SettingsTable.h"
#include "capture/common/StartTables.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"

#include <cctype>
#include <cstdio>

namespace qz::parsers::bloodgas {

namespace {

struct Item {
    const char* code;
    const char* name;
    std::size_t field; // value; unit and flag follow
};
constexpr Item kItems[] = {{"1570010", "Na", 6}, {"1570020", "K", 9}};

std::string Value(const std::string& field) { return RemoveAll(Trim(field), "\""); }

// "9:05" and "09:05" are the same time.
std::string Time(const std::string& hm)
{
    std::string t = RemoveAll(hm, ":");
    if (t.size() == 3 && IsDigits(t))
        t.insert(0, 1, '0');
    return t + "00";
}

void TakeLine(ParseRun& run, const std::vector<std::string>& f)
{
    run.OpenResultFile();
    run.line.KensaYmd = RemoveAll(RemoveAll(Value(f[0]), "-"), "/");
    run.line.KensaHm = Time(Value(f[1]));
    const std::string sample = Value(f[2]);
    run.line.KentaiNo = IsNumber(sample) ? SampleNo6(sample) : sample;
    run.SetPatientId(Value(f[3]));
    for (const Item& item : kItems) {
        if (f.size() < item.field)
            break;
        const std::string value = Value(f[item.field - 1]);
        if (value.empty())
            continue;
        run.line.KensaCd = item.code;
        run.line.KensaName = item.name;
        run.line.Tani = f.size() > item.field ? Value(f[item.field]) : std::string();
        run.line.IjyoFlg =
            f.size() > item.field + 1 ? RemoveAll(RemoveAll(Value(f[item.field + 1]), "["), "]") : std::string();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
        run.WriteItem();
    }
}

} // namespace

void FingraphEdit(ParseRun& run)
{
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly);
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    capture::OptionHistory1570& history = run.Ctx().Tables().history1570;
    // A hand-over that a kill or a failure left over was finished above: its line is in the file.
    history.Refresh();
    int n = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        ++n;
        std::string text;
        if (!ReadLinkFile(cycle, file, text))
            continue;
        const std::string stamp = run.Ctx().Now().Stamp();
        char number[16];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::vector<std::string> lines = capture::SplitTableLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == 0 && (lines[0].empty() || !std::isdigit(static_cast<unsigned char>(lines[0][0]))))
                continue; // the header
            std::vector<std::string> f = Split(lines[i], ',');
            f.resize(std::max<std::size_t>(f.size(), 4));
            const capture::OptionHistory1570::Key key = {Trim(f[0]), Trim(f[1]), Trim(f[2]), Trim(f[3])};
            if (history.Contains(key))
                continue;
            capture::DataSaveFile(run.Ctx(), file, 1570, stamp, number, "csv");
            if (Value(f[0]).find('/') == std::string::npos)
                continue; // no measurement (yet): looked at again at the next poll
            const std::optional<capture::OptionHistory1570::Planned> record = history.PlanAppend(key);
            if (!record) {
                capture::ReportFailure(run.Ctx(), "cannot look at " + history.File().string() + ": the line waits");
                break;
            }
            TakeLine(run, f);
            const std::string tail = run.Code() + ":" + run.Ctx().Now().LogText();
            run.LogTexts("登録完了(QZ_Base) -- " + tail, "QZ_Comm 登録完了(QZ_Base) -- " + tail);
            // The line is recorded as taken once its results lie in the hand-over folder, in the
            // one hand-over note, so that a kill at any point neither loses the line nor hands it
            // over twice. A hand-over not finished is finished at a later tick, before the file is
            // read again.
            if (!cycle.HandOverAndRecord(file, {history.File(), record->bytes, record->at}, EmptyFile::Delete))
                break;
            history.Took(key);
        }
    }
}

} // namespace qz::parsers::bloodgas
