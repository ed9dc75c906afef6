// Records continued over ETB frames: joined again when the next frame came, and when it never came
// (an EOT or the reception's end followed) kept raw with a log line, nothing of the cut record
// handed over and nothing of it joined to the next message.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qz::parsers::test {
namespace {

// A whole frame and one cut at ETB, as the receivers keep them.
std::string Whole(int n, const std::string& record) { return "\x02" + std::to_string(n % 8) + record + "\r\x03" "A5\r"; }
std::string Cut(int n, const std::string& part) { return "\x02" + std::to_string(n % 8) + part + "\x17" "A5\r"; }

struct Row {
    const char* code;
    const char* what;
    std::vector<std::string> input; // block files 0.. (when `blocks`) or received records
    bool blocks;
    std::vector<std::string> handedOver; // "patient:value" of every result line, in order
    bool cut;                            // a record whose continuation never came was told
    const char* folder = "";             // block folder when not the code's own
};

const std::string kChmOrder = "O|1|12^1" + std::string(20, '|') + "20261215102030";

const Row kRows[] = {
    {"1370", "the rest came in the next frame", {"\x05", "H|\\^&|||CHM-4100", "P|1|||123^", kChmOrder, "\x02" "5R|1|^^^CRP|1.\x17" "AB", "\x02" "65|mg/dL||N\r\x03" "CD", "\x04"}, true, {"123:1.5"}, false},
    {"1370", "an EOT came instead of the rest", {"\x05", "H|\\^&|||CHM-4100", "P|1|||123^", kChmOrder, "R|1|^^^CRP|0.5|mg/dL||N", "\x02" "6R|2|^^^CRP|1.\x17" "AB", "\x04"}, true, {"123:0.5"}, true},
    {"2320", "the reception ended before the rest", {"\x05", "H|\\^&", "P|1||12", "O|1||x^0042||||20240531091500", "R|1|^^^TnT|5|ng/L||L", "C3\x02" "4R|2|^^^TnI|12\x17", "\x04"}, true, {"12:5"}, true},
    {"1540", "an EOT came instead of the next frame", {"H|\\^&||||||||||||20240531090500", "P|1|00123^", "R|1|^^^^HbA1c%|5.5|%||N||||||20240601101010", "\x02" "4R|2|^^^^HbA1c|6", "\x04"}, true, {"00123:5.5"}, true, "c1540_1"},
    {"0320", "an EOT came instead of the rest", {"\x05", "H|\\^&||PSWD|BAYER", "P|1|12|20261215101500|000045", "\x02" "4R|2|x|PRO|x|3\x17" "A1", "\x04"}, true, {}, true},
    {"2730", "the rest holds no field", {"\x05", Whole(1, "H|\\^&"), Whole(2, "O|1|111|1"), Cut(3, "R|1|^^^Osm|285|mOsm/kg||N|||||2024030"), Whole(4, "5101530"), Whole(5, "O|2|222|2"), Whole(6, "R|1|^^^Osm|290|mOsm/kg||N|||||20240305102000"), "\x04"}, false, {"111:285", "222:290"}, false},
    {"2730", "the message ended before the rest and another followed", {"\x05", Whole(1, "H|\\^&"), Whole(2, "O|1|111|1"), Cut(3, "R|1|^^^Osm|285|mOsm/kg||N|||||2024030"), "\x04", "\x05", Whole(1, "H|\\^&"), Whole(2, "O|1|222|2"), Whole(3, "R|1|^^^Osm|290|mOsm/kg||N|||||20240305102000"), "\x04"}, false, {"222:290"}, true},
};

TEST(CutRecords, JoinedWhenTheRestCameKeptRawWhenItNeverDid)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        Harness h(row.code);
        if (row.blocks)
            h.RunBlocks(row.input, static_cast<int>(row.input.size()) - 1, row.folder);
        else
            h.Run(row.input);
        std::vector<std::string> lines;
        for (const std::string& line : h.AllLines()) {
            const std::vector<std::string> f = Split(line, ',');
            lines.push_back(f.size() > 13 ? f[3] + ":" + f[13] : line);
        }
        EXPECT_EQ(lines, row.handedOver);
        const bool told = std::any_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
            return l.find("レコードの続きが届かないため受信データを保存しました: ") != std::string::npos;
        });
        EXPECT_EQ(told, row.cut);
    }
}

} // namespace
} // namespace qz::parsers::test
