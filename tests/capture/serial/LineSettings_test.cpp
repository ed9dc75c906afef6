/*
 * Table tests for the text side of the serial settings: line-setting strings, delimiter names and
 * flow letters. The functions under test take text or plain values, so no port, clock or host is
 * set up. Each table row stands alone and streams its input text into the failure message, which
 * is how a failing row is found.
 */
#include "capture/serial/Delimiter.h"
#include "serial/LineSettings.h"

#include <gtest/gtest.h>

namespace qz::serial {
namespace {

TEST(LineText, ParsesCommaAndKeywordFormsAndRejectsNonsense)
{
    // Short rates expand ("96" gives 9600, "19" gives 19200). An empty field after the rate takes
    // its default, but an empty rate is refused. Stop bits default to 1, except at 110 baud, where
    // "110,N,7" gives 2 and an explicit 1 is kept. Some trailing flow options are accepted without
    // showing in the formatted text.
    struct Case {
        const char* text;
        bool ok;
        const char* formatted;
    } cases[] = {
        {"9600,n,8,1", true, "baud=9600 parity=N data=8 stop=1"},
        {"2400,E,7,2", true, "baud=2400 parity=E data=7 stop=2"},
        {" 19200 , m , 8 , 1 ", true, "baud=19200 parity=M data=8 stop=1"},
        {"4800,S,5,1.5", true, "baud=4800 parity=S data=5 stop=1.5"},
        {"baud=1200 parity=O data=7 stop=2", true, "baud=1200 parity=O data=7 stop=2"},
        {"115200", true, "baud=115200 parity=N data=8 stop=1"},
        {"96,e,7", true, "baud=9600 parity=E data=7 stop=1"},
        {"COM3:9600,N,8,1", true, "baud=9600 parity=N data=8 stop=1"},
        {"com12: baud=19 parity=e data=7 stop=1.5", true, "baud=19200 parity=E data=7 stop=1.5"},
        {"9600,,7,2", true, "baud=9600 parity=N data=7 stop=2"},
        {"9600,N,8,1,x", true, "baud=9600 parity=N data=8 stop=1"},
        {"9600,N,8,1,P", true, "baud=9600 parity=N data=8 stop=1"},
        {"baud=9600 xon=on odsr=off octs=on dtr=hs rts=tg idsr=off to=on", true,
         "baud=9600 parity=N data=8 stop=1"},
        {"110,N,7", true, "baud=110 parity=N data=7 stop=2"},
        {"110,N,7,1", true, "baud=110 parity=N data=7 stop=1"},
        {"9600,N,8,1,r", false, ""},
        {"9600,N,8,1,x,x", false, ""},
        {"9600,None,8,1", false, ""},
        {"baud=9600,parity=N", false, ""},
        {"baud=9600 rts=tx", false, ""},
        {"baud=9600 speed=fast", false, ""},
        {"baud=9600 parity", false, ""},
        {",N,8,1", false, ""},
        {"COM3:", false, ""},
        {"0,N,8,1", false, ""},
        {"9600,Q,8,1", false, ""},
        {"9600,N,9,1", false, ""},
        {"9600,N,8,3", false, ""},
        {"fast", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const auto s = ParseLineText(c.text);
        ASSERT_EQ(s.has_value(), c.ok) << c.text;
        // Rejected rows hold no value to dereference, so their empty formatted text is never
        // compared.
        if (s) {
            EXPECT_EQ(FormatSetting(*s), c.formatted) << c.text;
        }
    }
}

TEST(LineText, LinuxRefusesWhatItCannotRun)
{
    // Every string here must parse, since the optional is dereferenced unchecked. The parser
    // therefore accepts more than Linux runs: 1.5 stop bits, 4 data bits and the rate 9601 pass it
    // and are refused only here.
    EXPECT_TRUE(LinuxCanRun(*ParseLineText("9600,N,8,1")));
    EXPECT_FALSE(LinuxCanRun(*ParseLineText("9600,N,8,1.5")));
    EXPECT_FALSE(LinuxCanRun(*ParseLineText("9600,N,4,1")));
    EXPECT_FALSE(LinuxCanRun(*ParseLineText("9601,N,8,1")));
}

TEST(DelimiterName, NormalisesWidthCaseAndBlanksAndFallsBackToCr)
{
    // Only blanks at the ends, normal or full-width, are stripped. A tab or an inner blank makes
    // the name unknown, and unknown names become CR.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ETX", "ETX"},      {" etx ", "ETX"}, {"ＣＲＬＦ", "CRLF"}, {"　ｅｔｘ　", "ETX"},
        {"gs", "GS"},        {"lfcr", "LFCR"}, {"STX", "CR"},         {"", "CR"},
        {"CR LF", "CR"},     {"\tETX", "CR"}, {"ETX\t", "CR"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseDelimiter(c.in), c.out) << c.in;
}

TEST(FlowLetters, FirstLetterChoosesAndUnknownSwitchesLinesOff)
{
    EXPECT_EQ(FlowFromLetter("rts"), Flow::RtsCts);
    EXPECT_EQ(FlowFromLetter("x"), Flow::XonXoff);
    EXPECT_EQ(FlowFromLetter("D"), Flow::DtrDsr);
    EXPECT_EQ(FlowFromLetter("N"), Flow::None);
    EXPECT_EQ(FlowFromLetter(""), Flow::LinesOff);
    EXPECT_EQ(FlowFromLetter("Q"), Flow::LinesOff);
    // LinesOff and None share the letter N, so a round trip through the letter turns LinesOff into
    // None.
    EXPECT_EQ(FlowLetters(Flow::LinesOff), "N");
    EXPECT_EQ(FlowLetters(Flow::XonXoff), "X");
}

} // namespace
} // namespace qz::serial
