#include "main/mainwindow/ResultWindows.h"

#include "base/database/KensaHead.h"
#include "main/detail/FormDataEdit.h"
#include "main/detail/FormDataEdit2.h"
#include "main/detail/FormDataEdit3.h"
#include "base/foundation/Settings.h"
#include "main/settings/SlotRules.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace qz::mainwindow {

void OpenLocalPage(const std::string& pathAndQuery)
{
    // The path and query come encoded from the windows; the host is the product's server on this PC.
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("http://localhost") + QString::fromStdString(pathAndQuery), QUrl::StrictMode));
}

qz::lists::ResultWindowHooks ResultWindowHooksFor(qz::sql::Database& db, const qz::Settings& settings,
                                                  const std::vector<std::string>& gluCodes, QWidget* parent,
                                                  qz::detail::ItemSendFn send)
{
    // Settings are read when a window opens, so a changed setting counts from the next opening.
    auto detailSettings = [&settings, &gluCodes] {
        qz::detail::DetailSettings s = qz::detail::ReadDetailSettings(settings);
        s.msgTitle = qz::settings::ProgramTitle(settings);   // "J-DOME" in the registry's mode
        s.gluItems = gluCodes;
        return s;
    };
    qz::lists::ResultWindowHooks hooks;
    hooks.detail = [&db, detailSettings, send, parent](const std::string& keyNo) {
        qz::detail::FormDataEdit dlg(db, detailSettings(), keyNo, nullptr, send, &OpenLocalPage, parent);
        dlg.exec();
        return dlg.dataEdited();
    };
    hooks.sameDay = [&db, detailSettings, send, parent](const std::string&, const qz::db::HeadBrief& head) {
        qz::detail::FormDataEdit2 dlg(db, detailSettings(), head.kanjyaId, head.kensaYmd, nullptr, send,
                                      &OpenLocalPage, parent);
        dlg.exec();
        return dlg.dataEdited();
    };
    hooks.timeSeries = [&db, detailSettings, send, parent](const std::string&, const qz::db::HeadBrief& head) {
        qz::detail::FormDataEdit3 dlg(db, detailSettings(),
                                      qz::detail::SeriesChoice{head.kanjyaId, head.kensaYmd, head.kensaHm, head.kikiCd},
                                      nullptr, send, &OpenLocalPage, parent);
        dlg.exec();
        return false;   // the time-series view changes no record
    };
    hooks.error = [parent, &settings](const std::string& text) {
        QMessageBox::critical(parent, QString::fromStdString(qz::settings::ProgramTitle(settings)),
                              QString::fromStdString(text));
    };
    return hooks;
}

} // namespace qz::mainwindow
