#include "base/foundation/TextCodec.h"
#include "base/foundation/Cp932Singles.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace qz {

TEST(TextCodec, Cp932KeepsNecRowsAndWaveDash)
{
    // ① (NEC row 13), Ⅰ, ～ (FULLWIDTH TILDE, what CP932 maps 0x8160 to) and a half-width kana.
    const std::string text = "①Ⅰ～ｱ検査";
    std::string bytes = ToCp932(text);
    EXPECT_EQ(bytes, std::string("\x87\x40\x87\x54\x81\x60\xB1\x8C\x9F\x8D\xB8", 11));
    EXPECT_EQ(FromCp932(bytes), text);
}

TEST(TextCodec, ReplacesWhatCannotBeConverted)
{
    EXPECT_EQ(ToCp932("a\xF0\x9F\x98\x80" "b"), "a?b");
    EXPECT_FALSE(ToCp932Strict("a\xF0\x9F\x98\x80").has_value());
    EXPECT_EQ(FromCp932(std::string("a\x81", 2)), "a\xEF\xBF\xBD");
    EXPECT_FALSE(FromCp932Strict(std::string("a\x81", 2)).has_value());
}

TEST(TextCodec, AsciiTextIsTheSameAsTheConversionGivesIt)
{
    // Every ASCII byte, backslash and tilde included, as the code page conversion itself reads it,
    // alone and next to a two-byte character.
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
    EXPECT_EQ(FromCp932(ascii), ConvertText(ascii, "CP932", "UTF-8"));
    EXPECT_EQ(ToCp932(ascii), ConvertText(ascii, "UTF-8", "CP932"));
    EXPECT_EQ(FromCp932Strict(ascii), ConvertText(ascii, "CP932", "UTF-8"));
    EXPECT_EQ(ToCp932Strict(ascii), ConvertText(ascii, "UTF-8", "CP932"));
    EXPECT_EQ(FromCp932(ascii + "\\x\x8C\x9F"), ascii + "\\x検");
    EXPECT_EQ(ToCp932(ascii + "~検"), ascii + "~\x8C\x9F");
}

TEST(TextCodec, Cp932ReadsAndWritesTheSingleBytesWindowsReads)
{
    // Windows' code page 932 reads 0x80, 0xA0 and 0xFD-0xFF standing alone as U+0080 and
    // U+F8F0-U+F8F3, and writes them back so.
    struct Golden {
        std::string bytes, utf8;
    };
    const Golden golden[] = {
        {"\x80", "\xC2\x80"},
        {"\xA0", "\xEF\xA3\xB0"},
        {"\xFD", "\xEF\xA3\xB1"},
        {"\xFE", "\xEF\xA3\xB2"},
        {"\xFF", "\xEF\xA3\xB3"},
    };
    for (const Golden& g : golden) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(g.bytes[0])));
        const std::string bytes = "A" + g.bytes + "\x8C\x9F" + g.bytes;  // beside a two-byte character
        const std::string utf8 = "A" + g.utf8 + "検" + g.utf8;
        EXPECT_EQ(DecodeCp932(bytes).text, utf8);
        EXPECT_EQ(FromCp932(bytes), utf8);
        EXPECT_EQ(FromCp932Strict(bytes), utf8);
        EXPECT_EQ(ToCp932(utf8), bytes);
        EXPECT_EQ(ToCp932Strict(utf8), bytes);
        EXPECT_EQ(Cp932Width(utf8), bytes.size());
    }
    // As second bytes 0x80 and 0xA0 stay inside their characters (0x8180 is ÷, 0x81A0 is □).
    EXPECT_EQ(DecodeCp932("\x81\x80\x81\xA0").text, "÷□");
    EXPECT_EQ(ToCp932("÷□"), "\x81\x80\x81\xA0");
    // What Windows does not read is still refused, at its own place.
    const CheckedText bad = DecodeCp932("\xA0" "45\x81\x20" "6");
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.error.find("4 バイト目"), std::string::npos) << bad.error;
}

