// ARKRAY HA-8180/8380 and AH-8280 glycohaemoglobin analysers (0980, 1120, 2010): ASTM records in
// the frames of one reception, one result file per sample with the rack position as field 26.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/glucose/GlucoseCommon.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

#include <algorithm>

namespace qz::parsers::glucose {

namespace {

const char* const kModels[] = {"HA-8180", "HA-8181", "HA-8182", "HA-8380", "AH-8280", "AH-8290", "AH-8181"};

const char* const kTests[] = {"HbA1c",     "IFCC",       "HbF",        "GLU",        "PeakHbA1ab", "PeakHbF",
                              "Peak#C",    "PeakHbA1c",  "PeakA0",     "TimeBottom", "TimeBase",   "TimeBefore",
                              "TimeAfter", "TimeGain",   "AreaTotal",  "NGSP"};

struct Item {
    std::string name, value, unit, ymd, hm, sample, position;
    int order = 0; // its sample (SampleMarks)
};

} // namespace

void HA8180Edit(ParseRun& run)
{
    // The files go over once the whole reception is read: every closing line names the patient
    // and entry key the last line left.
    run.NameClosingLinesAtEnd();
    run.Defaults();
    run.line.KensaYmd.clear();
    std::vector<Item> items;
    std::string sample = "0", position, ymd, hm;
    bool sampleSeen = false;
    SampleMarks marks;
    bool orderRefused = false; // the results that follow hang on a refused order record
    // A result under a patient record without an order of its own would take the sample ID of the
    // order before it, another patient's: it is refused with what hangs on it. A command-line
    // patient names every item of the reception, so nothing of another sample is taken then.
    RefusedRecords refused;
    HeldSince held;
    AstmAssembler frames(run);
    const auto& entries = run.Input().records;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        run.RawSaveWithRunStamp(entries[k], static_cast<int>(k));
        AstmRecord r;
        if (entries[k].find('|') == std::string::npos || !frames.Feed(entries[k], r))
            continue;
        if (refused.Takes(r))
            continue;
        if (r.type == 'H') {
            const std::string model = Left(r.Field(5), 7);
            if (std::find(std::begin(kModels), std::end(kModels), model) == std::end(kModels)) {
                run.Defaults();
                run.OpenResultFile();
                run.WriteErrorLine("検査機器エラー。str=" + Trim(model));
                run.HandOver();
                return;
            }
        } else if (r.type == 'O') {
            std::vector<std::string> c = Components(RemoveAll(r.Field(3), "-"), '^');
            if (c.size() < 2) {
                // Without a position the order record is not the analyser's: it is refused with
                // the results that follow it; the samples around it go over.
                run.Refused("オーダーレコード異常 -- " + r.Field(3));
                orderRefused = true;
                continue;
            }
            orderRefused = false;
            marks.Order();
            held.Ordered();
            sample = IsNumber(Trim(c[0])) ? ShortestNumber(Trim(c[0])) : c[0];
            sampleSeen = true;
            position = c[1];
        } else if (r.type == 'P' || r.type == 'L') {
            if (r.type == 'P') {
                marks.Patient();
                held.Patient();
            }
            orderRefused = false;
        } else if (r.type == 'R') {
            if (orderRefused)
                continue;
            const bool givesItem = Left(RemoveAll(RemoveAll(r.Field(3), "^"), "Value"), 7) != "ADCount";
            if (refused.RefuseIfItWouldTake(run, r, sampleSeen && held.OrderedBefore() && !run.CommandLinePatientApplies(),
                                            givesItem, "オーダーレコードのない結果レコード"))
                continue;
            if (r.Field(2) == "1") {
                const std::string when = Trim(r.Field(12));
                ymd = Left(when, 8);
                hm = Mid(when, 9, 4) + "00";
            }
            const std::string name = RemoveAll(RemoveAll(r.Field(3), "^"), "Value");
            if (Left(name, 7) == "ADCount")
                continue;
            items.push_back({name, r.Field(4), r.Field(5), ymd, hm, sampleSeen ? sample : "0", position,
                             marks.Number()});
        }
    }

    run.OpenResultFile();
    for (const Item& it : items) {
        run.SetPatientIdAsCut(it.sample);
        run.Sample(std::to_string(it.order));
        run.line.KensaYmd = it.ymd;
        run.line.KensaHm = it.hm;
        run.line.KentaiNo = "000000";
        const std::string code = chemistry::CodeFromList(it.name, kTests, run.Code(), 10);
        run.line.KensaCd = code;
        run.line.KensaName = it.name;
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(it.value));
        run.line.Tani = it.unit;
        SetRackPosition(run.line, it.position);
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::glucose
