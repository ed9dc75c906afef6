#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/container/XPContainer.h"
#include "base/database/Kanjya.h"
#include "base/foundation/Settings.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "main/mainwindow/lists/SummaryGrid.h"
#include "tests/base/database/DbFixture.h"

#include <algorithm>
#include <QApplication>
#include <QItemSelectionModel>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

namespace {

using namespace qz::lists;
using Rows = std::vector<std::string>;

class PagesTest : public qz::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        setNow(qz::test::LocalTime(2024, 5, 14, 12, 0, 0));
        settings.Set("User", "MCCnt", "10");
        settings.Set("MC1", "Mcd", "0020");
        settings.Set("MC1", "Name", "血算");
        settings.Set("MC10", "Mcd", "9050");
        settings.Set("MC10", "Name", "健診");
        qz::db::KanjyaSave(db, "P1", "山田 太郎", "ヤマダ タロウ", "1", "19800515", "");
        add("00000001", "20240514", "P1", "0020", "30");
        add("00000002", "20240514", "P1", "9050", "20");
        add("00000003", "20240513", "P2", "0020", "99");
        add("00000004", "20240514", "P1", "0020", "98");
        pages = std::make_unique<ResultPages>(db, settings);
        ResultWindowHooks h;
        h.detail = [this](const std::string& k) { calls.push_back("detail " + k); return saves; };
        h.sameDay = [this](const std::string& k, const qz::db::HeadBrief& b) {
            calls.push_back("sameDay " + k + " " + b.kanjyaId + " " + b.kensaYmd);
            return saves;
        };
        h.timeSeries = [this](const std::string& k, const qz::db::HeadBrief& b) {
            calls.push_back("timeSeries " + k + " " + b.kensaHm);
            return saves;
        };
        h.healthCheck = [this](const std::string& c, const std::string& k) {
            calls.push_back("form " + c + " " + k);
            return saves;
        };
        h.manualEntry = [this](const std::string& k, const std::string& ymd) {
            calls.push_back("entry " + k + " " + ymd);
            return saves;
        };
        h.error = [this](const std::string& t) { calls.push_back("error " + t); };
        pages->setWindowHooks(h);
        QObject::connect(pages.get(), &ResultPages::redisplayRequested, [this] { ++redisplays; });
        QObject::connect(pages.get(), &ResultPages::statusPanel, [this](int p, const QString& t) {
            panels[p] = t.toStdString();
        });
        pages->resize(950, 420);
    }
    void add(const std::string& key, const std::string& ymd, const std::string& pid, const std::string& kiki,
             const std::string& status)
    {
        qz::sql::Statement st(db, "INSERT INTO T_KENSAHEAD (KEYNO, KENSAYMD, KENSAHM, KANJYAID, KENSAKIKICD,"
                                  " KENSAKIKINAME, STATUS) VALUES (?, ?, '101500', ?, ?, 'x', ?)");
        st.bindAll(key, ymd, pid, kiki, status).run();
    }
    Rows keys(ResultListView* l)
    {
        Rows out;
        for (int r = 0; r < l->rowCount(); ++r) out.push_back(l->keyAt(r));
        return out;
    }
    void rightClick(ResultListView* l, QPoint at)
    {
        QWidget* vp = l->view()->viewport();
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), QPointF(vp->mapToGlobal(at)), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
    }

    qz::Settings settings;
    std::unique_ptr<ResultPages> pages;
    Rows calls;
    bool saves = false;
    int redisplays = 0;
    std::map<int, std::string> panels;
};

TEST_F(PagesTest, CountsAndTabStatusTexts)
{
    EXPECT_EQ(pages->countText(ResultPages::Today), "");
    EXPECT_EQ(pages->tabStatusText(3), "情報検索") << "the search list was never filled";
    pages->fillDayList(ResultPages::Today);
    pages->fillDayList(ResultPages::Yesterday);
    pages->fillDayList(ResultPages::Week);
    EXPECT_EQ(keys(pages->list(ResultPages::Today)), (Rows{"00000002", "00000001"}));
    EXPECT_EQ(pages->countText(ResultPages::Today), "2");
    EXPECT_EQ(pages->tabStatusText(0), "当日分 ( 2 件表示 )");
    db.exec("DELETE FROM T_KENSAHEAD");
    pages->refillAll();
    EXPECT_EQ(pages->tabStatusText(0), "当日分");
    EXPECT_EQ(pages->tabStatusText(2), "1週間分 ( 0 件表示 )");
    EXPECT_EQ(pages->tabStatusText(3), "情報検索 ( 0 件表示 )");
    EXPECT_EQ(pages->tabStatusText(4), "");
    EXPECT_EQ(pages->ActiveTab(), ResultPages::Week) << "the window was designed with the one-week page active";
    pages->setActiveTab(ResultPages::Today);
    panels[1] = "データを更新しました。";
    pages->setActiveTab(2);
    EXPECT_EQ(panels[1], "");
    EXPECT_EQ(panels[3], "1週間分 ( 0 件表示 )");
}

