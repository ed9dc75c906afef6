#include "main/app/MasterServices.h"

#include "main/app/MasterContext.h"
#include "base/foundation/LogWriter.h"
#include "base/foundation/Settings.h"
#include "main/mainwindow/DataFolder.h"
#include "main/mainwindow/MainWindow.h"
#include "main/masterviews/MasterViews.h"
#include "main/settings/SlotRules.h"

namespace qz::app {

namespace {

using qz::mainwindow::MainWindow;

qz::masterviews::ViewContext Views(MainWindow& w)
{
    qz::masterviews::ViewContext ctx;
    ctx.db = &w.database();
    ctx.settings = &w.settings();
    ctx.pdfFolder = qz::mainwindow::ShareFolder(w.binFolder()) / "PDF";
    ctx.parent = &w;
    ctx.msgTitle = qz::settings::ProgramTitle(w.settings());
    ctx.endProgram = [&w] { w.endAtOnce(1); };
    ctx.log = [&w](const std::string& line) { qz::LogWriter(w.dataFolder()).LogWrite("0", line); };
    return ctx;
}

} // namespace

void InstallMasterServices(qz::mainwindow::MainServices& services, MainWindow* const& window)
{
    services.kijyunForm = [&window] { qz::masters::FormKijyun(MasterContextOf(*window)); };
    services.henkanForm = [&window] { qz::masters::FormHenkan(MasterContextOf(*window)); };
    services.meisyoForm = [&window] { return qz::masterviews::ShowMeisyo(Views(*window)); };
    services.instrumentList = [&window] { qz::masterviews::ShowKikiData(Views(*window)); };
    services.patientList = [&window] { qz::masterviews::ShowKanjyaView(Views(*window)); };
    services.orderList = [&window] { qz::masterviews::ShowOrderView(Views(*window)); };
}

} // namespace qz::app
