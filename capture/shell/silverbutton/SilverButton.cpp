#include "capture/shell/silverbutton/SilverButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace qz::shell {

SilverButton::SilverButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    in_.font = font();
    in_.colors = silver::SetColors(backColor_, foreColor_);
    in_.formActive = true;
    // The face needs 15 x 15 pixels at least: smaller sizes are raised to it.
    setMinimumSize(15, 15);
    resize(89, 25);
}

QChar SilverButton::AccessKeyOf(const QString& caption)
{
    if (caption.size() < 2) return {};
    qsizetype from = caption.size() - 2;
    for (;;) {
        const qsizetype pos = caption.lastIndexOf(QLatin1Char('&'), from);
        if (pos < 0) return {};
        if (pos > 0 && caption[pos - 1] == QLatin1Char('&')) {
            // "&&" shows one ampersand; look further left.
            if (pos < 2) return {};
            from = pos - 2;
            continue;
        }
        return caption[pos + 1].toLower();
    }
}

void SilverButton::SetCaption(const QString& caption)
{
    in_.caption = caption;
    const QChar key = AccessKeyOf(caption);
    if (!key.isNull()) grabShortcut(QKeySequence(Qt::ALT | QKeySequence(QString(key))[0].key()));
    Redraw(-1, true);
}

void SilverButton::Restyle()
{
    in_.colors = silver::SetColors(backColor_, foreColor_);
    Redraw(-1, true);
}

void SilverButton::SetBackColor(std::uint32_t bgr)
{
    backColor_ = bgr;
    Restyle();
}

void SilverButton::SetForeColor(std::uint32_t bgr)
{
    foreColor_ = bgr;
    if (isEnabled()) Restyle();
}

void SilverButton::SetButtonShape(int shape)
{
    in_.buttonShape = shape;
    Redraw(-1, true);
}

void SilverButton::SetCheckBoxMode(bool on)
{
    in_.checkBoxMode = on;
    if (!on) in_.value = false;
    Redraw(-1, true);
}

void SilverButton::SetValue(bool value)
{
    if (value && !in_.checkBoxMode) {
        lastButton_ = 1;
        ClickStep();
        return;
    }
    in_.value = value;
    Redraw(-1, true);
}

bool SilverButton::OverrideColor(int index, std::uint32_t bgr, bool noRedraw)
{
    silver::Rgb* targets[] = {&in_.colors.faceDark, &in_.colors.focus, &in_.colors.disabledFace,
                            &in_.colors.disabledText, &in_.colors.hot, &in_.colors.light};
    if (index < 0 || index > 5) return false;
    *targets[index] = silver::SplitRgb(bgr);
    if (!noRedraw) Redraw(-1, true);
    return true;
}

void SilverButton::SetPictureNormal(const QImage& picture)
{
    in_.pictureNormal = picture;
    if (picture.isNull()) {
        in_.pictureHot = in_.pictureDown = QImage();
        in_.opacity = 0;
    } else if (in_.opacity == 0) {
        in_.opacity = 1;
    }
    in_.pictureSize = picture.size();
    Redraw(-1, true);
}

void SilverButton::SetPictureOpacity(int percent)
{
    in_.opacity = std::clamp(percent, 10, 100) / 100.0;
    Redraw(-1, true);
}

int SilverButton::PictureOpacity() const { return static_cast<int>(std::lround(in_.opacity * 100)); }

void SilverButton::Redraw(int state, bool force)
{
    if (state < 0) state = state_;
    const bool focus = hasFocus();
    if (!force && state == state_ && paintedFocus_ == focus && !face_.isNull()) return;
    paintedFocus_ = focus;
    state_ = state;
    in_.w = width();
    in_.h = height();
    in_.state = state;
    in_.hasFocus = focus;
    in_.enabled = isEnabled();
    in_.font = font();
    face_ = silver::PaintFace(in_);
    update();
}

void SilverButton::ClickStep()
{
    if (buttonHeld_ || lastButton_ != 1) return;
    in_.mouseHeld = false;
    spaceHeld_ = false;
    if (in_.checkBoxMode) in_.value = !in_.value;
    Redraw(RestState(), in_.checkBoxMode || !in_.mouseOver);
    emit Click();
    if (!in_.checkBoxMode) in_.value = false;
}

void SilverButton::paintEvent(QPaintEvent*)
{
    if (face_.isNull() || face_.size() != size()) Redraw(-1, true);
    QPainter p(this);
    p.drawImage(0, 0, face_);
}

