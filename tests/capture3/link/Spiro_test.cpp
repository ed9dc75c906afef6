// The spirometer's block protocol: header, text and byte blocks into the block files, the control
// file and the reception table, whatever the network cut the text blocks into.
#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"
#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"
#include "tests/capture3/link/LinkRig.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

const std::string ENQ = "\x05", EOT = "\x04", ACK = "\x06";

// SOH, five characters, "0000", filler to character 23, the four characters before the list
// (24-27), the list of block numbers from character 28, blanks, ETX and a check character.
std::string Header(const std::string& list, const std::string& number = "0000")
{
    return "\x01HD390" + number + std::string(13, '-') + "PREV" + list + "    \x03" "c";
}
std::string Text(const std::string& n, const std::string& body) { return "\x02TX390" + n + body + "\x03" "k"; }
// Six bytes, the block number in bytes 7-10, then binary data.
std::string Bytes(const std::string& seventhOn, const std::string& data)
{
    return std::string("\x02\x00\xff\x10\x01\x7f", 6) + seventhOn + data;
}

struct Spiro : LinkRig {
    Spiro() : LinkRig("3130") {}
    // One byte arrival, answered at once, then the hold after it with nothing more coming.
    void ByteBlock(const std::string& block)
    {
        Feed(block);
        Advance(500);
    }
    std::string File(const std::string& name) const
    {
        std::string bytes;
        qz::ReadFileBytes(base() / "c3130_1" / name, bytes);
        return bytes;
    }
};

} // namespace

TEST(SpiroLink, ATransmissionInBlockFilesControlFileAndTable)
{
    const std::string textPart = ENQ + Header("0100020003000400") + Text("0100", "FVC,3.2\r\n") +
                                 Text("0200", "FEV1,2.9") + Text("0300", "AGE,40");
    const std::string b1 = Bytes("0400", std::string("\x00\x01\x02\x03", 4)), b2 = Bytes("0400", "\x10\x11"),
                      b3 = Bytes("1400", "\x21");
    std::string firstControl;
    for (const auto& cut : Cuttings({textPart})) {
        Spiro rig;
        for (const auto& a : cut) rig.Feed(a);
        EXPECT_EQ(rig.replies, ACK + ACK + ACK + ACK + ACK);
        rig.ByteBlock(b1);
        rig.ByteBlock(b2);
        rig.ByteBlock(b3);
        rig.Feed(EOT);
        EXPECT_EQ(rig.replies, std::string(9, '\x06'));
        ASSERT_EQ(Parsed().size(), 1u);
        const auto& rows = Parsed()[0].rows;
        ASSERT_EQ(rows.size(), 7u);
        EXPECT_EQ(rows[0].file, "c3130_0000.txt");
        EXPECT_EQ(rows[1].text, "\x02TX3900100FVC,3.2\r\n\x03" "k");  // the check character kept
        EXPECT_EQ(rows[4].code + " " + rows[4].file, "0400 c3130_0400_0001.dat");
        EXPECT_EQ(rows[6].code + " " + rows[6].file + " " + rows[6].text, "0400 c3130_0400_0003.dat ");
        EXPECT_EQ(rig.File("c3130_0400_0001.dat"), b1);
        EXPECT_EQ(rig.File("c3130_0400_0003.dat"), b3);
        EXPECT_EQ(rig.File("c3130_0200.txt"), "\x02TX3900200FEV1,2.9\x03" "k\r\n");
        const std::string control = rig.File("c3130_9999.txt");
        if (firstControl.empty()) firstControl = control;
        EXPECT_EQ(control, firstControl);
        EXPECT_NE(control.find("0400,c3130_0400_0002.dat,\r\n"), std::string::npos);
        EXPECT_EQ(control.substr(control.size() - 4), "\r\n\r\n");
        EXPECT_EQ(rig.ends, 0);
    }
}

