// HORIBA Yumizen H630 CRP over TCP (2450): the block files of one message, one row per R record,
// only patient samples (processing ID "P") written; each row carries the time of its own result,
// and each patient's rows go over in a result file of their own.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"

namespace qz::capture3 {

using namespace qz::parsers;

namespace {

// Item codes 2450010 upward in steps of 10, in this order; names compared exactly.
const char* const kItems[] = {"WBC",   "RBC",   "HGB",   "HCT",  "MCV",  "MCH",  "MCHC", "RDW-SD", "RDW-CV", "PLT",
                              "MPV",   "PCT",   "PDW",   "P-LCR", "P-LCC", "LYM%", "MON%", "NEU%",  "EOS%",   "BAS%",
                              "ALY%",  "LIC%",  "LYM#",  "MON#", "NEU#", "EOS#", "BAS#", "ALY#",  "LIC#",   "CRP"};

const chemistry::FlagRow kAbnormal[] = {
    {"L", "L", ""}, {"H", "H", ""}, {"LL", "L", ""}, {"HH", "H", ""}, {">", "H", "絶対上限超過"}};

struct Text {
    const char* sent;
    const char* text;
};
const Text kInstrumentFlags[] = {{"X", "無効な結果"},      {"N", "拒否フラグ"},
                                 {"W", "不審フラグ"},      {"e", "CRP試薬切れ(E)"},
                                 {"f", "CRP計数取得失敗(F)"}, {"x", "CRP試薬の使用期限切れ(X)"},
                                 {"c", "CRP試薬未更新(C)"}};

struct Row {
    std::string name, value, unit, patient, ymd, hm, flag, comment;
    Range range;
    std::string processing, instrumentFlag;
    int order = 0; // its sample (SampleMarks)
};

// Whether a result gives a line: only of patient samples (processing ID "P"), "-----" only as an
// invalid result (instrument flag "X"), and never "0" (or these zero forms), which the analyser
// sends for what it did not measure.
bool GivesLine(const std::string& processing, const std::string& name, const std::string& value,
               const std::string& instrumentFlag)
{
    if (processing != "P")
        return false;
    if (value == "-----")
        return instrumentFlag == "X";
    return !(value.empty() || value == "0" || (name == "WBC" && value == "0.0") ||
             (name == "RBC" && value == "0.00") || (name == "HGB" && value == "0.0"));
}

// A record line has its first "|" within its first nine characters.
bool IsRecordLine(const std::string& line)
{
    const std::size_t bar = line.find('|');
    return bar != std::string::npos && Len(line.substr(0, bar)) < 9;
}

} // namespace

void YumizenH630Edit(ParseRun& run)
{
    run.Defaults();
    std::string processing, patient, ymd, hm;
    SampleMarks marks;
    std::vector<Row> rows;
    // A record cut before a field that is read is refused with what hangs on it (a header its whole
    // message, a patient its orders and results): nothing of it goes over with no processing ID or
    // under the patient before it.
    RefusedRecords refused;
    for (int n = 0; n < run.Input().blockCount; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        run.RawSaveFile(file, n, "txt");
        for (const std::string& line : ReadBlockLines(file, run)) {
            if (!IsRecordLine(line))
                continue;
            const NetRecord r = AstmFields(line);
            auto field = [&](std::size_t k) { return Trim(r.Field(k)); };
            if (refused.Takes(r.type))
                continue;
            if (r.type == 'H' && r.Count() < 12) {
                refused.Refuse(run, r.type, "ヘッダーレコード不足 -- " + line);
            } else if (r.type == 'P' && r.Count() < 4) {
                refused.Refuse(run, r.type, "患者レコード不足 -- " + line);
            } else if (r.type == 'H') {
                processing = field(12);
            } else if (r.type == 'P') {
                patient = Trim(RemoveAll(field(4), "-"));
                marks.Patient();
            } else if (r.type == 'R' && (r.Count() < 8 || (r.Count() < 13 && (ymd.empty() || hm.empty())))) {
                // Cut before a field that is read (its date and time too while none is known yet).
                refused.Refuse(run, r.type, "結果レコード不足 -- " + line);
            } else if (r.type == 'R') {
                // Without a time of its own a result keeps the date and time of the message held.
                const std::string when = field(13);
                if (!when.empty()) {
                    ymd = Left(when, 8);
                    hm = Right(when, 6);
                }
                Row row{RemoveAll(field(3), "^"), field(4), field(5), patient, ymd, hm, {}, {},
                        SplitRange(field(6)), processing, field(8), marks.Number()};
                for (const chemistry::FlagRow& f : kAbnormal)
                    if (field(7) == f.sent) {
                        row.flag = f.flag;
                        row.comment = f.comment;
                    }
                for (const Text& t : kInstrumentFlags)
                    if (row.instrumentFlag == t.sent)
                        row.comment = t.text;
                rows.push_back(std::move(row));
            }
        }
    }
    run.OpenResultFile();
    for (Row& row : rows) {
        if (!GivesLine(row.processing, row.name, row.value, row.instrumentFlag))
            continue;
        if (row.value == "-----")
            row.value = "OVER";
        run.SetPatientId(row.patient);
        run.Sample(std::to_string(row.order));
        run.line.KensaYmd = row.ymd;
        run.line.KensaHm = row.hm;
        run.line.KensaName = row.name;
        run.line.Tani = ReplaceAll(row.unit, "&S&", "^");
        run.line.IjyoFlg = row.flag;
        run.line.Comment = row.comment;
        run.line.KijyunFrom = row.range.from;
        run.line.KijyunTo = row.range.to;
        run.line.KensaCd = chemistry::CodeFromList(row.name, kItems, "2450", 10);
        run.line.KentaiNo = "000000";
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.value));
        run.WriteItem();
    }
    run.HandOver(EmptyFile::Delete);
    run.ClosingLine();
}

} // namespace qz::capture3
