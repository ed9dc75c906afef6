// A&D GA09 glucose analyser (2050): one record in the layout the slot's Protocol names: "0" fixed
// columns without date, "2" and "3" fixed columns with date and time, "1" comma-separated. Only
// samples whose number begins with "0" are patients' samples.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::rapidtest {

namespace {

using chemistry::FlagRow;

const FlagRow kFlags0[] = {{"H", "H", ""},
                           {"L", "L", ""},
                           {"OL", "", "測定値がリニアレンジ以上：測定不可"},
                           {"NS", "", "検体量不足"},
                           {"OR", "", "A/Dコンバータの上限以上：測定不可"},
                           {"ERR", "", "エラー発生：測定不可"}};
const FlagRow kFlags2[] = {{"----", "", "測定不可"}, {"OVER", "", "リニアレンジ以上"}};
const FlagRow kFlags3[] = {{"1", "L", ""},
                           {"2", "H", ""},
                           {"3", "", "エラー発生：測定不可"},
                           {"5", "", "測定値がリニアレンジ以上"},
                           {"6", "", "検体量不足：測定不可"},
                           {"8", "", "A/Dコンバータの上限以上：測定不可"}};
const FlagRow kFlags1[] = {{"1", "L", ""},
                           {"2", "H", ""},
                           {"3", "", "エラー発生：測定不可"},
                           {"4", "", "測定値がリニアレンジ以上"},
                           {"6", "", "検体量不足：測定不可"},
                           {"7", "", "A/Dコンバータの上限以上：測定不可"}};

struct Reading {
    std::string ymd, hm = "000000", sample, id, value, flag;
    bool dropped = false; // layout "3": a record marked "I" gives no result
    std::span<const FlagRow> flags;
};

Reading Read(ParseRun& run, const std::string& record, const std::string& protocol)
{
    const Columns c(record);
    Reading r;
    if (protocol == "1") {
        const urine::CsvFields f(record);
        r.ymd = "20" + Trim(RemoveAll(RemoveAll(f[4], "D"), "-"));
        r.hm = Trim(RemoveAll(RemoveAll(f[5], "T"), ":")) + "00";
        r.sample = RemoveAll(Trim(f[6]), "N");
        r.id = RemoveAll(Trim(f[10]), "B");
        const std::string result = Trim(f[12]);
        r.value = Trim(Left(result, 4));
        r.flag = Trim(Mid(result, 11, 1));
        r.flags = kFlags1;
    } else if (protocol == "2" || protocol == "3") {
        r.ymd = "20" + RemoveAll(Trim(c.Mid(3, 8)), "-");
        r.hm = RemoveAll(Trim(c.Mid(12, 5)), ":") + "00";
        r.id = Trim(c.Mid(18, 13));
        r.sample = Trim(c.Mid(35, 4));
        r.value = Trim(c.Mid(40, 4));
        if (IsNumber(r.value))
            r.value = ShortestNumber(r.value);
        r.flag = protocol == "2" ? r.value : Trim(c.At(39));
        r.flags = protocol == "2" ? std::span<const FlagRow>(kFlags2) : std::span<const FlagRow>(kFlags3);
        r.dropped = protocol == "3" && c.At(34) == "I";
    } else {
        r.ymd = run.Ctx().Now().Ymd();
        r.id = Trim(c.Mid(3, 18));
        r.sample = Trim(c.Mid(22, 4));
        r.value = Trim(c.Mid(27, 5));
        r.flag = Trim(c.Mid(35, 3));
        r.flags = kFlags0;
    }
    return r;
}

} // namespace

void GA09Edit(ParseRun& run)
{
    if (!urine::BeginRecord(run))
        return;
    const std::string& record = run.Record(0);
    const std::string protocol = run.Ctx().settings.protocol.empty() ? "2" : run.Ctx().settings.protocol;
    // A comma-separated record that ends before the fields it is read by is refused: kept raw, said
    // and answered by an error line, never read as a record without a value.
    if (protocol == "1") {
        if (const std::size_t fields = urine::CsvFields(record).Count(); fields < 13) {
            run.Malformed(record, "フィールド数が不足しています: " + std::to_string(fields));
            run.HandOver();
            return;
        }
    }
    const Reading r = Read(run, record, protocol);
    run.line.KensaYmd = r.ymd;
    run.line.KensaHm = r.hm;
    run.line.KentaiNo = SampleNo6(r.sample);
    // Control and calibration samples (a number not beginning with "0", or marked "I") are no
    // patients' results: nothing is written, and the empty file says so at hand-over, naming no
    // patient (the record is not read further).
    const bool patientSample = run.line.KentaiNo.rfind('0', 0) == 0 && !r.dropped;
    if (patientSample) {
        run.line.KanjyaId = CleanId(RemoveAll(r.id, "-"));
        if (run.CommandLinePatientApplies())
            run.line.KanjyaId = CleanId(run.Ctx().patientId);
    }
    if (patientSample && !r.value.empty()) {
        chemistry::FlagFromTable(run, r.flag, r.flags.data(), r.flags.size());
        urine::WriteStrip(run, "2050010", "血糖", "mg/dL", urine::QuantText(r.value));
    }
    run.HandOver();
}

} // namespace qz::parsers::rapidtest
