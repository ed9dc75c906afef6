#include "base/ui/button/XPButton.h"

#include "base/ui/RasterImage.h"
#include "base/ui/WindowsKeyCode.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace qz::button {

namespace {

// The keys held with a key or a press: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftOf(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

int ButtonOf(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

} // namespace

XPButton::XPButton(Style style, QWidget* parent)
    : QPushButton(parent), pressedShade_(style == Style::Blue ? -0.05f : -0.1f), backColor_(kBlueBackColor)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Moves over the button are its MouseMove events, with or without a button held.
    setMouseTracking(true);
    in_.style = style;
    in_.font = font();
    in_.colors = DeriveColors(backColor_, foreColor_, kDefaultMaskColor, pressedShade_);
    in_.formActive = true;
    // The face needs 15 x 15 pixels at least: smaller sizes are raised to it.
    setMinimumSize(15, 15);
    resize(89, 25);
    connect(this, &QAbstractButton::clicked, this, &XPButton::Clicked);
}

QChar XPButton::AccessKeyOf(const QString& caption)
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

void XPButton::SetCaption(const QString& caption)
{
    QPushButton::setText(caption);
    FollowCaption();
}

// The caption is the push button's text, which may also be written past SetCaption (through the
// push button's own setText or its text property): the access key follows it here (the last
// "&x", not Qt's first).
void XPButton::FollowCaption()
{
    if (shownCaption_ == text() && !face_.isNull()) return;
    shownCaption_ = text();
    in_.caption = shownCaption_;
    const QChar key = AccessKeyOf(shownCaption_);
    setShortcut(key.isNull() ? QKeySequence() : QKeySequence(Qt::ALT | QKeySequence(QString(key))[0].key()));
    Redraw(-1, true);
}

void XPButton::Restyle()
{
    in_.colors = DeriveColors(backColor_, foreColor_, maskColor_, pressedShade_);
    Redraw(-1, true);
}

void XPButton::SetBackColor(std::uint32_t ole)
{
    backColor_ = ole;
    Restyle();
}

void XPButton::SetForeColor(std::uint32_t ole)
{
    foreColor_ = ole;
    if (isEnabled()) Restyle();
}

void XPButton::SetButtonShape(int shape)
{
    in_.buttonShape = shape;
    Redraw(-1, true);
}

void XPButton::SetCheckBoxMode(bool on)
{
    in_.checkBoxMode = on;
    if (!on) in_.value = false;
    Redraw(-1, true);
}

void XPButton::SetValue(bool value)
{
    // On a push button True clicks it: Value reads True inside the Click handler, False after.
    if (value && !in_.checkBoxMode) {
        in_.value = true;
        lastButton_ = 1;
        // Whether the button takes clicks does not matter here: the host asked for the click. A
        // disabled button's click() would do nothing, so its Click is raised by the click path.
        if (isEnabled()) click();
        else ClickStep();
        in_.value = false;
        return;
    }
    in_.value = value;
    Redraw(-1, true);
}

bool XPButton::OverrideColor(int index, std::uint32_t ole, bool noRedraw)
{
    Rgb* targets[] = {&in_.colors.faceDark, &in_.colors.focus, &in_.colors.disabledFace,
                      &in_.colors.disabledText, &in_.colors.hot, &in_.colors.light};
    if (index < 0 || index > 5) return false;
    *targets[index] = paint::SplitRgb(paint::OleToRgb(ole));
    if (!noRedraw) Redraw(-1, true);
    return true;
}

void XPButton::SetPictureNormal(const QImage& picture)
{
    in_.pictureNormal = picture;
    if (picture.isNull()) {
        in_.pictureHot = in_.pictureDown = QImage();
        in_.opacity = 0;
    } else if (in_.opacity == 0) {
        in_.opacity = 1;
    }
    ApplyPictureSize();
    Redraw(-1, true);
}

void XPButton::SetPictureHot(const QImage& picture)
{
    if (!picture.isNull() && in_.pictureNormal.isNull()) {
        SetPictureNormal(picture);
        return;
    }
    if (!picture.isNull() && pictureSizeCode_ == 0 && picture.size() != in_.pictureNormal.size())
        pictureSizeCode_ = 5;  // the sizes differ: the one in PictureSizeW x PictureSizeH holds
    in_.pictureHot = picture;
    if (in_.mouseOver) Redraw(-1, true);
}

void XPButton::SetPictureDown(const QImage& picture)
{
    if (!picture.isNull() && in_.pictureNormal.isNull()) {
        SetPictureNormal(picture);
        return;
    }
    if (!picture.isNull() && pictureSizeCode_ == 0 && picture.size() != in_.pictureNormal.size())
        pictureSizeCode_ = 5;
    in_.pictureDown = picture;
    if (buttonHeld_) Redraw(-1, true);
}

