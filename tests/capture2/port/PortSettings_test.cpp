/*
 * Checks the way from port settings as text to a configured port object. SelectPortSettings looks
 * each key up and stores the entry found in a PortChoice, returning one line for each key it
 * rejects; ConditionLine words that choice for the reader, and ApplyPortChoice turns it into the
 * values NtComm holds. The choice passed in is updated in place, so what it held before matters
 * when a key is rejected. ControlAnswer is tested apart from this path.
 */
#include "capture2/port/PortSettings.h"

#include "base/foundation/NtComm.h"

#include <gtest/gtest.h>

namespace {

using qz::capture2::PortChoice;
using qz::capture2::PortKeys;
using qz::capture2::SelectPortSettings;

// The baseline is valid in every key, so a test that changes one key knows which one caused the
// outcome.
PortKeys Good()
{
    return {"3", "9600", "7", "e", "1", "N", "1000", "1"};
}

TEST(PortSettings, KeysSelectTheirEntriesAndNameTheCondition)
{
    PortChoice c;
    EXPECT_TRUE(SelectPortSettings(Good(), c).empty());
    // Apart from the port, which stays text, the choice holds list positions and not the values
    // themselves: 9600 baud is kept as 9.
    EXPECT_EQ(c, (PortChoice{"3", 9, 3, 2, 0, 0, 3, 1}));
    EXPECT_EQ(qz::capture2::ConditionLine(c), "通信条件(Condition) 3:baud=9600 parity=偶数 data=7 stop=1:なし:1000");

    PortKeys k = Good();
    k.handshake = "X";
    k.stopBits = "2.0";
    // A device path is taken as it stands, without a place in the list of port numbers. The stop
    // bits "2.0" select the same entry as 2.
    k.port = "/dev/ttyUSB0";
    k.parity = "s";
    EXPECT_TRUE(SelectPortSettings(k, c).empty());
    EXPECT_EQ(qz::capture2::ConditionLine(c),
              "通信条件(Condition) /dev/ttyUSB0:baud=9600 parity=スペース data=7 stop=2:Xon/Xoff:1000");
}

TEST(PortSettings, AKeyThatNamesNoEntryIsReportedAndKeepsItsSelection)
{
    struct Case {
        const char* what;
        void (*change)(PortKeys&);
        const char* line;
    };
    // Letter case counts, and differs by key: parity wants small letters, handshake capitals. An
    // empty value is reported like a wrong one.
    const Case cases[] = {
        {"port out of the list", [](PortKeys& k) { k.port = "300"; }, "Port=300"},
        {"empty port", [](PortKeys& k) { k.port = ""; }, "Port="},
        {"port not a number", [](PortKeys& k) { k.port = "COM3"; }, "Port=COM3"},
        {"baud not in list", [](PortKeys& k) { k.baudRate = "9601"; }, "BaudRate=9601"},
        {"empty baud", [](PortKeys& k) { k.baudRate = ""; }, "BaudRate="},
        {"data bits", [](PortKeys& k) { k.dataBits = "9"; }, "DataBits=9"},
        {"parity in capitals", [](PortKeys& k) { k.parity = "E"; }, "Parity=E"},
        {"handshake in small letters", [](PortKeys& k) { k.handshake = "r"; }, "Handshake=r"},
        {"stop bits", [](PortKeys& k) { k.stopBits = "3"; }, "StopBits=3"},
        {"time-out", [](PortKeys& k) { k.timeOut = "300"; }, "TimeOut=300"},
    };
    for (const Case& tc : cases) {
        PortChoice before;
        SelectPortSettings(Good(), before);
        // Starting from the filled choice shows that the rejected key keeps its old entry; a fresh
        // PortChoice could not tell keeping from resetting.
        PortChoice c = before;
        PortKeys k = Good();
        tc.change(k);
        const auto bad = SelectPortSettings(k, c);
        ASSERT_EQ(bad.size(), 1u) << tc.what;
        EXPECT_EQ(bad[0], tc.line) << tc.what;
        EXPECT_EQ(c, before) << tc.what;
    }
    // A delimiter out of range only keeps its entry: it serves the panel, not the line.
    PortChoice c;
    PortKeys k = Good();
    k.delimiter = "7";
    EXPECT_TRUE(SelectPortSettings(k, c).empty());
    // 0 is what a fresh PortChoice holds, whereas the baseline's "1" would have selected 1.
    EXPECT_EQ(c.delimiter, 0);
}

TEST(PortSettings, ControlAnswersAreTheirBytes)
{
    // Keep each byte as its own hex escape: a plain D written after \x02 would be read as part of
    // that escape.
    const std::pair<int, std::string> kinds[] = {
        {1, std::string("\x02\x06\x30\x43\x41\x03", 6)}, {2, std::string("\x02\x15\x30\x42\x42\x03", 6)},
        {3, std::string("\x02\x44\x30\x4E\x53\x44\x41\x37\x03", 9)}, {5, "\x06"}, {6, "\x15"}, {7, "\x05"},
        {8, "\x04"}, {10, "\x02\x3E\x03"}, {11, "\x02\x3F\x03"}, {12, "\x06\x0D"}, {13, "\x15\x0D"}};
    for (const auto& [kind, bytes] : kinds) EXPECT_EQ(qz::capture2::ControlAnswer(kind), bytes) << kind;
    // Kinds 4 and 9 have no answer, so the result has to be tested before its bytes are used.
    EXPECT_FALSE(qz::capture2::ControlAnswer(4));
    EXPECT_FALSE(qz::capture2::ControlAnswer(9));
}

TEST(PortSettings, TheChoiceReachesThePortObject)
{
    PortChoice c;
    SelectPortSettings(Good(), c);
    qz::NtComm port;
    qz::capture2::ApplyPortChoice(c, port);
    // Here positions become values again, such as 3 back to a time-out of 1000, while parity, stop
    // bits and handshake stay as positions.
    EXPECT_EQ(port.PortNumber(), 3);
    EXPECT_EQ(port.DeviceName(), "");
    EXPECT_EQ(port.BaudRate(), 9600u);
    EXPECT_EQ(port.DataBits(), 7);
    EXPECT_EQ(port.Parity(), 2);
    EXPECT_EQ(port.StopBits(), 0);
    EXPECT_EQ(port.Handshake(), 0);
    EXPECT_EQ(port.TimeOut(), 1000);
    c.port = "/dev/pts/9";
    c.handshake = 2;
    qz::capture2::ApplyPortChoice(c, port);
    // A port given as a path goes to the device name, which was empty for the numbered port.
    EXPECT_EQ(port.DeviceName(), "/dev/pts/9");
    EXPECT_EQ(port.Handshake(), 2);
}

} // namespace
