#include "base/hor01/Hor01.h"

#include <gtest/gtest.h>

#include <random>

#include "base/foundation/TextCodec.h"

using namespace qz::hor01;

namespace {

std::string Obs(const std::string& pid, std::size_t padTo = 0) {
    std::string doc = "<OBS.HOR01>\r\n<HDR>\r\n<MSGVR V=\"100\"/>\r\n</HDR>\r\n<OBS>\r\n<PID V=\"" + pid +
                      "\"/>\r\n<OBSTM V=\"2015/05/09 10:20:30\"/>\r\n<VAL V=\"98\"/>\r\n<UNIT V=\"mg/dL\"/>\r\n";
    while (doc.size() + 20 < padTo) doc += "<NOTE V=\"\x82\xa0\x82\xa2\"/>\r\n";  // two-byte characters
    return doc + "</OBS>\r\n</OBS.HOR01>\r\n";
}
const std::string kEnd = "<END.HOR01>\r\n<HDR>\r\n<MSGVR V=\"100\"/>\r\n</HDR>\r\n<END>\r\n</END>\r\n</END.HOR01>\r\n";

// The stream cut once at every byte gives the documents expected, and nothing stays pending.
void ExpectFramedAtEveryCut(const std::string& stream, const std::vector<std::string>& expected) {
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        Framer f;
        auto got = f.Feed(std::string_view(stream).substr(0, cut));
        for (auto& m : f.Feed(std::string_view(stream).substr(cut))) got.push_back(m);
        ASSERT_EQ(got, expected) << "cut at " << cut;
        EXPECT_TRUE(f.Pending().empty());
    }
}

} // namespace

TEST(Hor01Framer, SplitAtEveryByteGivesTheSameMessagesAsWhole) {
    // A result message over 1000 bytes followed by the closing message in the same arrival.
    const std::string obs = Obs("0012345", 1500);
    ASSERT_GT(obs.size(), 1400u);
    const std::string stream = obs + kEnd;
    Framer whole;
    const auto expected = whole.Feed(stream);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(Classify(expected[0]), Kind::Obs);
    EXPECT_EQ(Classify(expected[1]), Kind::End);
    EXPECT_EQ(expected[0] + "\r\n", obs);  // nothing cut, not even inside a two-byte character

    ExpectFramedAtEveryCut(stream, expected);
}

// A document sent in UTF-16 is framed in its code units, whatever its byte order, with its mark or,
// where it begins "<?xml", without one; it comes out as the bytes it came in, once, however the
// stream is cut, and the line end after it is no pending data. A character whose bytes read "</" or
// ">" in single bytes ends nothing.
TEST(Hor01Framer, AUtf16DocumentIsFramedInItsCodeUnits) {
    const std::string obs = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<OBS.HOR01>\r\n<HDR>\r\n</HDR><OBS>\r\n"
                            "<PID V=\"A7山田\"/>\r\n<NOTE V=\"\xE2\xBC\xBC\xE3\xB8\xBC\"/>\r\n"  // U+2F3C, U+3E3C
                            "</OBS>\r\n</OBS.HOR01>";
    const struct {
        const char* code;
        std::string mark;
    } forms[] = {{"UTF-16LE", "\xFF\xFE"}, {"UTF-16BE", "\xFE\xFF"}, {"UTF-16LE", ""}, {"UTF-16BE", ""}};
    for (const auto& form : forms) {
        SCOPED_TRACE(std::string(form.code) + (form.mark.empty() ? " without its mark" : " with its mark"));
        const std::string doc = form.mark + *qz::ConvertText(obs, "UTF-8", form.code);
        const std::string lineEnd = *qz::ConvertText("\r\n", "UTF-8", form.code);
        const std::string stream = doc + lineEnd + doc + lineEnd + kEnd;
        const std::vector<std::string> expected{doc, doc, kEnd.substr(0, kEnd.size() - 2)};
        ExpectFramedAtEveryCut(stream, expected);
        EXPECT_EQ(FormOf(doc), form.code == std::string("UTF-16LE") ? Form::Utf16Le : Form::Utf16Be);
        EXPECT_EQ(Classify(doc), Kind::Obs);
        EXPECT_TRUE(HasRootStart(doc));
        // After a single-byte document too (the stream above has one after UTF-16 ones).
        Framer mixed;
        EXPECT_EQ(mixed.Feed(kEnd + doc), (std::vector<std::string>{kEnd.substr(0, kEnd.size() - 2), doc}));
        // One that never ends stays pending, its bytes as they came.
        Framer open;
        EXPECT_TRUE(open.Feed(doc.substr(0, doc.size() - 2)).empty());
        EXPECT_EQ(open.Pending(), doc.substr(0, doc.size() - 2));
    }
}

