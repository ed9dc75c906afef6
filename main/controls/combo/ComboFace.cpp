/*
 * Paints the closed combo box into an image and works out where its parts go, keeping no state
 * between calls. Paint clears the image to FaceBack, lets PaintStyle pick one painter by
 * appearance, then adds pictures and text with QPainter and finally cuts the corners for
 * appearance 7. The style painters share one FaceWork, which carries the button rectangle, the
 * colours chosen so far and the list border. They have to run before the pictures and the text,
 * which lie on top of their work.
 */
#include "main/controls/combo/ComboFace.h"

#include "main/controls/OleColor.h"
#include "base/ui/RasterImage.h"
#include "main/controls/combo/FaceWork.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace qz::combo {
namespace {

constexpr std::uint32_t kSoftBack = 0x00F5F9FA;          // appearance 9's own back colour
constexpr std::uint32_t kSoftBackDisabled = 0x00F4F8FA;  // ... and its disabled one

// The colour the face is cleared to (and the edit box's background).
std::uint32_t FaceBack(const ComboFaceInput& in)
{
    // The soft look ignores the caller's back colour. LayoutComboFace asks this same function for
    // the edit box background, so the box and the face around it keep one colour.
    if (in.appearance == 9) return in.state == kDisabled ? kSoftBackDisabled : kSoftBack;
    return in.colors.back;
}

// Classic 3-D face: sunken frame, raised (pressed: sunken) button.
void PaintClassic(FaceWork& f)
{
    f.DrawEdge(0, 0, N(f.W), N(f.H), kEdgeSunken);
    f.FillRect(f.left, f.top, f.right, f.bottom, SystemRgb(kBtnFace));
    f.listBorder = SystemRgb(kBtnShadow);
    f.DrawEdge(f.left, f.top, f.right, f.bottom, f.in.state == kPressed ? kEdgeSunken : kEdgeRaised);
    f.DrawArrow(f.left, f.top, f.right, f.bottom, f.Dis(Tint(f.in.colors.arrow, 66), f.in.colors.arrow), 1);
}

// XP frame around the button of PaintXpButton.
void PaintXpFrame(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    static constexpr std::uint32_t kSchemeBorder[] = {0x00B99D7F, 0x0094CCBC, 0x00A29594, 0x00F09F5F, 0x00BFE7F0};
    const int scheme = f.in.xpAppearance;
    // Schemes 1 to 5 index the table from zero: scheme 3 reads entry 2, 0x00A29594. A value
    // outside 1 to 7 matches no branch and leaves f.border as it was.
    if (scheme >= 1 && scheme <= 5) f.border = kSchemeBorder[scheme - 1];
    else if (scheme == 6) f.border = Tint(0x00A0672F, 123);
    else if (scheme == 7) f.border = f.ByState(c.normalBorder, c.highlightBorder, c.selectBorder, f.border);
    f.r.Outline(0, 0, N(f.W - 1), N(f.H - 1), f.Dis(0x00DEE7E7, f.border));
    f.r.Outline(1, 1, N(f.W - 3), N(f.H - 3), SystemRgb(kWindow));
    PaintXpButton(f);
    const std::uint32_t back = FaceBack(f.in);
    // The four corner pixels of the button go back to the face colour, which makes it look
    // rounded. This has to follow PaintXpButton, or the button would cover them again.
    f.Pixel(N(f.W - 18), 2, back);
    f.Pixel(N(f.W - 3), 2, back);
    f.Pixel(N(f.W - 18), f.bottom - 1, back);
    f.Pixel(f.right - 1, N(f.H - 3), back);
}

// Thin 3-D face.
void PaintThin(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    f.DrawEdge(0, 0, N(f.W), N(f.H), kSunkenOuter);
    f.FillRect(f.left, f.top, f.right, f.bottom, f.Dis(Tint(c.normalBorder, 228), Tint(c.normalBorder, 155)));
    f.listBorder = SystemRgb(kBtnFace);
    f.Outline(1, 1, N(f.W - 3), N(f.H - 3), SystemRgb(kBtnFace));
    f.Line(f.left - 1, f.top, f.left - 1, f.bottom, SystemRgb(kBtnFace));
    f.DrawEdge(f.left, f.top, f.right, f.bottom, f.in.state == kPressed ? kSunkenOuter : kRaisedInner);
    f.DrawArrow(f.left, f.top, f.right, f.bottom, f.Dis(Tint(c.arrow, 106), c.arrow), 0);
}

// Etched flat face.
void PaintEtched(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    const std::uint32_t shadow = SystemRgb(kBtnShadow), window = SystemRgb(kWindow);
    f.border = Tint(c.normalBorder, 52);
    f.listBorder = shadow;
    f.EtchedFrame(0, 0, N(f.W - 1), N(f.H - 1), shadow, window, window);
    // A hot button is filled with the tinted border colour, so f.border must be set before this
    // line.
    const std::uint32_t fill = f.in.state == kHot ? f.border : f.Dis(Tint(c.normalBorder, 192), c.normalBorder);
    f.FillRect(f.left, f.top, f.right, f.bottom, fill);
    f.EtchedFrame(f.left, f.top, f.Bw() - 1, f.bottom - f.top - 1, shadow, window, window);
    f.DrawArrow(f.left, f.top, f.right, f.bottom, f.Dis(Tint(c.arrow, 166), c.arrow), 1);
}

// User-picture face: the frame; the state's picture is the button (drawn with the pictures).
void PaintUserPicture(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    f.border = f.ByState(c.normalBorder, c.highlightBorder, c.selectBorder, Tint(c.normalBorder, 43));
    // Just the pressed state changes the list border here; in the other states the previous colour
    // survives.
    if (f.in.state == kPressed) f.listBorder = c.selectBorder;
    // The width passed is the whole control's, so the strip runs past the right edge and 19
    // columns of it are visible. Paint later lays the 17-pixel picture at W - 18, leaving one
    // container-coloured column on each side.
    f.PaintRect(N(f.W - 19), 0, N(f.W), N(f.H), c.container, false);
    f.PaintRect(0, 0, N(f.W - 19), N(f.H), f.Dis(Tint(c.disabled, 145), f.border), true);
}

// Light blue face with a cut corner.
void PaintLightBlue(FaceWork& f)
{
    const std::uint32_t c = f.ByState(Tint(0x00DCC6B4, 75), Tint(0x00DCC6B4, 45), Tint(0x00DCC6B4, 15), Tint(0, 237));
    f.PaintRect(N(f.W - 17), 1, 16, N(f.H - 2), Tint(c, 25), false);
    f.border = f.ByState(Tint(0x00C56A31, 143), Tint(0x00C56A31, 113), Tint(0x00C56A31, 113), Tint(0, 176));
    if (f.in.state == kHot || f.in.state == kPressed) f.listBorder = f.border;
    f.PaintRect(0, 0, N(f.W), N(f.H), f.border, true);
    f.PaintRect(N(f.W - 17), 0, 17, N(f.H), Tint(f.border, 5), true);
    const int bw = f.Bw();
    // Erases the button's upper left corner, so it must come after the frames. Row k - 1 ends at W
    // - 11 - k, one pixel further left each time: row 1 stops at W - 13, row 4 at W - 16, which
    // leaves a slanted edge.
    for (int k = 2; k <= 5; ++k) f.Line(N(f.W - bw - 1), k - 1, N(f.W - 11 - k), k - 1, FaceBack(f.in));
    // Draws the slant itself along the ends of the erased rows. Both x values move with k, so the
    // piece in each row has the same length and shifts one pixel per row.
    for (int k = 5; k >= 2; --k) f.Line(N(f.W - bw + 4 - k), k - 1, N(f.W - 11 - k), k - 1, f.border);
    f.DrawArrow(f.left, f.top, f.right, f.bottom, f.Dis(0x00BCBCBC, f.in.colors.arrow), 2);
}

// Circle-button face: a ringed disc with a white double chevron.
void PaintCircleButton(FaceWork& f)
{
    f.listBorder = Tint(0x009F3000, 45);
    const std::uint32_t fill = f.ByState<std::uint32_t>(0x00CF989F, 0x009F3000, 0x009F3000, 0x00FFF8FF);
    f.border = f.ByState<std::uint32_t>(0x00A07F7F, 0x00AF572F, 0x00AF572F, Tint(0x00404040, 166));
    f.face1 = f.ByState<std::uint32_t>(0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, Tint(0x00404040, 16));
    f.face2 = fill;
    const int cx = f.left + 7, cy = N(f.H / 2);
    // A filled circle of radius r: the pixels within r + 1/2 of the centre, the outermost ring in
    // the outline colour.
    auto circle = [&](int radius, std::uint32_t outline) {
        // (rad + 1/2) squared is rad * rad + rad + 1/4, and the left side is a whole number, so
        // the quarter can be dropped. For radius 8 the limit is 72, which still takes in the pixel
        // at (6, 6).
        const auto inside = [](int dx, int dy, int rad) { return dx * dx + dy * dy <= rad * rad + rad; };
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                if (!inside(dx, dy, radius)) continue;
                f.Pixel(cx + dx, cy + dy, inside(dx, dy, radius - 1) ? fill : outline);
            }
    };
    // The order matters: the second, smaller circle overwrites all but the outermost ring of the
    // first. What remains is a border ring, a white ring inside it and the filled disc.
    circle(8, f.border);
    circle(7, 0x00FFFFFF);
    f.PaintRect(0, 0, N(f.W), N(f.H), f.border, true);
    const std::uint32_t glyph = f.Dis(0x00BCBCBC, f.face1);
    // Line leaves out its end point, so each arm is a 4-pixel diagonal with a 3-pixel one beside
    // it, both ending in column cx. The second chevron sits 4 rows lower, directly below the
    // first, and together they cover rows cy - 3 to cy + 4.
    for (int dy : {0, 4}) {
        const int y = cy + dy;
        f.Line(cx - 3, y - 3, cx + 1, y + 1, glyph);
        f.Line(cx - 2, y - 3, cx + 1, y, glyph);
        f.Line(cx + 3, y - 3, cx - 1, y + 1, glyph);
        f.Line(cx + 2, y - 3, cx - 1, y, glyph);
    }
}

