/*
 * Opens the form that belongs to an instrument code and prints the sheets asked for from it.
 * healthCheckForm finds the code's row in kForms, builds a FormEnv from the main window and hands
 * it to the row's show function. The print callbacks in that FormEnv lead to one shared
 * SheetPrinting, which reads the record at once and queues the rest; early failures go back to the
 * form as a message and title, later ones appear in the main window's boxes. Lab-value requests
 * take a separate worker. The window is looked up at each call, and opening a form or sending a
 * request does nothing while it is null.
 */
#include "main/app/HealthCheckServices.h"

#include "main/app/PrintServices.h"
#include "main/healthcheck/FormEnv.h"
#include "main/healthcheck/FormKenshin9050.h"
#include "main/healthcheck/FormKenshin9060.h"
#include "main/healthcheck/FormKenshin9080.h"
#include "main/healthcheck/HandOverSettings.h"
#include "main/jdome/JdomeLabo.h"
#include "main/jdome/form/FormJdome.h"
#include "base/foundation/Dates.h"
#include "base/foundation/LogWriter.h"
#include "main/mainwindow/MainWindow.h"
#include "main/reports/Kenshin9060Print.h"
#include "main/reports/Kenshin9080Print.h"
#include "main/settings/SlotRules.h"
#include "main/reports/OfficePrinter.h"
#include "main/reports/ReportQueue.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

#include <string_view>

namespace qz::app {
namespace {

using qz::healthcheck::FormEnv;
using qz::mainwindow::MainWindow;

// Name of the instrument slot set up with a health-check code (the name its item lines carry).
std::string KenshinKikiName(const qz::Settings& settings)
{
    // The lowest slot with a matching code decides: with 9060 in MC2 and 9080 in MC5 the name of
    // MC2 is used for both forms. The name is empty when no slot matches.
    for (int n = 1; n <= 10; ++n) {
        const std::string section = "MC" + std::to_string(n);
        const std::string code = settings.Get(section, "Mcd");
        // The same four codes as in kForms, but a list of its own: a new form needs its code in
        // both places.
        if (code == "9050" || code == "9060" || code == "9080" || code == "2380")
            return settings.Get(section, "Name");
    }
    return {};
}

// The health-check sheets: the record is read on the window's thread and its database, the
// workbook is filled and printed on the report queue; a failure is shown when the job has ended.
struct SheetPrinting {
    // Made at the first print and then kept. Queued jobs hold plain pointers to both objects, so
    // they must not be replaced while the queue is working.
    std::unique_ptr<qz::reports::OfficePrinter> office;
    std::unique_ptr<qz::LogWriter> log;
    qz::reports::ReportQueue queue;   // last member: its worker ends before the rest goes

    qz::reports::ReportContext context(MainWindow& w, const std::string& printer)
    {
        const std::filesystem::path data = w.dataFolder();
        // The work folder and the log folder stay those of the first print, whereas the data
        // folder in the context is read anew for each job.
        if (!office) {
            office = std::make_unique<qz::reports::OfficePrinter>(qz::reports::OfficeSettings{.workFolder = data / "ReportWork"});
            log = std::make_unique<qz::LogWriter>(data);
        }
        return ReportContextOf(data, printer, office.get(), log.get());
    }
    void post(MainWindow& w, std::function<qz::reports::ReportResult()> job)
    {
        // Success is silent. The callback holds a reference to the main window, which must
        // therefore still exist when a job reports back.
        queue.post(std::move(job), &w, [&w](const qz::reports::ReportResult& r) {
            if (r.ok) return;
            if (r.information) w.prompter().titledInfo(QString::fromStdString(r.message), QString::fromStdString(r.title));
            else w.prompter().titledError(QString::fromStdString(r.message), QString::fromStdString(r.title));
        });
    }
    // The record of `keyNo` as a sheet reads it; a failure as (message, title).
    static std::optional<qz::reports::KenshinSheetTable> read(MainWindow& w, const std::string& keyNo,
                                                              qz::reports::KenshinForm form, const char* title,
                                                              std::pair<std::string, std::string>& failure)
    {
        std::optional<qz::reports::KenshinSheetTable> table;
        try {
            // A database exception becomes a message under the sheet's own title and a missing
            // record a fixed text under another; in both cases the result is nullopt and nothing
            // is queued.
            table = qz::reports::ReadKenshinSheet(w.database(), keyNo, form);
        } catch (const std::exception& e) {
            failure = {e.what(), title};
            return std::nullopt;
        }
        if (!table)
            failure = {qz::reports::kKenshinNoRecordText, "確認"};
        return table;
    }

    // An empty pair means that the job was queued, not that the sheet was printed; what fails
    // afterwards is reported by post.
    std::pair<std::string, std::string> print9080(MainWindow& w, const std::string& keyNo, const std::string& printer,
                                                  int sheet)
    {
        std::pair<std::string, std::string> failure;
        auto table = read(w, keyNo, qz::reports::KenshinForm::F9080, qz::reports::kKenshin9080Title, failure);
        if (!table)
            return failure;
        // Preview choice, time stamp and picture folder are fetched here so that the job carries
        // plain values and does not reach into the main window from the worker.
        const qz::reports::Kenshin9080Job job{sheet, qz::reports::Kenshin9080Preview(w.settings()), qz::NowStamp(),
                                              w.dataFolder() / "gazou"};
        // The context is built before the job is queued, and the table is moved into the job,
        // which then depends on no local of this method.
        post(w, [ctx = context(w, printer), table = std::move(*table), job] {
            return qz::reports::KenshinSheetPrint9080(ctx, table, job);
        });
        return {};
    }

