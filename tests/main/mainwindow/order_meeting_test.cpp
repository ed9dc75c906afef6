// An order file read by its link's reader and the result file that answers it, both as they lie
// on disk, through the real reader and the real result import: the result must land in the
// waiting header the order opened.
#include "main/mainwindow/ResultImport.h"

#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "base/orders/OrderReaders.h"
#include "base/orders/OrderRows.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An ASCII fixed-column record: each text at its 1-based position, blanks between.
std::string Fixed(std::initializer_list<std::pair<std::size_t, std::string>> at)
{
    std::string line;
    for (const auto& [pos, text] : at) {
        if (line.size() < pos - 1 + text.size()) line.resize(pos - 1 + text.size(), ' ');
        line.replace(pos - 1, text.size(), text);
    }
    return line;
}

std::string Rows(qz::sql::Database& db, const std::string& sql)
{
    qz::sql::Statement st(db, sql);
    std::string out;
    while (st.step()) {
        if (!out.empty()) out += "\n";
        for (int c = 0; c < st.columnCount(); ++c) out += (c ? "|" : "") + st.text(c);
    }
    return out;
}

} // namespace

TEST(OrderMeetsResult, ThePatientIdOfTheOrderFindsItsWaitingHeaderWithLeadingZeros)
{
    struct Case {
        const char* link;
        const char* orderFile;
        std::string order;       // as the ordering system writes it (ASCII, CR LF)
        const char* resultId;    // field 4 of the result line as the instrument sends it
        std::string header;      // KOMOKU04|KANJYAID|STATUS of the one header of the instrument
    };
    const Case cases[] = {
        // QUALIS: the instrument sends the patient ID as the order file has it.
        {"1", "q.txt",
         Fixed({{1, "O1"}, {9, "Q1"}, {85, "00123"}, {132, "261216"}}) + "\r\n" +
             Fixed({{1, "O2"}, {29, "0000301"}}) + "\r\n",
         "00123", "Q1|123|20"},
        // Dynamics: the instrument sends the order number; the order's patient comes from the order.
        {"10", "dynaOrder1.TXT", "KJJ,D10,00123,,2026/12/16,10:30,N,K,1,40,,DR\r\nKSJ,D1\r\n", "D10",
         "D10|123|20"},
        // ... and an order number of digits comes in its number form.
        {"10", "dynaOrder2.TXT", "KJJ,000777,00123,,2026/12/16,10:30,N,K,1,40,,DR\r\nKSJ,D1\r\n", "777",
         "000777|123|20"},
        // Racco: the tube carries the label number "000001", which a capture program hands over
        // in its number form.
        {"11", "r.TXT",
         Fixed({{1, "O1"}, {9, "R11"}, {85, "00123"}, {132, "261216"}, {138, "1030"}}) + "\r\n" +
             Fixed({{1, "O2"}, {29, "R1"}}) + "\r\n",
         "1", "R11|123|20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        qz::test::TempDataDir dir;
        const fs::path data = dir.dataFolder();
        const fs::path in = dir.root() / "orders";
        const fs::path out = data / "QZ_CommOut";
        fs::create_directories(in);
        fs::create_directories(out);
        qz::sql::Database results(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
        qz::db::CreateResultsSchema(results);
        qz::sql::Database orders(data / "QZ_Varnet2.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
        qz::db::CreateOrderSchema(orders);

        // The order side: the map file and the order file as a site writes them.
        qz::WriteFileAtomic(data / "QZ_ORDER_DYNA.DAT", qz::ToCp932("0040,D1,I1\r\n"));
        qz::WriteFileAtomic(data / "QZ_ORDER_RACCO.DAT", qz::ToCp932("0040,R1,I1,装置,項目,\r\n"));
        qz::SettingsTables maps(data);
        maps.OrderDynaRead();
        maps.OrderRaccoRead();
        qz::orders::OrderSetup setup;
        setup.dataFolder = data;
        setup.dyna = &maps.OrderDynaTable;
        setup.racco = &maps.OrderRaccoTable;
        setup.slotTable[1] = {"0040", "装置", c.link, "", "", ""};
        qz::orders::OrderEnv env;
        env.results = [&]() -> qz::sql::Database& { return results; };
        env.openOrderDb = [&]() -> qz::sql::Database& { return orders; };
        qz::orders::OrderReaders readers(env);
        qz::WriteFileAtomic(in / c.orderFile, qz::ToCp932(c.order));
        readers.Read(c.link, 1, in, "1", setup);  // the file is seen, then taken once stable
        readers.Read(c.link, 1, in, "1", setup);
        ASSERT_FALSE(fs::exists(in / c.orderFile));
        ASSERT_EQ(Rows(results, "SELECT STATUS FROM T_KENSAHEAD"), "0");

        // The result side: the instrument's result file, imported with the slot's order search.
        qz::mainwindow::ImportConfig config;
        config.handOver = out;
        config.asideFolder = data / "QZ_CommOutNG";
        config.slotTable[1] = {"0040", c.link, "0", "1", "0"};
        qz::mainwindow::ImportHooks hooks;
        hooks.orderSearch = [&](std::string_view link, std::string_view id, std::string_view ymd,
                                std::string_view kiki, std::string& no, std::string& pid) {
            auto found = qz::orders::OrderSearch(orders, *qz::orders::SearchOfLink(link), id, ymd, kiki);
            no = found ? found->orderNo : "";
            pid = found ? found->kanjyaId : "";
            return true;
        };
        qz::WriteFileAtomic(out / "0040-1-2026121610150000001~QZB.csv",
                            qz::ToCp932(std::string("20261216,101500,,") + c.resultId +
                                        ",0040,装置,000001,I1,項目,5.2\r\n"));
        qz::mainwindow::ResultImporter importer(results, hooks);
        importer.Run(config);  // the file is seen, then taken once it stayed the same
        importer.Run(config);

        EXPECT_EQ(Rows(results, "SELECT KOMOKU04, KANJYAID, STATUS FROM T_KENSAHEAD WHERE KENSAKIKICD = '0040'"),
                  c.header);
    }
}
