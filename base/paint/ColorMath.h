#pragma once
// Colour arithmetic shared by every owner-drawn control (and the capture program's silver button).
//
// Colours are OLE colour values: 0x00BBGGRR for an RGB colour (red in the low byte), 0x800000nn for
// system colour nn. Factors are single-precision values (so -0.1f lies a little further from zero
// than -0.1); each channel is computed in double from that value and rounded to the nearest integer,
// a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::paint {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Nearest integer, halves to even.
int RoundHalfEven(double v);

// Channels of a 0x00BBGGRR value (the high byte ignored) and back.
Rgb SplitRgb(std::uint32_t bgr);
std::uint32_t MakeRgb(const Rgb& c);

// The RGB value of an OLE colour: RGB values (high byte 0, or 2 for a palette-relative RGB) keep their
// low 24 bits, 0x800000nn reads the fixed system-colour table. Anything that cannot be translated
// (an unknown system colour, a palette index, another high byte) is black.
std::uint32_t OleToRgb(std::uint32_t ole);
// The same translation, with no value where it fails (for callers with a fallback of their own).
std::optional<std::uint32_t> TranslateOle(std::uint32_t ole);
// The fixed table of system colours (the XP desktop's defaults, so every run draws the same
// pixels); an index outside the table gives false.
bool SystemColor(int index, std::uint32_t& rgb);

// a + f x (b - a) per channel, rounded; no clamping.
Rgb BlendColor(const Rgb& a, const Rgb& b, float f);
std::uint32_t BlendColor(std::uint32_t a, std::uint32_t b, float f);
// c + f x 255 per channel, rounded; capped at 255 when f > 0, else floored at 0.
Rgb ShadeColor(const Rgb& c, float f);
std::uint32_t ShadeColor(std::uint32_t c, float f);
// Each channel x becomes amount + ((255 - amount) * x) / 255 (integer division), capped at 255:
// 0 leaves the colour, 255 gives white.
std::uint32_t TintColor(std::uint32_t c, int amount);
// The channel-wise mean, rounded half to even.
std::uint32_t AverageColor(std::uint32_t c1, std::uint32_t c2);
// (1 - w/255) x second + w/255 x first per channel, rounded half to even: the weight belongs to the
// first colour (255 returns it, 0 returns the second). Both colours must already be RGB values.
std::uint32_t MixColors(std::uint32_t first, std::uint32_t second, std::uint8_t weight);
// Resolves the colour, adds the signed offset to each channel and clamps it to 0..255.
std::uint32_t OffsetColor(std::uint32_t ole, int offset);

// The vertical gradient through the mean colour: one colour per row y1..y2. `percent` (0..100)
// places the split row between them; the first row has c1, the last c2.
struct RampRows {
    double split = 0;
    std::vector<Rgb> rows;  // rows[i] is the colour of row y1 + i
};
RampRows GradientRows(const Rgb& c1, const Rgb& c2, int percent, int y1, int y2);

} // namespace qz::paint
