#include "main/controls/QmButtonXPBlue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace qz {
namespace {

using button::FaceInput;

// The colour value (0x00BBGGRR) of a face pixel, or -1 where the face is transparent.
long long At(const QImage& img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    if (qAlpha(p) == 0) return -1;
    return paint::MakeRgb({qRed(p), qGreen(p), qBlue(p)});
}

FaceInput Blue(int state)
{
    FaceInput in;
    in.w = 89;
    in.h = 25;
    in.state = state;
    return in;
}

TEST(QmButtonXPBlue, FacePixelsByLook)
{
    FaceInput focused = Blue(button::Normal);
    focused.formActive = focused.hasFocus = true;
    FaceInput hot = Blue(button::Hot);
    hot.mouseOver = true;
    FaceInput held = Blue(button::Hot);  // button held, pointer outside: the hot ring
    held.mouseHeld = true;
    FaceInput pushedIn = focused;        // a pushed-in check button pressed again: no ring
    pushedIn.checkBoxMode = pushedIn.value = true;
    pushedIn.state = button::Pressed;
    FaceInput inactive = focused;
    inactive.formActive = false;
    FaceInput square = Blue(button::Normal);
    square.buttonShape = 3;
    FaceInput left = Blue(button::Normal);
    left.buttonShape = 1;
    // A light end of the gradient given by OverrideColor 5 leaves the rings' own white alone.
    FaceInput pinkHot = hot;
    pinkHot.colors.light = {255, 192, 203};
    FaceInput pinkFocused = focused;
    pinkFocused.colors.light = {255, 192, 203};

    struct Probe {
        const char* what;
        const FaceInput& in;
        int x, y;
        long long want;
    } probes[] = {
        {"normal: mean colour at the split", Blue(button::Normal), 40, 12, 0xF2F5F6},
        {"normal: outline", Blue(button::Normal), 0, 12, 0x725644},
        {"normal: corner pixel", Blue(button::Normal), 1, 1, 0x725644},
        {"normal: outside the region", Blue(button::Normal), 0, 0, -1},
        {"normal: outside the region", Blue(button::Normal), 88, 23, -1},
        {"pressed: flat face", Blue(button::Pressed), 40, 12, 0xD9DEDF},
        {"pressed: band row 1", Blue(button::Pressed), 40, 1, 0xCCD1D2},
        {"pressed: band column 1", Blue(button::Pressed), 1, 12, 0xCCD1D2},
        {"pressed: band row 2", Blue(button::Pressed), 40, 2, 0xD1D6D7},
        {"pressed: band column 2", Blue(button::Pressed), 2, 12, 0xD1D6D7},
        {"pressed: band row h-3", Blue(button::Pressed), 40, 22, 0xDEE3E4},
        {"pressed: band column w-3", Blue(button::Pressed), 86, 12, 0xDEE3E4},
        {"pressed: band row h-2", Blue(button::Pressed), 40, 23, 0xE1E6E7},
        {"pressed: band column w-2", Blue(button::Pressed), 87, 12, 0xE1E6E7},
        {"disabled: face", Blue(button::Disabled), 40, 12, 0xFAFBFB},
        {"disabled: outline", Blue(button::Disabled), 0, 12, 0x999999},
        {"focus ring top", focused, 40, 1, 0xFCDBC5},
        {"focus ring second row", focused, 40, 2, 0xEFCEB8},
        // The sides' gradient counts from row 0, so its first row (2) is already a little darker.
        {"focus ring side, column 1", focused, 1, 2, 0xEECBB4},
        {"focus ring side, column 2", focused, 2, 2, 0xEECBB4},
        {"focus ring bottom", focused, 40, 22, 0xE4AD89},
        {"focus ring last row", focused, 40, 23, 0xDFA884},
        {"no focus ring on an inactive window", inactive, 40, 1, 0xFEFEFE},
        {"hot ring top", hot, 40, 1, 0x98D9FC},
        {"hot ring second row", hot, 40, 2, 0x8BCCEF},
        {"hot ring bottom", hot, 40, 22, 0x30B3F8},
        {"hot ring last row", hot, 40, 23, 0x23A6EB},
        {"held outside: hot ring", held, 40, 1, 0x98D9FC},
        {"pushed in: darker-top gradient, no ring", pushedIn, 40, 12, 0xE7E9E9},
        {"pushed in: top row of the gradient", pushedIn, 40, 1, 0xCED3D4},
        {"square: corners kept, no corner pixel", square, 0, 0, 0x725644},
        {"square: no corner pixel", square, 1, 1, 0xFEFEFE},
        {"left square: left corner kept", left, 0, 0, 0x725644},
        {"left square: right corner cut", left, 88, 0, -1},
        {"other light end: hot ring top", pinkHot, 40, 1, 0x98D9FC},
        {"other light end: hot ring second row", pinkHot, 40, 2, 0x8BCCEF},
        {"other light end: focus ring top", pinkFocused, 40, 1, 0xFCDBC5},
        {"other light end: focus ring second row", pinkFocused, 40, 2, 0xEFCEB8},
    };
    for (const Probe& p : probes) EXPECT_EQ(At(button::PaintFace(p.in), p.x, p.y), p.want) << p.what;
}

TEST(QmButtonXPBlue, CaptionAndPicturePlaces)
{
    struct Case {
        const char* what;
        QSize text;
        int alignment;
        QRect caption, picture;
    } cases[] = {
        {"caption alone centred", {40, 12}, 4, {30, 9, 40, 12}, {}},
        {"picture left of the caption, one block", {40, 12}, 4, {39, 9, 40, 12}, {21, 7, 16, 16}},
        {"picture at the left margin", {40, 12}, 3, {39, 9, 40, 12}, {4, 7, 16, 16}},
        {"picture at the top margin, no caption", {}, 7, {50, 15, 0, 0}, {42, 4, 16, 16}},
    };
    for (const Case& c : cases) {
        const QSize picture = c.picture.isNull() ? QSize() : QSize(16, 16);
        const button::Layout l = button::LayoutFace(100, 30, c.text, !c.text.isEmpty(), picture, c.alignment);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(l.caption, c.caption) << c.what;
        }
        EXPECT_EQ(l.picture, c.picture) << c.what;
    }
    // A white picture at half opacity over the face.
    EXPECT_EQ(paint::MakeRgb(button::BlendPixel(paint::SplitRgb(0xE6EBEC), {255, 255, 255}, 0.5)), 0xF2F5F6u);
}

