// A laboratory information system's CSV exports: one line per item of one patient, already
// carrying item code, name, flag, range, value and unit. Each run of lines of one patient becomes a
// result file.
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/folderimport/GroupSplitter.h"
#include "base/foundation/Text.h"

#include <algorithm>

namespace qz::parsers::folderimport {

namespace {
// The column of the item's value.
constexpr std::size_t kValueColumn = 10;
} // namespace

void NdenshiEdit(ParseRun& run)
{
    run.Defaults();
    // Every file with a "." in its name is an export of the system, whatever its ending.
    ImportCycle cycle(run, "*.*", ImportCycle::Walk::Recursive, ImportCycle::Named("NdenshiEdit"));
    if (!AnyInput(run, cycle))
        return;
    GroupSplitter split(run);
    // The pass ends with one closing line, naming the last line's patient.
    run.CloseFilesQuietly();
    EachInput(run, cycle, [&](const std::filesystem::path& file, const std::vector<std::string>& lines) {
        // Why each line cannot be taken ("" when it can, or when it is blank). A line without its
        // patient cannot be placed; a line that ends before its value column is no item of the export
        // (a trailer, a line of another file).
        std::vector<CsvColumns> rows;
        std::vector<std::string> refused(lines.size());
        bool anyPlaced = false, anyRefused = false;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const CsvColumns& row = rows.emplace_back(lines[n]);
            if (row.c.size() < 2 && !Trim(lines[n]).empty())
                refused[n] = std::to_string(n + 1) + "行目: カルテIDなし";
            else if (row.c.size() >= 2 && !row.Has(kValueColumn))
                refused[n] = std::to_string(n + 1) + "行目: 検査結果の列なし";
            else
                anyPlaced = anyPlaced || row.c.size() >= 2;
            anyRefused = anyRefused || !refused[n].empty();
        }
        if (anyRefused && !anyPlaced) {
            // No line is an item of a patient: no export of the system, the whole file is set aside.
            const auto first = std::find_if(refused.begin(), refused.end(), [](const std::string& r) { return !r.empty(); });
            cycle.Quarantine(file, *first);
            return;
        }
        split.NewInput();
        for (std::size_t n = 0; n < rows.size(); ++n) {
            const CsvColumns& row = rows[n];
            split.CountLine();
            if (!refused[n].empty()) {
                // It is refused alone (kept raw, said, an error file of its own) and the lines around
                // it go over.
                run.Malformed(lines[n], refused[n]);
                continue;
            }
            if (row.c.size() < 2)
                continue; // a blank line
            // Each line starts from the start values: a short line takes no column of the one before.
            run.Defaults();
            CurrentLine& l = run.line;
            l.More = {"", ""}; // field 20 empty, and the line ends in a comma
            l.KensaYmd = DateDigits(row.At(0));
            l.KanjyaId = NormalPatientId(row.At(1));
            split.Key("", Trim(row.At(1)));
            l.KensaCd = Trim(row.At(4));
            l.KensaName = Trim(row.At(5));
            l.IjyoFlg = Trim(row.At(6));
            l.KijyunFrom = Trim(row.At(7));
            l.KijyunTo = Trim(row.At(8));
            l.KensaDt = Trim(row.At(kValueColumn));
            l.Tani = Trim(row.At(11));
            if (row.Has(13))
                l.KensaHm = Trim(row.At(13));
            if (l.KensaDt.empty())
                continue;
            l.KensaDt = FullWidthSigns(l.KensaDt);
            run.WriteItem();
        }
        // The input goes only once its result files lie in the hand-over folder.
        cycle.HandOverAndRemove(file, EmptyFile::HandOver);
    }, ParseRun::RawNumber::InStampToo);
    if (cycle.AnyHandedOver())
        run.LogLine("出力完了(Write) -- ");
}

} // namespace qz::parsers::folderimport
