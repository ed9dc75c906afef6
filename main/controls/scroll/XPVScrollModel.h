#pragma once
// The light-blue vertical scroll bar's value and thumb arithmetic, without Qt. Positions are in
// twips (15 to a pixel) as the bar's pictures are laid out: 17-pixel arrow buttons at both ends,
// a thumb of at least 135 twips between them.
//
// A Max or LargeChange of 0 (the combo box's list sets Max 0 when every item fits) gives a thumb
// that fills the track and cannot be dragged, instead of dividing by zero.
#include <functional>

namespace qz::controls {

class XPVScrollModel {
public:
    static constexpr int kWidth = 225;      // fixed width, twips
    static constexpr int kArrow = 255;      // arrow button height (17 px)
    static constexpr int kMinThumb = 135;
    static constexpr int kCap = 45;         // thumb end caps (3 px)
    static constexpr int kFirstDelay = 500; // ms before a held press repeats
    static constexpr int kRepeat = 50;

    // Raised on every Value write (also an unchanged one), and on every drag step after Change.
    std::function<void()> onChange, onScroll;

    int Value() const { return value_; }
    void SetValue(int v);
    int Max() const { return max_; }
    void SetMax(int v);
    int Vur() const { return vur_; }
    void SetVur(int v);
    int SmallChange() const { return small_; }
    int LargeChange() const { return large_; }
    // 0..32767; another value stores 1 and gives false ("Invalid property value").
    bool SetSmallChange(int v);
    bool SetLargeChange(int v);

    // The bar's height in twips; raised to the two arrows plus a minimal thumb when smaller.
    void Resize(int heightTwips);
    int Height() const { return height_; }

    double ThumbTop() const { return barTop_; }
    double ThumbHeight() const { return barHeight_; }
    // Top row of the 4 x 6 grip, in the thumb's twips, or -1 when the thumb is too short for it.
    int GripTop() const;

    // Mouse: presses on the arrows, the track (y in the bar's twips) and the thumb (y inside it).
    void PressArrow(bool down);
    void PressTrack(double y);
    void PressThumb(double yInThumb);
    void DragThumb(double yInThumb, bool leftButtonOnly);
    void Release();
    bool Held() const { return holding_; }
    // The repeat timer fired: repeats the held press once the first delay has passed. Returns the
    // interval for the next tick (500 first, then 50).
    int Tick();
    int Interval() const { return interval_; }

private:
    enum class Hold { None, Arrow, Track, Thumb };
    void LayOut();
    void Step(bool down, bool large);
    double Track() const { return height_ - 2.0 * kArrow; }
    bool Degenerate() const { return max_ <= 0 || large_ <= 0; }

    int value_ = 0, small_ = 1, large_ = 1, vur_ = 0, max_ = 32767;
    int height_ = 2 * kArrow + kMinThumb;
    double barHeight_ = kMinThumb, barTop_ = kArrow;
    bool pressFlag_ = false;   // a track or thumb press is held: Value writes do not move the thumb
    bool holding_ = false;
    Hold hold_ = Hold::None;
    bool repeatDown_ = false;
    int grab_ = 0;
    int interval_ = kFirstDelay;
};

} // namespace qz::controls
