#include "main/controls/scroll/XPVScroll.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace qz {

namespace {

constexpr int kTw = 15;   // twips per pixel

QRgb Lerp(QRgb a, QRgb b, int num, int den)
{
    auto ch = [&](int x, int y) { return x + (y - x) * num / den; };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}

// One arrow button, 15 x 17 (the 17-pixel picture with its left column outside the bar).
void PaintArrow(QImage& img, int top, bool up)
{
    const QRgb face = qRgb(189, 207, 247), edge = qRgb(255, 255, 255), chevron = qRgb(82, 101, 140);
    for (int y = 0; y < 17 && top + y < img.height(); ++y)
        for (int x = 0; x < 15; ++x) {
            const bool rim = y == 0 || y == 16 || x == 14;
            const bool corner = (y == 0 || y == 16) && x == 14;
            if (top + y >= 0) img.setPixel(x, top + y, corner ? qRgb(239, 239, 231) : rim ? edge : face);
        }
    // A chevron two pixels thick, 7 wide and 4 high, in the middle.
    for (int k = 0; k < 4; ++k) {
        const int y = top + (up ? 6 + k : 10 - k);
        if (y < 0 || y >= img.height()) continue;
        for (int x : {7 - k, 7 - k + 1, 7 + k - 1, 7 + k})
            if (x >= 4 && x <= 10) img.setPixel(x, y, chevron);
    }
}

} // namespace

QImage PaintXPVScroll(const controls::XPVScrollModel& m, int heightPx)
{
    QImage img(15, std::max(heightPx, 1), QImage::Format_RGB32);
    // Track: a band from 239,239,231 at the left through 247,243,239 to white at the right.
    for (int x = 0; x < 15; ++x) {
        const QRgb c = x < 7 ? Lerp(qRgb(239, 239, 231), qRgb(247, 243, 239), x, 7)
                             : Lerp(qRgb(247, 243, 239), qRgb(255, 255, 255), x - 7, 7);
        for (int y = 0; y < img.height(); ++y) img.setPixel(x, y, c);
    }
    // Thumb body: white, twelve light blues (lighter in the middle), white, 156,182,206.
    const int top = static_cast<int>(std::lround(m.ThumbTop() / kTw));
    const int h = static_cast<int>(std::lround(m.ThumbHeight() / kTw));
    for (int y = top; y < top + h && y < img.height(); ++y) {
        img.setPixel(0, y, qRgb(255, 255, 255));
        for (int x = 1; x <= 12; ++x) {
            const int d = std::abs(2 * x - 13);   // 1 in the middle, 11 at the edges
            img.setPixel(x, y, Lerp(qRgb(206, 219, 255), qRgb(181, 199, 239), d - 1, 10));
        }
        img.setPixel(13, y, qRgb(255, 255, 255));
        img.setPixel(14, y, qRgb(156, 182, 206));
    }
    // Caps: the thumb's ends rounded, the bottom row darker.
    if (h >= 6) {
        for (int x : {0, 14}) {
            img.setPixel(x, top, img.pixel(7, 0));
            img.setPixel(x, top + h - 1, img.pixel(7, 0));
        }
        for (int x = 1; x < 14; ++x) img.setPixel(x, top + h - 1, qRgb(123, 158, 206));
    }
    // Grip: four rows of six white dots, each with a blue one to its lower right.
    const int grip = m.GripTop();
    if (grip >= 0) {
        static const std::uint32_t kGrip[6] = {0x00F7B68C, 0x00FFB68C, 0x00F7AE8C, 0x00F7B68C, 0x00F7B68C, 0x00F7B694};
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 6; ++k) {
                const int yw = (grip + row * 30) / kTw + top, xw = (60 + 15 * k) / kTw;
                const std::uint32_t ole = kGrip[k];
                if (yw + 1 < img.height()) {
                    img.setPixel(xw, yw, qRgb(255, 255, 255));
                    img.setPixel(xw + 1, yw + 1, qRgb(ole & 0xFF, (ole >> 8) & 0xFF, (ole >> 16) & 0xFF));
                }
            }
    }
    PaintArrow(img, 0, true);
    PaintArrow(img, img.height() - 17, false);
    return img;
}

XPVScroll::XPVScroll(QWidget* parent) : QWidget(parent), repeat_(new QTimer(this))
{
    setFixedWidth(15);
    repeat_->setInterval(controls::XPVScrollModel::kFirstDelay);
    connect(repeat_, &QTimer::timeout, this, &XPVScroll::Tick);
    model_.onChange = [this] {
        update();
        emit Change();
    };
    model_.onScroll = [this] { emit Scroll(); };
}

void XPVScroll::Tick()
{
    repeat_->setInterval(model_.Tick());
}

void XPVScroll::setSmallChange(int v)
{
    if (!model_.SetSmallChange(v)) InvalidValue();
}

void XPVScroll::setLargeChange(int v)
{
    if (!model_.SetLargeChange(v)) InvalidValue();
    update();
}

void XPVScroll::InvalidValue()
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), QStringLiteral("Invalid property value"),
                    QMessageBox::Ok, this);
    box.exec();
}

void XPVScroll::resizeEvent(QResizeEvent*)
{
    // Never lower than both arrows and the smallest thumb: the bar grows to that, so that what is
    // drawn and hit is the model's geometry.
    const int least = (2 * controls::XPVScrollModel::kArrow + controls::XPVScrollModel::kMinThumb + kTw - 1) / kTw;
    if (height() < least) {
        resize(width(), least);
        return;
    }
    model_.Resize(height() * kTw);
}

void XPVScroll::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, PaintXPVScroll(model_, height()));
}

void XPVScroll::mousePressEvent(QMouseEvent* e)
{
    if (!isEnabled()) return;
    const double y = e->position().y() * kTw;
    const int arrow = controls::XPVScrollModel::kArrow;
    if (y < arrow || y >= height() * kTw - arrow) {
        model_.PressArrow(y >= arrow);
    } else if (y >= model_.ThumbTop() && y < model_.ThumbTop() + model_.ThumbHeight()) {
        model_.PressThumb(y - model_.ThumbTop());
        dragging_ = true;
        return;
    } else {
        model_.PressTrack(y);
    }
    repeat_->start(model_.Interval());
    update();
}

void XPVScroll::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_) return;
    const double y = e->position().y() * kTw;
    model_.DragThumb(y - model_.ThumbTop(), e->buttons() == Qt::LeftButton);
    update();
}

void XPVScroll::mouseReleaseEvent(QMouseEvent*)
{
    repeat_->stop();
    dragging_ = false;
    model_.Release();
    repeat_->setInterval(model_.Interval());
    update();
}

} // namespace qz
