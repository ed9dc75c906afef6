/*
 * Checks a vertical scroll bar at two levels: the model that turns Max, LargeChange, Height and
 * Value into thumb geometry, and the painter and widget built on it. Model tests drive it
 * directly, a press followed by ticks or drags and then a release, with Tick called by hand so no
 * real timer runs. Model lengths are twips, 15 to a pixel, and widget and picture sizes are
 * pixels. The widget tests check that a resize reaches the model and that out-of-range properties
 * show their message box.
 */
#include "main/controls/scroll/XPVScroll.h"

#include "tests/support/MessageBoxAnswer.h"

#include <gtest/gtest.h>

namespace qz::controls {
namespace {

struct Counts {
    int change = 0, scroll = 0;
};

// The handlers are attached after the setup writes, so the counts start at zero whatever those
// writes raise. They hold the raw pointer, so counts must outlive the returned model.
XPVScrollModel Bar(int max, int large, int height, Counts* counts = nullptr)
{
    XPVScrollModel m;
    m.SetMax(max);
    m.SetLargeChange(large);
    m.Resize(height);
    if (counts) {
        m.onChange = [counts] { ++counts->change; };
        m.onScroll = [counts] { ++counts->scroll; };
    }
    return m;
}

TEST(XPVScrollModel, ThumbSizeAndPlace)
{
    struct Case {
        int max, large, height, value;
        double thumb, top;
        // Distance from the thumb's top to its grip, -1 when there is none. The expected values
        // centre a 120 twip grip: (300 - 120) / 2 = 90 and (2700 - 120) / 2 = 1290.
        int grip;
    };
    const Case cases[] = {
        {80, 10, 3210, 40, 300, 1455, 90},        // 10/90 x 2700; (3210-510-300)/80 x 40 + 255
        {80, 10, 3210, 0, 300, 255, 90},
        {80, 10, 3210, 80, 300, 2655, 90},
        {32767, 1, 3210, 0, 135, 255, -1},        // below the minimum: 135, too short for a grip
        {0, 1, 3210, 0, 2700, 255, 1290},         // nothing to scroll: the thumb fills the track
        {12, 0, 3210, 5, 2700, 255, 1290},        // no page size: the same
        {12, 1, 300, 0, 135, 255, -1},            // 300 twips grow to 645
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max << "/" << c.large << "/" << c.value);
        XPVScrollModel m = Bar(c.max, c.large, c.height);
        m.SetValue(c.value);
        EXPECT_DOUBLE_EQ(m.ThumbHeight(), c.thumb);
        EXPECT_DOUBLE_EQ(m.ThumbTop(), c.top);
        EXPECT_EQ(m.GripTop(), c.grip);
        EXPECT_GE(m.Height(), 645);
    }
}

TEST(XPVScrollModel, PropertyWritesClampAndAlwaysRaiseChange)
{
    Counts n;
    XPVScrollModel m = Bar(32767, 1, 3000, &n);
    m.SetValue(40000);
    EXPECT_EQ(m.Value(), 32767);
    m.SetValue(32767);
    EXPECT_EQ(n.change, 2) << "an unchanged value still raises Change";
    // Max is already 32767 here, so this shows only that a negative Max does not get through, not
    // whether the old value is kept or the limit is put in.
    m.SetMax(-5);
    EXPECT_EQ(m.Max(), 32767);
    m.SetValue(20);
    m.SetVur(50);
    EXPECT_EQ(m.Value(), 50);
    EXPECT_FALSE(m.SetSmallChange(40000));
    EXPECT_EQ(m.SmallChange(), 1);
    // Zero is inside the accepted range, although it leaves the thumb without a page size.
    EXPECT_TRUE(m.SetLargeChange(0));
}

TEST(XPVScrollModel, HeldArrowRepeatsAfterTheFirstDelay)
{
    XPVScrollModel m = Bar(12, 1, 3000);
    m.PressArrow(true);
    EXPECT_EQ(m.Value(), 1) << "one step at once";
    EXPECT_EQ(m.Interval(), 500);
    EXPECT_EQ(m.Tick(), 50);
    EXPECT_EQ(m.Value(), 1) << "the first tick only switches to the fast pace";
    m.Tick();
    m.Tick();
    EXPECT_EQ(m.Value(), 3);
    m.Release();
    EXPECT_EQ(m.Interval(), 500);
    // A tick that arrives after the release must not step the value.
    m.Tick();
    EXPECT_EQ(m.Value(), 3);
    m.PressArrow(false);
    EXPECT_EQ(m.Value(), 2);
    m.Release();
    // From 2, ten presses reach 12 and the other ten must leave it there.
    for (int i = 0; i < 20; ++i) m.PressArrow(true), m.Release();
    EXPECT_EQ(m.Value(), 12) << "stops at Max";
}

TEST(XPVScrollModel, TrackPressPagesTowardsThePress)
{
    XPVScrollModel m = Bar(80, 10, 3210);
    m.PressTrack(3000);
    EXPECT_EQ(m.Value(), 10);
    // As with a held arrow, the first tick only changes the pace; the second one pages from 10 to
    // 20.
    m.Tick();
    m.Tick();
    EXPECT_EQ(m.Value(), 20);
    m.Release();
    // At value 20 the thumb's top is 255 + 20 x 30 = 855, so a press at 0 lies above it and pages
    // back.
    m.PressTrack(0);
    EXPECT_EQ(m.Value(), 10);
    m.Release();
}

TEST(XPVScrollModel, DraggingTheThumb)
{
    Counts n;
    XPVScrollModel m = Bar(80, 10, 3210, &n);
    m.PressThumb(100);
    m.DragThumb(100 + 1200, true);   // top 255 -> 1455: value 40
    EXPECT_EQ(m.Value(), 40);
    EXPECT_DOUBLE_EQ(m.ThumbTop(), 1455);
    EXPECT_EQ(n.change, 1);
    EXPECT_EQ(n.scroll, 1);
    // The thumb travels 2700 - 300 = 2400 twips for 80 values, 30 twips each, so this drag runs
    // far past the end and is held at Max.
    m.DragThumb(100 + 9000, true);
    EXPECT_EQ(m.Value(), 80);
    m.DragThumb(100 - 9000, false);   // right button: nothing
    EXPECT_EQ(m.Value(), 80);
    m.Release();
    // Two left drags and the release make three; the right-button drag raised no Change.
    EXPECT_EQ(n.change, 3) << "and once more on release";

    // With Max 0 the thumb is as long as the track, so there is no travel to turn into a value.
    // The counters are shared with the first bar but are not read again.
    XPVScrollModel still = Bar(0, 1, 3210, &n);
    still.PressThumb(10);
    still.DragThumb(500, true);   // a thumb that fills the track does not move
    EXPECT_EQ(still.Value(), 0);
    still.Release();
}

TEST(XPVScroll, PictureProbes)
{
    XPVScrollModel m;
    m.SetMax(80);
    m.SetLargeChange(10);
    m.Resize(3210);
    m.SetValue(40);
    // 214 pixels are the model's 3210 twips at 15 to a pixel, so the picture is drawn unscaled.
    const QImage img = qz::PaintXPVScroll(m, 214);
    // Thumb 300 twips (20 px) from 1455 (97 px): its columns 0, 13, 14 and a light blue inside.
    EXPECT_EQ(img.pixel(0, 100), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(14, 100), qRgb(156, 182, 206));
    EXPECT_EQ(img.pixel(6, 100), qRgb(206, 219, 255));
    EXPECT_EQ(img.pixel(14, 60), qRgb(255, 255, 255)) << "track's right edge";
    EXPECT_EQ(img.pixel(2, 8), qRgb(189, 207, 247)) << "up arrow face";
    EXPECT_EQ(img.pixel(7, 6), qRgb(82, 101, 140)) << "chevron tip";
}

TEST(XPVScroll, ABarLowerThanItsArrowsAndThumbGrowsToThem)
{
    // Two arrows of 255 twips and the smallest thumb of 135: 645 twips, 43 pixels.
    qz::XPVScroll bar;
    bar.resize(15, 30);
    // Qt holds back the resize event of a hidden widget until it is shown, so the growth can be
    // checked only after this call.
    bar.show();
    EXPECT_EQ(bar.height(), 43);
    EXPECT_EQ(bar.Model().Height(), 645);
    bar.resize(15, 100);
    EXPECT_EQ(bar.Model().Height(), 1500);
}

// SmallChange and LargeChange outside 0..32767 show "Invalid property value" and become 1; the
// edges themselves are taken without a box.
TEST(XPVScroll, AChangeOutsideItsRangeShowsItsBoxAndBecomesOne)
{
    qz::XPVScroll bar;
    struct Case {
        void (qz::XPVScroll::*set)(int);
        int (qz::XPVScroll::*get)() const;
        int value;
        bool box;
        int stored;
    } cases[] = {
        {&qz::XPVScroll::setSmallChange, &qz::XPVScroll::SmallChange, -1, true, 1},
        {&qz::XPVScroll::setSmallChange, &qz::XPVScroll::SmallChange, 32768, true, 1},
        {&qz::XPVScroll::setSmallChange, &qz::XPVScroll::SmallChange, 32767, false, 32767},
        {&qz::XPVScroll::setSmallChange, &qz::XPVScroll::SmallChange, 0, false, 0},
        {&qz::XPVScroll::setLargeChange, &qz::XPVScroll::LargeChange, 40000, true, 1},
        {&qz::XPVScroll::setLargeChange, &qz::XPVScroll::LargeChange, -5, true, 1},
        {&qz::XPVScroll::setLargeChange, &qz::XPVScroll::LargeChange, 10, false, 10},
    };
    for (const Case& c : cases) {
        // One bar serves all cases. Each starts from 7, which no case expects, so a stored 1 must
        // come from the call under test and not from the case before.
        SCOPED_TRACE(c.value);
        (bar.*c.set)(7);
        // Created before the tested call because a modal box would block inside the setter, and
        // after the write of 7 so that it records only the tested call's boxes.
        qz::test::ModalCloser closer;
        (bar.*c.set)(c.value);
        EXPECT_EQ((bar.*c.get)(), c.stored);
        EXPECT_EQ(closer.opened, c.box ? std::vector<std::string>{"Invalid property value"} : std::vector<std::string>{});
    }
}

} // namespace
} // namespace qz::controls
