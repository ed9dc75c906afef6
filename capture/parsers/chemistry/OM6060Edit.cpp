// ARKRAY OM-6060 osmometer (2730): ASTM records one per frame, every sample's lines with its own
// patient and sample number, in a result file of its own.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

const char* const kTests[] = {"Osm", "R.STD", "Ratio"};

struct Item {
    std::string test, ymd, hm, patient, value, unit, flags, sample;
};

} // namespace

void OM6060Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.SetPatientId(""); // a result before any order: "0" or the command line's patient
    std::string patient = run.line.KanjyaId, sample, test, when;
    std::vector<Item> items;
    AstmAssembler frames(run);
    // An order record of fewer than 4 fields is refused with its results, a result record of fewer
    // than 7 alone: each with its raw copy, a log line and an error file of its own.
    RefusedRecords refused;
    const auto& entries = run.Input().records;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        run.RawSaveWithRunStamp(entries[k], static_cast<int>(k));
        AstmRecord r;
        // Every entry goes to the joiner, those without a field too: the rest of a record cut at
        // ETB may hold none, and an EOT ends a record whose rest never came.
        if (entries[k].empty() || !frames.Feed(entries[k], r) || refused.Takes(r))
            continue;
        if ((r.type == 'O' && r.Count() < 4) || (r.type == 'R' && r.Count() < 7)) {
            refused.Refuse(run, r, std::string(r.type == 'O' ? "オーダ" : "結果") + "レコードの項目数不正(" +
                                       std::to_string(r.Count()) + "項目)");
            continue;
        }
        if (r.type == 'O') {
            const std::string id = Trim(r.Field(3));
            run.SetPatientId(Components(id, '^').front());
            patient = run.line.KanjyaId;
            sample = r.Field(4);
        } else if (r.type == 'R') {
            // Without a date of its own a result takes the one remembered from the result before it.
            if (!r.Field(12).empty())
                when = Left(r.Field(12), 12);
            const std::vector<std::string> c = Components(r.Field(3), '^');
            if (c.size() >= 4)
                test = Trim(c[3]);
            items.push_back({test, Left(when, 8), Mid(when, 9, 4) + "00", patient, Trim(r.Field(4)),
                             Trim(r.Field(5)), Trim(r.Field(7)), sample});
        }
    }
    run.OpenResultFile();
    for (const Item& it : items) {
        run.line.KensaName = it.test;
        run.line.KensaCd = CodeOrUpper(it.test, kTests, run.Code());
        run.line.KensaYmd = it.ymd;
        run.line.KensaHm = it.hm;
        run.line.KanjyaId = it.patient;
        run.line.KentaiNo = it.sample.empty() ? std::string() : SampleNo6(it.sample);
        run.Sample(run.line.KanjyaId + '\n' + run.line.KentaiNo);
        run.line.Comment = it.flags;
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(it.value));
        run.line.Tani = it.unit;
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
