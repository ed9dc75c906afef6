// A refused record takes what hangs on it on Ostrel's serial ASTM receivers: a message of two
// orders whose second order holds bytes that are not Shift_JIS (81 20), through the receiver, its
// parser and the hand-over. The first order's results go over under their own patient, nothing of
// the second goes over (its result is kept raw with it), and the refusal hands over an error file.
#include "tests/capture/shell/ReceiveSeam.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::shell {
namespace {

using seam::Chunk;

const std::string kBad = "\x81\x20";

// ENQ at `at`, the first frame (STX to its ETX or ETB; the checksum and CR LF follow) `firstGap` ms
// later, every later one a second after the one before, then EOT.
std::vector<Chunk> Exchange(const std::vector<std::string>& frames, std::int64_t at, std::int64_t firstGap = 1000)
{
    std::vector<Chunk> out{{at, "\x05"}};
    std::int64_t t = at + firstGap - 1000;
    for (const std::string& f : frames) out.push_back({t += 1000, seam::WithChecksum(f)});
    out.push_back({t + 1000, "\x04"});
    return out;
}

// One ASTM E1381 exchange from `at` on: ENQ, a frame per record a second apart, EOT.
std::vector<Chunk> Astm(const std::vector<std::string>& records, std::int64_t at)
{
    std::vector<std::string> frames;
    for (const std::string& r : records) frames.push_back("\x02" + std::to_string((frames.size() + 1) % 8) + r + "\r\x03");
    return Exchange(frames, at);
}

struct Row {
    const char* code;
    const char* kind;
    const char* delimiter;
    std::vector<Chunk> wire;
    std::vector<std::string> good; // texts of the first order's result line
    const char* refused;           // the second order's value: nowhere in a result file
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows{
        {"0700", "window receiver", "0",
         Astm({"H|\\^&|||SD-9810", "O|1|000111|42", "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612151020",
               "O|2|45" + kBad + "45|43", "R|1|^^^TP^Stat2|77.7|g/dL|^^6^8|N|||||202612151030", "L|1"}, 100),
         {"20261215,102000,,111,0700,", ",98,mg/dL,"}, "77.7"},
    };
    return rows;
}

TEST(SerialRefused, ARefusedOrderTakesItsResultsAndTheOrderBeforeGoesOver)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.kind);
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(row.code, row.delimiter, row.wire, pane, "0", &raw);
        seam::ExpectHandedOver(row.code, row.good, text, pane);
        EXPECT_EQ(text.find(row.refused), std::string::npos) << text;
        EXPECT_NE(text.find("ERROR:"), std::string::npos) << "no error file for the refused record\n" << text;
        EXPECT_TRUE(std::any_of(raw.begin(), raw.end(),
                                [&](const std::string& r) { return r.find(row.refused) != std::string::npos; }))
            << "the taken result was not kept raw\n" << pane;
    }
}

