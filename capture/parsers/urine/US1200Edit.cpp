// Eiken US-1200 urine chemistry analyser (2290): comma-separated sample records, each strip item a
// field of status, flag, mark and value written as a qualitative and a quantitative line. Each
// sample record goes over in a result file of its own.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

#include <string_view>

namespace qz::parsers::urine {

namespace {

// Reads the reception's csv blocks in turn, opens a result file for each and writes the strip
// results through the shared run.line, which is filled step by step: patient, sample number, date
// and time, then the items. The tables drive the work: one names the items by their position in
// the record, one the marks that flag a result, one the device errors. A control record ends its
// block, while a listed error ends the whole reception.
struct Us1200Item {
    const char *qualName, *qualSuffix, *name, *suffix, *unit;
};

// Row order is the record layout: row i describes field 8 + i, so URO is read from field 8 and A/C
// from field 21. A row inserted or moved shifts the items behind it.
const Us1200Item kItems[] = {
    {"URO(定性)", "010", "URO", "160", "mg/dL"}, {"BLD(定性)", "020", "BLD", "170", "mg/dL"},
    {"BIL(定性)", "030", "BIL", "180", "mg/dL"}, {"KET(定性)", "040", "KET", "190", "mg/dL"},
    {"GLU(定性)", "050", "GLU", "200", "mg/dL"}, {"PRO(定性)", "060", "PRO", "210", "mg/dL"},
    {"pH(定性)", "070", "pH", "220", ""},        {"NIT(定性)", "080", "NIT", "230", ""},
    {"LEU(定性)", "090", "LEU", "240", "c/uL"},  {"S.G(定性)", "100", "S.G", "250", ""},
    {"CRE(定性)", "110", "CRE", "260", "mg/dL"}, {"ALB(定性)", "120", "ALB", "270", "mg/L"},
    {"P/C(定性)", "130", "P/C", "280", "g/gCr"}, {"A/C(定性)", "140", "A/C", "290", "mg/gCr"},
};

const chemistry::FlagRow kFlags[] = {{"*", "H", ""}, {"?", "H", "異常発色(疑)"}, {"!", "H", "異常発色(強度)"}};

// A code that is not listed here does not stop the record, which is then read as a normal sample.
const chemistry::FlagRow kErrors[] = {{"1100", "", "撮像タイムアウト"},
                                      {"4020", "", "光量が低下しています"},
                                      {"5010", "", "試験紙が認識できません"},
                                      {"5030", "", "光量が不足しています"},
                                      {"6040", "", "試験紙裏設置"},
                                      {"7010", "", "試験紙バーコードが認識できません"},
                                      {"7020", "", "試験紙が正常に認識できません"},
                                      {"7030", "", "試験紙が正常に認識できません"},
                                      {"7050", "", "ラインマークが見つかりません"}};

} // namespace

void US1200Edit(ParseRun& run)
{
    // The files go over once the whole reception is read: every closing line names the patient
    // and entry key the last line left.
    run.NameClosingLinesAtEnd();
    run.Defaults();
    // Date and time are filled only behind the error check, so these start empty instead of
    // keeping what Defaults set.
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    for (const chemistry::Block& block : chemistry::ReadBlocks(run, 0, run.Input().blockCount, "csv")) {
        run.OpenResultFile();
        int record = 0;
        for (const std::string& text : block.lines) {
            if (text.find(',') == std::string::npos)
                continue;
            // Counts only lines with a comma and starts again at 1 in each block.
            ++record;
            const CsvFields f(text);
            // The STX character has to go first, or the number test below would reject the ID.
            const std::string id = RemoveAll(Trim(f[0]), "\x02");
            run.SetPatientId(IsNumber(id) ? id : std::string());
            if (Left(f[3], 1) == "C") {
                run.LogLine("コントロールのため出力なし -- ");
                // Leaves this block only; the next one is still read.
                break;
            }
            run.line.KentaiNo = Mid(f[3], 2, 8);
            const std::string code = Trim(f[4]);
            for (const chemistry::FlagRow& e : kErrors) {
                if (code == e.sent) {
                    run.WriteErrorLine(e.comment);
                    // The return skips the hand-over at the end, so it is done here.
                    run.HandOver();
                    return;
                }
            }
            run.line.KensaYmd = RemoveAll(Trim(f[6]), "/");
            run.line.KensaHm = RemoveAll(Trim(f[7]), ":");
            for (std::size_t i = 0; i < std::size(kItems); ++i) {
                const std::string& field = f[8 + i];
                if (Left(field, 1) != "0")
                    continue;
                const Us1200Item& item = kItems[i];
                // Columns count from 1: status 1, flag 2, mark 3-8, value 9-14. A GLU field with
                // mark 2+ and value 100 gives two lines, suffix 050 for the mark and 200 for the
                // value in mg/dL.
                const std::string mark = FullWidthSigns(Trim(Mid(field, 3, 6)));
                const std::string value = QuantText(Mid(field, 9, 6));
                const std::string flag = Trim(Mid(field, 2, 1));
                // A null item marks the qualitative line.
                const std::pair<std::string, const Us1200Item*> lines[] = {{mark, nullptr}, {value, &item}};
                for (const auto& [dt, quant] : lines) {
                    if (Trim(dt).empty())
                        continue;
                    run.Sample(std::to_string(record));
                    chemistry::FlagFromTable(run, flag, kFlags);
                    const std::string itemCode = run.Code() + (quant ? item.suffix : item.qualSuffix);
                    WriteStrip(run, itemCode, quant ? item.name : item.qualName, quant ? item.unit : "", dt);
                }
            }
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::urine
