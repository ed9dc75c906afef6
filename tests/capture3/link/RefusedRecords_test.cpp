// A record that cannot be read takes what hangs on it, through each ASTM and HL7 link of Ostrel3,
// its parser and the main program's import: two samples whose second patient (or order, or PID
// segment) holds a byte that is not Shift_JIS. The first sample is stored whole under its patient,
// nothing of the second goes over anywhere (it is kept raw), and an error file is handed over.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/capture/parsers/HandOverScan.h"
#include "tests/capture/parsers/ImportRoad.h"
#include "tests/capture3/link/LinkSeams.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

// A lead byte without its second byte: no character of Shift_JIS.
const std::string kBad = "\x81\x20";

// An ASTM frame of the instrument's own bytes, its checksum over them.
std::string B(int n, const std::string& record) { return qz::serial::test::AstmFrame(n, record); }

// Frames 1.. of `records` between ENQ and EOT.
std::vector<std::string> Transmission(const std::vector<std::string>& records)
{
    std::vector<std::string> out{ENQ};
    for (std::size_t i = 0; i < records.size(); ++i) out.push_back(B(static_cast<int>(i + 1), records[i]));
    out.push_back(EOT);
    return out;
}

// One SP-390 transmission: header, subject record (patient, date), VC table.
std::vector<std::string> Spiro(const std::string& patient, const std::string& vc)
{
    return {ENQ, "\x01HD3900000" + std::string(13, '-') + "PREV01010201    \x03" "c",
            "\x02TX3900101MACHINE\t\tSP-390\r\nIDNO.\t\t" + patient + "\r\nDATE\t\t2026-12-16\r\nTIME\t\t10:20:30\r\n\x03" "k",
            "\x02TX3900201VC\tL\t4.00\t" + vc + "\t95\t\t\t0\r\n\x03" "k", EOT};
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Row {
    const char* code;
    const char* what;
    std::vector<std::string> arrivals;  // the instrument's bytes
    std::vector<std::string> stored;    // "patient:value" of every stored item, sorted
    const char* second;                 // the refused sample: nowhere in a result file
    std::int64_t quietMs = 0;           // time to let pass after the last arrival
};

std::string Mek9100(const std::string& patient, const std::string& value)
{
    return "PID|1||\"" + patient + "\"\rSPM|1" + std::string(10, '|') + "P\rOBX|1|NM|WBC^WBC||" + value +
           "|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959\r";
}

std::string Biolis(const std::string& patient, const std::string& value)
{
    return "PID|1||" + patient + "^^^^MR\rSAC" + std::string(10, '|') + "|27^4\rOBX|1|NM|3^ALT(GPT)|1|" + value +
           "^|単位^||H" + std::string(6, '|') + "20261216081500\r";
}

std::string Uf(const std::string& secondPatient, const std::string& secondSpecimen = "^^0013^B",
               const std::string& secondValue = "20")
{
    return "\x02" "1H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000\r\n"
           "\x02" "2P|1||| 12-34 \r\n\x02" "3O|1||^^0012^B||||||||N\r\n\x02" "4R|1|^^^^RBC^1|10|/uL||N\r\n"
           "\x02" "5P|2||| " + secondPatient + " \r\n\x02" "6O|1||" + secondSpecimen + "||||||||N\r\n"
           "\x02" "7R|1|^^^^RBC^1|" + secondValue + "|/uL||N\r\n\x02" "0L|1|N\r\n";
}

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows{
        {"2100", "the second patient", Transmission({"H|\\^&|||Afinion", "P|1||11111",
          "R|1|^^^HbA1c|5.1|%||N||||||20240501101500", "P|2||22222|" + kBad,
          "R|1|^^^HbA1c|9.9|%||N||||||20240501101600", "L|1|N"}), {"11111:5.1"}, "22222"},
        {"2100", "the only patient", Transmission({"H|\\^&|||Afinion", "P|1||33333|\x82\xff",
          "R|1|^^^HbA1c|5.6|%||N||||||20240501101500", "L|1|N"}), {}, "5.6"},
        {"1762", "the second order", Transmission({"H|\\^&|||LC-767|||||||P|E1394-97|20261216101500", "O|1|000123^S77",
          "R|1|^^^wbc|6.4|10^3/uL||H||N", "O|2|000456^S78|" + kBad, "R|1|^^^wbc|9.9|10^3/uL||||N", "L|1|N"}),
         {"123:6.4"}, "456"},
        {"0521", "the second order", Transmission({"H|\\^&|||LC-660|||||||P|E1394-97|20261216101500", "O|1|000123^S77",
          "R|1|^^^wbc|6.4|10^3/uL||H||N", "O|2|000456^S78|" + kBad, "R|1|^^^wbc|9.9|10^3/uL||||N", "L|1|N"}),
         {"123:6.4"}, "456"},
        {"2600", "the second patient", Transmission({"H|\\^&|||MEK-9100|||||||P|1", "P|1|||00456",
          "O|1||12|^^^WBC" + std::string(18, '|') + "20261216131500", "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*",
          "P|2|||00789|" + kBad, "O|2||13|^^^WBC" + std::string(18, '|') + "20261216131600",
          "R|1|^^^WBC|9.9|10*3/uL^x|3.5-9.0|", "L|1|N"}), {"456:6.4"}, "789"},
        {"2600", "the second order", Transmission({"H|\\^&|||MEK-9100|||||||P|1", "P|1|||00456",
          "O|1||12|^^^WBC" + std::string(18, '|') + "20261216131500", "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*",
          "O|2||13|^^^WBC" + kBad + std::string(18, '|') + "20261216131600", "R|1|^^^WBC|9.9|10*3/uL^x|3.5-9.0|",
          "L|1|N"}), {"456:6.4"}, "9.9"},
        {"1091", "the second order", Transmission({"H|\\^&|||AE-4020", "O|1|00-123",
          "R|1|^^^PH|6.5|pH|||||||20261216141523", "O|2|00-456|" + kBad, "R|1|^^^PH|7.0|pH|||||||20261216141623",
          "L|1|N"}), {"123:6.5"}, "456"},
        {"2450", "the second patient", Transmission({"H|\\^&|||H630|||||||P|LIS2-A2|20261216", "P|1||00-12-3",
          "R|1|^^^WBC|6.4|10&S&3/uL|3.5-9.0|H||||||20261216101010", "P|2||00-45-6|" + kBad,
          "R|1|^^^WBC|9.9|10&S&3/uL|3.5-9.0|H||||||20261216101010", "L|1|N"}), {"123:6.4"}, "456"},
        {"2490", "the second patient of an unframed message", {Uf("56-78" + kBad)}, {"1234:1.8", "1234:10"}, "5678"},
        {"2490", "a later order that names no sample", {Uf("56-78", "0013", "77")}, {"1234:1.8", "1234:10"}, "77"},
        {"2590", "the second PID", {"\x0bMSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|1|P|2.5\r" +
          Mek9100("000456", "6.4") + Mek9100("000789" + kBad, "9.9") + "\x1c\r"}, {"456:6.4"}, "789"},
        {"2321", "the second patient", {B(1, "H|\\^&|||AQT90"), B(2, "P|1||00123"),
          B(3, "O|1||^S-0042||||20261216093000"), B(4, "R|1|^^^crp|12.5|mg/L||H"), B(5, "P|2||00456|" + kBad),
          B(6, "O|1||^S-0043||||20261216094000"), B(7, "R|1|^^^crp|77.7|mg/L||H"), B(0, "L|1|N"), EOT},
         {"123:12.5"}, "77.7"},
        {"2970", "the second OBR", {"\x0bMSH|^~\\&|AG2||||20261216103000||ORU^R01\r\nOBR|1|000_123\r\n"
          "OBX|1|ST|1^Flu A||+\r\nOBR|2|000_456" + kBad + "\r\nOBX|1|ST|1^Flu A||+\r\n\x1c\r\n"},
         {"123:陽性(増感前)"}, "456", 3000},
        {"2970", "a later OBR without its order number", {"\x0bMSH|^~\\&|AG2||||20261216103000||ORU^R01\r\n"
          "OBR|1|000_123\r\nOBX|1|ST|1^Flu A||+\r\nOBR|2\r\nOBX|1|ST|2^Flu B||-\r\n\x1c\r\n"},
         {"123:陽性(増感前)"}, "陰性", 3000},
        {"2360", "the second PID", {"\x0bMSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5\r" + Biolis("00123", "25") +
          Biolis("00456" + kBad, "99") + "\x1c\r"}, {"123:25"}, "456"},
        {"2360", "a later PID that names no patient", {"\x0bMSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5\r" +
          Biolis("00123", "25") + Biolis("", "77.7") + "\x1c\r"}, {"123:25"}, "77.7"},
        {"3130", "the subject record of the second transmission",
         Join(Spiro("00123", "3.80"), Spiro("00456" + kBad, "2.22")), {"123:3.80", "123:4.00", "123:95"}, "2.22"},
    };
    return rows;
}

} // namespace