    // Takes the same path as print9080, but the job needs neither a sheet number nor the preview
    // choice.
    std::pair<std::string, std::string> print9060(MainWindow& w, const std::string& keyNo, const std::string& printer)
    {
        std::pair<std::string, std::string> failure;
        auto table = read(w, keyNo, qz::reports::KenshinForm::F9060, qz::reports::kKenshin9060Title, failure);
        if (!table)
            return failure;
        post(w, [ctx = context(w, printer), table = std::move(*table)] {
            return qz::reports::KenshinSheetJob9060(ctx, table);
        });
        return {};
    }
};

// The main window's message boxes for the forms that show theirs through it (tests answer them on
// the main window's prompter).
class WindowPrompter : public qz::detail::Prompter {
public:
    // Keeps a reference to the caller's pointer, so it can be made before the window exists; a
    // message may be shown only once the pointer is set.
    explicit WindowPrompter(MainWindow* const& window) : window_(window) {}
    void Message(const std::string& text, const std::string& title, qz::detail::MsgIcon icon) override
    {
        const QString t = QString::fromStdString(text), caption = QString::fromStdString(title);
        // Every icon other than Information ends up in the error box.
        if (icon == qz::detail::MsgIcon::Information)
            window_->prompter().titledInfo(t, caption);
        else
            window_->prompter().titledError(t, caption);
    }
    bool Confirm(const std::string& text, const std::string& title) override
    {
        return window_->prompter().titledOkCancel(QString::fromStdString(text), QString::fromStdString(title));
    }

private:
    MainWindow* const& window_;
};

// Built afresh for each opening, so name, title and data folder follow the current settings.
// Database and settings are borrowed from the main window and must not be used after it is gone.
FormEnv EnvFor(MainWindow& w, const std::shared_ptr<SheetPrinting>& sheets, qz::detail::Prompter* prompter)
{
    FormEnv env;
    env.db = &w.database();
    env.settings = &w.settings();
    env.dataFolder = w.dataFolder();
    env.kikiName = KenshinKikiName(w.settings());
    env.msgTitle = qz::settings::ProgramTitle(w.settings());
    // A function rather than a value, so a form left open past midnight gets the new day. The text
    // is eight digits: year, month, day.
    env.today = [] { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString(); };
    env.laboRequest = w.services().laboRequest;
    env.choosePrinter = [&w](std::string& printer) { return w.prompter().choosePrinter(printer); };
    // Holding `sheets` by shared_ptr keeps the printer, log and queue alive for as long as a form
    // can still ask for a sheet.
    env.printSheet9080 = [&w, sheets](const std::string& keyNo, const std::string& printer, int sheet) {
        return sheets->print9080(w, keyNo, printer, sheet);
    };
    env.printSheet = [&w, sheets](const std::string& keyNo, const std::string& printer) {
        return sheets->print9060(w, keyNo, printer);
    };
    env.prompter = prompter;
    return env;
}

struct FormRow {
    std::string_view code;
    // One signature for all the forms, which lets the table hold them side by side and the caller
    // stay unaware of the form class.
    bool (*show)(const FormEnv&, const std::string& keyNo, QWidget* parent);
    bool windowBoxes = false;   // messages through the main window's boxes (else the form's own)
};

// One row per instrument code.
constexpr FormRow kForms[] = {
    {"9080", qz::healthcheck::ShowForm<qz::healthcheck::FormKenshin9080>},
    {"9060", qz::healthcheck::ShowForm<qz::healthcheck::FormKenshin9060>, true},
    {"9050", qz::healthcheck::ShowForm<qz::healthcheck::FormKenshin9050>, true},
    {"2380", qz::healthcheck::ShowForm<qz::jdome::FormJdome>, true},
};

} // namespace

void InstallHealthCheckServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window)
{
    // One object for all forms, so their sheets pass through the same queue and the same
    // OfficePrinter.
    auto sheets = std::make_shared<SheetPrinting>();
    auto prompter = std::make_shared<WindowPrompter>(window);
    // Looks in the same table as healthCheckForm, so a code accepted here also has a form to open.
    // It needs no window.
    services.hasHealthCheckForm = [](const std::string& code) {
        for (const FormRow& row : kForms)
            if (row.code == code) return true;
        return false;
    };
    // The lab-value request of the health-check and registry forms goes to the linked product's local
    // page off the window's thread; the forms wait for the file the page writes, not for the page.
    auto labo = std::make_shared<qz::jdome::LaboCgiWorker>(std::chrono::seconds(10));
    // The server is read from the settings at each request, so a change takes effect without
    // installing again.
    services.laboRequest = [&window, labo](const std::string& id, const std::string& date) {
        if (window)
            labo->post(qz::healthcheck::HandOverSettingsOf(window->settings()).localServer, id, date);
    };
    // False can mean that there is no window yet, that the code is unknown or that the form's own
    // show function said so.
    services.healthCheckForm = [&window, sheets, prompter](const std::string& code, const std::string& keyNo) {
        if (!window)
            return false;
        for (const FormRow& row : kForms)
            if (row.code == code)
                return row.show(EnvFor(*window, sheets, row.windowBoxes ? prompter.get() : nullptr), keyNo, window);
        return false;
    };
}

} // namespace qz::app
