// A refused record takes what hangs on it on Ostrel's serial ASTM receivers: a message of two
// orders whose second order holds bytes that are not Shift_JIS (81 20), through the receiver, its
// parser and the hand-over. The first order's results go over under their own patient, nothing of
// the second goes over (its result is kept raw with it), and the refusal hands over an error file.
#include "tests/capture/shell/ReceiveSeam.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::shell {
namespace {

using seam::Chunk;

const std::string kBad = "\x81\x20";

// One ASTM E1381 exchange from `at` on: ENQ, a frame per record a second apart, EOT.
std::vector<Chunk> Astm(const std::vector<std::string>& records, std::int64_t at)
{
    std::vector<Chunk> out{{at, "\x05"}};
    int n = 1;
    for (const std::string& r : records) {
        out.push_back({at += 1000, seam::WithChecksum("\x02" + std::to_string(n) + r + "\r\x03")});
        n = (n + 1) % 8;
    }
    out.push_back({at + 1000, "\x04"});
    return out;
}

struct Row {
    const char* code;
    const char* kind;
    const char* delimiter;
    std::vector<Chunk> wire;
    std::vector<std::string> good; // texts of the first order's result line
    const char* refused;           // the second order's value: nowhere in a result file
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows{
        {"0700", "window receiver", "0",
         Astm({"H|\\^&|||SD-9810", "O|1|000111|42", "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612151020",
               "O|2|45" + kBad + "45|43", "R|1|^^^TP^Stat2|77.7|g/dL|^^6^8|N|||||202612151030", "L|1"}, 100),
         {"20261215,102000,,111,0700,", ",98,mg/dL,"}, "77.7"},
    };
    return rows;
}

TEST(SerialRefused, ARefusedOrderTakesItsResultsAndTheOrderBeforeGoesOver)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.kind);
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(row.code, row.delimiter, row.wire, pane, "0", &raw);
        seam::ExpectHandedOver(row.code, row.good, text, pane);
        EXPECT_EQ(text.find(row.refused), std::string::npos) << text;
        EXPECT_NE(text.find("ERROR:"), std::string::npos) << "no error file for the refused record\n" << text;
        EXPECT_TRUE(std::any_of(raw.begin(), raw.end(),
                                [&](const std::string& r) { return r.find(row.refused) != std::string::npos; }))
            << "the taken result was not kept raw\n" << pane;
    }
}

} // namespace
} // namespace qz::shell
