#include "main/controls/container/XPContainer.h"
#include "tests/main/controls/FacePixels.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qz::controls {
namespace {

using Rgb = paint::Rgb;
using test::At;

Rgb Ole(std::uint32_t bgr) { return paint::SplitRgb(bgr); }

ContainerFace Panel(int w, int h, const ContainerColors& colors = {}, int style = 0)
{
    ContainerFace in;
    in.w = w;
    in.h = h;
    in.colors = colors;
    in.style = style;
    return in;
}

TEST(XPContainerFace, HeaderBodyAndBorder)
{
    // The hosts' usual set: theme 10 stored with their own colours.
    const ContainerColors host = kGreyPanelColors;
    ContainerColors theme10;
    ASSERT_TRUE(ContainerTheme(10, theme10));
    const ContainerColors theme0{};
    struct Case {
        ContainerColors colors;
        int x, y;
        Rgb expected;
    } const cases[] = {
        {theme0, 60, 1, Ole(0x00F7E0D3)},   // header's first row: light
        {theme0, 60, 23, Ole(0x00EDC5A7)},  // its 23rd: dark
        {theme0, 60, 24, Ole(0x00FCF4EF)},  // body's first row: light
        {theme0, 60, 118, Ole(0x00FAE8DC)}, // one above the border: dark
        {theme0, 0, 50, Ole(0x00DCC1AD)},
        {theme0, 164, 50, Ole(0x00DCC1AD)},
        {theme0, 60, 119, Ole(0x00DCC1AD)},
        {host, 60, 1, {224, 224, 224}},
        {host, 60, 23, {64, 64, 64}},
        {host, 60, 24, {251, 253, 251}},
        {host, 60, 118, {251, 253, 251}},
        {host, 163, 100, {251, 253, 251}},  // the body reaches the right border
        {theme0, 163, 24, Ole(0x00FCF4EF)},
        {host, 0, 0, {128, 128, 128}},
        {theme10, 60, 24, Ole(0x00F8F7F7)},
        {theme10, 60, 118, Ole(0x00F1EFEE)},
        {theme10, 60, 1, Ole(0x00ECEAE9)},
    };
    for (const Case& c : cases) {
        const Rgb got = At(PaintContainer(Panel(165, 120, c.colors)), c.x, c.y);
        EXPECT_EQ(got, c.expected) << c.x << "," << c.y << ": " << got.r << "," << got.g << "," << got.b;
    }
}

TEST(XPContainerFace, WithoutHeaderAndDegenerateSizes)
{
    // Style 1: the body gradient from the top row to the bottom one; no caption.
    const ContainerFace plain = Panel(60, 101, {}, 1);
    const QImage img = PaintContainer(plain);
    EXPECT_EQ(At(img, 30, 10), (Rgb{237, 243, 252}));  // 239 - 10 x 0.19, 244 - 10 x 0.12, 252 - 10 x 0.02
    EXPECT_EQ(At(img, 30, 99), (Rgb{220, 232, 250}));
    EXPECT_EQ(At(img, 30, 100), Ole(0x00DCC1AD));
    EXPECT_TRUE(ContainerCaptionRect(plain).isEmpty());

    // A system colour is resolved; equal ends give a flat body.
    ContainerColors sys;
    sys.backLight = sys.backDark = 0x8000000F;
    const QImage flat = PaintContainer(Panel(60, 80, sys));
    for (int y : {24, 50, 78}) EXPECT_EQ(At(flat, 30, y), (Rgb{236, 233, 216})) << y;

    // A one-row body divides by nothing: it is left undrawn.
    EXPECT_TRUE(ContainerGradient(0x00FFFFFF, 0, 1).empty());
    const QImage shallow = PaintContainer(Panel(60, 26));
    EXPECT_EQ(At(shallow, 30, 24), (Rgb{236, 233, 216}));
    EXPECT_TRUE(PaintContainer(Panel(0, 0)).isNull());

    // A colour that does not translate (no colour kind, or no such system colour) draws no
    // gradient: the body and the header stay as an undrawn one does, not black.
    for (std::uint32_t bad : {0x01FFFFFFu, 0x800000FFu}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(ContainerGradient(bad, 0, 10).empty());
        EXPECT_TRUE(ContainerGradient(0, bad, 10).empty());
        ContainerColors odd;
        odd.backLight = bad;
        odd.headerDark = bad;
        const QImage img = PaintContainer(Panel(60, 80, odd));
        EXPECT_EQ(At(img, 30, 50), (Rgb{236, 233, 216}));
        EXPECT_EQ(At(img, 20, 5), (Rgb{236, 233, 216}));
    }
}

TEST(XPContainerWidget, ThemeCaptionAndMargins)
{
    QWidget host;
    auto* panel = new XPContainer(&host);
    panel->resize(165, 128);
    EXPECT_EQ(panel->Caption(), QStringLiteral("XPContainer"));
    EXPECT_EQ(panel->Colors(), ContainerColors{});

    panel->SetTheme(4);
    ContainerColors four;
    ASSERT_TRUE(ContainerTheme(4, four));
    EXPECT_EQ(panel->Colors(), four);
    EXPECT_EQ(At(panel->Face(), 60, 24), Ole(four.backLight));
    for (int bad : {12, -1}) {
        panel->SetTheme(bad);
        EXPECT_EQ(panel->Theme(), bad);
        EXPECT_EQ(panel->Colors(), four);
    }

    // The caption sits 10 pixels into the header, centred in its height.
    panel->SetCaption(QStringLiteral("通信状況"));
    ContainerFace in = Panel(165, 128);
    in.caption = QStringLiteral("通信状況");
    in.font = panel->font();
    const QRect cap = ContainerCaptionRect(in);
    EXPECT_EQ(cap.left(), 11);
    EXPECT_NEAR(cap.center().y(), 12, 1);

    // The caption's font is its own: a font given to the panel does not change it.
    auto* other = new XPContainer(&host);
    other->resize(panel->size());
    other->SetCaption(QStringLiteral("通信状況"));
    other->SetTheme(4);
    other->setFont(QFont(QStringLiteral("Serif"), 30));
    other->grab();
    panel->grab();
    EXPECT_EQ(other->Face(), panel->Face());

    // A layout's children stay off the header and the border.
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* child = new QWidget(panel);
    layout->addWidget(child);
    host.show();
    layout->activate();
    EXPECT_EQ(child->geometry().top(), 24);
    EXPECT_EQ(child->geometry().left(), 1);
    panel->SetStyle(1);
    layout->activate();
    EXPECT_EQ(child->geometry().top(), 1);
}

} // namespace
} // namespace qz::controls
