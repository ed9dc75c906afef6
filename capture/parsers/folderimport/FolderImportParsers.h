#pragma once
// The folder imports of the pseudo-instruments: outside-lab, laboratory and conversion files that
// other systems leave in the slot's link folder.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::folderimport {

// 9011 to 9016: outside-lab files in the QZ_Base result-file layout (9011, 9013, 9015 run once).
void IngaiBaseEdit(ParseRun& run);
// 9017 and 9018: the same with the columns in the order QZ_SEQ.DAT gives (9017 runs once).
void IngaiBaseSortEdit(ParseRun& run);
// 9000: the in-house laboratory system's CSV exports, one result file per sample line.
void InnaiCsvEdit(ParseRun& run);
// 1630: a laboratory information system's CSV exports, one result file per run of one patient.
void NdenshiEdit(ParseRun& run);
// 9020: a health-check system's "Kekka" CSV files, each taken once its control file is there.
void ADKenshinEdit(ParseRun& run);
// 9030: CSV lines of item-number triplets, one result file per line.
void KomokuCsvEdit(ParseRun& run);
// 9070: electrocardiograph files, handed over as attachments with a carrier line.
void FukudaECGEdit(ParseRun& run);
// 9090: a region's specific health-check CSV files, one result file per examinee.
void TokuteiCsvEdit(ParseRun& run);

// MEDIS-format outside-lab files: 9010 once; a care laboratory's at every tick (9040, 9050); the
// specific health check's laboratory files and the clinic's own CSV files once (9060).
void IngaiEdit(ParseRun& run);
void KeaLaboEdit(ParseRun& run);
void TokuteiEdit(ParseRun& run);

// 9990: per-patient result tables of another system, one result file per sample column.
void DataConvertEdit(ParseRun& run);

// The reference text of a converted table's item row: "3.5-5.0 g/dL" gives 3.5, 5.0 and g/dL,
// "陰性 mg/dL" gives 陰性 and mg/dL; a text of another shape leaves the fields it cannot fill empty.
struct ReferenceText {
    std::string from, to, unit;
};
ReferenceText ReadReference(std::string_view text);
// "L" below `from`, "H" above `to`, both numbers; a value on a limit, or any text, gives none.
std::string RangeFlag(const std::string& from, const std::string& to, const std::string& value);

// The routines leave their outcome for the user in ParseReport::notice; the shell shows it after a
// run-once import and ignores it on polling ticks.

} // namespace qz::parsers::folderimport