// Gradient face with a shaft arrow.
void PaintShaftArrow(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    f.face1 = Sys(f.ByState(c.gradient1, Tint(c.gradient1, 65), c.gradient1, Tint(c.gradient1, 176)));
    f.face2 = Sys(f.ByState(c.gradient2, Tint(c.gradient2, 65), c.gradient2, c.gradient2));
    f.border = f.ByState(c.normalBorder, c.highlightBorder, c.selectBorder, Tint(0, 176));
    f.listBorder = f.border;
    f.GradientRect(f.left + 1, f.top - 1, f.right + 1, f.bottom + 1, f.face2, f.face1, true);
    f.PaintRect(0, 0, N(f.W), N(f.H), f.border, true);
    f.PaintRect(N(f.W - 17), 0, 19, N(f.H), Tint(f.border, 5), true);
    const std::uint32_t a = f.Dis(Tint(c.arrow, 166), c.arrow);
    const int bw = f.Bw();
    const int m = N(f.H / 2 + 1);
    // The shaft. k moves y by half a pixel, so several steps can fall on the same row; they
    // repaint the same span in the same colour and change nothing.
    for (int k = 7; k >= -2; --k) {
        const int y = N(m - k / 2.0);
        f.Line(N(f.W - bw + 6), y, N(f.W - 7), y, a);
    }
    // The head: each row starts one pixel later and ends one earlier than the row above. With a
    // button width of 16 the three rows hold 5, 3 and 1 pixels.
    f.Line(N(f.W - bw + 5), m, N(f.W - 6), m, a);
    f.Line(N(f.W - bw + 6), m + 1, N(f.W - 7), m + 1, a);
    f.Line(N(f.W - bw + 7), m + 2, N(f.W - 8), m + 2, a);
}

