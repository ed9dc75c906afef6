// What the shared parser frame does with a reception that holds nothing, per parser: the no-data
// line where the parser tests for it, otherwise an empty file handed over or deleted as the
// parser's hand-over rule says, and the closing log line that goes with each. Record and frame
// parsers get an empty record, block-file parsers a reception of ENQ and EOT alone.
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qz::parsers::test {
namespace {

const std::string kTime = ":2026-12-16 10:20:30";

enum class Outcome {
    NoDataLine, // a file holding only "ERROR:受信データなし。," code "," name, logged as written
    Deleted,    // no file anywhere, logged "Size=0のため出力なし -- "
    Nothing,    // the parser stops before its result file: no file, no log line
    LoggedOnly, // the parser hands its file over whatever it holds: without a line it is not made, and
                // "Size=0のため出力なし -- " says that nothing went over
    ClosingOnly, // no file goes over, the parser's own closing line for the reception logged all the same
};

struct Case {
    const char* code;
    Outcome outcome;
    // The patient ID and entry key of the log line: the frame's defaults, unless the parser's own
    // steps leave them as nothing reset them (then only the line's start is compared).
    bool defaultIds = true;
    // Patient ID and entry key of the log line where they are compared.
    const char* ids = "0-0";
};

void Check(const Case& c, bool blockFiles = false)
{
    SCOPED_TRACE(c.code);
    Harness h(c.code);
    ParseReport r = blockFiles ? h.RunBlocks({"\x05", "\x04"}, 1) : h.Run({""});
    EXPECT_FALSE(r.failed) << r.failure;
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
    const std::string code = c.code;
    auto logged = [&](const std::string& text) {
        ASSERT_EQ(h.pane.size(), 1u);
        if (c.defaultIds)
            EXPECT_EQ(h.pane[0], text + code + "-" + c.ids + kTime);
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
    case Outcome::LoggedOnly:
        EXPECT_TRUE(h.Files().empty());
        logged("Size=0のため出力なし -- ");
        break;
    case Outcome::ClosingOnly:
        EXPECT_TRUE(h.Files().empty());
        logged("出力完了(Write) -- ");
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
        {"2500", Outcome::Deleted},        // DCV-2006: no patient before a patient record, logged as "0"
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

// Parsers of both groups that read block files: the row of the frame each belongs to (an empty file
// moved or deleted), unless the parser's own steps stop before a file or start one per sample.
TEST(FrameVariants, EmptyReceptionOfTheBlockFileParsers)
{
    const Case cases[] = {
        {"1240", Outcome::LoggedOnly},                   // ABL800: always one file
        {"2350", Outcome::LoggedOnly},                   // i-STAT
        {"0860", Outcome::LoggedOnly, true, "-0"},       // OPTICCA: no patient without a patient record
        {"1200", Outcome::ClosingOnly},             // IRMA: a file per sample, the line once at the end
        {"1900", Outcome::Deleted},                 // XN-350
        {"0740", Outcome::LoggedOnly},                   // HA-8160
        {"2460", Outcome::LoggedOnly},                   // SD-4810: one line for the reception
        {"0410", Outcome::LoggedOnly},                   // DCA 2000
        {"0550", Outcome::LoggedOnly},                   // DCA Vantage
        {"2320", Outcome::LoggedOnly},                   // AQT90
        {"1540", Outcome::Deleted},                 // A1c iGear
        {"1541", Outcome::Deleted},
        {"1960", Outcome::Deleted},                 // BITROS ECiQ
        {"2030", Outcome::Nothing},                 // Triage: no result record, no file
        {"1580", Outcome::Nothing},                 // HLC-723GX: no line of ten characters
    };
    for (const Case& c : cases)
        Check(c, true);
}

// Raw saves by input kind, with a clock that moves on at every reading: received records save
// record 0 as number 1 (the second form of Hemochron record 1 as 2 besides, under a stamp of its
// own), frames every frame under its index and one stamp (ADVIA560 a fresh stamp each), block files
// each block read under its number and one stamp, with the parser's extension; IRMA saves nothing.
TEST(FrameVariants, RawSavesOfEachInputKind)
{
    struct RawCase {
        const char* code;
        bool blocks;
        std::vector<std::string> names; // "<number>.<extension>" of every save, in name order
        bool oneStamp;
    } cases[] = {
        {"1240", true, {"0001.txt", "0002.txt"}, true},                         // blocks 1 to count - 1
        {"2350", true, {"0001.txt", "0002.txt"}, true},
        {"0860", true, {"0001.csv", "0002.csv"}, true},
        {"1900", true, {"0000.csv", "0001.csv", "0002.csv", "0003.csv"}, true}, // blocks 0 to count
        {"1200", true, {}, true},
        {"2510", false, {"0000.txt", "0001.txt", "0002.txt"}, true},
        {"2500", false, {"0000.txt", "0001.txt", "0002.txt"}, true},
        {"2880", false, {"0000.txt", "0001.txt", "0002.txt"}, true},
        {"2580", false, {"0000.txt", "0001.txt", "0002.txt"}, true},
        {"2870", false, {"0000.txt", "0001.txt", "0002.txt"}, true},
        {"2430", false, {"0000.txt", "0001.txt", "0002.txt"}, false},
        {"0100", false, {"0001.txt"}, true},
        {"1550", false, {"0001.txt"}, true},
        {"1551", false, {"0001.txt", "0002.txt"}, false},
        // Chemistry parsers B: the same rows; some block-file parsers save as "csv".
        {"1960", true, {"0001.csv", "0002.csv"}, true},
        {"2060", true, {"0001.csv", "0002.csv"}, true},
        {"2290", true, {"0000.csv", "0001.csv", "0002.csv", "0003.csv"}, true},
        {"2910", false, {"0000.txt", "0001.txt", "0002.txt"}, true},
        {"0980", false, {"0000.txt"}, true}, // its header names no HA-8180: the later frames are not saved
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.code);
        Harness h(c.code);
        h.ctx.settings.log = "1";
        int tick = 0;
        h.ctx.process->now = [&tick] { return capture::LocalTime{2026, 12, 16, 10, 20, tick++ % 60}; };
        if (c.blocks)
            h.RunBlocks({"\x05", "\x02" "1H|\\^&|||OPTI^CCA-1", "\x02" "2L|1", "\x04"}, 3);
        else
            h.Run({"\x02" "1H|\\^&", "\x02" "2L|1", "x"});
        const std::filesystem::path slog = std::filesystem::path(h.ctx.baseFolder) / "Slog";
        std::vector<std::string> names;
        std::set<std::string> stamps;
        if (std::filesystem::exists(slog))
            for (const auto& e : std::filesystem::recursive_directory_iterator(slog)) {
                if (!e.is_regular_file())
                    continue;
                // "<code>-<slot>-<stamp>_<number>.<extension>"
                const std::string name = e.path().filename().string();
                const std::size_t cut = name.rfind('_');
                EXPECT_EQ(name.rfind(std::string(c.code) + "-01-", 0), 0u) << name;
                names.push_back(name.substr(cut + 1));
                stamps.insert(name.substr(8, cut - 8));
            }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        if (!names.empty())
            EXPECT_EQ(stamps.size() == 1, c.oneStamp);
    }
}

} // namespace
} // namespace qz::parsers::test
