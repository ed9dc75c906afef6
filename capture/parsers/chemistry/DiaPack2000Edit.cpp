// Nippon Chemiphar DiaPack2000 (2000): ASTM records in the block files of a reception, each
// allergen written as its value and its class; files split by patient, date and time.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include <cstdio>

namespace qz::parsers::chemistry {

namespace {

// Allergen n (from 1) has the code 2000000 + 10 n, its class 2000000 + 10 n + 5.
const struct {
    const char *code, *name;
} kAllergens[] = {
    {"Z001", "標準専用液"}, {"Z101", "TOTAL-IgE"}, {"T002", "ﾊﾝﾉｷ"}, {"T003", "ｼﾗｶﾝﾊﾞ"}, {"T017", "ｽｷﾞ"},
    {"T024", "ﾋﾉｷ"}, {"D001", "ﾔｹﾋｮｳﾋﾀﾞﾆ"}, {"D002", "ｺﾅﾋｮｳﾋﾀﾞﾆ"}, {"I006", "ｺﾞｷﾌﾞﾘ"}, {"I007", "ﾕｽﾘｶ"},
    {"I071", "ﾔﾌﾞｶ"}, {"W001", "ﾌﾞﾀｸｻ"}, {"W006", "ﾖﾓｷﾞ"}, {"W007", "ﾌﾗﾝｽｷﾞｸ"}, {"W008", "ﾀﾝﾎﾟﾎﾟ"},
    {"W012", "ｱｷﾉｷﾘﾝｿｳ"}, {"H001", "ﾊｳｽﾀﾞｽﾄ1"}, {"H002", "ﾊｳｽﾀﾞｽﾄ2"}, {"E001", "ﾈｺ皮屑"}, {"E002", "ｲﾇ上皮"},
    {"E005", "ｲﾇ皮屑"}, {"E084", "ﾊﾑｽﾀｰ上皮"}, {"E088", "ﾏｳｽ"}, {"G001", "ﾊﾙｶﾞﾔ"}, {"G002", "ｷﾞｮｳｷｼﾊﾞ"},
    {"G003", "ｶﾓｶﾞﾔ"}, {"G006", "ｵｵｱﾜｶﾞｴﾘ"}, {"G007", "ｱｼ"}, {"M001", "ﾍﾟﾆｼﾘｳﾑ"}, {"M002", "ｸﾗﾄﾞｽﾎﾟﾘｳﾑ"},
    {"M003", "ｱｽﾍﾟﾙｷﾞﾙｽ"}, {"M005", "ｶﾝｼﾞﾀﾞ"}, {"M006", "ｱﾙﾃﾙﾅﾘｱ"}, {"C074", "ｾﾞﾗﾁﾝ"}, {"K082", "ﾗﾃｯｸｽ"},
    {"P004", "ｱﾆｻｷｽ"}, {"F001", "ﾗﾝﾊﾟｸ"}, {"F002", "ﾐﾙｸ"}, {"F004", "ｺﾑｷﾞ"}, {"F008", "ﾄｳﾓﾛｺｼ"},
    {"F009", "ｺﾒ"}, {"F010", "ｺﾞﾏ"}, {"F011", "ｿﾊﾞ"}, {"F013", "ﾋﾟｰﾅｯﾂ"}, {"F014", "ﾀﾞｲｽﾞ"},
    {"F020", "ｱｰﾓﾝﾄﾞ"}, {"F024", "ｴﾋﾞ"}, {"F026", "豚肉"}, {"F040", "ﾏｸﾞﾛ"}, {"F075", "ﾗﾝｵｳ"},
    {"F233", "ｵﾎﾞﾑｺｲﾄﾞ"}, {"GX05", "ｲﾈ科ﾏﾙﾁ"}, {"WX05", "雑草ﾏﾙﾁ"}, {"FX05", "食物ﾏﾙﾁ"}, {"FX06", "穀物ﾏﾙﾁ"},
    {"EX02", "動物上皮ﾏﾙﾁ"}, {"F023", "ｶﾆ"}, {"F076", "α-ﾗｸﾄｱﾙﾌﾞﾐﾝ"}, {"F077", "β-ﾗｸﾄｸﾞﾛﾌﾞﾘﾝ"}
};

const FlagRow kFlags[] = {{"L", "", "タイムコース異常"},
                          {"B", "", "ブランク値の上限値以上"},
                          {"b", "", "ブランク値の下限未満"},
                          {"N", "", "検体液量不足"}};

constexpr const char* kClass = "(判定)";

struct Item {
    std::string code, value, unit, comment, patient, ymd, hm, sample;
    bool isClass;
    int order;
};

} // namespace

void DiaPack2000Edit(ParseRun& run)
{
    // The files go over once the whole reception is read: every closing line names the patient
    // and entry key the last line left.
    run.NameClosingLinesAtEnd();
    run.Defaults();
    // Results before any patient record have no patient ID.
    std::string patient, sample = "000000", ymd, hm;
    SampleMarks marks;
    bool newPatient = false; // a patient record came and none of its results brought a date yet
    std::vector<Item> items;
    for (const Block& block : JoinContinuedRecords(run, ReadBlocks(run, 0, run.Input().blockCount, "txt"))) {
        for (const std::string& text : block.lines) {
            const AstmRecord r = LineRecord(text);
            if (r.type == 'P') {
                const std::vector<std::string> c = Components(Trim(r.Field(3)), '^');
                run.line.KanjyaId = c.size() >= 2 && !Trim(c[0]).empty() ? Trim(c[0]) : "0";
                run.ApplyCommandLinePatient();
                patient = run.line.KanjyaId;
                marks.Patient();
                // The reception's date holds for this patient's results too, unless one of them
                // brings its own.
                newPatient = true;
            } else if (r.type == 'O') {
                const std::vector<std::string> c = Components(r.Field(3), '^');
                sample = c.size() >= 3 ? SampleNo6(c[2]) : "000000";
                marks.Order();
            } else if (r.type == 'R') {
                if (r.Count() < 4) {
                    // Too short to hold a value or a class: it gives no item, so it is kept.
                    run.KeepUnread(text);
                    continue;
                }
                const std::vector<std::string> test = Components(r.Field(3), '^');
                const std::string code = test.size() >= 4 ? Trim(test[3]) : std::string();
                if (r.Count() >= 13 && (ymd.empty() || newPatient)) {
                    ymd = Left(r.Field(13), 8);
                    hm = Mid(r.Field(13), 9, 6);
                    newPatient = false;
                }
                std::string comment;
                for (const FlagRow& f : kFlags)
                    if (r.Count() >= 7 && Trim(r.Field(7)) == f.sent)
                        comment = f.comment;
                items.push_back({code, Trim(r.Field(4)), Trim(r.Field(5)), comment, patient, ymd, hm, sample, false, marks.Number()});
                if (r.Count() >= 6)
                    items.push_back({code, r.Field(6), {}, {}, patient, ymd, hm, sample, true, marks.Number()});
            }
        }
    }
    if (items.empty())
        return;
    run.OpenResultFile();
    const Item* before = nullptr;
    for (const Item& it : items) {
        // Each patient, date and time begins a file of its own, also one whose values are all
        // empty: that file goes as the empty file it is, and is said so.
        if (before && (it.patient != before->patient || it.ymd != before->ymd || it.hm != before->hm))
            run.OpenResultFile();
        before = &it;
        run.Sample(std::to_string(it.order));
        const std::string sent = it.code + (it.isClass ? kClass : "");
        run.line.KensaName = sent;
        run.line.KensaCd = sent;
        for (std::size_t n = 0; n < std::size(kAllergens); ++n) {
            if (Upper(it.code) == Upper(kAllergens[n].code)) {
                char code[16];
                std::snprintf(code, sizeof code, "%zu", 2000000 + 10 * (n + 1) + (it.isClass ? 5 : 0));
                run.line.KensaCd = code;
                run.line.KensaName = std::string(kAllergens[n].name) + (it.isClass ? kClass : "");
                break;
            }
        }
        run.line.Tani = it.unit;
        run.line.Comment = it.comment;
        run.line.KanjyaId = Trim(it.patient);
        run.line.KensaYmd = it.ymd;
        run.line.KensaHm = it.hm;
        run.line.KentaiNo = it.sample;
        const std::string value = Trim(it.value);
        if (value.empty())
            continue;
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
