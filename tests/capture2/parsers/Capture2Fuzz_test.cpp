// Random and cut-short transmissions for every parser of the bidirectional program: none may throw,
// fail or write a line that does not have the result-file shape.
#include "base/foundation/Text.h"
#include "tests/capture2/parsers/Ostrel2Blocks.h"

#include <random>

namespace {

using qz::parsers::ParserRoutine;
using qz::parsers::test::Harness;

std::string RandomText(std::mt19937& rng, std::size_t length)
{
    static const std::vector<std::string> pool = {"0", "1", "5", " ", ".", "-", "<", ">", ",", "|", "^", "/", ":",
                                                  "H", "L", "R", "J", "M", "Q", "O", "P", "[", "]", "\x02", "\x03",
                                                  "\x17", "\r", "血", "・", "TOMEY", "[IOP]", "ID:", "AIA-"};
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += pool[rng() % pool.size()];
    return s;
}

TEST(Capture2Fuzz, EveryParserSurvivesRandomAndTruncatedInput)
{
    struct Row {
        const char* code;
        ParserRoutine routine;
        bool blocks;  // reads block files (else the received records)
        std::size_t fields;
    };
    const Row rows[] = {
        {"0980", qz::capture2::HA8180HostEdit, true, 26},   {"1160", qz::capture2::AIA900HostEdit, true, 19},
        {"1190", qz::capture2::XS800iHostEdit, true, 19},   {"1660", qz::capture2::Cobas6000Edit, true, 19},
        {"1730", qz::capture2::CobasE411HostEdit, true, 19}, {"0990", qz::capture2::GlutestMintEdit, true, 19},
        {"1671", qz::capture2::RSM1HostEdit, false, 19},    {"2620", qz::capture2::FT01Edit, false, 19},
        {"1650", qz::capture2::CA510Edit, false, 19},       {"2140", qz::capture2::Hitachi7180Edit, false, 19},
        {"2990", qz::capture2::Hitachi3100Edit, false, 19},
    };
    std::mt19937 rng(20261217);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        Harness h(row.code);
        h.ctx.settings.outIP = "1";
        h.ctx.settings.log = "1";
        for (int round = 0; round < 40; ++round) {
            h.ctx.settings.ft01Format = round % 2 ? "1" : "0";
            std::vector<std::string> pieces;
            for (int n = 0, count = 1 + static_cast<int>(rng() % 6); n < count; ++n) {
                std::string rec = std::string(1, "HPOQRL"[rng() % 6]) + "|" + RandomText(rng, rng() % 60);
                if (row.code == std::string("1671")) rec = "  " + std::string(1, "JMX"[rng() % 3]) + RandomText(rng, rng() % 120);
                pieces.push_back(row.blocks && n % 2 ? qz::capture2::test::AstmFrame(n, rec) : rec);
            }
            // Cut the last piece short, on a character boundary.
            std::string& last = pieces.back();
            std::size_t cut = rng() % (last.size() + 1);
            while (cut < last.size() && (static_cast<unsigned char>(last[cut]) & 0xC0) == 0x80) ++cut;
            last.resize(cut);
            qz::parsers::ParseReport r;
            if (row.blocks) {
                r = qz::capture2::test::Transmit(h, row.routine, pieces);
            } else {
                r = h.Run(row.routine, pieces);
            }
            ASSERT_FALSE(r.failed) << r.failure;
            for (const auto& file : h.Files())
                for (const std::string& line : file)
                    if (line.rfind("ERROR:", 0) != 0)
                        EXPECT_EQ(qz::Split(line, ',').size(), row.fields) << line;
        }
    }
}

} // namespace
