// ARKRAY ADAMS A1c HA-8160/8170 (0740): comma-separated "Q1" result records in the block files of
// one reception. Each "Q1" record is a sample with its own patient, date and time, and goes over in
// a result file of its own: the main program files a result file under the patient and date of its
// first line.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

namespace qz::parsers::glucose {

namespace {

const struct {
    std::size_t field;
    ItemDef item;
} kItems[] = {{12, {"0740010", "HbA1c", "%"}},
              {13, {"0740020", "HbA1", ""}},
              {14, {"0740030", "HbF", "%"}},
              {16, {"0740040", "HbA1c(NGSP)", "%"}}};

} // namespace

void HA8160Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.OpenResultFile();
    int record = 0;
    for (int n = 0; n <= run.Input().blockCount; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::vector<std::string> lines = ReadBlockLines(file, run);
        if (lines.empty() && !std::filesystem::exists(file))
            continue;
        run.RawSaveFile(file, n, "txt");
        for (const std::string& text : lines) {
            if (text.empty())
                continue; // a blank line between records is no record
            const std::vector<std::string> f = Split(text, ',');
            if (Right(Trim(f[0]), 2) != "Q1")
                break;
            if (f.size() < 16) {
                run.Malformed(text, "結果レコード不足 -- ");
                continue;
            }
            if (Left(f[2], 6) != "IHA-81") {
                run.WriteErrorLine("検査機器エラー。str=" + Trim(Left(f[2], 6)));
                run.HandOver();
                return;
            }
            run.line.KensaYmd = RemoveAll(RemoveAll(Trim(f[4]), "-"), "D");
            run.line.KensaHm = RemoveAll(RemoveAll(Trim(f[5]), ":"), "T") + "00";
            const std::string sample = Right(RemoveAll(Trim(f[6]), "N"), 6);
            const std::string id = RemoveAll(RemoveAll(f[10], "-"), "B");
            run.SetPatientIdAsCut(id.empty() ? std::string() : Components(id, '^').front());
            ++record;
            for (const auto& row : kItems) {
                const std::string value = Trim(f[row.field - 1]);
                if (value == "--.-")
                    continue;
                run.Sample(std::to_string(record));
                run.line.KensaDt = FullWidthSigns(BeginItem(run, row.item, value));
                run.line.KentaiNo = sample; // as sent: this analyser's numbers are not padded
                run.WriteItem();
            }
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::glucose