void XPButton::ApplyPictureSize()
{
    if (in_.pictureNormal.isNull()) {
        pictureSizeCode_ = 0;
        in_.pictureSize = QSize(0, 0);
        return;
    }
    static constexpr int kSides[] = {16, 24, 32, 48};
    if (pictureSizeCode_ == 0)
        in_.pictureSize = in_.pictureNormal.size();
    else if (pictureSizeCode_ >= 1 && pictureSizeCode_ <= 4)
        in_.pictureSize = QSize(kSides[pictureSizeCode_ - 1], kSides[pictureSizeCode_ - 1]);
}

void XPButton::SetPictureSize(int size)
{
    pictureSizeCode_ = size;
    ApplyPictureSize();
    Redraw(-1, true);
}

void XPButton::SetPictureSizeW(int w)
{
    pictureSizeCode_ = 5;
    in_.pictureSize.setWidth(w);
    Redraw(-1, true);
}

void XPButton::SetPictureSizeH(int h)
{
    pictureSizeCode_ = 5;
    in_.pictureSize.setHeight(h);
    Redraw(-1, true);
}

void XPButton::SetPictureAlignment(int alignment)
{
    in_.pictureAlignment = alignment;
    Redraw(-1, true);
}

void XPButton::SetMaskColor(std::uint32_t ole)
{
    maskColor_ = ole;
    in_.colors.mask = paint::SplitRgb(paint::OleToRgb(ole));
    Redraw(-1, true);
}

void XPButton::SetUseMaskColor(bool on)
{
    in_.useMask = on;
    Redraw(-1, true);
}

void XPButton::SetHandPointer(bool on)
{
    handPointer_ = on;
    ApplyPointer();
}

void XPButton::SetMousePointer(int code)
{
    mousePointer_ = code;
    if (code != 99) handPointer_ = false;
    ApplyPointer();
}

void XPButton::SetMouseIcon(const QPixmap& icon)
{
    mouseIcon_ = icon;
    SetMousePointer(icon.isNull() ? 0 : 99);
}

void XPButton::ApplyPointer()
{
    if (handPointer_) {
        setCursor(Qt::PointingHandCursor);
        return;
    }
    static constexpr Qt::CursorShape kShapes[] = {
        Qt::ArrowCursor,     Qt::ArrowCursor,     Qt::CrossCursor,   Qt::IBeamCursor,   Qt::ArrowCursor,
        Qt::SizeAllCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
        Qt::UpArrowCursor,   Qt::WaitCursor,      Qt::ForbiddenCursor, Qt::BusyCursor,  Qt::WhatsThisCursor,
        Qt::SizeAllCursor};
    if (mousePointer_ == 99 && !mouseIcon_.isNull())
        setCursor(QCursor(mouseIcon_));
    else if (mousePointer_ >= 1 && mousePointer_ <= 15)
        setCursor(kShapes[mousePointer_]);
    else
        unsetCursor();
}

void XPButton::SetPictureOpacity(int percent)
{
    // Kept in single precision, as the stored fraction is; the blend works on that value.
    in_.opacity = static_cast<float>(std::clamp(percent, 10, 100) / 100.0);
    Redraw(-1, true);
}

int XPButton::PictureOpacity() const { return static_cast<int>(std::lround(in_.opacity * 100)); }

void XPButton::Redraw(int state, bool force)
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
    in_.showDefault = isDefault();
    in_.enabled = isEnabled();
    in_.font = font();
    in_.caption = text();
    face_ = PaintFace(in_);
    // Clicks outside the rounded corners fall through to what is below, as the face shows it.
    const QRegion region = controls::ToQRegion(FaceRegion(in_.w, in_.h, in_.buttonShape));
    if (region != mask()) setMask(region);
    update();
}

// While the space bar holds the button it takes the mouse too, so that a press elsewhere
// reaches no other control and moves outside show the pointer's leave.
void XPButton::Capture()
{
    if (isVisible() && QWidget::mouseGrabber() != this) grabMouse();
}

