/*
 * Paints a tab control's strip and page frame into a fresh QImage from one StripInput.
 * PaintTabStrip picks a painter by style; each lays down the page, then every tab's face, outline,
 * picture and caption, then the focus and hover marks, and the close boxes go over the result. The
 * painters and the close-box step take their rectangles from LayoutStrip, where box i belongs to
 * tab i. Order matters: marks are exclusive-ors onto finished pixels, so anything painted after
 * them would spoil them. Nothing is kept between calls. Two small helpers, for masked bitmaps and
 * file-dialog filters, close the code.
 */
#include "main/controls/tab/TabPaint.h"

#include "main/controls/OleColor.h"
#include "base/ui/RasterImage.h"
#include "base/paint/ColorMath.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace qz::tab {
namespace {

using paint::OleToRgb;

// A span is one row high and its x2 is exclusive, which is also how the mark code walks it.
void Row(paint::Raster& r, const Span& s) { r.FillRect(s.x1, s.y, s.x2, s.y + 1, s.rgb); }

// The caption without its access-key marks, and where the access character lies in it. A single
// "&" at the very end stays a literal "&".
CaptionPlace StripMnemonic(const QString& caption)
{
    // "A&&B&C" gives shown "A&BC" with underline 3. Each single mark overwrites the one before, so
    // the last one wins; without a mark, underline keeps its initial value.
    CaptionPlace out;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
            // Taken before the character is appended, so this is its index in the shown text, not
            // in the caption with its marks.
            if (caption[i] != u'&') out.underline = static_cast<int>(out.shown.size());
        }
        out.shown += caption[i];
    }
    return out;
}

// The text handed to QPainter with Qt::TextShowMnemonic: literal "&" doubled, the access character marked.
QString WithMnemonic(const CaptionPlace& c)
{
    // The reverse of StripMnemonic: "A&BC" with underline 3 becomes "A&&B&C". Without the doubling
    // QPainter would swallow a literal "&" and underline the character after it. An underline
    // outside the text marks nothing.
    QString s;
    for (int i = 0; i < c.shown.size(); ++i) {
        if (i == c.underline) s += u'&';
        if (c.shown[i] == u'&') s += u'&';
        s += c.shown[i];
    }
    return s;
}

// The two ends of a face's gradient and the caption colour, all already converted by OleToRgb.
struct TabColours {
    std::uint32_t start, end, fore;
};

// Disabled is tested first, so a disabled active tab also gets the disabled colours. Its equal
// start and end make the face flat.
TabColours ColoursOf(const TabLook& look, bool active, bool enabled)
{
    if (!enabled) return {OleToRgb(look.disabledBack), OleToRgb(look.disabledBack), OleToRgb(look.disabledFore)};
    if (active) return {OleToRgb(look.activeStart), OleToRgb(look.activeEnd), OleToRgb(look.activeFore)};
    return {OleToRgb(look.inactiveStart), OleToRgb(look.inactiveEnd), OleToRgb(look.inactiveFore)};
}

// Returns 0 even when there are no tabs, so a caller must check for an empty strip before it
// indexes with the result.
int ClampActive(const StripInput& in)
{
    const int n = static_cast<int>(in.tabs.size());
    return in.active >= 0 && in.active < n ? in.active : 0;
}

// A picture stretched into p x p at (x, y); a bitmap's mask-colour pixels leave the face showing.
void DrawPicture(QImage& img, const StripInput& in, const TabItem& tab, int x, int y, int p)
{
    // The size can drop to zero or below on a very low tab: the tabbed painter's B - T - 2 is 0
    // for a tab two pixels high.
    if (tab.picture.isNull() || p < 1) return;
    // Only bitmaps are keyed by colour; other pictures are drawn with whatever alpha they carry.
    if (tab.pictureIsBitmap && in.look.useMaskColor) {
        DrawImage(img, tab.picture, paint::ToArgb(in.look.pictureMask), x, y, p, p);
        return;
    }
    QPainter painter(&img);
    painter.drawImage(QRect(x, y, p, p), tab.picture);
}