TEST(Hor01Framer, NeverFramingBytesOverflowAndRandomBytesDoNotCrash) {
    Framer f(64);
    EXPECT_TRUE(f.Feed(std::string(40, 'x')).empty());
    EXPECT_FALSE(f.Overflowed());
    EXPECT_TRUE(f.Feed(std::string(40, 'x')).empty());
    EXPECT_TRUE(f.Overflowed());
    EXPECT_TRUE(f.Feed(kEnd).empty());  // nothing more until reset
    f.Reset();
    EXPECT_EQ(f.Feed(kEnd).size(), 1u);

    std::mt19937 rng(1740);
    Framer r(4096);
    for (int i = 0; i < 2000 && !r.Overflowed(); ++i) {
        std::string chunk(rng() % 64, '\0');
        for (char& c : chunk) c = static_cast<char>(rng() % 256);
        if (i % 50 == 0) chunk += "</X.HOR01>";
        for (const auto& m : r.Feed(chunk)) {
            Classify(m);
            ValueElement(m, "PID");
        }
    }
}

TEST(Hor01, ClassifyByFirstMarkerInOrderAfterLineBreaksGo) {
    const struct {
        std::string message;
        Kind kind;
    } cases[] = {
        {"<DST.HOR01><HDR></HDR>\r\n<DST></DST></DST.HOR01>", Kind::Dst},
        {"<CAL.HOR01><HDR></HDR><CAL></CAL>", Kind::Cal},
        {"<QCL.HOR01><HDR></HDR><QCL>", Kind::Qcl},
        {"<RGT.HOR01><HDR></HDR><RGT>", Kind::Rgt},
        {kEnd, Kind::End},
        {Obs("1") + kEnd, Kind::Obs},  // both markers: OBS is tested first
        {"<XYZ.HOR01><HDR></HDR><XYZ>", Kind::Other},
        {"</HDR>\n<OBS>", Kind::Other},  // a lone LF is not removed
    };
    for (const auto& c : cases) EXPECT_EQ(Classify(c.message), c.kind) << c.message;
}

TEST(Hor01, AcknowledgementFrame) {
    EXPECT_EQ(AckFrame("2026/12/17 01:02:03"),
              "<ACK.HOR01>\r\n<HDR>\r\n<MSGVR V=\"100\"/>\r\n</HDR>\r\n<ACK>\r\n<ANSTP V=\"A00\"/>\r\n"
              "<SETTM V=\"2026/12/17 01:02:03\"/>\r\n</ACK>\r\n</ACK.HOR01>\r\n");
}

TEST(Hor01, ValueElementsAndDocuments) {
    const std::string doc = "<OBS.HOR01><PIDX V=\"9\"/><PID  V = \"123456789012345678901234567890\"/><ERR V=' A56 '/>"
                            "<VAL N=\">\" V=\">98.0\"/><UNIT/></OBS.HOR01>";
    EXPECT_EQ(ValueElement(doc, "PID"), "123456789012345678901234567890");
    EXPECT_EQ(ValueElement(doc, "ERR"), "A56");
    EXPECT_EQ(ValueElement(doc, "VAL"), ">98.0");
    EXPECT_EQ(ValueElement(doc, "UNIT"), "");
    EXPECT_EQ(ValueElement(doc, "OBSTM"), "");
    // Its references read.
    EXPECT_EQ(ValueElement("<PID V=\" A&amp;B&lt;1&#x32; \"/>", "PID"), "A&B<12");

    // Two documents, a comma inside one, text between and after them.
    const std::string msg = " <OBS.HOR01><PID V=\"1,2\"/></OBS.HOR01> junk <OBS.HOR01><PID V=\"3\"/></OBS.HOR01>tail  ";
    const auto docs = SplitDocuments(msg, "OBS.HOR01");
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(ValueElement(docs[0], "PID"), "1,2");
    EXPECT_EQ(docs[1], "<OBS.HOR01><PID V=\"3\"/></OBS.HOR01>");
    EXPECT_TRUE(SplitDocuments("  </OBS.HOR01> ,", "OBS.HOR01").empty());
}

TEST(Hor01, RootStartAndNestingDepth) {
    EXPECT_TRUE(HasRootStart("<OBS.HOR01><HDR/></OBS.HOR01>"));
    EXPECT_TRUE(HasRootStart("<?xml version=\"1.0\"?><END.HOR01 a=\"1\"></END.HOR01>"));
    EXPECT_FALSE(HasRootStart("</OBS.HOR01>"));
    EXPECT_FALSE(HasRootStart("</OBS></OBS.HOR01>"));
    EXPECT_FALSE(HasRootStart("<OBS.HOR01X></OBS.HOR01>"));
    EXPECT_EQ(NestingDepth("<A><B/><C><D></D></C></A>", 10), 3);
    EXPECT_EQ(NestingDepth("<?xml?><!-- x --><A></A>", 10), 1);
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "<OBS.HOR01>";
    EXPECT_EQ(NestingDepth(deep, 33), 33);
    EXPECT_EQ(RefusalFrame("2026/12/15 14:05:33"),
              "<ACK.HOR01><HDR><MSGVR V=\"100\"/></HDR><ACK><ANSTP V=\"N12\"/><SETTM V=\"2026/12/15 14:05:33\"/></ACK>"
              "</ACK.HOR01>");
}
