// Arkray SPOTCHEM SE-1520 electrolyte analyser (0660): three labelled result blocks and the
// sodium/potassium ratio computed from them.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"

namespace qz::parsers::bloodgas {

// Reads one fixed-column record: date, time and patient ID first, then three blocks 21 columns
// apart, each with its value 7 columns after the label and its unit 14 after. The label, not the
// position, decides the item, so the blocks may come in any order.
void SE1520Edit(ParseRun& run)
{
    const std::string& received = run.Record(0);
    run.RawSave(received);
    const Columns c(DropStx(received));
    run.Defaults();
    // "24/05/01" becomes "20240501"; the century is fixed at 20.
    run.line.KensaYmd = "20" + RemoveAll(c.Mid(1, 8), "/");
    // The record has no seconds, so "09:30" becomes "093000".
    run.line.KensaHm = RemoveAll(c.Mid(10, 5), ":") + "00";
    run.SetPatientId(c.Mid(20, 10));
    run.OpenResultFile();
    if (run.EndIfNoData(received))
        return;
    // Kept from the loop for the ratio; each stays empty when no block carries its label.
    std::string sodium, potassium;
    for (std::size_t s : {43u, 64u, 85u}) {
        const std::string label = Trim(c.Mid(s, 5));
        const std::string value = c.Mid(s + 7, 5);
        const std::string key = Upper(label);
        // A label other than the three below serves as its own item code, and its line is still
        // written.
        std::string code = label;
        if (key == "NA") {
            code = "0660010";
            sodium = Trim(value);
        } else if (key == "K") {
            code = "0660020";
            potassium = Trim(value);
        } else if (key == "CL") {
            code = "0660030";
        }
        run.line.KensaDt = FullWidthSigns(BeginItem(run, {code.c_str(), label.c_str(), ""}, value));
        run.line.Tani = c.Mid(s + 14, 6);
        run.WriteItem();
    }
    // A potassium of zero gives no ratio: there is nothing to divide by.
    if (IsNumber(sodium) && IsNumber(potassium) && qz::Val(potassium) != 0) {
        // Sodium 140 and potassium 4.0 give 35.
        const std::string ratio = chemistry::ComputedText(qz::Val(sodium) / qz::Val(potassium), 1);
        run.line.KensaDt = FullWidthSigns(BeginItem(run, {"0660040", "NA/K", "%"}, ratio));
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::bloodgas