// A spirometer that may not have had the answer to its EOT sends the whole transmission again, on
// the same connection or on its next one: every step answered as before. Nothing tells that from a
// second examination of equal records (a resend is dropped unseen, a double can be deleted): parsed
// again each time, and said. Once another examination followed on the connection, the sender had
// the answer before it: the same records then are parsed without a word.
TEST(SpiroLink, ATransmissionSentAgainIsParsedAgainAndSaidOnThisConnectionAndTheNext)
{
    const auto transmission = [](const std::string& time) {
        return ENQ + Header("01010201") +
               Text("0101", "MACHINE\t\tSP-390\r\nIDNO.\t\t00123\r\nDATE\t\t2026-12-16\r\nTIME\t\t" + time + "\r\n") +
               Text("0201", "VC\tL\t4.00\t3.80\t95\t\t\t0\r\n") + EOT;
    };
    const auto keptBoth = [](const std::string& line) {
        return line.find(qz::capture::kKeptBothLine) != std::string::npos;
    };
    Spiro rig;
    rig.Feed(transmission("10:20:30"));
    rig.Feed(transmission("10:20:30"));
    EXPECT_EQ(rig.replies, std::string(10, '\x06'));
    EXPECT_EQ(Parsed().size(), 2u);
    EXPECT_TRUE(keptBoth(rig.pane.back())) << rig.pane.back();

    rig.Remake();  // a new connection, or the next start
    rig.replies.clear();
    rig.Feed(transmission("10:20:30"));
    EXPECT_EQ(rig.replies, std::string(5, '\x06'));
    EXPECT_EQ(Parsed().size(), 3u);
    EXPECT_TRUE(keptBoth(rig.pane.back())) << rig.pane.back();
    for (const std::string& line : rig.pane) EXPECT_EQ(line.find(qz::capture::kResentLine), std::string::npos) << line;
    rig.Feed(transmission("10:21:30"));
    EXPECT_EQ(Parsed().size(), 4u) << "another examination a minute later";
    EXPECT_FALSE(keptBoth(rig.pane.back())) << rig.pane.back();
    rig.Feed(transmission("10:20:30"));
    EXPECT_EQ(Parsed().size(), 5u);
    EXPECT_FALSE(keptBoth(rig.pane.back())) << "the sender went on after its answer: " << rig.pane.back();
}

// A byte arrival is answered as it comes; what comes in the 500 ms after the answer is the next
// arrival, answered when they are over, and a piece without its own block number goes on with the
// block before it.
TEST(SpiroLink, ByteArrivalsAnsweredAtOnceAndThoseDuringTheHoldJoined)
{
    Spiro rig;
    rig.Feed(ENQ + Header("01000400") + Text("0100", "x"));
    ASSERT_EQ(rig.replies, ACK + ACK + ACK);
    const std::string first = Bytes("0400", "ab");
    rig.Feed(first);
    EXPECT_EQ(rig.replies, std::string(4, '\x06'));
    EXPECT_EQ(rig.wakeAt, 500);
    rig.Advance(100);
    rig.Feed("\x10\x11");
    rig.Advance(200);
    rig.Feed("\x12");
    EXPECT_EQ(rig.replies, std::string(4, '\x06'));
    rig.Advance(199);
    EXPECT_EQ(rig.replies, std::string(4, '\x06'));
    rig.Advance(1);
    EXPECT_EQ(rig.replies, std::string(5, '\x06'));
    // A second hold follows the second answer; nothing came in it.
    rig.Advance(500);
    EXPECT_EQ(rig.replies, std::string(5, '\x06'));
    const std::string third = Bytes("1400", "c");
    rig.Feed(third);
    EXPECT_EQ(rig.replies, std::string(6, '\x06'));
    rig.Feed(EOT);  // in the hold: the transmission ends at once
    EXPECT_EQ(rig.replies, std::string(7, '\x06'));
    ASSERT_EQ(Parsed().size(), 1u);
    const auto& rows = Parsed()[0].rows;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].code + " " + rows[2].file, "0400 c3130_0400_0001.dat");
    EXPECT_EQ(rows[3].code + " " + rows[3].file, "0400 c3130_0400_0002.dat");
    EXPECT_EQ(rows[4].code + " " + rows[4].file, "0400 c3130_0400_0003.dat");
    EXPECT_EQ(rig.File("c3130_0400_0001.dat"), first);
    EXPECT_EQ(rig.File("c3130_0400_0002.dat"), "\x10\x11\x12");
    EXPECT_EQ(rig.File("c3130_0400_0003.dat"), third);
}

TEST(SpiroLink, HeaderRulesAndRestarts)
{
    {
        // Nothing above 0300 in the list: every block stays text.
        Spiro rig;
        rig.Feed(ENQ + Header("01000200") + Text("0100", "a") + Text("0200", "b") + Text("0500", "c") + EOT);
        ASSERT_EQ(Parsed().size(), 1u);
        EXPECT_EQ(Parsed()[0].rows.size(), 4u);
        EXPECT_EQ(rig.replies, std::string(6, '\x06'));
    }
    {
        // The first entry above 0300: the four characters in front of the list name the last text block.
        Spiro rig;
        rig.Feed(ENQ + Header("0400") + Text("PREV", "x"));
        rig.ByteBlock(Bytes("0400", "y"));
        rig.Feed(EOT);
        ASSERT_EQ(Parsed().size(), 1u);
        EXPECT_EQ(Parsed()[0].rows.back().file, "c3130_0400_0001.dat");
    }
    {
        // A bad header is logged and drops the transmission; the link goes on.
        Spiro rig;
        rig.Feed(ENQ + Header("0100", "0001"));
        EXPECT_NE(rig.pane[rig.pane.size() - 2].find("通信データ異常です(H-0000)。一旦終了します。制御コード=48"),
                  std::string::npos);
        rig.Feed(EOT);
        ASSERT_EQ(Parsed().size(), 1u);
        EXPECT_TRUE(Parsed()[0].rows.empty());
        EXPECT_EQ(rig.File("c3130_9999.txt"), "\r\n");
        // A second ENQ mid-way starts over.
        rig.Feed(ENQ + Header("0100") + ENQ + Header("0100") + Text("0100", "z") + EOT);
        ASSERT_EQ(Parsed().size(), 2u);
        EXPECT_EQ(Parsed()[1].rows.size(), 2u);
    }
}