// The dotted focus rectangle around a caption: every other pixel of its border inverted.
void DrawFocusRect(paint::Raster& c, const TabRect& r)
{
    // The parity of x + y, not a running count, chooses the dots, so the pattern carries on around
    // the corners.
    auto dot = [&c](int x, int y) {
        if (((x + y) & 1) == 0) c.SetPixel(x, y, ~c.Pixel(x, y) & 0xFFFFFF);
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // On a rectangle one row high both edges are the same row, and inverting it twice would
        // erase the dots.
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    // The corner rows belong to the loop above; starting and ending one row inside keeps the
    // corners from being inverted twice.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
}

// The coloured band along the top of a tab, with its outline recoloured: the focus mark on the active
// tab (when the focused colour is used), the hover mark elsewhere. Every stroke, the band's too, is an
// exclusive-or onto what lies there: the band turns the face's start colour into the mark's colour
// and any other face colour (a gradient's lower rows) by the same mask, and where strokes cross (the
// lower edge over the outline and the strip) the pixels come out as the strokes make them together. The strip
// is painted anew from the state each time, so the mark never has to be taken away.
void DrawTabbedMark(paint::Raster& c, const TabLook& look, const TabRect& r, bool onActive)
{
    using paint::OffsetColor;
    const bool focus = onActive && look.useFocusedColor;
    const std::uint32_t C = OleToRgb(focus ? look.focused : look.hover);
    const std::uint32_t activeStart = OleToRgb(look.activeStart), inactiveStart = OleToRgb(look.inactiveStart);
    const std::uint32_t S = onActive ? activeStart : inactiveStart;
    // A tab without height has no face to mark. With C equal to S the mask K would be zero, and a
    // mark in the hover colour is also dropped when it matches the start colour of the other kind
    // of tab.
    if (r.bottom <= r.top || C == activeStart || (!focus && C == inactiveStart)) return;
    // With S = FFFFFF and C = FFC83C, K is 0037C3: a start-coloured pixel becomes exactly C, while
    // a gradient pixel F0F0F0 becomes F0C733.
    const std::uint32_t K = C ^ S;
    const std::uint32_t border = OleToRgb(look.outerBorder);
    const int L = r.left, T = r.top, R = r.right, E = T + (focus ? 4 : 3);
    // Strokes that fall outside the raster are skipped, so a tab running past the image's edge can
    // still be marked.
    auto flip = [&c](int x, int y, std::uint32_t mask) {
        if (c.Contains(x, y)) c.SetPixel(x, y, c.Pixel(x, y) ^ mask);
    };
    auto flipRow = [&flip](int x1, int x2, int y, std::uint32_t mask) {   // columns x1 .. x2 - 1
        for (int x = x1; x < x2; ++x) flip(x, y, mask);
    };

    // Only the shape of the spans is used here. The colours passed in do not matter, because every
    // pixel is flipped by K.
    for (const Span& s : CurvedRows({L, T + 1, R, E}, K, K, 3, true, true)) flipRow(s.x1, s.x2, s.y, K);
    // A mask of the form a ^ b turns a pixel holding a into b, so the outline, painted in the
    // border colour, takes the shaded mark colour. This works only while the outline pixels still
    // hold the border colour.
    flipRow(L + 6, R - 5, T, border ^ OffsetColor(C, -21));   // the top edge
    // On a pixel the band has already flipped by K, this mask cancels K and leaves the pixel
    // flipped by OffsetColor(K, -8) alone.
    for (auto [x, y] : {std::pair{L + 6, T + 1}, {L + 5, T + 1}, {L + 4, T + 2}, {L + 3, T + 3}, {R - 6, T + 1},
                        {R - 5, T + 1}, {R - 4, T + 2}, {R - 3, T + 3}})
        flip(x, y, OffsetColor(K, -8) ^ K);                    // the inner corners
    flipRow(L, R, E, OffsetColor(K, 21) ^ K);                  // the lower edge
    flip(L + 5, T, border ^ OffsetColor(C, -2));
    flip(R - 5, T, border ^ OffsetColor(C, -2));
    for (auto [x, y] : {std::pair{L + 3, T + 1}, {L + 2, T + 2}, {R - 3, T + 1}, {R - 2, T + 2}})
        flip(x, y, border ^ OffsetColor(C, -21));
    flip(L + 1, T + 3, border ^ OffsetColor(C, -32));
    flip(R - 1, T + 3, border ^ OffsetColor(C, -32));
    const std::uint32_t highlight = paint::MixColors(0xFFFFFF, border, focus ? 64 : 128);
    flip(L + 4, T, border ^ highlight);
    flip(R - 4, T, border ^ highlight);
    const std::uint32_t strip = OleToRgb(look.stripBack);
    const std::uint32_t outside = paint::MixColors(OffsetColor(C, -32), strip, 50);
    // These pixels lie just outside the cut corners and are expected to hold the strip colour.
    // They turn into a blend of the darkened mark and the strip, which softens the corner.
    for (auto [x, y] : {std::pair{L + 3, T}, {L + 2, T + 1}, {L + 1, T + 2}, {R - 3, T}, {R - 2, T + 1}, {R - 1, T + 2}})
        flip(x, y, outside ^ strip);
}

// A close box: 10 x 10 with rounded corners, a gradient from the active tab's colours (darker when
// hovered or pressed) and a small cross.
void DrawControlBox(paint::Raster& c, const TabLook& look, const TabRect& box, int state)
{
    const std::uint32_t start = OleToRgb(look.activeStart);
    const std::uint32_t darker = paint::OffsetColor(look.activeEnd, -48);
    std::uint32_t top = start, bottom = OleToRgb(look.activeEnd);
    // Hovering darkens only the lower end and keeps a gradient; pressing darkens both ends and
    // makes the face flat. An unknown state gives a black face.
    if (state == kBoxHover) bottom = darker;
    else if (state == kBoxPressed) top = bottom = darker;
    else if (state != kBoxNormal) top = bottom = 0;
    const std::uint32_t border = OleToRgb(look.outerBorder);
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    // The top and left edges both start one pixel in, so the corner pixel keeps the colour beneath
    // and looks rounded.
    c.Line(l + 1, t, r - 1, t, border);
    c.Line(l + 1, b - 1, r - 1, b - 1, border);
    c.Line(l, t + 1, l, b - 1, border);
    c.Line(r - 1, t + 1, r - 1, b - 1, border);
    for (const Span& s : CurvedRows({l + 1, t + 1, r - 1, b - 2}, top, bottom, -1, false, false)) Row(c, s);
    const std::uint32_t cross = paint::OffsetColor(look.outerBorder, -192);
    c.Line(l + 3, b - 4, r - 3, t + 2, cross);
    c.Line(l + 3, t + 3, r - 3, b - 3, cross);
}

// The page in the colour the active tab ends in, framed left, right and below from the strip's
// bottom row on, and the strip above it. Both styles stand their tabs on it.
void PaintPage(paint::Raster& c, const StripInput& in)
{
    const TabLook& look = in.look;
    const int sw = in.width, sh = in.height, strip = look.StripHeight();
    const int active = ClampActive(in);
    // An empty strip counts as enabled; the test also keeps the index away from an empty vector.
    const bool activeEnabled = in.tabs.empty() || in.tabs[static_cast<std::size_t>(active)].enabled;
    const std::uint32_t border = OleToRgb(look.outerBorder);
    c.Fill(activeEnabled ? look.activeEnd : look.disabledBack);
    c.Line(0, strip, 0, sh - 1, border);
    c.Line(sw - 1, strip, sw - 1, sh - 1, border);
    c.Line(0, sh - 1, sw, sh - 1, border);
    // The fill above covers the whole image, so the strip has to be painted after it. The side
    // lines begin at the row where this rectangle ends.
    c.FillRect(0, 0, sw, strip, OleToRgb(look.stripBack));
}

// A caption drawn single-line into `box` (left/top inclusive, right/bottom exclusive) with `flags`.
void DrawCaption(QImage& img, const QString& text, const QFont& font, std::uint32_t colour, const TabRect& box, int flags)
{
    if (text.isEmpty() || box.right <= box.left || box.bottom <= box.top) return;
    QPainter painter(&img);
    const QRect clip(box.left, box.top, box.right - box.left, box.bottom - box.top);
    painter.setClipRect(clip);
    painter.setFont(font);
    painter.setPen(controls::OleColor(colour));
    // Qt::TextDontClip lets the text run beyond its layout rectangle; the painter's own clip
    // rectangle then cuts it at the box.
    painter.drawText(clip, flags | Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextDontClip, text);
}

// Each tab is built from the back forwards: joining row, face, outline, picture, caption, focus
// rectangle. The marks wait until every tab is done, since a tab painted later could cover part of
// them.
void PaintTabbedDialog(QImage& img, const StripInput& in)
{
    paint::Raster c = controls::RasterOver(img);
    const TabLook& look = in.look;
    const int strip = look.StripHeight();
    const int active = ClampActive(in);
    const std::uint32_t border = OleToRgb(look.outerBorder);
    PaintPage(c, in);
    const std::vector<TabBoxes> boxes = LayoutStrip(in);

    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const TabItem& tab = in.tabs[i];
        const bool isActive = static_cast<int>(i) == active;
        const TabRect& r = boxes[i].tab;
        const int L = r.left, T = r.top, R = r.right, B = r.bottom;
        const TabColours col = ColoursOf(look, isActive, tab.enabled);

        // The row joining the client area: open under the active tab.
        if (isActive) c.Line(L + 1, B + 1, R, B + 1, col.end);
        else c.Line(L, B + 1, R + 1, B + 1, border);
        // A tab without height has no face, outline or caption.
        if (B <= T) continue;

        // The face comes before the outline, whose diagonals run from (L, T + 4) to (L + 4, T) and
        // cover the edge of the same corner cut of 4.
        for (const Span& s : CurvedRows(r, col.start, col.end, 4, true, true)) Row(c, s);
        c.Line(L, T + 4, L + 4, T, border);
        c.Line(L + 4, T, R - 4, T, border);
        c.Line(R - 4, T, R, T + 4, border);
        c.Line(R, T + 4, R, B + 1, border);
        c.Line(L, T + 4, L, B + 1, border);

        const QFont& font = isActive ? in.activeFont : in.inactiveFont;
        // Measured with the font this tab is drawn in, because the active and inactive fonts may
        // differ in width.
        const CaptionPlace cap = PlaceCaption(tab.caption, font, r);

        // Pictures: beside the tab's edges (0, 1) or beside the caption (2, 3).
        const int e = look.PictureEdge();
        // The picture starts three rows below the top and is cut to what remains. With T = 3 and B
        // = 20, an edge of 15 stays, while 16 or more becomes 15 and fills rows 6 to 20.
        const int p = e + (T + 3) > B + 1 ? B - T - 2 : e;
        const int yp = (T + 3) + paint::RoundHalfEven((B - (T + 3) - p) / 2.0);
        // Edge pictures on the active tab sit one pixel higher, but never above T + 3.
        const int yEdge = isActive ? std::max(yp - 1, T + 3) : yp;
        switch (look.pictureAlign) {
        case 0: DrawPicture(img, in, tab, isActive ? L + 4 : L + 3, yEdge, p); break;
        case 1: DrawPicture(img, in, tab, isActive ? R - 3 - p : R - 2 - p, yEdge, p); break;
        // One pixel of space is kept between picture and caption, but the picture stops at L + 3
        // instead of leaving a narrow tab. The caption is not moved for it.
        case 2: DrawPicture(img, in, tab, std::max(cap.text.left - p - 1, L + 3), yp, p); break;
        case 3: {
            int x = cap.text.right + 1;
            // The picture is pulled back so that it ends at R - 2, even if it then lies under the
            // caption.
            if (x + p > R - 2) x = R - 2 - p;
            DrawPicture(img, in, tab, x, yp, p);
            break;
        }
        default: break;
        }

        // PlaceCaption has already centred the box, so left and top alignment is right here. The
        // caption follows the picture and stays on top where they overlap.
        DrawCaption(img, WithMnemonic(cap), font, col.fore, cap.text, Qt::AlignLeft | Qt::AlignTop);
        // The focus rectangle inverts existing pixels, so it must come after the caption.
        if (isActive && in.focused && in.runMode && look.showFocusRect) DrawFocusRect(c, cap.text);
    }

    // The active index is 0 even without tabs, so the accesses below need this guard.
    if (boxes.empty()) return;
    DrawTabbedMark(c, look, boxes[static_cast<std::size_t>(active)].tab, true);
    const int n = static_cast<int>(boxes.size());
    // The hovered index may be -1 or out of date, so both bounds are checked before it is used.
    // Disabled tabs get no hover mark, and the active tab already has its own.
    if (look.HasThemeMarks() && in.hovered >= 0 && in.hovered < n && in.hovered != active
        && in.tabs[static_cast<std::size_t>(in.hovered)].enabled)
        DrawTabbedMark(c, look, boxes[static_cast<std::size_t>(in.hovered)].tab, false);
}

