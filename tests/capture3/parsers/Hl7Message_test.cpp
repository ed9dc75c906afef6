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
