#pragma once
// Paints the tab control's strip and frame into an image: a pure function of the control's size,
// look, tabs and state, so the widget only keeps state and shows the result, and tests probe pixels.
//
//   qz::tab::StripInput in;
//   in.width = 400; in.height = 300;
//   qz::tab::ApplyTheme(in.look, 1);
//   in.tabs = {{"&General"}, {"Colours"}};
//   in.active = 0;
//   QImage face = qz::tab::PaintTabStrip(in);
//   auto boxes = qz::tab::LayoutStrip(in);   // the same rectangles, for hit testing
#include "main/controls/tab/TabLayout.h"
#include "main/controls/tab/TabLook.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace qz::tab {

struct TabItem {
    QString caption;       // "&x" marks the access key, "&&" shows one "&"
    bool enabled = true;
    QImage picture;        // none when null
    bool pictureIsBitmap = true;  // bitmaps honour the mask colour; other pictures keep their alpha
};

enum BoxState { kBoxNormal = 0, kBoxHover = 1, kBoxPressed = 2 };

struct StripInput {
    int width = 0, height = 0;
    TabLook look;
    std::vector<TabItem> tabs;
    int active = 0;          // clamped into the tab list
    bool focused = false;    // the control holds the keyboard focus (focus rectangle)
    bool runMode = true;     // false in a designer preview: no focus rectangle
    int hovered = -1;        // the tab carrying the hover mark, -1 for none
    int boxTab = -1;         // the one close box drawn hovered or pressed, -1 for none
    int boxState = kBoxNormal;
    QFont activeFont, inactiveFont;
    // The rectangles of the last layout made: a style that lays out no tabs still draws the close
    // boxes there.
    std::vector<TabBoxes> lastLayout;
};

// The tab and close-box rectangles of the current style (the active index clamped).
std::vector<TabBoxes> LayoutStrip(const StripInput& in);

// A caption as drawn: the text shown (possibly shortened with "..."), the index of its underlined
// access character in `shown` (-1 for none) and the rectangle it is drawn into (inclusive left/top,
// exclusive right/bottom as the text is clipped to it), which the focus rectangle follows.
struct CaptionPlace {
    QString shown;
    int underline = -1;
    TabRect text;  // (x0, y0, x0 + tw + 2, y0 + th + 1)
};
CaptionPlace PlaceCaption(const QString& caption, const QFont& font, const TabRect& tab);

// The whole control, width x height, RGB32.
QImage PaintTabStrip(const StripInput& in);

// Copies the whole of `bitmap` onto `dest` at (left, top), stretched or shrunk to width x height;
// its pixels of the colour `transparent` (RGB, alpha ignored) are left out, so `dest` shows there.
void DrawImage(QImage& dest, const QImage& bitmap, QRgb transparent, int left, int top, int width, int height);

// The filters of the open-file dialog from a list written "description|pattern|...|": each pair
// becomes "description (pattern)". An empty list offers every file.
QStringList OpenDialogFilters(const QString& filter);

} // namespace qz::tab