// The property-pages mark: a band over the three rows below the tab's top and its recoloured top
// border, one-sided on the active tab's neighbours. Its strokes overlap (several touch one pixel),
// so each is combined into the freshly painted pixels by exclusive or, once per painting.
enum class PagesMark { Active, Apart, Before, After };

void DrawPagesMark(paint::Raster& c, const TabLook& look, const TabRect& rect, PagesMark kind)
{
    using paint::OffsetColor;
    const bool onActive = kind == PagesMark::Active;
    const std::uint32_t C = OleToRgb(onActive && look.useFocusedColor ? look.focused : look.hover);
    const std::uint32_t activeStart = OleToRgb(look.activeStart), inactiveStart = OleToRgb(look.inactiveStart);
    const std::uint32_t S = onActive ? activeStart : inactiveStart;
    if (rect.bottom <= rect.top) return;
    if (onActive ? OleToRgb(look.focused) == activeStart : (C == activeStart || C == inactiveStart)) return;
    const int L = rect.left, T = rect.top, R = rect.right;
    const std::uint32_t K = C ^ S, O = OleToRgb(look.outerBorder), P = OleToRgb(look.stripBack);
    // Before is the tab left of the active one and loses its right-hand strokes; After is the
    // mirror case. Active and Apart have both sides.
    const bool left = kind != PagesMark::After, right = kind != PagesMark::Before;
    auto x = [&c](int px, int py, std::uint32_t mask) {
        if (c.Contains(px, py)) c.SetPixel(px, py, c.Pixel(px, py) ^ mask);
    };
    auto row = [&x](int x1, int x2, int y, std::uint32_t mask) {  // x1 .. x2 - 1
        for (int px = x1; px < x2; ++px) x(px, y, mask);
    };
    for (const Span& s : CurvedRows({L - 1, T + 1, R, T + 3}, 0, 0, 2, left, right)) row(s.x1, s.x2, s.y, K);
    if (onActive) {
        x(L, T + 3, K);
        x(R - 1, T + 3, K);
    }
    const std::uint32_t v1 = O ^ OffsetColor(C, -21);
    // On an open side the top border runs to the tab's very edge, since no corner strokes follow
    // there.
    row(left ? L + 4 : L, right ? R - 4 : R, T, v1);
    const std::uint32_t v2 = OffsetColor(K, -8) ^ K;
    if (left) for (auto [px, py] : {std::pair{L + 5, T + 1}, {L + 4, T + 1}, {L + 3, T + 2}}) x(px, py, v2);
    if (right) for (auto [px, py] : {std::pair{R - 6, T + 1}, {R - 5, T + 1}, {R - 4, T + 2}}) x(px, py, v2);
    row(L + 1, R - 1, T + 3, OffsetColor(K, 21) ^ K);
    const std::uint32_t v4 = O ^ OffsetColor(C, -2);
    if (left) x(L + 3, T, v4);
    if (right) x(R - 4, T, v4);
    if (left) x(L + 1, T + 1, v1);
    if (right) x(R - 2, T + 1, v1);
    if (onActive) {
        // These two pixels were flipped by K above and get v6 below. The outer border colour is
        // part of both v1 and v6 and cancels out, so the final colour depends on all the strokes
        // together; leaving one out changes it, reordering them does not.
        x(L, T + 3, v1);
        x(R - 1, T + 3, v1);
    }
    const std::uint32_t v5 = O ^ OffsetColor(C, -32);
    if (left) x(L, T + 2, v5);
    if (right) x(R - 1, T + 2, v5);
    const std::uint32_t v6 = O ^ OffsetColor(C, onActive ? -34 : -37);
    if (left) x(L, T + 3, v6);
    if (right) x(R - 1, T + 3, v6);
    const std::uint32_t v7 = O ^ paint::MixColors(0xFFFFFF, O, 128);
    if (left) x(L + 2, T, v7);
    if (right) x(R - 3, T, v7);
    const std::uint32_t v8 = P ^ paint::MixColors(OffsetColor(C, -32), P, 50);
    if (onActive) {
        for (auto [px, py] : {std::pair{L + 1, T}, {L, T + 1}, {R - 2, T}, {R - 1, T + 1}}) x(px, py, v8);
    } else {
        if (left) for (auto [px, py] : {std::pair{L + 3, T}, {L + 2, T + 1}}) x(px, py, v8);
        if (right) for (auto [px, py] : {std::pair{R - 4, T}, {R - 3, T + 1}}) x(px, py, v8);
    }
}

