#include "main/controls/FaceWidget.h"

#include <QEvent>
#include <QPainter>

namespace qz::controls {

FaceWidget::FaceWidget(QWidget* parent) : QWidget(parent) {}

void FaceWidget::Redraw()
{
    face_ = Render();
    update();
}

void FaceWidget::paintEvent(QPaintEvent*)
{
    if (face_.size() != size()) Redraw();
    QPainter(this).drawImage(0, 0, face_);
}

void FaceWidget::resizeEvent(QResizeEvent*) { Redraw(); }

void FaceWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange) Redraw();
    QWidget::changeEvent(e);
}

} // namespace qz::controls
