#pragma once
// The bevel and outline shape that frames groups of fields. It draws PaintBevel's image; while
// transparent only its drawn pixels belong to it (a mask), so presses elsewhere reach what lies
// beneath. Place it beside the controls it frames, not as their parent: the mask would clip them.
#include "main/controls/FaceWidget.h"
#include "main/controls/bevel/BevelPaint.h"

#include <QPixmap>

namespace qz::controls {

class BevelExt : public FaceWidget {
    Q_OBJECT
public:
    explicit BevelExt(QWidget* parent = nullptr);
    BevelExt(int style, int shape, std::uint32_t outlineColor, QWidget* parent = nullptr);

    void SetStyle(int style);
    int Style() const { return in_.style; }
    void SetShape(int shape);
    int Shape() const { return in_.shape; }
    void SetOutLineColor(std::uint32_t ole);
    std::uint32_t OutLineColor() const { return in_.outlineColor; }
    void SetBackColor(std::uint32_t ole);
    std::uint32_t BackColor() const { return in_.backColor; }
    void SetTransparent(bool on);
    bool Transparent() const { return in_.transparent; }
    void SetLineStyle(int lineStyle);
    int LineStyle() const { return in_.lineStyle; }
    // The pointer by its code (MouseCodes.h; 99 the MouseIcon). Neither redraws.
    void SetMousePointer(int code);
    int MousePointer() const { return mousePointer_; }
    void SetMouseIcon(const QPixmap& icon);
    const QPixmap& MouseIcon() const { return mouseIcon_; }
    // Width and height in twips (15 to the pixel).
    void Size(int width, int height);
    // Shows the face again as it was drawn, without drawing it anew.
    void Refresh() { update(); }

signals:
    void Click();
    void DblClick();
    // Button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y in twips.
    void MouseDown(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);

protected:
    // Also takes the drawn pixels as the widget's mask while transparent.
    QImage Render() override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    BevelFace in_;
    int mousePointer_ = 0;
    QPixmap mouseIcon_;
};

} // namespace qz::controls
