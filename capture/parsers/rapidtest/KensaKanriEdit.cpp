// Laboratory-management system (2190): fixed-column ".DAT" files in the link folder, one examination
// per line with up to five results under the system's own item codes (named through
// QZ_OPTION2190.DAT). Lines of one date and patient share a result file; its key is field 3.
#include "capture/common/StartTables.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/folderimport/GroupSplitter.h"

namespace qz::parsers::rapidtest {

namespace {

void WriteLine(ParseRun& run, const Columns& c, const std::string& key)
{
    const capture::SettingsTable& options = run.Ctx().Tables().option2190;
    run.Defaults();
    run.line.EntryKey = key; // also for the closing line when the line holds no result
    run.line.KensaYmd = c.Mid(9, 8);
    run.SetPatientId(c.Mid(17, 12));
    run.Ctx().entryKey = key;
    for (std::size_t start = 79; start < 79 + 5 * 32; start += 32) {
        const std::string code = Trim(c.Mid(start, 15));
        const std::string value = Trim(c.Mid(start + 17, 8));
        if (code.empty() || value.empty())
            continue;
        const int row = options.FindRow(1, code);
        if (row == 0) {
            const std::string text = "検査コードが存在してません -- ID:" + run.line.KanjyaId + "-CD:" + code +
                                     "-:" + run.Ctx().Now().LogText();
            run.LogTexts(text, text);
        }
        run.line.KensaCd = code;
        run.line.KensaName = row ? options.Cell(row, 2) : code;
        run.line.Tani = row ? options.Cell(row, 3) : std::string();
        run.line.KensaDt = FullWidthSigns(value);
        run.line.More.assign(6, std::string());
        run.WriteItem();
    }
}

} // namespace

void KensaKanriEdit(ParseRun& run)
{
    const std::string& inData = run.Ctx().settings.inData;
    std::error_code ec;
    if (inData.empty() || !std::filesystem::is_directory(inData, ec)) {
        const std::string text = "連携フォルダが存在してません Path = " + inData + "-:" + run.Ctx().Now().LogText();
        run.LogTexts(text, text);
        return;
    }
    ImportCycle cycle(run, "*.dat", ImportCycle::Walk::FolderOnly);
    // One closing line for the pass, naming the last line's patient and record key.
    run.CloseFilesQuietly();
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        std::vector<std::string> lines;
        if (!TakeInput(run, cycle, file, ++number, "txt", lines, true))
            continue;
        run.Defaults(); // a file without lines closes the pass with patient and key "0"
        folderimport::GroupSplitter files(run);
        files.NewInput();
        // A line that gave no result (no item in its blocks, a line cut short, a line of another
        // file) is kept raw and said, not gone with its input without a word.
        UntakenRecords untaken(run);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            if (lines[n].empty())
                continue;
            const Columns c(lines[n]);
            const std::string key = Trim(c.Mid(9, 20));
            files.CountLine();
            files.Key(key, {});
            untaken.Read(n + 1, lines[n], [&] { WriteLine(run, c, key); });
        }
        untaken.Keep("行");
        // An input without results is set aside, nothing goes over.
        cycle.HandOverAndRemove(file);
    }
    // Inputs set aside (of no bytes, of no result) gave no output.
    if (cycle.AnyHandedOver())
        run.LogLine("出力完了(Write) -- ");
}

} // namespace qz::parsers::rapidtest
