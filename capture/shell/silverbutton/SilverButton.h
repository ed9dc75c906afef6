#pragma once
// The silver push button (and two-state check button) of the capture programs' windows. It keeps
// its face in an image painted by PaintFace whenever its state, focus or a property changes, and
// shows that image; the window's own paint requests only copy it.
#include "capture/shell/silverbutton/SilverPaint.h"

#include <QWidget>

namespace qz::shell {

class SilverButton : public QWidget {
    Q_OBJECT
public:
    explicit SilverButton(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    QString Caption() const { return in_.caption; }
    void SetBackColor(std::uint32_t bgr);
    void SetForeColor(std::uint32_t bgr);
    void SetButtonShape(int shape);
    void SetCheckBoxMode(bool on);
    bool CheckBoxMode() const { return in_.checkBoxMode; }
    // In push-button mode a true value clicks the button and reads back false.
    void SetValue(bool value);
    bool Value() const { return in_.value; }
    // Replaces one derived colour (0 face dark, 1 focus, 2 disabled face, 3 disabled text, 4 hot,
    // 5 light) until the next colour change; false for another index.
    bool OverrideColor(int index, std::uint32_t bgr, bool noRedraw = false);
    void SetPictureNormal(const QImage& picture);
    void SetPictureOpacity(int percent);
    int PictureOpacity() const;
    // The access key of a caption ("&x"), lower case; 0 when none.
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
    int RestState() const { return in_.mouseOver ? silver::Hot : silver::Normal; }

    silver::FaceInput in_;
    std::uint32_t backColor_ = silver::kDefaultBackColor;
    std::uint32_t foreColor_ = 0;
    int state_ = silver::Normal;
    bool paintedFocus_ = false;
    bool buttonHeld_ = false, spaceHeld_ = false;
    int lastButton_ = 0;
    QImage face_;
};

} // namespace qz::shell
