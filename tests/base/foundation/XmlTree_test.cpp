#include "base/foundation/XmlTree.h"

#include <gtest/gtest.h>

namespace {

// The text of a document is checked with its references decoded: a control character that XML has
// no place for refuses it, written anywhere or by reference in the text or an attribute; TAB, LF and
// CR are XML text, and so are DEL and the C1 controls (CP932's byte 0x80 reads as U+0080); "&#"
// inside a comment, a CDATA section or a processing instruction is text, no reference.
TEST(XmlTree, AControlCharacterRefusesTheDocumentAsItIsLoaded)
{
    const struct {
        std::string text;
        const char* fault;  // the start of the reason; nullptr: loaded
    } cases[] = {
        {"<a id=\"12&#0;34\"/>", "制御文字 U+0000 があります (10 バイト目)"},
        {"<a>12&#x0;34</a>", "制御文字 U+0000"},
        {"<a>1&#00000;2</a>", "制御文字 U+0000"},
        {"<a>&#31;</a>", "制御文字 U+001F"},
        {"<a>&#x7F;&#x9f;&#128;\x7F\xC2\x80</a>", nullptr},
        {std::string("<a>1") + '\0' + "2</a>", "制御文字 U+0000"},
        {"<a>1\x1B" "2</a>", "制御文字 U+001B"},
        {"<a>1\xC2\x85" "2</a>", nullptr},
        {"<!-- &#1; --><?pi &#0;?><a><![CDATA[&#0;]]></a>", nullptr},
        {"<!-- \x01 --><a/>", "制御文字 U+0001"},
        {"<a><![CDATA[]]>&#0;</a>", "制御文字 U+0000"},
        {"<a>\t1\r\n2&#9;&#10;&#13;</a>\r\n<b>\t</b>", nullptr},
        {"<a>&#x41;&#160;&#xA0;\xC2\xA0&#65;&#1114111;&#x;&#12a;&#99999999999;</a>", nullptr},
        {"<a>&amp;#0;</a>", nullptr},
        {"<a><b></a>", "Start-end tags mismatch (9 バイト目)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        pugi::xml_document doc;
        const std::string error = qz::LoadXmlText(doc, c.text);
        if (!c.fault) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(doc.document_element());
        } else {
            EXPECT_EQ(error.rfind(c.fault, 0), 0u) << error;
            EXPECT_FALSE(doc.first_child());
        }
    }
    pugi::xml_document doc;
    ASSERT_EQ(qz::LoadXmlText(doc, "<a><![CDATA[12&#0;34]]></a>"), "");
    EXPECT_EQ(std::string(doc.child("a").child_value()), "12&#0;34");
}

// Only the five standard entities and character references mean anything without a DTD: any
// other named reference refuses the document, where a reader would keep it as it stands; a "&" that
// begins no reference is left to the reader, and a comment or CDATA section is text.
TEST(XmlTree, AReferenceXmlDoesNotDefineRefusesTheDocument)
{
    const struct {
        std::string text;
        const char* fault;  // the start of the reason; nullptr: loaded
    } cases[] = {
        {"<a id=\"&xx;\"/>", "未定義の実体参照 &xx; があります (8 バイト目)"},
        {"<a>1&j;2</a>", "未定義の実体参照 &j;"},
        {"<a>&nbsp;</a>", "未定義の実体参照 &nbsp;"},
        {"<a id=\"A&amp;B\">&lt;&gt;&quot;&apos;&#65;</a>", nullptr},
        {"<!-- &xx; --><a><![CDATA[&xx;]]></a>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        pugi::xml_document doc;
        const std::string error = qz::LoadXmlText(doc, c.text);
        if (!c.fault)
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(error.rfind(c.fault, 0), 0u) << error;
    }
}

// A value as written, its references read; nothing when one is undefined or names a control or a
// line end.
TEST(XmlTree, AWrittenValueIsReadWithItsReferences)
{
    const struct {
        const char* written;
        std::optional<std::string> text;
    } cases[] = {
        {"A&amp;B", "A&B"},
        {"&lt;10&gt; &quot;x&apos;", "<10> \"x'"},
        {"&#65;&#x3042;&#x1F600;", "A\xE3\x81\x82\xF0\x9F\x98\x80"},
        {"A & B", "A & B"},
        {"&xx;", std::nullopt},
        {"1&j;", std::nullopt},
        {"64&#10;65", std::nullopt},
        {"&#9;", std::nullopt},
        {"&#0;", std::nullopt},
        {"&#xD800;", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(qz::XmlDecodedText(c.written), c.text) << c.written;
}

} // namespace
