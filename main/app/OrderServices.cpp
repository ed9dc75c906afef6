#include "main/app/OrderServices.h"

#include "base/database/Kanjya.h"
#include "main/foundation/BarcodePrint.h"
#include "base/foundation/LogWriter.h"
#include "base/foundation/Settings.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Sqlite.h"
#include "main/mainwindow/MainWindow.h"
#include "base/orders/OrderReaders.h"

#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace qz::app {
namespace {

struct OrderState {
    qz::mainwindow::MainWindow* const* window = nullptr;
    std::optional<qz::sql::Database> orderDb;
    std::unique_ptr<qz::orders::OrderReaders> readers;
    std::unique_ptr<qz::LogWriter> log;

    qz::mainwindow::MainWindow& w() { return **window; }
    fs::path dbFolder() { return w().settings().Get("User", "DbPath"); }

    qz::sql::Database& openOrders()
    {
        orderDb.emplace(dbFolder() / "QZ_Varnet2.hvm", qz::sql::OpenMode::ReadWrite);
        return *orderDb;
    }
    void closeOrders() { orderDb.reset(); }

    void writeLog(const std::string& m)
    {
        if (!log) log = std::make_unique<qz::LogWriter>(w().dataFolder());
        log->setFolder(w().dataFolder());
        log->LogWrite("0", m);
    }

    qz::orders::OrderSetup setup()
    {
        const qz::Settings& s = w().settings();
        qz::orders::OrderSetup out;
        for (int n = 1; n <= 10; ++n) {
            const std::string sec = "MC" + std::to_string(n);
            out.slotTable[n] = {s.Get(sec, "Mcd"), s.Get(sec, "Name"), s.Get(sec, "OrderPT"), s.Get(sec, "OrderPT2"),
                            s.Get(sec, "OrderXS"), s.Get(sec, "OrderPathRosyu")};
        }
        out.barOrderOut = s.Get("BarCode", "BarOrderOut") == "1";
        out.dataFolder = w().dataFolder();
        out.kanjaFile = s.Get("User", "KanjaOutFile");
        out.dynaOutPath = s.Get("DYNA", "OrderOutPath");
        // The order-code maps the start-up loaded (those whose Order flag is "1").
        const qz::SettingsTables& maps = w().tables();
        out.toshiba = &maps.OrderToshibaTable;
        out.hitachi = &maps.OrderHitachiTable;
        out.yuyama = &maps.OrderYuyamaTable;
        out.dyna = &maps.OrderDynaTable;
        out.racco = &maps.OrderRaccoTable;
        return out;
    }

    void printLabel(const qz::orders::Label& l)
    {
        qz::sql::Database& db = w().database();
        auto nameOf = [&db](const std::string& id) {
            qz::db::Patient p;
            try {
                qz::db::KanjyaGet(db, id, p);
            } catch (const std::exception&) {
            }
            return p.name;
        };
        qz::BarcodePrintResult r = qz::BarcodePrint(w().settings(), l.kanjyaId, l.orderNo, l.barcode, nameOf, nullptr,
                                                    w().currentPrinter().get());
        // The settings keep the label from printing: the staff are told, or labels would silently
        // be missing.
        if (!r.message.empty()) w().prompter().error(QString::fromStdString(r.message));
    }
};

} // namespace

void InstallOrderServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window)
{
    auto state = std::make_shared<OrderState>();
    state->window = &window;
    qz::orders::OrderEnv env;
    env.results = [s = state.get()]() -> qz::sql::Database& { return s->w().database(); };
    env.openOrderDb = [s = state.get()]() -> qz::sql::Database& { return s->openOrders(); };
    env.closeOrderDb = [s = state.get()] { s->closeOrders(); };
    env.log = [s = state.get()](const std::string& m) { s->writeLog(m); };
    env.printLabel = [s = state.get()](const qz::orders::Label& l) { s->printLabel(l); };
    env.ready = qz::ReadyFiles::Sound();
    env.seconds = [s = state.get()] { return s->w().seconds(); };
    state->readers = std::make_unique<qz::orders::OrderReaders>(std::move(env));

    services.orderRead = [state](const std::string& kind, int slot, const std::string& folder,
                                 const std::string& link) {
        qz::mainwindow::MainServices::OrderReadResult out;
        if (!*state->window) return out;
        qz::orders::OrderSetup setup = state->setup();
        qz::orders::OrderReadResult r = state->readers->Read(kind, slot, folder, link, setup);
        out.stored = r.stored > 0;
        out.statusText = r.statusText;
        out.listed = r.listed > 0;
        return out;
    };
    services.orderSearch = [state](std::string_view link, std::string_view kanjyaId, std::string_view ymd,
                                   std::string_view kikiCd, std::string& orderNo, std::string& orderKanjyaId) {
        auto by = qz::orders::SearchOfLink(link);
        if (!by || !*state->window) return false;
        try {
            qz::sql::Database db(state->dbFolder() / "QZ_Varnet2.hvm", qz::sql::OpenMode::ReadOnly);
            auto found = qz::orders::OrderSearch(db, *by, kanjyaId, ymd, kikiCd);
            orderNo = found ? found->orderNo : "";
            orderKanjyaId = found ? found->kanjyaId : "";
            return true;
        } catch (const std::exception& e) {
            state->writeLog(std::string("オーダデータベースが使用できません :") + e.what());
            return false;
        }
    };
}

} // namespace qz::app
