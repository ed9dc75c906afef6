#include "capture/parsers/hl7/Hl7Message.h"

#include <gtest/gtest.h>

namespace {

using qz::parsers::hl7::Hl7Message;

TEST(Hl7Message, SegmentsAtCrWithOrWithoutLfAndBlockCharacters)
{
    const std::string body = "MSH|^~\\&|LAB|X\rPID|1||00123^^^A||Yamada^Taro\rOBX|1|NM|WBC^White||6.4|10*3/uL|3.5-9.0|H\r";
    for (const std::string& text : {"\x0b" + body + "\x1c\r", [&] {
             std::string crlf;
             for (char c : body) crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
             return crlf;
         }()}) {
        Hl7Message m(text);
        ASSERT_EQ(m.Segments().size(), 3u);
        const auto& msh = m.Segments()[0];
        EXPECT_EQ(msh.Type(), "MSH");
        EXPECT_EQ(msh.Field(1), "|");
        EXPECT_EQ(msh.Field(2), "^~\\&");
        EXPECT_EQ(msh.Field(3), "LAB");
        const auto& pid = m.Segments()[1];
        EXPECT_EQ(pid.Type(), "PID");
        EXPECT_EQ(pid.Component(3, 1), "00123");
        EXPECT_EQ(pid.Component(5, 2), "Taro");
        const auto& obx = m.Segments()[2];
        EXPECT_EQ(obx.Component(3, 1), "WBC");
        EXPECT_EQ(obx.Component(5, 1), "6.4"); // a field without "^" is its own first component
        EXPECT_EQ(obx.Component(5, 2), "");
        EXPECT_EQ(obx.Field(8), "H");
        EXPECT_EQ(obx.Field(30), "");          // past the end: empty, never an error
        EXPECT_EQ(obx.Component(30, 4), "");
    }
}

// Segments that end at a lone LF are read as those that end at CR; an LF that no segment name
// follows stands inside the segment's field, for its reader to see ("12" LF "34" is no ID).
TEST(Hl7Message, ALoneLfEndsASegmentOnlyWhereTheNextBegins)
{
    const struct {
        const char* text;
        std::vector<std::string> segments;
    } cases[] = {
        {"MSH|^~\\&|X\nPID|1||123\nOBX|1|NM|WBC||6.4\n", {"MSH|^~\\&|X", "PID|1||123", "OBX|1|NM|WBC||6.4"}},
        {"MSH|^~\\&|X\rPID|1||12\n34||Yamada\rOBX|1\r", {"MSH|^~\\&|X", "PID|1||12\n34||Yamada", "OBX|1"}},
        {"PID|1||12\n345|\nZ01|a\n\nOBX|1", {"PID|1||12\n345|", "Z01|a", "OBX|1"}},
        {"PID|1||12\nAB\x1c", {"PID|1||12\nAB"}},
        {"\x0bMSH|^~\\&|X\nOBX|1\n\x1c\r\x0bMSH|^~\\&|Y\nPID|2\n\x1c\r", {"MSH|^~\\&|X", "OBX|1", "MSH|^~\\&|Y", "PID|2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        for (std::string_view s : qz::parsers::hl7::SplitSegments(c.text)) got.emplace_back(s);
        EXPECT_EQ(got, c.segments);
    }
    EXPECT_EQ(Hl7Message("MSH|^~\\&|X\rPID|1||12\n34\r").Segments()[1].Field(3), "12\n34");
}

TEST(Hl7Message, SeparatorsFromMshAndSubcomponents)
{
    Hl7Message m("MSH#*~\\$#A\rOBX#1#NM#CRP*C-reactive#1#10$S$3*mg#");
    ASSERT_EQ(m.Segments().size(), 2u);
    const auto& obx = m.Segments()[1];
    EXPECT_EQ(obx.Component(3, 2), "C-reactive");
    EXPECT_EQ(obx.Subcomponent(5, 1, 2), "S");
    EXPECT_EQ(obx.Component(5, 2), "mg");
    // Without MSH the defaults hold; a short segment name is taken whole.
    Hl7Message bare("\x0bOB|1\rZ");
    ASSERT_EQ(bare.Segments().size(), 2u);
    EXPECT_EQ(bare.Segments()[0].Type(), "OB");
    EXPECT_EQ(bare.Segments()[1].Field(1), "");
}

} // namespace