// Average-colour face with a double arrow.
void PaintAverage(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    const std::uint32_t a = paint::AverageColor(c.gradient1, c.gradient2);
    const std::uint32_t face = f.ByState(Tint(a, 24), Tint(a, 65), Tint(a, 14), Tint(a, 176));
    f.border = f.ByState(c.normalBorder, c.highlightBorder, c.selectBorder, c.disabled);
    if (f.in.state == kPressed) f.listBorder = f.border;
    // Both gradient ends are equal, so the gradient fill below gives one flat colour. The inner
    // frame further down is tinted from face1 and needs it set first.
    f.face1 = f.face2 = face;
    f.FillGradientLines(f.face1, f.face2, f.left + 1, f.top - 1, f.right + 1, f.bottom + 1);
    f.PaintRect(0, 0, N(f.W), N(f.H), f.border, true);
    f.PaintRect(N(f.W - 18), 0, 19, N(f.H), f.border, true);
    f.PaintRect(1, 1, N(f.W - 19), N(f.H - 2), Tint(f.face1, 85), true);
    const std::uint32_t g = f.Dis(Tint(c.arrow, 146), c.arrow);
    const int bw = f.Bw();
    const int m = N(f.H / 2 + 1);
    // Two solid triangles pointing down, the second three rows above the first. A larger k is
    // lower and narrower: with a button width of 16, k = 2 draws 10 pixels and k = 6 draws 2. The
    // triangles overlap in rows m - 1 and m.
    for (int k = 6; k >= 2; --k) {
        f.Line(N(f.W - bw + k), m + k - 3, N(f.W - k - 2), m + k - 3, g);
        f.Line(N(f.W - bw + k), m + k - 6, N(f.W - k - 2), m + k - 6, g);
    }
}

