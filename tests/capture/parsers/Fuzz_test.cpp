// Random and cut-short receptions for every registered parser: none may throw, fail or write a
// line that does not have the result-file shape.
#include "tests/capture/parsers/ParserHarness.h"
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"

#include "base/foundation/AtomicFile.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/SeqLoad.h"
#include "capture/common/StartTables.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string_view>

namespace qz::parsers::test {
namespace {

// `length` counts picks from the pool, not bytes: the two non-ASCII entries take several bytes
// each. Since entries are appended whole, the text never holds half a character.
std::string RandomText(std::mt19937& rng, std::size_t length)
{
    // The pool mixes digits, field separators, judgement letters and the control characters that
    // frame messages (STX, ETX, ETB, EOT), so that random text can hit the branches parsers take
    // on them. The blank is listed twice and so comes up twice as often as any other entry.
    static const std::vector<std::string> pool = {
        "0", "1", "5", "9", " ", " ", ".", "-", "+", "<", ">", ",", "|", "^", "!", "/", ":", "H", "L",
        "K", "O", "R", "D", "U", "E", "h", "q", "s", "u", "\x02", "\x03", "\x17", "\x04", "血", "μ"};
    std::string s;
    for (std::size_t i = 0; i < length; ++i)
        s += pool[rng() % pool.size()];
    return s;
}

// A plausible reception to cut short: keeps the parsers' own markers in place.
std::string Plausible(std::mt19937& rng, const std::string& code)
{
    // Later calls overwrite earlier ones, so the order matters: "D1U" replaces three characters
    // inside the date written just before it.
    Record r(340);
    r.At(1, "26/12/15").At(9, "RESULT").At(22, "12.3 H 4.56  0.3 *");
    r.At(2, "D1U").At(45, "20261215").At(270, "K");
    // The values are eight characters wide and follow each other without a gap. The last one
    // starts at 327 and ends at 334, inside the 340 characters.
    for (std::size_t c = 71; c < 330; c += 8)
        r.At(c, " 12.34  ");
    if (rng() % 2)
        r.At(1, "MEK");
    std::string s = r.str();
    // These codes get a comma-separated record instead, so the fixed columns built above are
    // thrown away for them.
    if (code == "0840" || code == "1470" || code == "0350")
        s = "21,123,CRP,15,7,31,9,5,1.25,mg/dL,,H,x,2024/01/05,10:23:45";
    return s;
}

TEST(ParserFuzz, EveryParserSurvivesRandomAndTruncatedInput)
{
    // The fixed seed makes a failure repeatable. One generator serves all parsers and rounds, so a
    // single case can be reached only by repeating the draws before it, and a new entry in the
    // list changes the input of the parsers behind it.
    std::mt19937 rng(20261216);
    for (const ParserEntry& entry : ParserEntries()) {
        SCOPED_TRACE(std::string(entry.code));
        // One harness lives through all 60 rounds of a parser, so files and state left by one
        // round are present in the next.
        Harness h(std::string(entry.code));
        h.ctx.settings.outIP = "1";
        h.ctx.settings.log = "1";
        // The MEDIS imports read ".dat" files and write fields 21 to 25.
        const bool medis = entry.code == "9010" || entry.code == "9040" || entry.code == "9050" || entry.code == "9060";
        if (medis) { // they read the patients' sex from the results database
            // The tables must exist before the first run, because these imports look patients up
            // in them.
            sql::Database db(std::filesystem::path(h.ctx.baseFolder) / "QZ_Varnet.hvm");
            db::CreateResultsSchema(db);
        }
        // The program loads the column order of the sorted outside-lab imports at start (written
        // with its built-in rows when missing).
        if (entry.code == "9017" || entry.code == "9018")
            h.ctx.Tables().seq = capture::SeqLoad(h.ctx);
        for (int round = 0; round < 60; ++round) {
            ParseReport r;
            if (entry.input == ParserInput::LinkFolder) {
                // Files left in the link folder, taken at the second tick that sees them.
                const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "in";
                std::filesystem::create_directories(in);
                h.ctx.settings.inData = in.string();
                // Every third round starts like a real message but is never closed: random text
                // follows the opening tags, so an XML reader meets a broken document inside an
                // assay result.
                const std::string text = round % 3 == 0 ? "<message message_id=\"1\"><result requisition_number=\"1\" "
                                                           "instrument=\"VetLyte\"><assay_result assay_name=\"K\">" +
                                                               RandomText(rng, rng() % 80)
                                                         : RandomText(rng, rng() % 400);
                // The same text is stored under several extensions, so an import finds a file
                // whichever of them it looks for. The round number in the name keeps a file from
                // replacing one of an earlier round.
                WriteFileAtomic(in / ("RT" + std::to_string(round) + ".csv"), text);
                WriteFileAtomic(in / ("r" + std::to_string(round) + ".xml"), text);
                WriteFileAtomic(in / ("r" + std::to_string(round) + ".cds"), text);
                if (medis)
                    WriteFileAtomic(in / ("r" + std::to_string(round) + ".dat"), text);
                h.Tick();
                r = h.Tick();
            } else if (entry.input == ParserInput::BlockFiles) {
                std::vector<std::string> blocks;
                // `count` is drawn once, in the initialiser. A draw in the loop condition would
                // change the limit at each pass.
                for (int n = 0, count = 1 + static_cast<int>(rng() % 6); n < count; ++n) {
                    std::string rec = std::string(1, "HPORLC"[rng() % 6]) + "|" + RandomText(rng, rng() % 60);
                    // Even blocks are framed with STX, a sequence number and CR ETX, odd ones are
                    // bare records. The literal is split before "00" because a hex escape takes
                    // all the hex digits that follow it.
                    blocks.push_back(n % 2 ? rec : "\x02" + std::to_string(n % 8) + rec + "\r\x03" "00");
                }
                // The number ranges from 0 to 7 while there are 1 to 6 blocks, so it may point
                // short of the last block or beyond it.
                r = h.RunBlocks(blocks, static_cast<int>(rng() % 8));
            } else {
                std::string base = round % 2 ? Plausible(rng, std::string(entry.code)) : RandomText(rng, rng() % 400);
                // The modulus is one more than the size, so both the empty text and the uncut one
                // can come up.
                std::size_t cut = base.empty() ? 0 : rng() % (base.size() + 1);
                // Bytes of the form 10xxxxxx continue a UTF-8 character. If the cut falls on the
                // second or third byte of a three-byte character, it moves back to the first. It
                // cannot run below 0, because the text starts with a whole character.
                while (cut < base.size() && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
                    --cut; // received text is whole characters: the receiver decoded it
                std::vector<std::string> records;
                for (int n = 0, count = 1 + static_cast<int>(rng() % 4); n < count; ++n)
                    records.push_back(n == 0 ? base.substr(0, cut) : RandomText(rng, rng() % 30));
                r = h.Run(records);
            }
            EXPECT_FALSE(r.failed) << r.failure;
            // The HbA1c analysers that report a rack position write it as field 26.
            static const std::set<std::string_view> rackCodes = {"0420", "0980", "1120", "1580",
                                                                 "1690", "1695", "2010"};
            const bool rack = rackCodes.count(entry.code) > 0;
            // OPTICCA adds an empty remark as field 20, ADVIA560 fields 20 to 26.
            // The in-house laboratory CSV imports write the sample's remark as field 20.
            const bool remark = entry.code == "0860" || entry.code == "9000" || entry.code == "9030";
            const bool allTexts = entry.code == "2430";
            // The converted tables' lines carry the free columns up to field 25.
            const bool freeColumns = entry.code == "9990";
            // The outside laboratories' QZ_Base lines end in a comma after field 20.
            const bool qzBase = (entry.code >= std::string_view("9011") && entry.code <= std::string_view("9018")) ||
                                entry.code == "1630";
            for (const auto& file : h.Files()) {
                for (const std::string& line : file) {
                    // The count includes commas that came in with the data. The random pool
                    // contains commas, so a parser that copies one into a field unchanged breaks
                    // the shape and is caught here.
                    std::size_t commas = static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
                    // Eighteen commas mean 19 fields, the plain result line, and are accepted for
                    // every code; the wider forms count only for the codes named above. The range
                    // "9011" to "9018" is compared as text, which works because the codes have
                    // equal length.
                    EXPECT_TRUE(line.rfind("ERROR:", 0) == 0 || commas == 18u || ((entry.code == "1410" || entry.code == "1340") && commas == 19u) ||
                                (rack && commas == 25u) || (remark && commas == 19u) || (allTexts && commas == 25u) ||
                                (qzBase && commas == 20u) || (medis && commas == 24u) ||
                                (freeColumns && commas == 24u))
                        << line;
                    // A carriage return left over from a frame would otherwise end up inside the
                    // last field of a line.
                    EXPECT_EQ(line.find('\r'), std::string::npos);
                }
            }
        }
    }
}

// Spirometers read their own block folders: random text blocks and random byte blocks there.
TEST(ParserFuzz, SpirometersSurviveRandomBlocks)
{
    std::mt19937 rng(20261217);
    // `text` and `binary` hold block names without extension; they become ".txt" and ".dat" files
    // in `folder`.
    struct Spiro {
        std::string code, folder;
        std::vector<std::string> text, binary;
    };
    const Spiro spiros[] = {
        {"0150", "c150", {"c150_0000", "c150_0101", "c150_0102", "c150_0201", "c150_0208"},
         {"c150_0301", "c150_0302", "c150_0303"}},
        {"0230", "c230", {"c230_0001", "c230_0002"}, {"c230_0003"}},
        {"0260", "c801", {"c801_1", "c801_2", "c801_3"}, {"c801_4", "c801_5"}},
        {"1150", "c1150", {"c1150_0000", "c1150_0101", "c1150_0102", "c1150_0201", "c1150_0202"},
         {"c1150_0301", "c1150_0302", "c1150_0401", "c1150_0402"}},
        {"0310", "c310", {"c310_0000", "c310_0100", "c310_0200", "c310_0202", "c310_0210", "c310_0230"},
         {"c310_0600", "c310_0620", "c310_0630"}},
        {"0720", "c105", {"c105_1", "c105_2", "c105_3"}, {"c105_4"}},
        {"2250", "c2250", {"c2250_1", "c2250_2", "c2250_3"}, {"c2250_4"}},
        {"3120", "c3120", {"c3120_0000", "c3120_0101", "c3120_0106", "c3120_0201", "c3120_0203"},
         {"c3120_0301", "c3120_0302", "c3120_0401", "c3120_0402"}},
    };
    for (const Spiro& sp : spiros) {
        SCOPED_TRACE(sp.code);
        Harness h(sp.code);
        h.ctx.settings.log = "1";
        const std::filesystem::path folder = std::filesystem::path(h.ctx.baseFolder) / sp.folder;
        for (int round = 0; round < 40; ++round) {
            // The folder is emptied each round, so that a block left out below is really missing
            // and not one from the round before.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            for (const std::string& name : sp.text) {
                // One block in five is left out on average, so the readers also meet incomplete
                // sets.
                if (rng() % 5 == 0)
                    continue;
                std::string t = RandomText(rng, rng() % 300);
                // Purely random text would hardly ever form a usable first block. The prefix
                // contains four-digit groups that match the block names in the table above, such
                // as 0101 and 0208, and the random text follows behind it.
                if (name == "c150_0000")
                    t = "\x01" "234500000000000000000000000" "0101010201020201020803010302030301050000" + t;
                if (name == "c310_0000")
                    t = std::string(67, ' ') + "0008100     200     202     210     230     600     620     630     " + t;
                // From here on several prefixes are used in about half the rounds, so that both a
                // readable start and a purely random one are tried.
                if (name == "c105_1" && rng() % 2)
                    t = "x,06";
                if (name == "c105_3" && rng() % 2)
                    t = "x,1,1," + t;
                if (name == "c1150_0000")
                    t = "\x01" "234500000000000000000000000" "01010102020102020301030204010402" + t;
                if (name == "c2250_1" && rng() % 2)
                    t = "x,y,10";
                // Up to 599 empty fields in front push the random text far to the right, which
                // tries field indexes at both ends of a long line.
                if (name == "c2250_3" && rng() % 2)
                    t = std::string(rng() % 600, ',') + t;
                if (name == "c3120_0000")
                    t = "\x01" "234500000000000000000000000" "01010106020102030301030204010402" + t;
                if (name == "c801_1")
                    t = rng() % 2 ? "x,05" : t;
                if (name == "c801_3" && rng() % 2)
                    t = "x,0,0,0,0," + t;
                // The file holds CP932 bytes, not the UTF-8 the text was built in, and ends in a
                // line break.
                std::string bytes = ToCp932(t + "\r\n");
                WriteFileAtomic(folder / (name + ".txt"), bytes);
            }
            for (const std::string& name : sp.binary) {
                if (rng() % 5 == 0)
                    continue;
                // Every fourth round allows blocks of up to 39999 bytes, the others up to 599. A
                // size of 0 is possible, so empty files are tried too.
                std::string b(rng() % (round % 4 == 0 ? 40000 : 600), '\0');
                // About a third of the bytes are forced to 0xFF and the rest take any value, which
                // makes runs of 0xFF common.
                for (char& c : b)
                    c = static_cast<char>(rng() % 3 == 0 ? 0xFF : rng() % 256);
                WriteFileAtomic(folder / (name + ".dat"), b);
            }
            // The received record is only random text; the measurement data stands in the folder
            // prepared above.
            ParseReport r = h.Run({RandomText(rng, 20)});
            EXPECT_FALSE(r.failed) << r.failure;
            for (const auto& file : h.Files())
                for (const std::string& line : file) {
                    std::size_t commas = static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
                    EXPECT_TRUE(line.rfind("ERROR:", 0) == 0 || commas == 18u) << line;
                }
        }
    }
}

// The rapid-test readers with inputs that get past their gates: SL-4720 messages from the X record
// that opens them, SF-5510 messages closed by EOT, laboratory-system DAT lines, data-system
// ctrl/csv pairs and motility CSVs, each with random records and fields.
TEST(ParserFuzz, RapidTestReadersSurviveRandomMessagesAndFiles)
{
    std::mt19937 rng(20261218);
    // Gives 0 to `most` - 1 picks, so `most` must not be 0: the modulus would be undefined.
    auto random = [&](std::size_t most) { return RandomText(rng, rng() % most); };
    struct Reader {
        const char* code;
        std::size_t commas; // fields of a result line, less one
    };
    for (const Reader& reader : {Reader{"1180", 18}, Reader{"2410", 25}, Reader{"2190", 24}, Reader{"2980", 18},
                                 Reader{"3080", 18}}) {
        SCOPED_TRACE(reader.code);
        Harness h(reader.code);
        h.ctx.settings.log = "1";
        const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "in";
        std::filesystem::create_directories(in);
        h.ctx.settings.inData = in.string();
        // Counts lines over all rounds of one reader, because a single round may rightly write
        // nothing.
        std::size_t written = 0;
        for (int round = 0; round < 40; ++round) {
            ParseReport r;
            const std::string code = reader.code;
            if (code == "1180" || code == "2410") {
                std::vector<std::string> blocks{"\x05"};
                // The opening record each of the two readers waits for. The literal is split after
                // "\x02" because the following "1" would be read as part of the escape: "\x021" is
                // the one character "!".
                blocks.push_back(code == "1180" ? "\x02" "1X|1|INTERNAL_INFO|" : "\x02" "1H|x|||SF-5510");
                for (int n = 0, count = 2 + static_cast<int>(rng() % 12); n < count; ++n) {
                    std::string rec = std::string(1, "HXYZZZ"[rng() % 6]) + "|" + random(4) + "|" +
                                      std::string(rng() % 2 ? "ITEM_INFO" : "MEAS_INFO") + random(20);
                    // About a third of the records become Y records and another third Z records
                    // with a known item name. The remaining third keeps the record built above.
                    if (rng() % 3 == 0)
                        rec = "Y|" + std::string(1, "14562"[rng() % 5]) + "|";
                    else if (rng() % 2)
                        rec = "Z|" + std::string(1, "123560"[rng() % 6]) + "|" +
                              std::string(rng() % 2 ? "ITEM_NAME^" : "S_DATE^") + random(12);
                    // About three in four records are framed with STX and a sequence number; the
                    // others end in ETB and "00".
                    blocks.push_back(rng() % 4 ? "\x02" + std::to_string(n % 8) + rec : rec + "\x17" "00");
                }
                blocks.push_back("\x04");
                // The index points at the closing EOT or, in about half the rounds, at the block
                // before it, which gives a message that never closes.
                r = h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1 - static_cast<int>(rng() % 2));
            } else {
                const std::string name = "f" + std::to_string(round);
                std::string text;
                // A count of 0 gives an empty file, which the readers must also survive.
                for (int n = 0, count = static_cast<int>(rng() % 5); n < count; ++n) {
                    // Lines for 2190 get 78 filler characters first, so that the random part
                    // starts behind them. The other codes get up to 109 further comma-separated
                    // fields below.
                    std::string line = code == "2190" ? std::string(78, '0') + random(200) : random(120);
                    if (code != "2190")
                        for (int k = static_cast<int>(rng() % 110); k > 0; --k)
                            line += "," + random(6);
                    text += line + (rng() % 2 ? "\r\n" : "\n");
                }
                WriteFileAtomic(in / (name + (code == "2190" ? ".DAT" : ".csv")), ToCp932(text));
                // The control file is empty and shares the base name of its csv file. Both exist
                // before the first tick.
                if (code == "2980")
                    WriteFileAtomic(in / (name + ".ctrl"), "");
                h.Tick();
                r = h.Tick();
            }
            EXPECT_FALSE(r.failed) << r.failure;
            for (const auto& file : h.Files())
                for (const std::string& line : file) {
                    const auto commas = static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
                    EXPECT_TRUE(line.rfind("ERROR:", 0) == 0 || commas == reader.commas) << line;
                    EXPECT_EQ(line.find('\r'), std::string::npos);
                    ++written;
                }
        }
        // Without this count the test would also pass if the readers ignored all the input, since
        // the loops above would then check nothing.
        EXPECT_GT(written, 0u); // the inputs got past the readers' gates
    }
}

} // namespace
} // namespace qz::parsers::test