TEST(TextCodec, EveryCharacterConvertsAsTheCodePageConversionGivesIt)
{
    // Every lone byte, every byte pair and every code point of the basic plane reads and writes as
    // iconv's own conversion gives it (the Windows singles aside), alone and inside a longer text,
    // where a failure of one is a failure of the whole.
    const auto same = [](const std::string& in, const char* from, const char* to) {
        const std::optional<std::string> want = ConvertText(in, from, to);
        const std::optional<std::string> got =
            std::string_view(from) == "CP932" ? FromCp932Strict(in) : ToCp932Strict(in);
        const std::optional<std::string> inside = std::string_view(from) == "CP932"
                                                      ? FromCp932Strict("a\xB1" + in + "\x8C\x9F")
                                                      : ToCp932Strict("a\xEF\xBD\xB1" + in + "検");
        const bool ok = got == want && inside.has_value() == want.has_value();
        EXPECT_TRUE(ok) << from << " " << testing::PrintToString(in);
        return ok;
    };
    int failures = 0;
    for (int b = 0; b < 256 && failures < 5; ++b) {
        const std::string one(1, static_cast<char>(b));
        if (!cp932::SingleOfByte(static_cast<unsigned char>(b))) failures += !same(one, "CP932", "UTF-8");
        for (int t = 0; t < 256 && failures < 5; ++t) {
            // Two lone bytes, or a character of two: the singles count only as second bytes.
            const bool lead = cp932::IsLeadByte(static_cast<unsigned char>(b));
            if (!lead && (cp932::SingleOfByte(static_cast<unsigned char>(b)) ||
                          cp932::SingleOfByte(static_cast<unsigned char>(t))))
                continue;
            failures += !same(one + static_cast<char>(t), "CP932", "UTF-8");
        }
    }
    for (char32_t cp = 0x80; cp < 0x10000 && failures < 5; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp932::SingleOfCode(cp)) continue;
        std::string utf8;
        if (cp < 0x800) {
            utf8 = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        } else {
            utf8 = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
        }
        failures += !same(utf8, "UTF-8", "CP932");
    }
    // A cut character and a surrogate are no text.
    EXPECT_FALSE(ToCp932Strict("\xE6\xA4").has_value());
    EXPECT_FALSE(ToCp932Strict("\xED\xA0\x80").has_value());
    EXPECT_FALSE(FromCp932Strict("a\x8C").has_value());
}

TEST(TextCodec, WidthCountsCp932Bytes)
{
    EXPECT_EQ(Cp932Width("AB"), 2u);
    EXPECT_EQ(Cp932Width("検査"), 4u);
    EXPECT_EQ(Cp932Width("ｱｲ"), 2u);
}

TEST(TextCodec, AsciiRunsMeetOtherCharactersAtEveryPlaceOfAWord)
{
    // Runs of ASCII are taken a word at a time: a character of two bytes (検 0x8C9F), of one byte
    // beyond ASCII (ｱ 0xB1), one CP932 lacks and a lead byte left without its second byte, each after
    // ASCII of every length up to two words and before ASCII of lengths around a word.
    for (std::size_t before = 0; before <= 17; ++before)
        for (std::size_t after : {0, 1, 7, 8, 9}) {
            const std::string head(before, 'a'), tail(after, 'z');
            SCOPED_TRACE(std::to_string(before) + " before, " + std::to_string(after) + " after");
            EXPECT_EQ(ToCp932(head + "検" + tail), head + "\x8C\x9F" + tail);
            EXPECT_EQ(ToCp932(head + "ｱ" + tail), head + "\xB1" + tail);
            EXPECT_EQ(ToCp932(head + "§" + tail), head + "\x81\x98" + tail); // two bytes in UTF-8 too
            EXPECT_EQ(ToCp932(head + "外注検査ｶﾅ" + tail), head + "\x8A\x4F\x92\x8D\x8C\x9F\x8D\xB8\xB6\xC5" + tail);
            EXPECT_EQ(FromCp932(head + "\x8C\x9F" + tail), head + "検" + tail);
            EXPECT_EQ(DecodeCp932(head + "\xB1" + tail).text, head + "ｱ" + tail);
            // Put after what the writer holds already, which stays as it was, also where the
            // conversion must replace a character.
            std::string out = "\x8C\x9F";
            AppendCp932(out, head + "検" + tail);
            EXPECT_EQ(out, "\x8C\x9F" + head + "\x8C\x9F" + tail);
            out = "\x8C\x9F";
            AppendCp932(out, head + "\xF0\x9F\x98\x80" + tail);
            EXPECT_EQ(out, "\x8C\x9F" + head + "?" + tail);
            const CheckedText cut = DecodeCp932(head + "\x8C");
            EXPECT_FALSE(cut.ok());
            EXPECT_NE(cut.error.find(std::to_string(before + 1) + " バイト目"), std::string::npos) << cut.error;
        }
}

TEST(TextCodec, CheckedDecodingNamesTheFirstByteThatIsNotText)
{
    EXPECT_EQ(DecodeCp932("ID,\x83\x65\x83\x58\x83\x67").text, "ID,テスト");
    const CheckedText cut = DecodeCp932(std::string("ab\x82", 3)); // lead byte without its second
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.text.empty());
    EXPECT_NE(cut.error.find("Shift_JIS"), std::string::npos);
    EXPECT_NE(cut.error.find("3 バイト目"), std::string::npos) << cut.error;
    EXPECT_EQ(DecodeUtf8("\xEF\xBB\xBF" "あ").text, "あ");
    const CheckedText sjis = DecodeUtf8("x\x83\x65");
    EXPECT_FALSE(sjis.ok());
    EXPECT_NE(sjis.error.find("2 バイト目"), std::string::npos) << sjis.error;
}

