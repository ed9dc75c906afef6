#include "main/controls/tab/ucXTab.h"
#include "main/controls/tab/MoveStatus.h"
#include "main/controls/tab/TabPaint.h"
#include "tests/support/EventWait.h"

#include <QShortcut>
#include <QApplication>
#include <QFontMetrics>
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
        tabs->ReadProperties(ucXTab::WindowDesign());
        tabs->setGeometry(10, 10, 500, 200);
        tabs->setTabCount(5);
        for (int i = 0; i < 5; ++i) tabs->setPage(i, new QLabel(QString("page %1").arg(i)));
    }
    QPoint centre(int tab)
    {
        tab::TabRect r = tabs->tabRect(tab);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void useBoxes()
    {
        tab::TabLook look = tabs->look();
        look.useControlBox = true;
        tabs->setLook(look);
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

TEST(ucXTab, HandlerSwitchRunsInsideAClick)
{
    Tabs t;
    QObject::connect(t.tabs, &ucXTab::BeforeTabSwitch, [&](int next, bool*) {
        if (next == 1) t.tabs->setActiveTab(3);
    });
    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, t.centre(1));
    EXPECT_EQ(t.tabs->ActiveTab(), 1);
    EXPECT_EQ(t.tabs->LastActiveTab(), 3);
    EXPECT_EQ(t.shown(), t.tabs->page(1));
    ASSERT_EQ(t.after.count(), 2);
    EXPECT_EQ(t.after[0][0].toInt(), 0);
    EXPECT_EQ(t.after[1][0].toInt(), 3);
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

TEST(ucXTab, TheTabKeyReachesTheStrip)
{
    // The Tab key brings the focus to the strip from the field before it, as to any control.
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* strip = new ucXTab(&window);
    (new QVBoxLayout(&window))->addWidget(before);
    window.layout()->addWidget(strip);
    window.show();
    QApplication::setActiveWindow(&window);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(strip->hasFocus());
    QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(strip->ActiveTab(), 1);

}

// MouseDown hands the press to its handler: the button and place it leaves are what the control takes.
TEST(ucXTab, AMouseDownHandlerDecidesThePress)
{
    struct Case {
        const char* what;
        Qt::MouseButton pressed;
        int pressedTab;
        int setButton;    // 0: left as it came
        int movedToTab;   // -1: X and Y left as they came
        int chosen;
    } cases[] = {
        {"a right press made a left press chooses its tab", Qt::RightButton, 2, 1, -1, 2},
        {"a left press made a right press chooses none", Qt::LeftButton, 2, 2, -1, 0},
        {"a press moved to another tab chooses that one", Qt::LeftButton, 2, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Tabs t;
        QObject::connect(t.tabs, &ucXTab::MouseDown, [&](int& button, int&, float& x, float& y) {
            if (c.setButton) button = c.setButton;
            if (c.movedToTab >= 0) {
                x = static_cast<float>(t.centre(c.movedToTab).x());
                y = static_cast<float>(t.centre(c.movedToTab).y());
            }
        });
        QTest::mouseClick(t.tabs, c.pressed, {}, t.centre(c.pressedTab));
        EXPECT_EQ(t.tabs->ActiveTab(), c.chosen) << c.what;
    }
}

TEST(ucXTab, MouseAndKeyNoticesComeAroundTheirTabSteps)
{
    Tabs t;
    std::vector<std::string> seen;
    auto note = [&](const std::string& what) { seen.push_back(what + "@" + std::to_string(t.tabs->ActiveTab())); };
    QObject::connect(t.tabs, &ucXTab::MouseDown, [&](int button, int shift, float, float) {
        note("down" + std::to_string(button) + "/" + std::to_string(shift));
    });
    QObject::connect(t.tabs, &ucXTab::MouseUp, [&](int button, int, float, float) { note("up" + std::to_string(button)); });
    QObject::connect(t.tabs, &ucXTab::Click, [&] { note("click"); });
    QObject::connect(t.tabs, &ucXTab::KeyDown, [&](int key, int) { note(key == 39 ? "right" : "key"); });
    QObject::connect(t.tabs, &ucXTab::KeyUp, [&](int, int) { note("keyup"); });

    // A right press chooses no tab; a left press is noticed before it chooses its tab.
    QTest::mouseClick(t.tabs, Qt::RightButton, {}, t.centre(1));
    QTest::mouseClick(t.tabs, Qt::LeftButton, Qt::ShiftModifier, t.centre(2));
    EXPECT_EQ(seen, (std::vector<std::string>{"down2/0@0", "up2@0", "click@0", "down1/1@0", "up1@2", "click@2"}));

    // KeyDown comes after the key chose its tab, also when there is nothing to choose.
    seen.clear();
    t.showActive();
    QTest::keyClick(t.tabs, Qt::Key_Right);
    ASSERT_TRUE(t.tabs->setTabCount(1));
    QTest::keyClick(t.tabs, Qt::Key_Right);
    EXPECT_EQ(seen, (std::vector<std::string>{"right@3", "keyup@3", "right@0", "keyup@0"}));

    // The notices carry the Windows key codes.
    std::vector<int> downs, ups;
    QObject::connect(t.tabs, &ucXTab::KeyDown, [&](int key, int) { downs.push_back(key); });
    QObject::connect(t.tabs, &ucXTab::KeyUp, [&](int key, int) { ups.push_back(key); });
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Left, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_A, Qt::Key_5, Qt::Key_F1,
                      Qt::Key_Return, Qt::Key_Space})
        QTest::keyClick(t.tabs, k);
    const std::vector<int> codes{39, 37, 34, 33, 65, 53, 112, 13, 32};
    EXPECT_EQ(downs, codes);
    EXPECT_EQ(ups, codes);
}

// Enabled set on the control itself is a property the holder hears of; a window disabled around it
// is not.
TEST(ucXTab, EnabledGivesItsNotice)
{
    Tabs t;
    std::vector<std::string> names;
    QObject::connect(t.tabs, &ucXTab::PropertyChanged, [&](const QString& n) { names.push_back(n.toStdString()); });
    t.tabs->setEnabled(false);
    t.tabs->setEnabled(true);
    ASSERT_NE(t.tabs->parentWidget(), nullptr);
    t.tabs->parentWidget()->setEnabled(false);
    t.tabs->parentWidget()->setEnabled(true);
    EXPECT_EQ(names, (std::vector<std::string>{"Enabled", "Enabled"}));
}

TEST(ucXTab, ThemeDetectionHoldsThemeOne)
{
    Tabs t;
    t.tabs->setTabTheme(4);
    EXPECT_FALSE(t.tabs->UseThemeDetection());
    // Detection on: theme 1 with its colours; theme 4's picture switches stay.
    t.tabs->setUseThemeDetection(true);
    EXPECT_EQ(t.tabs->look().tabTheme, 1);
    EXPECT_EQ(t.tabs->look().activeStart, 0xFBFDFBu);
    EXPECT_EQ(t.tabs->look().pictureMask, 0xFF00FFu);
    // Theme 0 asked for: the refresh makes it 1 again and no colour is written.
    tab::TabLook coloured = t.tabs->look();
    coloured.activeStart = 0x123456;
    t.tabs->setLook(coloured);
    t.tabs->setTabTheme(0);
    EXPECT_EQ(t.tabs->look().tabTheme, 1);
    EXPECT_EQ(t.tabs->look().activeStart, 0x123456u);
    // The reset writes the scheme of the theme held.
    t.tabs->ResetAllColors();
    EXPECT_EQ(t.tabs->look().activeStart, 0xFBFDFBu);
    // Off: theme and colours stay.
    t.tabs->setUseThemeDetection(false);
    EXPECT_EQ(t.tabs->look().tabTheme, 1);
    t.tabs->setTabTheme(2);
    EXPECT_EQ(t.tabs->look().tabTheme, 2);
    t.tabs->ResetColorsToDefault();
    EXPECT_EQ(t.tabs->look().activeStart, 0xFBFDFBu);
    EXPECT_EQ(ucXTab::GetThemeInfo(), "None");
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

// The close boxes of theme 1: the box under the mouse is hovered, pressed under the button, and a
// release over a box closes its tab; the later tabs move down with their pages, pictures and states.
TEST(ucXTab, CloseBoxHoversPressesAndRemovesItsTab)
{
    Tabs t;
    t.useBoxes();
    t.tabs->setActiveTab(3);
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    t.tabs->setTabPicture(3, red);
    t.tabs->setTabEnabled(4, false);
    QSignalSpy removed(t.tabs, &ucXTab::TabRemove);
    t.window.show();

    const tab::TabRect b = tab::ControlBoxOf(t.tabs->tabRect(2));
    const QPoint inBox(b.left + 4, b.top + 4);
    t.move(inBox);
    EXPECT_EQ(t.tabs->boxTab(), 2);
    EXPECT_EQ(t.tabs->boxState(), tab::kBoxHover);
    t.move(QPoint(b.right, b.top + 4));   // the right column is outside
    EXPECT_EQ(t.tabs->boxTab(), -1);
    QTest::mousePress(t.tabs, Qt::LeftButton, {}, inBox);
    EXPECT_EQ(t.tabs->boxTab(), 2);
    EXPECT_EQ(t.tabs->boxState(), tab::kBoxPressed);
    QTest::mouseRelease(t.tabs, Qt::LeftButton, {}, inBox);

    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].toInt(), 2);
    EXPECT_EQ(t.tabs->TabCount(), 4);
    EXPECT_EQ(t.tabs->boxTab(), -1);
    EXPECT_EQ(t.tabs->ActiveTab(), 2) << "the tab that was active (3) moved down one place";
    EXPECT_EQ(t.tabs->TabCaption(2), "Tab 3");
    EXPECT_EQ(qobject_cast<QLabel*>(t.shown())->text(), "page 3");
    EXPECT_EQ(t.tabs->TabPicture(2)->pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_FALSE(t.tabs->TabEnabled(3));
    EXPECT_TRUE(t.tabs->TabEnabled(2));

    // Where no box is drawn (theme 0) a release there closes nothing; the last tab is never removed.
    t.tabs->setTabTheme(0);
    ASSERT_TRUE(t.tabs->look().useControlBox);
    QTest::mouseClick(t.tabs, Qt::LeftButton, {}, inBox);
    EXPECT_EQ(t.tabs->TabCount(), 4);
    ASSERT_TRUE(t.tabs->setTabCount(1));
    EXPECT_FALSE(t.tabs->removeTab(0));
    EXPECT_EQ(removed.size(), 1);
}

TEST(ucXTab, InsertedTabTakesItsPlaceWithABlankPage)
{
    Tabs t;
    QSignalSpy inserted(t.tabs, &ucXTab::TabInsert);
    t.tabs->setTabCaption(1, "&Blood");
    t.tabs->setTabEnabled(2, false);

    // A new first tab while tab 0 is active: it is tab 0 and active, the old tab 0 is tab 1.
    ASSERT_TRUE(t.tabs->insertTab(-1, "&Urine"));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][0].toInt(), -1);
    EXPECT_EQ(t.tabs->TabCount(), 6);
    EXPECT_EQ(t.tabs->ActiveTab(), 0);
    EXPECT_EQ(t.tabs->TabCaption(0), "&Urine");
    EXPECT_EQ(t.tabs->TabCaption(2), "&Blood");
    EXPECT_EQ(qobject_cast<QLabel*>(t.tabs->page(1))->text(), "page 0");
    EXPECT_EQ(t.shown(), t.tabs->page(0));
    EXPECT_EQ(qobject_cast<QLabel*>(t.shown()), nullptr) << "the new tab's page is blank";
    EXPECT_FALSE(t.tabs->TabEnabled(3)) << "the state moves with its tab";
    EXPECT_TRUE(t.tabs->TabEnabled(0));
    EXPECT_EQ(t.before.count(), 0) << "no switch changed the active tab";

    // After tab 1 while tab 4 is active: the active tab moves up to 5, with one switch to 0 and one back.
    t.tabs->setActiveTab(4);
    t.before.clear();
    t.after.clear();
    ASSERT_TRUE(t.tabs->insertTab(1, "new"));
    EXPECT_EQ(t.tabs->ActiveTab(), 5);
    EXPECT_EQ(qobject_cast<QLabel*>(t.shown())->text(), "page 3");
    ASSERT_EQ(t.before.count(), 2);
    EXPECT_EQ(t.before[0][0].toInt(), 0);
    EXPECT_EQ(t.before[1][0].toInt(), 5);
    EXPECT_EQ(t.tabs->TabCaption(2), "new");
    EXPECT_EQ(t.tabs->TabCaption(3), "&Blood");

    EXPECT_FALSE(t.tabs->insertTab(-2, "x"));
    EXPECT_FALSE(t.tabs->insertTab(7, "x"));
    EXPECT_EQ(inserted.size(), 2);
}

