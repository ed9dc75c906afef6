// Sekisui RC20 (1890) and ARKRAY HA-8410 (2080): the printed report of one sample, each line in a
// block file numbered by its line in the report.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

namespace qz::parsers::glucose {

namespace {

void ReportEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.SetPatientId(""); // the command line's patient also for a report without its ID line
    run.OpenResultFile();
    const int count = run.Input().blockCount;
    if (count == 0) {
        run.NoData();
        run.HandOver();
        return;
    }
    const std::string ngsp = run.Code() + "010", ifcc = run.Code() + "020";
    // The receive routine ends a report on silence, not on a closing line: its last line (block
    // `count`) is the report's own, read like the others.
    for (const chemistry::Block& block : chemistry::ReadBlocks(run, 0, count, "txt")) {
        for (const std::string& text : block.lines) {
            switch (block.n) {
            case 0:
                if (text.find("Measurement") == std::string::npos) {
                    run.LogLine("測定結果以外のため出力なし -- ");
                    return; // the result file is never written
                }
                break;
            case 1:
                run.line.KensaYmd = RemoveAll(Left(text, 10), "/");
                run.line.KensaHm = RemoveAll(Right(text, 8), ":");
                break;
            case 2: run.line.KentaiNo = Trim(text); break;
            case 3: run.SetPatientId(text); break;
            case 7:
            case 8:
                if (const std::string value = Trim(text); !value.empty()) {
                    const ItemDef item = block.n == 7 ? ItemDef{ngsp.c_str(), "HbA1c", "%"}
                                                      : ItemDef{ifcc.c_str(), "IFCC", "mmol/mol"};
                    run.line.KensaDt = FullWidthSigns(BeginItem(run, item, value));
                    run.WriteItem();
                }
                break;
            default: break;
            }
        }
    }
    run.HandOver();
}

} // namespace

void RC20Edit(ParseRun& run) { ReportEdit(run); }
void HA8410Edit(ParseRun& run) { ReportEdit(run); }

} // namespace qz::parsers::glucose
