#include "main/app/HealthCheckServices.h"

#include "main/healthcheck/FormEnv.h"
#include "main/healthcheck/FormKenshin9080.h"
#include "main/mainwindow/MainWindow.h"

#include <QDate>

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

FormEnv EnvFor(MainWindow& w, const std::function<void(const std::string&, const std::string&)>& labo)
{
    FormEnv env;
    env.db = &w.database();
    env.settings = &w.settings();
    env.dataFolder = w.dataFolder();
    env.kikiName = KenshinKikiName(w.settings());
    env.today = [] { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString(); };
    env.laboRequest = labo;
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
    services.healthCheckForm = [&window, labo = services.laboRequest](const std::string& code, const std::string& keyNo) {
        if (!window)
            return false;
        for (const FormRow& row : kForms)
            if (row.code == code)
                return row.show(EnvFor(*window, labo), keyNo, window);
        return false;
    };
}

} // namespace qz::app
