#pragma once
// Two slots of one instrument code on one machine, for end-to-end tests: each slot's built capture
// program on its own simulated instrument (a pseudo-terminal each), both in one data folder, the two
// instruments let go at the same moment. Returns what went over and how each side ended.
//
//   const SlotPairRun run = RunSlotPair({"Ostrel2", "0980", "Ostrel0980.log", "0980010"},
//                                       {{"1", "S1", script1}, {"3", "S3", script3}}, portKeys, 12);
//   EXPECT_EQ(run.handedOver, expected);  // sorted "<Name>/<patient>/<value>"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/common/HandedOver.h"
#include "tests/capture/serialkit/SerialSim.h"
#include "tests/capturesocket/PeerProcess.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <string>
#include <vector>

namespace qz::serial::test {

struct SlotPairProgram {
    std::string program, code, logName, item;
};
struct SlotPairSide {
    std::string slot, name, script;  // the script starts with "open", "go"
};
struct SlotPairRun {
    std::vector<std::string> handedOver;
    std::string log;
    std::array<int, 2> exits{-1, -1}, instruments{-1, -1};
};

inline SlotPairRun RunSlotPair(const SlotPairProgram& p, const std::array<SlotPairSide, 2>& sides,
                               const std::string& portKeys, std::size_t expected)
{
    namespace fs = std::filesystem;
    using qz::capture::test::CaptureFixture;
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    SerialSim first(qz::test::BinDir(), sides[0].script), second(qz::test::BinDir(), sides[1].script);
    const std::array<SerialSim*, 2> sims{&first, &second};
    std::string ini = "[User]\r\nJyusinDataPath=" + (data / "out").string() + "\r\nJyusinWKPath=" +
                      (data / "work").string() + "\r\n";
    for (int i = 0; i < 2; ++i)
        ini += "[MC" + sides[i].slot + "]\r\nName=" + sides[i].name + "\r\nPort=" + sims[i]->Device() + "\r\n" + portKeys;
    qz::WriteFileAtomic(data / "QZ_Varnet.ini", qz::ToCp932(ini));
    const auto args = [&](const std::string& slot) {
        return std::vector<std::string>{(qz::test::BinDir() / p.program).string(), p.code, "0", slot, data.string(), "",
                                        "0", "K1"};
    };
    qz::socketcap::test::Child one(args(sides[0].slot)), two(args(sides[1].slot));
    SlotPairRun run;
    const fs::path log = data / p.logName;
    const auto started = [&] {
        const std::string text = CaptureFixture::ReadText(log);
        const auto at = text.find("受信開始(Wait)");
        return at != std::string::npos && text.find("受信開始(Wait)", at + 1) != std::string::npos;
    };
    if (one.Started() && two.Started() && qz::test::WaitFor(started)) {
        first.Go();
        second.Go();
        qz::test::WaitFor([&] { return qz::capture::test::HandedOverValues(data / "out", p.item).size() >= expected; });
    }
    one.Signal(SIGTERM);
    two.Signal(SIGTERM);
    run.exits = {one.Wait(), two.Wait()};
    run.instruments = {first.Finish(), second.Finish()};
    run.handedOver = qz::capture::test::SortedHandedOverValues(data / "out", p.item);
    run.log = CaptureFixture::ReadText(log);
    return run;
}

// An analyser's script of E1381 messages: each opened with ENQ, its records sent as frames and
// every one acknowledged, closed with EOT; it waits for the receiver to be listening first.
inline std::string MessagesScript(const std::vector<std::vector<std::string>>& messages)
{
    std::string s = "open\ngo\n";
    for (const auto& records : messages) {
        s += "ask <ENQ> | <ACK>\n";
        for (std::size_t i = 0; i < records.size(); ++i)
            s += "frame " + std::to_string(i + 1) + " " + records[i] + "\nexpect <ACK>\n";
        s += "send <EOT>\n";
    }
    return s + "closed 60000\n";
}

// Every message sent ("<Name>/<patient>/<value>") went over once, under its own slot, every
// frame was acknowledged, both programs ended well and no reception met the other's folder.
inline void ExpectEachMessageOnceUnderItsSlot(const SlotPairRun& run, std::vector<std::string> sent)
{
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(run.exits, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(run.instruments, (std::array<int, 2>{0, 0})) << "an analyser missed an acknowledgement";
    EXPECT_EQ(run.handedOver, sent) << run.log;
    EXPECT_EQ(run.log.find("受信フォルダを作成できませんでした"), std::string::npos) << run.log;
}

} // namespace qz::serial::test
