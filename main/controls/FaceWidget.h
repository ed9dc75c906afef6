#pragma once
// The widget half shared by the owner-drawn controls: the control keeps its face in an image that
// Render paints from its size, properties and state; Redraw renews it after a change, and the
// window's paint requests only copy it. Resizes and font changes redraw.
#include <QImage>
#include <QWidget>

namespace qz::controls {

class FaceWidget : public QWidget {
public:
    const QImage& Face() const { return face_; }

protected:
    explicit FaceWidget(QWidget* parent = nullptr);
    // The face for the widget's current size.
    virtual QImage Render() = 0;
    void Redraw();

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QImage face_;
};

} // namespace qz::controls
