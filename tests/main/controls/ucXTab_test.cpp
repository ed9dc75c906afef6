#include "main/controls/tab/ucXTab.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace qz {
namespace {

// Five tabs on a 500 x 200 control, each page a label naming its tab.
struct Tabs {
    QWidget window;
    ucXTab* tabs = new ucXTab(&window);
    QSignalSpy before{tabs, &ucXTab::BeforeTabSwitch};
    QSignalSpy after{tabs, &ucXTab::TabSwitch};

    Tabs()
    {
        window.resize(520, 220);
        tabs->setGeometry(10, 10, 500, 200);
        tabs->setTabCount(5);
        for (int i = 0; i < 5; ++i) tabs->setPage(i, new QLabel(QString("page %1").arg(i)));
    }
    QPoint centre(int tab)
    {
        tab::TabRect r = tabs->tabRect(tab);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    QWidget* shown() const { return tabs->findChild<QStackedWidget*>()->currentWidget(); }
    void showActive()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        tabs->setFocus();
        ASSERT_TRUE(tabs->hasFocus());
    }
    void move(QPoint at)
    {
        QMouseEvent e(QEvent::MouseMove, at, tabs->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tabs, &e);
    }
    void wheel(QPoint at, int delta)
    {
        QWheelEvent e(at, tabs->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(tabs, &e);
    }
};

TEST(ucXTab, ClickSwitchesPageWithBeforeThenAfter)
{
    Tabs t;
    int activeSeenBefore = -1;
    QObject::connect(t.tabs, &ucXTab::BeforeTabSwitch, [&](int, bool*) { activeSeenBefore = t.tabs->ActiveTab(); });
    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, t.centre(3));
    EXPECT_EQ(t.tabs->ActiveTab(), 3);
    EXPECT_EQ(t.shown(), t.tabs->page(3));
    ASSERT_EQ(t.before.count(), 1);
    EXPECT_EQ(t.before[0][0].toInt(), 3);
    EXPECT_EQ(activeSeenBefore, 0);  // "before" comes while the old tab is still active
    ASSERT_EQ(t.after.count(), 1);
    EXPECT_EQ(t.after[0][0].toInt(), 0);

    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, t.centre(3));  // the active tab again
    QTest::mouseClick(t.tabs, Qt::RightButton, {}, t.centre(1));
    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, QPoint(t.centre(1).x(), 150));  // below the strip
    t.tabs->setTabEnabled(2, false);
    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, t.centre(2));
    EXPECT_EQ(t.tabs->ActiveTab(), 3);
    EXPECT_EQ(t.before.count(), 1);
}

TEST(ucXTab, CancelKeepsPage)
{
    Tabs t;
    QObject::connect(t.tabs, &ucXTab::BeforeTabSwitch, [](int, bool* cancel) { *cancel = true; });
    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, t.centre(2));
    t.tabs->setActiveTab(4);
    EXPECT_EQ(t.tabs->ActiveTab(), 0);
    EXPECT_EQ(t.shown(), t.tabs->page(0));
    EXPECT_EQ(t.before.count(), 2);
    EXPECT_EQ(t.after.count(), 0);
}

TEST(ucXTab, ProgramSwitchOutOfRangeAndCount)
{
    Tabs t;
    t.tabs->setActiveTab(2);
    t.tabs->setActiveTab(99);
    EXPECT_EQ(t.tabs->ActiveTab(), 0);
    EXPECT_EQ(t.tabs->LastActiveTab(), 2);
    t.tabs->setActiveTab(0);
    EXPECT_EQ(t.before.count(), 2);

    EXPECT_FALSE(t.tabs->setTabCount(0));
    EXPECT_EQ(t.tabs->TabCount(), 5);
    t.tabs->setActiveTab(4);
    ASSERT_TRUE(t.tabs->setTabCount(3));
    EXPECT_EQ(t.tabs->ActiveTab(), 2);
    EXPECT_EQ(t.shown(), t.tabs->page(2));
    ASSERT_TRUE(t.tabs->setTabCount(4));
    EXPECT_EQ(t.tabs->TabCaption(3), QStringLiteral("Tab 3"));
    EXPECT_NE(t.tabs->page(3), nullptr);
    EXPECT_FALSE(t.tabs->setTabCaption(4, "x"));
}