TEST_F(PagesTest, StartFillLeavesTheSearchListAloneAndResetsThePanel)
{
    pages->searchFrom()->setDate(QDate(2024, 5, 1));
    pages->searchStatus()->setCurrentIndex(4);
    pages->fillAtStart();
    EXPECT_EQ(pages->countText(ResultPages::Today), "2");
    EXPECT_EQ(pages->countText(ResultPages::Week), "3");
    EXPECT_EQ(pages->countText(ResultPages::Search), "") << "start-up runs no search";
    EXPECT_EQ(pages->list(ResultPages::Search)->rowCount(), 0);
    EXPECT_EQ(pages->searchFrom()->date(), QDate(2024, 5, 14));
    EXPECT_EQ(pages->searchStatus()->currentIndex(), 0);
    EXPECT_EQ(pages->grid()->cellText(1, 1).toStdString(), "送信済");
    pages->setActiveTab(ResultPages::Search);
    EXPECT_EQ(pages->activeList(), nullptr);
}

TEST_F(PagesTest, AnUnreadableDatabaseLeavesEmptyListsCountedZero)
{
    pages->refillAll();
    ASSERT_EQ(pages->countText(ResultPages::Today), "2");
    db.exec("DROP TABLE T_KENSAHEAD");
    pages->refillAll();
    for (auto page : {ResultPages::Today, ResultPages::Yesterday, ResultPages::Week, ResultPages::Search}) {
        EXPECT_EQ(pages->countText(page), "0") << page;
        EXPECT_EQ(pages->list(page)->rowCount(), 0) << page;
        EXPECT_EQ(pages->list(page)->list().headers[3], "検体No") << page;
    }
}

TEST_F(PagesTest, HeaderClicksSortByTextAndSurviveARefill)
{
    pages->fillDayList(ResultPages::Week);
    auto* week = pages->list(ResultPages::Week);
    week->headerClicked(4);  // status column
    EXPECT_EQ(keys(week), (Rows{"00000001", "00000003", "00000002"}));  // "○送信済" < "●エラー" < "　検査済"
    week->headerClicked(4);
    EXPECT_EQ(keys(week), (Rows{"00000002", "00000003", "00000001"}));
    week->headerClicked(0);
    EXPECT_EQ(keys(week).front(), "00000001");
    add("00000000", "20240514", "P9", "0020", "20");
    pages->fillDayList(ResultPages::Week);
    EXPECT_EQ(keys(week).front(), "00000000") << "the operator's sort stays across refills";
    EXPECT_EQ(week->currentKey(), "") << "no row is current after a fill";
}

TEST_F(PagesTest, DoubleClickAndMenuCommandsOpenByTheirRules)
{
    pages->refillAll();
    auto* today = pages->list(ResultPages::Today);
    struct Case { const char* viewDisp; int row; const char* want; };
    const Case cases[] = {{"1", 1, "detail 00000001"}, {"", 1, "detail 00000001"}, {"5", 1, "detail 00000001"},
                          {"2", 1, "sameDay 00000001 P1 20240514"}, {"3", 1, "timeSeries 00000001 101500"},
                          {"2", 0, "form 9050 00000002"}};
    for (const auto& c : cases) {
        settings.Set("User", "ViewDisp", c.viewDisp);
        calls.clear();
        today->setCurrentRow(c.row);
        emit today->openRequested(QString::fromStdString(today->currentKey()));
        EXPECT_EQ(calls, Rows{c.want}) << c.viewDisp << "/" << c.row;
    }
    settings.Set("User", "ViewDisp", "2");
    pages->setActiveTab(ResultPages::Today);
    today->setCurrentRow(0);
    calls.clear();
    pages->openDetailCommand();
    pages->openSameDayCommand();
    pages->openTimeSeriesCommand();
    pages->openManualEntryCommand();  // not a manual entry: nothing opens
    EXPECT_EQ(calls, (Rows{"form 9050 00000002", "sameDay 00000002 P1 20240514", "timeSeries 00000002 101500"}));
    today->setCurrentRow(-1);
    calls.clear();
    pages->openDetailCommand();
    EXPECT_EQ(calls, Rows{"error データが選択されていません。"});
    pages->setActiveTab(ResultPages::Summary);
    calls.clear();
    pages->openDetailCommand();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(redisplays, 0);
    saves = true;
    pages->setActiveTab(ResultPages::Today);
    today->setCurrentRow(1);
    pages->openDetailCommand();
    EXPECT_EQ(redisplays, 1) << "a window that stored a change asks for one re-display";
}

