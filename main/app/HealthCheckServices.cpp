#include "main/app/HealthCheckServices.h"

#include "main/healthcheck/FormEnv.h"
#include "main/healthcheck/FormKenshin9080.h"
#include "main/foundation/Dates.h"
#include "main/foundation/LogWriter.h"
#include "main/mainwindow/MainWindow.h"
#include "main/reports/Kenshin9080Print.h"
#include "main/reports/OfficePrinter.h"
#include "main/reports/ReportQueue.h"

#include <QDate>

#include <memory>

#include <string_view>

namespace qz::app {
namespace {

using qz::healthcheck::FormEnv;
using qz::mainwindow::MainWindow;

// Name of the instrument slot set up with a health-check code (the name its item lines carry).
std::string KenshinKikiName(const qz::Settings& settings)
{
    for (int n = 1; n <= 10; ++n) {
        const std::string section = "MC" + std::to_string(n);
        const std::string code = settings.Get(section, "Mcd");
        if (code == "9050" || code == "9060" || code == "9080" || code == "2380")
            return settings.Get(section, "Name");
    }
    return {};
}

// The health-check sheets: the record is read on the window's thread and its database, the
// workbook is filled and printed on the report queue; a failure is shown when the job has ended.
struct SheetPrinting {
    std::unique_ptr<qz::reports::OfficePrinter> office;
    std::unique_ptr<qz::LogWriter> log;
    qz::reports::ReportQueue queue;   // last member: its worker ends before the rest goes

    std::pair<std::string, std::string> print9080(MainWindow& w, const std::string& keyNo, const std::string& printer,
                                                  int sheet)
    {
        const std::filesystem::path data = w.dataFolder();
        std::optional<qz::reports::KenshinSheetTable> table;
        try {
            table = qz::reports::ReadKenshinSheet(w.database(), keyNo, qz::reports::KenshinForm::F9080);
        } catch (const std::exception& e) {
            return {e.what(), qz::reports::kKenshin9080Title};
        }
        if (!table)
            return {qz::reports::kKenshinNoRecordText, "確認"};
        if (!office) {
            office = std::make_unique<qz::reports::OfficePrinter>(qz::reports::OfficeSettings{.workFolder = data / "ReportWork"});
            log = std::make_unique<qz::LogWriter>(data);
        }
        qz::reports::ReportContext ctx;
        ctx.templateFolder = data / "XLS";
        ctx.output = office.get();
        ctx.printer = printer;
        ctx.workFolder = data / "ReportWork";
        ctx.log = log.get();
        ctx.today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
        const qz::reports::Kenshin9080Job job{sheet, qz::reports::Kenshin9080Preview(w.settings()), qz::NowStamp(),
                                              data / "gazou"};
        queue.post([ctx, table = std::move(*table), job] { return qz::reports::KenshinSheetPrint9080(ctx, table, job); },
                   &w, [&w](const qz::reports::ReportResult& r) {
                       if (!r.ok)
                           w.prompter().titledError(QString::fromStdString(r.message), QString::fromStdString(r.title));
                   });
        return {};
    }
};

FormEnv EnvFor(MainWindow& w, const std::function<void(const std::string&, const std::string&)>& labo,
               const std::shared_ptr<SheetPrinting>& sheets)
{
    FormEnv env;
    env.db = &w.database();
    env.settings = &w.settings();
    env.dataFolder = w.dataFolder();
    env.kikiName = KenshinKikiName(w.settings());
    env.today = [] { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString(); };
    env.laboRequest = labo;
    env.choosePrinter = [&w](std::string& printer) { return w.prompter().choosePrinter(printer); };
    env.printSheet9080 = [&w, sheets](const std::string& keyNo, const std::string& printer, int sheet) {
        return sheets->print9080(w, keyNo, printer, sheet);
    };
    return env;
}

struct FormRow {
    std::string_view code;
    bool (*show)(const FormEnv&, const std::string& keyNo, QWidget* parent);
};

// One row per instrument code.
constexpr FormRow kForms[] = {
    {"9080", qz::healthcheck::ShowForm<qz::healthcheck::FormKenshin9080>},
};

} // namespace

void InstallHealthCheckServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window)
{
    auto sheets = std::make_shared<SheetPrinting>();
    services.healthCheckForm = [&window, labo = services.laboRequest, sheets](const std::string& code, const std::string& keyNo) {
        if (!window)
            return false;
        for (const FormRow& row : kForms)
            if (row.code == code)
                return row.show(EnvFor(*window, labo, sheets), keyNo, window);
        return false;
    };
}

} // namespace qz::app