void XPButton::ReleaseCapture()
{
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

void XPButton::Clicked()
{
    lastButton_ = 1;
    ClickStep();
}

void XPButton::ClickStep()
{
    if (buttonHeld_ || lastButton_ != 1) return;
    in_.mouseHeld = false;
    spaceHeld_ = false;
    if (in_.checkBoxMode) in_.value = !in_.value;
    Redraw(RestState(), in_.checkBoxMode || !in_.mouseOver);
    emit Click();
    if (!in_.checkBoxMode) in_.value = false;
}

// Becoming or ceasing to be the window's default button ends a press in progress; the face is
// painted again for the default ring only while the pointer and the focus are elsewhere.
void XPButton::FollowDefault()
{
    if (isDefault() == shownDefault_) return;
    shownDefault_ = isDefault();
    buttonHeld_ = in_.mouseHeld = spaceHeld_ = false;
    ReleaseCapture(); // the mouse a held space bar took goes with the press
    if (isEnabled() && !in_.mouseOver && !hasFocus()) Redraw(-1, true);
}

void XPButton::paintEvent(QPaintEvent*)
{
    FollowCaption();
    FollowDefault();
    if (face_.isNull() || face_.size() != size()) Redraw(-1, true);
    QPainter p(this);
    p.drawImage(0, 0, face_);
}

void XPButton::resizeEvent(QResizeEvent*)
{
    Redraw(-1, true);
}

void XPButton::mousePressEvent(QMouseEvent* e)
{
    lastButton_ = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
    if (e->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        buttonHeld_ = true;
        in_.mouseHeld = true;
        if (!spaceHeld_) {
            Redraw(Pressed, false);
        } else if (!in_.mouseOver) {
            // The space bar holds the mouse: a press outside the button shows it at rest.
            in_.mouseHeld = false;
            Redraw(Normal, false);
            in_.mouseHeld = true;
        }
    }
    const QPointF at = e->position();
    emit MouseDown(lastButton_, ShiftOf(e->modifiers()), static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void XPButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || lastButton_ != 1) return;
    buttonHeld_ = in_.mouseHeld = true;
    Redraw(Pressed, false);
    lastButton_ = 8;  // the release that follows is no second click
    emit DblClick();
}

void XPButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    in_.mouseHeld = false;
    buttonHeld_ = spaceHeld_;
    in_.mouseOver = rect().contains(e->position().toPoint());
    // After a single press the look stays: the click (released over the button) or the leave
    // notice (released outside) sets it. The release of a double-click ends its pressed look.
    if (spaceHeld_ && !in_.mouseOver) Redraw(Pressed, false);
    else if (lastButton_ == 8) Redraw(RestState(), false);
    ReleaseCapture();
    const QPointF at = e->position();
    emit MouseUp(1, ShiftOf(e->modifiers()), static_cast<float>(at.x()), static_cast<float>(at.y()));
    // A release over the button clicks it.
    if (in_.mouseOver && lastButton_ == 1 && !buttonHeld_) click();
}

void XPButton::mouseMoveEvent(QMouseEvent* e)
{
    const bool over = rect().contains(e->position().toPoint());
    if (over) {
        in_.mouseOver = true;
        if (!spaceHeld_) Redraw(buttonHeld_ ? Pressed : Hot, false);
        else if (in_.mouseHeld) Redraw(Pressed, false);
    } else if (in_.mouseOver) {
        // Moves outside come only while the button holds the mouse (a press or the space bar): the
        // first one is the leave; the leave notification follows when the hold ends.
        in_.mouseOver = false;
        if (!spaceHeld_ && !in_.mouseHeld) Redraw(Normal, false);
        emit MouseLeave();
    } else if (in_.mouseHeld) {
        Redraw(Hot, false);
    }
    // The move that brought the pointer in is the enter, not a move.
    if (over && justEntered_) {
        justEntered_ = false;
        return;
    }
    if (over) {
        const QPointF at = e->position();
        emit MouseMove(ButtonOf(e->buttons()), ShiftOf(e->modifiers()), static_cast<float>(at.x()),
                       static_cast<float>(at.y()));
    }
}

void XPButton::enterEvent(QEnterEvent*)
{
    in_.mouseOver = true;
    justEntered_ = true;
    if (!spaceHeld_) Redraw(buttonHeld_ ? Pressed : Hot, false);
    emit MouseEnter();
}

void XPButton::leaveEvent(QEvent*)
{
    in_.mouseOver = false;
    justEntered_ = false;
    if (!spaceHeld_ && isEnabled()) Redraw(Normal, lastButton_ == 1);
    if (!spaceHeld_) emit MouseLeave();
}

