// The haematology analysers of code 1190 (Sysmex XS-800i, XS-500i, XS-1000) over the bidirectional
// link: the blood count and, when the slot's OutIP asks for them, the IP messages, with the items
// of Ostrel's parser of the same analyser. A transmission whose last result or query record is a
// query gives no file: its keys go back to the receive loop.
#include "capture2/parsers/Capture2Parsers.h"
#include "capture2/parsers/Ostrel2Astm.h"

#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/hematology/XS800iItems.h"
#include "base/foundation/Text.h"

namespace qz::capture2 {
namespace {

using qz::parsers::AstmRecord;
using qz::parsers::ParseRun;

struct Row {
    std::string testId, value, unit, flag, dateTime;
    std::string kanjyaId, kentaiNo;
    int sample = 0;
    std::string record; // as received, for a row that gives no line
};

// The patient ID of an O record's instrument specimen field: its third component without the
// separators the analyser's code page leaves in it, and without the single B or M marker behind
// a number.
std::string SpecimenPatient(const std::string& field)
{
    std::string id = Component(qz::Trim(field), 2);
    for (const char* drop : {"^", "・", "\xEF\xA3\xB0", "\xEF\xBF\xBD"})
        id = qz::ReplaceAll(id, drop, "");
    id = qz::Trim(id);
    if (id.size() > 1 && (id.back() == 'B' || id.back() == 'M') &&
        qz::parsers::IsDigits(std::string_view(id).substr(0, id.size() - 1)))
        id.pop_back();
    return id;
}

} // namespace

void XS800iHostEdit(ParseRun& run)
{
    run.Defaults();
    std::vector<Row> rows;
    bool query = false;
    int sample = 0;
    std::string kanjyaId = "0", kentaiNo = "000000";
    for (const AstmRecord& rec : ReadTransmission(run)) {
        switch (rec.type) {
        case 'P':
            // A patient record starts the next sample: nothing of the one before reaches it.
            ++sample;
            kanjyaId = "0";
            kentaiNo = "000000";
            break;
        case 'O':
            if (rec.Count() <= 4) {
                kanjyaId = "0";
                break;
            }
            kentaiNo = qz::parsers::SampleNo6(Component(qz::Trim(rec.Field(4)), 0));
            if (kanjyaId == "0" || kanjyaId.empty()) {
                run.line.KanjyaId = SpecimenPatient(rec.Field(4));
                run.ApplyCommandLinePatient();
                kanjyaId = run.line.KanjyaId;
            }
            break;
        case 'R': {
            std::string testId;
            const std::vector<std::string> parts = qz::Split(rec.Field(3), '^');
            for (std::size_t i = 0; i < parts.size() && i < 5; ++i)
                testId += parts[i];
            rows.push_back({qz::Trim(testId), qz::Trim(rec.Field(4)), qz::Trim(rec.Field(5)),
                            qz::Trim(rec.Field(7)), qz::Trim(rec.Field(13)), kanjyaId, kentaiNo, sample,
                            qz::parsers::RecordText(rec)});
            query = false;
            break;
        }
        case 'Q': {
            query = true;
            OrderQuery& q = run.Report().query;
            const std::string& range = rec.Field(3);
            q.keys[0] = qz::Trim(Component(range, 2));
            q.keys[1] = Component(range, 2);
            q.keys[2] = Component(range, 0);
            q.keys[3] = Component(range, 1);
            break;
        }
        default:
            break;
        }
    }
    run.Report().query.asked = query;
    if (query)
        return; // the loop answers from the order database; no file, no log line
    const bool messages = !(run.Ctx().settings.outIP == "0" || run.Ctx().settings.outIP.empty());
    run.OpenResultFile();
    // Each sample of a transmission goes over in a result file of its own, as the main program files
    // a result file under its first line's patient and sample.
    int dated = -1;
    for (const Row& row : rows) {
        if (row.sample != dated) {
            // The first result of each sample dates all of that sample's lines.
            dated = row.sample;
            const qz::parsers::Columns dt(row.dateTime);
            run.line.KensaYmd = dt.Mid(1, 8);
            run.line.KensaHm = dt.Mid(9, 6);
        }
        qz::parsers::hematology::XsItem item;
        if (!qz::parsers::hematology::FindXsItem(row.testId, messages, item)) {
            // A row naming no test is no item the slot leaves out: it is kept.
            if (row.testId.empty())
                run.KeepUnread(row.record);
            continue;
        }
        run.Sample(std::to_string(row.sample));
        run.line.KanjyaId = row.kanjyaId;
        run.line.KentaiNo = row.kentaiNo;
        run.line.KensaCd = item.code;
        run.line.KensaName = item.name;
        run.line.IjyoFlg.clear();
        run.line.Comment.clear();
        if (item.message) {
            run.line.Tani.clear();
            run.line.KensaDt = row.testId;
        } else {
            run.line.Tani = row.unit;
            qz::parsers::hematology::XsFlag(row.flag, run.line.IjyoFlg, run.line.Comment);
            run.line.KensaDt = qz::parsers::FullWidthSigns(qz::parsers::FormatKeepDecimals(row.value));
        }
        run.WriteItem();
    }
    run.HandOver(qz::parsers::EmptyFile::Delete);
}

} // namespace qz::capture2
