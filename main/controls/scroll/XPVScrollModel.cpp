/*
 * Turns a value range and a bar height into a thumb position, and presses and drags back into
 * values. Value writes go through SetValue, which clamps, raises onChange and then calls LayOut
 * unless a track or thumb press is held. PressArrow and PressTrack step once immediately, and Tick
 * repeats that step until Release. PressThumb must come before DragThumb, which places the thumb
 * itself.
 */
#include "main/controls/scroll/XPVScrollModel.h"

#include "base/paint/ColorMath.h"

#include <cmath>

namespace qz::controls {

void XPVScrollModel::SetValue(int v)
{
    value_ = v < vur_ ? vur_ : v > max_ ? max_ : v;
    if (onChange) onChange();
    if (!pressFlag_) LayOut();
}

void XPVScrollModel::SetMax(int v)
{
    max_ = (v > 32767 || v < 0) ? 32767 : v;
    SetValue(value_ > max_ ? max_ : value_);
    // SetValue skips LayOut during a track or thumb press, so the thumb is refitted to the new
    // range here.
    Resize(height_);
}

void XPVScrollModel::SetVur(int v)
{
    vur_ = (v < 0 || v > 32767) ? 0 : v;
    SetValue(value_ < vur_ ? vur_ : value_);
    Resize(height_);
}

bool XPVScrollModel::SetSmallChange(int v)
{
    const bool ok = v >= 0 && v <= 32767;
    small_ = ok ? v : 1;
    return ok;
}

bool XPVScrollModel::SetLargeChange(int v)
{
    const bool ok = v >= 0 && v <= 32767;
    large_ = ok ? v : 1;
    Resize(height_);
    return ok;
}

void XPVScrollModel::Resize(int heightTwips)
{
    height_ = heightTwips < 2 * kArrow + kMinThumb ? 2 * kArrow + kMinThumb : heightTwips;
    LayOut();
}

void XPVScrollModel::LayOut()
{
    if (Degenerate()) {
        barHeight_ = Track();
        barTop_ = kArrow;
        return;
    }
    // With large_ 10, max_ 90 and a track of 3000 twips the thumb is 300 high, and value 45 puts
    // its top at 2700 / 90 * 45 + 255 = 1605.
    barHeight_ = static_cast<double>(large_) / (large_ + max_) * Track();
    if (barHeight_ < kMinThumb) barHeight_ = kMinThumb;
    barTop_ = value_ <= 0 ? kArrow : (height_ - 2.0 * kArrow - barHeight_) / max_ * value_ + kArrow;
}

int XPVScrollModel::GripTop() const
{
    if (barHeight_ <= 270) return -1;
    return paint::RoundHalfEven(barHeight_ / 2 - 60);
}

void XPVScrollModel::Step(bool down, bool large)
{
    const int s = large ? large_ : small_;
    if (down) SetValue(value_ + s > max_ ? max_ : value_ + s);
    else SetValue(value_ - s < 0 ? 0 : value_ - s);
    if (Degenerate()) {
        barTop_ = kArrow;
        return;
    }
    // Agrees with LayOut while the thumb is proportional (300 * 45 / 10 + 255 = 1605). A thumb
    // raised to kMinThumb would run past the track, hence the bounds.
    const double t = paint::RoundHalfEven(barHeight_ * value_ / large_ + kArrow);
    if (down) barTop_ = t < height_ - kArrow - barHeight_ ? t : height_ - barHeight_ - kArrow;
    else barTop_ = kArrow > t ? kArrow : t;
}

void XPVScrollModel::PressArrow(bool down)
{
    hold_ = Hold::Arrow;
    holding_ = true;
    repeatDown_ = down;
    interval_ = kFirstDelay;
    Step(down, false);
}

void XPVScrollModel::PressTrack(double y)
{
    hold_ = Hold::Track;
    holding_ = true;
    pressFlag_ = true;
    repeatDown_ = y > barTop_ + barHeight_;
    interval_ = kFirstDelay;
    Step(repeatDown_, true);
}

void XPVScrollModel::PressThumb(double yInThumb)
{
    hold_ = Hold::Thumb;
    pressFlag_ = true;
    grab_ = paint::RoundHalfEven(yInThumb);
}

void XPVScrollModel::DragThumb(double yInThumb, bool leftButtonOnly)
{
    if (hold_ != Hold::Thumb || !pressFlag_ || !leftButtonOnly || Degenerate()) return;
    // yInThumb counts from the current top, so only its distance from the grab point moves the
    // thumb.
    const double n = barTop_ + (yInThumb - grab_);
    int v;
    if (n < kArrow) {
        barTop_ = kArrow;
        v = 0;
    } else if (n + barHeight_ > height_ - kArrow) {
        barTop_ = height_ - barHeight_ - kArrow;
        v = max_;
    } else {
        barTop_ = n;
        v = paint::RoundHalfEven((barTop_ - kArrow) / ((height_ - 2.0 * kArrow - barHeight_) / max_));
    }
    SetValue(v);
    if (onScroll) onScroll();
}

void XPVScrollModel::Release()
{
    const Hold was = hold_;
    hold_ = Hold::None;
    holding_ = false;
    pressFlag_ = false;
    interval_ = kFirstDelay;
    if (was == Hold::Thumb) {
        // The drag left the thumb at the pointer; this snaps it to the place of the rounded value.
        LayOut();
        if (onChange) onChange();
    }
}

int XPVScrollModel::Tick()
{
    if (!holding_) return interval_;
    // The first tick after a press only shortens the interval; stepping starts with the second.
    if (interval_ == kRepeat) {
        if (hold_ == Hold::Track) Step(repeatDown_, true);
        else Step(repeatDown_, false);
    }
    interval_ = kRepeat;
    return interval_;
}

} // namespace qz::controls
