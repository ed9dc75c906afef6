#include "main/controls/schemebutton/TobrenXPButton.h"
#include "tests/main/controls/FacePixels.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace qz::controls {
namespace {

using Rgb = paint::Rgb;
using test::At;

// The main window's slot button: 1455 x 795 twips.
SchemeFace Slot(int scheme, SchemeLook look = SchemeLook::Normal, bool enabled = true)
{
    SchemeFace in;
    in.w = 97;
    in.h = 53;
    in.colorScheme = scheme;
    in.look = look;
    in.enabled = enabled;
    return in;
}

struct Probe {
    int scheme;
    SchemeLook look;
    bool enabled;
    int x, y;  // control pixels; the face is 95 x 51 at (1, 1)
    Rgb expected;
};

TEST(SchemeButtonFace, PixelsBySchemeAndLook)
{
    const Rgb face{236, 233, 216};  // button face: the surface, and a face without a gradient
    const Probe probes[] = {
        // Gradient ends: a row shows the colour of its last twip line (15 per row).
        {3, SchemeLook::Normal, true, 48, 1, {253, 253, 253}},
        {3, SchemeLook::Normal, true, 48, 26, {229, 229, 238}},
        {3, SchemeLook::Normal, true, 48, 51, {205, 204, 223}},
        {0, SchemeLook::Normal, true, 48, 1, {254, 254, 253}},
        {0, SchemeLook::Normal, true, 48, 51, {231, 231, 224}},
        {1, SchemeLook::Normal, true, 48, 1, {252, 252, 253}},
        {1, SchemeLook::Normal, true, 48, 51, {132, 171, 226}},
        {2, SchemeLook::Normal, true, 48, 51, {172, 186, 135}},
        // Pressed: upside down.
        {1, SchemeLook::Pressed, true, 48, 1, {134, 173, 227}},
        {1, SchemeLook::Pressed, true, 48, 51, {254, 254, 254}},
        // No gradient outside 0..3; corner marks still drawn.
        {4, SchemeLook::Normal, true, 48, 26, face},
        {4, SchemeLook::Normal, true, 1, 1, {0, 60, 115}},
        // Outer frame and cut corners; the surface shows at the very corner.
        {3, SchemeLook::Normal, true, 10, 0, {0, 60, 115}},
        {3, SchemeLook::Normal, true, 96, 20, {0, 60, 115}},
        {3, SchemeLook::Normal, true, 0, 1, {122, 149, 168}},
        {3, SchemeLook::Normal, true, 0, 0, face},
        {3, SchemeLook::Normal, true, 1, 51, {0, 60, 115}},  // corner mark
        // Disabled: grey face and frame, invisible corner marks.
        {3, SchemeLook::Normal, false, 48, 26, {231, 231, 224}},
        {3, SchemeLook::Normal, false, 10, 0, {171, 171, 144}},
        {3, SchemeLook::Normal, false, 1, 1, {231, 231, 224}},
        // Hot frame.
        {3, SchemeLook::Hot, true, 48, 2, {255, 219, 140}},
        {3, SchemeLook::Hot, true, 48, 3, {255, 243, 206}},
        {3, SchemeLook::Hot, true, 1, 11, {255, 203, 107}},
        {3, SchemeLook::Hot, true, 94, 11, {255, 203, 107}},
        {3, SchemeLook::Hot, true, 48, 50, {231, 150, 0}},
        {3, SchemeLook::Hot, true, 48, 51, {231, 150, 0}},
        // Focus frame.
        {3, SchemeLook::Focused, true, 48, 1, {206, 231, 255}},
        {3, SchemeLook::Focused, true, 48, 2, {189, 215, 247}},
        {3, SchemeLook::Focused, true, 2, 11, {140, 174, 231}},
        {3, SchemeLook::Focused, true, 48, 50, {107, 130, 239}},
        // A disabled button shows no inner frame.
        {3, SchemeLook::Hot, false, 48, 2, {231, 231, 224}},
    };
    for (const Probe& p : probes) {
        const QImage img = PaintSchemeButton(Slot(p.scheme, p.look, p.enabled));
        ASSERT_EQ(img.size(), QSize(97, 53));
        const Rgb got = At(img, p.x, p.y);
        EXPECT_EQ(got, p.expected) << "scheme " << p.scheme << " look " << int(p.look) << " enabled " << p.enabled
                                   << " at " << p.x << "," << p.y << ": " << got.r << "," << got.g << "," << got.b;
    }
}

TEST(SchemeButtonFace, RackButtonAndTinySizes)
{
    SchemeFace rack = Slot(3);
    rack.w = 25;  // 375 x 315 twips
    rack.h = 21;
    rack.caption = QStringLiteral("R");
    const QImage img = PaintSchemeButton(rack);
    EXPECT_EQ(At(img, 12, 19), (Rgb{205, 204, 223}));
    for (const QSize size : {QSize(0, 0), QSize(1, 1), QSize(2, 2), QSize(3, 3)}) {
        SchemeFace tiny = Slot(3);
        tiny.w = size.width();
        tiny.h = size.height();
        EXPECT_EQ(PaintSchemeButton(tiny).size(), size);
    }
}

TEST(SchemeButtonFace, TwoLineCaptionSecondLineAtLeftEdge)
{
    SchemeFace in = Slot(3);
    in.caption = QStringLiteral("分析装置\r\n停止中");
    const QFontMetrics fm(in.font);
    const std::vector<QRect> lines = SchemeCaptionLines(in);
    ASSERT_EQ(lines.size(), 2u);
    const int widest = std::max(fm.horizontalAdvance(QStringLiteral("分析装置")), fm.horizontalAdvance(QStringLiteral("停止中")));
    // x = W / 2 - (TW / 2 + 20) twips, y = H / 2 - 80 twips, on the face at (1, 1).
    EXPECT_NEAR(lines[0].left(), 1 + (95 * 15 / 2.0 - widest * 15 / 2.0 - 20) / 15, 0.5);
    EXPECT_EQ(lines[0].top(), 1 + 20);
    EXPECT_EQ(lines[1].left(), 1);
    EXPECT_EQ(lines[1].top(), lines[0].top() + fm.height());

    // The caption's ink lies in those lines (one pixel of slack for glyph overhang), and each has some.
    QImage bare = PaintSchemeButton(Slot(3));
    const QImage printed = PaintSchemeButton(in);
    std::vector<int> ink(lines.size(), 0);
    for (int y = 1; y < 52; ++y)
        for (int x = 1; x < 96; ++x) {
            if (printed.pixel(x, y) == bare.pixel(x, y)) continue;
            bool inside = false;
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i].adjusted(-1, -1, 1, 1).contains(x, y)) {
                    inside = true;
                    ++ink[i];
                }
            EXPECT_TRUE(inside) << x << "," << y;
        }
    EXPECT_GT(ink[0], 0);
    EXPECT_GT(ink[1], 0);
}

class SchemeButtonInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        button.resize(97, 53);
        button.SetColorScheme(3);
        button.show();
    }
    QPoint Centre() const { return button.rect().center(); }
    TobrenXPButton button;
};

TEST_F(SchemeButtonInput, ClickPathAndHotLook)
{
    QSignalSpy click(&button, &TobrenXPButton::Click), moved(&button, &TobrenXPButton::MouseMove),
        down(&button, &TobrenXPButton::MouseDown), up(&button, &TobrenXPButton::MouseUp);
    QTest::mouseMove(&button, Centre());
    QTest::mouseMove(&button, Centre() + QPoint(3, 2));
    EXPECT_TRUE(button.IsHot());
    EXPECT_EQ(button.Look(), SchemeLook::Hot);
    EXPECT_EQ(moved.count(), 1);  // once per hover
    EXPECT_EQ(At(button.Face(), 48, 2), (Rgb{255, 219, 140}));

    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, Centre());
    EXPECT_EQ(click.count(), 1);
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(up.count(), 1);
    EXPECT_EQ(button.Look(), SchemeLook::Hot);

    // A right press shows the pressed face and reports button 2, but does not click.
    QTest::mousePress(&button, Qt::RightButton, Qt::NoModifier, Centre());
    EXPECT_EQ(button.Look(), SchemeLook::Pressed);
    EXPECT_EQ(down.last().at(0).toInt(), 2);
    QTest::mouseRelease(&button, Qt::RightButton, Qt::NoModifier, Centre());
    EXPECT_EQ(click.count(), 1);

    // Leaving ends the hot look at once; the next move starts a new hover.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.IsHot());
    EXPECT_EQ(button.Look(), SchemeLook::Normal);
    EXPECT_EQ(At(button.Face(), 48, 2), At(PaintSchemeButton(Slot(3)), 48, 2));
    QTest::mouseMove(&button, Centre());
    EXPECT_EQ(moved.count(), 2);
}

