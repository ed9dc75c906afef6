// Two slots of one instrument code on one machine: two built Ostrel2 processes of code 0980 in one
// data folder, each on its own pseudo-terminal, their analysers sending at the same time. Every
// acknowledged message goes over once, under its own slot, with its own patient and value.
#include "tests/capture/serialkit/SlotPair.h"

namespace {

using namespace qz::serial::test;

TEST(Ostrel2Slots, TwoSlotsOfOneCodeReceivingTogetherEachHandOverTheirOwnMessagesOnce)
{
    // Six HbA1c results an analyser: patients 10000.. with 5.<i> on slot 1, 20000.. with 6.<i> on 3.
    std::array<std::vector<std::vector<std::string>>, 2> messages;
    std::vector<std::string> sent;
    for (int i = 0; i < 6; ++i) {
        for (int side = 0; side < 2; ++side) {
            const std::string patient = std::to_string((side + 1) * 10000 + i), value = std::to_string(5 + side) + "." + std::to_string(i);
            messages[side].push_back({"H|\\^&|||HA-8180^1|||||||P|1|20261229101000", "P|1", "O|1|" + patient + "^01|7",
                                      "R|1|^^^HbA1c^Value|" + value + "|%||||F|||20261229101509", "L|1|N"});
            sent.push_back(std::string(side == 0 ? "S1/" : "S3/") + patient + "/" + value);
        }
    }
    const SlotPairRun run =
        RunSlotPair({"Ostrel2", "0980", "Ostrel0980.log", "0980010"},
                    {SlotPairSide{"1", "S1", MessagesScript(messages[0])}, SlotPairSide{"3", "S3", MessagesScript(messages[1])}},
                    "BaudRate=9600\r\nDataBits=8\r\nParity=n\r\nStopBits=1\r\nHandshake=N\r\nTimeOut=1000\r\n", sent.size());
    ExpectEachMessageOnceUnderItsSlot(run, sent);
}

} // namespace
