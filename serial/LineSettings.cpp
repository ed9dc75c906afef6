#include "serial/LineSettings.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace qz::serial {
namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool ParseUnsigned(std::string_view s, unsigned& out)
{
    s = Trim(s);
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool SetBaud(std::string_view v, LineSettings& s)
{
    unsigned b = 0;
    if (!ParseUnsigned(v, b) || b == 0)
        return false;
    // The old two-digit forms: "11" 110, "30" 300, "60" 600, "12" 1200, "24" 2400, "48" 4800, "96" 9600,
    // "19" 19200.
    switch (b) {
    case 11: b = 110; break;
    case 15: b = 150; break;
    case 30: b = 300; break;
    case 60: b = 600; break;
    case 12: b = 1200; break;
    case 24: b = 2400; break;
    case 48: b = 4800; break;
    case 96: b = 9600; break;
    case 19: b = 19200; break;
    default: break;
    }
    s.baud = b;
    return true;
}

bool SetParity(std::string_view v, LineSettings& s)
{
    const std::string l = Lower(Trim(v));
    if (l.size() != 1)
        return false;
    switch (l[0]) {
    case 'n': s.parity = Parity::None; return true;
    case 'o': s.parity = Parity::Odd; return true;
    case 'e': s.parity = Parity::Even; return true;
    case 'm': s.parity = Parity::Mark; return true;
    case 's': s.parity = Parity::Space; return true;
    default: return false;
    }
}

bool SetData(std::string_view v, LineSettings& s)
{
    unsigned d = 0;
    if (!ParseUnsigned(v, d) || d < 4 || d > 8)
        return false;
    s.dataBits = static_cast<int>(d);
    return true;
}

bool SetStop(std::string_view v, LineSettings& s)
{
    v = Trim(v);
    if (v == "1")
        s.stopBits = StopBits::One;
    else if (v == "1.5")
        s.stopBits = StopBits::OneAndHalf;
    else if (v == "2")
        s.stopBits = StopBits::Two;
    else
        return false;
    return true;
}

std::vector<std::string_view> Split(std::string_view s, char sep)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        auto pos = s.find(sep, start);
        out.push_back(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos)
            break;
        start = pos + 1;
    }
    return out;
}

// A leading device name, "COM3" or "COM3:", names the port the text is for; the port is already chosen.
std::string_view SkipDeviceName(std::string_view t)
{
    if (t.size() < 4 || Lower(t.substr(0, 3)) != "com" || !std::isdigit(static_cast<unsigned char>(t[3])))
        return t;
    std::size_t i = 3;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i;
    if (i < t.size() && t[i] == ':')
        ++i;
    else if (i < t.size() && !std::isspace(static_cast<unsigned char>(t[i])))
        return t; // "COM3X..." is no device name
    return Trim(t.substr(i));
}

// The flow-control keywords of the long form and the values each takes.
bool FlowKeywordValid(const std::string& key, const std::string& value)
{
    const bool onOff = value == "on" || value == "off";
    if (key == "to" || key == "xon" || key == "odsr" || key == "octs" || key == "idsr")
        return onOff;
    if (key == "dtr")
        return onOff || value == "hs";
    if (key == "rts")
        return onOff || value == "hs" || value == "tg";
    return false;
}

} // namespace

