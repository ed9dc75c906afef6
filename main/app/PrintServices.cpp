#include "main/app/PrintServices.h"

#include "base/foundation/LogWriter.h"
#include "main/mainwindow/MainWindow.h"
#include "main/reports/BiochemistryReport.h"
#include "main/reports/OfficePrinter.h"
#include "main/reports/ReportQueue.h"
#include "main/reports/ResultReports.h"
#include "main/reports/SheetPrinter.h"
#include "main/reports/TestReport.h"
#include "main/send/values/SendTables.h"

#include <QDate>

#include <memory>

namespace fs = std::filesystem;

namespace qz::app {
namespace {

using qz::mainwindow::MainServices;

struct PrintState {
    qz::mainwindow::MainWindow* const* window = nullptr;
    std::string current;   // the current printer: the last one a sheet or the dialog chose
    std::unique_ptr<qz::reports::OfficePrinter> office;
    std::unique_ptr<qz::LogWriter> log;
    qz::reports::ReportQueue queue;   // last member: its worker ends before the rest goes

    qz::mainwindow::MainWindow& w() { return **window; }

    qz::reports::ResultSources sources()
    {
        qz::reports::ResultSources src;
        src.db = &w().database();
        src.kijyun = &w().sendTables().kijyun;
        src.femaleForUnknown = w().settings().Get("User", "KijyunInit") == "1";
        src.printMode = w().settings().Get("User", "PrintMode");
        return src;
    }

    qz::reports::ReportContext context(const std::string& printer)
    {
        const fs::path data = w().dataFolder();
        if (!office) {
            qz::reports::OfficeSettings s;
            s.workFolder = data / "ReportWork";
            office = std::make_unique<qz::reports::OfficePrinter>(s);
            log = std::make_unique<qz::LogWriter>(data);
        }
        return ReportContextOf(data, printer, office.get(), log.get());
    }

    // The table is gathered here on the window's thread and its database; filling and printing
    // the workbook runs on the report queue.
    void print(qz::reports::ReportTable table, const std::string& printer,
               qz::reports::ReportResult (*writer)(const qz::reports::ReportContext&, const qz::reports::ReportTable&),
               const MainServices::ReportDone& done)
    {
        if (table.empty()) {
            done({});
            return;
        }
        qz::reports::ReportContext ctx = context(printer);
        queue.post([ctx, table = std::move(table), writer] { return writer(ctx, table); }, *window,
                   [done](const qz::reports::ReportResult& r) {
                       done(r.ok ? MainServices::ReportFailure{}
                                 : MainServices::ReportFailure{r.message, r.title, r.information});
                   });
    }
};

} // namespace

qz::reports::ReportContext ReportContextOf(const fs::path& data, const std::string& printer,
                                           qz::reports::WorkbookOutput* output, qz::LogWriter* log)
{
    qz::reports::ReportContext ctx;
    ctx.templateFolder = data / "XLS";
    ctx.output = output;
    ctx.printer = printer;
    ctx.workFolder = data / "ReportWork";
    ctx.log = log;
    ctx.today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
    return ctx;
}

void InstallPrintServices(MainServices& services, qz::mainwindow::MainWindow* const& window)
{
    auto state = std::make_shared<PrintState>();
    state->window = &window;

    services.printRecord = [state](const std::string& keyNo, const std::string& printKind) -> std::string {
        if (!*state->window) return {};
        qz::mainwindow::MainWindow& w = state->w();
        return qz::reports::KensaPrint({w.database(), w.settings(), state->current}, keyNo, printKind);
    };
    services.printSheet = [state](const std::string& keyNo, std::string& printer) -> std::string {
        if (!*state->window) return {};
        qz::mainwindow::MainWindow& w = state->w();
        std::string status = qz::reports::KensaPrint2({w.database(), w.settings(), printer}, keyNo);
        state->current = printer;
        return status;
    };
    services.periodReport = [state](const std::string& from, const std::string& to, const std::vector<std::string>& ids,
                                    const std::string& printer, const MainServices::ReportDone& done) {
        if (!*state->window) return;
        state->print(qz::reports::GatherPeriodReport(state->sources(), from, to, ids), printer,
                     &qz::reports::SeikaReportPrint, done);
    };
    services.trendReport = [state](const std::string& from, const std::string& to,
                                   const std::vector<std::pair<std::string, std::string>>& rows,
                                   const std::string& printer, const MainServices::ReportDone& done) {
        if (!*state->window) return;
        state->print(qz::reports::GatherTestReport(state->sources(), from, to, rows), printer,
                     &qz::reports::KensaReportPrint, done);
    };
}

} // namespace qz::app