// The mouse notices of theme 1 with close boxes: one enter per entry, hover over the active tab, the
// close box's enter, hover and exit, its button notices before the tab goes, and the wheel's.
TEST(ucXTab, MouseAndCloseBoxNotices)
{
    Tabs t;
    t.useBoxes();
    t.tabs->setActiveTab(1);
    t.window.show();
    std::vector<std::string> log;
    auto note = [&](const char* what) { return [&log, what] { log.push_back(what); }; };
    QObject::connect(t.tabs, &ucXTab::MouseEnter, note("enter"));
    QObject::connect(t.tabs, &ucXTab::MouseLeave, note("leave"));
    QObject::connect(t.tabs, &ucXTab::ControlBoxEnter, note("box enter"));
    QObject::connect(t.tabs, &ucXTab::ControlBoxExit, note("box exit"));
    QObject::connect(t.tabs, &ucXTab::MouseScrollUp, note("scroll up"));
    QObject::connect(t.tabs, &ucXTab::MouseScrollDown, note("scroll down"));
    QObject::connect(t.tabs, &ucXTab::MouseHover, [&](int tab, float, float) { log.push_back("hover " + std::to_string(tab)); });
    QObject::connect(t.tabs, &ucXTab::ControlBoxHover, [&](float x, float y) {
        log.push_back("box hover " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    });
    QObject::connect(t.tabs, &ucXTab::ControlBoxMouseDown, [&](float x, float) { log.push_back("box down " + std::to_string(int(x))); });
    QObject::connect(t.tabs, &ucXTab::ControlBoxMouseUp, [&](float x, float) { log.push_back("box up " + std::to_string(int(x))); });
    QObject::connect(t.tabs, &ucXTab::TabRemove, [&](int i) { log.push_back("removed " + std::to_string(i)); });

    const tab::TabRect b = tab::ControlBoxOf(t.tabs->tabRect(1));
    const QPoint inBox(b.left + 2, b.top + 2);
    const tab::TabRect r = t.tabs->tabRect(1);
    const QPoint onTab(r.left + 3, (r.top + r.bottom) / 2);
    ASSERT_FALSE(b.Contains(onTab.x(), onTab.y()));
    t.move(onTab);
    t.move(onTab);
    t.move(inBox);
    t.move(inBox + QPoint(1, 0));
    t.move(QPoint(b.right, b.top + 2));   // the right column is outside the box
    t.move(QPoint(r.left, 150));          // below the strip: nothing
    const std::vector<std::string> moves = {
        "enter", "hover 1", "box exit", "hover 1", "box exit", "hover 1", "box enter",
        "hover 1", "box hover " + std::to_string(inBox.x() + 1) + "," + std::to_string(inBox.y()), "hover 1", "box exit"};
    EXPECT_EQ(log, moves);

    log.clear();
    QTest::mousePress(t.tabs, Qt::LeftButton, {}, inBox);
    QTest::mouseRelease(t.tabs, Qt::LeftButton, {}, inBox);
    const std::vector<std::string> click = {"box down " + std::to_string(inBox.x()), "box up " + std::to_string(inBox.x()), "removed 1"};
    EXPECT_EQ(log, click);

    log.clear();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(t.tabs, &leave);
    t.move(QPoint(r.left, 150));
    t.wheel(t.centre(0), -120);
    t.wheel(t.centre(0), 120);
    t.tabs->setTabEnabled(t.tabs->ActiveTab(), false);
    t.wheel(t.centre(0), -120);           // the active tab is disabled: no notice
    t.tabs->setTabEnabled(t.tabs->ActiveTab(), true);
    t.tabs->setUseMouseWheelScroll(false);
    t.wheel(t.centre(0), -120);
    const std::vector<std::string> rest = {"leave", "enter", "scroll up", "scroll down"};
    EXPECT_EQ(log, rest);
}

// A bitmap picture is drawn on its tab without its mask-colour pixels.
TEST(ucXTab, TabPictureIsPaintedWithoutItsMaskColour)
{
    Tabs t;
    tab::TabLook look = t.tabs->look();
    look.pictureMask = 0x00FF00;   // OLE green
    t.tabs->setLook(look);
    QImage pic(16, 16, QImage::Format_RGB32);
    pic.fill(QColor(0, 0, 255));
    for (int x = 0; x < 16; ++x) pic.setPixel(x, 0, qRgb(0, 255, 0));
    ASSERT_TRUE(t.tabs->setTabPicture(1, pic));
    EXPECT_FALSE(t.tabs->setTabPicture(5, pic));
    t.window.show();
    const QImage face = t.tabs->grab().toImage();
    int blue = 0, green = 0;
    const tab::TabRect r = t.tabs->tabRect(1);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const QRgb c = face.pixel(x, y) & 0xFFFFFF;
            blue += c == 0x0000FF;
            green += c == 0x00FF00;
        }
    EXPECT_EQ(blue, 15 * 16);
    EXPECT_EQ(green, 0);
}