TEST(LinkRefusedRecords, ARefusedRecordTakesWhatHangsOnItAndTheSampleBesideGoesOver)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        LinkRig rig(row.code, nullptr);
        rig.link = MakeLink(LinkEnv{rig.ctx, &ProgramParser});
        ASSERT_TRUE(rig.link);
        for (const std::string& a : row.arrivals) rig.Feed(a);
        if (row.quietMs) rig.Advance(row.quietMs);

        EXPECT_TRUE(qz::test::RefusedAndGone(rig.ctx.jyusinDataPath, row.second));
        EXPECT_EQ(qz::test::ImportedItems(rig.base(), rig.ctx.jyusinDataPath, row.code,
                                          {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"}),
                  row.stored);
    }
}

// Rows fed through the link go over as `stored` says, and no error file is handed over.
void ExpectNothingRefused(const std::vector<Row>& rows, const std::string& patientId)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        LinkRig rig(row.code, nullptr);
        rig.ctx.patientId = patientId;
        rig.link = MakeLink(LinkEnv{rig.ctx, &ProgramParser});
        ASSERT_TRUE(rig.link);
        for (const std::string& a : row.arrivals) rig.Feed(a);
        if (row.quietMs) rig.Advance(row.quietMs);

        EXPECT_EQ(qz::test::ScanHandOver(rig.ctx.jyusinDataPath).errorFiles, 0);
        std::vector<std::string> stored = qz::test::ImportedItems(rig.base(), rig.ctx.jyusinDataPath, row.code,
                                                                  {"T_KENSAHEAD.KANJYAID", "T_KENSABODY.KENSADT"});
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, row.stored);
    }
}