TEST(SpiroLink, UnfinishedTextBlockIsLoggedAndNotAnswered)
{
    Spiro rig;
    rig.Feed(ENQ + Header("0100"));
    rig.replies.clear();
    rig.Feed("\x02TX3900100half");
    EXPECT_EQ(rig.replies, "");
    EXPECT_NE(rig.pane.back().find("受信データ途中受診(Write) -- 3130 -ASC-0100 : "), std::string::npos);
    rig.Feed("\x03");
    EXPECT_EQ(rig.replies, ACK);
}

TEST(SpiroLink, ATransmissionThatStopsOrStartsAgainIsKeptRaw)
{
    const auto keptRaw = [](const Spiro& rig, const std::string& part) {
        for (const auto& month : Files(rig.base() / "Slog"))
            for (const auto& f : Files(month))
                if (ReadText(f).find(part) != std::string::npos) return true;
        return false;
    };
    {
        // Blocks, then nothing: after the receive time-out what came is kept and the link starts clean.
        Spiro rig;
        rig.Feed(ENQ + Header("0100") + Text("0100", "half of it"));
        EXPECT_GE(rig.wakeAt, 0);
        rig.Advance(29999);
        EXPECT_TRUE(Parsed().empty());
        rig.Advance(1);
        EXPECT_TRUE(keptRaw(rig, "half of it"));
        EXPECT_TRUE(Parsed().empty());
        EXPECT_EQ(rig.wakeAt, -1);
        rig.Feed(ENQ + Header("0100") + Text("0100", "z") + EOT);
        ASSERT_EQ(Parsed().size(), 1u);
        EXPECT_EQ(Parsed()[0].rows.size(), 2u);
    }
    {
        // An ENQ in the middle begins anew; the blocks before it are kept raw.
        Spiro rig;
        rig.Feed(ENQ + Header("0100") + Text("0100", "first try") + ENQ);
        EXPECT_TRUE(keptRaw(rig, "first try"));
    }
}

TEST(SpiroLink, BlocksEndedWithoutCheckCharacterKeepTheNextArrivalWhole)
{
    // Every block ends its arrival with ETX alone; the byte block starts with a byte that begins
    // nothing. It keeps that byte, and its number comes from its own bytes 7-10.
    const std::string noCheck = "\x01HD3900000" + std::string(13, '-') + "PREV" + "01000400" + "    \x03";
    // Its second byte may be any byte of binary data, those that start a block or a transmission
    // elsewhere among them.
    for (const char second : {'\x00', '\x01', '\x02', '\x04', '\x05'}) {
        const std::string block = std::string("\x1b") + second + std::string("\xff\x10\x01\x7f", 4) + "0400" +
                                  std::string("\x00\x01", 2);
        Spiro rig;
        rig.Feed(ENQ);
        rig.Feed(noCheck);
        rig.Feed("\x02TX3900100FVC,3.2\x03");
        rig.ByteBlock(block);
        rig.Feed(EOT);
        EXPECT_EQ(rig.replies, std::string(5, '\x06')) << int(second);
        ASSERT_EQ(Parsed().size(), 1u) << int(second);
        ASSERT_EQ(Parsed()[0].rows.size(), 3u) << int(second);
        EXPECT_EQ(Parsed()[0].rows[1].text, "\x02TX3900100FVC,3.2\x03");
        EXPECT_EQ(Parsed()[0].rows[2].file, "c3130_0400_0001.dat") << int(second);
        EXPECT_EQ(rig.File("c3130_0400_0001.dat"), block) << int(second);
    }
}

