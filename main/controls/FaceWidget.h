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
    // Stores one property of the face and redraws it.
    template <typename Field, typename Value>
    void Store(Field& field, const Value& value)
    {
        field = value;
        Redraw();
    }
    // The face's input with the widget's size, and with its font for faces that draw a caption.
    template <typename Input>
    Input& Sized(Input& in) const
    {
        in.w = width();
        in.h = height();
        return in;
    }
    template <typename Input>
    Input& SizedWithFont(Input& in) const
    {
        Sized(in).font = font();
        return in;
    }

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QImage face_;
};

} // namespace qz::controls