// Where the command line's patient replaces every patient read, a later sample that names none
// takes no other sample's patient: it goes over under the command line's, and nothing is refused.
TEST(LinkRefusedRecords, ALaterSampleWithoutItsPatientGoesOverUnderTheCommandLinePatient)
{
    const std::vector<Row> rows{
        {"2360", "a later PID that names no patient", {"\x0bMSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5\r" +
          Biolis("00123", "25") + Biolis("", "77.7") + "\x1c\r"}, {"777:25", "777:77.7"}, ""},
        {"2970", "a later OBR without its order number", {"\x0bMSH|^~\\&|AG2||||20261216103000||ORU^R01\r\n"
          "OBR|1|000_123\r\nOBX|1|ST|1^Flu A||+\r\nOBR|2\r\nOBX|1|ST|2^Flu B||-\r\n\x1c\r\n"},
         {"777:陰性(増感前)", "777:陽性(増感前)"}, "", 3000},
    };
    ExpectNothingRefused(rows, "777");
}

// A result of a later sample that writes no line (no value; an item the table does not list, or a
// quantitative and qualitative value both empty) carries nothing of another sample: it is passed
// over as before, without an error file, and the sample before goes over.
TEST(LinkRefusedRecords, ALaterSampleResultThatWritesNoLineIsNotRefused)
{
    const std::vector<Row> rows{
        {"2600", "a value-less result of the second patient without an order",
         Transmission({"H|\\^&|||MEK-9100|||||||P|1", "P|1|||00456",
                       "O|1||12|^^^WBC" + std::string(18, '|') + "20261216131500",
                       "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*", "P|2|||00789", "R|1|^^^RBC||10*6/uL|4.0-5.0|", "L|1|N"}),
         {"456:6.4"}, ""},
        {"1091", "unlisted and empty results of a later order and message without their own",
         Transmission({"H|\\^&|||AE-4020", "O|1|00-123", "R|1|^^^PH|6.5|pH|||||||20261216141523", "O|2|00-456",
                       "R|2|^^^TURB|1.0|mg/dL||", "L|1|N", "H|\\^&|||AE-4020", "R|2|^^^GLU|^|^||", "L|1|N"}),
         {"123:6.5"}, ""},
    };
    ExpectNothingRefused(rows, "");
}

