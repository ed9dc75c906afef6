#pragma once
// The XP-style push button with four colour schemes: the main window's instrument-slot and rack
// buttons and a few buttons of the settings, master and health-check windows. It keeps its look
// (normal, hot, pressed, focused) and shows the face PaintSchemeButton draws for it.
//
// The hot look starts at the first mouse move over the button and ends when the pointer leaves it
// or the button loses the focus. A click is a left button pressed and released over the button;
// the keyboard never clicks it (Enter shows the pressed look and raises KeyDown / KeyUp only).
#include "main/controls/FaceWidget.h"
#include "main/controls/schemebutton/SchemePaint.h"

#include <QPixmap>

namespace qz::controls {

class TobrenXPButton : public FaceWidget {
    Q_OBJECT
public:
    explicit TobrenXPButton(QWidget* parent = nullptr);
    TobrenXPButton(const QString& caption, int colorScheme, QWidget* parent = nullptr);

    QString Caption() const { return in_.caption; }
    void SetCaption(const QString& caption);
    int ColorScheme() const { return in_.colorScheme; }
    void SetColorScheme(int scheme);
    // Prints the caption on the face as it is drawn now (every face paint prints it as well).
    void PrintCaption() { Redraw(); }

    // The pointer over the button by its code (MouseCodes.h; 99 the MouseIcon).
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int code);
    void SetMouseIcon(const QPixmap& icon);

    bool IsHot() const { return hot_; }
    SchemeLook Look() const { return in_.look; }
    QSize sizeHint() const override { return QSize(193, 99); }

signals:
    void Click();
    // Button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y in twips.
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void KeyDown(int keyCode, int shift);  // Enter only
    void KeyUp(int keyCode, int shift);    // Enter only, while hot
    void KeyPress(int keyAscii);

protected:
    QImage Render() override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;

private:
    // overFocus: the look is drawn over the focus frame the face shows (the hot look's start).
    void Show(SchemeLook look, bool overFocus = false);
    // The look after a release: hot again when the pointer is still over the button.
    SchemeLook RestLook() const { return hot_ ? SchemeLook::Hot : SchemeLook::Normal; }

    void ApplyPointer();
    // The face takes the mouse: the frame around it does not, and positions count from its corner.
    bool OverFace(const QMouseEvent* e) const;
    void RaiseOnFace(void (TobrenXPButton::*event)(int, int, float, float), int button, const QMouseEvent* e);

    SchemeFace in_;
    bool hot_ = false;
    bool pressedOnFace_ = false;
    int mousePointer_ = 0;
    QPixmap mouseIcon_;
};

} // namespace qz::controls