// The face pixel under a picture pixel drawn on an 89 x 25 normal face with no caption.
TEST(QmButtonXPBlue, PicturePixels)
{
    const long long faceAt12 = At(button::PaintFace(Blue(button::Normal)), 40, 12);
    const long long faceAt4 = At(button::PaintFace(Blue(button::Normal)), 40, 4);
    // An icon: transparent corner, black pixel, red body.
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(qRgb(255, 0, 0));
    icon.setPixel(0, 0, qRgba(0, 0, 0, 0));
    icon.setPixel(1, 0, qRgb(0, 0, 0));
    // A bitmap: grey body (the mask colour), one black pixel.
    QImage bitmap(16, 16, QImage::Format_RGB32);
    bitmap.fill(qRgb(192, 192, 192));
    bitmap.setPixel(1, 0, qRgb(0, 0, 0));
    // Quarters of four colours, 32 x 32.
    QImage big(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) big.setPixel(x, y, x < 16 ? (y < 16 ? 0xFF0000FF : 0xFF00FF00) : 0xFFFF0000);

    struct Case {
        const char* what;
        QImage picture;
        bool useMask;
        int alignment;
        QSize size;  // drawn size
        int x, y;
        long long want;
    } cases[] = {
        // Alignment 4 without caption: the 16 x 16 picture at (36, 4).
        {"icon, mask on: transparent pixel shows the face", icon, true, 4, {16, 16}, 36, 4, faceAt4},
        {"icon, mask on: black pixel stays black", icon, true, 4, {16, 16}, 37, 4, 0x000000},
        {"icon, mask off: transparent pixel shows the face", icon, false, 4, {16, 16}, 36, 4, faceAt4},
        {"icon, mask off: black pixel shows the face", icon, false, 4, {16, 16}, 37, 4, faceAt4},
        {"icon, mask off: body drawn", icon, false, 4, {16, 16}, 40, 12, 0x0000FF},
        {"bitmap, mask on: mask colour shows the face", bitmap, true, 4, {16, 16}, 40, 12, faceAt12},
        {"bitmap, mask off: drawn opaque", bitmap, false, 4, {16, 16}, 40, 12, 0xC0C0C0},
        {"bitmap, mask off: black stays black", bitmap, false, 4, {16, 16}, 37, 4, 0x000000},
        // 16 x 16 from a 32 x 32 bitmap: each quarter 8 x 8 from (36, 4).
        {"shrunk: top-left quarter", big, false, 4, {16, 16}, 43, 11, 0xFF0000},
        {"shrunk: bottom-left quarter", big, false, 4, {16, 16}, 43, 12, 0x00FF00},
        {"shrunk: right half", big, false, 4, {16, 16}, 44, 4, 0x0000FF},
        // Own size, centred: the picture's top-left at (28, -3); the rows above the face are cut
        // and the rest is copied unscaled from the matching offset.
        {"larger than the face: the outline over picture row 3", big, false, 0, {32, 32}, 40, 0, 0x725644},
        {"larger than the face: picture row 4 at face row 1", big, false, 0, {32, 32}, 40, 1, 0xFF0000},
        {"larger than the face: picture row 19 at face row 16", big, false, 0, {32, 32}, 40, 16, 0x00FF00},
        {"larger than the face: picture column 16 at face column 44", big, false, 0, {32, 32}, 44, 16, 0x0000FF},
    };
    for (const Case& c : cases) {
        FaceInput in = Blue(button::Normal);
        in.pictureNormal = c.picture;
        in.pictureSize = c.size;
        in.pictureAlignment = c.alignment;
        in.useMask = c.useMask;
        EXPECT_EQ(At(button::PaintFace(in), c.x, c.y), c.want) << c.what;
    }
}

