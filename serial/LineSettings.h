#pragma once
// Line settings of a serial port in the terms the capture programs configure them: a line text such as
// "9600,n,8,1" (or "baud=9600 parity=N data=8 stop=1"), and a flow-control letter N/X/R/D.
#include <optional>
#include <string>
#include <string_view>

namespace qz::serial {

enum class Parity { None, Odd, Even, Mark, Space };
// Stop bits as the line texts name them; OneAndHalf parses but no Linux driver can run it.
enum class StopBits { One, OneAndHalf, Two };

struct LineSettings {
    unsigned baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;
    bool operator==(const LineSettings&) const = default;
};

// Flow control. `LinesOff` is what an unknown letter leaves: no flow control and DTR, RTS low.
enum class Flow { None, XonXoff, RtsCts, DtrDsr, LinesOff };

// Parses a line text the way the mode command reads it, with or without a leading "COMn:":
// "baud,parity,data,stop[,x|p]" with the later fields optional or empty, or "baud=.. parity=..
// data=.. stop=.." with the flow keywords to/xon/odsr/octs/idsr=on|off, dtr=on|off|hs and
// rts=on|off|hs|tg (checked, not applied). Two-digit baud abbreviations ("96") are widened; 110 bits
// per second without a stop field runs with two. Fields not given keep `base`. Returns nullopt for a
// text it cannot read (unknown parity letter or keyword, data bits outside 4..8, the forms mixed, ...).
std::optional<LineSettings> ParseLineText(std::string_view text, const LineSettings& base = {});

// True when the Linux termios layer can run these settings (5..8 data bits, 1 or 2 stop bits,
// a standard baud rate).
bool LinuxCanRun(const LineSettings& s);

// "baud=9600 parity=N data=8 stop=1".
std::string FormatSetting(const LineSettings& s);

char ParityLetter(Parity p);
const char* StopText(StopBits s);

// The four flow-control letters, in their table order.
inline constexpr const char* kHandShakeNames[4] = {"N", "X", "R", "D"};
// First letter of a text, upper-cased, to flow control; any other letter (or none) gives LinesOff.
Flow FlowFromLetter(std::string_view text);
// "N" for None and LinesOff.
std::string FlowLetters(Flow f);

} // namespace qz::serial
