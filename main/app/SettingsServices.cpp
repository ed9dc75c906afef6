#include "main/app/SettingsServices.h"

#include "main/app/MasterContext.h"
#include "main/mainwindow/MainWindow.h"
#include "main/settings/FormConvert.h"
#include "main/settings/FormOption.h"

namespace qz::app {

void InstallSettingsServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window)
{
    // General settings form (FormOption).
    services.generalSettingsForm = [&window](qz::Settings& settings) {
        qz::settings::FormOptionEnv env;
        env.db = &window->database();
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
}

} // namespace qz::app
