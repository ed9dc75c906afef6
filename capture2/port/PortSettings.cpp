#include "capture2/port/PortSettings.h"

#include "base/foundation/NtComm.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/NumberText.h"

#include <charconv>
#include <cstdlib>

namespace qz::capture2 {
namespace {

std::optional<long> WholeNumber(std::string_view text)
{
    long v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return v;
}

// The first entry whose number equals the key's, or -1.
template <std::size_t N>
int NumberIndex(const std::array<std::string_view, N>& list, std::string_view key)
{
    const auto v = WholeNumber(key);
    if (!v) return -1;
    for (std::size_t i = 0; i < N; ++i)
        if (WholeNumber(list[i]) == v) return static_cast<int>(i);
    return -1;
}

int LetterIndex(std::string_view letters, std::string_view key)
{
    if (key.size() != 1) return -1;
    const auto at = letters.find(key[0]);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int StopIndex(std::string_view key)
{
    if (key.empty()) return -1;
    const std::string text(key);
    char* end = nullptr;
    const float v = qz::CStrtof(text.c_str(), &end);
    if (end == nullptr || *end != '\0') return -1;
    static constexpr float kStops[] = {1.0f, 1.5f, 2.0f};
    for (int i = 0; i < 3; ++i)
        if (v == kStops[i]) return i;
    return -1;
}

} // namespace

std::string_view DelimiterBytes(int index)
{
    static constexpr std::string_view kBytes[] = {"", "\r", "\n", "\r\n", "\x03"};
    return index >= 0 && index < 5 ? kBytes[index] : std::string_view();
}

PortKeys ReadPortKeys(const NtIni& ini, std::string_view slot)
{
    const std::string section = "MC" + std::string(slot);
    auto key = [&](const char* name) { return ini.GetValue(section, name, ""); };
    return {key("Port"),      key("BaudRate"), key("DataBits"), key("Parity"),
            key("StopBits"), key("Handshake"), key("TimeOut"),  key("Delimiter")};
}

std::vector<std::string> SelectPortSettings(const PortKeys& keys, PortChoice& choice)
{
    std::vector<std::string> bad;
    auto take = [&](const char* name, const std::string& value, int index, int& target) {
        if (index >= 0)
            target = index;
        else
            bad.push_back(std::string(name) + "=" + value);
    };

    if (!keys.port.empty() && keys.port.front() == '/') {
        choice.port = keys.port;  // a device path: /dev/ttyUSB0, /dev/serial/by-id/...
    } else if (const auto n = WholeNumber(keys.port); n && *n >= 1 && *n <= kPortCount) {
        choice.port = std::to_string(*n);
    } else {
        bad.push_back("Port=" + keys.port);
    }
    take("BaudRate", keys.baudRate, NumberIndex(kBaudRates, keys.baudRate), choice.baud);
    take("DataBits", keys.dataBits, NumberIndex(kDataBits, keys.dataBits), choice.dataBits);
    take("Parity", keys.parity, LetterIndex("noems", keys.parity), choice.parity);
    take("StopBits", keys.stopBits, StopIndex(keys.stopBits), choice.stopBits);
    take("Handshake", keys.handshake, LetterIndex("NXRD", keys.handshake), choice.handshake);
    take("TimeOut", keys.timeOut, NumberIndex(kTimeOuts, keys.timeOut), choice.timeOut);
    if (const auto d = WholeNumber(keys.delimiter); d && *d >= 0 && *d < 5) choice.delimiter = static_cast<int>(*d);
    return bad;
}

void ApplyPortChoice(const PortChoice& choice, NtComm& port)
{
    if (!choice.port.empty() && choice.port.front() == '/') {
        port.DeviceName(choice.port);
    } else {
        port.DeviceName("");
        port.PortNumber(static_cast<std::uint8_t>(WholeNumber(choice.port).value_or(0)));
    }
    port.BaudRate(static_cast<std::uint32_t>(*WholeNumber(kBaudRates[choice.baud])));
    port.DataBits(static_cast<std::int32_t>(*WholeNumber(kDataBits[choice.dataBits])));
    port.Parity(choice.parity);
    port.StopBits(choice.stopBits);
    port.Handshake(choice.handshake);
    port.TimeOut(static_cast<std::int32_t>(*WholeNumber(kTimeOuts[choice.timeOut])));
}

std::string ConditionLine(const PortChoice& c)
{
    return "通信条件(Condition) " + c.port + ":baud=" + std::string(kBaudRates[c.baud]) + " parity=" +
           std::string(kParityNames[c.parity]) + " data=" + std::string(kDataBits[c.dataBits]) + " stop=" +
           std::string(kStopBitNames[c.stopBits]) + ":" + std::string(kHandshakeNames[c.handshake]) + ":" +
           std::string(kTimeOuts[c.timeOut]);
}

std::optional<std::string> ControlAnswer(int kind)
{
    using namespace std::string_literals;
    switch (kind) {
    case 1: return "\x02\x06" "0CA\x03"s;
    case 2: return "\x02\x15" "0BB\x03"s;
    case 3: return "\x02" "D0NSDA7\x03"s;
    case 5: return "\x06"s;
    case 6: return "\x15"s;
    case 7: return "\x05"s;
    case 8: return "\x04"s;
    case 10: return "\x02>\x03"s;
    case 11: return "\x02?\x03"s;
    case 12: return "\x06\r"s;
    case 13: return "\x15\r"s;
    default: return std::nullopt;
    }
}

} // namespace qz::capture2