TEST(TextCodec, TheCheckAloneRefusesWhatTheDecodeRefusesAtTheSamePlace)
{
    // Every lone byte and every byte pair, alone and inside a longer text that lies further on in
    // its file: the check passes exactly what the decode reads, and refuses the rest with the
    // decode's own reason, naming the same byte.
    int failures = 0;
    const auto same = [&](const std::string& bytes, std::size_t place) {
        const CheckedText decoded = DecodeCp932(bytes, place);
        const bool ok = Cp932Fault(bytes, place) == decoded.error;
        EXPECT_TRUE(ok) << testing::PrintToString(bytes) << " " << decoded.error;
        failures += !ok;
    };
    for (int b = 0; b < 256 && failures < 5; ++b) {
        const std::string one(1, static_cast<char>(b));
        same(one, 0);
        for (int t = 0; t < 256 && failures < 5; ++t) {
            same(one + static_cast<char>(t), 0);
            same("ab\xB1" + one + static_cast<char>(t) + "\x8C\x9F,", 1000);
        }
    }
    EXPECT_EQ(Cp932Fault("ID,\x83\x65\x83\x58\x83\x67\xA0,\xB6"), "");
    EXPECT_EQ(Cp932Fault("ok,\x82,x", 1048576), "Shift_JIS として読めないバイトがあります (1048580 バイト目)");
}

TEST(TextCodec, XmlIsReadByItsMarkThenItsDeclarationThenTheReadersRule)
{
    const std::string sjisId = "\x83\x65\x83\x58\x83\x67\x82\x50"; // テスト１ in Shift_JIS
    const std::string utf8Id = "テスト１";
    struct Case { const char* what; std::string bytes; XmlUndeclared rule; std::string text; };
    static const char u16le[] = "<\0?\0x\0m\0l\0?\0>\0<\0a\0>\0\x42\x30<\0/\0a\0>\0"; // <?xml?><a>あ</a>
    const std::string u16(u16le, sizeof u16le - 1);
    const Case cases[] = {
        {"no declaration, Shift_JIS rule", "<a>" + sjisId + "</a>", XmlUndeclared::Cp932, "<a>" + utf8Id + "</a>"},
        {"declaration without encoding", "<?xml version=\"1.0\"?><a>" + sjisId + "</a>", XmlUndeclared::Cp932,
         "<?xml version=\"1.0\"?><a>" + utf8Id + "</a>"},
        {"declared Shift_JIS, UTF-8 rule", "<?xml version='1.0' encoding='shift_jis'?><a>" + sjisId + "</a>",
         XmlUndeclared::Utf8, "<?xml version='1.0' encoding='shift_jis'?><a>" + utf8Id + "</a>"},
        {"declared UTF-8, Shift_JIS rule", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + utf8Id + "</a>",
         XmlUndeclared::Cp932, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + utf8Id + "</a>"},
        {"UTF-8 mark", "\xEF\xBB\xBF<a>" + utf8Id + "</a>", XmlUndeclared::Cp932, "<a>" + utf8Id + "</a>"},
        {"UTF-16LE mark", "\xFF\xFE" + u16, XmlUndeclared::Cp932, "<?xml?><a>あ</a>"},
        {"UTF-16LE without a mark", u16, XmlUndeclared::Utf8, "<?xml?><a>あ</a>"},
        {"plain ASCII", "<a>123</a>", XmlUndeclared::Utf8, "<a>123</a>"},
        {"declared ISO-8859-1", "<?xml encoding=\"ISO-8859-1\"?><a>\xE9</a>", XmlUndeclared::Cp932,
         "<?xml encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>"},
    };
    for (const Case& c : cases) {
        const CheckedText got = DecodeXml(c.bytes, c.rule);
        EXPECT_TRUE(got.ok()) << c.what << ": " << got.error;
        EXPECT_EQ(got.text, c.text) << c.what;
    }
    // Bytes that are not text of the encoding that applies are refused, never passed on as they are.
    for (const Case& c : std::initializer_list<Case>{
             {"Shift_JIS without a declaration, UTF-8 rule", "<a>" + sjisId + "</a>", XmlUndeclared::Utf8, ""},
             {"Shift_JIS declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + sjisId + "</a>",
              XmlUndeclared::Cp932, ""},
             {"declared Shift_JIS, a cut character", "<?xml encoding=\"Shift_JIS\"?><a>\x82</a>", XmlUndeclared::Utf8, ""},
             {"an encoding nobody knows", "<?xml encoding=\"X-NONE-SUCH\"?><a>\xE0</a>", XmlUndeclared::Utf8, ""},
             // Its declaration came in single bytes, which UTF-16 never writes "<?xml" as.
             {"UTF-16 declared over single bytes", "<?xml encoding=\"UTF-16\"?><a>1</a>", XmlUndeclared::Utf8, ""},
             {"a declaration that is no encoding name", "<?xml encoding=\"><a><a>\"?><a>1</a>", XmlUndeclared::Utf8, ""},
             {"an encoding name of 100,000 letters",
              "<?xml encoding=\"" + std::string(100000, 'X') + "\"?><a>1</a>", XmlUndeclared::Utf8, ""},
         }) {
        const CheckedText got = DecodeXml(c.bytes, c.rule);
        EXPECT_FALSE(got.ok()) << c.what;
        EXPECT_TRUE(got.text.empty()) << c.what;
        EXPECT_FALSE(got.error.empty()) << c.what;
    }
}

} // namespace qz
