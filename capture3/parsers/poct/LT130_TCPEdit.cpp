// Fukuda Denshi LT-130 CRP analyser over TCP (1101): one text block per chunk, lines told apart by
// their first character; one CRP line (item 1100010) or an error line per chunk.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"

namespace qz::capture3 {

using namespace qz::parsers;

void LT130_TCPEdit(ParseRun& run)
{
    const std::string& text = run.Record(0);
    run.Defaults();
    // Date, time and sample come from this chunk only: a chunk without them leaves them empty.
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.line.KentaiNo.clear();
    run.RawSave(text, 1);

    std::string value, mark, patient;
    bool patientSeen = false;
    for (const std::string& l : SplitRecords(text)) {
        Columns c(l);
        const std::string kind = c.At(1);
        if (kind == "q") {
            run.line.KensaYmd = "20" + RemoveAll(c.Mid(3, 8), "/");
            std::string hm = c.Mid(12, 9);
            for (const char* letter : {"h", "m", "n"}) hm = RemoveAll(hm, letter);
            run.line.KensaHm = hm;
        } else if (kind == "u") {
            patient = c.Mid(3, 20);
            patientSeen = true;
        } else if (kind == "s") {
            run.line.KentaiNo = Trim(c.Mid(3, 4));
        } else if (kind == "K") {
            value = Trim(c.Mid(3, 5));
            mark = Upper(Trim(c.At(9)));
        }
    }
    // The command line's patient replaces only an ID that a "u" line gave.
    if (patientSeen)
        run.SetPatientId(patient);

    // A result message without a value line gives its CRP line with an empty value.
    const bool result = text.find("RESULT") != std::string::npos;
    run.OpenResultFile();
    if (text.empty()) {
        run.NoData();
    } else if (!result) {
        run.WriteErrorLine("検査機器が違います");
    } else {
        static const ItemDef kCrp{"1100010", "CRP", "mg/dL"};
        EmitCell(run, kCrp, value, mark, CellOpts{});
    }
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::capture3
