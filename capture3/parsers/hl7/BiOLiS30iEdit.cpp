// BiOLiS 30i chemistry analyser over TCP with HL7 2.5 OUL (2360): the message's block file, item
// codes from the site's "QZ_KENSAKOMOKU.DAT", one result file per patient, lines of 28 fields with
// the carrier position of the patient's sample in fields 27 and 28.
#include "capture/common/CaptureLog.h"
#include "capture/common/SettingsTable.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/hl7/Hl7Message.h"
#include "capture3/parsers/Capture3Parsers.h"

namespace qz::capture3 {

using namespace qz::parsers;

namespace {

struct Row {
    std::string testCode, testName, value, unit, flag, patient, ymd, hm, carrier1, carrier2;
};

// The site's item table: instrument code, analyser test code, item name, item code.
capture::SettingsTable ItemTable(const ParseRun& run)
{
    capture::SettingsTable t = capture::LoadSettingsTable(
        std::filesystem::path(run.Ctx().baseFolder) / "QZ_KENSAKOMOKU.DAT", capture::TableSpec{0, 4, true});
    capture::LogRefusedLines(run.Ctx(), t);
    return t;
}

} // namespace

void BiOLiS30iEdit(ParseRun& run)
{
    run.Defaults();
    std::vector<Row> rows;
    // What a patient's results share: the patient, the first analysis time, the sample's carrier.
    // A later patient's results take the time held until the first of them that brings its own.
    std::string patient, ymd, hm, carrier1, carrier2;
    bool timeOpen = true; // the next analysis time is the current patient's first
    // A PID without PID-3, or a later one that names no patient in PID-3 or PID-2, is refused with
    // its orders and results: none goes over under the patient before it. The command line's
    // patient, where it replaces every patient, is no other sample's: there such a PID is read.
    RefusedRecords refused;
    const int last = std::max(run.Input().blockCount, 1);
    for (int n = 1; n <= last; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        run.RawSaveFile(file, n, "txt");
        std::string text;
        for (const std::string& l : ReadBlockLines(file, run)) text += l + "\r";
        const hl7::Hl7Message message(text);
        for (const hl7::Hl7Segment& s : message.Segments()) {
            if (refused.Takes(s.Type()))
                continue;
            if (s.Type() == "PID" && s.FieldCount() < 3) {
                refused.Refuse(run, s.Type(), "PIDセグメント不足 -- " + s.Text());
            } else if (s.Type() == "PID") {
                std::string id;
                if (s.Field(3).find('^') != std::string::npos)
                    id = RemoveAll(s.Component(3, 1), " ");
                if (id.empty())
                    id = RemoveAll(s.Field(2), " ");
                // The command line's patient names every result anyway: nothing is carried.
                if (id.empty() && !patient.empty() && !run.CommandLinePatientApplies()) {
                    refused.Refuse(run, s.Type(), "PIDセグメント不足 -- " + s.Text());
                    continue;
                }
                if (id != patient) {
                    patient = id;
                    timeOpen = true;
                    carrier1.clear();
                    carrier2.clear();
                }
            } else if (s.Type() == "SAC") {
                if (s.FieldCount() >= 11) {
                    carrier1 = RemoveAll(s.Component(11, 1), " ");
                    if (s.Field(11).find('^') != std::string::npos)
                        carrier2 = RemoveAll(s.Component(11, 2), " ");
                }
            } else if (s.Type() == "OBX" && s.FieldCount() < 3) {
                // No test: no result, refused (kept raw, logged, its error file).
                run.Refused("OBXセグメント不足 -- " + s.Text());
            } else if (s.Type() == "OBX") {
                Row row;
                row.testCode = s.Component(3, 1);
                row.testName = RemoveAll(s.Component(3, 2), " ");
                // The value and unit with or without a component separator behind them.
                row.value = RemoveAll(s.Component(5, 1), " ");
                row.unit = RemoveAll(s.Component(6, 1), " ");
                row.flag = RemoveAll(s.Field(8), " ");
                // A value without its test name gives no line: its segment is kept raw with a log line.
                if (!row.value.empty() && row.testName.empty())
                    run.KeepUnread(s.Text());
                const std::string when = RemoveAll(s.Field(14), " ");
                if (!when.empty()) {
                    if (timeOpen) {
                        ymd.clear();
                        hm.clear();
                        timeOpen = false;
                    }
                    if (ymd.empty()) ymd = Left(when, 8);
                    if (hm.empty()) hm = Mid(when, 9, 6);
                }
                row.patient = patient;
                row.ymd = ymd;
                row.hm = hm;
                row.carrier1 = carrier1;
                row.carrier2 = carrier2;
                rows.push_back(std::move(row));
            }
        }
    }
    if (rows.empty()) {
        run.LogLine("出力データなし -- ");
        return;
    }
    const capture::SettingsTable items = ItemTable(run);
    // A patient change is told against the last line written: a result without a line still
    // opens a file when its patient differs, but does not become the patient written.
    std::string written;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const Row& row = rows[n];
        const std::string patient = RemoveAll(row.patient, " ");
        if (n == 0 || patient != written)
            run.OpenResultFile();
        if (row.value.empty() || row.testName.empty())
            continue;
        written = patient;
        run.SetPatientId(written);
        run.line.KensaYmd = row.ymd;
        run.line.KensaHm = row.hm;
        run.line.Tani = row.unit;
        run.line.KensaCd = row.testName;
        run.line.KensaName = row.testName;
        // The first matching row counts, as in every other item table.
        for (int r = 1; r <= items.Count(); ++r) {
            if (items.Cell(r, 1) == "2360" && items.Cell(r, 2) == row.testCode) {
                run.line.KensaCd = items.Cell(r, 4);
                run.line.KensaName = items.Cell(r, 3);
                break;
            }
        }
        run.line.IjyoFlg = row.flag == "L" || row.flag == "H" ? row.flag : std::string();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.Comment.clear();
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.value));
        run.line.More = {"", "", "", "", "", "", "", row.carrier1, row.carrier2};
        run.WriteItem();
    }
    // One closing line for the message, however many patients' files it handed over.
    run.CloseFilesQuietly();
    run.HandOver(EmptyFile::HandOver);
    run.ClosingLine();
}

} // namespace qz::capture3
