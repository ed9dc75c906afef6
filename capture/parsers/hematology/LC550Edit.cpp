// Fukuda Denshi LC-550 (0200): 18 blood count items without flags or units; a reception whose
// RBC is missing or zero ends after WBC with an ErrorLine.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/FukudaRecord.h"

namespace qz::parsers::hematology {

namespace {

// Cuts a fixed-column record into result lines, one per row of this table. A row's index gives the
// column its value is read from, so the rows must stay in the order of the record's cells.
// LC550Edit saves the raw record first and opens the result file before it looks at the type, and
// every path ends in HandOver.
constexpr ItemDef kItems[] = {
    {"0200010", "WBC", ""},
    {"0200020", "RBC", ""},
    {"0200030", "HGB", ""},
    {"0200040", "HCT", ""},
    {"0200050", "MCV", ""},
    {"0200060", "MCH", ""},
    {"0200070", "MCHC", ""},
    {"0200080", "RDW", ""},
    {"0200090", "PLT", ""},
    {"0200100", "MPV", ""},
    {"0200110", "PCT", ""},
    {"0200120", "PDW", ""},
    {"0200130", "LYM%", ""},
    {"0200140", "MON%", ""},
    {"0200150", "GRA%", ""},
    {"0200160", "LYM#", ""},
    {"0200170", "MON#", ""},
    {"0200180", "GRA#", ""},
};

} // namespace

void LC550Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    Columns rec(record);
    FukudaDateTime(run, rec);
    // The record's own date and time are held across Defaults and put back, so they win over
    // whatever it sets.
    std::string date = run.line.KensaYmd;
    std::string time = run.line.KensaHm;
    run.Defaults();
    run.line.KensaYmd = date;
    run.line.KensaHm = time;
    run.OpenResultFile();
    if (rec.Len() == 0) {
        run.NoData();
    } else if (FukudaTypeOk(run, rec, {"RESULT"}, false)) {
        run.ApplyCommandLinePatient();
        if (run.line.KanjyaId.empty())
            run.line.KanjyaId.push_back('0');
        for (std::size_t i = 0; i < std::size(kItems); ++i) {
            // Cells start 9 columns apart and 5 are read: WBC (i = 0) at 106, RBC at 115, GRA# (i
            // = 17) at 259.
            std::string cut = rec.Mid(106 + 9 * i, 5);
            std::string rbc = Trim(cut);
            // The test compares text, not a number, and leaves the loop only; HandOver still runs.
            if (i == 1 && (rbc.empty() || rbc == "0" || rbc == "00.00")) {
                run.WriteErrorLine("検査データなし。");
                break;
            }
            run.line.KensaDt = FullWidthSigns(BeginItem(run, kItems[i], cut));
            run.WriteItem();
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::hematology
