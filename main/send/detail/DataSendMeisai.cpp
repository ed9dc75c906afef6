/*
 * Sends chosen result items of one record to the targets that take single items.
 * DataSendMeisaiReport reads the record's header and runs checks that each end the send with their
 * own code, so their order decides which code a record with several faults gets. The item codes
 * then become a filter, which goes to each writer switched on in the settings, all sharing one
 * context and one report.
 */
#include "main/send/detail/DataSendMeisai.h"

#include <algorithm>

#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/ResultRows.h"
#include "main/send/link/LinkWriters.h"
#include "main/send/values/SendTables.h"
#include "main/send/values/VbText.h"

namespace qz::send {

ItemFilter TickedItems(std::vector<std::string> codes)
{
    // The filter owns its list of codes, so it outlives the caller's; an empty list lets no item
    // through.
    return [codes = std::move(codes)](const ResultItem& item) {
        return std::find(codes.begin(), codes.end(), item.code) != codes.end();
    };
}

// These three share the full send's writers and differ from it by the filter and the name passed
// along.
SendResultCode YuyamaEditMeisai(SendContext& ctx, const ItemFilter& ticked)
{
    return YuyamaEdit(ctx, ticked, "YuyamaEditMeisai");
}
SendResultCode YuyamaEditMeisai2(SendContext& ctx, const ItemFilter& ticked)
{
    return YuyamaEdit2(ctx, ticked, "YuyamaEditMeisai2");
}
SendResultCode YuyamaEditMeisai3(SendContext& ctx, const ItemFilter& ticked)
{
    return YuyamaEdit3(ctx, ticked, "YuyamaEditMeisai3");
}

SendReport DataSendMeisaiReport(SendEnvironment& env, std::string_view keyNo, const std::vector<std::string>& itemCodes)
{
    SendReport report;
    // The send's own context: its instrument is the record's code as stored, whatever another
    // send of the program is doing.
    SendContext ctx{env, std::string(keyNo), {}, {}, {}, "1"};
    const SettingsView& s = env.settings;

    auto header = ReadHeader(env.db, keyNo);
    if (!header) { report.result = code::NoHeaderDispatch; return report; }
    if (!header->kikiCd) { report.result = code::NoInstrument; return report; }
    ctx.kikiCd = *header->kikiCd;
    // The no-output list comes before the patient checks here.
    if (OutDataCheck(env.tables, "1", ctx.kikiCd)) { report.result = code::OnNoOutputList; return report; }

    const std::string id = qz::Trim(header->kanjyaId);
    if (id.empty()) { report.result = code::NoPatientId; return report; }
    if (qz::IsNumeric(id)) {
        std::string plain = PlainNumber(id);
        // A numeric id is refused when its value is 0, and also when ToNumber cannot read it.
        if (plain == "0" || ToNumber(id).value_or(0) == 0) { report.result = code::PatientIdZero; return report; }
        ctx.patientIdText = plain;
    }
    ctx.dateText = qz::Trim(header->kensaYmd);
    if (ctx.dateText.empty()) { report.result = code::NoExamDate; return report; }

    // Without a prompt the record is sent again unasked; a refusal returns before a writer has
    // run.
    if (s.Get("User", "ReSend") == "1" && header->status == "30") {
        bool ok = !env.prompt ||
                  env.prompt->ConfirmResend("送信済ですが再度送信しますか。患者ID= " + ctx.patientIdText, "確認");
        if (!ok) return report;
    }

    const ItemFilter ticked = TickedItems(itemCodes);
    auto run = [&](const char* name, SendResultCode (*writer)(SendContext&, const ItemFilter&)) {
        RunSendWriter(ctx, name, [&](SendContext& c) { return writer(c, ticked); }, report);
    };
    if (s.Get("QZ_Base", "Output") == "1") run("QZ_BASEEDITMeisai", QZ_BASEEDITMeisai);
    if (s.Get("YUYAMA", "Output") == "1") {
        const std::string format = s.Get("YUYAMA", "Format");
        // An empty Format counts as "0"; a value such as "3" runs no YUYAMA writer and leaves the
        // report unchanged.
        if (format.empty() || format == "0") run("YuyamaEditMeisai", YuyamaEditMeisai);
        else if (format == "1") run("YuyamaEditMeisai2", YuyamaEditMeisai2);
        else if (format == "2") run("YuyamaEditMeisai3", YuyamaEditMeisai3);
    }
    // With no target that takes single items the send is 0 and no file: the detail send stores
    // no status, so nothing is marked as sent.
    return report;
}

SendResultCode DataSendMeisai(SendEnvironment& env, std::string_view keyNo, const std::vector<std::string>& itemCodes)
{
    return DataSendMeisaiReport(env, keyNo, itemCodes).result;
}

} // namespace qz::send
