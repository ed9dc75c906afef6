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
    void SetBackColor(std::uint32_t ole);
    void SetForeColor(std::uint32_t ole);
    void SetButtonShape(int shape);
    void SetCheckBoxMode(bool on);
    bool CheckBoxMode() const { return in_.checkBoxMode; }
    // In push-button mode a true value clicks the button and reads back false.
    void SetValue(bool value);
    bool Value() const { return in_.value; }
    // Replaces one derived colour (0 pressed face, 1 focus, 2 disabled face, 3 disabled text,
    // 4 hot, 5 light) until the next colour change; false for another index.
    bool OverrideColor(int index, std::uint32_t ole, bool noRedraw = false);
    void SetPictureNormal(const QImage& picture);
    void SetPictureOpacity(int percent);
    int PictureOpacity() const;
    // The access key of a caption ("&x"; the last one, "&&" is a plain ampersand), lower case;
    // 0 when none.
    static QChar AccessKeyOf(const QString& caption);

    int State() const { return state_; }
    const QImage& Face() const { return face_; }

signals:
    void Click();
    void DblClick();
    void MouseDown(int button);  // 1 left, 2 right, 4 middle
    void MouseUp(int button);    // left button only
    void MouseEnter();
    void MouseLeave();
    void KeyDown(int key);       // every key but the arrows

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

private:
    void Redraw(int state, bool force);
    void Restyle();  // colours recomputed, current state repainted
    void ClickStep();
    void Clicked();  // `clicked`, from the user or from click()
    void FollowCaption();
    int RestState() const { return in_.mouseOver ? Hot : Normal; }

    FaceInput in_;
    float pressedShade_;
    std::uint32_t backColor_, foreColor_ = 0;
    int state_ = Normal;
    bool paintedFocus_ = false;
    bool buttonHeld_ = false, spaceHeld_ = false;
    int lastButton_ = 0;
    QString shownCaption_;
    QImage face_;
};

} // namespace qz::button
