// Tosoh HLC-723GX (1580) and HLC-723G11 (1690, 1695) glycohaemoglobin analysers: fixed-column
// result lines, each sample in a result file of its own with its rack position as field 26.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/glucose/GlucoseCommon.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

namespace qz::parsers::glucose {

namespace {

// Every result line of the reception's block files 0 to count - 1 (the last one holds the end of
// transmission), each in a file of its own. A line naming another instrument ends its block file.
template <class Take>
void EachResultLine(ParseRun& run, Take take)
{
    for (const chemistry::Block& block : chemistry::ReadBlocks(run, 0, run.Input().blockCount - 1, "txt")) {
        for (const std::string& text : block.lines) {
            if (CharLen(text) < 10)
                continue;
            const Columns c(text);
            run.Defaults();
            run.OpenResultFile();
            if (c.Mid(2, 7) != "HLC-723") {
                run.WriteErrorLine("検査機器不明　-" + c.Mid(2, 7));
                break;
            }
            take(c);
        }
    }
    run.HandOver();
}

void WriteHbA1c(ParseRun& run, const char* code, const std::string& value, const std::string& position)
{
    run.line.KensaDt = FullWidthSigns(BeginItem(run, {code, "HbA1c", "%"}, value));
    SetRackPosition(run.line, position);
    run.WriteItem();
}

} // namespace

void HLC723GXEdit(ParseRun& run)
{
    const capture::LocalTime today = run.Ctx().Now();
    EachResultLine(run, [&](const Columns& c) {
        run.line.KensaHm.clear();
        run.line.KensaYmd = YmdOfMonthDay(today, Trim(c.Mid(18, 4)));
        run.line.KentaiNo = Trim(c.Mid(22, 4));
        run.SetPatientId(c.Mid(161, 20));
        WriteHbA1c(run, "1580010", Trim(c.Mid(122, 6)), Trim(c.Mid(166, 2)));
    });
}

void HLC723G11Edit(ParseRun& run)
{
    EachResultLine(run, [&](const Columns& c) {
        run.line.KensaYmd = c.Mid(18, 8);
        run.line.KensaHm = c.Mid(26, 4) + "00";
        run.line.KentaiNo = Trim(c.Mid(40, 4));
        run.SetPatientId(c.Mid(212, 20));
        WriteHbA1c(run, "1690010", Trim(c.Mid(134, 6)), c.Mid(34, 2));
    });
}

void HLC723G11RPEdit(ParseRun& run)
{
    auto fresh = [&] {
        run.Defaults();
        run.line.KensaYmd.clear();
        run.SetPatientId(""); // the command line's patient also for a sample without its "01" record
    };
    fresh();
    run.OpenResultFile();
    std::string position, operatorName;
    bool written = false;
    // A sample's values are cleared when the next entry comes, so that the last file's closing line
    // still names its sample's patient.
    bool sampleDone = false;
    const auto& entries = run.Input().records;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (sampleDone) {
            fresh();
            position.clear();
            operatorName.clear();
            sampleDone = false;
        }
        run.RawSaveWithRunStamp(entries[k], static_cast<int>(k));
        const Columns c(entries[k]);
        const std::string type = Trim(c.Mid(2, 2));
        if (type == "01") {
            run.line.KensaYmd = c.Mid(61, 8);
            run.line.KensaHm = c.Mid(69, 4) + "00";
            run.SetPatientId(c.Mid(25, 20));
            position = c.Mid(49, 2);
            operatorName = Trim(c.Mid(51, 10));
        } else if (type == "02") {
            run.line.KentaiNo = Trim(c.Mid(16, 4));
        } else if (type == "03") {
            // Every sample of the reception, each in its own file.
            if (written)
                run.OpenResultFile();
            written = true;
            WriteHbA1c(run, "1690010", Trim(c.Mid(107, 6)), position);
            if (!operatorName.empty()) {
                BeginItem(run, {"1690000", "測定者", ""}, {});
                run.line.KensaDt = FullWidthSigns(operatorName);
                run.WriteItem();
            }
            sampleDone = true;
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::glucose
