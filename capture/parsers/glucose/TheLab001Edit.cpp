// ARKRAY The Lab 001 (2910): ASTM records one per frame; the HbA1c value of every sample, each
// sample in its own result file. The electropherogram frames are not read.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

namespace qz::parsers::glucose {

namespace {

struct Item {
    std::string value, unit, flag, patient, sample, ymd, hm;
    int order;
};

} // namespace

void TheLab001Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.SetPatientId("");
    const std::string noPatient = run.line.KanjyaId; // "0" or the command line's patient
    std::string patient = noPatient, sample = "000000", ymd, hm;
    int order = 0;
    bool timed = false;
    std::vector<Item> items;
    // An order record cut before the specimen ID or the instrument's sample number would leave its
    // results the patient or sample number an order before it gave (another sample's): it is
    // refused with them. Where nothing was held (the first order, the command line's patient, no
    // sample number sent), it takes nothing and goes over.
    RefusedRecords refused;
    AstmAssembler frames(run);
    const auto& entries = run.Input().records;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].find("EFerogram") != std::string::npos)
            continue;
        run.RawSaveWithRunStamp(entries[k], static_cast<int>(k));
        AstmRecord r;
        if (!frames.Feed(entries[k], r))
            continue;
        if (refused.Takes(r))
            continue;
        if (r.type == 'O' && ((r.Count() < 3 && patient != noPatient) || (r.Count() < 4 && sample != "000000"))) {
            refused.Refuse(run, r, "オーダーレコード不足");
        } else if (r.type == 'O') {
            if (r.Count() >= 3) {
                run.SetPatientId(Trim(Components(r.Field(3), '^').front()));
                patient = run.line.KanjyaId;
            }
            if (r.Count() >= 4) {
                sample = Trim(r.Field(4));
                sample = sample.empty() ? "000000" : ShortSampleNo6(sample);
            }
            ++order;
            timed = false; // the next sample's first result gives its time
        } else if (r.type == 'R') {
            const std::string field = r.Field(3);
            std::string test = Trim(field);
            if (field.find('^') != std::string::npos) {
                const std::vector<std::string> c = Components(field, '^');
                if (c.size() < 4) {
                    // A test field cut short names no test: this record alone is refused.
                    run.Refused("結果レコード異常 -- " + field);
                    continue;
                }
                test = Trim(c[3]);
            }
            if (!timed) {
                if (r.Count() >= 12) {
                    ymd = Left(r.Field(12), 8);
                    hm = Mid(r.Field(12), 9, 4) + "00";
                } else {
                    const std::string now = run.Ctx().Now().Stamp();
                    ymd = now.substr(0, 8);
                    hm = now.substr(8, 6);
                }
                timed = true;
            }
            const std::string value = Trim(r.Field(4));
            if (test == "ValueHbA1c" && !value.empty())
                items.push_back({value, Trim(r.Field(5)), Trim(r.Field(7)), patient, sample, ymd, hm, order});
            else if (test.empty() || (test == "ValueHbA1c" && r.Count() < 4))
                run.KeepUnread(RecordText(r)); // names no test, or ends before its value: kept
        }
    }

    // A file per sample; the reception closes with one line, as when it held one sample.
    run.CloseFilesQuietly();
    run.OpenResultFile();
    for (const Item& it : items) {
        run.Sample(std::to_string(it.order));
        run.line.KensaYmd = it.ymd;
        run.line.KensaHm = it.hm;
        run.line.KanjyaId = it.patient;
        run.line.KentaiNo = it.sample;
        run.line.KensaCd = "2910010";
        run.line.KensaName = "HbA1c";
        run.line.KensaDt = FullWidthSigns(it.value);
        run.line.Tani = it.unit;
        run.line.Comment = it.flag;
        run.WriteItem();
    }
    run.HandOver();
    if (!run.Report().handedOver.empty())
        run.ClosingLine(); // an empty file deleted has said so itself
}

} // namespace qz::parsers::glucose
