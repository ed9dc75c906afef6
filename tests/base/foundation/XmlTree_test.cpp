#include "base/foundation/XmlTree.h"

#include <gtest/gtest.h>

namespace {

// The text of a document is checked with its references decoded: a control character refuses it,
// written or by reference, wherever it stands; TAB, LF and CR are XML text, and a reference to an
// ordinary character is read.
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
        {"<a>&#x7F;</a>", "制御文字 U+007F"},
        {"<a>&#x9f;</a>", "制御文字 U+009F"},
        {std::string("<a>1") + '\0' + "2</a>", "制御文字 U+0000"},
        {"<a>1\x1B" "2</a>", "制御文字 U+001B"},
        {"<a>1\xC2\x85" "2</a>", "制御文字 U+0085"},
        {"<!-- &#1; --><a/>", "制御文字 U+0001"},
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
}

} // namespace