void XPButton::keyPressEvent(QKeyEvent* e)
{
    // A held key repeats its key down (and its character); it goes up once, when it is let go.
    if (e->key() == Qt::Key_Space) {
        if (e->modifiers() != Qt::AltModifier) {
            buttonHeld_ = spaceHeld_ = true;
            Capture();
            if (!in_.mouseHeld) Redraw(Pressed, false);
        }
        emit KeyDown(WindowsKeyCode(e->key()), ShiftOf(e->modifiers()));
        emit KeyPress(' ');
        return;
    }
    if (e->key() >= Qt::Key_Left && e->key() <= Qt::Key_Down) {
        // A held space bar clicks when the arrow takes the focus away (losing it ends the hold);
        // with a modifier the focus stays and so does the hold. Arrows raise no KeyDown.
        const bool held = spaceHeld_;
        if (e->modifiers() == Qt::NoModifier) focusNextPrevChild(e->key() == Qt::Key_Right || e->key() == Qt::Key_Down);
        if (held) {
            ReleaseCapture();
            Clicked();
        }
        return;
    }
    if (spaceHeld_) {
        // Another key cancels a press of the space bar without a click.
        buttonHeld_ = spaceHeld_ = false;
        ReleaseCapture();
        Redraw(RestState(), false);
    }
    emit KeyDown(WindowsKeyCode(e->key()), ShiftOf(e->modifiers()));
    if (!e->text().isEmpty() && e->text()[0].unicode() != 0)
        emit KeyPress(e->text()[0].unicode());
    // Enter and Esc go on to the dialog (default and cancel buttons); the push button's own key
    // handling is not wanted.
    QWidget::keyPressEvent(e);
}

void XPButton::keyReleaseEvent(QKeyEvent* e)
{
    if (e->isAutoRepeat()) return;   // the key is still down
    if (e->key() == Qt::Key_Space) {
        buttonHeld_ = in_.mouseHeld;
        // The mouse goes back before the click, whose handler may open a window of its own.
        if (!buttonHeld_) ReleaseCapture();
        if (spaceHeld_) {
            spaceHeld_ = false;
            if (!buttonHeld_) click();
        }
        emit KeyUp(WindowsKeyCode(e->key()), ShiftOf(e->modifiers()));
        return;
    }
    emit KeyUp(WindowsKeyCode(e->key()), ShiftOf(e->modifiers()));
    QWidget::keyReleaseEvent(e);
}

void XPButton::focusInEvent(QFocusEvent* e)
{
    if (!buttonHeld_) Redraw(Normal, false);
    QPushButton::focusInEvent(e);  // keeps the dialog's auto-default button
    FollowDefault();
}

void XPButton::focusOutEvent(QFocusEvent* e)
{
    buttonHeld_ = in_.mouseHeld = spaceHeld_ = false;
    ReleaseCapture();   // a hold never outlives the focus
    // A window that is not active (the deactivation painted the rest look already) is left as it is.
    if (isEnabled() && in_.formActive) Redraw(Normal, true);
    QPushButton::focusOutEvent(e);
    FollowDefault();
}

void XPButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) Redraw(isEnabled() ? RestState() : Disabled, false);
    if (e->type() == QEvent::FontChange) Redraw(-1, true);
    QWidget::changeEvent(e);
}

void XPButton::WindowActivation(bool active)
{
    in_.formActive = active;
    if (active) {
        // Only a button that shows the focus ring or the default frame changes with the window; a
        // hot one keeps its glow.
        if (isEnabled() && (hasFocus() || isDefault())) Redraw(Normal, true);
        return;
    }
    const bool showed = isDefault() || in_.mouseOver || paintedFocus_;
    buttonHeld_ = in_.mouseHeld = spaceHeld_ = in_.mouseOver = false;
    ReleaseCapture();
    if (isEnabled()) Redraw(Normal, showed);
}

// The window's Enter goes to its default button, its Esc to its cancel button; a check button
// ignores both.
void XPButton::WatchWindow()
{
    QWidget* w = window();
    if (w == watchedWindow_ || w == this) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = w;
    connect(w, &QObject::destroyed, this, [this, w] {
        if (watchedWindow_ == w) watchedWindow_ = nullptr;
    });
    w->installEventFilter(this);
}

bool XPButton::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == watchedWindow_ && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (in_.checkBoxMode && isDefault() && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) return true;
        if (cancel_ && k->key() == Qt::Key_Escape) {
            AccessKey(true);
            return true;
        }
    }
    return QPushButton::eventFilter(watched, e);
}

void XPButton::AccessKey(bool enterOrEsc)
{
    // Ignored while disabled; a check button toggles by its caption's key only.
    if (!isEnabled()) return;
    if (spaceHeld_) ReleaseCapture();
    if (enterOrEsc && in_.checkBoxMode) return;
    buttonHeld_ = false;
    click();
}

bool XPButton::event(QEvent* e)
{
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) WatchWindow();
    // The window's activation reaches its buttons as these two events (ActivationChange goes to the
    // window alone).
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate)
        WindowActivation(e->type() == QEvent::WindowActivate);
    if (e->type() == QEvent::Hide) ReleaseCapture();
    if (e->type() == QEvent::Shortcut) {
        // The access key clicks (a check button toggles).
        AccessKey(false);
        return true;
    }
    return QPushButton::event(e);
}

} // namespace qz::button
