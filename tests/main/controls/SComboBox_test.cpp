#include "main/controls/combo/SComboBox.h"

#include "main/controls/OleColor.h"
#include "base/paint/ColorMath.h"
#include "main/controls/scroll/XPVScroll.h"

#include <QApplication>
#include <QDate>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace qz {
namespace {

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Clicks row r of the open list: the mouse moves there first, as a real pointer does.
void ClickRow(SComboBox& box, int r)
{
    QWidget* list = box.ListWindow();
    const QPoint at(10, r * 20 + 10);
    Send(list, QEvent::MouseMove, at);
    Send(list, QEvent::MouseButtonPress, at);
    Send(list, QEvent::MouseButtonRelease, at);
}

struct Box {
    QWidget host;
    SComboBox* box = new SComboBox(&host);
    Box(std::initializer_list<const char*> items, int style = 1)
    {
        box->setGeometry(10, 10, 120, 22);
        box->setStyle(style);
        for (const char* t : items) box->AddItem(QString::fromUtf8(t));
        host.resize(300, 200);
        host.show();
    }
    void Open()
    {
        Send(box, QEvent::MouseButtonPress, QPoint(110, 10));
        ASSERT_TRUE(box->IsDropped());
    }
};

TEST(SComboBox, PickingAnItemRaisesSelectionMadeOnce)
{
    Box b({"2回目", "3回目", "4回目"});
    QSignalSpy made(b.box, &SComboBox::SelectionMade);
    b.Open();
    EXPECT_EQ(b.box->FaceState(), 3);
    ClickRow(*b.box, 1);
    EXPECT_FALSE(b.box->IsDropped());
    ASSERT_EQ(made.count(), 1);
    EXPECT_EQ(made.at(0).at(0).toString(), QStringLiteral("3回目"));
    EXPECT_EQ(made.at(0).at(1).toInt(), 2);
    EXPECT_EQ(b.box->ListIndex(), 2);
    EXPECT_EQ(b.box->Text(), QStringLiteral("3回目"));
    EXPECT_NE(b.box->FaceState(), 3);
}

TEST(SComboBox, HostWritesRaiseNothing)
{
    Box b({"A", "B", "C"}, 0);
    QSignalSpy made(b.box, &SComboBox::SelectionMade);
    b.box->setListIndex(3);
    EXPECT_EQ(b.box->Text(), QStringLiteral("C"));
    EXPECT_EQ(b.box->EditBox()->text(), QStringLiteral("C"));
    b.box->setListIndex(-1);
    EXPECT_EQ(b.box->ListIndex(), -1);
    EXPECT_EQ(b.box->EditBox()->text(), QString());
    b.box->setText(QStringLiteral("B"));
    b.box->Clear();
    EXPECT_EQ(b.box->ListCount(), 0);
    EXPECT_EQ(made.count(), 0);
}

TEST(SComboBox, TheSoftFaceKeepsItsBackColourForGood)
{
    Box b({"A"}, 0);
    b.box->setBackColor(0x00FFFFFF);
    b.box->setAppearanceCombo(9);
    EXPECT_EQ(b.box->BackColor(), 0x00F5F9FAu);
    b.box->setAppearanceCombo(1);
    EXPECT_EQ(b.box->BackColor(), 0x00F5F9FAu);
}

TEST(SComboBox, DisabledRowsAndEmptyClicksKeepTheListOpen)
{
    Box b({"A", "B"});
    b.box->ItemEnabled(2, false);
    QSignalSpy made(b.box, &SComboBox::SelectionMade);
    b.Open();
    Send(b.box->ListWindow(), QEvent::MouseButtonRelease, QPoint(10, 10));   // nothing hot yet
    EXPECT_TRUE(b.box->IsDropped());
    ClickRow(*b.box, 1);
    EXPECT_TRUE(b.box->IsDropped());
    EXPECT_EQ(made.count(), 0);
    b.box->setListIndex(1);   // a host write repaints the face, which closes the list
    EXPECT_FALSE(b.box->IsDropped());
}

// The row under the mouse gives the list its item's tool tip and mouse icon, kept until another
// row lights up; a row without them leaves no tip and the ordinary pointer.
TEST(SComboBox, HotRowLendsTheListItsToolTipAndMouseIcon)
{
    Box b({});
    controls::ItemOptions tipped;
    tipped.toolTipText = "二回目の検査";
    auto icon = std::make_shared<controls::ItemPicture>();
    icon->width = icon->height = 16;
    icon->argb.assign(256, 0xFF0000FFu);
    tipped.mouseIcon = icon;
    b.box->AddItem("A");
    b.box->AddItem("B", tipped);
    b.Open();
    QWidget* list = b.box->ListWindow();
    Send(list, QEvent::MouseMove, QPoint(10, 30));
    EXPECT_EQ(list->toolTip(), QStringLiteral("二回目の検査"));
    EXPECT_EQ(list->cursor().shape(), Qt::BitmapCursor);
    Send(list, QEvent::MouseMove, QPoint(10, 10));
    EXPECT_EQ(list->toolTip(), QString());
    EXPECT_EQ(list->cursor().shape(), Qt::ArrowCursor);
}

// The colour properties store system colours translated; those of the closed face repaint it at
// once, closing an open list; the list's own colours leave it open.
TEST(SComboBox, ColourPropertiesTranslateAndRepaint)
{
    Box b({"A", "B"});
    b.box->setArrowColor(0x0000FF);   // red
    int red = 0;
    const QImage face = b.box->FaceImage();
    for (int y = 0; y < face.height(); ++y)
        for (int x = face.width() - 20; x < face.width(); ++x) red += (face.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    EXPECT_GT(red, 0) << "the arrow is drawn in the new colour";

    b.box->setNormalBorderColor(0x8000000F);
    EXPECT_EQ(b.box->NormalBorderColor(), paint::OleToRgb(0x8000000F)) << "a system colour is stored as its RGB value";
    EXPECT_LT(b.box->NormalBorderColor(), 0x80000000u);
    b.Open();
    b.box->setSelectListColor(0x00112233);
    b.box->setHighLightColorText(0x8000000F);
    EXPECT_TRUE(b.box->IsDropped());
    EXPECT_EQ(b.box->SelectListColor(), 0x00112233u);
    b.box->setGradientColor1(0x00445566);
    EXPECT_FALSE(b.box->IsDropped());
    EXPECT_EQ(b.box->GradientColor1(), 0x00445566u);

    controls::ItemOptions tagged;
    tagged.itemTag = "kenshin";
    b.box->AddItem("C", tagged);
    EXPECT_EQ(b.box->ItemTag(3), QStringLiteral("kenshin"));
    EXPECT_EQ(b.box->ItemTag(4), QString());
    const QString version = SComboBox::GetControlVersion();
    EXPECT_TRUE(version.startsWith(QStringLiteral("SComboBox 1.0.1X"))) << version.toStdString();
    EXPECT_TRUE(version.contains(QString::number(QDate::currentDate().year())));
}

// The selected item's picture stands at the face's left with the text after it; appearance 10
// draws the user picture of its state as its button.
TEST(SComboBox, FaceShowsTheSelectedItemsPictureAndTheUserPictures)
{
    Box b({}, 0);
    auto red = std::make_shared<controls::ItemPicture>();
    red->width = red->height = 16;
    red->argb.assign(256, 0xFFFF0000u);
    controls::ItemOptions pictured;
    pictured.image = red;
    b.box->AddItem("A", pictured);
    b.box->AddItem("B");
    b.box->setListIndex(1);
    const int y = std::abs(b.box->height() / 2 - 7);
    EXPECT_EQ(b.box->FaceImage().pixel(5 + 8, y + 8) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(b.box->EditBox()->x(), 27);
    b.box->setListIndex(2);
    EXPECT_EQ(b.box->EditBox()->x(), 8);

    QImage green(17, 18, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    b.box->setNormalPictureUser(green);
    b.box->setAppearanceCombo(10);
    const QImage face = b.box->FaceImage();
    EXPECT_EQ(face.pixel(b.box->width() - 18 + 8, std::abs(b.box->height() / 2 - 11) + 9) & 0xFFFFFF, 0x00FF00u);
}

// MousePointer sets the pointer over the box; with 99 the MouseIcon shows over the arrow button only.
TEST(SComboBox, MousePointerAndIconOverTheBox)
{
    Box b({"A"});
    auto hover = [&](int x) {
        QHoverEvent e(QEvent::HoverMove, QPointF(x, 10), b.box->mapToGlobal(QPointF(x, 10)), QPointF(x, 9));
        QApplication::sendEvent(b.box, &e);
        return b.box->cursor().shape();
    };
    b.box->setMousePointer(11);
    EXPECT_EQ(hover(20), Qt::WaitCursor);
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    b.box->setMouseIcon(icon);
    b.box->setMousePointer(99);
    EXPECT_EQ(hover(b.box->width() - 5), Qt::BitmapCursor);
    EXPECT_EQ(hover(20), Qt::ArrowCursor);
}

TEST(SComboBox, KeysMoveTheHighlightOnly)
{
    Box b({"A", "B", "C"});
    QSignalSpy made(b.box, &SComboBox::SelectionMade);
    b.box->setFocus();
    QTest::keyClick(b.box, Qt::Key_F4);
    ASSERT_TRUE(b.box->IsDropped());
    QWidget* list = b.box->ListWindow();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(b.box->Drop().HotItem(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(b.box->IsDropped());
    EXPECT_EQ(b.box->ListIndex(), -1);
    EXPECT_EQ(made.count(), 0);
}

TEST(SComboBox, F4InTheTextBoxOpensTheListOncePerPress)
{
    Box b({"A", "B"}, 0);
    QTest::keyClick(b.box->EditBox(), Qt::Key_F4);   // press and release
    EXPECT_TRUE(b.box->IsDropped());
}

TEST(SComboBox, TypingSelectsAndCompletes)
{
    Box b({"Domain", "Main", "Sub"}, 0);
    QSignalSpy made(b.box, &SComboBox::SelectionMade);
    QLineEdit* edit = b.box->EditBox();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Sub"));
    EXPECT_EQ(b.box->ListIndex(), 3);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("free text"));
    EXPECT_EQ(b.box->ListIndex(), -1);
    EXPECT_EQ(b.box->Text(), QStringLiteral("free text")) << "Text is what was typed";

    b.box->setAutoCompleteWord(true);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("Ma"));
    EXPECT_EQ(edit->text(), QStringLiteral("Main"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("in"));
    EXPECT_EQ(b.box->ListIndex(), 2);
    EXPECT_EQ(made.count(), 0);
}

TEST(SComboBox, ASmallBoxGrowsToItsAppearancesLeast)
{
    // 500 x 200 twips grows to 570 x 300 twips, and to 310 (21 pixels) with the circle button.
    QWidget host;
    auto* box = new SComboBox(&host);
    box->setAppearanceCombo(1);
    box->setGeometry(0, 0, 33, 13);
    EXPECT_EQ(box->size(), QSize(38, 20));
    box->setAppearanceCombo(12);
    EXPECT_EQ(box->size(), QSize(38, 21));
    box->resize(200, 10);
    EXPECT_EQ(box->size(), QSize(200, 21));
    host.show();
    box->resize(20, 40);
    EXPECT_EQ(box->size(), QSize(38, 40));
}

TEST(SComboBox, HoverAndEnabledStates)
{
    Box b({"A"});
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b.box, &enter);
    EXPECT_EQ(b.box->FaceState(), 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b.box, &leave);
    EXPECT_EQ(b.box->FaceState(), 1);
    b.box->setEnabled(false);
    EXPECT_EQ(b.box->FaceState(), -1);
    Send(b.box, QEvent::MouseButtonPress, QPoint(110, 10));
    EXPECT_FALSE(b.box->IsDropped());
}

// Alignment places the row texts: left after the picture room, right, or centred.
TEST(SComboBox, AlignmentPlacesTheRowTexts)
{
    auto inkSpan = [](const QImage& list, int row) {
        int first = list.width(), last = -1;
        for (int y = row * 20 + 2; y < row * 20 + 18; ++y)
            for (int x = 2; x < list.width() - 2; ++x)
                if ((list.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::make_pair(first, last);
    };
    const struct {
        int alignment;
        bool (*where)(int first, int last, int width);
    } cases[] = {
        {0, [](int first, int, int w) { return first < w / 4; }},
        {1, [](int, int last, int w) { return last > w - 12 && last < w - 2; }},
        {2, [](int first, int last, int w) { return std::abs((first + last) / 2 - w / 2) <= 3; }},
    };
    for (const auto& c : cases) {
        Box b({"WW", "WW"});
        b.box->setAlignment(c.alignment);
        b.Open();
        const QImage list = b.box->ListWindow()->grab().toImage();
        const auto [first, last] = inkSpan(list, 1);
        ASSERT_LE(first, last) << c.alignment;
        EXPECT_TRUE(c.where(first, last, list.width())) << c.alignment << ": " << first << ".." << last;
    }
}

TEST(SComboBox, ListPaintsTheHighlightAndTheScrollBar)
{
    Box b({});
    for (int i = 1; i <= 20; ++i) b.box->AddItem(QString::number(i));
    b.box->setListIndex(10);
    b.Open();
    const QImage list = b.box->ListWindow()->grab().toImage();
    ASSERT_EQ(list.height(), 7 * 20);
    // Opened on item 10 with seven rows of twenty items: Max 13, Value |13 - 7| = 6, row 3.
    ASSERT_EQ(b.box->Drop().ScrollValue(), 6);
    EXPECT_EQ(list.pixelColor(60, 3 * 20 + 10), controls::OleColor(0x00C56A31)) << "highlight fill";
    EXPECT_EQ(list.pixelColor(60, 4 * 20 + 10), controls::OleColor(0x00FFFFFF));
    auto* bar = b.box->ListWindow()->findChild<XPVScroll*>();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Max(), 13);
    EXPECT_EQ(bar->Value(), b.box->Drop().ScrollValue());
    bar->setValue(0);   // scrolling moves the rows and the highlight follows the key cursor
    EXPECT_EQ(b.box->Drop().ScrollValue(), 0);
}

TEST(SComboBox, WheelScrollsTheOpenList)
{
    Box b({});
    for (int i = 1; i <= 20; ++i) b.box->AddItem(QString::number(i));
    b.box->setListIndex(10);
    b.Open();
    QWidget* list = b.box->ListWindow();
    ASSERT_EQ(b.box->Drop().ScrollValue(), 6);   // seven rows of twenty, opened on item 10
    auto turn = [list](int delta) {
        const QPointF at(20, 30);
        QWheelEvent e(at, list->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &e);
    };
    const int lines = QApplication::wheelScrollLines();
    turn(-120);   // towards the user: later items
    EXPECT_EQ(b.box->Drop().ScrollValue(), std::min(6 + lines, 13));
    EXPECT_EQ(list->findChild<XPVScroll*>()->Value(), b.box->Drop().ScrollValue());
    for (int i = 0; i < 10; ++i) turn(-120);
    EXPECT_EQ(b.box->Drop().ScrollValue(), 13) << "stops at the last row";
    for (int i = 0; i < 10; ++i) turn(120);
    EXPECT_EQ(b.box->Drop().ScrollValue(), 0) << "stops at the first";
    turn(60);   // half a notch up at the top, then half a notch down: no move either way
    turn(-60);
    EXPECT_EQ(b.box->Drop().ScrollValue(), 0);
    EXPECT_TRUE(b.box->IsDropped());
}

// A separator lies 32 twips below the text of the item that carries it (the text starts 20 twips
// below the row's reference line 295 r + 67 and takes one font line), in the button-shadow colour.
TEST(SComboBox, SeparatorLinesUnderTheirItems)
{
    const QColor shadow = controls::OleColor(0x80000010);
    auto build = [](Box& b, int count, std::initializer_list<int> separated) {
        for (int i = 1; i <= count; ++i) {
            controls::ItemOptions o;
            o.separatorLine = std::find(separated.begin(), separated.end(), i) != separated.end();
            b.box->AddItem(QString::number(i), o);
        }
    };
    auto lineRow = [](const SComboBox& box, int r) {   // pixel row of the line above row r
        const int lineTw = QFontMetrics(box.font()).height() * 15;
        return (295 * (r - 1) + 67 + 20 + lineTw + 32) / 15;
    };
    {
        // Five items, the 2nd and the last separated, nothing selected: one line, between rows 1 and 2.
        Box b({});
        build(b, 5, {2, 5});
        b.Open();
        const QImage list = b.box->ListWindow()->grab().toImage();
        const int at = lineRow(*b.box, 2);
        ASSERT_GT(at, 20);
        ASSERT_LT(at, 60);
        EXPECT_EQ(list.pixelColor(60, at), shadow);
        for (int y = 1; y < list.height() - 1; ++y)
            if (y != at) EXPECT_NE(list.pixelColor(60, y), shadow) << "no other line, row " << y;
    }
    for (int hot : {2, 3}) {
        // The 2nd or the 3rd item under the mouse: no line between them.
        Box b({});
        build(b, 5, {2});
        b.Open();
        Send(b.box->ListWindow(), QEvent::MouseMove, QPoint(10, (hot - 1) * 20 + 10));
        const QImage list = b.box->ListWindow()->grab().toImage();
        for (int y = 1; y < list.height() - 1; ++y) EXPECT_NE(list.pixelColor(60, y), shadow) << hot << ", row " << y;
    }
    {
        // Twenty items, eight rows, item 10 selected: items 5 to 12 show and item 4, scrolled out
        // just above, draws its line 32 twips below its own text, at the top of the window.
        Box b({});
        build(b, 20, {4});
        b.box->setNumberItemsToShow(8);
        b.box->setListIndex(10);
        b.Open();
        ASSERT_EQ(b.box->Drop().ScrollValue(), 4);
        const int at = lineRow(*b.box, 0);
        ASSERT_GE(at, 0) << "font too small for the line to reach the window";
        const QImage list = b.box->ListWindow()->grab().toImage();
        EXPECT_EQ(list.pixelColor(60, at), shadow);
    }
    {
        // The text of the item scrolled out above ends above the window, descenders included.
        Box b({});
        for (int i = 1; i <= 20; ++i) b.box->AddItem(QStringLiteral("gjpqy漢字"));
        b.box->setNumberItemsToShow(8);
        b.box->setListIndex(10);
        b.Open();
        const QImage list = b.box->ListWindow()->grab().toImage();
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < list.width() - 20; ++x)
                EXPECT_EQ(list.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    }
}

// A font given to the box: the box takes all of it, its text box only the name.
TEST(SComboBox, TheTextBoxTakesTheFontsNameOnly)
{
    QWidget host;
    QFont made = host.font();
    made.setPointSizeF(9);
    host.setFont(made);
    SComboBox box(&host);
    auto* edit = box.findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    QFont given(QStringLiteral("Courier New"), 14);
    given.setBold(true);
    given.setItalic(true);
    box.setFont(given);
    EXPECT_EQ(box.font().pointSizeF(), 14);
    EXPECT_TRUE(box.font().bold());
    EXPECT_EQ(edit->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(edit->font().pointSizeF(), 9);
    EXPECT_FALSE(edit->font().bold());
    EXPECT_FALSE(edit->font().italic());
    // A font given to the host window reaches a box without one of its own as a whole and its
    // text box by name.
    SComboBox plain(&host);
    auto* plainEdit = plain.findChild<QLineEdit*>();
    host.setFont(QFont(QStringLiteral("Serif"), 20));
    EXPECT_EQ(plain.font().pointSizeF(), 20);
    EXPECT_EQ(plainEdit->font().family(), QStringLiteral("Serif"));
    EXPECT_EQ(plainEdit->font().pointSizeF(), 9);
}

} // namespace
} // namespace qz