void PaintStyle(FaceWork& f)
{
    switch (f.in.appearance) {
    case 1: PaintFaceFlat(f, 1); break;
    case 2: PaintClassic(f); break;
    case 3: PaintXpFrame(f); break;
    case 4: PaintFaceFlat(f, 2); break;
    case 5: PaintThin(f); break;
    case 6: PaintFaceQuadGradient(f); break;
    case 7: PaintFaceRounded(f); break;
    case 8: PaintEtched(f); break;
    case 9: PaintFaceSoft(f); break;
    case 10: PaintUserPicture(f); break;
    case 11: PaintLightBlue(f); break;
    case 12: PaintCircleButton(f); break;
    case 13: PaintFaceBlueGradient(f, true); break;
    case 14: PaintFaceBlueGradient(f, false); break;
    case 15: PaintFaceUpDown(f); break;
    case 16: PaintShaftArrow(f); break;
    case 17: PaintFaceChevron(f); break;
    case 18: PaintFaceChamfered(f); break;
    case 19: PaintFaceShaded(f); break;
    case 20: PaintAverage(f); break;
    default: break;  // any other value: the plain background
    }
}

// Both the clipping in Paint and ComboFaceRegion use this shape, so the transparent corners of the
// image match the window region. Negative sizes count as zero.
paint::Region FaceRegion(const ComboFaceInput& in)
{
    const int w = std::max(in.w, 0), h = std::max(in.h, 0);
    if (in.appearance != 7) return paint::Region(w, h, true);
    // At 38 x 20 the top corners lose 2 pixels each way, the bottom right runs from (38, 15) to
    // (32, 20) and the bottom left from (3, 20) to (0, 17).
    return paint::Region::Polygon(
        w, h, {{0, 2}, {2, 0}, {w - 2, 0}, {w, 2}, {w, h - 5}, {w - 6, h}, {3, h}, {0, h - 3}});
}

// A picture flattened onto `back` and scaled into `rect`; greyed unless `plain`.
void DrawFlatPicture(QPainter& p, const QImage& pic, const QRect& rect, std::uint32_t back, bool plain)
{
    // Filling first means that a null picture still leaves a square in the back colour.
    p.fillRect(rect, controls::OleColor(back));
    if (pic.isNull()) return;
    QImage img(rect.size(), QImage::Format_ARGB32);
    img.fill(controls::OleColor(back));
    {
        // The inner block ends this painter before the loop below reads and writes the pixels of
        // the image it was drawing on.
        QPainter ip(&img);
        ip.drawImage(QRect(QPoint(0, 0), rect.size()), pic);
    }
    if (!plain) {
        // Greyed: the grey level of each pixel pulled halfway to white.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Black becomes 127 and white stays 255. The picture is already merged with the
                // back colour here, so the background seen through its transparent parts is greyed
                // too.
                const int g = (qGray(img.pixel(x, y)) + 255) / 2;
                img.setPixel(x, y, qRgb(g, g, g));
            }
    }
    p.drawImage(rect.topLeft(), img);
}

struct Painted {
    QImage image;
    std::uint32_t listBorder = 0;
};

