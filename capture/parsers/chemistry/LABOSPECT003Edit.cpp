// Hitachi LABOSPECT 003 (3000) and Nippon Chemiphar DropScreen A-1 (3150): ASTM records in the
// frames of a reception, test codes named through the site's item table; each sample (P record)
// in a result file of its own.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include "capture/common/StartTables.h"

namespace qz::parsers::chemistry {

namespace {

struct TableModel {
    capture::SettingsTable capture::StartTables::*table;
    const char* flagSent;     // the abnormal flag that gives a comment
    const char* flagComment;
    bool sampleFromOrder;     // O field 3 gives the sample number and the order's time the date
};

const TableModel kLabospect{&capture::StartTables::komoku3000, "A", "A", true};
const TableModel kDropScreen{&capture::StartTables::komoku3150, "P", "異常発生", false};

struct Item {
    std::string test, value, unit, flag, when;
    std::string record; // as received, for an item that gives no line
    std::string patient, sample, ymd, hm;
    int order = 0;
};

// The manufacturer's test code of R field 3: the field itself without "^", else component 4
// (LABOSPECT: the part before "/").
std::string TestCode(const std::string& field, bool cutAtSlash)
{
    if (field.find('^') == std::string::npos)
        return Trim(field);
    const std::vector<std::string> c = Components(field, '^');
    std::string code = c.size() >= 4 ? c[3] : std::string();
    if (cutAtSlash)
        code = code.substr(0, code.find('/'));
    return Trim(code);
}

void TableEdit(ParseRun& run, const TableModel& model)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.SetPatientId("");
    const std::string noPatient = run.line.KanjyaId;
    std::string patient = noPatient, sample = "000000", ymd, hm;
    int order = 0;
    std::vector<Item> items;
    for (const AstmRecord& r : FrameRecords(run)) {
        if (r.type == 'P') {
            // A patient record starts the next sample: nothing of the one before carries over.
            ++order;
            sample = "000000";
            ymd.clear();
            hm.clear();
            run.SetPatientId(r.Count() >= 3 ? r.Field(3) : std::string());
            patient = run.line.KanjyaId;
        } else if (r.type == 'O' && model.sampleFromOrder) {
            if (r.Count() >= 3) {
                sample = Trim(Components(r.Field(3), '^').front());
                sample = sample.empty() ? "000000" : ShortSampleNo6(sample);
            }
            const std::string now = run.Ctx().Now().Stamp();
            if (ymd.empty())
                ymd = r.Count() >= 23 ? Left(r.Field(23), 8) : now.substr(0, 8);
            if (hm.empty())
                hm = r.Count() >= 23 ? Mid(r.Field(23), 9, 6) : now.substr(8, 6);
        } else if (r.type == 'R') {
            if (r.Field(3).find('^') != std::string::npos && Components(r.Field(3), '^').size() < 4) {
                // A test field cut short names no test: this record alone is refused.
                run.Refused("検査項目の成分が足りない結果レコード: " + r.Field(3));
                continue;
            }
            Item it;
            it.test = r.Count() >= 3 ? TestCode(r.Field(3), model.sampleFromOrder) : std::string();
            it.value = Trim(r.Field(4));
            it.unit = Trim(r.Field(5));
            it.flag = Trim(r.Field(7));
            it.when = Trim(r.Field(13));
            it.record = RecordText(r);
            it.patient = patient;
            it.sample = sample;
            it.ymd = ymd;
            it.hm = hm;
            it.order = order;
            items.push_back(std::move(it));
        }
    }

    const capture::SettingsTable& table = run.Ctx().Tables().*model.table;
    // A file per sample; the reception closes with one line, as when it held one sample.
    run.CloseFilesQuietly();
    run.OpenResultFile();
    std::string fileYmd, fileHm;
    int lastOrder = -1;
    for (const Item& it : items) {
        if (it.test.empty() && table.Count() > 0) {
            // A record naming no test gives no line while the table has rows: it is kept.
            run.KeepUnread(it.record);
            continue;
        }
        run.Sample(std::to_string(it.order));
        run.DefaultsKeepHeader();
        run.line.KanjyaId = it.patient;
        run.line.KentaiNo = it.sample;
        if (it.order != lastOrder) {
            lastOrder = it.order;
            fileYmd.clear();
            fileHm.clear();
        }
        if (model.sampleFromOrder) {
            run.line.KensaYmd = it.ymd;
            run.line.KensaHm = it.hm;
        } else {
            // The sample's first item with a time of test gives the time of its later lines.
            if (fileYmd.empty())
                fileYmd = Left(it.when, 8);
            if (fileHm.empty())
                fileHm = Mid(it.when, 9, 6);
            run.line.KensaYmd = fileYmd;
            run.line.KensaHm = fileHm;
        }
        const int row = it.test.empty() ? 0 : table.FindRow(2, it.test);
        run.line.KensaCd = row ? table.Cell(row, 4) : std::string();
        run.line.KensaName = row ? table.Cell(row, 3) : std::string();
        if (run.line.KensaCd.empty()) {
            run.line.KensaCd = it.test;
            run.line.KensaName = it.test;
            run.line.EntryKey = "0";
            run.LogLine("検査コード設定なし :" + it.test + " -- ");
        }
        run.line.KensaDt = FullWidthSigns(it.value);
        run.line.Tani = it.unit;
        run.line.Comment = it.flag == model.flagSent ? model.flagComment : "";
        run.WriteItem();
    }
    run.HandOver();
    if (!run.Report().handedOver.empty())
        run.ClosingLine(); // an empty file deleted has said so itself
}

} // namespace

void LABOSPECT003Edit(ParseRun& run) { TableEdit(run, kLabospect); }
void DropScreenEdit(ParseRun& run) { TableEdit(run, kDropScreen); }

} // namespace qz::parsers::chemistry
