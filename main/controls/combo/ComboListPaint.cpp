#include "main/controls/combo/ComboListPaint.h"

#include "main/controls/OleColor.h"
#include "base/paint/ColorMath.h"

#include <QFontMetrics>
#include <QPainter>

namespace qz::controls {

namespace {

constexpr int kTw = 15;
constexpr std::uint32_t kButtonShadow = 0x80000010;

// Twips to the pixel that holds them (rounded down, also above the window's top).
int Px(int twips) { return twips >= 0 ? twips / kTw : -((-twips + kTw - 1) / kTw); }

QRect PxBox(const TwipsBox& b) { return QRect(QPoint(Px(b.x1), Px(b.y1)), QPoint(Px(b.x2), Px(b.y2))); }

} // namespace

QImage PictureImage(const ItemPicture& pic)
{
    QImage src(pic.width, pic.height, QImage::Format_ARGB32);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            src.setPixel(x, y, pic.argb[static_cast<std::size_t>(y) * pic.width + x]);
    return src;
}

QImage FlattenPicture(const ItemPicture& pic, std::uint32_t background, bool grey, int w, int h)
{
    const QImage src = PictureImage(pic);
    QImage flat(pic.width, pic.height, QImage::Format_RGB32);
    flat.fill(OleColor(background));
    {
        QPainter p(&flat);
        p.drawImage(0, 0, src);
    }
    if (grey) {
        // The disabled look: each pixel that is not background becomes a light grey by its lightness.
        const QRgb back = OleColor(background).rgb();
        for (int y = 0; y < flat.height(); ++y)
            for (int x = 0; x < flat.width(); ++x) {
                const QRgb c = flat.pixel(x, y);
                if (c == back) continue;
                const int l = 128 + qGray(c) / 2;
                flat.setPixel(x, y, qRgb(l, l, l));
            }
    }
    return flat.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage PaintComboList(const ComboList& list, const ComboDrop& drop, const ComboListLook& look, QSize size,
                      const QFont& font, const std::string& editText, bool scrollVisible)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(OleColor(look.listColor));
    QPainter p(&img);
    p.setPen(OleColor(look.listBorder));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    if (list.ListCount() == 0) return img;

    p.setFont(font);
    const QFontMetrics fm(font);
    const int W = size.width() * kTw, H = size.height() * kTw;
    const int rows = drop.Rows();
    const int lineTw = fm.height() * kTw;
    int highlighted = -2;
    // Where the previous row's text left the print position, in twips (none before the first).
    int printY = 0;
    bool printed = false;
    // Row -1, above the window, is painted like the others: only a highlight's lower edge and a
    // separator under its item can reach into the window.
    for (int r = -1; r < rows; ++r) {
        const int m = drop.ItemAt(r, list);
        const ComboItem* it = list.Item(m);
        if (!it) continue;
        const int y = 295 * r + 67;
        const int textY = y + 20 - (list.ListCount() == 1 ? 9 : 0);
        const int textTop = Px(textY);
        const bool lit = drop.Highlighted(r, list, editText);
        std::uint32_t pictureBack = look.listColor;
        if (lit) {
            const RowHighlight h = HighlightBoxes(r, rows, list.ListCount(), scrollVisible, W, H, W, H);
            p.fillRect(PxBox(h.fill), OleColor(look.selectListColor));
            p.setPen(OleColor(look.selectListBorder));
            p.setBrush(Qt::NoBrush);
            const QRect f = PxBox(h.frame);
            p.drawRect(f.adjusted(0, 0, -1, -1));
            p.setPen(OleColor(look.highlightText));
            pictureBack = look.selectBorder;
            highlighted = r;
        } else {
            // A separator under the item above, 32 twips below that row's text, unless either of
            // the two is highlighted.
            const ComboItem* above = list.Item(m - 1);
            if (printed && above && above->separatorLine && r != highlighted + 1 && list.ListCount() > 1) {
                const int ys = Px(printY + 32);
                p.setPen(OleColor(kButtonShadow));
                p.drawLine(0, ys, size.width() - 2, ys);
            }
            p.setPen(OleColor(it->colorText));
        }
        printY = textY + lineTw;
        printed = true;
        if (it->image && it->image->width > 0 && it->image->height > 0)
            p.drawImage(4, kComboRowPx * r + 3, FlattenPicture(*it->image, pictureBack, !it->enabled, 16, 16));
        if (look.alignment == 1 || look.alignment == 2) {
            // Right or centred in the room left of the scroll bar (no leading spaces).
            const int room = size.width() - (scrollVisible ? 16 : 0) - 4;
            const QRect row(2, textTop, std::max(room, 1), fm.height());
            p.drawText(row, (look.alignment == 1 ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignTop | Qt::TextSingleLine,
                       QString::fromStdString(it->text));
            continue;
        }
        const QString text = QString(list.HasImages() ? 8 : 2, QLatin1Char(' ')) + QString::fromStdString(it->text);
        p.drawText(QPoint(1, textTop + fm.ascent()), text);
    }
    return img;
}

} // namespace qz::controls
