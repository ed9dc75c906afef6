/*
 * Checks the silver button at two levels: the painting functions, which turn colours and a
 * FaceInput into a QImage that is probed pixel by pixel, and the SilverButton widget, which gets
 * synthetic Qt events. The paint tests need no widget: they fill a FaceInput, call PaintFace and
 * compare single pixels with colours from SetColors and GradientRows. The widget tests send events
 * straight to the button or its dialog with sendEvent, which returns after delivery, so states,
 * signal counts and signal order can be read on the next line. The tests share no state beyond the
 * helpers and constants below.
 */
#include "capture/shell/silverbutton/SilverButton.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QApplication>
#include <QDialog>
#include <QPixmap>

namespace qz::silver {
namespace {

// Drops the alpha, so a transparent pixel cannot be told from a painted one by this value alone;
// Is checks the alpha separately.
Rgb At(const QImage& img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

::testing::AssertionResult Is(const QImage& img, int x, int y, Rgb want)
{
    // A match needs the same colour and full opacity. A failed match can therefore mean another
    // colour or a pixel that is not opaque, which matters where a test expects false.
    const Rgb got = At(img, x, y);
    if (got == want && qAlpha(img.pixel(x, y)) == 255) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << "," << y << ") is " << got.r << "," << got.g << "," << got.b
                                         << " alpha " << qAlpha(img.pixel(x, y)) << ", want " << want.r << ","
                                         << want.g << "," << want.b;
}

// The frame colour of an enabled button. The colour test ties it to the palette: it is the focus
// colour blended halfway to black.
const Rgb kBorder{68, 86, 114};

// Every paint test starts from this 89 x 25 face, so columns run from 0 to 88 and rows from 0 to
// 24. The pixel positions and the 0 to 24 ramps in the tests depend on that size; fields not set
// here keep their defaults.
FaceInput Face(int state)
{
    FaceInput in;
    in.w = 89;
    in.h = 25;
    in.state = state;
    return in;
}

TEST(SilverColors, DefaultColourSetAndRamps)
{
    const Colors c = SetColors(kDefaultBackColor, 0);
    EXPECT_EQ(c.face, (Rgb{210, 209, 228}));
    // Each channel lies 26 below the face: 210 - 26 = 184, 209 - 26 = 183, 228 - 26 = 202.
    EXPECT_EQ(c.faceDark, (Rgb{184, 183, 202}));
    EXPECT_EQ(c.disabledFace, (Rgb{246, 246, 250}));
    EXPECT_EQ(c.disabledText, (Rgb{153, 153, 153}));
    EXPECT_EQ(BlendColor(c.focus, Rgb{0, 0, 0}, 0.5f), kBorder);
    // Pins how halves are rounded: 210 and 255 meet at 232.5 and give 232, while 228 and 255 meet
    // at 241.5 and give 242, so a half goes to the even neighbour. Rounding halves up would fail
    // here on red.
    EXPECT_EQ(BlendColor(c.face, c.light, 0.5f), (Rgb{232, 232, 242}));

    const RampRows normal = GradientRows(c.light, c.face, 50, 0, 24);
    // The split is a fractional row: 50 % of 23, one less than the distance from row 0 to row 24,
    // is 11.5. The pressed ramp below follows the same sum, 80 % of 23 being 18.4.
    EXPECT_DOUBLE_EQ(normal.split, 11.5);
    EXPECT_EQ(normal.rows.front(), (Rgb{255, 255, 255}));
    EXPECT_EQ(normal.rows.back(), c.face);
    const RampRows pressed = GradientRows(c.faceDark, c.light, 80, 0, 24);
    // Compared with a tolerance because 18.4 has no exact binary form, whereas 11.5 has one.
    EXPECT_NEAR(pressed.split, 18.4, 1e-5);
    EXPECT_EQ(pressed.rows.front(), (Rgb{184, 183, 202}));
    EXPECT_EQ(pressed.rows.back(), (Rgb{255, 255, 255}));
    // The same rounding from the dark face: 184 and 255 give 219.5, which becomes 220, and 202 and
    // 255 give 228.5, which becomes 228.
    EXPECT_EQ(BlendColor(c.faceDark, c.light, 0.5f), (Rgb{220, 219, 228}));
}

TEST(SilverPaint, StatesAtTheirPixels)
{
    const Colors c = SetColors(kDefaultBackColor, 0);
    // The ramps cover rows 0 to 24, the full height of the face, so rows[y] is the colour expected
    // at image row y.
    const RampRows normalRows = GradientRows(c.light, c.face, 50, 0, 24);
    const RampRows pressedRows = GradientRows(c.faceDark, c.light, 80, 0, 24);

    const QImage normal = PaintFace(Face(Normal));
    EXPECT_TRUE(Is(normal, 0, 12, kBorder));
    EXPECT_TRUE(Is(normal, 88, 12, kBorder));
    EXPECT_TRUE(Is(normal, 40, 24, kBorder));
    EXPECT_TRUE(Is(normal, 1, 1, kBorder));    // corner pixel
    EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0);  // outside the rounded region
    EXPECT_TRUE(Is(normal, 1, 12, c.light));   // inner white frame
    EXPECT_TRUE(Is(normal, 40, 5, normalRows.rows[5]));
    EXPECT_TRUE(Is(normal, 40, 20, normalRows.rows[20]));

    const QImage pressed = PaintFace(Face(Pressed));
    EXPECT_TRUE(Is(pressed, 40, 5, pressedRows.rows[5]));
    EXPECT_TRUE(Is(pressed, 40, 22, pressedRows.rows[22]));

    // A disabled face is flat, without a ramp, and its border takes the disabled text colour
    // instead of the usual one.
    const QImage disabled = PaintFace(Face(Disabled));
    EXPECT_TRUE(Is(disabled, 40, 5, Rgb{246, 246, 250}));
    EXPECT_TRUE(Is(disabled, 0, 12, Rgb{153, 153, 153}));

    FaceInput focused = Face(Normal);
    // Both flags are set before the ring is expected: the window is active and the button has the
    // focus.
    focused.formActive = focused.hasFocus = true;
    const QImage ring = PaintFace(focused);
    EXPECT_TRUE(Is(ring, 40, 1, Rgb{197, 219, 252}));
    EXPECT_TRUE(Is(ring, 40, 22, c.focus));

    // A hot button shows the glow, never the ring, even with the focus.
    FaceInput hot = focused;
    // Copied from the focused input, so the focus flags are still set and the glow has to win at
    // the same two pixels where the ring was found.
    hot.state = Hot;
    hot.mouseOver = true;
    const QImage glow = PaintFace(hot);
    EXPECT_TRUE(Is(glow, 40, 1, Rgb{252, 217, 152}));
    EXPECT_TRUE(Is(glow, 40, 22, c.hot));

    // A checked check button: plain white inner frame instead of the ring.
    FaceInput checked = focused;
    checked.checkBoxMode = checked.value = true;
    EXPECT_TRUE(Is(PaintFace(checked), 5, 1, c.light));

    // A state outside the four paints no face, but still its frame and border.
    FaceInput damaged = Face(Normal);
    damaged.state = 7;
    const QImage bare = PaintFace(damaged);
    // The middle must be opaque black, not transparent, because Is also demands an alpha of 255.
    EXPECT_TRUE(Is(bare, 40, 12, Rgb{0, 0, 0}));
    EXPECT_TRUE(Is(bare, 1, 12, c.light));
    EXPECT_TRUE(Is(bare, 0, 12, kBorder));
}

TEST(SilverPaint, ButtonShapes)
{
    FaceInput square = Face(Normal);
    // Shape 3 has four square corners. The border then runs through (0,0), and (1,1) lies inside
    // it, while on the default shape (1,1) is itself a border pixel of the rounded corner.
    square.buttonShape = 3;
    const QImage s = PaintFace(square);
    EXPECT_TRUE(Is(s, 0, 0, kBorder));
    EXPECT_FALSE(Is(s, 1, 1, kBorder));
    EXPECT_FALSE(Is(s, 87, 23, kBorder));

    FaceInput left = Face(Normal);
    // Shape 1 is square on the left and rounded on the right: (0,0) is border, but (88,0) is cut
    // away and the curve passes through (87,1) and (87,23).
    left.buttonShape = 1;
    const QImage l = PaintFace(left);
    EXPECT_TRUE(Is(l, 0, 0, kBorder));
    EXPECT_FALSE(Is(l, 1, 1, kBorder));
    EXPECT_TRUE(Is(l, 87, 1, kBorder));
    EXPECT_TRUE(Is(l, 87, 23, kBorder));
    EXPECT_EQ(qAlpha(l.pixel(88, 0)), 0);
}

TEST(SilverPaint, MaskColourShowsTheFace)
{
    FaceInput in = Face(Normal);
    QImage pic(8, 8, QImage::Format_RGB32);
    pic.fill(qRgb(192, 192, 192));
    // One red pixel in a picture otherwise filled with the mask grey, so one image shows both a
    // pixel that is kept and pixels that are masked out.
    pic.setPixel(0, 0, qRgb(255, 0, 0));
    in.pictureNormal = pic;
    in.pictureSize = pic.size();
    in.pictureAlignment = 0;
    const Layout l = LayoutFace(in);
    // Centred with the remainder dropped: (89 - 8) / 2 gives 40 and (25 - 8) / 2 gives 8. The red
    // pixel therefore lands on (40,8), and (43,12) is the picture's grey pixel (3,4).
    EXPECT_EQ(l.picture, QRect(40, 8, 8, 8));
    const QImage masked = PaintFace(in);
    EXPECT_TRUE(Is(masked, 40, 8, Rgb{255, 0, 0}));
    // Under a masked pixel the face's own ramp must show, here its row 12; with the mask off the
    // same pixel is plain grey.
    EXPECT_TRUE(Is(masked, 43, 12, GradientRows(in.colors.light, in.colors.face, 50, 0, 24).rows[12]));
    in.useMask = false;
    EXPECT_TRUE(Is(PaintFace(in), 43, 12, Rgb{192, 192, 192}));
}

TEST(SilverPaint, PictureLayoutAndDisabledOpacity)
{
    FaceInput in = Face(Normal);
    QImage pic(16, 16, QImage::Format_RGB32);
    pic.fill(qRgb(0, 0, 255));
    in.pictureNormal = pic;
    in.pictureSize = pic.size();
    in.pictureAlignment = 4;
    // No caption: centred both ways.
    EXPECT_EQ(LayoutFace(in).picture, QRect((89 - 16) / 2, (25 - 16) / 2, 16, 16));
    // With a caption: picture, 2 pixels, caption, as one group centred horizontally.
    in.caption = QStringLiteral("OK");
    const Layout l = LayoutFace(in);
    // QRect::right() is the last column inside the rectangle, so one more is taken off to count
    // the free columns. A picture ending at column 45 and a caption starting at 48 leave 48 - 45 -
    // 1 = 2.
    EXPECT_EQ(l.caption.left() - l.picture.right() - 1, 2);
    // The space left of the picture and the space right of the caption may differ by one, since an
    // odd remainder cannot be halved.
    EXPECT_LE(std::abs(l.picture.left() - (89 - (l.caption.right() + 1))), 1);

    // Disabled: the picture at 20 % over the flat disabled face, whatever the opacity says.
    in.caption.clear();
    // Clearing the caption centres the picture again, over columns 36 to 51 and rows 4 to 19, so
    // the probe at (44,12) hits it. The opacity of 1.0 must have no effect in this state.
    in.state = Disabled;
    in.opacity = 1.0;
    const QImage img = PaintFace(in);
    EXPECT_TRUE(Is(img, 44, 12, BlendPixel(Rgb{246, 246, 250}, Rgb{0, 0, 255}, 0.2)));
}

TEST(SilverButton, AccessKeys)
{
    struct Case {
        const char* caption;
        QChar key;
    };
    // The key comes back in lower case, and a null QChar means there is none. A doubled ampersand
    // is a literal one and is skipped as a pair: in "x&&y&Z" the scan passes "&&" and finds Z. An
    // ampersand at the end has no letter to mark.
    const Case cases[] = {{"&OK", QChar('o')}, {"Sa&ve", QChar('v')}, {"A&&B", QChar()},
                          {"End&", QChar()},   {"&", QChar()},          {"x&&y&Z", QChar('z')}};
    for (const auto& c : cases) EXPECT_EQ(shell::SilverButton::AccessKeyOf(QString::fromUtf8(c.caption)), c.key) << c.caption;
}

TEST(SilverButton, ClicksValuesAndLimits)
{
    shell::SilverButton b;
    int clicks = 0;
    QObject::connect(&b, &shell::SilverButton::Click, [&] { ++clicks; });
    b.SetValue(true);  // push-button mode: one click, reads back false
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.Value());

