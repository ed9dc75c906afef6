// XML and HL7 documents that attack their reader, through every reader they reach, each followed by
// a good one.
//
// An XML document nested 100,000 levels deep, through every XML reader of the capture programs: the deep one is refused as malformed (kept, with its log line), nothing
// of it goes over, the program goes on and the good one behind it is stored.
//   1410  IDEXX station files in the link folder (the deep file set aside, the file after it read)
//   3140  vital-signs monitor messages over TCP (the next message read)
//   2550  POCT1-A conversation: an observation message of its own beside a good one
//   1645  CT-1 files, read line by line by their tags (as 2210 and 2340 are): no tree, so the deep
//         file is read, and so is the file after it
//   1020  CM-200 files, read by their tags: the same
// The other XML readers are tested where they live: the main program's patient files (XPath, no
// recursion) and the glucose link of the socket program (nesting bounded at 32 where the message
// is read, tests/capturesocket).
//
// A document whose bytes are not of the encoding it declares, and one that declares UTF-8 and
// holds it, through every reader whose format declares one: an XML declaration (1410 files, 3140
// messages) or an HL7 header's MSH-18 (2590 and every HL7 link, one decode where the bytes come
// in). The declared encoding is read; bytes that are not of it are refused with the reason.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>

#include "base/foundation/XmlTree.h"
#include "tests/capture/parsers/ImportRoad.h"
#include "tests/capture3/link/LinkSeams.h"
#include "tests/support/Utf16Forms.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

constexpr int kLevels = 100000;

std::string Nest(const std::string& name)
{
    std::string open, close;
    for (int i = 0; i < kLevels; ++i) {
        open += "<" + name + ">";
        close += "</" + name + ">";
    }
    return open + close;
}

std::string Station(const std::string& patient, const std::string& value, const std::string& inside = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<message message_id=\"1\">\r\n"
           " <result requisition_number=\"7\" instrument=\"ProCyte_Dx\">\r\n"
           "  <run_dt>12/15/2026 12:45:10 PM</run_dt>\r\n"
           "  <patient patient_id=\"" + patient + "\" patient_species=\"CANINE\"/>\r\n" + inside +
           "  <assay_result assay_name=\"RBC\">\r\n   <result_value>" + value + "</result_value>\r\n"
           "  </assay_result>\r\n </result>\r\n</message>\r\n";
}

std::string Spot(const std::string& patient, const std::string& sys, const std::string& inside = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SpotMessage>\r\n<Data Type=\"SendVitals\">\r\n"
           "<Patient ID=\"" + patient + "\">Yamada</Patient>\r\n" + inside + "<NIBP>\n<Value Type=\"0\">\n"
           "<SYS Unit=\"mmHg\">" + sys + "</SYS>\n<MeasureTime>2026/12/16 10:20:30</MeasureTime>\n</Value>\n</NIBP>\n"
           "</Data>\r\n</SpotMessage>\r\n";
}

std::string Observation(const std::string& patient, const std::string& wbc, const std::string& inside = "")
{
    return "<OBS.R01>\r\n<SVC>\r\n<SVC.role_cd V=\"OBS\"/>\r\n<SVC.observation_dttm V=\"2026-12-16T10:20:30+09:00\"/>\r\n"
           "<PT>\r\n<PT.patient_id V=\"" + patient + "\"/>\r\n" + inside + "<OBS>\r\n<OBS.observation_id V=\"x\">"
           "<TRANSLTN V=\"Leukocytes\" SN=\"HemoCue\"/></OBS.observation_id>\r\n<OBS.value V=\"" + wbc +
           "\" U=\"10*9/L\"/>\r\n</OBS>\r\n</PT>\r\n</SVC>\r\n</OBS.R01>\r\n";
}

