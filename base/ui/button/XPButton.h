#pragma once
// The XP-style push button (and two-state check button) behind the blue button of the main
// program and the silver one of the capture programs. It keeps its looks (0 normal, 1 hot,
// 2 pressed, 3 disabled) as the mouse, the keyboard, the focus and the window's activation move
// it, paints the face of the current look with PaintFace into an image only when the look, the
// focus or a property changed, and shows that image. It stays a QPushButton, so dialogs' default
// button, `clicked` and `click()` work as with any push button; every click, whatever started it,
// raises Click.
#include "base/ui/button/ButtonFace.h"

#include <QPushButton>

namespace qz::button {

class XPButton : public QPushButton {
    Q_OBJECT
public:
    explicit XPButton(Style style, QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    QString Caption() const { return text(); }
    // The push button's setText, as SetCaption: the access key is the caption's last "&x" at once,
    // not Qt's first one until the next paint.
    void setText(const QString& caption) { SetCaption(caption); }
    void SetBackColor(std::uint32_t ole);
    void SetForeColor(std::uint32_t ole);
    void SetButtonShape(int shape);
    void SetCheckBoxMode(bool on);
    bool CheckBoxMode() const { return in_.checkBoxMode; }
    // The window's cancel button: Esc in its window clicks it (nothing while it is disabled or a
    // check button) instead of the dialog's own rejection.
    void SetCancel(bool on) { cancel_ = on; }
    bool Cancel() const { return cancel_; }
    // In push-button mode a true value clicks the button and reads back false.
    void SetValue(bool value);
    bool Value() const { return in_.value; }
    // Replaces one derived colour (0 pressed face, 1 focus, 2 disabled face, 3 disabled text,
    // 4 hot, 5 light) until the next colour change; false for another index.
    bool OverrideColor(int index, std::uint32_t ole, bool noRedraw = false);
    void SetPictureNormal(const QImage& picture);
    // Without PictureNormal, a hot or pressed picture is taken as PictureNormal instead.
    void SetPictureHot(const QImage& picture);
    void SetPictureDown(const QImage& picture);
    const QImage& PictureNormal() const { return in_.pictureNormal; }
    const QImage& PictureHot() const { return in_.pictureHot; }
    const QImage& PictureDown() const { return in_.pictureDown; }
    void SetPictureOpacity(int percent);
    int PictureOpacity() const;
    // 0..8: where the picture stands beside the caption.
    void SetPictureAlignment(int alignment);
    int PictureAlignment() const { return in_.pictureAlignment; }
    // 0 the picture's own size, 1 16x16, 2 24x24, 3 32x32, 4 48x48, 5 PictureSizeW x PictureSizeH.
    void SetPictureSize(int size);
    int PictureSize() const { return pictureSizeCode_; }
    void SetPictureSizeW(int w);
    void SetPictureSizeH(int h);
    int PictureSizeW() const { return in_.pictureSize.width(); }
    int PictureSizeH() const { return in_.pictureSize.height(); }
    // Pixels of this colour in a picture show the face (while UseMaskColor is on).
    void SetMaskColor(std::uint32_t ole);
    std::uint32_t MaskColor() const { return maskColor_; }
    void SetUseMaskColor(bool on);
    bool UseMaskColor() const { return in_.useMask; }
    // The hand pointer over the button.
    void SetHandPointer(bool on);
    bool HandPointer() const { return handPointer_; }
    // The pointer by its code (0 default, 1 arrow, 2 cross, 3 I-beam, ... 99 the MouseIcon); any code
    // but 99 switches the hand pointer off.
    void SetMousePointer(int code);
    int MousePointer() const { return mousePointer_; }
    // A picture as the pointer: MousePointer becomes 99, or 0 when the picture is none.
    void SetMouseIcon(const QPixmap& icon);
    // Layout and face made anew.
    void Refresh() { Redraw(-1, true); }
    // The access key of a caption ("&x"; the last one, "&&" is a plain ampersand), lower case;
    // 0 when none.
    static QChar AccessKeyOf(const QString& caption);

    int State() const { return state_; }
    const QImage& Face() const { return face_; }

signals:
    // Button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt; x and y in pixels.
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, float x, float y);  // every press
    void MouseUp(int button, int shift, float x, float y);    // left button only
    void MouseMove(int button, int shift, float x, float y);  // moves over the button after the enter
    void MouseEnter();
    void MouseLeave();
    void KeyDown(int key, int shift);  // every key but the arrows; Windows key codes (WindowsKeyCode)
    void KeyPress(int character);      // every character typed
    void KeyUp(int key, int shift);    // every key released

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;
    bool event(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Redraw(int state, bool force);
    void Restyle();  // colours recomputed, current state repainted
    void ClickStep();
    void Capture();
    void ReleaseCapture();
    void Clicked();  // `clicked`, from the user or from click()
    void FollowCaption();
    void FollowDefault();
    int RestState() const { return in_.mouseOver ? Hot : Normal; }
    void ApplyPictureSize();
    void ApplyPointer();
    void WatchWindow();
    void WindowActivation(bool active);
    void AccessKey(bool enterOrEsc);

    FaceInput in_;
    float pressedShade_;
    std::uint32_t backColor_, foreColor_ = 0;
    int state_ = Normal;
    bool paintedFocus_ = false;
    bool buttonHeld_ = false, spaceHeld_ = false;
    bool justEntered_ = false;   // the pointer came in; its first move raises no MouseMove
    bool shownDefault_ = false;  // isDefault() as last seen
    bool cancel_ = false;
    int lastButton_ = 0;
    QString shownCaption_;
    QImage face_;
    int pictureSizeCode_ = 0;
    std::uint32_t maskColor_ = kDefaultMaskColor;
    bool handPointer_ = false;
    int mousePointer_ = 0;
    QPixmap mouseIcon_;
    QObject* watchedWindow_ = nullptr;
};

} // namespace qz::button
