/*
 * Turns a command and a result key into a call of one window hook. OpenResult handles the three
 * commands with a fixed window first and leaves double-click and detail to ChooseWindow. The
 * returned bool comes from the hook; false also stands for a window that was not opened.
 */
#include "main/mainwindow/lists/ResultOpen.h"

namespace qz::lists {

bool IsEntryFormCode(std::string_view kikiCd)
{
    return kikiCd == "9050" || kikiCd == "9060" || kikiCd == "9080" || kikiCd == "2380";
}

ResultWindow ChooseWindow(std::string_view kikiCd, std::string_view viewDisp)
{
    // Entry-form codes come first: "9050" with viewDisp "2" still gives HealthCheck.
    if (IsEntryFormCode(kikiCd)) return ResultWindow::HealthCheck;
    if (viewDisp == "2") return ResultWindow::SameDay;
    if (viewDisp == "3") return ResultWindow::TimeSeries;
    return ResultWindow::Detail;
}

namespace {

template <typename Hook, typename... Args>
bool Call(const Hook& hook, Args&&... args)
{
    // Calling an empty std::function would throw, so a hook that is not set counts as "nothing
    // stored".
    return hook ? hook(std::forward<Args>(args)...) : false;
}

} // namespace

bool OpenResult(qz::sql::Database& db, const ResultWindowHooks& hooks, OpenCommand command, const std::string& keyNo,
                std::string kikiCd, std::string_view viewDisp)
{
    // A lambda, so that the head is read from the database only on the paths that pass it on.
    auto headOf = [&] { return qz::db::KensaHeadGet(db, keyNo); };
    if (command == OpenCommand::ManualEntry) {
        // The key goes straight to the window, so no earlier choice lingers for a later plain entry.
        auto head = headOf();
        if (head.kikiCd != "9998") return false;
        return Call(hooks.manualEntry, keyNo, head.kensaYmd);
    }
    if (command == OpenCommand::SameDay) return Call(hooks.sameDay, keyNo, headOf());
    if (command == OpenCommand::TimeSeries) return Call(hooks.timeSeries, keyNo, headOf());
    if (kikiCd.empty()) kikiCd = qz::db::KensaKikiCDGet(db, keyNo);
    // "1" matches neither display setting, so the detail command ends in Detail unless the code
    // has an entry form.
    ResultWindow w = ChooseWindow(kikiCd, command == OpenCommand::Detail ? std::string_view("1") : viewDisp);
    switch (w) {
    case ResultWindow::HealthCheck: return Call(hooks.healthCheck, kikiCd, keyNo);
    case ResultWindow::SameDay: return Call(hooks.sameDay, keyNo, headOf());
    case ResultWindow::TimeSeries: return Call(hooks.timeSeries, keyNo, headOf());
    case ResultWindow::Detail: break;
    }
    return Call(hooks.detail, keyNo);
}

} // namespace qz::lists