TEST(ucXTab, DrawImageStretchesAndLeavesTheTransparentColourOut)
{
    QImage dest(40, 40, QImage::Format_RGB32);
    dest.fill(Qt::white);
    QImage bmp(16, 16, QImage::Format_RGB32);
    bmp.fill(Qt::black);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) bmp.setPixel(x, y, qRgb(255, 0, 255));
    ucXTab::DrawImage(dest, bmp, qRgb(255, 0, 255), 4, 4, 32, 32);
    EXPECT_EQ(dest.pixel(4, 4), qRgb(255, 255, 255)) << "transparent half: the destination shows";
    EXPECT_EQ(dest.pixel(35, 19), qRgb(255, 255, 255));
    EXPECT_EQ(dest.pixel(4, 20), qRgb(0, 0, 0));
    EXPECT_EQ(dest.pixel(35, 35), qRgb(0, 0, 0)) << "stretched to 32 x 32";
    EXPECT_EQ(dest.pixel(36, 36), qRgb(255, 255, 255));
}

// A control added to tab 2 first switches there, then sits on that tab's page at the place given in
// the tab control's own pixels and goes out of view with its tab; -1 keeps a value and the tab.
TEST(ucXTab, AddControlPutsTheControlOnItsTab)
{
    Tabs t;
    t.window.show();
    auto* edit = new QLineEdit;
    edit->hide();
    t.tabs->AddControl(edit, 20, 40, 100, 21, 2);
    ASSERT_EQ(t.before.count(), 1);
    EXPECT_EQ(t.before[0][0].toInt(), 2);
    EXPECT_EQ(t.tabs->ActiveTab(), 2);
    EXPECT_EQ(edit->parentWidget(), t.tabs->page(2));
    EXPECT_EQ(QRect(edit->mapTo(t.tabs, QPoint(0, 0)), edit->size()), QRect(20, 40, 100, 21));
    EXPECT_TRUE(edit->isVisible());

    // -1 everywhere: the active tab and the control's own size; only its place moves with the page.
    auto* label = new QLabel("x");
    label->setGeometry(5, 6, 70, 15);
    t.tabs->AddControl(label);
    EXPECT_EQ(t.before.count(), 1) << "no switch";
    EXPECT_EQ(label->parentWidget(), t.tabs->page(2));
    EXPECT_EQ(label->geometry(), QRect(5, 6, 70, 15));
    t.tabs->AddControl(label, -1, 50);
    EXPECT_EQ(label->mapTo(t.tabs, QPoint(0, 0)).y(), 50);
    EXPECT_EQ(label->width(), 70);

    // A cancelled switch leaves the control on the tab that stays active.
    QObject::connect(t.tabs, &ucXTab::BeforeTabSwitch, [](int, bool* cancel) { *cancel = true; });
    auto* other = new QLabel("y");
    t.tabs->AddControl(other, 10, 60, -1, -1, 4);
    EXPECT_EQ(other->parentWidget(), t.tabs->page(2));

    t.tabs->AddControl(nullptr, 1, 1, 1, 1, -1);  // nothing to place
    EXPECT_FALSE(t.tabs->page(0)->isVisible());
    EXPECT_TRUE(edit->isVisible());
}

