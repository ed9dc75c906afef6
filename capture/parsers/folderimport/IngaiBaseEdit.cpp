// Outside-lab result files in the QZ_Base layout: comma-separated lines, one per item, fifteen
// columns. Each run of lines of one date and patient becomes a result file.
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/common/CaptureLog.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/folderimport/GroupSplitter.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "main/foundation/Text.h"

#include <algorithm>

namespace qz::parsers::folderimport {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoData = "出力データがありません。";
constexpr std::string_view kDone = "処理完了しました。";

bool ReadEnding(const fs::path& file)
{
    const std::string ext = AsciiLower(file.extension().string());
    return ext == ".csv" || ext == ".txt";
}

// The 14th column, when the line has one, is the line's order number.
struct Columns15 {
    std::vector<std::string> c;
    std::string At(std::size_t n) const { return n <= c.size() ? c[n - 1] : std::string(); }
    bool Has(std::size_t n) const { return n <= c.size(); }
};

std::string CleanPatient(std::string_view cut)
{
    std::string id = Trim(cut);
    for (std::string_view mark : {"J", "j", "@", "＠"})
        id = RemoveAll(id, mark);
    return NormalPatientId(id);
}

std::string Flag(const std::string& cut)
{
    const std::string t = Trim(cut);
    if (t == "↑")
        return "H";
    if (t == "↓")
        return "L";
    return t;
}

} // namespace

void IngaiBaseEdit(ParseRun& run)
{
    const std::string code = run.Code();
    const bool oml = code == "9013" || code == "9014";
    const bool kenshin = code == "9015" || code == "9016";
    const std::string commandKey = run.Ctx().entryKey;

    ImportCycle cycle(run, "*", ImportCycle::Walk::Recursive);
    if (!cycle.FolderUsable()) {
        // Reported once by the cycle; the polling goes on, a run-once import ends as usual.
        run.Report().notice = std::string(kNoData);
        return;
    }
    GroupSplitter split(run);
    int number = 0;
    bool any = false;
    for (const fs::path& file : cycle.Ready()) {
        ++number;
        if (!ReadEnding(file))
            continue;
        const auto lines = InputLines(cycle, file);
        if (!lines)
            continue;
        std::vector<Columns15> rows(lines->size());
        bool shortLine = false;
        for (std::size_t i = 0; i < lines->size(); ++i) {
            const std::string text = RemoveAll((*lines)[i], "\"");
            if (!text.empty())
                rows[i].c = Split(text, ',');
            shortLine = shortLine || (!text.empty() && rows[i].c.size() < 2);
        }
        if (shortLine) {
            // A line without date and patient cannot be placed: the whole file is set aside.
            cycle.Quarantine(file, "カルテIDなし");
            continue;
        }
        run.RawSaveFile(file, number, "csv");
        any = true;
        // Every input starts from the start values: nothing of another file reaches its lines.
        run.Defaults();
        run.line.KensaHm = "000000";
        run.line.KentaiNo = "000000";
        run.line.KanjyaId = "0";
        run.line.Kaisya = "HVM";
        run.line.More = {"", ""}; // field 20 empty, and the line ends in a comma
        split.NewInput();
        for (const Columns15& row : rows) {
            split.CountLine();
            if (row.c.empty())
                continue;
            CurrentLine& l = run.line;
            l.KensaHm = "000000";
            l.KensaYmd = DateDigits(row.At(1));
            const std::string patient = row.At(2);
            std::string key = commandKey;
            if (oml) {
                key = Left(patient, 13);
                l.KanjyaId = CleanPatient(Len(patient) > 13 ? Right(patient, std::min<std::size_t>(6, Len(patient) - 13)) : "");
            } else {
                l.KanjyaId = CleanPatient(patient);
            }
            split.Key(Trim(row.At(1)), Trim(patient));
            // A short line leaves the item columns it lacks empty, never another item's.
            l.KensaCd = Trim(row.At(5));
            l.KensaName = Trim(row.At(6));
            if (l.KensaCd.empty())
                l.KensaCd = l.KensaName;
            l.IjyoFlg = Flag(row.At(7));
            l.KijyunFrom = Trim(row.At(8));
            l.KijyunTo = Trim(row.At(9));
            l.KensaDt = FullWidthSigns(row.At(11));
            l.Tani = Trim(row.At(12));
            if (kenshin)
                l.Kaisya = run.Ctx().settings.kaisya;
            else if (!Trim(row.At(13)).empty())
                l.Kaisya = Trim(row.At(13));
            if (row.Has(14))
                key = Trim(row.At(14));
            run.Ctx().entryKey = key;
            run.WriteItem();
        }
        run.Ctx().entryKey = commandKey;
        // The input goes only once its result files lie in the hand-over folder.
        cycle.HandOverAndRemove(file, EmptyFile::HandOver);
    }
    if (!any) {
        run.LogLine("出力データなし -- ");
        run.Report().notice = std::string(kNoData);
        return;
    }
    run.Report().notice = std::string(kDone);
}

} // namespace qz::parsers::folderimport
