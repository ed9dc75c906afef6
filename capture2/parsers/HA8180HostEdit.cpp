// The HbA1c analysers of code 0980 (Arkray ADAMS A1c HA-8180, -8181, -8182) over the bidirectional
// link: one 26-field result line per R record. A transmission that holds a query gives no file:
// its keys and the header's sender and time go back to the receive loop.
#include "capture2/parsers/Capture2Parsers.h"
#include "capture2/parsers/Ostrel2Astm.h"

#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/Text.h"

namespace qz::capture2 {
namespace {

using qz::parsers::AstmRecord;
using qz::parsers::ParseRun;

struct Item {
    const char* name;
    const char* number;
};

constexpr Item kItems[] = {
    {"HbA1c", "010"},      {"IFCC", "020"},      {"HbF", "030"},       {"GLU", "040"},
    {"PeakHbA1ab", "050"}, {"PeakHbF", "060"},   {"Peak#C", "070"},    {"PeakHbA1c", "080"},
    {"PeakA0", "090"},     {"TimeBottom", "100"}, {"TimeBase", "110"}, {"TimeBefore", "120"},
    {"TimeAfter", "130"},  {"TimeGain", "140"},  {"AreaTotal", "150"}, {"NGSP", "160"},
};

// What an order record sets for the results that follow it.
struct Sample {
    std::string kanjyaId = "0", kentaiNo = "000000", component;
    std::string ymd, hm;  // from the sample's result of sequence "1"
    bool dated = false;
};

struct Row {
    std::string name, value, unit;
    std::size_t sample;
    std::string record;  // as received, for a row that gives no line
};

} // namespace

void HA8180HostEdit(ParseRun& run)
{
    run.Defaults();
    std::vector<Sample> samples(1);
    std::vector<Row> rows;
    bool query = false;
    OrderQuery& q = run.Report().query;
    for (const AstmRecord& rec : ReadTransmission(run)) {
        switch (rec.type) {
        case 'H':
            if (rec.Count() >= 5)
                q.sender = rec.Field(5);
            if (rec.Count() >= 14)
                q.time = rec.Field(14);
            break;
        case 'O': {
            Sample s;
            const std::string specimen = qz::ReplaceAll(rec.Field(3), "-", "");
            run.SetPatientId(Component(specimen, 0));
            s.kanjyaId = run.line.KanjyaId;
            s.component = Component(specimen, 1);
            s.kentaiNo = qz::parsers::SampleNo6(qz::Trim(rec.Field(4)));
            samples.push_back(std::move(s));
            break;
        }
        case 'R': {
            const std::string name = qz::ReplaceAll(qz::ReplaceAll(rec.Field(3), "^", ""), "Value", "");
            if (name.rfind("ADCount", 0) == 0)
                break;
            Sample& s = samples.back();
            if (rec.Field(2) == "1" && rec.Count() >= 12) {
                const qz::parsers::Columns dt(qz::Trim(rec.Field(12)));
                s.ymd = dt.Mid(1, 8);
                s.hm = dt.Mid(9, 4) + "00";
                s.dated = true;
            }
            rows.push_back({name, rec.Field(4), rec.Field(5), samples.size() - 1, qz::parsers::RecordText(rec)});
            break;
        }
        case 'Q': {
            query = true;
            const std::string& range = rec.Field(3);
            q.keys[0] = qz::Trim(Component(range, 0));
            q.keys[3] = Component(range, 1);
            q.keys[2] = Component(range, 2);
            break;
        }
        default:
            break;
        }
    }
    q.asked = query;
    if (query)
        return; // the loop answers from the order database; no file, no log line
    // A sample without a result of sequence "1" is dated by the clock.
    const qz::capture::LocalTime now = run.Ctx().Now();
    run.OpenResultFile();
    // Each sample of a transmission goes over in a result file of its own, as the main program files
    // a result file under its first line's patient and sample.
    for (const Row& row : rows) {
        if (qz::Trim(row.name).empty()) {
            run.KeepUnread(row.record);
            continue;
        }
        const Sample& s = samples[row.sample];
        run.Sample(std::to_string(row.sample));
        run.line.KensaYmd = s.dated ? s.ymd : now.Ymd();
        run.line.KensaHm = s.dated ? s.hm : now.Stamp().substr(8);
        run.line.KanjyaId = s.kanjyaId;
        run.line.KentaiNo = s.kentaiNo;
        run.line.KensaCd = row.name;
        for (const Item& item : kItems) {
            if (row.name == item.name)
                run.line.KensaCd = run.Code() + item.number;
        }
        run.line.KensaName = row.name;
        run.line.KensaDt = qz::parsers::FullWidthSigns(qz::parsers::FormatKeepDecimals(row.value));
        run.line.Tani = row.unit;
        run.line.More.assign(6, std::string());
        run.line.More.push_back(s.component);
        run.WriteItem();
    }
    run.line.More.clear();
    run.HandOver(qz::parsers::EmptyFile::Delete);
}

} // namespace qz::capture2
