// Every code's link and the parser the program runs for it, together: a message as the instrument
// sends it goes through the link, and the parser must find its results in what the link left
// (records, block files and their numbering, line ends, framing characters).
#include <gtest/gtest.h>

#include "tests/capture3/link/LinkSeams.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

// Feeds the arrivals to the code's link with the program's parser and looks for the wanted lines
// in what was handed over.
void ExpectHandedOver(const Seam& s, const std::vector<std::string>& arrivals, const char* how)
{
    LinkRig rig(s.code, nullptr);
    rig.link = MakeLink(LinkEnv{rig.ctx, &ProgramParser});
    ASSERT_TRUE(rig.link) << s.code;
    if (s.code == "2360") {
        ASSERT_TRUE(qz::WriteFileAtomic(rig.base() / "QZ_KENSAKOMOKU.DAT", qz::ToCp932("2360,3,ALT(GPT),2360030\r\n")));
    }
    for (const std::string& a : arrivals) rig.Feed(a);
    if (s.quietMs) rig.Advance(s.quietMs);
    std::string handedOver;
    for (const auto& f : Files(rig.ctx.jyusinDataPath)) handedOver += ReadText(f);
    for (const std::string& w : s.wanted)
        EXPECT_NE(handedOver.find(w), std::string::npos) << s.code << " " << how << ": " << w << "\n" << handedOver;
}

} // namespace

TEST(LinkAndParser, EveryCodesParserFindsItsResultsInWhatItsLinkLeft)
{
    for (const Seam& s : Seams()) {
        // The instrument's bytes (CP932); cut byte by byte, a two-byte character is split too.
        std::vector<std::string> sent;
        for (const std::string& a : s.arrivals) sent.push_back(qz::ToCp932(a));
        std::string all;
        for (const std::string& a : sent) all += a;
        std::vector<std::string> bytes;
        for (char c : all) bytes.emplace_back(1, c);
        ExpectHandedOver(s, sent, "as sent");
        ExpectHandedOver(s, {all}, "in one arrival");
        ExpectHandedOver(s, bytes, "byte by byte");
    }
}