// An LF inside a frame's record on a serial line is no line end: it stays where it stood, so that an
// LF inside a patient ID refuses the record with its trace (a raw copy, a log line, an error file)
// instead of going over as another patient's ID ("000" LF "456" as 456). The LF of a CR LF line end
// is still one, and a record continued over an ETB frame is still joined. Under ETX (2810) the
// record read drops the line ends; under CR LF (2730) it keeps the frame as it came; a window
// receiver (0700) and the checked-frame receivers (1730, 1220, 1440, 1530, 1540, 1541, 1620,
// 1370, 2320, 1240, 2350, 0860, 2510, 2000, 2030, 2460, 1090, 1160, 1480, 0410, 0550, 2500, 1960)
// read their frames through the port module's record read, which drops a lone LF.
TEST(SerialLineFeed, AnLfInsideAPatientIdRefusesTheRecordOnEveryFrameRead)
{
    constexpr const char* kE411Result = "R|1|^^^1^1|1.50|uIU/mL|0.27^4.20|N|||||20261215102030";
    constexpr const char* kIGearResult = "R|1|^^^^HbA1c|6.8|%||H||F||||20261215103000";
    const std::string lumipulse = "|||||||0012|12345|5.60|12340|5.62|U/mL|Fc    |N     ||||20240531|091500";
    // The receiver answers the ENQ after its pause: the frames come from then on.
    auto exchange = [](const std::vector<std::string>& frames) { return Exchange(frames, 100, 2000); };
    struct Case {
        const char* what;
        const char* code;
        const char* delimiter;
        std::vector<Chunk> wire;
        const char* good;  // a text of the result line; nullptr: refused
        const char* why = "制御文字があります";  // the refusal's log line
    };
    const Case cases[] = {
        {"2810, ETX: an LF inside the ID", "2810", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2D||N|12|||000\n456" + lumipulse + "\r\x03", "\x02" "3L|1\r\x03"}),
         nullptr},
        {"2810, ETX: the ID's record continued over an ETB frame, the LF in its first part", "2810", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2D||N|12|||000\n\x17", "\x02" "3456" + lumipulse + "\r\x03",
                   "\x02" "4L|1\r\x03"}),
         nullptr},
        {"2810, ETX: an LF behind a record's CR and one before it: line ends", "2810", "0",
         exchange({"\x02" "1H|\\^&\r\n\x03", "\x02" "2D||N|12|||000456" + lumipulse + "\n\r\x03", "\x02" "3L|1\r\x03"}),
         ",456,2810,"},
        {"2810, ETX: the record continued over an ETB frame", "2810", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2D||N|12|||000\x17", "\x02" "3456" + lumipulse + "\r\x03",
                   "\x02" "4L|1\r\x03"}),
         ",456,2810,"},
        {"2730, CR LF: an LF inside the ID", "2730", "2",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2P|1\r\x03", "\x02" "3O|1|00\n123^A|45\r\x03",
                   "\x02" "4R|1|^^^Osm|285|mOsm/kg||N|||||20240305101530\r\x03", "\x02" "5L|1\r\x03"}),
         nullptr},
        {"0700, window receiver: an LF inside the ID", "0700", "0",
         Astm({"H|\\^&|||SD-9810", "O|1|000\n123|42", "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612151020", "L|1"}, 100),
         nullptr, "検体項目のないオーダレコード"},
        {"0700, window receiver: an LF before a record's CR", "0700", "0",
         Astm({"H|\\^&|||SD-9810\n", "O|1|000123|42\n", "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612151020", "L|1"}, 100),
         ",123,0700,"},
        {"1730, checked frames under ETX: an LF inside the ID", "1730", "0",
         Astm({"H|\\^&|||cobas-e411", "O|1|00\n123^|12^1^2|||20261215101010", kE411Result, "L|1"}, 100), nullptr},
        {"1730, checked frames: the ID's record continued over an ETB frame, the LF in its first part", "1730", "0",
         Exchange({"\x02" "1H|\\^&|||cobas-e411\r\x03", "\x02" "2O|1|00\n1\x17", "\x02" "323^|12^1^2|||20261215101010\r\x03",
                   "\x02" "4" + std::string(kE411Result) + "\r\x03", "\x02" "5L|1\r\x03"}, 100),
         nullptr},
        {"1730, checked frames: the ID's record continued over an ETB frame", "1730", "0",
         Exchange({"\x02" "1H|\\^&|||cobas-e411\r\x03", "\x02" "2O|1|00\x17", "\x02" "3123^|12^1^2|||20261215101010\r\x03",
                   "\x02" "4" + std::string(kE411Result) + "\r\x03", "\x02" "5L|1\r\x03"}, 100),
         ",123,1730,"},
        {"1730, checked frames: an LF behind a record's CR and one before it", "1730", "0",
         Exchange({"\x02" "1H|\\^&|||cobas-e411\r\n\x03", "\x02" "2O|1|00123^|12^1^2|||20261215101010\n\r\x03",
                   "\x02" "3" + std::string(kE411Result) + "\r\x03", "\x02" "4L|1\r\x03"}, 100),
         ",123,1730,"},
        {"1220, checked frames after ENQ: an LF inside the ID", "1220", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2P|1\r\x03", "\x02" "3O|1|00\n12^34|15\r\x03",
                   "\x02" "4R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|>|||||202612151020\r\x03", "\x02" "5L|1\r\x03"}),
         nullptr},
        {"1440, checked frames under CR LF: an LF inside the ID", "1440", "2",
         Astm({"H|\\^&|||PENTRA|||||||P||20261215101112", "P|1", "O|1|0000\n123^^|", "R|1|^^^WBC|6.5|g/dL||HH||e|||", "L|1"}, 100),
         nullptr},
        {"1530, checked frames under CR LF: an LF inside the ID", "1530", "2",
         Astm({"H|\\^&|||PENTRA|||||||P||20261215101112", "P|1", "O|1|0000\n123^^|",
               "R|1|!!!Hgb|3.2L|g/dL|12.0 to 16.0|HH||e||||20261215120000", "L|1"}, 100),
         nullptr},
        {"1540, checked frames under CR LF: an LF inside the ID", "1540", "2",
         Astm({"H|\\^&|||A1c iGear|||||||P|1|20261215101112", "P|1|00\n12^34", kIGearResult, "L|1"}, 100), nullptr},
        {"1541, checked frames under CR LF: an LF inside the ID", "1541", "2",
         Astm({"H|\\^&|||A1c iGear|||||||P|1|20261215101112", "P|1|00\n12^34", kIGearResult, "L|1"}, 100), nullptr},
        {"1540, checked frames: an LF before a record's CR", "1540", "2",
         Astm({"H|\\^&|||A1c iGear|||||||P|1|20261215101112\n", "P|1|0012^34\n", kIGearResult, "L|1"}, 100),
         ",001234,1540,"},
        {"1620, checked frames under CR LF: an LF inside the ID", "1620", "2",
         Astm({"H|\\^&||||||||||20261215102030", "P|1|00\n123", "R|1|^^^^U-CRE^1|50|mg/dL|0TO100|H", "L|1"}, 100),
         nullptr},
        {"1370, checked frames: an LF inside the ID", "1370", "2",
         Astm({"H|\\^&|||CHM-4100^01^A^123", "P|1|||00\n123^", "O|1|12^1" + std::string(20, '|') + "20261215102030",
               "R|1|^^^CRP|<0.1|mg/dL^x|0.00-0.30|<", "L|1"}, 100),
         nullptr},
        {"2320, checked frames under ETX: an LF inside the ID", "2320", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2P|1||00\n123\r\x03", "\x02" "3O|1||x^0042||||20240531091500\r\x03",
                   "\x02" "4R|4|^^^crp|<5|mg/L||<\r\x03", "\x02" "5L|1\r\x03"}),
         nullptr},
        {"1240, checked frames under ETX: an LF inside the ID", "1240", "0",
         exchange({"\x02" "1H|\\^&|||ABL800\r\x03", "\x02" "2P|1||000\n123\r\x03", "\x02" "3O|1|123|||||20240105134512\r\x03",
                   "\x02" "4R|1|^^^K+|4.1|mmol/L\r\x03", "\x02" "5L|1|N\r\x03"}),
         nullptr},
        {"2350, checked frames under CR LF: an LF inside the ID", "2350", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2P|1|00\n123\r\x03", "\x02" "3O|1||||||20261215093000\r\x03",
                   "\x02" "4R|1|^^^pH|<0.02|||\r\x03", "\x02" "5L|1\r\x03"}),
         nullptr},
        {"0860, checked frames after ENQ: an LF inside the ID", "0860", "0",
         exchange({"\x02" "1H|\\^&|||OPTI^CCA-1\r\x03", "\x02" "2P|1||000\n456\r\x03",
                   "\x02" "3R|1|^^^pH^^^|7.401||7.350 to 7.450|H||||||20261215093000\r\x03", "\x02" "4L|1\r\x03"}),
         nullptr},
        {"2510, checked frames after ENQ: an LF inside the ID", "2510", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2P|1||000\n123\r\x03", "\x02" "3O|1|12|\r\x03",
                   "\x02" "4R|1|^^^pH|7.2||||||||20240105140000\r\x03", "\x02" "5L|1\r\x03"}),
         nullptr},
        {"2000, checked frames after ENQ: an LF inside the ID", "2000", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2P|1|00\n123^x\r\x03",
                   "\x02" "3O|1|a^b^12\r\x03", "\x02" "4R|1|^^^t017|<0.35|UA/mL|0|L||||||20240531091500\r\x03",
                   "\x02" "5L|1\r\x03"}),
         nullptr},
        {"2030, checked frames after ENQ: an LF inside the ID", "2030", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2P|1|00\n123\r\x03",
                   "\x02" "3O|1|x" + std::string(20, '|') + "20240531091500\r\x03", "\x02" "4R|1|CKMB|5.0|ng/mL\r\x03",
                   "\x02" "5L|1\r\x03"}),
         nullptr},
        {"2460, checked frames after ENQ: an LF inside the ID", "2460", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2O|1|00\n123|42\r\x03",
                   "\x02" "3R|1|^^^UA^CH10|5.5|mg/dL|^^3.5^7.0|N|||||202405310905\r\x03", "\x02" "4L|1\r\x03"}),
         nullptr},
        {"1090, checked frames after ENQ: an LF inside the ID", "1090", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2P|1\r\x03",
                   "\x02" "3O|1|00\n123^x\r\x03", "\x02" "4R|4|^^^PH|6.5|||||||||202612151015\r\x03",
                   "\x02" "5L|1\r\x03"}),
         nullptr},
        {"1160, checked frames: an LF inside the ID", "1160", "0",
         exchange({"\x02" "1H|\\^&|||AIA-900\r\x03", "\x02" "2O|1|00\n123^|x\r\x03",
                   "\x02" "3R|1|12|1.5|ng/mL|0.00 to 4.00|<||||||20261215102030\r\x03", "\x02" "4L|1\r\x03"}),
         nullptr},
        {"1480, checked frames: an LF inside the ID", "1480", "0",
         exchange({"\x02" "1H|\\^&|||AIA-900\r\x03", "\x02" "2O|1|00\n123^|x\r\x03",
                   "\x02" "3R|1|12|1.5|ng/mL|0.00 to 4.00|<||||||20261215102030\r\x03", "\x02" "4L|1\r\x03"}),
         nullptr},
        {"0410, checked frames: an LF inside the ID", "0410", "0",
         exchange({"\x02" "1H|\\^&|||DCA Vantage^1|||||||P|1|20240531090500\r\x03", "\x02" "2P|1|00\n123\r\x03",
                   "\x02" "3R|1|^^^hba1c|6.5|%||>|||F||20240531091000\r\x03", "\x02" "4L|1\r\x03"}),
         nullptr},
        {"0550, checked frames: an LF inside the ID", "0550", "0",
         exchange({"\x02" "1H|\\^&|||DCA Vantage^1|||||||P|1|20240531090500\r\x03", "\x02" "2P|1|00\n123\r\x03",
                   "\x02" "3R|1|^^^hba1c|6.5|%||>|||F||20240531091000\r\x03", "\x02" "4L|1\r\x03"}),
         nullptr},
        {"2500, checked frames: an LF inside the ID", "2500", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2P|1||00\n123^X\r\x03",
                   "\x02" "3R|1|^^^TEMP|37.0|C||N||||||20261215093000\r\x03", "\x02" "4L|1\r\x03"}),
         nullptr},
        {"1960, checked frames: an LF inside the ID", "1960", "0",
         exchange({"\x02" "1H|\\^&\r\x03", "\x02" "2P|1|000123\r\x03",
                   "\x02" "3O|1|00\n123^^\r\x03", "\x02" "4R|1|^^^1+029+1|12.5|ng/mL||^4^|||||20240531103000|20240531104500\r\x03",
                   "\x02" "5L|1\r\x03"}),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pane;
        std::vector<std::string> raw;
        const std::string text = seam::RunReceiveAndParse(c.code, c.delimiter, c.wire, pane, "0", &raw);
        if (c.good) {
            EXPECT_NE(text.find(c.good), std::string::npos) << text;
            EXPECT_EQ(text.find("ERROR:"), std::string::npos) << text;
            continue;
        }
        for (const char* id : {",456,", ",000456,", ",000,", ",123,", ",00123,", ",00,", ",0000123,", ",1234,", ",001234,"})
            EXPECT_EQ(text.find(id), std::string::npos) << id << "\n" << text;
        EXPECT_NE(text.find("ERROR:"), std::string::npos) << "no error file for the refused record\n" << text;
        EXPECT_NE(pane.find(c.why), std::string::npos) << pane;
        EXPECT_FALSE(raw.empty()) << pane;
    }
}

} // namespace
} // namespace qz::shell
