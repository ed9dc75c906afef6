#pragma once
// The light-blue vertical scroll bar (used inside the combo box's drop-down list). The value and
// thumb arithmetic is XPVScrollModel; this widget paints it and turns mouse presses and the
// repeat timer into model calls. Width fixed at 15 pixels.
#include "main/controls/scroll/XPVScrollModel.h"

#include <QImage>
#include <QWidget>

class QTimer;

namespace qz {

// The bar's picture for a model laid out at heightPx x 15 (pure: the tests probe it).
QImage PaintXPVScroll(const controls::XPVScrollModel& m, int heightPx);

class XPVScroll : public QWidget {
    Q_OBJECT
public:
    explicit XPVScroll(QWidget* parent = nullptr);

    controls::XPVScrollModel& Model() { return model_; }
    int Value() const { return model_.Value(); }
    void setValue(int v) { model_.SetValue(v); }
    int Max() const { return model_.Max(); }
    void setMax(int v) { model_.SetMax(v); }
    // 0..32767; another value shows "Invalid property value" (critical icon) and stores 1.
    int SmallChange() const { return model_.SmallChange(); }
    void setSmallChange(int v);
    int LargeChange() const { return model_.LargeChange(); }
    void setLargeChange(int v);
    QSize sizeHint() const override { return {15, 43}; }

signals:
    void Change();
    void Scroll();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void Tick();
    void InvalidValue();

    controls::XPVScrollModel model_;
    QTimer* repeat_ = nullptr;
    bool dragging_ = false;
};

} // namespace qz
