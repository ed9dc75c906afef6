#pragma once
// The faces of the colour-scheme XP button (the main window's slot and rack buttons): a pure
// function of size, properties and look, so every pixel can be checked without a window.
//
// The control is a surface with a cut-corner frame and, one pixel inside it, the face: a vertical
// gradient from near-white to the scheme colour (upside down while pressed), dark corner marks and
// the caption printed on it. The hot and focus looks add an inner frame on the face.
#include "base/paint/ColorMath.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace qz::controls {

enum class SchemeLook { Normal, Hot, Pressed, Focused };

struct SchemeFace {
    int w = 0, h = 0;          // the control, pixels
    int colorScheme = 0;       // 0..3 pick a gradient; any other value draws none
    bool enabled = true;
    SchemeLook look = SchemeLook::Normal;
    // The hot look began on the focused face: its frame is drawn over the focus frame, whose top
    // line stays above it.
    bool overFocus = false;
    QString caption;           // CR LF (or LF) starts a second line
    QFont font;                // the printing font
};

// The gradient's far colour of a scheme (the near colour is 254, 254, 254); none outside 0..3.
std::optional<paint::Rgb> SchemeEndColor(int colorScheme);

// The colour of each pixel row of a face `rows` pixels high running from `from` to `to`. The
// gradient is drawn one line per twip (15 to a pixel row), each channel stepped in single
// precision, so a row shows the colour of its last twip line.
std::vector<paint::Rgb> SchemeGradientRows(const paint::Rgb& from, const paint::Rgb& to, int rows);

// The face's rectangle inside the control: one pixel in on three sides, two at the bottom.
QRect SchemeFaceRect(int w, int h);

// Where the caption's lines are printed, in control pixels: the first line centred a little left
// of the middle with its top above the middle, every further line one text line lower at the
// face's left edge.
std::vector<QRect> SchemeCaptionLines(const SchemeFace& in);

// The whole control, w x h.
QImage PaintSchemeButton(const SchemeFace& in);

} // namespace qz::controls