std::string Mek(const std::string& charset, const std::string& name, const std::string& unit,
                const std::string& control = "C42")
{
    return Framed({"MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|" + control + "|P|2.5||||||" + charset,
                   "PID|1||\"000456\"||" + name, "SPM|1" + std::string(10, '|') + "P",
                   "OBX|1|NM|WBC^WBC||6.4|" + unit + "^^|3.5-9.0|H^||||F|||||||20261216105959"});
}

std::string Ct1(const std::string& patient, const std::string& iop, const std::string& inside = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Ophthalmology>\r\n<nsCommon:Common>\r\n"
           "<nsCommon:ModelName>CT-1P</nsCommon:ModelName>\r\n<nsCommon:Date>2024-05-14</nsCommon:Date>\r\n"
           "<nsCommon:Time>09:05:00</nsCommon:Time>\r\n<nsCommon:Patient>\r\n<nsCommon:No.>7</nsCommon:No.>\r\n"
           "<nsCommon:ID>" + patient + "</nsCommon:ID>\r\n</nsCommon:Patient>\r\n</nsCommon:Common>\r\n" + inside +
           "\r\n<nsTM:Measure type=\"TM\">\r\n<nsTM:R>\r\n<nsTM:Average>\r\n<nsTM:IOP_mmHg unit=\"mmHg\">" + iop +
           "</nsTM:IOP_mmHg>\r\n</nsTM:Average>\r\n</nsTM:R>\r\n</nsTM:Measure>\r\n</Ophthalmology>\r\n";
}

std::string Cm200(const std::string& patient, const std::string& sos, const std::string& inside = "")
{
    return "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<Data>\r\n<ID>" + patient +
           "</ID>\r\n<Date>2024/05/01</Date>\r\n" + inside + "\r\n<SOS>" + sos + "</SOS>\r\n</Data>\r\n";
}

struct Row {
    const char* code;
    const char* what;
    std::vector<std::string> inputs;  // link-folder files in name order, or the arrivals
    std::vector<std::string> stored;  // "patient:value" of every stored item, sorted
    bool folder = false;
    bool refused = true;              // the deep one is refused; false: read, as it has no tree
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows{
        {"1410", "station file, the deep elements inside its result, then a good file",
         {Station("00999", "9.9", Nest("x")), Station("00123", "5.2")},
         {"123:5.2"},
         true},
        {"3140", "SendVitals message, the deep elements inside its data, then a good message",
         {Spot("00999", "199", Nest("x")), Spot("00123", "128")},
         {"123:128"}},
        {"2550", "conversation: an observation with the deep elements inside its patient, then a good one",
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HEL.R01>\r\n<HDR/>\r\n</HEL.R01>\r\n",
          "<DST.R01>\r\n<DST/>\r\n</DST.R01>\r\n", Observation("000999", "9.9", Nest("x")),
          Observation("000111", "5.1"), "<EOT.R01>\r\n</EOT.R01>\r\n"},
         {"111:5.1"}},
        {"1645", "file with the deep elements between its header and its measure, then a good file",
         {Ct1("00999", "19", Nest("x")), Ct1("00123", "14")},
         // Each file: the right eye's average and three readings joined by "/", and the comment line
         // of the measure time.
         {"123:09:05", "123:14///", "999:09:05", "999:19///"},
         true,
         false},
        {"1020", "file with the deep elements among its values, then a good file",
         {Cm200("00999", "1600", Nest("x")), Cm200("00123", "1540")},
         {"123:1540", "999:1600"},
         true,
         false},
    };
    return rows;
}

// The inputs as the code takes them: files of its link folder, or arrivals on its link.
void Deliver(LinkRig& rig, const std::vector<std::string>& inputs, bool folder)
{
    if (folder) {
        ImportLinkFolder(rig, inputs);
        return;
    }
    rig.link = MakeLink(LinkEnv{rig.ctx, &ProgramParser});
    ASSERT_TRUE(rig.link);
    for (const std::string& a : inputs) rig.Feed(a);
}

} // namespace

