// QZ_Varnet with a specific health-check slot: the health-check button with a patient ID opens the
// 9060 window on today's new record; while it is open the import stores a lab value for that
// patient and day; the store keeps that value, and today's list shows the record examined.
#include "main/controls/combo/SComboBox.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/healthcheck/FormKenshin9060.h"
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "tests/main/healthcheck/RoadSupport.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDataDir.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using qz::healthcheck::test::AnsweringPrompter;
using qz::healthcheck::test::Today;
using qz::healthcheck::test::WriteCp932;

std::string Cell(qz::mainwindow::MainWindow& w, const std::string& key, const QString& wanted)
{
    auto* pages = w.findChild<qz::lists::ResultPages*>();
    qz::lists::ResultListView* list = pages->list(qz::lists::ResultPages::Today);
    QAbstractItemModel* m = list->view()->model();
    for (int row = 0; row < m->rowCount(); ++row) {
        if (list->keyAt(row) != key) continue;
        for (int col = 0; col < m->columnCount(); ++col) {
            const QString text = m->data(m->index(row, col)).toString();
            if (text.contains(wanted)) return text.toStdString();
        }
    }
    return {};
}

} // namespace

TEST(HealthCheckRoad, TheButtonOpensTheFormWhoseStoreKeepsALabValueImportedMeanwhile)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    WriteCp932(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nAppPath=" + data.string() +
                                           "\n[MC1]\nMcd=9060\nName=特定健診\nConnect=0\nIDEntry=0\n");
    WriteCp932(data / "QZ_SEQ.DAT", "1,本社\n3,山田医師\n");
    fs::create_directories(data / "QZ_CommOut");

    qz::healthcheck::test::RoadWindow road(dir.root());
    ASSERT_TRUE(road.start());
    qz::mainwindow::MainWindow& w = *road.main;
    AnsweringPrompter& prompt = road.prompt;
    const std::size_t startErrors = road.startErrors;

    bool filled = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<qz::healthcheck::FormKenshin9060*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        auto set = [&](const char* name, const char* text) {
            form->findChild<QLineEdit*>(name)->setText(QString::fromUtf8(text));
        };
        set("TxtShimei", "山田太郎");
        set("TxtShimeikana", "ﾔﾏﾀﾞ ﾀﾛｳ");
        set("TxtBirth", "19600402");
        set("TxtYubin", "123-4567");
        set("TxtAdd", "東京都");
        set("TxtHoken", "06130012");
        set("TxtKigou", "12");
        set("TxtBango", "345");
        set("TxtKg", "65");
        for (const char* b : {"OpSex1", "OpHoken1", "OpMOnshin12", "OpMOnshin22", "OpMOnshin32", "OpMOnshin42"})
            form->findChild<QRadioButton*>(b)->setChecked(true);
        form->findChild<qz::SComboBox*>("comboJigyosyo")->setListIndex(2);
        form->findChild<qz::SComboBox*>("comboIshi")->setListIndex(2);
        // The laboratory's triglycerides for this patient and day arrive while the window is open.
        WriteCp932(data / "QZ_CommOut" / "9060-1-20261216101500000001~QZB.csv",
                   Today() + ",101500,,777,9060,特定健診,000001,9060350,中性脂肪,,,,,180,mg/dL\n");
        w.tick();  // the first tick sees the file, the next takes it
        w.tick();
        filled = true;
        form->findChild<QPushButton*>("BtnUpdate")->click();
    });
    w.findChild<QLineEdit*>("txtKId")->setText("777");
    w.findChild<QPushButton*>("btnKenshin")->click();
    ASSERT_TRUE(filled);
    ASSERT_FALSE(prompt.infos.empty());
    EXPECT_EQ(prompt.infos.back(), QStringLiteral("更新完了しました。"));
    EXPECT_EQ(prompt.errors.size(), startErrors) << prompt.errors.back().toStdString();

    qz::sql::Statement st(w.database(), "SELECT h.KEYNO, h.STATUS, b.KENSADT FROM T_KENSAHEAD h JOIN T_KENSABODY b"
                                        " ON b.KEYNO = h.KEYNO WHERE h.KANJYAID = '777' AND b.KENSACD = ?1");
    st.bind(1, "9060350");
    ASSERT_TRUE(st.step());
    const std::string key = st.text(0);
    EXPECT_EQ(st.text(1), "20");
    EXPECT_EQ(st.text(2), "180");
    EXPECT_FALSE(st.step());   // one record for the patient's day
    EXPECT_NE(Cell(w, key, QStringLiteral("検査済")), "");

    // A double click on the record in today's list opens it again, the lab value in its box.
    std::string shown;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<qz::healthcheck::FormKenshin9060*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        shown = form->findChild<QLineEdit*>("TxtTG")->text().toStdString();
        form->reject();
    });
    auto* pages = w.findChild<qz::lists::ResultPages*>();
    emit pages->list(qz::lists::ResultPages::Today)->openRequested(QString::fromStdString(key));
    EXPECT_EQ(shown, "180");
    w.close();
}