TEST(ucXTab, TabImagesCopiedAndRemoved)
{
    auto image = [](QRgb c) {
        QImage i(16, 16, QImage::Format_RGB32);
        i.fill(c);
        return i;
    };
    const QImage own = image(qRgb(9, 9, 9));
    auto pictures = [](const ucXTab& tabs) {
        std::vector<bool> has;
        for (int i = 0; i < tabs.TabCount(); ++i) has.push_back(!tabs.TabPicture(i)->isNull());
        return has;
    };
    Tabs t;
    t.tabs->setTabCount(4);
    for (int i = 0; i < 4; ++i) t.tabs->setTabPicture(i, own);

    // Two images on four tabs: tabs 0 and 1 get them, tab 2 loses its picture, tab 3 keeps its own.
    t.tabs->CopyTabImages({image(qRgb(255, 0, 0)), image(qRgb(0, 255, 0))});
    EXPECT_EQ(t.tabs->TabPicture(0)->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(t.tabs->TabPicture(1)->pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(pictures(*t.tabs), (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(t.tabs->TabPicture(3), own);
    EXPECT_FALSE(t.tabs->TabPicture(-1).has_value()) << "outside the tabs: an error, not a tab without a picture";
    EXPECT_FALSE(t.tabs->TabPicture(t.tabs->TabCount()).has_value());
    EXPECT_FALSE(t.tabs->setTabPicture(t.tabs->TabCount(), own));

    const struct {
        int index;
        bool all;
        std::vector<bool> left;
    } cases[] = {
        {-1, true, {false, false, false, false}},
        {-1, false, {true, true, true, true}},
        {2, false, {true, true, false, true}},
        {2, true, {true, true, false, true}},
        {9, true, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) t.tabs->setTabPicture(i, own);
        t.tabs->RemoveTabImages(c.index, c.all);
        EXPECT_EQ(pictures(*t.tabs), c.left) << c.index << " " << c.all;
    }
}

// One text per step of a move or size; the second event of one step says nothing; the end names the
// last step's kind, sizing when there was none.
TEST(ucXTab, MoveStatusTexts)
{
    tab::MoveStatus status;
    EXPECT_EQ(status.Finished(), "Finished Sizing.");
    status.Start(QRect(100, 100, 400, 300));
    EXPECT_EQ(status.Step(QRect(110, 100, 400, 300)), "Form is moving...");
    EXPECT_EQ(status.Step(QRect(110, 100, 400, 300)), "");
    EXPECT_EQ(status.Finished(), "Finished Moving.");
    EXPECT_EQ(status.Step(QRect(120, 105, 400, 300)), "Form is moving...");
    EXPECT_EQ(status.Step(QRect(100, 105, 420, 300)), "Form is sizing...") << "left edge: place and size";
    EXPECT_EQ(status.Finished(), "Finished Sizing.") << "a move, then a resize";
}

// The window holding the control moved by the window system: the steps, then the end after the
// window stood still.
TEST(ucXTab, StatusFollowsTheHoldingWindow)
{
    Tabs t;
    QSignalSpy status(t.tabs, &ucXTab::Status);
    auto texts = [&] {
        QStringList out;
        for (const QList<QVariant>& args : status) out << args.at(0).toString();
        return out;
    };
    auto finished = [&] { return !status.isEmpty() && texts().last().startsWith(QStringLiteral("Finished")); };
    t.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.window));
    status.clear();
    t.window.move(t.window.pos() + QPoint(30, 20));
    ASSERT_TRUE(test::EventsUntil(finished)) << texts().join(',').toStdString();
    EXPECT_EQ(texts().first(), "Form is moving...");
    EXPECT_EQ(texts().last(), "Finished Moving.");
    status.clear();
    t.window.resize(600, 260);
    ASSERT_TRUE(test::EventsUntil(finished)) << texts().join(',').toStdString();
    EXPECT_EQ(texts().first(), "Form is sizing...");
    EXPECT_EQ(texts().last(), "Finished Sizing.");
}

// The first paint raises AfterCompleteInit once, and paints what its handler set.
TEST(ucXTab, AfterCompleteInitComesOnceBeforeTheFirstPaint)
{
    Tabs t;
    int raised = 0;
    QObject::connect(t.tabs, &ucXTab::AfterCompleteInit, [&] {
        ++raised;
        t.tabs->setTabEnabled(1, false);
    });
    EXPECT_EQ(raised, 0);
    const QImage first = t.tabs->grab().toImage();
    t.tabs->grab();
    EXPECT_EQ(raised, 1);
    // A disabled tab is one flat face colour; an enabled inactive one runs from white to grey.
    const tab::TabRect r = t.tabs->tabRect(1);
    const int x = r.left + 8;   // left of the caption
    EXPECT_EQ(first.pixel(x, r.top + 6), first.pixel(x, r.bottom - 2));
    const tab::TabRect r2 = t.tabs->tabRect(2);
    EXPECT_NE(first.pixel(r2.left + 8, r2.top + 6), first.pixel(r2.left + 8, r2.bottom - 2));
}

// The caption fonts start as the container's font (the active one bold); the control's own font
// leaves them; a given inactive font is the one property pages are measured in.
TEST(ucXTab, CaptionFontsFollowTheContainerUntilSet)
{
    QWidget host;
    host.setFont(QFont(QStringLiteral("Serif"), 10));
    ucXTab tabs(&host);
    tabs.resize(300, 100);
    EXPECT_EQ(tabs.InActiveTabFont().pointSizeF(), 10);
    EXPECT_FALSE(tabs.InActiveTabFont().bold());
    EXPECT_TRUE(tabs.ActiveTabFont().bold());
    EXPECT_EQ(tabs.ActiveTabFont().pointSizeF(), 10);

    tabs.setFont(QFont(QStringLiteral("Serif"), 30));
    EXPECT_EQ(tabs.InActiveTabFont().pointSizeF(), 10) << "the control's own font changes no caption";

    tab::TabLook look = tabs.look();
    look.tabStyle = tab::kPropertyPages;
    tabs.setLook(look);
    tabs.setTabCaption(1, QStringLiteral("WWWW"));
    const QFont big(QStringLiteral("Serif"), 24);
    tabs.setInActiveTabFont(big);
    EXPECT_EQ(tabs.InActiveTabFont(), big);
    const tab::TabRect r = tabs.tabRect(1);
    EXPECT_EQ(r.right - r.left, QFontMetrics(big).horizontalAdvance(QStringLiteral("WWWW")) + 14);
    QFont active(QStringLiteral("Serif"), 8);
    tabs.setActiveTabFont(active);
    EXPECT_EQ(tabs.ActiveTabFont(), active) << "kept as given, not made bold";

    // A font object handed over is held itself: made larger afterwards, it measures the captions at
    // the next layout without another call.
    auto shared = std::make_shared<QFont>(QStringLiteral("Serif"), 10);
    tabs.setInActiveTabFont(shared);
    const int narrow = tabs.tabRect(1).right - tabs.tabRect(1).left;
    shared->setPointSize(24);
    EXPECT_EQ(tabs.InActiveTabFont().pointSizeF(), 24);
    EXPECT_GT(tabs.tabRect(1).right - tabs.tabRect(1).left, narrow);
    const QImage before = tabs.grab().toImage();
    shared->setBold(true);
    EXPECT_NE(tabs.grab().toImage(), before) << "the caption is painted in the changed font";
}

// A new control has the new-instance values; a control loaded from an empty saved state has the
// read defaults, which differ: captions without the blank and theme 1.
TEST(ucXTab, NewAndLoadedControlsStartFromTheirOwnValues)
{
    QWidget host;
    ucXTab fresh(&host);
    EXPECT_EQ(fresh.TabCount(), 3);
    EXPECT_EQ(fresh.TabCaption(0), QStringLiteral("Tab 0"));
    EXPECT_EQ(fresh.TabCaption(2), QStringLiteral("Tab 2"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fresh.TabEnabled(i)) << i;
    EXPECT_EQ(fresh.ActiveTab(), 0);
    EXPECT_EQ(fresh.look().tabTheme, 0);
    EXPECT_FALSE(fresh.look().useControlBox);
    EXPECT_EQ(fresh.look().activeHeight, 20);
    EXPECT_EQ(fresh.look().inactiveHeight, 18);
    EXPECT_TRUE(fresh.ActiveTabFont().bold());
    EXPECT_FALSE(fresh.InActiveTabFont().bold());

    // Saved: the caption of tab 0 ("Tab 0" is not its default "Tab0") and theme 0 are kept.
    PropertyBag saved;
    fresh.WriteProperties(saved);
    EXPECT_EQ(saved.Read(QStringLiteral("TabCaption(0)"), QString()).toString(), QStringLiteral("Tab 0"));
    EXPECT_EQ(saved.Read(QStringLiteral("TabTheme"), -1).toInt(), 0);
    EXPECT_FALSE(saved.Contains(QStringLiteral("TabCount")));   // 3 is its default
    EXPECT_FALSE(saved.Contains(QStringLiteral("TabStripBackColor")));
    EXPECT_TRUE(saved.Contains(QStringLiteral("ActiveTabFont")));      // bold: not the container's
    EXPECT_FALSE(saved.Contains(QStringLiteral("InActiveTabFont")));   // the container's font
    ucXTab loaded(&host);
    QSignalSpy notices(&loaded, &ucXTab::PropertyChanged);
    loaded.ReadProperties(saved);
    EXPECT_EQ(loaded.TabCaption(0), QStringLiteral("Tab 0"));
    EXPECT_EQ(loaded.look().tabTheme, 0);
    EXPECT_TRUE(loaded.ActiveTabFont().bold());
    EXPECT_TRUE(notices.isEmpty());

    ucXTab empty(&host);
    empty.ReadProperties(PropertyBag());
    EXPECT_EQ(empty.TabCount(), 3);
    EXPECT_EQ(empty.TabCaption(0), QStringLiteral("Tab0"));
    EXPECT_EQ(empty.TabCaption(2), QStringLiteral("Tab2"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(empty.TabEnabled(i)) << i;
    EXPECT_EQ(empty.look().tabTheme, 1);
    EXPECT_EQ(empty.look().activeHeight, 20);
    EXPECT_EQ(empty.look().activeStart, 0x8000000Fu);   // read, not the theme's scheme
    // Both caption fonts read as the container's font: the active one is not made bold.
    EXPECT_FALSE(empty.ActiveTabFont().bold());
    EXPECT_EQ(empty.ActiveTabFont(), host.font());
    EXPECT_EQ(empty.InActiveTabFont(), host.font());
}

// Every value saved comes back as it was, the keys read whatever their letter case; what the
// control does not keep ("TabContCtrlCnt(n)") is read past and not written again.
TEST(ucXTab, SavedSettingsLoadBackUnchanged)
{
    QWidget host;
    ucXTab tabs(&host);
    tabs.setTabCount(4);
    tabs.setTabCaption(1, QStringLiteral("検査(&K)"));
    tabs.setTabEnabled(2, false);
    tabs.setActiveTab(3);
    tab::TabLook look = tabs.look();
    look.activeStart = 0x112233;
    look.hover = 0x445566;
    look.activeHeight = 27;
    look.inactiveHeight = 22;
    look.tabStyle = tab::kPropertyPages;
    look.useControlBox = true;
    look.showFocusRect = false;
    look.pictureAlign = 2;
    look.pictureMask = 0xFF00FF;
    tabs.setLook(look);
    tabs.setTabTheme(4);
    tabs.setTabStripBackColor(0x0000FF);
    tabs.setUseMouseWheelScroll(false);
    tabs.setInActiveTabFont(QFont(QStringLiteral("Serif"), 13));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    tabs.setTabPicture(0, picture);
    tabs.setEnabled(false);

    PropertyBag saved;
    tabs.WriteProperties(saved);
    EXPECT_EQ(saved.Read(QStringLiteral("tabaccesskey(1)"), 0).toInt(), 'K');
    PropertyBag lower;
    for (const char* key : {"TabCount", "ActiveTab", "TabCaption(1)", "TabEnabled(2)", "ActiveTabBackStartColor",
                            "HoverColor", "ActiveTabHeight", "InActiveTabHeight", "TabStyle", "UseControlBox",
                            "ShowFocusRect", "PictureAlign", "PictureMaskColor", "TabTheme", "TabStripBackColor",
                            "UseMouseWheelScroll", "InActiveTabFont", "TabPicture(0)", "Enabled"}) {
        ASSERT_TRUE(saved.Contains(QString::fromLatin1(key))) << key;
        lower.Set(QString::fromLatin1(key).toLower(), saved.Read(QString::fromLatin1(key), QVariant()));
    }
    // The theme's colours were saved as colours; the lower-case copy holds the two changed above.
    for (const char* key : {"ActiveTabBackEndColor", "InActiveTabBackStartColor", "FocusedColor", "OuterBorderColor"})
        if (saved.Contains(QString::fromLatin1(key))) lower.Set(QString::fromLatin1(key), saved.Read(QString::fromLatin1(key), {}));
    lower.Set(QStringLiteral("TabContCtrlCnt(1)"), 5);

    ucXTab back(&host);
    back.ReadProperties(lower);
    EXPECT_EQ(back.TabCount(), 4);
    EXPECT_EQ(back.ActiveTab(), 3);
    EXPECT_EQ(back.TabCaption(1), QStringLiteral("検査(&K)"));
    EXPECT_FALSE(back.TabEnabled(2));
    EXPECT_TRUE(back.TabEnabled(1));
    EXPECT_EQ(back.look().activeStart, tabs.look().activeStart);
    EXPECT_EQ(back.look().hover, tabs.look().hover);
    EXPECT_EQ(back.look().activeHeight, 27);
    EXPECT_EQ(back.look().inactiveHeight, 22);
    EXPECT_EQ(back.look().tabStyle, tab::kPropertyPages);
    EXPECT_TRUE(back.look().useControlBox);
    EXPECT_FALSE(back.look().showFocusRect);
    EXPECT_EQ(back.look().pictureAlign, 2);
    EXPECT_EQ(back.look().tabTheme, 4);
    EXPECT_EQ(back.TabStripBackColor(), 0x0000FFu);
    EXPECT_FALSE(back.UseMouseWheelScroll());
    EXPECT_EQ(back.InActiveTabFont().pointSizeF(), 13);
    EXPECT_EQ(back.TabPicture(0)->pixelColor(3, 3), QColor(Qt::red));
    EXPECT_FALSE(back.isEnabled());

    PropertyBag again;
    back.WriteProperties(again);
    EXPECT_FALSE(again.Contains(QStringLiteral("TabContCtrlCnt(1)")));
    EXPECT_EQ(again.Read(QStringLiteral("TabCaption(1)"), {}), saved.Read(QStringLiteral("TabCaption(1)"), {}));

    // A strip colour equal to the container's at saving is not kept: the next load follows the
    // container again.
    QPalette green = host.palette();
    green.setColor(QPalette::Window, QColor(0, 128, 0));
    host.setPalette(green);
    ucXTab follows(&host);
    follows.setTabStripBackColor(0x008000);
    PropertyBag plain;
    follows.WriteProperties(plain);
    EXPECT_FALSE(plain.Contains(QStringLiteral("TabStripBackColor")));
}

// The program's windows load their tab controls as designed: theme 1 and tabs 25 pixels high.
TEST(ucXTab, WindowsLoadTheirDesignedLook)
{
    QWidget host;
    ucXTab tabs(&host);
    tabs.ReadProperties(ucXTab::WindowDesign());
    tab::TabLook themeOne;
    tab::ApplyTheme(themeOne, 1);
    EXPECT_EQ(tabs.look().tabTheme, 1);
    EXPECT_EQ(tabs.look().activeHeight, 25);
    EXPECT_EQ(tabs.look().inactiveHeight, 25);
    EXPECT_EQ(tabs.look().activeStart, themeOne.activeStart);
    EXPECT_EQ(tabs.look().hover, themeOne.hover);
    // Placed as new controls: the active caption in the container's font made bold.
    host.setFont(QFont(QStringLiteral("Serif"), 11));
    EXPECT_TRUE(tabs.ActiveTabFont().bold());
    EXPECT_EQ(tabs.ActiveTabFont().pointSizeF(), 11);
    EXPECT_FALSE(tabs.InActiveTabFont().bold());
}

TEST(ucXTab, StripColourFollowsTheContainerUntilSetAndSettersGiveNotice)
{
    QWidget host;
    QPalette green = host.palette();
    green.setColor(QPalette::Window, QColor(0, 128, 0));
    host.setPalette(green);
    ucXTab tabs(&host);
    tabs.ReadProperties(ucXTab::WindowDesign());
    tabs.resize(300, 100);
    QSignalSpy notices(&tabs, &ucXTab::PropertyChanged);
    // The strip's top-left corner lies outside the first tab's rounded corner.
    auto strip = [&tabs] { return tabs.grab().toImage().pixelColor(0, 0); };
    EXPECT_EQ(strip(), QColor(0, 128, 0));
    EXPECT_EQ(tabs.TabStripBackColor(), 0x008000u);
    EXPECT_TRUE(notices.isEmpty());

    tabs.setTabStripBackColor(0x0000FF);   // OLE: red
    EXPECT_EQ(tabs.TabStripBackColor(), 0x0000FFu);
    EXPECT_EQ(strip(), QColor(255, 0, 0));
    green.setColor(QPalette::Window, QColor(0, 0, 255));
    host.setPalette(green);
    EXPECT_EQ(strip(), QColor(255, 0, 0)) << "a set colour stays whatever the container shows";

    // Every appearance setter names its property, after storing the value.
    tab::TabLook look = tabs.look();
    look.hover = 0x123456;
    look.inactiveHeight = 30;
    tabs.setLook(look);
    EXPECT_EQ(tabs.look().hover, 0x123456u);
    tabs.setActiveTabFont(QFont(QStringLiteral("Serif"), 12));
    // A setter gives its notice also when the value is the one held.
    EXPECT_TRUE(tabs.setLookColor(&tab::TabLook::hover, 0x123456));
    EXPECT_TRUE(tabs.setLookHeight(&tab::TabLook::inactiveHeight, 30));
    tabs.setUseFocusedColor(true);
    tabs.setLookColor(&tab::TabLook::topLeftInner, 0x80000014);
    EXPECT_FALSE(tabs.setLookColor(&tab::TabLook::pictureMask, 0));
    QStringList names;
    for (const QList<QVariant>& n : notices) names << n.at(0).toString();
    EXPECT_EQ(names, (QStringList{"TabStripBackColor", "HoverColor", "InActiveTabHeight", "ActiveTabFont", "HoverColor",
                                  "InActiveTabHeight", "UseFocusedColor", "TopLeftInnerBorderColor"}));
    notices.clear();
    tab::TabLook switches = tabs.look();
    switches.pictureAlign = 2;
    switches.pictureSize = 1;
    switches.useMaskColor = false;
    switches.pictureMask = 0xFF00FF;
    switches.showFocusRect = false;
    tabs.setLook(switches);
    tabs.setUseMouseWheelScroll(false);
    EXPECT_FALSE(tabs.UseMouseWheelScroll());
    names.clear();
    for (const QList<QVariant>& n : notices) names << n.at(0).toString();
    EXPECT_EQ(names, (QStringList{"PictureAlign", "PictureSize", "UseMaskColor", "PictureMaskColor", "ShowFocusRect",
                                  "UseMouseWheelScroll"}));

    // The style, stored as given, repainted and named; another style than the two draws no tab
    // but keeps the close boxes where the last layout put them.
    tab::TabLook boxed = tabs.look();
    boxed.useControlBox = true;
    tabs.setLook(boxed);
    ASSERT_TRUE(tabs.look().HasThemeMarks());
    const tab::TabRect first = tabs.tabRect(0);
    ASSERT_GT(first.right, first.left);
    notices.clear();
    tabs.setTabStyle(2);
    EXPECT_EQ(tabs.TabStyle(), 2);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().at(0).toString(), "TabStyle");
    auto drawnInFirstTab = [&] {
        const QImage img = tabs.grab().toImage();
        int drawn = 0;
        for (int y = first.top; y < first.bottom; ++y)
            for (int x = first.left; x < first.right; ++x) drawn += img.pixelColor(x, y) != img.pixelColor(0, 0);
        return drawn;
    };
    EXPECT_GT(drawnInFirstTab(), 0) << "the close box";
    boxed = tabs.look();
    boxed.useControlBox = false;
    tabs.setLook(boxed);
    EXPECT_EQ(drawnInFirstTab(), 0) << "no tab";

    // A theme writes its colours without a notice for each: the holder hears of the theme, and of
    // theme detection.
    notices.clear();
    tabs.setTabTheme(4);
    EXPECT_EQ(tabs.look().outerBorder, 0xA8B9BCu);
    tabs.ResetAllColors();
    tabs.setUseThemeDetection(true);
    names.clear();
    for (const QList<QVariant>& n : notices) names << n.at(0).toString();
    EXPECT_EQ(names, (QStringList{"TabTheme", "TabTheme", "UseThemeDetection"}));
}

TEST(ucXTab, OpenDialogFiltersComeFromTheBarList)
{
    EXPECT_EQ(tab::OpenDialogFilters(""), QStringList{"All Files (*.*)"});
    EXPECT_EQ(tab::OpenDialogFilters("Text|*.txt|"), QStringList{"Text (*.txt)"});
    EXPECT_EQ(tab::OpenDialogFilters("Data|*.csv;*.dat|All (*.*)|*.*|"), (QStringList{"Data (*.csv *.dat)", "All (*.*)"}));
}


// The surface's colours and each tab's access key go back into the saved state as they were read,
// so a window design loaded and saved again keeps them; the access key read is the one the tab
// answers to.
TEST(ucXTab, ADrawingPassLeavesTheColoursTheSavedStateRecords)
{
    QWidget host;
    ucXTab tabs(&host);
    tabs.resize(300, 200);
    tabs.setTabCount(3);
    tabs.setLookColor(&tab::TabLook::activeEnd, 0x111111u);
    tabs.setLookColor(&tab::TabLook::inactiveFore, 0x222222u);
    tabs.setLookColor(&tab::TabLook::activeFore, 0x333333u);
    tabs.setLookColor(&tab::TabLook::disabledBack, 0x444444u);
    tabs.setLookColor(&tab::TabLook::disabledFore, 0x555555u);
    const auto savedAfterPainting = [&] {
        (void)tabs.grab();
        PropertyBag bag;
        tabs.WriteProperties(bag);
        return std::pair{bag.Read(QStringLiteral("BackColor"), 0x8000000Fu).toUInt(),
                         bag.Read(QStringLiteral("ForeColor"), 0u).toUInt()};
    };
    // The last tab painted is tab 2: an inactive caption while tab 0 is active.
    tabs.setActiveTab(0);
    EXPECT_EQ(savedAfterPainting(), (std::pair{0x111111u, 0x222222u}));
    tabs.setActiveTab(2);
    EXPECT_EQ(savedAfterPainting(), (std::pair{0x111111u, 0x333333u}));
    tabs.setTabEnabled(2, false);
    EXPECT_EQ(savedAfterPainting(), (std::pair{0x444444u, 0x555555u}));
    // Close boxes, drawn in themes 1 and 4 after the tabs of any style, outline in the outer border
    // colour and leave it as the text colour; in the other themes no box is drawn.
    tabs.setTabEnabled(2, true);
    tabs.setTabTheme(1);
    tabs.setLookColor(&tab::TabLook::activeEnd, 0x111111u);
    tabs.setLookColor(&tab::TabLook::activeFore, 0x333333u);
    tabs.setLookColor(&tab::TabLook::outerBorder, 0x666666u);
    tab::TabLook boxes = tabs.look();
    boxes.useControlBox = true;
    tabs.setLook(boxes);
    EXPECT_EQ(savedAfterPainting(), (std::pair{0x111111u, 0x666666u}));
    tabs.setTabStyle(2);
    EXPECT_EQ(savedAfterPainting().second, 0x666666u);
    tabs.setTabStyle(0);
    tabs.setTabTheme(0);
    tabs.setLookColor(&tab::TabLook::activeFore, 0x333333u);
    EXPECT_EQ(savedAfterPainting(), (std::pair{0x111111u, 0x333333u}));

    std::vector<QString> told;
    QObject::connect(&tabs, &ucXTab::PropertyChanged, [&](const QString& name) { told.push_back(name); });
    tabs.setForeColor(0x0000FFu);
    EXPECT_EQ(tabs.ForeColor(), 0x0000FFu);
    EXPECT_EQ(told, std::vector<QString>{QStringLiteral("ForeColor")});
}

TEST(ucXTab, SurfaceColoursAndAccessKeysAreReadAsSaved)
{
    QWidget host;
    PropertyBag saved;
    saved.Set(QStringLiteral("TabCount"), 2);
    saved.Set(QStringLiteral("TabCaption(0)"), QStringLiteral("Tab0"));
    saved.Set(QStringLiteral("TabAccessKey(0)"), static_cast<int>('Z'));
    saved.Set(QStringLiteral("BackColor"), 0x00FF00u);
    saved.Set(QStringLiteral("ForeColor"), 0x123456u);
    ucXTab tabs(&host);
    tabs.ReadProperties(saved);
    std::vector<QKeySequence> keys;
    for (const QShortcut* s : tabs.findChildren<QShortcut*>()) keys.push_back(s->key());
    EXPECT_EQ(keys, std::vector<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_Z)});
    PropertyBag again;
    tabs.WriteProperties(again);
    EXPECT_EQ(again.Read(QStringLiteral("BackColor"), {}).toUInt(), 0x00FF00u);
    EXPECT_EQ(again.Read(QStringLiteral("ForeColor"), {}).toUInt(), 0x123456u);
    EXPECT_EQ(again.Read(QStringLiteral("TabAccessKey(0)"), 0).toInt(), 'Z');
    // The defaults are left out, as every other key's.
    ucXTab fresh(&host);
    fresh.ReadProperties(PropertyBag());
    PropertyBag plain;
    fresh.WriteProperties(plain);
    EXPECT_FALSE(plain.Contains(QStringLiteral("BackColor")));
    EXPECT_FALSE(plain.Contains(QStringLiteral("ForeColor")));
}
} // namespace
} // namespace qz