// Used for both the tab's width and the picture's painted size, so the room reserved matches the
// picture. The cap keeps it two pixels lower than the strip.
int PagesPictureEdge(const TabLook& look) { return std::min(look.StripHeight() - 2, look.PictureEdge()); }

// The text a property page's width is measured by: "&&" read as "&", then, when an "&" is left, one
// character less at the end.
QString MeasuredText(const QString& caption)
{
    // "&File" is measured as "&Fil", which has as many characters as the shown "File".
    QString t = caption;
    t.replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (t.contains(u'&')) t.chop(1);
    return t;
}

std::vector<TabBoxes> LayoutPropertyPages(const StripInput& in)
{
    const TabLook& look = in.look;
    const int n = static_cast<int>(in.tabs.size()), active = ClampActive(in), strip = look.StripHeight();
    // One font measures every tab, so a tab's text width does not change when it becomes active.
    const QFontMetrics fm(in.inactiveFont);
    std::vector<TabBoxes> out;
    int prevRight = 0;
    for (int i = 0; i < n; ++i) {
        const TabItem& tab = in.tabs[static_cast<std::size_t>(i)];
        int w = fm.horizontalAdvance(MeasuredText(tab.caption)) + 14;
        if (!tab.picture.isNull()) w += PagesPictureEdge(look) + 1;
        TabRect r;
        if (i == 0) {
            r.left = active == 0 ? 0 : 2;
            r.right = active == 0 ? w : w + 1;
        } else {
            // The active tab and the one after it start right at the previous edge; the others
            // leave a one-pixel gap. With four tabs of w = 54, tab 1 active and no close boxes,
            // the tabs span 2-55, 55-109, 109-163 and 164-218.
            r.left = (i == active || i == active + 1) ? prevRight : prevRight + 1;
            r.right = r.left + w;
        }
        // Room for the close box, added before prevRight is taken so that the following tabs move
        // along with it.
        if (look.useControlBox) r.right += i == active ? 21 : 15;
        // All tabs stand on the strip's lower edge and differ only at the top. A height of 0 gives
        // top equal to bottom, which the painter treats as a tab without a face.
        r.top = strip - (i == active ? look.activeHeight : look.inactiveHeight);
        r.bottom = strip;
        prevRight = r.right;
        out.push_back({r, ControlBoxOf(r)});
    }
    return out;
}