// The opacity is kept in single precision: 70 % is 0.699999988, so a picture pixel 5 above the
// face moves it by 3.4999999, which rounds to 3 (at 0.7 exactly a tie, rounded to even).
TEST(QmButtonXPBlue, OpacityIsASinglePrecisionFraction)
{
    QmButtonXPBlue b;
    b.resize(89, 25);
    b.Refresh();
    const QRgb face = b.Face().pixel(44, 12);
    QImage pic(1, 1, QImage::Format_RGB32);
    pic.fill(qRgb(qRed(face) + 5, qGreen(face) + 5, qBlue(face) + 5));
    b.SetPictureNormal(pic);
    b.SetPictureAlignment(0);
    b.SetPictureOpacity(70);
    EXPECT_EQ(b.PictureOpacity(), 70);
    EXPECT_EQ(b.Face().pixel(44, 12), qRgb(qRed(face) + 3, qGreen(face) + 3, qBlue(face) + 3));
    b.SetPictureOpacity(5);
    EXPECT_EQ(b.PictureOpacity(), 10);
}

TEST(QmButtonXPBlue, ClickPaths)
{
    QmButtonXPBlue button;
    button.setCaption(QStringLiteral("OK"));
    EXPECT_EQ(button.Caption(), QStringLiteral("OK"));
    button.setText(QStringLiteral("キャンセル"));
    EXPECT_EQ(button.Caption(), QStringLiteral("キャンセル"));
    button.resize(89, 25);
    button.show();
    QSignalSpy clicks(&button, &QmButtonXPBlue::Click);
    QSignalSpy pushClicks(&button, &QPushButton::clicked);

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(pushClicks.count(), 1);

    // Pressed, dragged out and released outside: no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_EQ(button.State(), button::Pressed);
    QTest::mouseMove(&button, QPoint(200, 12));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_EQ(clicks.count(), 1);

    // Space: pressed while held, a click on release; a right press does nothing.
    QTest::keyPress(&button, Qt::Key_Space);
    EXPECT_EQ(button.State(), button::Pressed);
    QTest::keyRelease(&button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 2);
    QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(40, 12));
    EXPECT_EQ(clicks.count(), 2);

    // Code clicks count the same.
    button.click();
    EXPECT_EQ(clicks.count(), 3);

    // Value True on a push button clicks it: True inside the handler, False after.
    bool valueInHandler = false;
    auto conn = QObject::connect(&button, &QmButtonXPBlue::Click, [&] { valueInHandler = button.Value(); });
    button.SetValue(true);
    EXPECT_EQ(clicks.count(), 4);
    EXPECT_TRUE(valueInHandler);
    EXPECT_FALSE(button.Value());
    QObject::disconnect(conn);

    // The pointer's notices: the first move in is the enter alone; held by the left button, the
    // first move out is the leave.
    QSignalSpy enters(&button, &QmButtonXPBlue::MouseEnter), moves(&button, &QmButtonXPBlue::MouseMove),
        leaves(&button, &QmButtonXPBlue::MouseLeave);
    auto move = [&](QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(QEvent::MouseMove, at, button.mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(&button, &e);
    };
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&button, &enter);
    move({5, 5}, Qt::NoButton);
    EXPECT_EQ(enters.count(), 1);
    EXPECT_EQ(moves.count(), 0);
    move({6, 5}, Qt::NoButton);
    EXPECT_EQ(moves.count(), 1);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(6, 5));
    move({200, 5}, Qt::LeftButton);
    EXPECT_EQ(leaves.count(), 1);
    EXPECT_EQ(button.State(), button::Pressed);  // the first move out only leaves
    move({201, 5}, Qt::LeftButton);
    EXPECT_EQ(button.State(), button::Hot);      // held outside: the hot look
    EXPECT_EQ(leaves.count(), 1);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(clicks.count(), 4);
    // Released outside, the button keeps that look until the leave notice, which is the second leave.
    EXPECT_EQ(button.State(), button::Hot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.State(), button::Normal);
    EXPECT_EQ(leaves.count(), 2);

    button.resize(10, 40);
    EXPECT_EQ(button.size(), QSize(15, 40));
    button.setEnabled(false);
    EXPECT_EQ(button.State(), button::Disabled);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(7, 12));
    EXPECT_EQ(clicks.count(), 4);
    // Value True clicks a disabled push button too: the host asked for it, not the user.
    button.SetValue(true);
    EXPECT_EQ(clicks.count(), 5);
    EXPECT_FALSE(button.Value());
}

