#include "main/app/PatientServices.h"

#include "base/foundation/LogWriter.h"
#include "base/foundation/Settings.h"
#include "main/mainwindow/MainWindow.h"
#include "main/patients/kinds/PatientImport.h"
#include "main/patients/linked/LinkedProduct.h"
#include "main/patients/linked/PatientLists.h"
#include "main/send/core/SendEnvironment.h"

#include <memory>

namespace qz::app {
namespace {

struct PatientState {
    qz::mainwindow::MainWindow* const* window = nullptr;
    qz::patients::LinkedProduct product;   // found once at start-up
    std::unique_ptr<qz::LogWriter> log;
    // Numbers the instruments' XML files for the program's life.
    qz::patients::InstrumentPatientFiles files{{}, [this](const std::string& m) { writeLog(m); }};
    // What the product's lists looked like at the previous run.
    std::shared_ptr<qz::patients::ListMemory> lists = std::make_shared<qz::patients::ListMemory>();
    bool registerWaiting = false;
    // The patient files of other systems; keeps, per set, what each file looked like last tick.
    std::unique_ptr<qz::patients::PatientImport> import;

    qz::mainwindow::MainWindow& w() { return **window; }

    void writeLog(const std::string& m)
    {
        if (!*window) return;
        if (!log) log = std::make_unique<qz::LogWriter>(w().dataFolder());
        log->setFolder(w().dataFolder());
        log->LogWrite("0", m);
    }

    qz::patients::ListSetup listSetup()
    {
        const qz::Settings& s = w().settings();
        qz::patients::ListSetup out;
        out.productData = product.dataFolder;
        out.localFolder = w().dataFolder();
        out.animal = s.Get("User", "Animal") == "1";
        out.ready = qz::ReadyFiles::Sound();
        out.seconds = [this] { return w().seconds(); };
        for (int n = 1; n <= 10; ++n) {
            const std::string sec = "MC" + std::to_string(n);
            out.instruments.push_back({s.Get(sec, "Mcd"), s.Get(sec, "InData"), s.Get(sec, "OrderPathRosyu")});
        }
        out.log = [this](const std::string& m) { writeLog(m); };
        out.memory = lists;
        return out;
    }

    // The register; one seen still changing is read again at the next poll of the short lists.
    void readRegister()
    {
        registerWaiting = qz::patients::NameCsvRead(w().database(), listSetup()).waiting;
    }

    void readPatients(const std::string& kind, const std::string& set)
    {
        const qz::patients::PatientSetKeys* keys = qz::patients::SetKeys(set);
        if (!keys) return;
        if (!import) {
            qz::patients::PatientImportEnv env;
            env.results = [this]() -> qz::sql::Database& { return w().database(); };
            env.log = [this](const std::string& m) { writeLog(m); };
            env.dataFolder = w().dataFolder();
            env.quarantine = w().dataFolder() / "Quarantine" / "Patient";
            env.ready = qz::ReadyFiles::Sound();
            env.seconds = [this] { return w().seconds(); };
            import = std::make_unique<qz::patients::PatientImport>(std::move(env));
        }
        const qz::Settings& s = w().settings();
        // The set's number keeps its own memory of the files it saw: two sets on one folder each
        // wait a tick of their own before taking a file.
        import->Read({kind, s.Get("User", keys->folder), s.Get("User", keys->file), s.Get("User", "Animal") == "1",
                      keys == qz::patients::SetKeys("2") ? 2 : 1});
    }
};

} // namespace

void InstallPatientServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window)
{
    auto state = std::make_shared<PatientState>();
    state->window = &window;

    services.linkedProductFind = [state] {
        if (!*state->window) return false;
        const qz::Settings& s = state->w().settings();
        state->product = qz::patients::LinkedProductFind(
            {s.Get("QZ_Base", "BaseFolder"), state->w().dataFolder(), s.Get("QZ_Base", "PathMap"),
             [s = state.get()](const std::string& m) { s->writeLog(m); }});
        return state->product.found;
    };
    services.linkedPatientListRead = [state] {
        if (*state->window) state->readRegister();
    };
    services.linkedProductPoll = [state] {
        if (!*state->window) return;
        if (state->registerWaiting) state->readRegister();
        const qz::patients::ListSetup setup = state->listSetup();
        qz::patients::UkeCsvRead(state->w().database(), setup, state->files);
        qz::patients::RecentNameCsvRead(state->w().database(), setup, state->files);
    };
    services.patientRead = [state](const std::string& kind, const std::string& set, bool /*fileGiven*/) {
        // The engine takes the single-file road itself when the set names a file.
        if (*state->window) state->readPatients(kind, set);
    };
    services.linkedPlace = [state]() -> std::array<std::string, 4> {
        if (!state->product.found || !*state->window) return {};
        const qz::patients::InitDatValues& v = state->product.values;
        return {v.netFlag, v.server, v.share, state->w().settings().Get("QZ_Base", "BaseFolder")};
    };
    services.linkedFolders = [state](qz::send::LinkedProductFolders& f) {
        f.baseFolder = state->product.baseFolder;
        f.autoFolder = state->product.autoFolder;
        f.attachFolder = state->product.attachFolder;
    };
}

} // namespace qz::app