TEST_F(SchemeButtonInput, ReleaseOutsideNeitherClicksNorStaysHot)
{
    QSignalSpy click(&button, &TobrenXPButton::Click), up(&button, &TobrenXPButton::MouseUp);
    QTest::mouseMove(&button, Centre());
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, Centre());
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(click.count(), 0);
    EXPECT_EQ(up.count(), 0);
    EXPECT_FALSE(button.IsHot());
    EXPECT_EQ(button.Look(), SchemeLook::Normal);
}

TEST_F(SchemeButtonInput, KeyboardNeverClicks)
{
    QSignalSpy click(&button, &TobrenXPButton::Click), keyDown(&button, &TobrenXPButton::KeyDown),
        keyUp(&button, &TobrenXPButton::KeyUp), keyPress(&button, &TobrenXPButton::KeyPress);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&button, &in);
    EXPECT_EQ(button.Look(), SchemeLook::Focused);

    QTest::keyPress(&button, Qt::Key_Return);
    EXPECT_EQ(button.Look(), SchemeLook::Pressed);
    QTest::keyRelease(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_A);
    QTest::keyClick(&button, Qt::Key_Escape);
    EXPECT_EQ(click.count(), 0);
    EXPECT_EQ(keyDown.count(), 1);
    EXPECT_EQ(keyDown.first().at(0).toInt(), 13);
    EXPECT_EQ(keyUp.count(), 0);  // not hot
    // Character keys, Enter and Esc among them.
    ASSERT_EQ(keyPress.count(), 4);
    EXPECT_EQ(keyPress.at(0).at(0).toInt(), 13);
    EXPECT_EQ(keyPress.at(1).at(0).toInt(), 32);
    EXPECT_EQ(keyPress.at(3).at(0).toInt(), 27);
    EXPECT_EQ(button.Look(), SchemeLook::Normal);

    // Focus gained while hot draws no focus frame; losing it ends the hot look.
    QTest::mouseMove(&button, Centre() + QPoint(5, 5));
    QApplication::sendEvent(&button, &in);
    EXPECT_EQ(button.Look(), SchemeLook::Hot);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&button, &out);
    EXPECT_FALSE(button.IsHot());
    EXPECT_EQ(button.Look(), SchemeLook::Normal);
}

// The face inside the frame takes the mouse: positions count from its corner (one pixel in), a
// press on the frame does nothing, and the pointer moving onto the frame ends the hot look.
TEST_F(SchemeButtonInput, TheFaceTakesTheMouse)
{
    QSignalSpy moved(&button, &TobrenXPButton::MouseMove), down(&button, &TobrenXPButton::MouseDown),
        click(&button, &TobrenXPButton::Click);
    QTest::mouseMove(&button, QPoint(11, 21));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_FLOAT_EQ(moved.last().at(2).toFloat(), 150.0f);
    EXPECT_FLOAT_EQ(moved.last().at(3).toFloat(), 300.0f);
    QTest::mouseMove(&button, QPoint(0, 21));
    EXPECT_FALSE(button.IsHot());
    EXPECT_EQ(button.Look(), SchemeLook::Normal);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(0, 21));
    EXPECT_EQ(down.count(), 0);
    EXPECT_EQ(click.count(), 0);
    EXPECT_EQ(button.Look(), SchemeLook::Normal);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(11, 21));
    ASSERT_EQ(down.count(), 1);
    EXPECT_FLOAT_EQ(down.last().at(2).toFloat(), 150.0f);
    EXPECT_EQ(click.count(), 1);
}

