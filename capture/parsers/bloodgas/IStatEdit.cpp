// i-STAT central data station: results over the serial line as ASTM records in block files (2350)
// or as ".cds" files of key=value entries in the link folder (2351). Both name their items
// through the station's one table.
#include "capture/common/CaptureLog.h"
#include "capture/common/SettingsTable.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"

#include <algorithm>

namespace qz::parsers::bloodgas {

namespace {

constexpr const char* kItems[] = {"PH",   "PCO2", "PO2",   "NA",   "K",     "CL",     "ICA",     "BUN",     "GLU",
                                  "LAC",  "CREA", "CTNI",  "HCT",  "TCO2",  "ACTWBT", "BHCG",    "HCO3",    "SO2",
                                  "BE",   "ANGAP", "HB",   "UREA", "PHPT",  "PO2PT",  "PCO2PT",  "BUNCREA", "UREACREA"};


std::string ItemCode(const std::string& name)
{
    const std::string code = chemistry::CodeFromList(name, kItems, "2350", 10, true);
    return code == name ? Upper(name) : code;
}

std::string BeforeCr(const std::string& s) { return s.substr(0, s.find('\r')); }

// The text of a "key=value" entry: after the first "=" up to a second one.
std::string EntryValue(const std::string& entry)
{
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos)
        return {};
    const std::size_t end = entry.find('=', eq + 1);
    return entry.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
}

// The table row an entry names: the longest item name followed by "=" (BUNCREA, not CREA).
const char* EntryItem(const std::string& entry)
{
    const char* best = nullptr;
    for (const char* name : kItems)
        if (entry.find(std::string(name) + "=") != std::string::npos &&
            (!best || std::string_view(name).size() > std::string_view(best).size()))
            best = name;
    return best;
}

void ReadCdsFile(ParseRun& run, const std::string& text)
{
    // Every file stands for itself: nothing of the file before it is carried over.
    std::string ymd, hm;
    run.SetPatientId({});
    for (const std::string& line : capture::SplitTableLines(text)) {
        for (const std::string& entry : Split(line, '\x1f')) {
            if (entry.find("TestDateTime") != std::string::npos) {
                std::vector<std::string> parts = Split(EntryValue(entry), ' ');
                parts.resize(std::max<std::size_t>(parts.size(), 1));
                const std::string& date = parts[0];
                ymd = qz::Right(date, 4) + qz::Left(date, 2) + qz::Mid(date, 4, 2);
                hm = parts.size() > 1 ? RemoveAll(Trim(parts[1]), ":") : std::string();
            } else if (entry.find("PatientID") != std::string::npos) {
                run.SetPatientId(EntryValue(entry));
            } else if (const char* item = EntryItem(entry)) {
                std::vector<std::string> parts = Split(EntryValue(entry), '^');
                parts.resize(std::max<std::size_t>(parts.size(), 1));
                run.line.KensaYmd = ymd;
                run.line.KensaHm = hm;
                run.line.KensaCd = ItemCode(item);
                run.line.KensaName = item;
                run.line.Tani = parts.size() > 1 ? Trim(parts[1]) : std::string();
                run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(Trim(parts[0])));
                run.WriteItem();
            }
        }
    }
}

} // namespace

void ISTATEdit(ParseRun& run)
{
    run.Defaults();
    std::string patient /* none before a patient record */, ymd, hm;
    std::vector<ResultRow> rows;
    SampleMarks marks;
    // The date and time of an order hold for every result after it in the reception: an order
    // record cut before its date, or a patient record without an order of its own, begins a sample
    // of its own dated by them. The analyser sends no sample number, and each patient record names
    // its own patient.
    for (const AstmRecord& r : BlockRecords(run, 1, run.Input().blockCount - 1, "txt")) {
        if (r.type == 'P') {
            patient = PatientAsSent(run, r.Field(3));
            marks.Patient();
        } else if (r.type == 'O') {
            OrderDateTime(r, ymd, hm);
            marks.Order();
        } else if (r.type == 'R') {
            const std::optional<std::string> test = TestName(run, r);
            if (!test)
                continue;
            rows.push_back({*test, RemoveAll(BeforeCr(r.Field(4)), "?"), BeforeCr(r.Field(5)), Trim(r.Field(7)), ymd,
                            hm, patient, {}, {}, marks.Number()});
        }
    }
    run.OpenResultFile();
    for (const ResultRow& row : rows) {
        RowIntoLine(run, row);
        run.Sample(std::to_string(row.order));
        run.line.KentaiNo = "000000";
        run.line.KensaCd = ItemCode(row.name);
        chemistry::FlagFromTable(run, row.flag, RangeAndCriticalFlags().data(), RangeAndCriticalFlags().size());
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(Trim(row.value)));
        run.WriteItem();
    }
    run.HandOver();
}

void ISTAT_LANEdit(ParseRun& run)
{
    ImportCycle cycle(run, "*.cds", ImportCycle::Walk::FolderOnly, ImportCycle::kSilent);
    run.Defaults();
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        std::string text;
        if (!ReadLinkFile(cycle, file, text))
            continue;
        run.RawSaveFile(file, ++number, "txt");
        run.OpenResultFile();
        ReadCdsFile(run, text);
        // Registered once its results are bound to go over, before their closing lines.
        cycle.SayWhenHandedOver([&] { RegisteredLog(run); });
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::bloodgas
