// What the shared parser frame does with a reception that holds nothing, per parser: the no-data
// line where the parser tests for it, otherwise an empty file handed over or deleted as the
// parser's hand-over rule says, and the closing log line that goes with each.
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

const std::string kTime = ":2026-12-16 10:20:30";

enum class Outcome {
    NoDataLine, // a file holding only "ERROR:受信データなし。," code "," name, logged as written
    Deleted,    // no file anywhere, logged "Size=0のため出力なし -- "
    Nothing,    // the parser stops before its result file: no file, no log line
};

struct Case {
    const char* code;
    Outcome outcome;
    // The patient ID and entry key of the log line: the frame's defaults, unless the parser's own
    // steps leave them as nothing reset them (then only the line's start is compared).
    bool defaultIds = true;
};

void Check(const Case& c)
{
    SCOPED_TRACE(c.code);
    Harness h(c.code);
    ParseReport r = h.Run({""});
    EXPECT_FALSE(r.failed) << r.failure;
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
    const std::string code = c.code;
    auto logged = [&](const std::string& text) {
        ASSERT_EQ(h.pane.size(), 1u);
        if (c.defaultIds)
            EXPECT_EQ(h.pane[0], text + code + "-0-0" + kTime);
        else
            EXPECT_EQ(h.pane[0].rfind(text + code + "-", 0), 0u) << h.pane[0];
    };
    switch (c.outcome) {
    case Outcome::NoDataLine:
        ASSERT_EQ(h.Files().size(), 1u);
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。," + code + ",Analyser"});
        logged("出力完了(Write) -- ");
        break;
    case Outcome::Deleted:
        EXPECT_TRUE(h.Files().empty());
        logged("Size=0のため出力なし -- ");
        break;
    case Outcome::Nothing:
        EXPECT_TRUE(h.Files().empty());
        EXPECT_TRUE(h.pane.empty());
        break;
    }
}

// Coagulation, blood gas and further blood count parsers that read received records or frames.
TEST(FrameVariants, EmptyReceptionOfTheCoagulationAndBloodGasParsers)
{
    const Case cases[] = {
        // The record-list parsers that test for an empty record.
        {"0100", Outcome::NoDataLine}, // COAG2
        {"0270", Outcome::NoDataLine}, // CGO2
        {"1600", Outcome::NoDataLine}, // CG02N
        {"1550", Outcome::NoDataLine}, // Hemochron
        {"1551", Outcome::NoDataLine}, // Hemochron, second form
        {"0660", Outcome::NoDataLine}, // SE1520
        {"0830", Outcome::NoDataLine, false}, // GASTAT mini: its defaults come after the test
        {"1110", Outcome::NoDataLine, false}, // GASTAT navi
        {"2560", Outcome::NoDataLine}, // STAX3
        {"1770", Outcome::NoDataLine, false}, // GASTAT 1800
        {"1420", Outcome::NoDataLine}, // POC one
        {"1970", Outcome::NoDataLine}, // SB-1430
        // The others leave an empty file, which their hand-over deletes, or stop at their record test.
        {"2510", Outcome::Deleted},        // ABL5
        {"2500", Outcome::Deleted, false}, // DCV-2006: no patient before a patient record
        {"2880", Outcome::Deleted},        // DxH 500
        {"2780", Outcome::Nothing},        // CA-600
        {"0650", Outcome::Nothing},        // blood gas 348
        {"2870", Outcome::Nothing},        // GASTAT 700
    };
    for (const Case& c : cases)
        Check(c);
}

// Chemistry, immunoassay and HbA1c parsers B that read received records or frames: an empty file
// moved or deleted by the parser's row of the frame, or the no-data line where the parser tests.
TEST(FrameVariants, EmptyReceptionOfTheChemistryParsersB)
{
    const Case cases[] = {
        {"0130", Outcome::NoDataLine}, {"0140", Outcome::NoDataLine}, {"0870", Outcome::NoDataLine},
        {"0900", Outcome::NoDataLine}, {"1300", Outcome::NoDataLine}, {"0930", Outcome::NoDataLine},
        {"0940", Outcome::NoDataLine}, {"1745", Outcome::NoDataLine}, {"1940", Outcome::NoDataLine},
        {"2760", Outcome::NoDataLine}, {"1950", Outcome::Deleted},    {"0980", Outcome::Deleted},
        {"1120", Outcome::Deleted},    {"2010", Outcome::Deleted},    {"1695", Outcome::Deleted},
        {"2730", Outcome::Deleted},    {"2910", Outcome::Deleted},    {"3000", Outcome::Deleted},
        {"3150", Outcome::Deleted},    {"2570", Outcome::Nothing},    {"2810", Outcome::Nothing},
        {"3070", Outcome::Nothing},
    };
    for (const Case& c : cases)
        Check(c);
}

} // namespace
} // namespace qz::parsers::test