// Property pages: caption-sized tabs with corners cut by 2, standing on the page's top border (the
// inactive tabs' bottom lines); the active tab opens into the page. When it stands out (two pixels
// taller or more) its neighbours lose the corner and side that face it.
void PaintPropertyPages(QImage& img, const StripInput& in)
{
    paint::Raster c = controls::RasterOver(img);
    const TabLook& look = in.look;
    const int active = ClampActive(in);
    // With heights 20 and 18 the active tab stands out; with 19 and 18 it does not, and the
    // neighbours keep both corners.
    const bool standsOut = look.activeHeight >= look.inactiveHeight + 2;
    const std::uint32_t border = OleToRgb(look.outerBorder);
    PaintPage(c, in);
    const std::vector<TabBoxes> boxes = LayoutStrip(in);
    const int n = static_cast<int>(boxes.size());

    for (int i = 0; i < n; ++i) {
        const TabItem& tab = in.tabs[static_cast<std::size_t>(i)];
        const TabRect& rect = boxes[static_cast<std::size_t>(i)].tab;
        const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
        const bool isActive = i == active, leftOf = i == active - 1, rightOf = i == active + 1;

        std::uint32_t from = OleToRgb(tab.enabled ? look.inactiveStart : look.disabledBack);
        std::uint32_t to = OleToRgb(tab.enabled ? look.inactiveEnd : look.disabledBack);
        TabRect fill{l, t, r - 1, b};
        bool cutLeft = true, cutRight = true;
        if (isActive) {
            from = OleToRgb(tab.enabled ? look.activeStart : look.disabledBack);
            to = OleToRgb(tab.enabled ? look.activeEnd : look.disabledBack);
            fill = rect;
        } else if (leftOf) {
            // The active tab starts exactly at this tab's right edge, so the face runs the full
            // width to meet it instead of stopping one pixel short.
            fill = rect;
            cutRight = !standsOut;
        } else if (rightOf) {
            cutLeft = !standsOut;
        } else if (!tab.enabled) {
            to = OleToRgb(look.inactiveEnd);  // a disabled tab away from the active one fades out
        }

        const bool hasFace = b > t;
        if (hasFace) for (const Span& s : CurvedRows(fill, from, to, 2, cutLeft, cutRight)) Row(c, s);

        // The outline strokes by name, so that each case below lists only the sides it needs. The
        // s4s stroke ends one row above s4, and s2l and s2r carry the top edge to the side that
        // faces the active tab.
        auto s1 = [&] { c.Line(l, t + 2, l + 3, t - 1, border); };
        auto s2 = [&] { c.Line(l + 2, t, r - 2, t, border); };
        auto s2l = [&] { c.Line(l + 2, t, r, t, border); };
        auto s2r = [&] { c.Line(l, t, r - 2, t, border); };
        auto s3 = [&] { c.Line(r - 2, t + 1, r, t + 3, border); };
        auto s4 = [&] { c.Line(r - 1, t + 2, r - 1, b + 1, border); };
        auto s4s = [&] { c.Line(r - 1, t + 2, r - 1, b, border); };
        auto s5 = [&] { c.Line(l, t + 2, l, b + 1, border); };
        auto s6 = [&] { c.Line(l, b, r + 1, b, border); };
        // A tab without a face still draws its bottom line, or the page's top border would have a
        // hole there. The active tab draws none, which leaves the page open below it.
        if (!hasFace) {
            if (!isActive) s6();
        } else if (isActive) {
            s1(); s2(); s3(); s4(); s5();
        } else if (leftOf && standsOut) {
            s1(); s2l(); s6(); s5();
        } else if (leftOf) {
            s1(); s2(); s3(); s4(); s6(); s5();
        } else if (rightOf && standsOut) {
            s2r(); s3(); s4s(); s6();
        } else if (rightOf) {
            s1(); s2(); s5(); s3(); s4s(); s6();
        } else {
            s1(); s2(); s3(); s4s(); s6(); s5();
        }
        // An inactive first tab starts at x = 2; this joins its bottom line to the page's left
        // border.
        if (i == 0) c.Line(l - 2, b, l, b, border);

        const QFont& font = isActive ? in.activeFont : in.inactiveFont;
        const std::uint32_t fore = OleToRgb(!tab.enabled ? look.disabledFore : isActive ? look.activeFore : look.inactiveFore);
        TabRect text{l + 2, t + 4, r - 2, b};
        if (look.useControlBox) {
            // Both edges move, so the caption shifts left, away from the close box, without losing
            // width.
            text.left -= 2;
            text.right -= 2;
        }
        // Captions are not shortened with dots in this style; DrawCaption clips what does not fit.
        const QString caption = WithMnemonic(StripMnemonic(tab.caption));
        const int centred = Qt::AlignHCenter | Qt::AlignVCenter;
        if (hasFace && tab.picture.isNull()) {
            DrawCaption(img, caption, font, fore, text, centred);
        } else if (hasFace) {
            const int p = PagesPictureEdge(look);
            const int top = text.top + paint::RoundHalfEven((text.bottom - text.top - p) / 2.0);
            TabRect beside = text;
            // Tabs are only as wide as their content here, so the "beside the caption" settings 2
            // and 3 act like the edge settings 0 and 1.
            if (look.pictureAlign == 0 || look.pictureAlign == 2) {
                DrawPicture(img, in, tab, text.left + 2, top, p);
                beside.left = text.left + p - 1;
                DrawCaption(img, caption, font, fore, beside, centred);
            } else if (look.pictureAlign == 1 || look.pictureAlign == 3) {
                DrawPicture(img, in, tab, text.right - p - 2, top, p);
                beside.right = text.right - p - 5;
                DrawCaption(img, caption, font, fore, beside, centred);
            }
        }
        if (isActive && in.focused && in.runMode && look.showFocusRect) DrawFocusRect(c, {l + 2, t + 4, r - 2, b});
    }
    // The page's top border right of the last tab.
    if (n == 0) return;
    c.Line(boxes.back().tab.right, boxes.back().tab.bottom, in.width, boxes.back().tab.bottom, border);

    DrawPagesMark(c, look, boxes[static_cast<std::size_t>(active)].tab, PagesMark::Active);
    const int h = in.hovered;
    if (look.HasThemeMarks() && h >= 0 && h < n && h != active && in.tabs[static_cast<std::size_t>(h)].enabled) {
        // Only the direct neighbours of the active tab get a one-sided mark, whether or not the
        // active tab stands out.
        const PagesMark kind = h == active - 1 ? PagesMark::Before : h == active + 1 ? PagesMark::After : PagesMark::Apart;
        DrawPagesMark(c, look, boxes[static_cast<std::size_t>(h)].tab, kind);
    }
}

} // namespace