TEST_F(PagesTest, ManualEntryCommandOpensOnlyManualEntries)
{
    add("00000005", "20240514", "P1", "9998", "20");
    pages->setActiveTab(ResultPages::Today);
    pages->fillDayList(ResultPages::Today);
    auto* today = pages->list(ResultPages::Today);
    today->setCurrentRow(0);
    ASSERT_EQ(today->currentKey(), "00000005");
    pages->openManualEntryCommand();
    EXPECT_EQ(calls, Rows{"entry 00000005 20240514"});
}

TEST_F(PagesTest, RightClickMakesTheRowUnderThePointerCurrent)
{
    pages->setActiveTab(ResultPages::Today);
    pages->show();
    pages->fillDayList(ResultPages::Today);
    auto* today = pages->list(ResultPages::Today);
    int popups = 0;
    QObject::connect(pages.get(), &ResultPages::popupRequested, [&](int page, const QPoint&) {
        EXPECT_EQ(page, 0);
        ++popups;
    });
    QRect second = today->view()->visualRect(today->view()->model()->index(1, 0));
    rightClick(today, second.center());
    EXPECT_EQ(today->currentKey(), "00000001");
    rightClick(today, QPoint(5, today->view()->viewport()->height() - 3));
    EXPECT_EQ(today->currentKey(), "");
    EXPECT_EQ(popups, 2);
}

