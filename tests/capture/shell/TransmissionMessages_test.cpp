// An E1381 transmission as the serial receivers take it, from the port through the code's parser to
// the handed-over files: several messages between one ENQ and its EOT, and a transmission that the
// instrument begins again with a new ENQ after frames that were answered.
#include "base/foundation/Text.h"
#include "tests/capture/shell/ReceiveSeam.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::shell {
namespace {

using seam::Chunk;
using seam::WithChecksum;

// "patient:sample:date:time:value" of each result line handed over; the date and the patient of a
// file are those of its first line, as the import files it.
std::vector<std::string> Summaries(const std::vector<std::string>& files)
{
    std::vector<std::string> out;
    for (const std::string& text : files) {
        std::vector<std::string> head;
        for (const std::string& line : qz::Split(text, '\n')) {
            const std::string l = line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1);
            if (l.empty() || l.rfind("ERROR:", 0) == 0) continue;
            const std::vector<std::string> f = qz::Split(l, ',');
            if (head.empty()) head = f;
            if (f.size() < 14 || head.size() < 14) {
                out.push_back("?" + l);
                continue;
            }
            out.push_back(head[3] + ":" + f[6] + ":" + head[0] + ":" + f[1] + ":" + f[13]);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The frames of `records`, numbered on from `n`, one every second from `t` on.
void Frames(std::vector<Chunk>& wire, const std::vector<std::string>& records, std::int64_t& t, int& n)
{
    for (const std::string& r : records) {
        wire.push_back({t += 1000, WithChecksum("\x02" + std::to_string(n) + r + "\r\x03")});
        n = (n + 1) % 8;
    }
}

struct TwoPatients {
    const char* code;
    const char* delimiter;  // the slot's Delimiter
    std::vector<std::string> first, second;  // each a whole message, header to terminator
    std::vector<std::string> wanted;
};

// Each message of the transmission is read as if it had come alone, under its own patient and date.
TEST(OneTransmission, EachOfItsMessagesGoesOverUnderItsOwnPatientAndDate)
{
    const TwoPatients cases[] = {
        // The ENQ-started receiver of the Banalyst family, whose parser reads a whole transmission only.
        {"1220", "0",
         {"H|\\^&", "P|1", "O|1|0012^34|15", "R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|>|||||202612161020", "L|1"},
         {"H|\\^&", "P|1", "O|1|0056^78|16", "R|1|^^^CRP|1.20|mg/dL|^^^0.0^0.3|>|||||202612171020", "L|1"},
         {"1234:000015:20261216:102000:5.60", "5678:000016:20261217:102000:1.20"}},
        {"0860", "0",
         {"H|\\^&|||OPTI^CCA-1", "P|1||000456", "R|1|^^^pH^^^|7.401||7.350 to 7.450|H||||||20261216093000", "L|1"},
         {"H|\\^&|||OPTI^CCA-1", "P|1||000789", "R|1|^^^pH^^^|7.201||7.350 to 7.450|L||||||20261217093000", "L|1"},
         {"456:000000:20261216:093000:7.401", "789:000000:20261217:093000:7.201"}},
        // Receivers that store the transmission at its end (its quiet line, the answer after the
        // storing): a later message without its patient record takes no patient from the one before.
        {"2500", "0",
         {"H|\\^&", "P|1||111", "R|1|^^^pH|7.1|||N||||||20261216093000", "L|1"},
         {"H|\\^&", "R|1|^^^pH|7.77|||N||||||20261217093000", "L|1"},
         {"111:000000:20261216:093000:7.1", ":000000:20261217:093000:7.77"}},
        {"2030", "0",
         {"H|\\^&", "P|1|111", "O|1|x||||||||||||||||||||20240531091500", "R|1|CKMB|5.0|ng/mL", "L|1"},
         {"H|\\^&", "O|1|y||||||||||||||||||||20240601101500", "R|1|MYO|77.7|ng/mL", "L|1"},
         {"0:000000:20240601:101500:77.7", "111:000000:20240531:091500:5.0"}},
        // The generic E1381 receiver, its frames read at CR LF.
        {"2880", "2",
         {"H|\\^&", "P|1||111", "O|1|41", "R|1|!!!WBC|6.3||||||||||20261216093045", "L|1"},
         {"H|\\^&", "P|1||222", "O|1|42", "R|1|!!!WBC|7.7||||||||||20261217093045", "L|1"},
         {"111:000041:20261216:093045:6.3", "222:000042:20261217:093045:7.7"}},
        // The window receivers: one opened by its ENQ, one by its first record.
        {"0700", "0",
         {"H|\\^&|||SD-9810", "O|1|000123|42", "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612161020", "L|1"},
         {"H|\\^&|||SD-9810", "O|1|000456|43", "R|1|^^^GLU^Stat2|120|mg/dL|^^70^110|H|||||202612171020", "L|1"},
         {"123:000042:20261216:102000:98", "456:000043:20261217:102000:120"}},
        {"1190", "0",
         {"H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97", "P|1|||0012-34|^Jim",
          "O|1||^^  000042^B|^^^^WBC|||||||N||||||||||||||F", "R|1|^^^^WBC^1|6.50|10*3/uL||N||||||20261216103000",
          "L|1|N"},
         {"H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97", "P|1|||0056-78|^Ann",
          "O|1||^^  000043^B|^^^^WBC|||||||N||||||||||||||F", "R|1|^^^^WBC^1|7.50|10*3/uL||N||||||20261217103000",
          "L|1|N"},
         {"1234:000000:20261216:103000:6.50", "5678:000000:20261217:103000:7.50"}},
    };
    for (const TwoPatients& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<Chunk> wire{{100, "\x05"}};
        std::int64_t t = 1100;
        int n = 1;
        Frames(wire, c.first, t, n);
        Frames(wire, c.second, t, n);  // the frame numbers go on: one transmission
        wire.push_back({t + 1000, "\x04"});
        std::string pane;
        std::vector<std::string> files;
        seam::RunReceiveAndParse(c.code, c.delimiter, wire, pane, "0", nullptr, -1, {}, -1, "0", nullptr, &files);
        EXPECT_EQ(Summaries(files), c.wanted) << pane;
        EXPECT_EQ(files.size(), 2u) << "a file for each message";
        EXPECT_EQ(pane.find("EOTの前に次のデータ"), std::string::npos) << pane;
    }
}

// The blood gas converter is never answered and ends each message by a quiet line: with no answer
// to miss it never sends a message again for one, so the same message arriving again is another
// arrival and goes over, as a measurement a minute later does; a lost port in the quiet time ends
// the message as the quiet time would.
TEST(OneTransmission, AMessageAgainIsAnotherArrivalAsALookAlikeAMinuteLaterIs)
{
    const auto message = [](const std::string& when) {
        return std::vector<std::string>{"H|\\^&", "P|1||111", "R|1|^^^pH|7.1|||N||||||" + when, "L|1"};
    };
    std::vector<Chunk> wire;
    std::int64_t t = 100;
    for (const char* when : {"20261216093000", "20261216093100", "20261216093100"}) {
        wire.push_back({t, "\x05"});
        int n = 1;
        Frames(wire, message(when), t, n);
        wire.push_back({t += 1000, "\x04"});
        t += 10000;  // past the quiet time
    }
    std::string pane;
    std::vector<std::string> files;
    seam::RunReceiveAndParse("2500", "0", wire, pane, "0", nullptr, -1, {}, -1, "0", nullptr, &files, true);
    EXPECT_EQ(Summaries(files),
              (std::vector<std::string>{"111:000000:20261216:093000:7.1", "111:000000:20261216:093100:7.1",
                                        "111:000000:20261216:093100:7.1"}))
        << pane;

    std::vector<Chunk> cut{{100, "\x05"}};
    t = 1100;
    int n = 1;
    Frames(cut, message("20261216093000"), t, n);
    files.clear();
    pane.clear();
    seam::RunReceiveAndParse("2500", "0", cut, pane, "0", nullptr, -1, {}, t + 1000, "0", nullptr, &files, true);
    EXPECT_EQ(Summaries(files), std::vector<std::string>{"111:000000:20261216:093000:7.1"}) << pane;
}

} // namespace
} // namespace qz::shell