// An unknown style yields no boxes, so callers must cope with an empty result.
std::vector<TabBoxes> LayoutStrip(const StripInput& in)
{
    switch (in.look.tabStyle) {
    case kTabbedDialog:
        return LayoutTabbedDialog(in.width, static_cast<int>(in.tabs.size()), ClampActive(in), in.look.activeHeight,
                                  in.look.inactiveHeight);
    case kPropertyPages: return LayoutPropertyPages(in);
    default: return {};
    }
}

CaptionPlace PlaceCaption(const QString& caption, const QFont& font, const TabRect& tab)
{
    // Shortens the caption to the tab's width and then centres it. The returned underline refers
    // to the shortened text, not to the caption passed in.
    CaptionPlace cap = StripMnemonic(caption);
    const QFontMetrics fm(font);
    const int room = tab.right - tab.left - 5;
    if (fm.horizontalAdvance(cap.shown) > room) {
        const QString dots = QStringLiteral("...");
        // Characters are dropped from the end until text and dots fit together. If nothing fits,
        // keep reaches 0 and the dots alone remain, even when they are wider than the room.
        qsizetype keep = cap.shown.size();
        while (keep > 0 && fm.horizontalAdvance(cap.shown.left(keep) + dots) > room) --keep;
        cap.shown = cap.shown.left(keep) + dots;
        // "Preferences" with underline 6, cut to "Pref...", would otherwise have its last dot
        // underlined.
        if (cap.underline >= keep) cap.underline = -1;
    }
    // Measured again because the text may have become shorter.
    cap.text = CentreCaption(tab, fm.horizontalAdvance(cap.shown), fm.height());
    return cap;
}