// A held Enter repeats KeyDown and KeyPress and goes up once; the pointer coming over the focused
// face draws the hot frame over the focus frame, whose top line stays.
TEST_F(SchemeButtonInput, HeldEnterAndHotOverFocus)
{
    QSignalSpy keyDown(&button, &TobrenXPButton::KeyDown), keyPress(&button, &TobrenXPButton::KeyPress),
        keyUp(&button, &TobrenXPButton::KeyUp);
    auto enter = [&](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        QApplication::sendEvent(&button, &e);
    };
    QTest::mouseMove(&button, Centre());   // hot, so the release raises KeyUp
    enter(QEvent::KeyPress, false);
    enter(QEvent::KeyRelease, true);
    enter(QEvent::KeyPress, true);
    EXPECT_EQ(button.Look(), SchemeLook::Pressed);
    enter(QEvent::KeyRelease, false);
    EXPECT_EQ(keyDown.count(), 2);
    EXPECT_EQ(keyPress.count(), 2);
    EXPECT_EQ(keyUp.count(), 1);
    EXPECT_EQ(button.Look(), SchemeLook::Hot);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&button, &in);
    ASSERT_EQ(button.Look(), SchemeLook::Focused);
    QTest::mouseMove(&button, Centre() + QPoint(4, 3));
    EXPECT_EQ(button.Look(), SchemeLook::Hot);
    EXPECT_EQ(At(button.Face(), 48, 1), (Rgb{206, 231, 255}));  // the focus frame's top line
    EXPECT_EQ(At(button.Face(), 48, 2), (Rgb{255, 219, 140}));  // the hot frame
    // A release repaints the normal face first: the hot frame alone.
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, Centre());
    EXPECT_EQ(At(button.Face(), 48, 1), At(PaintSchemeButton(Slot(3)), 48, 1));
    EXPECT_EQ(At(button.Face(), 48, 2), (Rgb{255, 219, 140}));
}

TEST_F(SchemeButtonInput, MousePointerAndIcon)
{
    button.SetMousePointer(11);
    EXPECT_EQ(button.cursor().shape(), Qt::WaitCursor);
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    button.SetMouseIcon(icon);
    button.SetMousePointer(99);
    EXPECT_EQ(button.cursor().shape(), Qt::BitmapCursor);
    button.SetMousePointer(0);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SchemeButtonInput, PropertiesRepaintTheFace)
{

    button.SetColorScheme(1);
    EXPECT_EQ(At(button.Face(), 48, 51), (Rgb{132, 171, 226}));
    button.setEnabled(false);
    EXPECT_EQ(At(button.Face(), 48, 26), (Rgb{231, 231, 224}));
    QSignalSpy click(&button, &TobrenXPButton::Click);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, Centre());
    EXPECT_EQ(click.count(), 0);
    button.setEnabled(true);
    button.SetCaption(QStringLiteral("機器1\r\n停止中"));
    EXPECT_EQ(button.Caption(), QStringLiteral("機器1\r\n停止中"));
    EXPECT_EQ(At(button.Face(), 48, 51), (Rgb{132, 171, 226}));
}

// The caption is printed in the container's font: a font set on the button is kept but not drawn,
// and a later font of the container is.
TEST(SchemeButton, FontOfTheButtonIsNotDrawn)
{
    QWidget host;
    host.setFont(QFont(QStringLiteral("Serif"), 9));
    TobrenXPButton plain(QStringLiteral("WWW"), 0, &host), styled(QStringLiteral("WWW"), 0, &host);
    plain.resize(97, 53);
    styled.resize(97, 53);
    const QFont big(QStringLiteral("Serif"), 20, QFont::Bold);
    styled.setFont(big);
    host.resize(200, 60);
    host.show();
    plain.grab();
    styled.grab();
    EXPECT_EQ(styled.font(), big);
    EXPECT_FALSE(plain.Face().isNull());
    EXPECT_EQ(styled.Face(), plain.Face());

    const QImage before = plain.Face();
    host.setFont(QFont(QStringLiteral("Serif"), 16));
    plain.grab();
    styled.grab();
    EXPECT_NE(plain.Face(), before);
    EXPECT_EQ(styled.Face(), plain.Face());
}

// PrintCaption prints the caption over the face as drawn: with the caption already on it the face
// stays as it is, and the caption's first line is on it in black (its darkest pixels).
TEST(SchemeButton, PrintCaptionPrintsOverTheFace)
{
    QWidget host;
    host.setFont(QFont(QStringLiteral("Serif"), 9));
    TobrenXPButton button(QStringLiteral("WWW"), 0, &host);
    button.resize(97, 53);
    host.show();
    button.grab();
    const QImage face = button.Face();
    button.PrintCaption();
    EXPECT_EQ(button.Face(), face);
    SchemeFace in;
    in.caption = QStringLiteral("WWW");
    in.w = 97;
    in.h = 53;
    in.font = host.font();
    const QRect line = SchemeCaptionLines(in).front();
    int darkest = 255;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) darkest = std::min(darkest, qGray(button.Face().pixel(x, y)));
    EXPECT_LT(darkest, 96);
}

} // namespace
} // namespace qz::controls