std::optional<LineSettings> ParseLineText(std::string_view text, const LineSettings& base)
{
    LineSettings s = base;
    text = SkipDeviceName(Trim(text));
    if (text.empty())
        return std::nullopt;
    bool stopGiven = false;
    if (text.find('=') != std::string_view::npos) {
        // Keyword form: fields separated by blanks; the two forms never mix.
        if (text.find(',') != std::string_view::npos)
            return std::nullopt;
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
            std::size_t j = i;
            while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])))
                ++j;
            const std::string_view field = text.substr(i, j - i);
            i = j;
            if (field.empty())
                continue;
            const auto eq = field.find('=');
            if (eq == std::string_view::npos)
                return std::nullopt;
            const std::string key = Lower(field.substr(0, eq));
            const std::string_view value = field.substr(eq + 1);
            bool ok = false;
            if (key == "baud")
                ok = SetBaud(value, s);
            else if (key == "parity")
                ok = SetParity(value, s);
            else if (key == "data")
                ok = SetData(value, s);
            else if (key == "stop")
                ok = stopGiven = SetStop(value, s);
            else
                ok = FlowKeywordValid(key, Lower(value)); // read, but flow control is set elsewhere
            if (!ok)
                return std::nullopt;
        }
    } else {
        // Short form "baud,parity,data,stop" with an optional flow letter "x" or "p" after the stop
        // bits; an empty field leaves its value as it was (a slot without a parity letter).
        auto fields = Split(text, ',');
        if (fields.size() > 5 || !SetBaud(fields[0], s))
            return std::nullopt;
        if (fields.size() > 1 && !Trim(fields[1]).empty() && !SetParity(fields[1], s))
            return std::nullopt;
        if (fields.size() > 2 && !Trim(fields[2]).empty() && !SetData(fields[2], s))
            return std::nullopt;
        if (fields.size() > 3 && !Trim(fields[3]).empty()) {
            if (!SetStop(fields[3], s))
                return std::nullopt;
            stopGiven = true;
        }
        if (fields.size() > 4) {
            const std::string flow = Lower(Trim(fields[4]));
            if (flow != "x" && flow != "p")
                return std::nullopt;
        }
    }
    // 110 bits per second runs with two stop bits unless the text says otherwise, as the mode
    // command has it.
    if (s.baud == 110 && !stopGiven)
        s.stopBits = StopBits::Two;
    return s;
}

bool LinuxCanRun(const LineSettings& s)
{
    static constexpr unsigned kRates[] = {50,    75,    110,   134,    150,    200,    300,    600,
                                          1200,  1800,  2400,  4800,   9600,   19200,  38400,  57600,
                                          115200, 230400, 460800, 500000, 576000, 921600, 1000000};
    bool rateOk = false;
    for (unsigned r : kRates)
        rateOk = rateOk || r == s.baud;
    return rateOk && s.dataBits >= 5 && s.dataBits <= 8 && s.stopBits != StopBits::OneAndHalf;
}

char ParityLetter(Parity p)
{
    switch (p) {
    case Parity::None: return 'N';
    case Parity::Odd: return 'O';
    case Parity::Even: return 'E';
    case Parity::Mark: return 'M';
    case Parity::Space: return 'S';
    }
    return 'N';
}

const char* StopText(StopBits s)
{
    switch (s) {
    case StopBits::One: return "1";
    case StopBits::OneAndHalf: return "1.5";
    case StopBits::Two: return "2";
    }
    return "1";
}

std::string FormatSetting(const LineSettings& s)
{
    return "baud=" + std::to_string(s.baud) + " parity=" + std::string(1, ParityLetter(s.parity)) +
           " data=" + std::to_string(s.dataBits) + " stop=" + StopText(s.stopBits);
}

Flow FlowFromLetter(std::string_view text)
{
    if (text.empty())
        return Flow::LinesOff;
    switch (std::toupper(static_cast<unsigned char>(text[0]))) {
    case 'N': return Flow::None;
    case 'X': return Flow::XonXoff;
    case 'R': return Flow::RtsCts;
    case 'D': return Flow::DtrDsr;
    default: return Flow::LinesOff;
    }
}

std::string FlowLetters(Flow f)
{
    switch (f) {
    case Flow::XonXoff: return kHandShakeNames[1];
    case Flow::RtsCts: return kHandShakeNames[2];
    case Flow::DtrDsr: return kHandShakeNames[3];
    default: return kHandShakeNames[0];
    }
}

} // namespace qz::serial
