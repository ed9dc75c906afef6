/*
 * Checks the windows opened by the hooks from ResultWindowHooksFor, with a fresh temporary
 * database of one record for each test. A hook blocks while its modal window is open, so a 10 ms
 * timer is started before the call, and its handler runs inside the window's event loop to find
 * the active modal widget and drive or close it. What the handler sees goes into locals captured
 * by reference, which are compared once the hook has returned.
 */
#include "main/mainwindow/ResultWindows.h"

#include "base/database/KensaHead.h"
#include "main/detail/FormDataEdit.h"
#include "base/database/Schema.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "tests/support/TempDataDir.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A results database in a temporary folder with one record of instrument 0490.
struct OneRecord {
    OneRecord()
    {
        qz::db::CreateResultsSchema(db);
        qz::sql::Statement(db, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, KENSAHM, KENSAKIKICD, "
                               "KENSAKIKINAME, STATUS) VALUES ('00000001', 'P1', '20261215', '093000', '0490', 'XT', '20')")
            .run();
    }
    // Declared before db: the folder must exist when the file is opened, and members are destroyed
    // in reverse, so the database closes before dir goes.
    qz::test::TempDataDir dir;
    qz::sql::Database db{dir.root() / "QZ_Varnet.hvm"};
};

} // namespace

TEST(ResultWindows, ListCommandsOpenTheRecordWindows)
{
    OneRecord record;
    qz::sql::Database& db = record.db;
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
        // New in each round, so a window that never showed leaves it empty and cannot pass on the
        // title of the round before.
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

TEST(ResultWindows, DetailWindowSendsTickedItemsThroughTheGivenSend)
{
    OneRecord record;
    qz::sql::Database& db = record.db;
    // The record's one item, row 0 for tickItem below; its KENSACD is the code expected in the
    // send.
    qz::sql::Statement(db, "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) "
                           "VALUES ('00000001', '0001', '0490001', 'WBC', '6.2')")
        .run();
    // The question carries the program's title ("J-DOME" with a registry slot, 2380); the report
    // its own "確認".
    for (const char* mcd : {"0490", "2380"}) {
        SCOPED_TRACE(mcd);
        qz::Settings settings;
        settings.Set("MC1", "Mcd", mcd);
        const std::string title = std::string(mcd) == "2380" ? "J-DOME" : "QZ_Varnet";
        std::vector<std::string> glu;
        std::vector<std::string> sent;
        qz::lists::ResultWindowHooks hooks = qz::mainwindow::ResultWindowHooksFor(
            db, settings, glu, nullptr, [&](const std::string& keyNo, const std::vector<std::string>& codes) {
                sent.push_back(keyNo);
                sent.insert(sent.end(), codes.begin(), codes.end());
                return 0;
            });

        // The window ticks its row and presses send; its question and its report are answered with OK.
        bool pressed = false;
        std::vector<std::string> boxes;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            // A box lies over the form and is then the active modal widget; the form is found
            // again only when both boxes are closed, and that tick closes it.
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxes.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
            } else if (auto* form = qobject_cast<qz::detail::FormDataEdit*>(w)) {
                if (pressed) {
                    form->reject();
                    return;
                }
                pressed = true;
                // Queued so that this handler returns first: send() blocks on its question, and a
                // QTimer does not fire again while its own handler is still running, so no tick
                // would answer the box.
                QTimer::singleShot(0, form, [form] {
                    form->tickItem(0, true);
                    form->send();
                });
            }
        });
        poll.start(10);
        EXPECT_FALSE(hooks.detail("00000001"));
        // Key and codes share one list, so a second call of the send would show as a repeated key.
        EXPECT_EQ(sent, (std::vector<std::string>{"00000001", "0490001"}));
        EXPECT_EQ(boxes, (std::vector<std::string>{title + "|1件のデータを出力します。", "確認|出力完了しました。"}));
    }
}
