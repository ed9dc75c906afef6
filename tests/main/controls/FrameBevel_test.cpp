#include "main/controls/bevel/BevelExt.h"
#include "tests/main/controls/FacePixels.h"
#include "main/controls/labelframe/WpXPLab.h"

#include "tests/support/EventWait.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace qz::controls {
namespace {

using Rgb = paint::Rgb;
using test::At;
using test::Clear;

constexpr Rgb kWhite{255, 255, 255}, kShadow{172, 168, 153}, kBlack{0, 0, 0}, kFrame{127, 157, 185};

BevelFace Bevel(int style, int shape, std::uint32_t outline = 0, int lineStyle = 0)
{
    BevelFace in;
    in.w = 100;
    in.h = 40;
    in.style = style;
    in.shape = shape;
    in.outlineColor = outline;
    in.lineStyle = lineStyle;
    return in;
}

TEST(BevelFace, ShapesAndStyles)
{
    struct Case {
        BevelFace in;
        int x, y;
        std::optional<Rgb> expected;  // none: transparent
    } const cases[] = {
        // Raised box: light top and left, shadow right (x 99) and bottom (y 39), nothing inside.
        {Bevel(1, 0), 50, 0, kWhite},
        {Bevel(1, 0), 0, 20, kWhite},
        {Bevel(1, 0), 99, 20, kShadow},
        {Bevel(1, 0), 50, 39, kShadow},
        {Bevel(1, 0), 50, 20, std::nullopt},
        // Sunken: the other way round; another style draws black.
        {Bevel(0, 0), 50, 0, kShadow},
        {Bevel(0, 0), 99, 20, kWhite},
        {Bevel(7, 0), 50, 0, kBlack},
        // Plain rectangle in the outline colour, all four edges.
        {Bevel(0, 7, 0x00B99D7F), 50, 0, kFrame},
        {Bevel(0, 7, 0x00B99D7F), 0, 20, kFrame},
        {Bevel(0, 7, 0x00B99D7F), 99, 20, kFrame},
        {Bevel(0, 7, 0x00B99D7F), 50, 39, kFrame},
        {Bevel(0, 7, 0x00B99D7F), 99, 39, kFrame},
        {Bevel(0, 7, 0x00B99D7F), 50, 20, std::nullopt},
        {Bevel(0, 7, 0x80000010), 50, 0, kShadow},  // a system colour is resolved
        // Dotted: three on, three off.
        {Bevel(0, 7, 0x00B99D7F, 2), 1, 0, kFrame},
        {Bevel(0, 7, 0x00B99D7F, 2), 4, 0, std::nullopt},
        {Bevel(0, 7, 0x00B99D7F, 5), 50, 0, std::nullopt},  // no pen
        // Dotted frame: black dash-dot-dot whatever the style and line style.
        {Bevel(1, 5, 0x00B99D7F, 2), 0, 0, kBlack},
        {Bevel(1, 5, 0x00B99D7F, 2), 8, 0, kBlack},
        {Bevel(1, 5, 0x00B99D7F, 2), 10, 0, std::nullopt},
        // Etched lines.
        {Bevel(1, 1), 50, 38, kWhite},
        {Bevel(1, 1), 50, 39, kShadow},
        {Bevel(1, 4), 99, 20, kShadow},
        {Bevel(1, 4), 98, 20, kWhite},
        // Out of range: nothing at all.
        // double lines at the top and at the left
        {Bevel(1, 2), 50, 0, kWhite},
        {Bevel(1, 2), 50, 1, kShadow},
        {Bevel(1, 2), 50, 2, std::nullopt},
        {Bevel(1, 3), 0, 20, kWhite},
        {Bevel(1, 3), 1, 20, kShadow},
        // etched frame: the top line stops short of the last column, the later lines cover the earlier
        {Bevel(1, 6), 99, 0, std::nullopt},
        {Bevel(1, 6), 50, 0, kWhite},
        {Bevel(1, 6), 50, 1, kShadow},
        {Bevel(1, 6), 0, 20, kWhite},
        {Bevel(1, 6), 1, 20, kShadow},
        {Bevel(1, 6), 98, 20, kWhite},
        {Bevel(1, 6), 99, 20, kShadow},
        {Bevel(1, 6), 1, 38, kWhite},
        {Bevel(1, 6), 50, 39, kShadow},
        {Bevel(1, 6), 99, 39, kShadow},
        {Bevel(1, 6), 50, 20, std::nullopt},
        // ellipses and rounded rectangles: outlines only, the corners left out
        {Bevel(0, 9, 0x00B99D7F), 50, 0, kFrame},
        {Bevel(0, 9, 0x00B99D7F), 0, 20, kFrame},
        {Bevel(0, 9, 0x00B99D7F), 0, 0, std::nullopt},
        {Bevel(0, 9, 0x00B99D7F), 50, 20, std::nullopt},
        {Bevel(0, 12, 0x00B99D7F), 50, 0, kFrame},
        {Bevel(0, 12, 0x00B99D7F), 50, 39, kFrame},
        {Bevel(0, 12, 0x00B99D7F), 99, 20, kFrame},
        {Bevel(0, 12, 0x00B99D7F), 0, 0, std::nullopt},
        {Bevel(0, 12, 0x00B99D7F), 99, 39, std::nullopt},
        {Bevel(1, 8), 50, 0, kWhite},
        {Bevel(1, 8), 50, 38, kShadow},
        {Bevel(1, 11), 50, 0, kWhite},
        {Bevel(1, 11), 50, 39, kShadow},
        {Bevel(1, 11), 0, 0, std::nullopt},
        {Bevel(1, 13), 0, 0, std::nullopt},
        {Bevel(1, -1), 50, 39, std::nullopt},
    };
    for (const Case& c : cases) {
        const QImage img = PaintBevel(c.in);
        if (c.expected) {
            EXPECT_FALSE(Clear(img, c.x, c.y)) << "shape " << c.in.shape << " at " << c.x << "," << c.y;
            EXPECT_EQ(At(img, c.x, c.y), *c.expected) << "shape " << c.in.shape << " at " << c.x << "," << c.y;
        } else {
            EXPECT_TRUE(Clear(img, c.x, c.y)) << "shape " << c.in.shape << " at " << c.x << "," << c.y;
        }
    }
    BevelFace opaque = Bevel(1, 0);
    opaque.transparent = false;
    EXPECT_EQ(At(PaintBevel(opaque), 50, 20), (Rgb{236, 233, 216}));
    EXPECT_FALSE(Clear(PaintBevel(opaque), 50, 20));

    // A colour that cannot be translated (an unknown system colour, a palette index) draws yellow.
    EXPECT_EQ(At(PaintBevel(Bevel(0, 7, 0x80000099)), 50, 0), (Rgb{255, 255, 0}));
    EXPECT_EQ(At(PaintBevel(Bevel(0, 12, 0x01000005)), 50, 0), (Rgb{255, 255, 0}));
    opaque.backColor = 0x80000099;
    EXPECT_EQ(At(PaintBevel(opaque), 50, 20), (Rgb{255, 255, 0}));

    // The focus rectangle inverts every other pixel of the border: the mask colour turns green,
    // an opaque button face its inverse; the pixels between stay as they were.
    const QImage focus = PaintBevel(Bevel(1, 10));
    EXPECT_EQ(At(focus, 0, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(At(focus, 99, 39), (Rgb{0, 255, 0}));
    EXPECT_TRUE(Clear(focus, 1, 0));
    EXPECT_TRUE(Clear(focus, 50, 20));
    BevelFace opaqueFocus = Bevel(1, 10);
    opaqueFocus.transparent = false;
    EXPECT_EQ(At(PaintBevel(opaqueFocus), 0, 2), (Rgb{19, 22, 39}));
    EXPECT_EQ(At(PaintBevel(opaqueFocus), 0, 1), (Rgb{236, 233, 216}));
}

TEST(BevelFace, DashedRectangleRunsOnePatternRound)
{
    // The outline of shape 7, walked from the top-left corner, is one dashed line: the same pixels
    // as a straight line as long as the four sides together, for every dashed pen.
    const int W = 37, H = 13;
    for (int lineStyle : {1, 2, 3, 4}) {
        BevelFace in = Bevel(0, 7, 0x00B99D7F, lineStyle);
        in.w = W;
        in.h = H;
        const QImage box = PaintBevel(in);
        std::string walked;
        for (int x = 0; x < W - 1; ++x) walked += Clear(box, x, 0) ? '.' : '#';
        for (int y = 0; y < H - 1; ++y) walked += Clear(box, W - 1, y) ? '.' : '#';
        for (int x = W - 1; x > 0; --x) walked += Clear(box, x, H - 1) ? '.' : '#';
        for (int y = H - 1; y > 0; --y) walked += Clear(box, 0, y) ? '.' : '#';

        const int n = 2 * (W - 1) + 2 * (H - 1);
        QImage line(n + 1, 1, QImage::Format_ARGB32);
        line.fill(Qt::transparent);
        LineDc dc{.image = &line};
        GuiLineTo(dc, 0, 0, n, 0, 1, 0x00B99D7F, lineStyle);
        std::string straight;
        for (int x = 0; x < n; ++x) straight += Clear(line, x, 0) ? '.' : '#';
        EXPECT_EQ(walked, straight) << "line style " << lineStyle;
        EXPECT_NE(walked.find('.'), std::string::npos) << "line style " << lineStyle;
    }
}

TEST(BevelFace, GuiLineToDrawsFromThePointOrTheCurrentPosition)
{
    QImage img(20, 6, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    LineDc dc{.image = &img};
    GuiLineTo(dc, 2, 1, 8, 1, 0, 0x00B99D7F, 0);
    for (int x = 2; x < 8; ++x) EXPECT_EQ(At(img, x, 1), kFrame) << x;
    EXPECT_TRUE(Clear(img, 8, 1)) << "the end point is not drawn";
    EXPECT_TRUE(Clear(img, 1, 1));
    // A negative X1 goes on from where the last line ended.
    GuiLineTo(dc, -1, 0, 8, 4, 1, 0x00B99D7F, 0);
    EXPECT_EQ(At(img, 8, 1), kFrame);
    EXPECT_EQ(At(img, 8, 3), kFrame);
    EXPECT_TRUE(Clear(img, 8, 4));
    EXPECT_EQ(dc.x, 8);
    EXPECT_EQ(dc.y, 4);
    // Pen style 5 draws nothing but still moves the position.
    GuiLineTo(dc, 0, 5, 19, 5, 1, 0x00B99D7F, 5);
    for (int x = 0; x < 20; ++x) EXPECT_TRUE(Clear(img, x, 5)) << x;
    EXPECT_EQ(dc.x, 19);

    // Each call makes a new pen: a dashed line drawn in two calls starts its pattern again at the
    // second call's start.
    QImage one(40, 1, QImage::Format_ARGB32), two(40, 1, QImage::Format_ARGB32);
    one.fill(Qt::transparent);
    two.fill(Qt::transparent);
    LineDc a{.image = &one}, b{.image = &two};
    GuiLineTo(a, 0, 0, 40, 0, 1, 0, 3);
    GuiLineTo(b, 0, 0, 13, 0, 1, 0, 3);
    GuiLineTo(b, -1, 0, 40, 0, 1, 0, 3);
    for (int x = 13; x < 40; ++x) EXPECT_EQ(Clear(two, x, 0), Clear(one, x - 13, 0)) << x;
}

TEST(BevelWidget, SizePointerAndIcon)
{
    BevelExt bevel;
    EXPECT_EQ(bevel.size(), QSize(81, 33)) << "a new bevel is 1215 by 495 twips";
    bevel.Size(1500, 600);
    EXPECT_EQ(bevel.size(), QSize(100, 40));

    // The pointer changes without a redraw.
    const qint64 face = bevel.Face().cacheKey();
    bevel.SetMousePointer(2);
    EXPECT_EQ(bevel.MousePointer(), 2);
    EXPECT_EQ(bevel.cursor().shape(), Qt::CrossCursor);
    QPixmap icon(8, 8);
    icon.fill(Qt::red);
    bevel.SetMouseIcon(icon);
    bevel.SetMousePointer(99);
    EXPECT_EQ(bevel.cursor().shape(), Qt::BitmapCursor);
    bevel.Refresh();
    EXPECT_EQ(bevel.Face().cacheKey(), face);
}

TEST(BevelWidget, MousePassesThroughTheUndrawnPart)
{
    QWidget host;
    host.resize(200, 100);
    auto* bevel = new BevelExt(0, 7, 0x00B99D7F, &host);
    bevel->setGeometry(10, 10, 100, 40);
    host.show();
    EXPECT_EQ(host.childAt(60, 30), nullptr);
    EXPECT_EQ(host.childAt(10, 30), bevel);
    QSignalSpy click(bevel, &BevelExt::Click);
    QTest::mouseClick(bevel, Qt::LeftButton, Qt::NoModifier, QPoint(0, 20));
    EXPECT_EQ(click.count(), 1);

    bevel->SetTransparent(false);
    EXPECT_EQ(host.childAt(60, 30), bevel);
    bevel->SetTransparent(true);
    bevel->SetShape(13);
    EXPECT_EQ(host.childAt(10, 30), nullptr);
}

TEST(LabelFrame, SizeCaptionBoxAndColours)
{
    QWidget host;
    auto* frame = new WpXPLab(&host);
    host.show();
    frame->resize(20, 13);  // 300 x 200 twips
    EXPECT_EQ(frame->size(), QSize(kLabelFrameMinW, kLabelFrameMinH));
    EXPECT_EQ(LabelFrameCaptionRect(frame->width(), frame->height()), QRect(7, 6, 15, 10));  // 225 x 150 at (105, 90)
    EXPECT_EQ(frame->Caption(), QStringLiteral("WpLabel1"));

    frame->resize(120, 40);
    const QImage& face = frame->Face();
    EXPECT_EQ(At(face, 60, 0), kFrame);
    EXPECT_EQ(At(face, 0, 20), kFrame);
    EXPECT_EQ(At(face, 119, 20), kFrame);
    EXPECT_EQ(At(face, 60, 39), kFrame);
    EXPECT_EQ(At(face, 60, 36), kWhite);
    EXPECT_TRUE(Clear(face, 0, 0));  // the rounded corner shows the host

    frame->SetBackColor(0x00FBFDFB);
    EXPECT_EQ(At(frame->Face(), 60, 36), (Rgb{251, 253, 251}));
    EXPECT_FALSE(frame->SetAlignment(3));
    EXPECT_TRUE(frame->SetAlignment(2));
    EXPECT_EQ(frame->Alignment(), 2);
}

TEST(LabelFrame, CaptionFontLeavesTheChildrensFont)
{
    QWidget host;
    host.setFont(QFont(host.font().family(), 9));
    auto* frame = new WpXPLab(QStringLiteral("出力指定"), &host);
    auto* child = new QLabel(QStringLiteral("出力フォルダ"), frame);
    frame->resize(200, 60);
    host.show();
    const QImage plain = frame->Face();
    QFont bold = host.font();
    bold.setBold(true);
    bold.setPointSizeF(12);
    frame->SetCaptionFont(bold);
    EXPECT_TRUE(frame->CaptionFont().bold());
    EXPECT_NE(frame->Face(), plain);
    EXPECT_FALSE(child->font().bold());
    EXPECT_EQ(child->font().pointSizeF(), 9);
}

TEST(LabelFrame, EventsOfCaptionClickAndHover)
{
    WpXPLab frame(QStringLiteral("プリンタ"));
    frame.resize(120, 40);
    frame.show();
    QSignalSpy change(&frame, &WpXPLab::Change), click(&frame, &WpXPLab::Click), hover(&frame, &WpXPLab::MouseHover),
        leave(&frame, &WpXPLab::MouseLeave);
    frame.SetCaption(QStringLiteral("別のプリンタ"));
    frame.SetCaption(QStringLiteral("別のプリンタ"));
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(frame.Caption(), QStringLiteral("別のプリンタ"));

    QTest::mouseClick(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));  // on the caption
    QTest::mouseClick(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(2, 20));   // on the rim
    EXPECT_EQ(click.count(), 2);

    frame.SetHoverTime(1);
    QTest::mouseMove(&frame, QPoint(30, 20));
    ASSERT_TRUE(qz::test::EventsUntil([&] { return hover.count() == 1; }));
    EXPECT_FALSE(frame.HoverPending());  // resting on raises no second one
    QTest::mouseMove(&frame, QPoint(31, 20));
    EXPECT_TRUE(frame.HoverPending());
    QEvent left(QEvent::Leave);
    QApplication::sendEvent(&frame, &left);
    EXPECT_EQ(leave.count(), 1);
    EXPECT_FALSE(frame.HoverPending());
}

// MousePointer and MouseIcon apply over the caption box; the rim keeps the default pointer.
TEST(LabelFrame, PointerOverTheCaptionBoxOnly)
{
    WpXPLab frame(QStringLiteral("プリンタ"));
    frame.resize(120, 40);
    const QRect box = LabelFrameCaptionRect(120, 40);
    auto moveTo = [&](QPoint at) {
        QMouseEvent e(QEvent::MouseMove, at, frame.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&frame, &e);
        return frame.cursor().shape();
    };
    frame.SetMousePointer(2);
    EXPECT_EQ(frame.MousePointer(), 2);
    EXPECT_EQ(moveTo(box.center()), Qt::CrossCursor);
    EXPECT_EQ(moveTo(QPoint(1, 38)), Qt::ArrowCursor);
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    frame.SetMouseIcon(icon);
    frame.SetMousePointer(99);
    EXPECT_EQ(moveTo(box.center()), Qt::BitmapCursor);
}

// A child control in the frame is a surface of its own: entering it is leaving the frame, once;
// leaving the frame from there raises nothing more until the pointer moves over the frame again.
TEST(LabelFrame, EnteringAChildControlLeavesTheFrame)
{
    WpXPLab frame(QStringLiteral("出力指定"));
    frame.resize(200, 60);
    auto* child = new QLabel(QStringLiteral("出力フォルダ"), &frame);
    child->setGeometry(20, 25, 100, 20);
    frame.show();
    QSignalSpy leave(&frame, &WpXPLab::MouseLeave);
    QEvent enter(QEvent::Enter), left(QEvent::Leave);

    QTest::mouseMove(&frame, QPoint(10, 10));
    EXPECT_TRUE(frame.HoverPending());
    QApplication::sendEvent(child, &enter);
    EXPECT_EQ(leave.count(), 1);
    EXPECT_FALSE(frame.HoverPending());
    QApplication::sendEvent(&frame, &left);
    EXPECT_EQ(leave.count(), 1);

    QTest::mouseMove(&frame, QPoint(12, 10));
    QApplication::sendEvent(&frame, &left);
    EXPECT_EQ(leave.count(), 2);

    // A control taken out of the frame no longer counts.
    QTest::mouseMove(&frame, QPoint(14, 10));
    child->setParent(nullptr);
    QApplication::sendEvent(child, &enter);
    EXPECT_EQ(leave.count(), 2);
    delete child;
}

} // namespace
} // namespace qz::controls
