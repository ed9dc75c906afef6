#include "main/app/SettingsServices.h"

#include "main/app/MasterContext.h"
#include "main/foundation/SystemQueries.h"
#include "main/mainwindow/DataFolder.h"
#include "main/mainwindow/MainWindow.h"
#include "main/masters/MasterForms.h"
#include "main/settings/FormConvert.h"
#include "main/settings/FormKihon.h"
#include "main/settings/FormOption.h"
#include "main/settings/OutputForm.h"

#include <memory>

namespace qz::app {
namespace {

using qz::detail::MsgIcon;

// The forms' message boxes go through the main window's (a test's fake prompter answers them).
class WindowPrompter : public qz::detail::Prompter {
public:
    explicit WindowPrompter(qz::mainwindow::Prompter& p) : p_(p) {}
    void Message(const std::string& text, const std::string& title, MsgIcon icon) override
    {
        if (icon == MsgIcon::Information) p_.titledInfo(Q(text), Q(title));
        else p_.titledError(Q(text), Q(title));
    }
    bool Confirm(const std::string& text, const std::string& title) override
    {
        return p_.titledOkCancel(Q(text), Q(title));
    }
private:
    static QString Q(const std::string& s) { return QString::fromStdString(s); }
    qz::mainwindow::Prompter& p_;
};

} // namespace

void InstallSettingsServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window,
                             qz::detail::Prompter* prompter)
{
    // General settings form (FormOption).
    // The linked product's place comes from the patient services, installed before these.
    services.generalSettingsForm = [&window, linkedPlace = services.linkedPlace](qz::Settings& settings) {
        qz::settings::FormOptionEnv env;
        env.db = &window->database();
        if (linkedPlace) {
            const std::array<std::string, 4> place = linkedPlace();
            env.linked = {place[0], place[1], place[2], place[3]};
        }
        // Its "項目編集" buttons: the manual-entry items and the glucose items.
        env.entryEditor = [&window] { qz::masters::FormEntryEdit(MasterContextOf(*window)); };
        env.gluEditor = [&window] { qz::masters::FormGluEdit(MasterContextOf(*window)); };
        qz::settings::FormOption form(settings, std::move(env), window);
        return form.exec() == QDialog::Accepted;
    };
    // Data-conversion form (FormConvert).
    services.convertForm = [&window](const std::function<int(const std::string&)>& send) {
        qz::settings::FormConvert form(window->settings(), window->database(), send, nullptr, window);
        form.exec();
    };
    // Output-target settings windows (設定 > 出力設定).
    using namespace qz::settings;
    for (const OutputFormRow& row : OutputForms()) services.outputSettingsItems.emplace_back(row.name, row.menuText);
    services.outputSettingsForm = [&window](const std::string& name) {
        const OutputFormRow* row = FindOutputForm(name);
        if (!row || !window) return;
        WindowPrompter prompter(window->prompter());
        FormEnv env;
        env.prompter = &prompter;
        FormOpeners openers;
        openers["FormOrderToshiba"] = [&window](QWidget* parent) {
            qz::masters::MasterContext ctx = MasterContextOf(*window);
            ctx.parent = parent;
            qz::masters::FormOrderToshiba(ctx);
        };
        OutputForm form(*row, window->settings(), std::move(env), openers, window);
        form.exec();
    };
    // Instrument-slot form (FormKihon).
    services.slotSettingsForm = [&window, prompter] {
        qz::mainwindow::MainWindow& w = *window;
        const std::filesystem::path share = qz::mainwindow::ShareFolder(w.binFolder());
        qz::settings::KihonContext ctx;
        ctx.db = &w.database();
        ctx.manualFolder = share / "PDF";
        ctx.soundFolder = share / "wav";
        ctx.serialPorts = qz::SerialPortList();
        ctx.itemTable = [&w](const std::string& code) { qz::masters::FormItemTable(MasterContextOf(w), code); };
        WindowPrompter boxes(w.prompter());
        qz::settings::FormKihon form(w.settings(), std::move(ctx), {prompter ? prompter : &boxes, {}}, &w);
        form.exec();
        return form.saved();
    };
}

} // namespace qz::app
