/*
 * Checks the conversion class, its variant-taking counterpart and the UTF-8 helpers against
 * literal bytes and text. A converter starts on route 0 and keeps the selected route from call to
 * call, so each test builds its own object and picks the route before converting. What must hold
 * on both routes runs in a loop over 0 and 1; the exact JIS bytes, the replacement of bad bytes
 * and the EUC round trip are checked on route 0.
 */
#include "charcode/ConversionRoutes.h"
#include "charcode/MorvikLib.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace morvik {
namespace {

// A literal reaches this through a char pointer and so ends at its first zero byte; samples that
// hold a zero are written as Bytes lists instead.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Keeps the messages in order instead of showing them, so a test can count them and compare their
// text.
struct RecordingSink : MessageSink {
    std::vector<std::string> shown;
    void ShowCritical(const std::string& t) override { shown.push_back(t); }
};

TEST(MorvikClass, RouteSelector)
{
    MorvikClass m;
    EXPECT_EQ(m.FuncRogic(), 0);
    m.FuncRogic(1);
    EXPECT_EQ(m.FuncRogic(), 1);
    m.FuncRogic(2);
    EXPECT_EQ(m.FuncRogic(), 0);
    // Route 1 is selected again because the 2 above left route 0; without this, a -1 that changed
    // nothing would still pass.
    m.FuncRogic(1);
    m.FuncRogic(-1);
    EXPECT_EQ(m.FuncRogic(), 0);
    m.FuncRogic(1);
    // A refused value must leave the route as it was: 1 before the throw and 1 after it.
    EXPECT_THROW(m.FuncRogic(40000), std::overflow_error);
    EXPECT_EQ(m.FuncRogic(), 1);
}

TEST(MorvikClass, ByteOrderMarks)
{
    MorvikClass m;
    const Bytes bom{0xEF, 0xBB, 0xBF};
    EXPECT_EQ(m.CutBOM(Bytes{0xEF, 0xBB}, bom), (Bytes{0xEF, 0xBB}));                         // shorter than mark
    EXPECT_EQ(m.CutBOM(Bytes{0x41, 0xEF, 0xBB, 0xBF}, bom), (Bytes{0x41, 0xEF, 0xBB, 0xBF}));  // mark further in
    // At most one mark goes: of the seven bytes the first three are cut, and the second mark stays
    // as content.
    EXPECT_EQ(m.CutBOM(Bytes{0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 0x41}, bom), (Bytes{0xEF, 0xBB, 0xBF, 0x41}));
    EXPECT_EQ(m.CutBOM(bom, bom), Bytes{});
    // AddBOM does not look for a mark that is already there, so three bytes become six.
    EXPECT_EQ(m.AddBOM(Bytes{0xEF, 0xBB, 0xBF}, bom), (Bytes{0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF}));

    // Units are read low byte first, so 0x42 0x30 gives U+3042 with or without the mark in front.
    EXPECT_EQ(m.UNICODE_To_VbUnicode(Bytes{0xFF, 0xFE, 0x42, 0x30}), u"\u3042");
    EXPECT_EQ(m.UNICODE_To_VbUnicode(Bytes{0x42, 0x30}), u"\u3042");
    EXPECT_EQ(m.UNICODE_To_VbUnicode(Bytes{0x42, 0x30, 0x41}), u"\u3042");  // odd byte left out
    EXPECT_EQ(m.VbUnicode_To_UNICODE(u"A", true), (Bytes{0xFF, 0xFE, 0x41, 0x00}));

    for (int route : {0, 1}) {
        m.FuncRogic(route);
        EXPECT_EQ(m.VbUnicode_To_UTF8(u"ABC"), B("ABC")) << route;
        // The literal is split because a hex escape takes in every hex digit after it; unsplit,
        // ABC would run into the last byte of the mark.
        EXPECT_EQ(m.VbUnicode_To_UTF8(u"ABC", true), B("\xEF\xBB\xBF" "ABC")) << route;
        EXPECT_EQ(m.VbUnicode_To_UTF8(u"", true), bom) << route;
        EXPECT_EQ(m.UTF8_To_VbUnicode(B("\xEF\xBB\xBF" "ABC")), u"ABC") << route;
        EXPECT_EQ(m.VbUnicode_To_SJIS(u""), Bytes{}) << route;
        EXPECT_EQ(m.SJIS_To_VbUnicode(Bytes{}), u"") << route;
    }
}

TEST(MorvikClass, LineEnds)
{
    MorvikClass m;
    EXPECT_EQ(m.CheckReturn(u"a\r\nb\nc"), u"\r\n");
    EXPECT_EQ(m.CheckReturn(u"abc"), u"\r\n");
    EXPECT_EQ(m.CheckReturn(u"a\rb\rc"), u"\r");
    EXPECT_EQ(m.CheckReturn(u"a\nb\rc"), u"\n");
    // Holds five line ends: CR LF counts as one but LF CR as two, so d and e stand two line ends
    // apart in each result.
    const Text mixed = u"a\rb\nc\r\nd\n\re";
    EXPECT_EQ(m.ChangeReturnToCrLf(mixed), u"a\r\nb\r\nc\r\nd\r\n\r\ne");
    EXPECT_EQ(m.ChangeReturnToLf(mixed), u"a\nb\nc\nd\n\ne");
    EXPECT_EQ(m.ChangeReturnToCr(mixed), u"a\rb\rc\rd\r\re");
}

// Text with NEC row 13 (①, Ⅰ), an NEC-selected IBM character (ⅰ), the full-width tilde of the
// Windows wave dash, half-width katakana and kanji.
const Text kSample = u"AB\u30101\uFF71\uFF72 \u65E5\u672C \u2460\u2160\uFF5E\u2170\r\n";

TEST(MorvikClass, RoundTripsThroughEveryCodeAndRoute)
{
    for (int route : {0, 1}) {
        MorvikClass m;
        m.FuncRogic(route);
        EXPECT_EQ(m.SJIS_To_VbUnicode(m.VbUnicode_To_SJIS(kSample)), kSample) << route;
        EXPECT_EQ(m.JIS_To_VbUnicode(m.VbUnicode_To_JIS(kSample)), kSample) << route;
        EXPECT_EQ(m.UTF7_To_VbUnicode(m.VbUnicode_To_UTF7(kSample)), kSample) << route;
        EXPECT_EQ(m.UTF8_To_VbUnicode(m.VbUnicode_To_UTF8(kSample)), kSample) << route;
        EXPECT_EQ(m.UNICODE_To_VbUnicode(m.VbUnicode_To_UNICODE(kSample, true)), kSample) << route;
        // Each encoding is recognised as what it is.
        EXPECT_EQ(m.GetCodeName(m.VbUnicode_To_SJIS(kSample)), "SJIS");
        EXPECT_EQ(m.GetCodeName(m.VbUnicode_To_JIS(kSample)), "JIS");
        EXPECT_EQ(m.GetCodeName(m.VbUnicode_To_UTF8(kSample)), "UTF8");
        // Encoded without a mark, so the code has to be recognised from the units themselves.
        EXPECT_EQ(m.GetCodeName(m.VbUnicode_To_UNICODE(kSample)), "UNICODE");
    }
    // A new object, thus on route 0: route 1 refuses EUC, which keeps this round trip out of the
    // loop.
    MorvikClass stream;
    EXPECT_EQ(stream.EUC_To_VbUnicode(stream.VbUnicode_To_EUC(kSample)), kSample);
    EXPECT_EQ(stream.GetCodeName(stream.VbUnicode_To_EUC(kSample)), "EUC");
    // IBM extension characters have no JIS row of their own; they travel as their NEC-selected twins.
    EXPECT_EQ(stream.JIS_To_VbUnicode(stream.VbUnicode_To_JIS(u"\u9AD9")), u"\u9AD9");
}

TEST(MorvikClass, JisBytesAreTheWindowsForm)
{
    MorvikClass m;
    EXPECT_EQ(m.VbUnicode_To_JIS(u"\uFF71"), B("\x1b(I1\x1b(B"));
    // U+65E5 is 0xC6 0xFC in EUC; with the high bits cleared that is 0x46 0x7C, the characters F|.
    // The escape back to ASCII has to come before the A.
    EXPECT_EQ(m.VbUnicode_To_JIS(u"\u65E5A"), B("\x1b$BF|\x1b(BA"));
    EXPECT_EQ(m.VbUnicode_To_JIS(u"\u2460"), B("\x1b$B-!\x1b(B"));
    EXPECT_EQ(m.VbUnicode_To_SJIS(u"\uFF5E"), B("\x81\x60"));
    // A character outside the basic plane has no form in either code: the substitute Shift_JIS
    // writes ("??"), as ASCII, between characters of other sets that keep their escapes.
    EXPECT_EQ(m.VbUnicode_To_SJIS(u"A\U0001F600"), B("A??"));
    // U+1F600 takes two UTF-16 units and each gives one question mark.
    EXPECT_EQ(m.VbUnicode_To_JIS(u"\u65E5\U0001F600\u65E5"), B("\x1b$BF|\x1b(B??\x1b$BF|\x1b(B"));
}

TEST(MorvikClass, ShiftJisHasTheSingleBytesOfWindowsCodePage932)
{
    // 0x80, 0xA0 and 0xFD-0xFF alone are U+0080 and U+F8F0-U+F8F3 on both routes, both ways; as
    // second bytes they stay inside their characters.
    const Bytes bytes = B("A\x80\xA0\xFD\xFE\xFF\x81\x80\x81\xA0");
    // Ten bytes make eight characters: six single bytes, then 0x81 0x80 as U+00F7 and 0x81 0xA0 as
    // U+25A1.
    const Text text = u"A\u0080\uF8F0\uF8F1\uF8F2\uF8F3\u00F7\u25A1";
    for (int route : {0, 1}) {
        MorvikClass m;
        m.FuncRogic(route);
        EXPECT_EQ(m.SJIS_To_VbUnicode(bytes), text) << route;
        EXPECT_EQ(m.VbUnicode_To_SJIS(text), bytes) << route;
    }
}

TEST(MorvikClass, InvalidBytesBecomeReplacementCharacters)
{
    MorvikClass m;
    // Only the lead byte is replaced. The 0x20 that cannot follow it is read again as a space, so
    // no valid text after the error is lost.
    EXPECT_EQ(m.SJIS_To_VbUnicode(B("A\x81\x20" "B")), u"A\uFFFD B");
    EXPECT_EQ(m.JIS_To_VbUnicode(B("A\x80" "B")), u"A\uFFFDB");
    // For an unknown escape only the ESC byte is replaced; the rest stays as plain ASCII.
    EXPECT_EQ(m.JIS_To_VbUnicode(B("A\x1b$ZB")), u"A\uFFFD$ZB");
    EXPECT_EQ(m.EUC_To_VbUnicode(B("A\xa1" "AB")), u"A\uFFFDAB");
    EXPECT_EQ(m.UTF8_To_VbUnicode(B("A\xff" "B")), u"A\uFFFDB");
    EXPECT_EQ(m.UTF7_To_VbUnicode(B("A\x80" "B")), u"A\uFFFDB");
    EXPECT_EQ(m.SJIS_To_VbUnicode(B("A\x81")), u"A\uFFFD");  // cut at the end
    // A character CP932 lacks goes out as "?".
    EXPECT_EQ(m.VbUnicode_To_SJIS(u"A\u00E9B"), B("A?B"));
}

TEST(MorvikClass, CodePageRouteHasNoEuc)
{
    RecordingSink sink;
    // The sink is declared before the converter that gets its address, so it is destroyed after
    // it.
    MorvikClass m(&sink);
    EXPECT_EQ(m.VbUnicode_To_EUC(u"\u65E5").size(), 2u);  // stream route converts
    EXPECT_TRUE(sink.shown.empty());
    m.FuncRogic(1);
    EXPECT_EQ(m.VbUnicode_To_EUC(u"\u65E5"), Bytes{});
    EXPECT_EQ(m.EUC_To_VbUnicode(B("\xc6\xfc")), u"");
    EXPECT_EQ(m.EUC_To_VbUnicode(Bytes{}), u"");
    // One message for each of the three refused calls, the one with empty input included.
    ASSERT_EQ(sink.shown.size(), 3u);
    EXPECT_EQ(sink.shown[0], "EUCはサポートされていません");
}

TEST(MorvikClassV, SameMembersOnVariants)
{
    MorvikClassV v;
    EXPECT_EQ(v.GetCodeName(Variant{B("\xe6\x97\xa5\xe6\x9c\xac")}), "UTF8");
    // A default-made Variant counts as empty input: detection answers SJIS here, and decoding
    // below gives empty text.
    EXPECT_EQ(v.GetCodeName(Variant{}), "SJIS");
    EXPECT_EQ(std::get<Bytes>(v.VbUnicode_To_SJIS(u"\u65E5")), B("\x93\xfa"));
    EXPECT_EQ(std::get<Bytes>(v.CutBOM(Variant{Bytes{0xFF, 0xFE, 0x41, 0}}, Variant{kBomUtf16Le})), (Bytes{0x41, 0}));
    // A Variant that already holds text comes back as it is, with no decoding.
    EXPECT_EQ(v.UNICODE_To_VbUnicode(Variant{Text{u"\u3042"}}), u"\u3042");
    EXPECT_EQ(v.SJIS_To_VbUnicode(Variant{}), u"");
    v.FuncRogic(1);
    EXPECT_EQ(v.FuncRogic(), 1);
    EXPECT_EQ(v.ChangeReturnToLf(u"a\r\nb"), u"a\nb");
}

TEST(MorvikText, Utf8Helpers)
{
    // The expected bytes start with AB: the helper writes no byte order mark.
    EXPECT_EQ(ToUtf8(kSample), "AB\xe3\x80\x90" "1\xef\xbd\xb1\xef\xbd\xb2 \xe6\x97\xa5\xe6\x9c\xac "
                               "\xe2\x91\xa0\xe2\x85\xa0\xef\xbd\x9e\xe2\x85\xb0\r\n");
    EXPECT_EQ(FromUtf8(ToUtf8(kSample)), kSample);
}

} // namespace
} // namespace morvik
