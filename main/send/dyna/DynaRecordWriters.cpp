// DYNA's own database: DynaEdit2 (health-check vitals, 9020), DynaEdit3 (height and weight scale,
// 1930) and DynaEdit4 (urine strip reader, 0120).
#include <filesystem>
#include <map>

#include "main/send/dyna/DynaDatabase.h"
#include "main/send/dyna/DynaWriters.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "base/foundation/Text.h"

namespace qz::send {

std::string DynaConnectionString(const SendContext& ctx)
{
    auto get = [&](const char* key) { return ctx.Setting("DYNA", key); };
    std::string s = get("DSN").empty() ? "Driver=" + OdbcValue(get("Driver")) + ";" : "DSN=" + OdbcValue(get("DSN")) + ";";
    // Access drivers name the file DBQ, the SQLite driver Database; each ignores the other.
    s += "DBQ=" + OdbcValue(get("MDB")) + ";Database=" + OdbcValue(get("MDB")) + ";";
    if (!get("UID").empty()) s += "UID=" + OdbcValue(get("UID")) + ";";
    if (!get("PWD").empty()) s += "PWD=" + OdbcValue(get("PWD")) + ";";
    return s;
}

namespace {

enum class DynaKind { Vitals, Scale, Urine };

SendResultCode DynaRecordWrite(SendContext& ctx, DynaKind kind, const char* name, const char* instrument)
{
    WriterFrame f(ctx, {name, "DYNA", 'D'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    // The visit is found by chart numbers built from the ID's number: an exponent would make another
    // number of it ("1E5" is not patient 1), so only a plain number counts here.
    if (!qz::IsNumeric(h.kanjyaId)) return code::PatientIdNotNumeric;
    if (auto c = f.LoadItems()) return c;
    std::error_code ec;
    std::string mdb = ctx.Setting("DYNA", "MDB");
    if (mdb.empty() || !std::filesystem::is_regular_file(mdb, ec)) return f.Fail(code::DynaMissing);
    OdbcConnection db;
    std::string error;
    if (!db.Open(DynaConnectionString(ctx), &error))
        return f.FailWith(code::DynaOpenError, SendResultText(code::DynaOpenError) + " " + error);
    auto visit = DynaJyusinGet(db, h.kanjyaId, h.kensaYmd);
    if (!visit) return f.Fail(code::DynaNoVisit);

    // Item code -> where its value goes; a later item of the same code wins.
    DynaVitals vit;
    DynaUrine uri;
    std::map<std::string, std::pair<std::string*, const char*>> map;
    if (kind == DynaKind::Vitals)
        map = {{"11", {&vit.height, ""}}, {"12", {&vit.weight, ""}}, {"13", {&vit.bmi, ""}},
               {"21", {&vit.systolic, ""}}, {"22", {&vit.diastolic, ""}}, {"23", {&vit.pulse, ""}}};
    else if (kind == DynaKind::Scale)
        map = {{"1930050", {&vit.height, ""}}, {"1930010", {&vit.weight, ""}}, {"1930060", {&vit.bmi, ""}}};
    else
        map = {{"0120150", {&uri.protein, "1"}}, {"0120040", {&uri.glucose, "1"}}, {"0120100", {&uri.blood, "1"}},
               {"0120120", {&uri.urobilinogen, "2"}}, {"0120110", {&uri.ph, "1"}}, {"0120140", {&uri.leukocytes, "1"}},
               {"0120080", {&uri.ketones, "1"}}};
    if (ctx.kikiCd == instrument) {
        for (const ResultItem& it : f.items()) {
            if (qz::Trim(it.code).empty()) continue;
            auto m = map.find(it.code);
            if (m == map.end()) continue;
            if (*m->second.second) {
                // The value so far is the result the mark is written into: a later row of the
                // code that is no mark of kind "2" leaves it as it was.
                TeiseiMarkDyna(m->second.second, it.value, *m->second.first);
            } else {
                *m->second.first = it.value;
            }
        }
    }
    const bool withTime = ctx.Setting("DYNA", "OutMode") == "1";
    if (kind == DynaKind::Urine) error = DynaKenyouSet(db, *visit, h.kensaYmd, uri);
    else error = DynaSyojyoSet(db, *visit, h.kensaYmd, h.kensaHm, vit, withTime, kind == DynaKind::Vitals,
                               kind == DynaKind::Vitals, ctx.env.showError, ctx.plan);
    // A row that could not be written is a failed send, not a silent success.
    if (!error.empty()) return f.FailWith(code::DynaOpenError, SendResultText(code::DynaOpenError) + " " + error);
    return code::Ok;
}

} // namespace

SendResultCode DynaEdit2(SendContext& ctx) { return DynaRecordWrite(ctx, DynaKind::Vitals, "DynaEdit2", "9020"); }
SendResultCode DynaEdit3(SendContext& ctx) { return DynaRecordWrite(ctx, DynaKind::Scale, "DynaEdit3", "1930"); }
SendResultCode DynaEdit4(SendContext& ctx) { return DynaRecordWrite(ctx, DynaKind::Urine, "DynaEdit4", "0120"); }

} // namespace qz::send
