#include "capture3/parsers/Capture3Parsers.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace {

using qz::capture3::LT130_TCPEdit;
using qz::parsers::test::Harness;

// An LT-130 block: q (date/time), u (patient), s (sample), K (value and mark) lines.
std::string Lt130(const std::string& sep, const std::string& k = "K  1.25 H", const std::string& s = "s 12",
                  const std::string& u = "u 00123")
{
    std::string t = "p RESULT" + sep + "q 26/12/16 09h30m05n" + sep;
    if (!u.empty()) t += u + sep;
    if (!s.empty()) t += s + sep;
    if (!k.empty()) t += k + sep;
    return t;
}

TEST(LT130_TCPEdit, ResultLineFromTheLineKinds)
{
    struct Case {
        std::string text;
        const char* line;
    };
    const Case cases[] = {
        {Lt130("\r"), "20261216,093005,E1,123,1101,Analyser,000012,1100010,CRP,H,,,,1.25,mg/dL,HVM,,,"},
        // CR LF reads like CR.
        {Lt130("\r\n"), "20261216,093005,E1,123,1101,Analyser,000012,1100010,CRP,H,,,,1.25,mg/dL,HVM,,,"},
        // The second K line counts; a mark other than H/L is a comment; "h" is upper-cased.
        {Lt130("\r", "K  0.50 l\rK <0.05 *"), "20261216,093005,E1,123,1101,Analyser,000012,1100010,CRP,,,,,＜0.05,mg/dL,HVM,,,*"},
        {Lt130("\r", "K  2.00 h", "s A12"), "20261216,093005,E1,123,1101,Analyser,A12,1100010,CRP,H,,,,2.00,mg/dL,HVM,,,"},
        // A measured zero stays.
        {Lt130("\r", "K 0"), "20261216,093005,E1,123,1101,Analyser,000012,1100010,CRP,,,,,0,mg/dL,HVM,,,"},
        {"", "ERROR:受信データなし。,1101,Analyser"},
        {"p result\rK 1.0", "ERROR:検査機器が違います,1101,Analyser"},
    };
    for (const Case& c : cases) {
        Harness h("1101");
        h.ctx.entryKey = "E1";
        qz::parsers::ParseReport r = h.Run(LT130_TCPEdit, {c.text});
        ASSERT_EQ(r.handedOver.size(), 1u) << c.text;
        EXPECT_EQ(h.Lines(), std::vector<std::string>{c.line}) << c.text;
    }
}

TEST(LT130_TCPEdit, AResultMessageWithoutItsValueLineGivesACrpLineWithAnEmptyValue)
{
    Harness h("1101");
    h.ctx.entryKey = "E1";
    const qz::parsers::ParseReport r = h.Run(LT130_TCPEdit, {Lt130("\r", "")});
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_FALSE(r.errorLine);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"20261216,093005,E1,123,1101,Analyser,000012,1100010,CRP,,,,,,mg/dL,HVM,,,"});
}

TEST(LT130_TCPEdit, NothingCarriedOverAndCommandLinePatient)
{
    Harness h("1101");
    h.Run(LT130_TCPEdit, {Lt130("\r")});
    // A second chunk without date, sample or patient takes none of the first one's.
    h.Run(LT130_TCPEdit, {"p RESULT\rK 3.1"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{",,,0,1101,Analyser,,1100010,CRP,,,,,3.1,mg/dL,HVM,,,"});
    // ID entry mode 2: the command-line patient replaces only an ID that a "u" line gave.
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P9";
    h.Run(LT130_TCPEdit, {"p RESULT\rK 3.1"});
    EXPECT_EQ(h.Fields(0)[3], "0");
    h.Run(LT130_TCPEdit, {"p RESULT\ru 00123\rK 3.1"});
    EXPECT_EQ(h.Fields(0)[3], "P9");
    EXPECT_EQ(qz::capture3::FindNetParser("1101")->routine, &LT130_TCPEdit);
    EXPECT_EQ(qz::capture3::FindNetParser("1740"), nullptr);
}

} // namespace