    // From here a click toggles the value and keeps it, so the press and release below leave it
    // true. Going back to push-button mode drops it to false.
    b.SetCheckBoxMode(true);
    b.resize(89, 25);
    const QPointF centre(40, 12);
    QMouseEvent press(QEvent::MouseButtonPress, centre, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&b, &press);
    EXPECT_EQ(b.State(), Pressed);
    QApplication::sendEvent(&b, &release);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(b.Value());
    b.SetCheckBoxMode(false);
    EXPECT_FALSE(b.Value());

    // A right press and release must not count as a click; the counter stays at 2.
    QMouseEvent right(QEvent::MouseButtonPress, centre, centre, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QMouseEvent rightUp(QEvent::MouseButtonRelease, centre, centre, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&b, &right);
    QApplication::sendEvent(&b, &rightUp);
    EXPECT_EQ(clicks, 2);

    // Index 6 is refused and index 4 accepted; the return value is how a caller learns of it.
    EXPECT_FALSE(b.OverrideColor(6, 0xFF));
    EXPECT_TRUE(b.OverrideColor(4, 0x0000FF));
    // Opacity is a percentage held between 10 and 100: 5 becomes 10 and 150 becomes 100.
    b.SetPictureOpacity(5);
    EXPECT_EQ(b.PictureOpacity(), 10);
    b.SetPictureOpacity(150);
    EXPECT_EQ(b.PictureOpacity(), 100);
    // The widget never gets smaller than 15 x 15; a smaller request is raised, not rejected.
    b.resize(10, 10);
    EXPECT_EQ(b.size(), QSize(15, 15));
    b.setEnabled(false);
    EXPECT_EQ(b.State(), Disabled);
}

TEST(SilverButton, EventsOfPressesAndKeys)
{
    shell::SilverButton b;
    b.resize(89, 25);
    // All signals append to one list, so the comparisons check their order as well as their
    // number.
    std::vector<std::string> seen;
    QObject::connect(&b, &shell::SilverButton::Click, [&] { seen.push_back("Click"); });
    QObject::connect(&b, &shell::SilverButton::DblClick, [&] { seen.push_back("DblClick"); });
    QObject::connect(&b, &shell::SilverButton::MouseDown, [&](int n) { seen.push_back("Down" + std::to_string(n)); });
    QObject::connect(&b, &shell::SilverButton::MouseUp, [&](int n) { seen.push_back("Up" + std::to_string(n)); });
    QObject::connect(&b, &shell::SilverButton::KeyDown, [&](int) { seen.push_back("Key"); });
    auto mouse = [&](QEvent::Type t, Qt::MouseButton button) {
        const QPointF p(40, 12);
        // Qt's buttons() gives the state after the event, so a release no longer lists the button
        // that went up.
        QMouseEvent e(t, p, p, button, t == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(&b, &e);
    };
    auto key = [&](QEvent::Type t, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(t, k, m);
        QApplication::sendEvent(&b, &e);
    };

    // A double-click: one Click and one DblClick.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    // The second press arrives as a double-click event and gives DblClick without a Down, and its
    // release gives Up without a second Click.
    EXPECT_EQ(seen, (std::vector<std::string>{"Down1", "Up1", "Click", "DblClick", "Up1"}));

    // Space bar: pressed face while held, a click on release; another key in between cancels it.
    seen.clear();
    key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(b.State(), silver::Pressed);
    key(QEvent::KeyRelease, Qt::Key_Space);
    key(QEvent::KeyPress, Qt::Key_Space);
    key(QEvent::KeyPress, Qt::Key_A);
    key(QEvent::KeyRelease, Qt::Key_Space);
    key(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier);  // Alt alone: KeyDown only
    EXPECT_EQ(b.State(), silver::Hot);  // not pressed; the pointer is still over it
    // By step: space down gives Key, space up gives Click, space and A give two more Keys, the
    // cancelled release gives nothing, and Alt with space gives the last Key.
    EXPECT_EQ(seen, (std::vector<std::string>{"Key", "Click", "Key", "Key", "Key"}));
}

TEST(SilverButton, PicturesPointerAndMaskProperties)
{
    shell::SilverButton b;
    b.resize(89, 25);
    QImage p16(16, 16, QImage::Format_RGB32), p20(20, 20, QImage::Format_RGB32);
    p16.fill(Qt::red);
    p20.fill(Qt::blue);
    // A hot picture without a normal one becomes the normal one.
    b.SetPictureHot(p16);
    EXPECT_EQ(b.PictureNormal().size(), QSize(16, 16));
    EXPECT_TRUE(b.PictureHot().isNull());
    // Size code 0 goes with the picture's own measures, which are still reported through
    // PictureSizeW.
    EXPECT_EQ(b.PictureSize(), 0);
    EXPECT_EQ(b.PictureSizeW(), 16);
    // A pressed picture of another size keeps the sizes given (PictureSize 5).
    b.SetPictureDown(p20);
    EXPECT_EQ(b.PictureSize(), 5);
    EXPECT_EQ(b.PictureSizeW(), 16);
    // Code 3 stands for a fixed 32 x 32 and replaces the sizes held before. Setting one measure by
    // hand afterwards turns the code into 5, the one for given sizes.
    b.SetPictureSize(3);
    EXPECT_EQ(b.PictureSizeW(), 32);
    EXPECT_EQ(b.PictureSizeH(), 32);
    b.SetPictureSizeH(20);
    EXPECT_EQ(b.PictureSize(), 5);
    EXPECT_EQ(b.PictureSizeH(), 20);
    // Clearing the normal picture clears all three and the sizes.
    b.SetPictureNormal(QImage());
    EXPECT_TRUE(b.PictureDown().isNull());
    EXPECT_EQ(b.PictureSize(), 0);
    EXPECT_EQ(b.PictureSizeW(), 0);
    // Clearing resets the opacity to 0, a value SetPictureOpacity would raise to 10.
    EXPECT_EQ(b.PictureOpacity(), 0);

    b.SetPictureAlignment(7);
    EXPECT_EQ(b.PictureAlignment(), 7);
    b.SetMaskColor(0x00FF00FF);
    EXPECT_EQ(b.MaskColor(), 0x00FF00FFu);
    b.SetUseMaskColor(false);
    EXPECT_FALSE(b.UseMaskColor());

    b.SetHandPointer(true);
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
    b.SetMousePointer(2);  // any code but 99 switches the hand off
    EXPECT_FALSE(b.HandPointer());
    EXPECT_EQ(b.cursor().shape(), Qt::CrossCursor);
    QPixmap icon(8, 8);
    icon.fill(Qt::black);
    // Setting an icon selects pointer code 99 by itself, and a null pixmap takes both back to code
    // 0.
    b.SetMouseIcon(icon);
    EXPECT_EQ(b.MousePointer(), 99);
    b.SetMouseIcon(QPixmap());
    EXPECT_EQ(b.MousePointer(), 0);
}

TEST(SilverButton, EventArgumentsAndTheDefaultCheckButton)
{
    QDialog dialog;
    // The dialog owns the button and deletes it, so it must not be deleted here.
    auto* b = new shell::SilverButton(&dialog);
    b->resize(89, 25);
    int button = 0, shift = 0, moves = 0, presses = 0, ups = 0;
    float x = 0, y = 0;
    QObject::connect(b, &shell::SilverButton::MouseDown, [&](int bt, int sh, float px, float py) {
        button = bt;
        shift = sh;
        x = px;
        y = py;
    });
    QObject::connect(b, &shell::SilverButton::MouseMove, [&](int, int, float, float) { ++moves; });
    QObject::connect(b, &shell::SilverButton::KeyPress, [&](int c) { presses += c == 'a'; });
    QObject::connect(b, &shell::SilverButton::KeyUp, [&](int k, int) { ups += k == Qt::Key_A; });
    const QPointF p(30, 10);
    QMouseEvent right(QEvent::MouseButtonPress, p, p, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
    QApplication::sendEvent(b, &right);
    // The signal carries its own codes, not Qt's flags: 2 for the right button and 1 for Shift.
    // The position is in the button's own pixels.
    EXPECT_EQ(button, 2);
    EXPECT_EQ(shift, 1);
    EXPECT_FLOAT_EQ(x, 30);
    EXPECT_FLOAT_EQ(y, 10);
    QMouseEvent move(QEvent::MouseMove, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &move);
    EXPECT_EQ(moves, 1);
    // The pointer entering: MouseEnter instead of MouseMove for that move, MouseMove for the next.
    int enters = 0;
    QObject::connect(b, &shell::SilverButton::MouseEnter, [&] { ++enters; });
    // The leave event has to come first, as it makes the next arrival count as an entry. The enter
    // event and the first move together then give one MouseEnter and leave the move count at 1.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    QEnterEvent entering(p, p, p);
    QApplication::sendEvent(b, &entering);
    QApplication::sendEvent(b, &move);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(moves, 1);
    QApplication::sendEvent(b, &move);
    EXPECT_EQ(moves, 2);
    // KeyPress reports the character from the event's text, 'a', while KeyUp reports the key code,
    // Qt::Key_A, so the two handlers compare with different values.
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent aUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(b, &a);
    QApplication::sendEvent(b, &aUp);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(ups, 1);

    // The dialog's Enter clicks its default push button, but a default check button ignores it.
    int clicks = 0;
    QObject::connect(b, &shell::SilverButton::Click, [&] { ++clicks; });
    b->setDefault(true);
    // QDialog passes Enter on to a visible default button, so the dialog must be shown before the
    // key is sent to it.
    dialog.show();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_EQ(clicks, 1);
    b->SetCheckBoxMode(true);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->Value());
    b->click();  // a click still toggles
    EXPECT_TRUE(b->Value());
}

TEST(SilverButton, ArrowKeysMoveTheFocusAndEndAHeldSpaceBar)
{
    QDialog dialog;
    auto* first = new shell::SilverButton(&dialog);
    auto* second = new shell::SilverButton(&dialog);
    first->setGeometry(0, 0, 89, 25);
    second->setGeometry(100, 0, 89, 25);
    dialog.show();
    // A widget has the focus only within the active window, so without this the assertion on
    // hasFocus would stop the test.
    QApplication::setActiveWindow(&dialog);
    first->setFocus();
    ASSERT_TRUE(first->hasFocus());
    int clicks = 0, keyDowns = 0;
    QObject::connect(first, &shell::SilverButton::Click, [&] { ++clicks; });
    QObject::connect(first, &shell::SilverButton::KeyDown, [&](int, int) { ++keyDowns; });
    // Sends presses but no releases, so a click counted in this test cannot come from letting go
    // of the space bar.
    auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(first, &e);
    };
    key(Qt::Key_Space);
    EXPECT_EQ(keyDowns, 1);
    // With a modifier the focus stays and the press goes on: no click, no KeyDown.
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(first->State(), Pressed);
    // Without one the focus moves on, and the press it ended is a click.
    key(Qt::Key_Right);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(clicks, 1);
    // The arrow that moved the focus raised no KeyDown either: the one counted is still that of
    // the space bar.
    EXPECT_EQ(keyDowns, 1);
}

TEST(SilverButton, WindowActivationRepaintsOnlyAFocusedOrDefaultButton)
{
    QDialog dialog, other;
    auto* focused = new shell::SilverButton(&dialog);
    auto* hot = new shell::SilverButton(&dialog);
    focused->setGeometry(0, 0, 89, 25);
    hot->setGeometry(100, 0, 89, 25);
    dialog.show();
    other.show();
    QApplication::setActiveWindow(&dialog);
    focused->setFocus();
    // The three points are local, window and global. The hot button starts at x = 100, so local 40
    // is 140 in the window.
    QEnterEvent enter(QPointF(40, 12), QPointF(140, 12), QPointF(140, 12));
    QApplication::sendEvent(hot, &enter);
    // Confirms the starting point: without a glow here, the check for Normal after the window
    // change would prove nothing.
    ASSERT_EQ(hot->State(), Hot);

    // The window goes inactive: every button rests, the hot one loses its glow.
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(hot->State(), Normal);
    EXPECT_EQ(focused->State(), Normal);

    // The pointer comes over the inactive window's button, then the window becomes active again:
    // the hot button keeps its glow, since it holds neither the focus nor the default frame.
    QApplication::sendEvent(hot, &enter);
    ASSERT_EQ(hot->State(), Hot);
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(hot->State(), Hot);
}

} // namespace
} // namespace qz::silver
