#pragma once
// The start-up progress window: a blinking message and an animated bar, closed after ten seconds
// or by "キャンセル". Everything moves on timers of the window's own thread.
#include "main/detail/WindowPlace.h"

#include <QDialog>
#include <QTimer>

class QFrame;
class QLabel;
class QPushButton;

namespace qz::entry {

// The animated bar: two pictures sweep a track, left to right then right to left (twips).
class NavBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrackWidth = 6015, kTrackHeight = 225, kPictureWidth = 2010, kStep = 200;

    explicit NavBar(QWidget* parent = nullptr);
    // Milliseconds per step, held to 1..100.
    void setDelay(int ms);
    int delay() const { return animate_.interval(); }
    // Both pictures back outside the track's ends.
    void reset();
    void setAnimating(bool on);
    bool animating() const { return animate_.isActive(); }
    // One animation step.
    void step();
    int leftToRight() const { return lr_; }
    int rightToLeft() const { return rl_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer animate_;
    int lr_ = 0, rl_ = 0;
};

class FormNaviDisp : public QDialog {
    Q_OBJECT
public:
    // `place`: where the site opens its windows (centred unless it fixes a position).
    explicit FormNaviDisp(QWidget* parent = nullptr, qz::detail::WindowPlace place = {});

    // The blink timer's step: the message fades to its background, then back to black.
    void blink();
    // Esc does nothing: the window closes by its timer or "キャンセル" only.
    void reject() override {}

    NavBar* NAV_Bar_Lrg1 = nullptr;
    QLabel* LblMsg = nullptr;
    QPushButton* buttonOk = nullptr;
    QFrame* Line2 = nullptr;   // between the bar and the button
    QTimer Timer1, Timer2;

private:
    bool shown_ = true;
};

} // namespace qz::entry
