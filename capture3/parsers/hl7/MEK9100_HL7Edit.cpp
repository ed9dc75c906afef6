// Nihon Kohden MEK-9100 over TCP with HL7 2.5 (2590): one row per numeric OBX, the patient from
// PID-3, a control specimen (SPM-11 "Q") ends the walk; lines of 20 fields (field 20 empty). A
// message may carry several patients: each row keeps the patient of the PID before it, and each
// patient's rows go over in a result file of their own.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/hl7/Hl7Message.h"
#include "capture/parsers/ValueRules.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"

namespace qz::capture3 {

using namespace qz::parsers;

namespace {

// Item codes 2590010 upward in steps of 10, in this order.
const char* const kItems[] = {"WBC",    "RBC",           "HGB",    "HCT",   "MCV",    "MCH",    "MCHC",
                              "PLT",    "RDW-CV",        "RDW-SD", "PCT",   "MPV",    "PDW",    "P-LCR",
                              "NE",     "LY",            "MO",     "EO",    "BA",     "NE%",    "LY%",
                              "MO%",    "EO%",           "BA%",    "@P-LCC", "@MentzerIndex", "@RDWI", "@IG%",
                              "@IG",    "@Band%",        "@Band",  "@Seg%", "@Seg"};

struct Row {
    std::string name, value, unit;
    Range range;
    std::string flag, comment;
    std::size_t patient = 0; // index into the message's PID patients
};

// OBX-8: only a field with a component separator is read; its first component decides.
void AbnormalFlag(const hl7::Hl7Segment& obx, Row& row)
{
    const std::string& f = obx.Field(8);
    if (Unquoted(f).empty() || f.find('^') == std::string::npos)
        return;
    const std::string first = obx.Component(8, 1);
    if (first == "L" || first == "H")
        row.flag = first;
    else if (first == "*" || first == "?" || first == "!" || first == "C")
        row.comment = obx.Component(8, 2);
}

} // namespace

void MEK9100_HL7Edit(ParseRun& run)
{
    const std::string& text = run.Record(0);
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.RawSave(text, 1);

    bool control = false;
    std::vector<std::string> patients; // PID-3 of each PID segment, in message order
    std::vector<Row> rows;
    const hl7::Hl7Message message(text);
    // A segment cut before a field it must have is refused with what hangs on it: a PID with the
    // results of its patient, an SPM with the results of its specimen, an OBX alone.
    bool patientRefused = false, specimenRefused = false;
    for (const hl7::Hl7Segment& s : message.Segments()) {
        const std::string name = Trim(s.Field(0));
        if (name == "PID") {
            specimenRefused = false;
            patientRefused = s.FieldCount() < 3;
            if (patientRefused) {
                run.Refused("PIDセグメント不足 -- " + s.Text());
                continue;
            }
            patients.push_back(Unquoted(s.Field(3)));
        } else if (patientRefused) {
            continue;
        } else if (name == "SPM") {
            specimenRefused = s.FieldCount() < 11;
            if (specimenRefused) {
                run.Refused("SPMセグメント不足 -- " + s.Text());
                continue;
            }
            if (Left(Trim(s.Field(11)), 1) == "Q") {
                control = true;
                break;
            }
        } else if (specimenRefused) {
            continue;
        } else if (name == "OBX" && (Trim(s.Field(2)) == "NM" || s.FieldCount() < 2)) {
            // A numeric one, or one cut before its value type, which may have been one.
            if (s.FieldCount() < 3) {
                run.Refused("OBXセグメント不足 -- " + s.Text());
                continue;
            }
            Row row;
            // Rows before the first PID belong to it, as the message's only patient would have it.
            row.patient = patients.empty() ? 0 : patients.size() - 1;
            row.name = Unquoted(s.Component(3, 1));
            row.value = Unquoted(s.Field(5));
            row.unit = Unquoted(s.Component(6, 1));
            row.range = SplitRange(s.Field(7));
            AbnormalFlag(s, row);
            const std::string when = Trim(s.Field(19));
            if (!when.empty()) {
                if (run.line.KensaYmd.empty()) run.line.KensaYmd = Left(when, 8);
                if (run.line.KensaHm.empty()) run.line.KensaHm = Right(when, 6);
            }
            rows.push_back(std::move(row));
        }
    }
    // The patient-ID rule runs only for a PID segment: a message without one names no patient.
    const auto setPatient = [&](std::size_t index) {
        if (patients.empty())
            run.line.KanjyaId.clear();
        else
            run.SetPatientId(patients[index]);
    };
    setPatient(patients.empty() ? 0 : patients.size() - 1);
    if (rows.empty()) {
        run.LogLine(control ? "コントロールのため出力なし -- " : "出力データなし -- ");
        return;
    }
    if (run.line.KensaYmd.empty())
        run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.line.More = {std::string()};
    run.OpenResultFile();
    for (const Row& row : rows) {
        if (row.value.empty())
            continue;
        setPatient(row.patient);
        run.Sample(run.line.KanjyaId);
        run.line.KensaName = row.name;
        run.line.KensaCd = chemistry::CodeFromList(row.name, kItems, "2590", 10, true);
        run.line.Tani = row.unit;
        run.line.KijyunFrom = row.range.from;
        run.line.KijyunTo = row.range.to;
        run.line.IjyoFlg = row.flag;
        run.line.Comment = row.comment;
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.value));
        run.WriteItem();
    }
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::capture3
