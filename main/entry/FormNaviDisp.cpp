// The record windows' layout header names a member "slots", so it comes before any Qt header.
#include "main/detail/RecordLayout.h"
#include "main/entry/FormNaviDisp.h"

#include "main/controls/QmButtonXPBlue.h"
#include "main/entry/EntryControls.h"
#include "main/foundation/FormFont.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace qz::entry {
namespace {

constexpr double kTwipsPerPixel = 15.0;

} // namespace

NavBar::NavBar(QWidget* parent) : QWidget(parent)
{
    setFixedSize(static_cast<int>(6075 / kTwipsPerPixel), static_cast<int>(300 / kTwipsPerPixel));
    connect(&animate_, &QTimer::timeout, this, &NavBar::step);
    animate_.setInterval(32);
    reset();
}

void NavBar::setDelay(int ms)
{
    animate_.setInterval(std::clamp(ms, 1, 100));
}

void NavBar::reset()
{
    lr_ = -kPictureWidth;
    rl_ = kTrackWidth;
    update();
}

void NavBar::setAnimating(bool on)
{
    if (on) animate_.start();
    else animate_.stop();
}

void NavBar::step()
{
    if (lr_ < kTrackWidth) lr_ += kStep;
    else rl_ -= kStep;
    if (lr_ > kTrackWidth && rl_ < -kPictureWidth) reset();
    update();
}

void NavBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.scale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
    p.fillRect(QRectF(0, 0, 6075, 300), QColor(0x80, 0x80, 0x80));
    const QRectF track(30, 37, kTrackWidth, kTrackHeight);
    p.fillRect(track, palette().color(QPalette::Base));
    p.setClipRect(track);
    QLinearGradient g(0, 0, kPictureWidth, 0);
    g.setColorAt(0, QColor(0x33, 0x66, 0xCC, 0));
    g.setColorAt(0.5, QColor(0x33, 0x66, 0xCC));
    g.setColorAt(1, QColor(0x33, 0x66, 0xCC, 0));
    for (int x : {lr_, rl_}) {
        p.save();
        p.translate(track.left() + x, track.top() + 7);
        p.fillRect(QRectF(0, 0, kPictureWidth, 210), g);
        p.restore();
    }
}

FormNaviDisp::FormNaviDisp(QWidget* parent, qz::detail::WindowPlace place) : QDialog(parent)
{
    qz::UseFormFont(*this);
    setWindowTitle(QStringLiteral("QZ_Varnet"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    setFixedSize(6600 / 15, 2400 / 15);
    LblMsg = qz::detail::twips::Caption(this, "", qz::detail::twips::Rect(240, 240, 6000, 360));
    QFont bold = LblMsg->font();
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    LblMsg->setFont(bold);
    LblMsg->setAlignment(Qt::AlignCenter);
    NAV_Bar_Lrg1 = new NavBar(this);
    NAV_Bar_Lrg1->move(262 / 15, 840 / 15);
    Line2 = new QFrame(this);
    Line2->setObjectName(QStringLiteral("Line2"));
    Line2->setFrameShape(QFrame::HLine);
    Line2->setFrameShadow(QFrame::Sunken);
    Line2->setGeometry(qz::detail::twips::Rect(120, 1320, 6360, 30));
    buttonOk = new qz::QmButtonXPBlue(this);
    buttonOk->setText(QStringLiteral("キャンセル"));
    buttonOk->setGeometry(qz::detail::twips::Rect(4920, 1560, 1380, 420));
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);

    qz::detail::PlaceWindow(this, place);
    NAV_Bar_Lrg1->reset();
    NAV_Bar_Lrg1->setAnimating(true);
    NAV_Bar_Lrg1->setDelay(50);
    Timer1.setInterval(700);
    connect(&Timer1, &QTimer::timeout, this, &FormNaviDisp::blink);
    LblMsg->setText(QStringLiteral("院内検査データ取込システム　起動中"));
    Timer2.setInterval(10000);
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, &QDialog::accept);
    Timer1.start();
    Timer2.start();
}

void FormNaviDisp::blink()
{
    shown_ = !shown_;
    QPalette pal = LblMsg->palette();
    pal.setColor(QPalette::WindowText, shown_ ? Qt::black : Qt::white);
    LblMsg->setPalette(pal);
}

} // namespace qz::entry
