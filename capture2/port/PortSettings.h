#pragma once
// Ostrel2's port settings: the fixed lists the window offers, the selection the slot's settings
// make in them, the connection's condition line, and the short control answers sent to analysers.
//
// Usage (at each start of communication):
//   PortChoice choice;                                   // kept between starts, like the lists
//   std::vector<std::string> bad = SelectPortSettings(ReadPortKeys(ini, "3"), choice);
//   if (!bad.empty()) ...log each line, do not open...
//   NtComm port; ApplyPortChoice(choice, port); port.OpenPort1();
//   log(ConditionLine(choice));
//   write(*ControlAnswer(5));                           // ACK
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {
class NtComm;
class NtIni;
} // namespace qz

namespace qz::capture2 {

inline constexpr int kPortCount = 255;  // the port list: "1" to "255"
inline constexpr std::array<std::string_view, 15> kBaudRates = {
    "75", "150", "300", "600", "1200", "1800", "2400", "4800", "7200", "9600", "14400", "19200", "38400", "57600", "115200"};
inline constexpr std::array<std::string_view, 5> kDataBits = {"4", "5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 5> kParityNames = {"なし", "奇数", "偶数", "マーク", "スペース"};
inline constexpr std::array<std::string_view, 3> kStopBitNames = {"1", "1.5", "2"};
inline constexpr std::array<std::string_view, 4> kHandshakeNames = {"なし", "Xon/Xoff", "RTS/CTS", "DTR/DSR"};
inline constexpr std::array<std::string_view, 7> kTimeOuts = {"100", "200", "500", "1000", "2000", "5000", "10000"};
inline constexpr std::array<std::string_view, 5> kDelimiterNames = {"なし", "CR", "LF", "CRLF", "ETX"};
inline constexpr std::array<std::string_view, 5> kModeNames = {"バイナリ(16進)", "バイナリ(10進)", "テキスト(ASCII)",
                                                               "テキスト(ISO)", "テキスト(EIA)"};
inline constexpr std::array<std::string_view, 5> kConditionNames = {"なし", "CTS-OFF", "CTS- ON", "DSR-OFF", "DSR- ON"};

// The bytes a delimiter entry appends: "", CR, LF, CR LF, ETX; "" for any other index.
std::string_view DelimiterBytes(int index);

// The port-settings keys of a slot's section, as the settings file holds them.
struct PortKeys {
    std::string port, baudRate, dataBits, parity, stopBits, handshake, timeOut, delimiter;
};
PortKeys ReadPortKeys(const NtIni& ini, std::string_view slot);

// What is selected in the port-settings lists. `port` is the text of the port list ("1".."255"),
// or a device path that the settings name instead; the rest are list indexes.
struct PortChoice {
    std::string port = "1";
    int baud = 0, dataBits = 0, parity = 0, stopBits = 0, handshake = 0, timeOut = 0, delimiter = 0;
    bool operator==(const PortChoice&) const = default;
};

// Selects the entries the keys name: numbers compare by value with the first equal entry, Parity
// takes the small letters n/o/e/m/s, Handshake the capitals N/X/R/D, Port also takes a device path.
// A line key that is empty or names no entry leaves its selection (at first the first entry of its
// list: port 1, 300 baud, ...) and comes back as a line for the log ("Parity=E ..."), so that the
// connection's settings say where they came from. A Delimiter out of range only leaves its
// selection (it serves the terminal panel, not the line).
std::vector<std::string> SelectPortSettings(const PortKeys& keys, PortChoice& choice);

// Puts the choice into the port object (port number or device, line, flow control, time-out).
void ApplyPortChoice(const PortChoice& choice, NtComm& port);

// "通信条件(Condition) 3:baud=9600 parity=偶数 data=7 stop=1:なし:1000".
std::string ConditionLine(const PortChoice& choice);

// The bytes of a control answer kind: 1 STX ACK "0CA" ETX, 2 STX NAK "0BB" ETX, 3 STX "D0NSDA7" ETX,
// 5 ACK, 6 NAK, 7 ENQ, 8 EOT, 10 STX ">" ETX, 11 STX "?" ETX, 12 ACK CR, 13 NAK CR. Any other kind
// (4 among them) has no fixed answer: the caller sends its own frame.
std::optional<std::string> ControlAnswer(int kind);

} // namespace qz::capture2
