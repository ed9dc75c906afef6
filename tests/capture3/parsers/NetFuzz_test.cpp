// Random and cut-short messages for every network parser: none may fail, and every line handed over
// has the result-file shape.
#include "capture3/parsers/Capture3Parsers.h"
#include "base/foundation/AtomicFile.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace qz::capture3;
using qz::parsers::ParseInput;
using qz::parsers::test::Harness;
namespace fs = std::filesystem;

std::string RandomText(std::mt19937& rng, std::size_t length)
{
    static const std::vector<std::string> pool = {
        "0", "1", "5", ".", "-", "<", ">", ",", "|", "^", "&", "\r", "\n", "\t", "\x02", "\x03", "\x04", "\x0b",
        "\x1c", "H", "P", "O", "R", "C", "L", "Q", "MSH", "PID", "OBX", "NM", "<SVC>", "</SVC>", "<OBS>", "\"",
        "<Value>", "</Value>", "<NIBP>", "RESULT", "K", "血", "=", "/>", "U="};
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += pool[rng() % pool.size()];
    return s;
}

// A message of each family to cut short.
const std::string kAstm = "\x05\x02" "1H|\\^&|||X|||||||P|1|20261216101500\r\n\x02" "2P|1||00-1|||12\r\n"
                          "\x02" "3O|1|12^34|^^5^6|^^^WBC||||||||N|||||||||||20261216101500\r\n"
                          "\x02" "4R|1|^^^^WBC^1|6.4|10^3/uL|3.5-9.0|H|N||||20261216101500\r\n"
                          "\x02" "5C|1|I|^^note|G\r\n\x02" "6L|1|N\r\n\x04";
const std::string kHl7 = "\x0bMSH|^~\\&|X|||||20261216101500||OUL^R22|1|P|2.5\rPID|1|9|00123^^^^MR\r"
                         "SPM|1||||||||||P\rSAC|||||||||||27^4\rOBR|1|000_12\r"
                         "OBX|1|NM|12^WBC^x|1|6.4^|10*3/uL^|3.5-9.0|H^*|||F|||20261216101500\r"
                         "OBX|2|ST|1^FLUA||+\r\x1c\r";
const std::string kXml = "<?xml version=\"1.0\"?>\r\n<HEL.R01></HEL.R01>\r\n<OBS.R01><SVC><PT><PT.patient_id V=\"1\"/>"
                         "<OBS><TRANSLTN V=\"Leukocytes\"/><OBS.value V=\"6.4\" U=\"x\"/></OBS></PT></SVC></OBS.R01>\r\n"
                         "<SpotMessage><Patient ID=\"1\"/><NIBP><SYS Unit=\"mmHg\">128</SYS><Status>2</Status></NIBP>"
                         "<BloodGlucose><Value>1</Value><Division>1</Division></BloodGlucose></SpotMessage>";
const std::string kLines = "p RESULT\rq 26/12/16 09h30m05n\ru 00123\rs 12\rK  1.25 H\r";

TEST(NetParserFuzz, EveryParserSurvivesRandomAndTruncatedMessages)
{
    std::mt19937 rng(20261217);
    const std::string samples[] = {kAstm, kHl7, kXml, kLines};
    for (const NetParser& p : NetParsers()) {
        SCOPED_TRACE(p.code);
        Harness h(p.code);
        h.ctx.settings.log = "1";
        for (int round = 0; round < 40; ++round) {
            const std::string& sample = samples[rng() % std::size(samples)];
            std::string text = round % 2 ? RandomText(rng, rng() % 200) : sample.substr(0, rng() % (sample.size() + 1));
            // The message in pieces cut at random places.
            ParseInput in;
            std::size_t at = 0;
            while (at < text.size()) {
                const std::size_t n = 1 + rng() % 40;
                in.records.push_back(text.substr(at, n));
                at += n;
            }
            if (std::string(p.code) == "2490" || std::string(p.code) == "2590" || std::string(p.code) == "1101" ||
                std::string(p.code) == "2970" || std::string(p.code) == "3110" || std::string(p.code) == "3140")
                in.records = {text};
            const fs::path folder = fs::path(h.ctx.baseFolder) / ("c" + std::string(p.code));
            fs::create_directories(folder);
            in.blockCount = static_cast<int>(in.records.size());
            for (std::size_t i = 0; i < in.records.size(); ++i)
                ASSERT_TRUE(qz::WriteFileAtomic(folder / ("c" + std::string(p.code) + "_" + std::to_string(i) + ".txt"),
                                                in.records[i]));
            if (std::string(p.code) == "3130") {
                ASSERT_TRUE(qz::WriteFileAtomic(folder / "c3130_9999.txt", "x"));
                const char* codes[] = {"0000", "0101", "0102", "0201", "0301", "0302", "0401"};
                for (const std::string& r : in.records) {
                    const std::string code = codes[rng() % std::size(codes)];
                    const std::string file = "c3130_" + code + "_0001.dat";
                    ASSERT_TRUE(qz::WriteFileAtomic(folder / file, r));
                    in.rows.push_back({code, file, code < "0300" ? "\x02" "00001" + code + r : ""});
                }
            }
            const qz::parsers::ParseReport r = h.RunInput(p.routine, in);
            EXPECT_FALSE(r.failed) << r.failure << "\n" << text;
            for (const auto& file : h.Files())
                for (const std::string& line : file)
                    EXPECT_TRUE(line.rfind("ERROR:", 0) == 0 || std::count(line.begin(), line.end(), ',') >= 18) << line;
        }
    }
}

} // namespace