QImage PaintTabStrip(const StripInput& in)
{
    // Negative sizes are raised to 0 before the image is made, and a null image goes back to the
    // caller unpainted.
    QImage img = controls::NewFaceImage(std::max(in.width, 0), std::max(in.height, 0));
    if (img.isNull()) return img;
    img.fill(controls::OleColor(in.look.stripBack));
    if (in.look.tabStyle == kTabbedDialog) PaintTabbedDialog(img, in);
    else if (in.look.tabStyle == kPropertyPages) PaintPropertyPages(img, in);
    if (in.look.useControlBox && in.look.HasThemeMarks()) {
        paint::Raster c = controls::RasterOver(img);
        std::vector<TabBoxes> boxes = LayoutStrip(in);
        // A style without a layout of its own puts the close boxes where the caller's last layout
        // had them.
        if (boxes.empty()) boxes = in.lastLayout;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            DrawControlBox(c, in.look, boxes[i].controlBox, static_cast<int>(i) == in.boxTab ? in.boxState : kBoxNormal);
    }
    return img;
}

void DrawImage(QImage& dest, const QImage& bitmap, QRgb transparent, int left, int top, int width, int height)
{
    if (bitmap.isNull() || width < 1 || height < 1) return;
    // Fast scaling only repeats or drops source pixels. Smooth scaling would blend the mask colour
    // into its neighbours, and the exact comparison below would leave a fringe.
    QImage pic = bitmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    // Alpha is ignored in the comparison. Matching pixels become fully transparent, so the
    // destination shows through them.
    const QRgb key = transparent & 0xFFFFFF;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pic.pixel(x, y) & 0xFFFFFF) == key) pic.setPixel(x, y, 0);
    QPainter painter(&dest);
    painter.drawImage(left, top, pic);
}

// Turns "Images|*.png;*.jpg" into the single Qt filter "Images (*.png *.jpg)".
QStringList OpenDialogFilters(const QString& filter)
{
    const QStringList parts = (filter.isEmpty() ? QStringLiteral("All Files (*.*)|*.*|") : filter).split(QLatin1Char('|'));
    QStringList out;
    // Descriptions and patterns come in pairs; a last part without a partner, such as the empty
    // one after a closing bar, is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;   // the closing bar
        QString patterns = parts[i + 1];
        // Qt separates the patterns of one filter by spaces, not semicolons.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString shown = QStringLiteral("(") + patterns + QLatin1Char(')');
        // A description that already ends in its patterns is kept as it is, so the default stays
        // "All Files (*.*)" instead of showing them twice.
        out << (parts[i].endsWith(shown) ? parts[i] : parts[i] + QLatin1Char(' ') + shown);
    }
    return out;
}

} // namespace qz::tab
