#include "main/send/DataSend.h"

#include <optional>

#include "main/database/PendingSends.h"
#include "main/send/core/TargetPlan.h"
#include "main/send/core/WriterRegistry.h"
#include "main/send/frame/ResultRows.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/SendTables.h"
#include "main/send/values/VbText.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"

namespace qz::send {

namespace {

bool IsImageInstrument(std::string_view k)
{
    return k == "2675" || k == "2695" || k == "2725" || k == "2775" || k == "2925";
}

// Runs one writer by name. A writer this program does not have is logged and counts as not run.
// A writer that reports "not served" (15) for this instrument counts as not run either.
bool RunWriter(SendContext& ctx, const std::string& name, SendReport& report)
{
    const WriterRegistry& reg = ctx.env.writers ? *ctx.env.writers : BuiltInWriters();
    const WriterFn* fn = reg.Find(name);
    if (!fn) {
        LogLine(ctx.env, "送信先が組み込まれていません -- " + name + " ");
        return false;
    }
    // A record whose automatic send the program's end cut short is sent again at the next start,
    // and one whose send failed at a target is sent again by hand: a target that took it already
    // is not given it twice, and a target the end cut short inside finishes the file steps it had
    // planned instead of making them anew. The marks and plans only narrow that repeat; a
    // database that cannot keep them leaves the send as it was.
    std::optional<TargetPlan> plan;
    try {
        if (qz::db::TargetDelivered(ctx.env.db, ctx.keyNo, name)) {
            report.runs.push_back({name, code::Ok});
            return true;
        }
        if (qz::db::SendPending(ctx.env.db, ctx.keyNo)) plan.emplace(ctx.env.db, ctx.keyNo, name, ctx.env.stepSeam);
    } catch (const qz::sql::SqliteError&) {
    }
    const std::size_t before = report.runs.size();
    ctx.plan = plan ? &*plan : nullptr;
    const bool ran = RunSendWriter(ctx, name, *fn, report, reg.FailureCode(name));
    ctx.plan = nullptr;
    if (ran && report.runs.size() > before && report.runs.back().code == code::Ok) {
        try {
            qz::db::MarkTargetDelivered(ctx.env.db, ctx.keyNo, name);
        } catch (const qz::sql::SqliteError&) {
        }
        if (plan) ReachedSendStep(ctx.env.stepSeam, SendStep::Delivered, name);
    }
    return ran;
}

// Once every target has the record, the marks of the targets that took it go: a send of it made
// later (a record sent is sent again by hand) reaches every target again. A pending send's marks
// go with its pending mark, in the transaction that stores its status, so that a send cut short
// before that is made again at the next start to the targets that did not take it only.
void EveryTargetHasIt(SendEnvironment& env, std::string_view keyNo)
{
    try {
        // A database that never had the send's tables holds no marks to forget.
        if (!env.db.tableExists("T_SENDDELIVERED")) return;
        if (!qz::db::SendPending(env.db, keyNo)) qz::db::ForgetTargetsDelivered(env.db, keyNo);
    } catch (const qz::sql::SqliteError& e) {
        // The send is made all the same; the log says why its marks stay.
        LogLine(env, std::string(e.what()) + " -- " + std::string(keyNo) + " ");
    }
}

// A send in which no writer ran delivered nothing and must not be stored as sent.
SendReport& Finished(SendEnvironment& env, std::string_view keyNo, SendReport& report)
{
    if (report.runs.empty() && report.result == code::Ok) report.result = code::NothingSent;
    if (report.result == code::Ok) EveryTargetHasIt(env, keyNo);
    return report;
}

} // namespace

bool RunSendWriter(SendContext& ctx, const std::string& name, const std::function<SendResultCode(SendContext&)>& fn,
                   SendReport& report, SendResultCode failure)
{
    // Each writer works on its own copy of the send's values, so no writer can change the
    // instrument code or patient ID that the writers after it see.
    SendContext local = ctx;
    SendResultCode c = failure;
    try {
        c = fn(local);
    } catch (const std::exception& e) {
        // A writer must never take the caller down with it; its target counts as not delivered
        // with the code of a failed step of its own, and the log says why in the failure's own
        // words.
        LogLine(ctx.env, std::string(e.what()) + " -- " + name + " ");
    }
    if (c == code::NotServed) return false;
    report.runs.push_back({name, c});
    if (report.result == 0) report.result = c;
    return true;
}

SendReport DataSendReport(SendEnvironment& env, std::string_view keyNo, std::string_view sendMode)
{
    SendReport report;
    SendContext ctx{env, std::string(keyNo), {}, {}, {}, std::string(sendMode)};
    const SettingsView& s = env.settings;

    std::optional<ResultHeader> header;
    try {
        header = qz::db::KensaHeadRead(env.db, keyNo);
    } catch (const qz::sql::SqliteError&) {
        // A header that cannot be read has no instrument code to send by.
        report.result = code::NoInstrument;
        return report;
    }
    if (!header) { report.result = code::NoHeaderDispatch; return report; }
    // A blank instrument code is as missing as a NULL one: no writer could judge or name by it.
    if (!header->kikiCd || qz::Trim(*header->kikiCd).empty()) { report.result = code::NoInstrument; return report; }
    ctx.kikiCd = *header->kikiCd;
    const std::string previousStatus = header->status;

    const bool id0 = s.Get("User", "ID0") == "1";
    std::string id = qz::Trim(header->kanjyaId);
    if (id.empty()) {
        if (!id0) { report.result = code::NoPatientId; return report; }
    } else if (qz::IsNumeric(id)) {
        std::string plain = PlainNumber(id);
        if (plain == "0" || ToNumber(id).value_or(0) == 0) {
            if (!id0) { report.result = code::PatientIdZero; return report; }
        } else {
            ctx.patientIdText = plain;
        }
    }
    ctx.dateText = qz::Trim(header->kensaYmd);
    if (ctx.dateText.empty()) { report.result = code::NoExamDate; return report; }

    const bool linkOn = s.Get("QZ_Base", "Output") == "1";
    if (IsImageInstrument(ctx.kikiCd)) {
        if (linkOn) RunWriter(ctx, "QZ_BASEEDIT2675", report);
        return Finished(env, keyNo, report);
    }

    if (s.Get("User", "ReSend") == "1" && previousStatus == "30") {
        bool ok = !env.prompt ||
                  env.prompt->ConfirmResend("送信済ですが再度送信しますか。患者ID= " + ctx.patientIdText, "確認");
        // Declined: 0, and the record keeps "sent", which it already was.
        if (!ok) return report;
    }
    // A record stored as sent is one that every target took: sent again, it goes to every target.
    if (previousStatus == "30") EveryTargetHasIt(env, keyNo);

    if (linkOn) {
        if (!ctx.patientIdText.empty()) {
            RunWriter(ctx, "QZ_BASEEDIT", report);
        } else if (id0) {
            RunWriter(ctx, "QZ_BASEEDIT2", report);
            return Finished(env, keyNo, report);
        }
    }

    if (OutDataCheck(env.tables, "1", ctx.kikiCd)) {
        // The link file of the step above stays written; its failure, if any, is the first one.
        if (report.result == 0) report.result = code::OnNoOutputList;
        return report;
    }

    for (const TargetRow& row : TargetOrder()) {
        if (s.Get(row.section, "Output") != "1" && !(row.order == 9 && s.Get(row.section, "Output") == "2"))
            continue;
        std::string writer = row.choose(ctx);
        if (!writer.empty()) RunWriter(ctx, writer, report);
    }
    return Finished(env, keyNo, report);
}

SendResultCode DataSend(SendEnvironment& env, std::string_view keyNo, std::string_view sendMode)
{
    return DataSendReport(env, keyNo, sendMode).result;
}

} // namespace qz::send
