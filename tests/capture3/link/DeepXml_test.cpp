// An XML document nested 100,000 levels deep, followed by a good one, through every XML reader of
// the capture programs: the deep one is refused as malformed (kept, with its log line), nothing
// of it goes over, the program goes on and the good one behind it is stored.
//   1410  IDEXX station files in the link folder (the deep file set aside, the file after it read)
//   3140  vital-signs monitor messages over TCP (the next message read)
//   2550  POCT1-A conversation: an observation message of its own beside a good one
// The other XML readers hold no tree walk of their own: the main program's patient files (XPath,
// no recursion) and the glucose link of the socket program (nesting bounded at 32 where the
// message is read, tests/capturesocket) are tested where they live.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>

#include "base/foundation/XmlTree.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ParserTable.h"
#include "tests/capture/parsers/ImportRoad.h"
#include "tests/capture3/link/LinkSeams.h"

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

struct Row {
    const char* code;
    const char* what;
    std::vector<std::string> inputs;  // link-folder files in name order, or the arrivals
    std::vector<std::string> stored;  // "patient:value" of every stored item, sorted
    bool folder = false;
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
    };
    return rows;
}

// Two ticks of the code's folder importer: the first sees the files, the second takes them.
void ImportFolder(LinkRig& rig, const std::vector<std::string>& files)
{
    const std::filesystem::path in = rig.base() / "InData";
    std::filesystem::create_directories(in);
    rig.ctx.settings.inData = in.string();
    for (std::size_t n = 0; n < files.size(); ++n)
        ASSERT_TRUE(qz::WriteFileAtomic(in / ("r" + std::to_string(n) + ".xml"), files[n]));
    const qz::parsers::ParserEntry* entry = qz::parsers::FindParser(rig.ctx.Code4());
    ASSERT_NE(entry, nullptr);
    qz::parsers::ImportMemory memory;
    for (int tick = 0; tick < 2; ++tick) {
        qz::parsers::ParseInput input;
        input.importMemory = &memory;
        qz::parsers::RunParser(entry->run, rig.ctx, input);
    }
}

} // namespace

TEST(DeepXml, ADocumentNestedTooDeepIsRefusedAndTheReaderGoesOn)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        LinkRig rig(row.code, nullptr);
        if (row.folder) {
            ImportFolder(rig, row.inputs);
            // The deep file is set aside, so that it never holds up the files behind it.
            EXPECT_TRUE(std::filesystem::exists(rig.base() / "Quarantine" / row.code / "r0.xml"));
            EXPECT_FALSE(std::filesystem::exists(rig.base() / "InData" / "r1.xml"));
        } else {
            rig.link = MakeLink(LinkEnv{rig.ctx, &ProgramParser});
            ASSERT_TRUE(rig.link);
            for (const std::string& a : row.inputs) rig.Feed(a);
        }
        EXPECT_EQ(qz::test::ImportedItems(rig.base(), rig.ctx.jyusinDataPath, row.code,
                                          {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
                  row.stored);
        const std::string reason = "要素の入れ子が " + std::to_string(qz::kXmlDepthLimit) + " 段を超えています";
        EXPECT_TRUE(std::any_of(rig.pane.begin(), rig.pane.end(),
                                [&](const std::string& l) { return l.find(reason) != std::string::npos; }))
            << "no log line says why the deep document was refused";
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
