#include "main/mainwindow/ResultWindows.h"

#include "main/database/KensaHead.h"
#include "main/database/Schema.h"
#include "main/foundation/Settings.h"
#include "main/foundation/Sqlite.h"
#include "tests/support/TempDataDir.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ResultWindows, ListCommandsOpenTheRecordWindows)
{
    qz::test::TempDataDir dir;
    qz::sql::Database db(dir.root() / "QZ_Varnet.hvm");
    qz::db::CreateResultsSchema(db);
    qz::sql::Statement(db, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, KENSAHM, KENSAKIKICD, KENSAKIKINAME, "
                           "STATUS) VALUES ('00000001', 'P1', '20261215', '093000', '0490', 'XT', '20')")
        .run();
    qz::Settings settings;
    settings.Set("User", "DeleteDisp", "1");
    std::vector<std::string> glu;
    qz::lists::ResultWindowHooks hooks = qz::mainwindow::ResultWindowHooksFor(db, settings, glu, nullptr);
    ASSERT_TRUE(hooks.detail && hooks.sameDay && hooks.timeSeries);

    struct Case {
        std::function<bool()> open;
        const char* caption;
    };
    qz::db::HeadBrief head = qz::db::KensaHeadGet(db, "00000001");
    const Case cases[] = {
        {[&] { return hooks.detail("00000001"); }, "検査情報（詳細表示）"},
        {[&] { return hooks.sameDay("00000001", head); }, "検査情報（同一日の検査表示）"},
        {[&] { return hooks.timeSeries("00000001", head); }, "検査情報（時系列表示）"},
    };
    for (const Case& c : cases) {
        QString seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                seen = w->windowTitle();
                static_cast<QDialog*>(w)->reject();
            }
        });
        poll.start(10);
        EXPECT_FALSE(c.open());   // closed without a change
        EXPECT_EQ(seen.toStdString(), c.caption);
    }
}
