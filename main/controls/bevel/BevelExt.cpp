#include "main/controls/bevel/BevelExt.h"

#include "main/controls/MouseCodes.h"

#include <QBitmap>
#include <QMouseEvent>

namespace qz::controls {

BevelExt::BevelExt(QWidget* parent) : FaceWidget(parent) {}

BevelExt::BevelExt(int style, int shape, std::uint32_t outlineColor, QWidget* parent) : FaceWidget(parent)
{
    in_.style = style;
    in_.shape = shape;
    in_.outlineColor = outlineColor;
}

void BevelExt::SetStyle(int style)
{
    in_.style = style;
    Redraw();
}

void BevelExt::SetShape(int shape)
{
    in_.shape = shape;
    Redraw();
}

void BevelExt::SetOutLineColor(std::uint32_t ole)
{
    in_.outlineColor = ole;
    Redraw();
}

void BevelExt::SetBackColor(std::uint32_t ole)
{
    in_.backColor = ole;
    Redraw();
}

void BevelExt::SetTransparent(bool on)
{
    in_.transparent = on;
    Redraw();
}

void BevelExt::SetLineStyle(int lineStyle)
{
    in_.lineStyle = lineStyle;
    Redraw();
}

QImage BevelExt::Render()
{
    in_.w = width();
    in_.h = height();
    QImage face = PaintBevel(in_);
    if (!in_.transparent) {
        clearMask();
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    } else {
        const QRegion drawn(QBitmap::fromImage(face.createAlphaMask()));
        // An empty mask would mean no mask at all: with nothing drawn the mouse passes everywhere.
        setAttribute(Qt::WA_TransparentForMouseEvents, drawn.isEmpty());
        if (drawn.isEmpty()) clearMask();
        else setMask(drawn);
    }
    return face;
}

void BevelExt::mousePressEvent(QMouseEvent* e)
{
    emit MouseDown(MouseButtonCode(e->button()), ShiftCode(e->modifiers()), TwipsX(e), TwipsY(e));
}

void BevelExt::mouseReleaseEvent(QMouseEvent* e)
{
    emit MouseUp(MouseButtonCode(e->button()), ShiftCode(e->modifiers()), TwipsX(e), TwipsY(e));
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
}

void BevelExt::mouseDoubleClickEvent(QMouseEvent*) { emit DblClick(); }

} // namespace qz::controls
