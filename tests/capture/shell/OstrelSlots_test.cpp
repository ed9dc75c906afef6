// Two slots of one instrument code on one machine: two built Ostrel processes of code 0700 (a
// receiver of the capture window's own) in one data folder, each on its own pseudo-terminal, their
// analysers sending at the same time. Every acknowledged message goes over once, under its own
// slot, with its own patient and value.
#include "tests/capture/serialkit/SlotPair.h"

namespace {

using namespace qz::serial::test;

TEST(OstrelSlots, TwoSlotsOfOneCodeReceivingTogetherEachHandOverTheirOwnMessagesOnce)
{
    // Four glucose results an analyser: patients 10000.. with 150 + i on slot 1, 20000.. with
    // 250 + i on slot 2.
    std::array<std::vector<std::vector<std::string>>, 2> messages;
    std::vector<std::string> sent;
    for (int i = 0; i < 4; ++i) {
        for (int side = 0; side < 2; ++side) {
            const std::string patient = std::to_string((side + 1) * 10000 + i), value = std::to_string(150 + 100 * side + i);
            messages[side].push_back({"H|\\^&|||SD-9810", "O|1|" + patient + "|1",
                                      "R|1|^^^GLU^Stat2|" + value + "|mg/dL|^^70^110|N|||||202612291020", "L|1"});
            sent.push_back(std::string(side == 0 ? "S1/" : "S2/") + patient + "/" + value);
        }
    }
    const SlotPairRun run = RunSlotPair(
        {"Ostrel", "0700", "OstrelAPP0700.log", "0700190"},
        {SlotPairSide{"1", "S1", MessagesScript(messages[0])}, SlotPairSide{"2", "S2", MessagesScript(messages[1])}},
        "BaudRate=9600\r\nDataBits=8\r\nParity=N\r\nStopBits=1\r\nDelimiter=2\r\nTimeOut=1000\r\n", sent.size());
    ExpectEachMessageOnceUnderItsSlot(run, sent);
}

} // namespace
