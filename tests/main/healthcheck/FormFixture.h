#pragma once
// A results database in a fresh data folder, the settings and answered message boxes for the
// health-check windows, and reads of what a store left in the database file.
#include "base/database/Schema.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "main/healthcheck/FormEnv.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/support/PointerPrompter.h"
#include "tests/support/TempDataDir.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace qz::healthcheck::test {

// Opens a record without a header, then one with a header: the first load's message came under the
// hourglass, and each load ends on the default pointer. open(key) tells whether the window loaded.
template <typename OpenFn>
void ExpectTheHourglassOnlyWhileLoading(const qz::test::PointerPrompter& seen, OpenFn open, const std::string& missing,
                                        const std::string& present)
{
    EXPECT_FALSE(open(missing));
    EXPECT_EQ(seen.waiting, std::vector<bool>{true});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(open(present));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Closes a form by its menu's 終了 ("menuFileExit") or, with byMenu false, as its close box does.
inline void CloseForm(QDialog& form, bool byMenu)
{
    if (!byMenu) {
        form.close();
        return;
    }
    QAction* exit = form.findChild<QAction*>("menuFileExit");
    ASSERT_NE(exit, nullptr);
    exit->trigger();
}

struct FormDb {
    qz::test::TempDataDir dir;
    std::filesystem::path data = dir.dataFolder();
    std::filesystem::path file = data / "QZ_Varnet.hvm";
    qz::sql::Database db;
    qz::Settings settings;
    qz::test::PointerPrompter prompter;
    FormEnv env;

    FormDb()
    {
        std::filesystem::create_directories(data);
        db = qz::sql::Database(file);
        qz::db::CreateResultsSchema(db);
        env.db = &db;
        env.settings = &settings;
        env.dataFolder = data;
        env.prompter = &prompter;
        env.kikiName = "特定健診";
        env.today = [] { return std::string("20240401"); };
    }
    void Head(const std::string& key, const std::string& id, const std::string& kiki, const std::string& status = "20",
              const std::string& sendMsg = "")
    {
        qz::sql::Statement(db, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, KENSAHM, KENSAKIKICD, STATUS, SENDMSG)"
                               " VALUES (?1, ?2, '20240401', '000000', ?3, ?4, ?5)")
            .bindAll(key, id, kiki, status, sendMsg)
            .run();
    }
    // An item row as the result import leaves it.
    void Item(const std::string& key, const std::string& renban, const std::string& code, const std::string& value)
    {
        qz::sql::Statement(db, "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) VALUES (?1,?2,?3,?3,?4)")
            .bindAll(key, renban, code, value)
            .run();
    }
    // What the database file holds, read on a connection of its own.
    std::string HeadValue(const std::string& key, const std::string& column) const
    {
        qz::sql::Database check(file);
        qz::sql::Statement st(check, "SELECT " + qz::sql::QuoteIdent(column) + " FROM T_KENSAHEAD WHERE KEYNO = ?1");
        st.bind(1, key);
        return st.step() ? st.text(0) : "<none>";
    }
    // Item code -> (RENBAN, KENSADT) of the key's rows.
    std::map<std::string, std::pair<std::string, std::string>> Items(const std::string& key) const
    {
        qz::sql::Database check(file);
        qz::sql::Statement st(check, "SELECT KENSACD, RENBAN, KENSADT FROM T_KENSABODY WHERE KEYNO = ?1 ORDER BY RENBAN");
        st.bind(1, key);
        std::map<std::string, std::pair<std::string, std::string>> out;
        while (st.step()) out.emplace(st.text(0), std::make_pair(st.text(1), st.text(2)));
        return out;
    }
    std::string PatientValue(const std::string& id, const std::string& column) const
    {
        qz::sql::Database check(file);
        qz::sql::Statement st(check, "SELECT " + qz::sql::QuoteIdent(column) + " FROM T_KANJYA WHERE KANJYAID = ?1");
        st.bind(1, id);
        return st.step() ? st.text(0) : "<none>";
    }
};

} // namespace qz::healthcheck::test