// A later sample whose results bring no date of their own takes nothing of another sample but the
// date and time the reception holds: a patient without an order while the order before named no
// sample, an order without a first result. It goes over under its own patient, without an error file.
TEST(LinkRefusedRecords, ALaterSampleWithoutADateOfItsOwnTakesTheDateHeld)
{
    const std::vector<Row> rows{
        {"1091", "the second order without a first result", Transmission({"H|\\^&|||AE-4020", "O|1|00-123",
          "R|1|^^^PH|6.5|pH|||||||20261216141523", "O|2|00-456", "R|2|^^^PH|7.7|pH||", "L|1|N"}), {"123:6.5", "456:7.7"}, ""},
        {"2600", "a result of the second patient without an order, no sample number held",
         Transmission({"H|\\^&|||MEK-9100|||||||P|1", "P|1|||00456",
                       "O|1|||^^^WBC" + std::string(18, '|') + "20261216131500",
                       "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*", "P|2|||00789", "R|1|^^^WBC|9.9|10*3/uL^x|3.5-9.0|",
                       "L|1|N"}),
         {"456:6.4", "789:9.9"}, ""},
        // The sample number held is the first patient's: the second patient's rows go over with none.
        {"2600", "a result and comment of the second patient without an order",
         Transmission({"H|\\^&|||MEK-9100|||||||P|1", "P|1|||00456",
                       "O|1||12|^^^WBC" + std::string(18, '|') + "20261216131500",
                       "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*", "P|2|||00789", "R|1|^^^WBC|9.9|10*3/uL^x|3.5-9.0|",
                       "C|1|I|a^b^note|G", "L|1|N"}),
         {"456:6.4", "789:9.9", "789:note"}, ""},
        {"2600", "the comment of the second patient without an order",
         Transmission({"H|\\^&|||MEK-9100|||||||P|1", "P|1|||00456",
                       "O|1||12|^^^WBC" + std::string(18, '|') + "20261216131500",
                       "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*", "P|2|||00789", "C|1|I|a^b^note|G", "L|1|N"}),
         {"456:6.4", "789:note"}, ""},
    };
    ExpectNothingRefused(rows, "");
}

// A reception whose only record is refused still hands its error file over.
TEST(LinkRefusedRecords, AReceptionOfNothingButARefusedRecordHandsItsErrorFileOver)
{
    LinkRig rig("2100", nullptr);
    rig.link = MakeLink(LinkEnv{rig.ctx, &ProgramParser});
    for (const std::string& a : Transmission({"H|\\^&|||Afinion", "P|1||11111",
                                              "R|1|^^^HbA1c|5.1" + kBad + "|%||N||||||20240501101500", "L|1|N"}))
        rig.Feed(a);
    EXPECT_EQ(qz::test::ScanHandOver(rig.ctx.jyusinDataPath).errorFiles, 1);
}
