/*
 * Turns Qt mouse, timer and child events into the frame's signals, while the setters fill the face
 * that Render hands to PaintLabelFrame. A move restarts the rest timer and arms the leave; the
 * timeout raises MouseHover. PointerLeft ends both, reached from the frame's own leave event or
 * from the filter on its direct children.
 */
#include "main/controls/labelframe/WpXPLab.h"

#include "main/controls/MouseCodes.h"

#include <QChildEvent>
#include <QMouseEvent>

namespace qz::controls {

WpXPLab::WpXPLab(QWidget* parent) : FaceWidget(parent)
{
    setMinimumSize(kLabelFrameMinW, kLabelFrameMinH);
    setMouseTracking(true);
    hover_.setSingleShot(true);
    connect(&hover_, &QTimer::timeout, this, &WpXPLab::MouseHover);
}

// The caption is stored directly, so construction raises no Change.
WpXPLab::WpXPLab(const QString& caption, QWidget* parent) : WpXPLab(parent) { in_.caption = caption; }

void WpXPLab::SetCaption(const QString& caption)
{
    if (caption == in_.caption) return;
    in_.caption = caption;
    Redraw();
    emit Change();
}

void WpXPLab::SetBackColor(std::uint32_t ole) { Store(in_.backColor, ole); }
void WpXPLab::SetBorderColor(std::uint32_t ole) { Store(in_.borderColor, ole); }
void WpXPLab::SetTextColor(std::uint32_t ole) { Store(in_.textColor, ole); }

bool WpXPLab::SetAlignment(int alignment)
{
    if (alignment < 0 || alignment > 2) return false;
    in_.alignment = alignment;
    Redraw();
    return true;
}

void WpXPLab::SetCaptionFont(const QFont& font) { Store(captionFont_, font); }

QImage WpXPLab::Render()
{
    Sized(in_).font = CaptionFont();
    return PaintLabelFrame(in_);
}

QPointF WpXPLab::Local(const QMouseEvent* e) const
{
    // With the box at (7, 6), a pointer at (10, 10) over it becomes (3, 4), then (45, 60) in
    // twips; on the rim the same scaling starts from the frame's corner.
    const QRect box = LabelFrameCaptionRect(width(), height());
    const QPointF at = e->position();
    const QPointF local = box.contains(at.toPoint()) ? at - QPointF(box.topLeft()) : at;
    return local * 15.0;
}

void WpXPLab::mousePressEvent(QMouseEvent* e)
{
    const QPointF at = Local(e);
    emit MouseDown(MouseButtonCode(e->button()), ShiftCode(e->modifiers()), float(at.x()), float(at.y()));
}

void WpXPLab::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt still delivers the release when a held pointer has left the frame, so the position is
    // checked; the press itself is not remembered.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
}

void WpXPLab::mouseDoubleClickEvent(QMouseEvent*) { emit DblClick(); }

void WpXPLab::mouseMoveEvent(QMouseEvent* e)
{
    // Every move starts the rest anew, with the hover time as it is now.
    hover_.start(hoverTime_);
    leaveArmed_ = true;
    const bool overCaption = LabelFrameCaptionRect(width(), height()).contains(e->position().toPoint());
    ApplyPointer(*this, overCaption ? mousePointer_ : 0, mouseIcon_);
    const QPointF at = Local(e);
    emit MouseMove(HeldButtonCode(e->buttons()), ShiftCode(e->modifiers()), float(at.x()), float(at.y()));
}

void WpXPLab::leaveEvent(QEvent*) { PointerLeft(); }

void WpXPLab::PointerLeft()
{
    hover_.stop();
    // Going onto a child and from there off the frame can arrive here twice; the flag lets the
    // first raise the signal.
    if (!leaveArmed_) return;
    leaveArmed_ = false;
    emit MouseLeave();
}

bool WpXPLab::event(QEvent* e)
{
    // A child control placed in the frame is a surface of its own: entering it leaves the frame.
    if (e->type() == QEvent::ChildAdded) static_cast<QChildEvent*>(e)->child()->installEventFilter(this);
    else if (e->type() == QEvent::ChildRemoved) static_cast<QChildEvent*>(e)->child()->removeEventFilter(this);
    return FaceWidget::event(e);
}

bool WpXPLab::eventFilter(QObject* watched, QEvent* e)
{
    // Entering a direct child counts as leaving; the event itself still goes on to the child.
    if (e->type() == QEvent::Enter && watched->parent() == this) PointerLeft();
    return FaceWidget::eventFilter(watched, e);
}

} // namespace qz::controls
