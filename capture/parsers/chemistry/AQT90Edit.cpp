// Radiometer AQT90 FLEX (2320): ASTM records in the block files of a reception, every item with its
// own patient, sample and time; each sample goes over in a result file of its own. A failing
// record is passed over.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

const char* const kTests[] = {"beta-hCG", "CKMB", "CRP", "D-dimer", "Myo", "NT-proBNP", "PCT", "TnI", "TnT"};

const FlagRow kFlags[] = {{"H", "H", ""},
                          {"L", "L", ""},
                          {"<", "L", "測定範囲以下"},
                          {">", "H", "測定範囲以上"},
                          {"LL", "L", "危険範囲下限値以下"},
                          {"HH", "H", "危険範囲上限値以上"}};

struct Item {
    std::string test, value, unit, flag, ymd, hm, patient, sample;
    bool patientRecord = false;  // a P record came before it
};

} // namespace

void AQT90Edit(ParseRun& run)
{
    std::vector<std::string> lines;
    for (const Block& block : JoinContinuedRecords(run, ReadBlocks(run, 1, run.Input().blockCount - 1, "txt")))
        lines.insert(lines.end(), block.lines.begin(), block.lines.end());
    AQT90Records(run, lines, false);
}

void AQT90Records(ParseRun& run, const std::vector<std::string>& lines, bool normalPatient)
{
    run.Defaults();
    std::string patient, sample, ymd, hm;
    bool patientRecord = false;
    std::vector<Item> items;
    RefusedRecords refused;
    // A result of a patient record without an order of its own would take the sample number of
    // another patient's order: it is refused. The date and time held date it, as every result
    // after them in the reception.
    HeldSince held;
    for (const std::string& text : lines) {
        const AstmRecord r = LineRecord(text);
        auto field = [&](std::size_t n) { return r.Field(n); };
        const char type = r.type;
        // Nothing of a sample whose patient record is cut goes over under the patient before it:
        // the record is refused with what hangs on it. On the serial line such a record keeps what
        // the record before it gave, so one with nothing before it (the first) is read, and an
        // order cut before its date keeps the date and time held in the reception; over TCP every
        // cut one is refused. Where the command line's patient replaces every patient read on the
        // serial line, a cut patient record takes no other sample's patient: it is read.
        if (refused.Takes(type))
            continue;
        const bool patientHeld = normalPatient || (!patient.empty() && !run.CommandLinePatientApplies());
        if (type == 'P' && r.Count() < 4 &&
            refused.RefuseIfHeld(run, type, patientHeld, "患者レコード不足 -- " + text))
            continue;
        if (type == 'O' && r.Count() < 8 &&
            refused.RefuseIfHeld(run, type, normalPatient, "オーダーレコード不足 -- " + text))
            continue;
        if (type == 'P') {
            patient = Trim(field(4));
            patientRecord = true;
            held.Patient();
        } else if (type == 'O') {
            held.Ordered();
            if (r.Count() >= 8) {
                const std::string when = Trim(field(8));
                ymd = Left(when, 8);
                hm = Right(when, 6);
            }
            // An order that names no sample has none: the number of the order before is another
            // sample's.
            const std::vector<std::string> c = Components(Trim(field(4)), '^');
            sample = c.size() >= 2 ? c[1] : std::string();
        } else if (type == 'R') {
            const std::vector<std::string> test = Components(field(3), '^');
            if (test.size() < 4) {
                // Without its test name the value would go under another test's name: the record is
                // refused alone.
                run.Refused("検査名なし -- " + text);
                continue;
            }
            if (!sample.empty() && held.OrderedBefore()) {
                refused.Refuse(run, type, "オーダーレコードのない結果レコード -- " + text);
                continue;
            }
            if (field(2) == "1" && ymd.empty()) {
                const std::string when = Trim(field(12));
                ymd = Left(when, 8);
                hm = Right(when, 6);
            }
            items.push_back({ReplaceAll(test[3], ",", "."), RemoveAll(Trim(field(4)), "?"), Trim(field(5)),
                             Trim(field(7)), ymd, hm, patient, sample, patientRecord});
        }
    }
    run.OpenResultFile();
    for (const Item& it : items) {
        run.line.KensaName = it.test;
        run.line.KensaCd = CodeOrUpper(it.test, kTests, "2320");
        run.line.Tani = it.unit;
        run.line.KensaYmd = it.ymd;
        run.line.KensaHm = it.hm;
        // As sent, leading zeros and "-" too; on the TCP link "0" for none and numbers shortest.
        // Results before any P record name no patient, not even the command line's: it replaces
        // the patient of a P record only.
        if (!it.patientRecord) {
            run.line.KanjyaId.clear();
        } else {
            run.line.KanjyaId = normalPatient ? NormalPatientId(it.patient) : it.patient;
            run.ApplyCommandLinePatient();
        }
        run.line.KentaiNo = it.sample.empty() ? std::string() : SampleNo6(it.sample);
        run.Sample(run.line.KanjyaId + '\n' + run.line.KentaiNo);
        FlagFromTable(run, it.flag, kFlags);
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(it.value));
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