TEST(DeepXml, ADocumentNestedTooDeepIsRefusedAndTheReaderGoesOn)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        LinkRig rig(row.code, nullptr);
        Deliver(rig, row.inputs, row.folder);
        if (row.folder) {
            // The deep file is set aside, so that it never holds up the files behind it.
            EXPECT_EQ(std::filesystem::exists(rig.base() / "Quarantine" / (std::string(row.code) + "_1") / "r0.xml"), row.refused);
            EXPECT_FALSE(std::filesystem::exists(rig.base() / "InData" / "r0.xml"));
            EXPECT_FALSE(std::filesystem::exists(rig.base() / "InData" / "r1.xml"));
        }
        EXPECT_EQ(qz::test::ImportedItems(rig.base(), rig.ctx.jyusinDataPath, row.code,
                                          {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
                  row.stored);
        const std::string reason = "要素の入れ子が " + std::to_string(qz::kXmlDepthLimit) + " 段を超えています";
        EXPECT_EQ(std::any_of(rig.pane.begin(), rig.pane.end(),
                              [&](const std::string& l) { return l.find(reason) != std::string::npos; }),
                  row.refused)
            << "a log line says why the deep document was refused, and only then";
    }
}

namespace {

struct EncodingRow {
    const char* code;
    const char* what;
    std::vector<std::string> inputs;  // link-folder files in name order, or the arrivals
    std::vector<std::string> stored;  // "patient:value:unit" of every stored item, sorted
    bool refused;                     // a log line says the bytes are not of their encoding
    bool folder = false;
};

const std::vector<EncodingRow>& EncodingRows()
{
    const std::string sjisNote = qz::ToCp932("<instrument_note>脂血 山田</instrument_note>\r\n");
    const std::string utf8Note = "<instrument_note>脂血 山田</instrument_note>\r\n";
    auto declared = [](std::string doc, const char* name) {
        return qz::ReplaceAll(doc, "encoding=\"UTF-8\"", std::string("encoding=\"") + name + "\"");
    };
    static const std::vector<EncodingRow> rows{
        {"1410", "declares UTF-8, holds Shift_JIS: set aside, the file after it read",
         {Station("00999", "9.9", sjisNote), Station("00123", "5.2")},
         {"123:5.2:"},
         true,
         true},
        {"1410", "declares Shift_JIS and holds it: its note read",
         {declared(Station("00123", "5.2", sjisNote), "Shift_JIS")},
         {"123:5.2:", "123:脂血 山田:"},
         false,
         true},
        {"1410", "declares UTF-8 and holds it: its note read",
         {Station("00123", "5.2", utf8Note)},
         {"123:5.2:", "123:脂血 山田:"},
         false,
         true},
        {"3140", "declares UTF-8, holds Shift_JIS: refused, the next message read",
         {qz::ReplaceAll(Spot("00999", "199"), "Yamada", qz::ToCp932("山田")), Spot("00123", "128")},
         {"123:128:mmHg"},
         true},
        {"2590", "MSH-18 UNICODE UTF-8 and UTF-8 text: read",
         {Mek("UNICODE UTF-8", "山田^太郎", "個/視野")},
         {"456:6.4:個/視野"},
         false},
        {"2590", "MSH-18 repeated, UNICODE UTF-8 the first: read as UTF-8",
         {Mek("UNICODE UTF-8~ISO IR87", "山田^太郎", "個/視野")},
         {"456:6.4:個/視野"},
         false},
        {"2590", "MSH-18 UNICODE UTF-8, Shift_JIS text: refused, the next message read",
         {Mek("UNICODE UTF-8", qz::ToCp932("山田^太郎"), "10*3/uL"), Mek("UNICODE UTF-8", "", "10*3/uL", "C43")},
         {"456:6.4:10*3/uL"},
         true},
        {"2590", "no MSH-18, Shift_JIS text: read as the instruments' CP932",
         {Mek("", qz::ToCp932("山田^太郎"), qz::ToCp932("個/視野"))},
         {"456:6.4:個/視野"},
         false},
    };
    return rows;
}

} // namespace

