#include "main/controls/schemebutton/TobrenXPButton.h"

#include "main/controls/AmbientFont.h"
#include "main/controls/MouseCodes.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace qz::controls {
namespace {

constexpr int kEnterKeyCode = 13;

bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

} // namespace

TobrenXPButton::TobrenXPButton(QWidget* parent) : FaceWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TobrenXPButton::TobrenXPButton(const QString& caption, int colorScheme, QWidget* parent) : TobrenXPButton(parent)
{
    in_.caption = caption;
    in_.colorScheme = colorScheme;
}

void TobrenXPButton::SetCaption(const QString& caption)
{
    in_.caption = caption;
    Show(SchemeLook::Normal);
}

void TobrenXPButton::SetColorScheme(int scheme)
{
    in_.colorScheme = scheme;
    Show(SchemeLook::Normal);
}

void TobrenXPButton::SetMousePointer(int code)
{
    mousePointer_ = code;
    ApplyPointer();
}

void TobrenXPButton::SetMouseIcon(const QPixmap& icon)
{
    mouseIcon_ = icon;
    ApplyPointer();
}

void TobrenXPButton::ApplyPointer() { controls::ApplyPointer(*this, mousePointer_, mouseIcon_); }

void TobrenXPButton::Show(SchemeLook look, bool overFocus)
{
    in_.overFocus = overFocus;
    Store(in_.look, look);
}

QImage TobrenXPButton::Render()
{
    in_.enabled = isEnabled();
    // The caption is measured and printed in the container's font: a font set on the button itself
    // is kept (Font reads it back) but never drawn.
    Sized(in_).font = AmbientFont(*this);
    return PaintSchemeButton(in_);
}

void TobrenXPButton::paintEvent(QPaintEvent* e)
{
    // A container's font change reaches no button that holds a font of its own.
    if (in_.font != AmbientFont(*this)) Redraw();
    FaceWidget::paintEvent(e);
}

bool TobrenXPButton::OverFace(const QMouseEvent* e) const
{
    return SchemeFaceRect(width(), height()).contains(e->position().toPoint());
}

void TobrenXPButton::RaiseOnFace(void (TobrenXPButton::*event)(int, int, float, float), int button, const QMouseEvent* e)
{
    const QPointF at = e->position() - QPointF(SchemeFaceRect(width(), height()).topLeft());
    (this->*event)(button, ShiftCode(e->modifiers()), static_cast<float>(at.x()) * 15.0f, static_cast<float>(at.y()) * 15.0f);
}

void TobrenXPButton::mouseMoveEvent(QMouseEvent* e)
{
    if (!OverFace(e)) {
        // Off the face (onto the frame, or out while a button is held): the hot look ends.
        if (hot_) {
            hot_ = false;
            Show(SchemeLook::Normal);
        }
        return;
    }
    if (hot_) return;
    hot_ = true;
    Show(SchemeLook::Hot, in_.look == SchemeLook::Focused);
    RaiseOnFace(&TobrenXPButton::MouseMove, HeldButtonCode(e->buttons()), e);
}

void TobrenXPButton::leaveEvent(QEvent*)
{
    if (!hot_) return;
    hot_ = false;
    Show(SchemeLook::Normal);
}

void TobrenXPButton::mousePressEvent(QMouseEvent* e)
{
    pressedOnFace_ = OverFace(e);
    if (!pressedOnFace_) return;
    Show(SchemeLook::Pressed);
    RaiseOnFace(&TobrenXPButton::MouseDown, MouseButtonCode(e->button()), e);
}

void TobrenXPButton::mouseReleaseEvent(QMouseEvent* e)
{
    // The release goes to the face that took the press, wherever the pointer is now; a pointer
    // that has left the face has ended the hot look before the release.
    if (!std::exchange(pressedOnFace_, false)) return;
    const bool over = OverFace(e);
    if (!over) hot_ = false;
    Show(RestLook());
    if (hot_)
        RaiseOnFace(&TobrenXPButton::MouseUp, MouseButtonCode(e->button()), e);
    if (over && e->button() == Qt::LeftButton) emit Click();
}

void TobrenXPButton::keyPressEvent(QKeyEvent* e)
{
    // A held Enter repeats its key down and its character, as every held key does.
    if (IsEnter(e)) {
        Show(SchemeLook::Pressed);
        emit KeyDown(kEnterKeyCode, ShiftCode(e->modifiers()));
        emit KeyPress(kEnterKeyCode);
        return;
    }
    // Every character key, the control characters (Backspace, Esc) included.
    const QString text = e->text();
    if (text.size() == 1) emit KeyPress(text.at(0).unicode());
    QWidget::keyPressEvent(e);
}

void TobrenXPButton::keyReleaseEvent(QKeyEvent* e)
{
    if (!IsEnter(e) || e->isAutoRepeat()) return QWidget::keyReleaseEvent(e);
    Show(RestLook());
    if (hot_) emit KeyUp(kEnterKeyCode, ShiftCode(e->modifiers()));
}

void TobrenXPButton::focusInEvent(QFocusEvent*)
{
    if (!hot_) Show(SchemeLook::Focused);
}

void TobrenXPButton::focusOutEvent(QFocusEvent*)
{
    hot_ = false;
    Show(SchemeLook::Normal);
}

void TobrenXPButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        if (!isEnabled()) hot_ = false;
        Show(SchemeLook::Normal);
    }
    FaceWidget::changeEvent(e);
}

} // namespace qz::controls
