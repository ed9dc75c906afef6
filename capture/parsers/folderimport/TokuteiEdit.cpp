// The specific health check (9060), once when communication starts: first the laboratory centre's
// MEDIS files, then the clinic's own comma-separated result files, both mapped through
// QZ_OPTION9060.DAT. Items without a row there are left out.
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/OptionFiles.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/InputScope.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/folderimport/GroupSplitter.h"
#include "capture/parsers/folderimport/MedisReader.h"
#include "base/foundation/Text.h"

#include <cstdio>
#include <utility>

namespace qz::parsers::folderimport {

namespace fs = std::filesystem;

namespace {

// The clinic's sex column: "M" or "1" male, "F" or "2" female, else unknown.
std::string Sex(const std::string& cut)
{
    const std::string t = Trim(cut);
    return t == "M" || t == "1" ? "1" : t == "F" || t == "2" ? "2" : "";
}

// The examination date as the clinic's file gives it, without its separators: blanks around it
// are the file's and stay.
std::string ClinicDate(const std::string& column)
{
    const std::size_t from = column.find_first_not_of(' ');
    if (from == std::string::npos)
        return column;
    const std::size_t to = column.find_last_not_of(' ') + 1;
    return column.substr(0, from) + DateDigits(column.substr(from, to - from)) + column.substr(to);
}

// The clinic's files; returns how many inputs were read.
int ClinicFiles(ParseRun& run, const capture::SettingsTable& options)
{
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::Recursive, ImportCycle::Named("TokuteiEdit"));
    // The import runs once per start: ending normally would pass for "nothing to import".
    if (!cycle.FolderUsable())
        EndWithoutLinkFolder(run);
    cycle.KeepList("WkData9060.txt");
    run.CloseFilesQuietly();
    GroupSplitter split(run);
    int number = 0, inputs = 0;
    for (const fs::path& file : cycle.Ready()) {
        ++number;
        // The listing ignores case, the clinic's ending does not: "lab.Csv" stays where it is.
        const std::string name = file.filename().string();
        if (!name.ends_with("csv") && !name.ends_with("CSV"))
            continue;
        const auto lines = InputLines(cycle, file);
        if (!lines)
            continue;
        // The copy's stamp carries the file's number as well: "<time><nnnn>_<nnnn>.csv".
        char n[8];
        std::snprintf(n, sizeof n, "%04d", number);
        capture::DataSaveFile(run.Ctx(), cycle.OnDisk(file), 9060, run.Stamp() + n, n, "csv");
        ++inputs;
        run.Defaults();
        split.NewInput();
        for (std::size_t n = 0; n < lines->size(); ++n) {
            const std::string& line = (*lines)[n];
            split.CountLine();
            const CsvColumns c(line);
            // Without a patient column a line cannot be placed: it is refused alone (kept raw, said,
            // an error file of its own), not passed over without a word; a blank line is no line.
            if (!c.Has(2)) {
                if (!Trim(RemoveAll(line, "\"")).empty())
                    run.Malformed(line, std::to_string(n + 1) + "行目: カルテIDなし");
                continue;
            }
            split.Key(Trim(c.At(0)), Trim(c.At(2)));
            const int row = options.FindRow(1, Trim(c.At(5)));
            if (!row)
                continue;
            CurrentLine& l = run.line;
            l.KensaYmd = ClinicDate(c.At(0));
            l.KensaHm = "000000";
            l.KanjyaId = NormalPatientId(c.At(2));
            l.IjyoFlg = Trim(c.At(7));
            l.KensaDt = FullWidthSigns(c.At(11));
            TakeOptionRow(l, options, row, kOption9010Columns, Sex(c.At(4)));
            run.WriteItem();
        }
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
    return inputs;
}

// Runs one half of the import and tells whether results of its own could not be kept. Each half
// is judged by what it did itself, in a scope of its own: the other half's failure neither holds
// this one's results back nor is said of it, and the run's report keeps what both left.
template <class Half>
bool HalfLostResults(ParseRun& run, Half&& half)
{
    const InputScope scope(run.InputSlot(), run.Report().resultLines);
    half();
    return scope.NotKept();
}

} // namespace

void TokuteiEdit(ParseRun& run)
{
    const capture::SettingsTable options = capture::OptionLoad9060(run.Ctx().baseFolder);
    capture::LogRefusedLines(run.Ctx(), options);
    // The record fields start from their start values: the lines said before any record is read
    // (a missing folder, no laboratory data) name patient "0" and entry key "0".
    run.Defaults();

    MedisRules rules;
    rules.patient = MedisRules::Patient::At9;
    rules.columns = kOption9010Columns;
    rules.unmatched = MedisRules::Unmatched::Drop;
    rules.empty = EmptyFile::Delete;
    rules.routine = "TokuteiEdit";
    rules.listFile = "WkData9060.txt";
    rules.recordsFile = "WkData9060-2.txt";
    // Each half that read files closes with its line, also when all its result files were empty;
    // a half whose results could not be kept does not say they were written.
    MedisOutcome lab;
    const bool labLost = HalfLostResults(run, [&] { lab = ImportMedis(run, options, rules); });
    if (!lab.folderUsable)
        EndWithoutLinkFolder(run);
    if (lab.inputs == 0) {
        run.LogLine("出力データなし -- ");
        // A box of its own, before the in-house half's.
        run.Report().messages.push_back("検査センターのデータがありません。");
    } else if (!labLost) {
        run.LogLine("院外データ出力完了(Write) -- ");
    }

    run.Defaults();
    int clinicInputs = 0;
    const bool clinicLost = HalfLostResults(run, [&] { clinicInputs = ClinicFiles(run, options); });
    if (clinicInputs == 0) {
        run.LogLine("出力データなし -- ");
        run.Report().notice = "院内の出力データがありません。";
        return;
    }
    if (!clinicLost)
        run.LogLine("出力完了(Write) -- ");
    run.Report().notice = "処理完了しました。";
}

} // namespace qz::parsers::folderimport
