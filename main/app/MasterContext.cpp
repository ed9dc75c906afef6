#include "main/app/MasterContext.h"

#include "main/foundation/TablesAccess.h"
#include "main/mainwindow/DataFolder.h"
#include "main/mainwindow/MainWindow.h"
#include "main/settings/SlotRules.h"

#include <QCoreApplication>

namespace qz::app {

qz::masters::MasterContext MasterContextOf(qz::mainwindow::MainWindow& window)
{
    qz::masters::MasterContext ctx;
    ctx.tables = window.tablesAccess();
    ctx.settings = &window.settings();
    ctx.db = &window.database();
    ctx.dataFolder = window.dataFolder();
    ctx.shareFolder = qz::mainwindow::ShareFolder(QCoreApplication::applicationDirPath().toStdString());
    ctx.parent = &window;
    ctx.msgTitle = qz::settings::ProgramTitle(window.settings());
    return ctx;
}

} // namespace qz::app
