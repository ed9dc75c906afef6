// Siemens DCA 2000 (0410) and DCA Vantage (0550): ASTM records in the block files of a reception;
// the Vantage's HbA1c also on the other scale. A failing record is passed over, the rest is read.
// The date and time are the reception's; each result keeps the patient and sample of the P and O
// records before it, and each sample goes over in a file of its own.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/glucose/GlucoseCommon.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

#include <map>
#include <string_view>
#include <tuple>

namespace qz::parsers::glucose {

namespace {

struct DcaModel {
    std::vector<std::string_view> models; // accepted beginnings of H field 5
    bool upperNames;
    std::vector<const char*> names; // item table; row r has code Mcd + r x 10
    bool otherScale;
};

const DcaModel kDca2000{{"Ames5030", "DCA Vantage"}, true, {"HbA1c", "Alb", "Crt", "Ratio"}, false};
const DcaModel kVantage{{"Ames5030", "DCA Vantage", "DCA VANTAGE"}, false, {"HbA1c", "Alb", "Crt", "Ratio", "HbA1c(NGSP)"}, true};

const std::string kJdsName = "HbA1c", kNgspName = "HbA1c(NGSP)";

const chemistry::FlagRow kFlags[] = {{"<", "L", ""}, {">", "H", ""}};

struct Item {
    std::string name, value, unit, flag;
    int sample; // its sample (SampleMarks)
};

bool KnownModel(const DcaModel& model, const std::string& field)
{
    for (std::string_view m : model.models)
        if (field.compare(0, m.size(), m) == 0)
            return true;
    return false;
}

void WriteItems(ParseRun& run, const DcaModel& model, const std::vector<Item>& items,
                const std::map<int, std::pair<std::string, std::string>>& samples)
{
    const bool reportsNgsp = run.Ctx().settings.hbA1c != "0" && !run.Ctx().settings.hbA1c.empty();
    const std::string jdsCode = run.Code() + "010", ngspCode = run.Code() + "050";
    for (const Item& it : items) {
        std::tie(run.line.KanjyaId, run.line.KentaiNo) = samples.at(it.sample);
        run.Sample(std::to_string(it.sample));
        run.line.KensaName = it.name;
        run.line.KensaCd = chemistry::CodeFromList(it.name, model.names.data(), model.names.size(), run.Code(), 10, true);
        run.line.Tani = it.unit;
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        chemistry::FlagFromTable(run, it.flag, kFlags);
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(it.value));
        const bool hba1c = model.otherScale && Upper(it.name) == "HBA1C";
        if (hba1c && reportsNgsp) {
            run.line.KensaName = kNgspName;
            run.line.KensaCd = ngspCode;
        }
        run.WriteItem();
        if (!hba1c)
            continue;
        if (auto v = chemistry::Measured(it.value)) {
            run.line.KensaDt = FormatKeepDecimals(reportsNgsp ? JdsFromNgsp(*v) : NgspFromJds(*v));
        }
        run.line.KensaName = reportsNgsp ? kJdsName : kNgspName;
        run.line.KensaCd = reportsNgsp ? jdsCode : ngspCode;
        run.line.Tani = "%";
        run.line.Comment.clear();
        run.WriteItem();
    }
}

void DcaEdit(ParseRun& run, const DcaModel& model)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.SetPatientId(""); // the command line's patient also without a P record
    run.OpenResultFile();
    std::vector<Item> items;
    chemistry::ContinuedRecords continued(run);
    bool firstResult = true;
    // The patient and sample number of each sample: its P and O records', also for its results sent
    // before them.
    SampleMarks marks;
    std::map<int, std::pair<std::string, std::string>> samples;
    auto keep = [&] { samples[marks.Number()] = {run.line.KanjyaId, run.line.KentaiNo}; };
    // Date and time from field 12; a record that ends before it leaves them as they were.
    auto takeTime = [&](const AstmRecord& r) {
        if (r.Count() < 12)
            return;
        const std::string when = Trim(r.Field(12));
        run.line.KensaYmd = Left(when, 8);
        run.line.KensaHm = Mid(when, 9, 6);
    };
    for (int n = 1; n <= run.Input().blockCount - 1; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        if (!std::filesystem::exists(file)) {
            const std::string text = "受信データなし -- " + run.Code() + "-" + run.line.KanjyaId + "-" +
                                     run.line.EntryKey + "-" + file.string() + ":" + run.Ctx().Now().LogText();
            run.LogTexts(text, text);
            continue;
        }
        run.RawSaveFile(file, n, "csv");
        for (std::string text : ReadBlockLines(file, run)) {
            if (text.empty() || !continued.Take(text))
                continue;
            const AstmRecord r = chemistry::LineRecord(text);
            auto field = [&](std::size_t i) { return r.Field(i); };
            const char type = r.type;
            const std::vector<std::string>& f = r.fields;
            if (type == 'H') {
                if (f.size() < 5) {
                    // A header without its instrument field cannot show whose records follow.
                    RefuseBlocks(run, 1, run.Input().blockCount - 1, "ヘッダーレコード不足 -- ");
                    return;
                }
                if (!KnownModel(model, f[4])) {
                    run.WriteErrorLine("測定種別エラー。str=" + Trim(Left(f[4], 8)));
                    run.HandOver();
                    return;
                }
                takeTime(r);
            } else if (type == 'R') {
                std::string name = Trim(RemoveAll(field(3), "^"));
                if (model.upperNames)
                    name = Upper(name);
                samples.try_emplace(marks.Number(), run.line.KanjyaId, run.line.KentaiNo);
                items.push_back({name, Trim(field(4)), Trim(field(5)), Trim(field(7)), marks.Number()});
                if (firstResult)
                    takeTime(r);
                firstResult = false;
            } else if (type == 'P') {
                marks.Patient();
                run.SetPatientId(field(3));
                run.line.KentaiNo = "000000"; // a patient's own sample number or none
                keep();
            } else if (type == 'O') {
                marks.Order();
                const std::string sample = Trim(field(4));
                run.line.KentaiNo = IsNumber(sample) ? SampleNo6(sample) : "000000";
                keep();
            }
        }
    }
    WriteItems(run, model, items, samples);
    run.HandOver();
}

} // namespace

void DCA2000Edit(ParseRun& run) { DcaEdit(run, kDca2000); }
void DCAVantageEdit(ParseRun& run) { DcaEdit(run, kVantage); }

} // namespace qz::parsers::glucose
