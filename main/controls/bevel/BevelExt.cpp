#include "main/controls/bevel/BevelExt.h"

#include "main/controls/MouseCodes.h"

#include <QBitmap>
#include <QMouseEvent>

namespace qz::controls {

namespace {
constexpr int kTwipsPerPixel = 15;
} // namespace

// A new bevel is 1215 by 495 twips.
BevelExt::BevelExt(QWidget* parent) : FaceWidget(parent) { Size(1215, 495); }

BevelExt::BevelExt(int style, int shape, std::uint32_t outlineColor, QWidget* parent) : BevelExt(parent)
{
    in_.style = style;
    in_.shape = shape;
    in_.outlineColor = outlineColor;
}

void BevelExt::SetStyle(int style) { Store(in_.style, style); }
void BevelExt::SetShape(int shape) { Store(in_.shape, shape); }
void BevelExt::SetOutLineColor(std::uint32_t ole) { Store(in_.outlineColor, ole); }
void BevelExt::SetBackColor(std::uint32_t ole) { Store(in_.backColor, ole); }
void BevelExt::SetTransparent(bool on) { Store(in_.transparent, on); }
void BevelExt::SetLineStyle(int lineStyle) { Store(in_.lineStyle, lineStyle); }

void BevelExt::SetMousePointer(int code)
{
    mousePointer_ = code;
    ApplyPointer(*this, mousePointer_, mouseIcon_);
}

void BevelExt::SetMouseIcon(const QPixmap& icon)
{
    mouseIcon_ = icon;
    ApplyPointer(*this, mousePointer_, mouseIcon_);
}

void BevelExt::Size(int width, int height) { resize(width / kTwipsPerPixel, height / kTwipsPerPixel); }

QImage BevelExt::Render()
{
    QImage face = PaintBevel(Sized(in_));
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
    RaiseMouse(this, &BevelExt::MouseDown, MouseButtonCode(e->button()), e);
}

void BevelExt::mouseReleaseEvent(QMouseEvent* e)
{
    RaiseMouse(this, &BevelExt::MouseUp, MouseButtonCode(e->button()), e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
}

void BevelExt::mouseDoubleClickEvent(QMouseEvent*) { emit DblClick(); }

} // namespace qz::controls
