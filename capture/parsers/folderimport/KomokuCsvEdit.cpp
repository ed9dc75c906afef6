// CSV files keyed by item numbers, typically saved from a spreadsheet: one line per sample with date,
// sample number, patient, remark and triplets of item number, flag and value. The item numbers are
// the item codes; the site's item table gives their names, units and ranges. Each line becomes a
// result file.
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/common/StartTables.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/folderimport/GroupSplitter.h"
#include "base/foundation/Text.h"

namespace qz::parsers::folderimport {

namespace {

void Triplet(ParseRun& run, const CsvColumns& cols, std::size_t m)
{
    CurrentLine& l = run.line;
    if (cols.At(m).empty())
        return;
    l.KensaCd = Trim(cols.At(m));
    const capture::SettingsTable& items = run.Ctx().Tables().option9030;
    if (const int row = items.FindRow(1, l.KensaCd)) {
        l.KensaName = items.Cell(row, 4);
        l.Tani = items.Cell(row, 5);
        l.KijyunFrom = items.Cell(row, 6);
        l.KijyunTo = items.Cell(row, 7);
    } else {
        run.LogLine("項目番号エラー -- ");
        l.KensaName = l.KensaCd;
        l.Tani.clear();
        l.KijyunFrom.clear();
        l.KijyunTo.clear();
    }
    l.IjyoFlg = Trim(cols.At(m + 1));
    l.KensaDt = Trim(cols.At(m + 2));
    if (l.KensaDt.empty())
        return;
    l.KensaDt = ItemValue(l.KensaDt);
    run.WriteItem();
}

void SampleLine(ParseRun& run, const std::string& text)
{
    // Every sample starts from the start values: a short line takes nothing of the one before.
    run.Defaults();
    CurrentLine& l = run.line;
    l.More = {""};
    const CsvColumns cols(text);
    run.OpenResultFile();
    l.KensaYmd = DateDigits(cols.At(0));
    if (cols.Has(1))
        l.KentaiNo = SampleNo6(Trim(cols.At(1)));
    if (cols.Has(2))
        l.KanjyaId = NormalPatientId(cols.At(2));
    l.More[0] = NoBlanks(cols.At(4));
    for (std::size_t m = 11; m < cols.c.size(); m += 3)
        Triplet(run, cols, m);
}

// An item number needs its flag and value columns after it; a line cut short after a number cannot
// say what was measured.
std::string CutTriplet(const std::string& text)
{
    const CsvColumns cols(text);
    for (std::size_t m = 11; m < cols.c.size(); m += 3)
        if (!cols.At(m).empty() && !cols.Has(m + 2))
            return "項目番号の値なし";
    return {};
}

} // namespace

void KomokuCsvEdit(ParseRun& run)
{
    // Every line is a sample, the first one too.
    SampleLinePass(run, 0, [&](const std::string& text) { SampleLine(run, text); }, CutTriplet);
}

} // namespace qz::parsers::folderimport