void SilverButton::resizeEvent(QResizeEvent*)
{
    Redraw(-1, true);
}

void SilverButton::mousePressEvent(QMouseEvent* e)
{
    lastButton_ = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
    if (e->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        buttonHeld_ = true;
        in_.mouseHeld = true;
        if (!spaceHeld_) Redraw(silver::Pressed, false);
    }
    emit MouseDown(lastButton_);
}

void SilverButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || lastButton_ != 1) return;
    buttonHeld_ = in_.mouseHeld = true;
    Redraw(silver::Pressed, false);
    lastButton_ = 8;  // the release that follows is no second click
    emit DblClick();
}

void SilverButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    in_.mouseHeld = false;
    buttonHeld_ = spaceHeld_;
    in_.mouseOver = rect().contains(e->position().toPoint());
    if (spaceHeld_ && !in_.mouseOver) Redraw(silver::Pressed, false);
    else Redraw(RestState(), false);
    emit MouseUp(1);
    // A release over the button clicks it.
    if (in_.mouseOver && lastButton_ == 1) ClickStep();
}

void SilverButton::mouseMoveEvent(QMouseEvent* e)
{
    const bool over = rect().contains(e->position().toPoint());
    if (over) {
        in_.mouseOver = true;
        if (!spaceHeld_) Redraw(buttonHeld_ ? silver::Pressed : silver::Hot, false);
        else if (in_.mouseHeld) Redraw(silver::Pressed, false);
    } else if (in_.mouseOver) {
        in_.mouseOver = false;
        if (!spaceHeld_ && !in_.mouseHeld) Redraw(silver::Normal, false);
    } else if (in_.mouseHeld) {
        Redraw(silver::Hot, false);
    }
}

void SilverButton::enterEvent(QEnterEvent*)
{
    in_.mouseOver = true;
    if (!spaceHeld_) Redraw(buttonHeld_ ? silver::Pressed : silver::Hot, false);
    emit MouseEnter();
}

void SilverButton::leaveEvent(QEvent*)
{
    in_.mouseOver = false;
    if (!spaceHeld_ && isEnabled()) Redraw(silver::Normal, lastButton_ == 1);
    if (!spaceHeld_) emit MouseLeave();
}

void SilverButton::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        if (e->modifiers() != Qt::AltModifier) {
            buttonHeld_ = spaceHeld_ = true;
            if (!in_.mouseHeld) Redraw(silver::Pressed, false);
        }
        emit KeyDown(e->key());
        return;
    }
    if (e->key() >= Qt::Key_Left && e->key() <= Qt::Key_Down && e->modifiers() == Qt::NoModifier) {
        focusNextPrevChild(e->key() == Qt::Key_Right || e->key() == Qt::Key_Down);
        if (spaceHeld_) {
            lastButton_ = 1;
            buttonHeld_ = false;
            ClickStep();
        }
        return;
    }
    if (spaceHeld_) {
        // Another key cancels a press of the space bar without a click.
        buttonHeld_ = spaceHeld_ = false;
        Redraw(RestState(), false);
    }
    emit KeyDown(e->key());
    QWidget::keyPressEvent(e);
}

void SilverButton::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        buttonHeld_ = in_.mouseHeld;
        if (spaceHeld_) {
            spaceHeld_ = false;
            lastButton_ = 1;
            ClickStep();
        }
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void SilverButton::focusInEvent(QFocusEvent*)
{
    if (!buttonHeld_) Redraw(silver::Normal, false);
}

void SilverButton::focusOutEvent(QFocusEvent*)
{
    buttonHeld_ = in_.mouseHeld = spaceHeld_ = false;
    if (isEnabled()) Redraw(silver::Normal, true);
}

void SilverButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) Redraw(isEnabled() ? RestState() : silver::Disabled, false);
    if (e->type() == QEvent::ActivationChange) {
        in_.formActive = isActiveWindow();
        if (!in_.formActive) buttonHeld_ = in_.mouseHeld = spaceHeld_ = in_.mouseOver = false;
        if (isEnabled()) Redraw(silver::Normal, true);
    }
    QWidget::changeEvent(e);
}

bool SilverButton::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut) {
        // The access key clicks (a check button toggles); ignored while disabled.
        if (!isEnabled()) return true;
        buttonHeld_ = false;
        lastButton_ = 1;
        ClickStep();
        return true;
    }
    return QWidget::event(e);
}

} // namespace qz::shell