// One run produces both the image and the list border, because the border colour is decided inside
// the style painters. The callers each keep one of the two.
Painted Paint(const ComboFaceInput& in, std::uint32_t listBorderBefore)
{
    const int w = std::max(in.w, 0), h = std::max(in.h, 0);
    Painted out;
    out.image = controls::NewFaceImage(w, h);
    // Nothing can be painted at an empty size, so the list border passes through unchanged.
    if (w == 0 || h == 0) {
        out.listBorder = listBorderBefore;
        return out;
    }
    paint::Raster raster = controls::RasterOver(out.image);
    raster.Fill(FaceBack(in));
    FaceWork work(raster, in, listBorderBefore);
    PaintStyle(work);
    out.listBorder = work.listBorder;

    QPainter p(&out.image);
    const ComboColors& c = in.colors;
    if (in.appearance == 10) {
        const QImage& pic = work.ByState(in.normalPicture, in.hotPicture, in.focusPicture, in.disabledPicture);
        // The absolute value keeps the picture from starting above the face: a height of 20 gives
        // |10 - 11| = 1, a height of 30 gives 4.
        const int y = N(std::abs(std::floor(in.h / 2.0) - 11));
        DrawFlatPicture(p, pic, QRect(N(in.w - 18.0), y, 17, 18), c.container, true);
    }
    const ComboFaceLayout layout = LayoutComboFace(in);
    if (in.hasSelection) {
        // Centres the 16-pixel picture: a height of 20 gives y = 3, or 2 for appearance 7.
        const int y = static_cast<int>(std::abs(std::floor(in.h / 2.0) - 7)) - (in.appearance == 7 ? 1 : 0);
        // Appearance 9 has made its colour the control's back colour.
        DrawFlatPicture(p, in.picture, QRect(5, y, 16, 16), in.appearance == 9 ? kSoftBack : c.back, in.enabled);
    }
    if (in.listOnly && !in.text.isEmpty()) {
        // The flat look printed its arrow glyph at 8 points and left the surface's font at that size.
        QFont textFont = in.font;
        if (in.appearance == 1) textFont.setPointSize(8);
        p.setFont(textFont);
        p.setPen(controls::OleColor(in.enabled ? c.normalText : c.disabled));
        const int y = static_cast<int>(std::floor(in.h / 2.0)) - 6;
        // The text is aligned to the top left, so the oversized rectangle does not move it; it
        // only keeps the rectangle from cutting long text before the image edge does.
        p.drawText(QRect(layout.textLeft, y, std::max(in.w, 1) * 4, std::max(in.h, 1) * 4),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine, in.text);
    }
    // The painter must let go of the image before ClipToRegion changes it.
    p.end();
    if (in.appearance == 7) controls::ClipToRegion(out.image, FaceRegion(in));
    return out;
}

} // namespace

QSize ComboMinimumSize(int appearance)
{
    // 570 x 300 twips (310 for the circle button) at 15 twips a pixel, rounded up.
    return QSize(38, appearance == 12 ? 21 : 20);
}

ComboFaceLayout LayoutComboFace(const ComboFaceInput& in)
{
    ComboFaceLayout out;
    // QRect takes inclusive corners here, hence the - 1. A 100 x 20 face gives columns 82 to 97
    // and rows 2 to 17.
    out.button = QRect(QPoint(N(in.w - 18.0), 2), QPoint(N(in.w - 2.0) - 1, N(in.h - 2.0) - 1));
    // With a picture the text clears its columns, 5 to 20, and starts at 27.
    out.textLeft = in.hasSelection && !in.picture.isNull() ? 27 : 8;
    // One line of the font, centred as the 14-pixel box the face was laid out for.
    const int lineHeight = std::max(14, QFontMetrics(in.editFont).height());
    const int top = N(std::abs(in.h / 2.0 - lineHeight / 2.0));
    // For a width of 100 without a picture this is 72, so the box covers columns 8 to 79 and stops
    // short of the button at 82.
    const int width = std::abs(in.w - (out.textLeft == 27 ? 48 : 28));
    out.editBox = QRect(out.textLeft, top, width, lineHeight);
    out.editBack = FaceBack(in);
    // Text follows the Enabled property while the background above follows the state, so the two
    // must be kept in step by the caller.
    out.editText = in.enabled ? in.colors.normalText : Tint(in.colors.disabled, 176);
    return out;
}

// The 0 is a placeholder for the previous list border, which is dropped with the rest of the
// result.
QImage PaintComboFace(const ComboFaceInput& in) { return Paint(in, 0).image; }

QRegion ComboFaceRegion(const ComboFaceInput& in)
{
    return controls::ToQRegion(FaceRegion(in));
}

// Costs a complete paint of the face, so call it when the state or the properties change and keep
// the result.
std::uint32_t ComboListBorder(const ComboFaceInput& in, std::uint32_t previous)
{
    return Paint(in, previous).listBorder;
}

std::uint32_t ComboBackAfterRedraw(const ComboFaceInput& in)
{
    return in.appearance == 9 ? kSoftBack : in.colors.back;
}

} // namespace qz::combo
