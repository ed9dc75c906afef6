#pragma once
// The captioned group frame (and one-line display box) of the settings, output, health-check and
// registry windows. Children placed in it lie above its drawing.
//
// MouseHover comes once the pointer has rested HoverTime milliseconds over the frame (again after
// every further move and rest), MouseLeave when it leaves the frame's own surface: off the frame or
// onto one of its child controls. After a MouseLeave nothing more comes until the pointer moves
// over the surface again.
#include "main/controls/FaceWidget.h"
#include "main/controls/labelframe/LabelFramePaint.h"

#include <QPixmap>
#include <QTimer>

#include <optional>

namespace qz::controls {

class WpXPLab : public FaceWidget {
    Q_OBJECT
public:
    explicit WpXPLab(QWidget* parent = nullptr);
    explicit WpXPLab(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return in_.caption; }
    void SetCaption(const QString& caption);
    void SetBackColor(std::uint32_t ole);
    std::uint32_t BackColor() const { return in_.backColor; }
    void SetBorderColor(std::uint32_t ole);
    std::uint32_t BorderColor() const { return in_.borderColor; }
    void SetTextColor(std::uint32_t ole);
    std::uint32_t TextColor() const { return in_.textColor; }
    // 0 left, 1 right, 2 centre; false (and nothing changes) for another value.
    bool SetAlignment(int alignment);
    int Alignment() const { return in_.alignment; }
    // A font for the caption alone (the widget's font otherwise): the frame's children keep
    // inheriting the window's font while the caption is, say, bold and larger.
    void SetCaptionFont(const QFont& font);
    QFont CaptionFont() const { return captionFont_.value_or(font()); }
    // The pointer over the caption box by its code (MouseCodes.h; 99 the MouseIcon); the rim of the
    // frame keeps the default pointer.
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int code) { mousePointer_ = code; }
    void SetMouseIcon(const QPixmap& icon) { mouseIcon_ = icon; }
    void SetHoverTime(int ms) { hoverTime_ = ms; }
    int HoverTime() const { return hoverTime_; }
    bool HoverPending() const { return hover_.isActive(); }

signals:
    void Change();
    void Click();
    void DblClick();
    // Button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y in twips, relative to
    // the caption box over the caption, else to the frame.
    void MouseMove(int button, int shift, float x, float y);
    void MouseDown(int button, int shift, float x, float y);
    void MouseLeave();
    void MouseHover();

protected:
    QImage Render() override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointF Local(const QMouseEvent* e) const;
    // The pointer is off the surface: the rest is dropped and one MouseLeave raised while armed.
    void PointerLeft();

    LabelFrameFace in_;
    std::optional<QFont> captionFont_;
    int hoverTime_ = 400;
    int mousePointer_ = 0;
    QPixmap mouseIcon_;
    QTimer hover_;
    // Leave tracking is armed from the start and again by every move over the surface.
    bool leaveArmed_ = true;
};

} // namespace qz::controls