TEST(DeclaredEncoding, TheDeclaredEncodingIsReadAndBytesNotOfItAreRefused)
{
    for (const EncodingRow& row : EncodingRows()) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        LinkRig rig(row.code, nullptr);
        Deliver(rig, row.inputs, row.folder);
        EXPECT_EQ(qz::test::ImportedItems(rig.base(), rig.ctx.jyusinDataPath, row.code,
                                          {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT", "T_KENSABODY.TANI"}),
                  row.stored);
        EXPECT_EQ(std::any_of(rig.pane.begin(), rig.pane.end(),
                              [](const std::string& l) { return l.find("文字コード不正") != std::string::npos; }),
                  row.refused);
        if (row.folder && row.refused)
            EXPECT_TRUE(std::filesystem::exists(rig.base() / "Quarantine" / (std::string(row.code) + "_1") / "r0.xml"));
    }
}

// The bound refuses only what is deeper than it: a reading nested just within it is read, and
// on a stack of 1 MiB, far less than a walk that called itself per level would need.
TEST(DeepXml, AReadingNestedWithinTheBoundIsReadWithoutRecursion)
{
    std::string open, close;
    for (int i = 0; i < qz::kXmlDepthLimit - 10; ++i) {
        open += "<x>";
        close += "</x>";
    }
    const std::string message = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SpotMessage>\r\n<Data Type=\"SendVitals\">\r\n"
                                "<Patient ID=\"00123\">Yamada</Patient>\r\n" + open +
                                "<NIBP>\n<Value Type=\"0\">\n<SYS Unit=\"mmHg\">128</SYS>\n"
                                "<MeasureTime>2026/12/16 10:20:30</MeasureTime>\n</Value>\n</NIBP>\n" + close +
                                "</Data>\r\n</SpotMessage>\r\n";
    LinkRig rig("3140", nullptr);
    rig.link = MakeLink(LinkEnv{rig.ctx, &ProgramParser});
    struct Call {
        LinkRig* rig;
        const std::string* message;
    } call{&rig, &message};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 1024 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      auto* c = static_cast<Call*>(p);
                      c->rig->Feed(*c->message);
                      return nullptr;
                  },
                  &call),
              0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(qz::test::ImportedItems(rig.base(), rig.ctx.jyusinDataPath, "3140",
                                      {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
              std::vector<std::string>{"123:128"});
}

// ---- One decode for every XML entry --------------------------------------------------------------
//
// Every reader of XML documents from outside reads the encoding the document's byte-order mark or
// declaration names, and its own rule when it names none: UTF-8, XML's own (1410 station files,
// 3140 and 2550 over the network), or the instrument's Shift_JIS (1645, and 2210 and 2340 alike by
// their tag lines; 1020). A name no converter knows, or bytes that are not of the named encoding,
// refuse the document with the reason, and the document after it is read. The main program's
// patient files are tested with the patient import (tests/main/patients).

namespace {

struct XmlEntry {
    const char* code;
    bool folder;
    const char* undeclared;  // the converter name of the reader's rule for a document that names none
    bool tree;               // read as a tree, its text checked (not by its tag lines)
    // The entry's inputs for a patient, each document in UTF-8 with the declaration
    // encoding="UTF-8", then the value that patient's stored item holds.
    std::vector<std::string> (*inputs)(const std::string& id);
    const char* value;
};

std::vector<std::string> Conversation2550(const std::string& obs)
{
    return {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HEL.R01>\r\n<HDR/>\r\n</HEL.R01>\r\n",
            "<DST.R01>\r\n<DST/>\r\n</DST.R01>\r\n", obs, "<EOT.R01>\r\n</EOT.R01>\r\n"};
}

const XmlEntry kXmlEntries[] = {
    {"1410", true, "UTF-8", true, [](const std::string& id) { return std::vector<std::string>{Station(id, "5.2")}; }, "5.2"},
    {"3140", false, "UTF-8", true, [](const std::string& id) { return std::vector<std::string>{Spot(id, "128")}; }, "128"},
    {"2550", false, "UTF-8", true,
     [](const std::string& id) {
         return Conversation2550("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + Observation(id, "5.1"));
     },
     "5.1"},
    {"1645", true, "CP932", false, [](const std::string& id) { return std::vector<std::string>{Ct1(id, "14")}; }, "14///"},
    {"1020", true, "CP932", false,
     [](const std::string& id) {
         return std::vector<std::string>{qz::ReplaceAll(Cm200(id, "1540"), "Shift_JIS", "UTF-8")};
     },
     "1540"},
};

// `doc` (UTF-8, declaring UTF-8) declaring `name` instead (nullptr: no encoding named) and written
// in `code`; a document that is ASCII is left as it is, its declaration aside.
std::string Written(const std::string& doc, const char* name, const char* code)
{
    const std::string declared = name ? qz::ReplaceAll(doc, "encoding=\"UTF-8\"", std::string("encoding=\"") + name + "\"")
                                      : qz::ReplaceAll(doc, " encoding=\"UTF-8\"", "");
    return *qz::ConvertText(declared, "UTF-8", code);
}

struct EncodingCase {
    const char* what;
    const char* name;    // declared (nullptr: none)
    const char* code;    // the bytes' encoding ("": the entry's own rule)
    std::string id;      // the patient, as the document's text holds it
    const char* why;     // refused, and the log line says so; nullptr: read
    // Where the case applies: a lie that only a tree's text check shows.
    enum { Every, Trees } on = Every;
    std::string mark = "";
    std::string sent = "";  // the ID's bytes as written, where no converter writes them
};

// The documents of a case written as it says; in UTF-16 without a mark only a document that begins
// with its declaration can say what it is (the others of a conversation stay UTF-8).
std::string WrittenFor(const EncodingCase& c, const std::string& doc, const char* code)
{
    if (c.mark.empty() && std::string(code).rfind("UTF-16", 0) == 0 && doc.rfind("<?xml", 0) != 0) return doc;
    const std::string bytes = Written(doc, c.name, code);
    return c.mark + (c.sent.empty() ? bytes : qz::ReplaceAll(bytes, *qz::ConvertText("Q9Q", "UTF-8", code), c.sent));
}

} // namespace

TEST(DeclaredEncoding, EveryXmlEntryReadsTheEncodingItsDocumentNamesAndRefusesOneItCannot)
{
    const EncodingCase cases[] = {
        {"UTF-8 declared and held", "UTF-8", "UTF-8", "A7山田", nullptr},
        {"EUC-JP declared and held", "EUC-JP", "EUC-JP", "A7山田", nullptr},
        {"Shift_JIS declared and held", "Shift_JIS", "CP932", "A7山田", nullptr},
        {"ISO-8859-1 declared and held", "ISO-8859-1", "ISO-8859-1", "A7±", nullptr},
        {"none: the reader's own rule", nullptr, "", "A7山田", nullptr},
        {"UTF-16 with its mark", "UTF-16", "UTF-16LE", "A7山田", nullptr, EncodingCase::Every, "\xFF\xFE"},
        {"UTF-16 big-endian with its mark", "UTF-16", "UTF-16BE", "A7山田", nullptr, EncodingCase::Every, "\xFE\xFF"},
        {"UTF-16 without a mark", "UTF-16", "UTF-16LE", "A7山田", nullptr},
        {"UTF-16 with its mark, a surrogate half alone", "UTF-16", "UTF-16LE", "A7", "として読めないバイトがあります",
         EncodingCase::Every, "\xFF\xFE", std::string("A\0" "7\0\0\xD8", 6)},
        {"an encoding no converter knows", "X-NO-SUCH", "UTF-8", "A7", "符号化方式 X-NO-SUCH は読めません"},
        {"declares UTF-8, holds Shift_JIS", "UTF-8", "CP932", "A7山田", "として読めないバイトがあります"},
        {"declares EUC-JP, holds Shift_JIS", "EUC-JP", "CP932", "A7山田", "として読めないバイトがあります"},
        {"declares UTF-16, holds UTF-8", "UTF-16", "UTF-8", "A7山田", "の宣言が文書のバイトと合いません"},
        // Code page 932 reads the single byte 0x80 as U+0080, as Windows does: an XML character.
        {"Shift_JIS declared, its single byte 0x80", "Shift_JIS", "CP932", "A7\xC2\x80", nullptr, EncodingCase::Every, "",
         "A7\x80"},
    };
    for (const XmlEntry& e : kXmlEntries) {
        for (const EncodingCase& c : cases) {
            if (c.on == EncodingCase::Trees && !e.tree) continue;
            SCOPED_TRACE(std::string(e.code) + ": " + c.what);
            const char* code = *c.code ? c.code : e.undeclared;
            std::vector<std::string> inputs;
            for (const std::string& doc : e.inputs(c.sent.empty() ? c.id : "Q9Q")) inputs.push_back(WrittenFor(c, doc, code));
            for (const std::string& doc : e.inputs("55")) inputs.push_back(doc);
            LinkRig rig(e.code, nullptr);
            Deliver(rig, inputs, e.folder);
            std::vector<std::string> stored = qz::test::ImportedItems(
                rig.base(), rig.ctx.jyusinDataPath, e.code, {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"});
            std::vector<std::string> expected{"55:" + std::string(e.value)};
            if (!c.why) expected.push_back(c.id + ":" + e.value);
            // 1645 also keeps the measure time as an item.
            if (std::string(e.code) == "1645")
                for (const std::string& s : std::vector<std::string>(expected)) expected.push_back(s.substr(0, s.find(':')) + ":09:05");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(stored, expected);
            const bool said = std::any_of(rig.pane.begin(), rig.pane.end(), [&](const std::string& l) {
                return c.why && l.find(c.why) != std::string::npos;
            });
            EXPECT_EQ(said, c.why != nullptr);
            if (c.why && e.folder)
                EXPECT_TRUE(std::filesystem::exists(rig.base() / "Quarantine" / (std::string(e.code) + "_1") / "r0.xml"));
        }
    }
}

// ---- Control characters by reference -------------------------------------------------------------
//
// A character reference to a control character that XML has no place for is no XML text:
// "12&#0;34" was read as patient "12" by every reader of a tree (1410, 3140, 2550). The document is
// refused where it is loaded, as one with the raw control is, with its reason; nothing of it goes
// over, under "12" or any other patient, and the document after it is read. An ID is one line:
// "12&#10;34" (an LF, legal XML text) refuses its record, never goes over as "1234", and so does a
// DEL; a C1 control is an XML character and the ID keeps it. The tag-line readers (1645, 1020) read no
// reference: "&#0;" is text to them. The main program's patient files are tested with the patient
// import (tests/main/patients).
TEST(ControlCharacters, AReferenceToAControlCharacterRefusesTheDocumentOnEveryTreeReader)
{
    const struct {
        std::string id;
        const char* why;  // nullptr: read
        const char* stored = nullptr;
    } cases[] = {
        {"12&#0;34", "制御文字 U+0000"},
        {"12&#x0;34", "制御文字 U+0000"},
        {"&#0;1234", "制御文字 U+0000"},
        {"12&#27;34", "制御文字 U+001B"},
        {"12&#x7f;34", "項目4に制御文字があります"},
        {"12&#128;34", nullptr, "12\xC2\x80" "34"},
        {"12\x01" "34", "制御文字 U+0001"},
        {"12&#10;34", "項目4に制御文字があります"},
        {"12&#13;34", "項目4に制御文字があります"},
        {"12&#x41;34", nullptr, "12A34"},
    };
    for (const XmlEntry& e : kXmlEntries) {
        if (!e.tree) continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(e.code) + ": " + c.id);
            std::vector<std::string> inputs = e.inputs(c.id);
            for (const std::string& doc : e.inputs("55")) inputs.push_back(doc);
            LinkRig rig(e.code, nullptr);
            Deliver(rig, inputs, e.folder);
            std::vector<std::string> expected{"55:" + std::string(e.value)};
            if (c.stored) expected.push_back(std::string(c.stored) + ":" + e.value);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(qz::test::ImportedItems(rig.base(), rig.ctx.jyusinDataPath, e.code,
                                              {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
                      expected);
            const bool said = std::any_of(rig.pane.begin(), rig.pane.end(), [&](const std::string& l) {
                return c.why && l.find(c.why) != std::string::npos;
            });
            EXPECT_EQ(said, c.why != nullptr);
            // Each on its entry's road: a link keeps the message raw; a station file that is no XML
            // text is set aside whole.
            if (c.why && !e.folder) EXPECT_FALSE(Files(rig.base() / "Slog").empty());
            if (c.why && e.folder && std::string(c.why).rfind("制御文字 U+", 0) == 0)
                EXPECT_TRUE(std::filesystem::exists(rig.base() / "Quarantine" / (std::string(e.code) + "_1") / "r0.xml"));
        }
    }
}

// A document sent in UTF-16 over a link is framed, read in its encoding and answered as the link
// answers every document it reads or refuses: the POCT1-A device gets "AA" for an observation read
// and "AE" for one whose bytes are not UTF-16; the monitor's SendVitals gets the status answer
// either way. (The glucose analyser's socket program: tests/capturesocket/core.)
TEST(DeclaredEncoding, AUtf16DocumentOverALinkIsAnsweredAsTheLinkAnswersAnyDocument)
{
    const auto utf16 = [](const std::string& doc, const qz::test::Utf16Form& form) {
        return qz::test::InUtf16(qz::ReplaceAll(doc, "\"UTF-8\"", "\"UTF-16\""), form);
    };
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    for (const qz::test::Utf16Form& f : qz::test::Utf16Forms()) {
        SCOPED_TRACE(f.what);
        {
            LinkRig rig("2550", nullptr);
            Deliver(rig, Conversation2550(utf16(decl + Observation("A7山田", "5.1"), f)), false);
            std::string types;
            for (std::size_t at = rig.replies.find("ACK.type_cd V=\""); at != std::string::npos;
                 at = rig.replies.find("ACK.type_cd V=\"", at + 1))
                types += rig.replies.substr(at + 15, 2) + " ";
            EXPECT_EQ(types, f.lie ? "AA AA AE " : "AA AA AA ");
            EXPECT_EQ(qz::test::ImportedItems(rig.base(), rig.ctx.jyusinDataPath, "2550",
                                              {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
                      f.lie ? std::vector<std::string>{} : std::vector<std::string>{"A7山田:5.1"});
        }
        {
            LinkRig rig("3140", nullptr);
            // A document cut off by the next one's start gets no answer and is kept raw.
            Deliver(rig, {utf16(Spot("99", "199"), f).substr(0, 120), utf16(Spot("A7山田", "128"), f), Spot("55", "128")},
                    false);
            std::size_t answers = 0;
            for (std::size_t at = rig.replies.find("<Status>OK</Status>"); at != std::string::npos;
                 at = rig.replies.find("<Status>OK</Status>", at + 1))
                ++answers;
            EXPECT_EQ(answers, 2u);
            std::vector<std::string> expected{"55:128"};
            if (!f.lie) expected.insert(expected.begin(), "A7山田:128");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(qz::test::ImportedItems(rig.base(), rig.ctx.jyusinDataPath, "3140",
                                              {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
                      expected);
            const bool said = std::any_of(rig.pane.begin(), rig.pane.end(), [](const std::string& l) {
                return l.find("UTF-16LE として読めないバイトがあります") != std::string::npos;
            });
            EXPECT_EQ(said, f.lie);
        }
    }
}