// A lost focus paints the rest look only while the window is active: in an inactive one the
// button keeps the look it shows (here the glow of the pointer over it).
TEST(QmButtonXPBlue, LostFocusRepaintsOnlyInAnActiveWindow)
{
    for (bool active : {true, false}) {
        QmButtonXPBlue button;
        button.resize(89, 25);
        button.show();
        if (!active) {
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(&button, &deactivate);
        }
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&button, &enter);
        QMouseEvent move(QEvent::MouseMove, QPointF(6, 5), button.mapToGlobal(QPointF(6, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &move);
        ASSERT_EQ(button.State(), button::Hot) << active;
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(&button, &out);
        EXPECT_EQ(button.State(), active ? button::Normal : button::Hot) << active;
    }
}

// The space bar: a held key repeats its key down but clicks once, when it goes up; while it is
// held the button holds the mouse, so a press elsewhere clicks nothing there and a move out is
// the leave.
TEST(QmButtonXPBlue, HeldSpaceBar)
{
    QWidget window;
    auto* b = new QmButtonXPBlue(&window);
    b->setCaption(QStringLiteral("OK"));
    b->resize(89, 25);
    window.resize(300, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    b->setFocus();
    ASSERT_TRUE(b->hasFocus());
    QSignalSpy clicks(b, &QmButtonXPBlue::Click), downs(b, &QmButtonXPBlue::KeyDown), ups(b, &QmButtonXPBlue::KeyUp),
        leaves(b, &QmButtonXPBlue::MouseLeave), mouseDowns(b, &QmButtonXPBlue::MouseDown);
    auto key = [&](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
        QApplication::sendEvent(b, &e);
    };

    key(QEvent::KeyPress, false);
    EXPECT_EQ(QWidget::mouseGrabber(), b);
    for (int i = 0; i < 3; ++i) {
        key(QEvent::KeyRelease, true);
        key(QEvent::KeyPress, true);
    }
    EXPECT_EQ(b->State(), button::Pressed);
    EXPECT_EQ(downs.count(), 4);
    EXPECT_EQ(ups.count(), 0);
    // The click's handler finds the mouse free (it may open a message box).
    QWidget* grabberInClick = b;
    auto conn = QObject::connect(b, &QmButtonXPBlue::Click, [&] { grabberInClick = QWidget::mouseGrabber(); });
    key(QEvent::KeyRelease, false);
    QObject::disconnect(conn);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(ups.count(), 1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(grabberInClick, nullptr);
    // The key notices carry Windows key codes: space 32, F2 113, Delete 46.
    for (auto [k, code] : {std::pair{Qt::Key_F2, 113}, std::pair{Qt::Key_Delete, 46}}) {
        QTest::keyClick(b, k);
        EXPECT_EQ(downs.last().at(0).toInt(), code);
        EXPECT_EQ(ups.last().at(0).toInt(), code);
    }
    EXPECT_EQ(downs.first().at(0).toInt(), 32);

    // Held space, pointer over the button, then moved out: the leave comes, the face stays pressed.
    auto move = [&](QPoint at) {
        QMouseEvent e(QEvent::MouseMove, at, b->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b, &e);
    };
    move({40, 12});
    key(QEvent::KeyPress, false);
    move({200, 12});
    EXPECT_EQ(leaves.count(), 1);
    EXPECT_EQ(b->State(), button::Pressed);
    // A press outside goes to the button: shown at rest, pressed again on the release, no click;
    // the release lets go of the mouse, and the space bar's release then clicks.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_EQ(mouseDowns.count(), 1);
    EXPECT_EQ(b->State(), button::Normal);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_EQ(b->State(), button::Pressed);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    key(QEvent::KeyRelease, false);
    EXPECT_EQ(clicks.count(), 2);

    // Another key, or the focus going elsewhere, ends the hold and lets go of the mouse.
    key(QEvent::KeyPress, false);
    QTest::keyClick(b, Qt::Key_A);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    key(QEvent::KeyRelease, false);
    EXPECT_EQ(clicks.count(), 2);
    key(QEvent::KeyPress, false);
    b->clearFocus();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(QmButtonXPBlue, DefaultButtonOfADialog)
{
    QDialog dialog;
    auto* ok = new QmButtonXPBlue(&dialog);
    ok->setCaption(QStringLiteral("OK"));
    ok->setDefault(true);
    QSignalSpy clicks(ok, &QmButtonXPBlue::Click);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(paint::MakeRgb({qRed(ok->Face().pixel(40, 2)), qGreen(ok->Face().pixel(40, 2)),
                              qBlue(ok->Face().pixel(40, 2))}),
              0xEFCEB8u);  // the default button carries the focus ring

    // A press on another button clicks it, by mouse and by space; the default stays the one the
    // window made its default (a button the focus passes over is no default for the boxes after it).
    auto* other = new QmButtonXPBlue(&dialog);
    other->setCaption(QStringLiteral("Other"));
    other->move(0, 40);
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    QSignalSpy otherClicks(other, &QmButtonXPBlue::Click);
    QTest::mousePress(other, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_FALSE(other->isDefault());
    EXPECT_TRUE(ok->isDefault());
    other->repaint();
    ok->repaint();
    QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_EQ(otherClicks.count(), 1);
    QTest::keyPress(other, Qt::Key_Space);
    other->repaint();
    QTest::keyRelease(other, Qt::Key_Space);
    EXPECT_EQ(otherClicks.count(), 2);
    EXPECT_EQ(clicks.count(), 1);
}

// Esc in a dialog clicks its cancel button, whose click decides; nothing while the button is
// disabled or a check button, wherever the focus is in the window.
TEST(QmButtonXPBlue, CancelButtonOfADialog)
{
    QDialog dialog;
    auto* cancel = new QmButtonXPBlue(&dialog);
    cancel->setCaption(QStringLiteral("キャンセル"));
    cancel->SetCancel(true);
    auto* box = new QLineEdit(&dialog);
    box->move(0, 40);
    QSignalSpy clicks(cancel, &QmButtonXPBlue::Click);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);

    struct Case {
        const char* what;
        QWidget* focus;
        bool enabled, checkBox;
        int clicks;
    } cases[] = {
        {"on the button", cancel, true, false, 1},
        {"in a box", box, true, false, 1},
        {"disabled", box, false, false, 0},
        {"a check button", box, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cancel->setEnabled(c.enabled);
        cancel->SetCheckBoxMode(c.checkBox);
        c.focus->setFocus();
        clicks.clear();
        QTest::keyClick(c.focus, Qt::Key_Escape);
        EXPECT_EQ(clicks.count(), c.clicks);
        EXPECT_EQ(cancel->Value(), false);
        EXPECT_EQ(rejected.count(), 0);   // the click's handler closes the dialog, not Esc itself
        EXPECT_TRUE(dialog.isVisible());
    }

    // Not the cancel button: Esc is the dialog's own.
    cancel->SetCheckBoxMode(false);
    cancel->setEnabled(true);
    cancel->SetCancel(false);
    clicks.clear();
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(rejected.count(), 1);
}

// A caption written with setText takes its access key at once, the last "&x" (not the first), also
// before the button was ever painted.
TEST(QmButtonXPBlue, SetTextTakesTheLastAccessKeyAtOnce)
{
    QWidget window;
    auto* b = new QmButtonXPBlue(&window);
    b->resize(89, 25);
    window.show();
    QApplication::setActiveWindow(&window);
    QSignalSpy clicks(b, &QmButtonXPBlue::Click);
    b->setText(QStringLiteral("&Save &As"));
    EXPECT_EQ(b->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 0);
    QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
    b->setText(QStringLiteral("A&&B"));
    EXPECT_TRUE(b->shortcut().isEmpty());
}

// Becoming or ceasing to be the window's default button ends the press of the space bar: its
// release clicks nothing.
TEST(QmButtonXPBlue, DefaultChangeEndsAPress)
{
    for (const bool becomesDefault : {true, false}) {
        QWidget window;
        auto* b = new QmButtonXPBlue(&window);
        b->setCaption(QStringLiteral("OK"));
        b->resize(89, 25);
        b->setDefault(!becomesDefault);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        b->setFocus();
        b->repaint();
        QSignalSpy clicks(b, &QmButtonXPBlue::Click), ups(b, &QmButtonXPBlue::KeyUp);
        auto key = [&](QEvent::Type type) {
            QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(b, &e);
        };
        key(QEvent::KeyPress);
        b->setDefault(becomesDefault);
        b->repaint();
        // The mouse the held space bar took is let go with the press.
        EXPECT_NE(QWidget::mouseGrabber(), b) << becomesDefault;
        key(QEvent::KeyRelease);
        EXPECT_EQ(clicks.count(), 0) << becomesDefault;
        EXPECT_EQ(ups.count(), 1) << becomesDefault;
        // The next press of the space bar clicks again.
        key(QEvent::KeyPress);
        key(QEvent::KeyRelease);
        EXPECT_EQ(clicks.count(), 1) << becomesDefault;
    }
}

} // namespace
} // namespace qz