TEST_F(PagesTest, RightClickKeepsEveryMarkedRow)
{
    add("00000005", "20240514", "P3", "0020", "20");
    pages->setActiveTab(ResultPages::Today);
    pages->show();
    pages->fillDayList(ResultPages::Today);
    auto* today = pages->list(ResultPages::Today);
    ASSERT_EQ(today->rowCount(), 3);
    QTreeView* view = today->view();
    auto mark = [&](int row) {
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    mark(0);
    mark(2);
    auto sorted = [&] {
        Rows k = today->selectedKeys();
        std::sort(k.begin(), k.end());
        return k;
    };
    // A press and release of the right button on a marked row, then on an unmarked one, then on
    // empty space.
    auto press = [&](QPoint at) {
        QWidget* vp = view->viewport();
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(vp->mapToGlobal(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
        rightClick(today, at);
    };
    press(view->visualRect(view->model()->index(2, 0)).center());
    EXPECT_EQ(today->currentKey(), today->keyAt(2));
    EXPECT_EQ(sorted(), (Rows{today->keyAt(2), today->keyAt(0)}));
    press(view->visualRect(view->model()->index(1, 0)).center());
    EXPECT_EQ(today->currentKey(), today->keyAt(1));
    Rows all = {today->keyAt(0), today->keyAt(1), today->keyAt(2)};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(sorted(), all);
    press(QPoint(5, view->viewport()->height() - 3));
    EXPECT_EQ(today->currentKey(), "");
    EXPECT_EQ(sorted().size(), 3u);
}

TEST_F(PagesTest, SearchPanel)
{
    pages->searchFrom()->setDate(QDate(2024, 5, 14));
    pages->searchTo()->setDate(QDate(2024, 5, 13));
    EXPECT_FALSE(pages->searchButton());
    EXPECT_EQ(calls, Rows{"error 日付指定を見直して下さい。"});
    EXPECT_EQ(pages->countText(ResultPages::Search), "");
    pages->searchFrom()->setDate(QDate(2024, 5, 13));
    pages->searchTo()->setDate(QDate(2024, 5, 14));
    pages->searchId()->setText("  P1 ");
    pages->setActiveTab(ResultPages::Search);
    EXPECT_TRUE(pages->searchButton());
    EXPECT_EQ(pages->searchId()->text().toStdString(), "P1");
    EXPECT_EQ(keys(pages->list(ResultPages::Search)), (Rows{"00000002", "00000001"}));
    EXPECT_EQ(panels[3], "検索結果 ( 2 件表示 )");
    pages->searchStatus()->setCurrentIndex(4);
    pages->fillSearch();
    EXPECT_EQ(keys(pages->list(ResultPages::Search)), Rows{"00000001"});
    EXPECT_EQ(pages->list(ResultPages::Search)->list().rows[0].statusText, "○送信済");
}

TEST_F(PagesTest, ListsSitInGreyContainersAndTheSilverSearchButtonsSearch)
{
    auto holder = [](QWidget* list) { return qobject_cast<qz::controls::XPContainer*>(list->parentWidget()); };
    struct Case { QWidget* list; const char* caption; } cases[] = {
        {pages->list(ResultPages::Today), "当日分"},
        {pages->list(ResultPages::Yesterday), "前日検査"},
        {pages->list(ResultPages::Week), "1週間分検査一覧"},
        {pages->list(ResultPages::Search), "検索"},
        {pages->grid(), "検査集計"},
    };
    for (const Case& c : cases) {
        qz::controls::XPContainer* box = holder(c.list);
        ASSERT_NE(box, nullptr) << c.caption;
        EXPECT_EQ(box->Caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(box->Theme(), 10);
        EXPECT_EQ(box->Colors(), qz::controls::kGreyPanelColors) << c.caption;
    }

    // The search button answers the space bar (press and release) and a mouse click.
    auto* search = holder(pages->list(ResultPages::Search))->findChild<qz::QmButtonXPSilver*>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->Caption(), QStringLiteral("検　索"));
    pages->searchId()->setText("P1");
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_EQ(keys(pages->list(ResultPages::Search)), (Rows{"00000002", "00000001"}));
    auto* search2 = holder(pages->grid())->findChild<qz::QmButtonXPSilver*>();
    ASSERT_NE(search2, nullptr);
    QTest::mouseClick(search2, Qt::LeftButton);
    EXPECT_EQ(pages->grid()->cellText(1, 0).toStdString(), "(P1) 山田 太郎");
}

TEST_F(PagesTest, EnterInAnIdBoxGoesToItsSearchButtonAndEnterThereSearches)
{
    auto holder = [](QWidget* list) { return qobject_cast<qz::controls::XPContainer*>(list->parentWidget()); };
    auto* search = holder(pages->list(ResultPages::Search))->findChild<qz::QmButtonXPSilver*>();
    auto* search2 = holder(pages->grid())->findChild<qz::QmButtonXPSilver*>();
    ASSERT_TRUE(search && search2);
    pages->show();
    pages->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pages.get()));

    pages->setActiveTab(ResultPages::Search);
    pages->searchId()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("P1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(pages->countText(ResultPages::Search), "") << "Enter in the ID box does not search by itself";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(keys(pages->list(ResultPages::Search)), (Rows{"00000002", "00000001"}));

    pages->setActiveTab(ResultPages::Summary);
    pages->summaryId()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("P1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), search2);
    EXPECT_NE(pages->grid()->cellText(1, 0).toStdString(), "(P1) 山田 太郎");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(pages->grid()->cellText(1, 0).toStdString(), "(P1) 山田 太郎");
}

TEST_F(PagesTest, ASearchDateWithoutAValueFindsResultsOfEveryDateUndatedOnesIncluded)
{
    // The date the capture programs write when the instrument sent none.
    add("00000008", "00000000", "P1", "0020", "20");
    pages->searchFrom()->setDate(QDate(2024, 5, 13));
    pages->searchTo()->setDate(QDate(2024, 5, 14));
    pages->searchId()->setText("P1");
    EXPECT_TRUE(pages->searchButton());
    EXPECT_EQ(keys(pages->list(ResultPages::Search)), (Rows{"00000002", "00000001"}));
    // Delete takes the first date away: the picker shows no date and the range bounds nothing.
    QTest::keyClick(pages->searchFrom(), Qt::Key_Delete);
    EXPECT_EQ(pages->searchFrom()->text().trimmed(), "");
    EXPECT_TRUE(pages->searchButton());
    EXPECT_EQ(calls, Rows{});
    Rows found = keys(pages->list(ResultPages::Search));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Rows{"00000001", "00000002", "00000008"}));
    // A date picked again bounds the search again.
    pages->searchFrom()->setDate(QDate(2024, 5, 13));
    EXPECT_TRUE(pages->searchButton());
    EXPECT_EQ(keys(pages->list(ResultPages::Search)), (Rows{"00000002", "00000001"}));
}

TEST_F(PagesTest, SummaryGridCellsAndTheTenthSlotOpens)
{
    add("00000006", "20240514", "P2", "0020", "35");
    EXPECT_EQ(pages->summaryDate()->date(), QDate(2024, 5, 14)) << "the pickers start at today";
    pages->fillSummary();
    auto* grid = pages->grid();
    ASSERT_EQ(grid->grid()->rowCount(), 3);
    EXPECT_EQ(grid->cellText(0, 1).toStdString(), "血算");
    EXPECT_EQ(grid->cellText(0, 10).toStdString(), "健診");
    EXPECT_EQ(grid->cellText(1, 0).toStdString(), "(P1) 山田 太郎");
    EXPECT_EQ(grid->cellText(1, 1).toStdString(), "送信済");
    EXPECT_EQ(grid->cellText(1, 10).toStdString(), "検査済");
    EXPECT_EQ(grid->cellText(2, 1).toStdString(), "送信エラー");
    EXPECT_EQ(grid->grid()->item(2, 5)->background().color(), QColor(211, 211, 211));
    EXPECT_NE(grid->grid()->item(1, 5)->background().color(), QColor(211, 211, 211));
    grid->openCell(1, 10);
    grid->openCell(1, 5);   // blank cell
    grid->openCell(0, 1);   // heading
    grid->openCell(2, 1);
    EXPECT_EQ(calls, (Rows{"form 9050 00000002", "detail 00000006"}));
}

TEST_F(PagesTest, SummaryColumnsAreTheSlotsUpToTheSlotCount)
{
    // Slot 3 holds the free-slot placeholders; a record of its code is placed like any other.
    settings.Set("MC3", "Mcd", "0003");
    settings.Set("MC3", "Name", "機器3");
    add("00000007", "20240514", "P1", "0003", "30");
    struct Case { const char* count; const char* head3; const char* cell3; const char* head10; const char* cell10; };
    const Case cases[] = {
        {"10", "機器3", "送信済", "健診", "検査済"},
        {"3", "機器3", "送信済", "健診", "検査済"},  // slot 10 holds an instrument above the count
        {"2", "", "", "健診", "検査済"},             // slots 1 and 10 in use: the stored count is "2"
        {"abc", "", "", "健診", "検査済"},
    };
    for (const Case& c : cases) {
        settings.Set("User", "MCCnt", c.count);
        pages->fillSummary();
        auto* grid = pages->grid();
        EXPECT_EQ(grid->cellText(0, 1).toStdString(), "血算") << c.count;
        EXPECT_EQ(grid->cellText(0, 2).toStdString(), "") << c.count;
        EXPECT_EQ(grid->cellText(0, 3).toStdString(), c.head3) << c.count;
        EXPECT_EQ(grid->cellText(1, 3).toStdString(), c.cell3) << c.count;
        EXPECT_EQ(grid->cellText(0, 10).toStdString(), c.head10) << c.count;
        EXPECT_EQ(grid->cellText(1, 10).toStdString(), c.cell10) << c.count;
    }
}

TEST_F(PagesTest, SummaryGridClickChoosesTheRecordsTheButtonsActOn)
{
    add("00000006", "20240514", "P2", "0020", "35");
    pages->setActiveTab(ResultPages::Summary);
    pages->show();
    pages->fillSummary();
    QTableWidget* table = pages->grid()->grid();
    auto click = [&](int row, int column) {
        // Column 0 is the fixed patient column, drawn by the row headings.
        QHeaderView* left = table->verticalHeader();
        QWidget* vp = column == 0 ? left->viewport() : table->viewport();
        QPoint at = column == 0 ? QPoint(left->width() / 2, left->sectionViewportPosition(row) + left->sectionSize(row) / 2)
                                : table->visualItemRect(table->item(row, column)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), QPointF(vp->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(vp, &e);
        }
        Rows keys;
        for (const auto& r : pages->grid()->selectedRecords()) keys.push_back(r.keyNo + " " + r.kanjyaId);
        return keys;
    };
    // The patient cell takes every filled cell of its row, as a cell of the last column does; any
    // other slot cell only itself.
    EXPECT_EQ(click(1, 0), (Rows{"00000001 P1", "00000002 P1"}));
    EXPECT_EQ(click(1, 1), Rows{"00000001 P1"});
    EXPECT_EQ(click(1, 10), (Rows{"00000001 P1", "00000002 P1"}));
    EXPECT_EQ(click(2, 1), Rows{"00000006 P2"});
    EXPECT_EQ(click(1, 5), Rows{});   // an empty cell
    // The linked-record button takes the row's patient, whichever of its cells is clicked.
    EXPECT_EQ(pages->grid()->selectedRowPatient(), "P1");
    EXPECT_EQ(click(2, 0), Rows{"00000006 P2"});
    EXPECT_EQ(pages->grid()->selectedRowPatient(), "P2");
}

TEST_F(PagesTest, SummaryHeadingRowAndPatientColumnStayInViewWhileScrolling)
{
    for (int i = 0; i < 40; ++i) {
        char key[9], pid[4];
        std::snprintf(key, sizeof key, "%08d", 100 + i);
        std::snprintf(pid, sizeof pid, "Q%02d", i);
        add(key, "20240514", pid, "0020", "20");
    }
    pages->setActiveTab(ResultPages::Summary);
    pages->show();
    pages->fillSummary();
    QTableWidget* table = pages->grid()->grid();
    table->resize(913, 337);   // 13,700 x 5,055 twips
    QApplication::processEvents();
    table->scrollToBottom();
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // The slot names are still drawn above the cells, the patients still left of them.
    QHeaderView* top = table->horizontalHeader();
    QHeaderView* left = table->verticalHeader();
    ASSERT_TRUE(top->isVisible());
    ASSERT_TRUE(left->isVisible());
    EXPECT_EQ(top->height(), 23);
    EXPECT_EQ(left->width(), 167);
    EXPECT_EQ(top->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "血算");
    const int last = table->rowCount() - 1;
    EXPECT_EQ(pages->grid()->cellText(last, 0).toStdString(), "(Q39) ");
    const int y = left->sectionViewportPosition(last);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + left->sectionSize(last), left->viewport()->height());
    EXPECT_GE(top->sectionViewportPosition(10), 0);
    EXPECT_LE(top->sectionViewportPosition(10) + top->sectionSize(10), top->viewport()->width());
    // The heading row and the patient column are no cells of the scrolled area.
    EXPECT_TRUE(table->isRowHidden(0));
    EXPECT_TRUE(table->isColumnHidden(0));
}