TEST(SpiroLink, EotEndsTheTransmissionInEitherPhase)
{
    {
        // Text phase: an EOT inside an unfinished block ends the transmission; the cut block is kept
        // raw and the complete blocks are parsed.
        Spiro rig;
        rig.Feed(ENQ + Header("0100") + Text("0100", "whole"));
        rig.Feed("\x02TX3900200cut short");
        rig.Feed(EOT);
        ASSERT_EQ(Parsed().size(), 1u);
        EXPECT_EQ(Parsed()[0].rows.size(), 2u);
        EXPECT_EQ(rig.replies, std::string(4, '\x06'));
        EXPECT_EQ(rig.wakeAt, -1);
        // The next transmission starts clean.
        rig.Feed(ENQ + Header("0100") + Text("0100", "next") + EOT);
        ASSERT_EQ(Parsed().size(), 2u);
        EXPECT_EQ(Parsed()[1].rows[1].text, "\x02TX3900100next\x03" "k");
    }
    {
        // Byte phase: an EOT that comes before the last byte block was answered ends it and the
        // transmission at once.
        Spiro rig;
        rig.Feed(ENQ + Header("01000400") + Text("0100", "x"));
        const std::string block = Bytes("0400", "yz");
        rig.Feed(block);
        rig.Feed(EOT);
        ASSERT_EQ(Parsed().size(), 1u);
        ASSERT_EQ(Parsed()[0].rows.size(), 3u);
        EXPECT_EQ(rig.File("c3130_0400_0001.dat"), block);
        EXPECT_EQ(rig.replies, std::string(5, '\x06'));
    }
    {
        // An ENQ inside an unfinished block starts the transmission over.
        Spiro rig;
        rig.Feed(ENQ + Header("0100") + "\x02TX3900100cut" + ENQ + Header("0100") + Text("0100", "again") + EOT);
        ASSERT_EQ(Parsed().size(), 1u);
        ASSERT_EQ(Parsed()[0].rows.size(), 2u);
        EXPECT_EQ(Parsed()[0].rows[1].text, "\x02TX3900100again\x03" "k");
    }
}

TEST(SpiroLink, ATextBlockThatIsNotShiftJisGoesToTheParserAsItCameNeverWithAGuess)
{
    // 81 20: a lead byte without its second.
    const std::string bad = Text("0200", "FEV1,2.\x81\x20" "9");
    const std::string& block = bad;  // with its check character
    Spiro rig;
    rig.Feed(ENQ + Header("01000200") + Text("0100", "FVC,3.2\r\n") + bad);
    rig.Feed(EOT);
    ASSERT_EQ(Parsed().size(), 1u);
    const auto& in = Parsed()[0];
    ASSERT_EQ(in.rows.size(), 3u);
    EXPECT_EQ(in.rows[1].text, "\x02TX3900100FVC,3.2\r\n\x03" "k");
    EXPECT_EQ(in.rows[2].code + " " + in.rows[2].file + " " + in.rows[2].text, "0200 c3130_0200.txt ");
    ASSERT_EQ(in.undecoded.size(), 1u);
    EXPECT_EQ(in.undecoded[0].bytes, block);
    // The control file lists the block as it came.
    EXPECT_NE(rig.File("c3130_9999.txt").find("0200,c3130_0200.txt," + block + "\r\n"), std::string::npos);
}

// Each block is its file as soon as it is complete, with its check character, in the folder the ENQ
// made anew: a transmission cut off in the middle leaves on disk what came of it.
TEST(SpiroLink, EveryBlockIsOnDiskOnceCompleteWithItsCheckCharacter)
{
    Spiro rig;
    ASSERT_TRUE(std::filesystem::create_directories(rig.base() / "c3130_1"));
    ASSERT_TRUE(qz::WriteFileAtomic(rig.base() / "c3130_1" / "c3130_0200.txt", "an earlier transmission's\r\n"));
    rig.Feed(ENQ);
    EXPECT_TRUE(Files(rig.base() / "c3130_1").empty());
    rig.Feed(Header("01000200") + Text("0100", "FVC,3.2\r\n"));
    EXPECT_EQ(rig.File("c3130_0000.txt"), Header("01000200") + "\r\n");
    EXPECT_EQ(rig.File("c3130_0100.txt"), Text("0100", "FVC,3.2\r\n") + "\r\n");
    // The check character of a block cut off from it by the network comes alone, after the ACK.
    const std::string second = Text("0200", "FEV1,2.9");
    rig.Feed(second.substr(0, second.size() - 1));
    EXPECT_EQ(rig.File("c3130_0200.txt"), second.substr(0, second.size() - 1) + "\r\n");
    rig.Feed(second.substr(second.size() - 1));
    EXPECT_EQ(rig.File("c3130_0200.txt"), second + "\r\n");
    EXPECT_TRUE(Parsed().empty());
    EXPECT_EQ(rig.replies, std::string(4, '\x06'));
    rig.Feed(EOT);
    ASSERT_EQ(Parsed().size(), 1u);
    EXPECT_EQ(Parsed()[0].rows[2].text, second);
    EXPECT_NE(rig.File("c3130_9999.txt").find("0200,c3130_0200.txt," + second + "\r\n"), std::string::npos);
}
