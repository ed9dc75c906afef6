#include "main/entry/FormBarView.h"

#include "main/foundation/BarcodePrint.h"

#include <QLabel>
#include <QPainter>

namespace qz {
namespace {
// The views are laid out in twips; the screen has 15 twips to the pixel.
constexpr double kTwipsPerPixel = 15.0;
int Px(double twips) { return static_cast<int>(twips / kTwipsPerPixel + 0.5); }
} // namespace

BarcodeControl::BarcodeControl(QWidget* parent) : QWidget(parent)
{
    resize(Px(label::kControlWidth), Px(label::kControlHeight));
}

void BarcodeControl::setLabel(const BarcodeLabel& label)
{
    label_ = label;
    bars_ = EncodeBarcode(label.style, label.data, label.checkDigit);
    update();
}

void BarcodeControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.scale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
    painter.translate(-label_.left, -label_.top);
    PaintBarcodeArea(painter, label_, bars_);
}

FormBarView::FormBarView(bool withName, QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFixedSize(Px(label::kViewWidth), Px(withName ? label::kView2Height : label::kViewHeight));
    PsyBcLbl1 = new BarcodeControl(this);
    PsyBcLbl1->move(0, 0);
}

void FormBarView::setLabel(const BarcodeLabel& label)
{
    PsyBcLbl1->setLabel(label);
    PsyBcLbl1->move(Px(label.left), Px(label.top));
}

FormBarView2::FormBarView2(QWidget* parent) : FormBarView(true, parent)
{
    LblName = new QLabel(this);
    LblName->setGeometry(0, Px(1000), Px(label::kNameWidth), Px(label::kNameHeight));
    LblName->setAttribute(Qt::WA_TranslucentBackground);
    QFont font = NameLineFont();
    font.setPointSizeF(label::kNamePointSize);
    LblName->setFont(font);
    LblName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void FormBarView2::setLabel(const BarcodeLabel& label)
{
    FormBarView::setLabel(label);
    LblName->move(Px(label.nameLeft), Px(label.nameTop));
    LblName->setText(QString::fromStdString(label.caption));
}

} // namespace qz
