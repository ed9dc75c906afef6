// Toshiba TBA-25FR automatic analyser (1380): result records with item runs split by markers;
// names through the site's option table, a result file per patient, date and time.
#include "capture/common/StartTables.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

struct Item {
    std::string name, value, ymd, hm, patient;
};

const char* const kNames[] = {"TP",  "ZTT", "LDH", "AST",   "ALT", "ALP", "T-CHO", "TG",    "BUN",   "CRE",   "UA",   "r-GTP",
                              "CHE", "AMY", "U-AMY", "Fe",  "Ca",  "CPK", "HDL-C", "LDL-C", "CRP",   "T-BIL", "GLU"};

} // namespace

void TBA25FREdit(ParseRun& run)
{
    run.Defaults();
    std::vector<Item> items;
    for (const Block& block : ReadBlocks(run, 0, run.Input().blockCount, "txt")) {
        for (const std::string& record : block.lines) {
            Columns c(record);
            if (c.Mid(2, 2) != "R ")
                continue;
            run.SetPatientId(c.Mid(8, 20));
            const std::string ymd = c.Mid(35, 8);
            const std::string hm = c.Mid(43, 4) + "00";
            std::string itemRun = c.From(50);
            for (const char* marker : {"1S", "2S", "2A"})
                itemRun = ReplaceAll(itemRun, marker, "1A");
            std::size_t start = 0;
            for (;;) {
                const std::size_t at = itemRun.find("1A", start);
                const std::string piece = itemRun.substr(start, at == std::string::npos ? std::string::npos : at - start);
                items.push_back({Trim(Left(piece, 4)), Trim(Mid(piece, 5, 6)), ymd, hm, run.line.KanjyaId});
                if (at == std::string::npos)
                    break;
                start = at + 2;
            }
        }
    }
    if (items.empty())
        return;
    run.CloseFilesQuietly();
    run.OpenResultFile();
    const capture::SettingsTable& options = run.Ctx().Tables().option1380;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (i > 0 && (item.patient != run.line.KanjyaId || item.hm != run.line.KensaHm || item.ymd != run.line.KensaYmd))
            run.OpenResultFile();
        const int row = options.FindRow(1, item.name);
        run.line.KensaName = row ? options.Cell(row, 2) : item.name;
        run.line.KanjyaId = Trim(item.patient);
        run.line.KensaYmd = item.ymd;
        run.line.KensaHm = item.hm;
        run.line.KensaCd = CodeFromList(run.line.KensaName, kNames, "1380", 10, true);
        const std::string value = FormatKeepDecimals(item.value);
        if (value.empty())
            continue;
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.HandOver();
    run.ClosingLine(); // once for all the files, naming the last item's patient
}

} // namespace qz::parsers::chemistry