TEST(ucXTab, KeysMoveOnlyWhileTheStripHasFocus)
{
    Tabs t;
    auto* edit = new QLineEdit;
    auto* host = new QWidget;
    (new QVBoxLayout(host))->addWidget(edit);
    t.tabs->setPage(0, host);
    t.showActive();

    QTest::keyClick(t.tabs, Qt::Key_Right);
    EXPECT_EQ(t.tabs->ActiveTab(), 1);
    QTest::keyClick(t.tabs, Qt::Key_PageDown);  // needs Ctrl
    EXPECT_EQ(t.tabs->ActiveTab(), 1);
    QTest::keyClick(t.tabs, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(t.tabs->ActiveTab(), 2);
    QTest::keyClick(t.tabs, Qt::Key_Left);
    QTest::keyClick(t.tabs, Qt::Key_Left);
    QTest::keyClick(t.tabs, Qt::Key_Left);  // wraps to the last tab
    EXPECT_EQ(t.tabs->ActiveTab(), 4);
    QTest::keyClick(t.tabs, Qt::Key_Right);
    EXPECT_EQ(t.tabs->ActiveTab(), 0);

    // An arrow key in a page's field stays there.
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(t.tabs->ActiveTab(), 0);
}

TEST(ucXTab, AccessKeyChoosesTab)
{
    Tabs t;
    t.tabs->setTabCaption(2, QStringLiteral("&Search"));
    t.tabs->setTabCaption(4, QStringLiteral("&Quit"));
    t.tabs->setTabEnabled(4, false);
    t.showActive();
    QTest::keyClick(&t.window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(t.tabs->ActiveTab(), 2);
    QTest::keyClick(&t.window, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(t.tabs->ActiveTab(), 2);
    t.tabs->setTabCaption(2, QStringLiteral("Search"));  // the key goes with the caption
    t.tabs->setActiveTab(0);
    QTest::keyClick(&t.window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(t.tabs->ActiveTab(), 0);
}

TEST(ucXTab, HoverFollowsMouseAndEndsOnLeave)
{
    Tabs t;
    t.move(t.centre(2));
    EXPECT_EQ(t.tabs->hoveredTab(), 2);
    t.move(t.centre(0));  // the active tab carries no hover mark
    EXPECT_EQ(t.tabs->hoveredTab(), -1);
    t.move(t.centre(3));
    EXPECT_EQ(t.tabs->hoveredTab(), 3);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(t.tabs, &leave);
    EXPECT_EQ(t.tabs->hoveredTab(), -1);

    t.move(t.centre(3));
    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, t.centre(3));
    EXPECT_EQ(t.tabs->hoveredTab(), -1);

    tab::TabLook plain = t.tabs->look();
    plain.tabTheme = 0;  // no hover marks without a theme
    t.tabs->setLook(plain);
    t.move(t.centre(1));
    EXPECT_EQ(t.tabs->hoveredTab(), -1);
}

TEST(ucXTab, WheelOverStripOnly)
{
    Tabs t;
    t.wheel(t.centre(1), -120);  // towards the user: next tab
    EXPECT_EQ(t.tabs->ActiveTab(), 1);
    t.wheel(t.centre(1), 120);
    EXPECT_EQ(t.tabs->ActiveTab(), 0);
    t.wheel(t.centre(1), 120);  // no wrap backwards
    EXPECT_EQ(t.tabs->ActiveTab(), 0);
    t.wheel(QPoint(100, 150), -120);  // over the page
    EXPECT_EQ(t.tabs->ActiveTab(), 0);
    t.tabs->setUseMouseWheelScroll(false);
    t.wheel(t.centre(1), -120);
    EXPECT_EQ(t.tabs->ActiveTab(), 0);
}

TEST(ucXTab, DestructionRaisesNothing)
{
    auto* t = new Tabs;
    int calls = 0;
    QObject::connect(t->tabs, &ucXTab::BeforeTabSwitch, [&](int, bool*) { ++calls; });
    QObject::connect(t->tabs, &ucXTab::TabSwitch, [&](int) { ++calls; });
    t->tabs->setActiveTab(2);
    ASSERT_EQ(calls, 2);
    QPointer<QWidget> page = t->tabs->page(2);
    delete t;
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(page.isNull());
}

} // namespace
} // namespace qz