TEST_F(PagesTest, SummaryGridShowsItsSelectionWithoutAFocusFrame)
{
    pages->setActiveTab(ResultPages::Summary);
    pages->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pages.get()));
    pages->fillSummary();
    QTableWidget* table = pages->grid()->grid();
    const QRect cell = table->visualItemRect(table->item(1, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(table->item(1, 1)->isSelected());
    // Away by a click, back by the keyboard: the current cell would now get its focus frame.
    QTest::mouseClick(pages->summaryDate(), Qt::LeftButton);
    for (int i = 0; i < 20 && !table->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(table->hasFocus());
    const QImage focused = table->viewport()->grab(cell).toImage();
    QTest::mouseClick(pages->summaryDate(), Qt::LeftButton);
    ASSERT_FALSE(table->hasFocus());
    const QImage unfocused = table->viewport()->grab(cell).toImage();
    EXPECT_EQ(focused, unfocused);
    const QColor highlight = table->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(unfocused.pixelColor(2, 2), highlight) << "the selection stays highlighted";
}

TEST_F(PagesTest, RendersFilledListsOffscreen)
{
    pages->setActiveTab(ResultPages::Today);
    pages->show();
    pages->refillAll();
    QImage img = pages->grab().toImage();
    ASSERT_FALSE(img.isNull());
    auto* view = pages->list(ResultPages::Today)->view();
    QPoint inList = view->viewport()->mapTo(pages.get(), QPoint(view->viewport()->width() - 4,
                                                                view->viewport()->height() - 4));
    EXPECT_EQ(QColor(img.pixel(inList)), QColor(234, 255, 244)) << "the lists' pale green ground";
    QRect keyCell = view->visualRect(view->model()->index(1, 0));
    EXPECT_TRUE(keyCell.isValid());
    EXPECT_EQ(view->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    pages->setActiveTab(ResultPages::Summary);
    EXPECT_FALSE(pages->grab().toImage().isNull());
}

} // namespace
