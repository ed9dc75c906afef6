// Ostrel3's members: each fixture is the instrument's reception of two samples as the link takes
// it, and each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

namespace qz::table {

namespace {

// Runs of empty fields that carry a value to a far position. In "SPM|1" + kBars10 + "P" the P
// lands in SPM-11, and "SAC" + kBars10 + "|27^4" puts its value in SAC-11. An order
// "O|1||12|^^^WBC" has five fields counting the O, so eighteen bars more put the date in field 23.
// One bar too many or too few moves the value to a field the reading does not look at.
const std::string kBars10(10, '|'), kBars18(18, '|');

// One transmission of the spirometer: header, subject record (patient, date), the VC table.
std::vector<std::string> Spiro(const std::string& patient, const std::string& vc)
{
    // Five chunks in the order of the exchange: ENQ, a header block from SOH to ETX, two text
    // blocks from STX to ETX, and EOT, with one character after each ETX. That character stands in
    // a literal of its own because a hex escape takes every hex digit after it: "\x03c" would be
    // the single byte 0x3C, not ETX and a c. Date and time are fixed, so both subjects are
    // expected at 20261216:102030. The VC line gives three results: 4.00, the vc passed in, and
    // 95.
    return {"\x05", "\x01HD3900000" + std::string(13, '-') + "PREV01010201    \x03" "c",
            "\x02TX3900101MACHINE\t\tSP-390\r\nIDNO.\t\t" + patient +
                "\r\nDATE\t\t2026-12-16\r\nTIME\t\t10:20:30\r\n\x03" "k",
            "\x02TX3900201VC\tL\t4.00\t" + vc + "\t95\t\t\t0\r\n\x03" "k", "\x04"};
}

// One reading of the vital-signs monitor.
std::vector<std::string> Spot(const std::string& patient, const std::string& sys)
{
    // The whole document is one chunk, so the vector has a single element. Only the patient and
    // the systolic value vary; the measuring time is fixed, which is why both readings are
    // expected at 20261216:102030. Spot("00123", "128") is to give 123:000000:20261216:102030:128,
    // the leading zeros of the patient gone and a zero sample number, as the document has none.
    // The end tag of the root must stay last, as the reading takes it for the end of the document.
    return {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SpotMessage>\r\n<Data Type=\"SendVitals\">\r\n"
            "<Patient ID=\"" + patient + "\">Yamada</Patient>\r\n<NIBP>\n<Value Type=\"0\">\n<SYS Unit=\"mmHg\">" + sys +
            "</SYS>\n<MeasureTime>2026/12/16 10:20:30</MeasureTime>\n</Value>\n</NIBP>\n</Data>\r\n</SpotMessage>\r\n"};
}

// One observation message of the blood analyser: a result block for one patient.
std::string Observation(const std::string& patient, const std::string& when, const std::string& number,
                        const std::string& wbc)
{
    // Returns a bare string, not a list as Spiro and Spot do, so the fixture puts it in braces as
    // one chunk. The date is passed in with its offset, and the expected line keeps the clock time
    // as written: 2026-12-16T10:20:30+09:00 becomes 20261216:102030. The sequence number serves as
    // the sample number, filled up to six digits, 42 to 000042, and the patient 000123 loses its
    // zeros.
    return "<OBS.R01>\r\n<SVC>\r\n<SVC.role_cd V=\"OBS\"/>\r\n<SVC.observation_dttm V=\"" + when +
           "\"/>\r\n<SVC.sequence_nbr V=\"" + number + "\"/>\r\n<PT>\r\n<PT.patient_id V=\"" + patient +
           "\"/>\r\n<OBS>\r\n<OBS.observation_id V=\"x\"><TRANSLTN V=\"Leukocytes\" SN=\"HemoCue\"/>"
           "</OBS.observation_id>\r\n<OBS.value V=\"" + wbc + "\" U=\"10*9/L\"/>\r\n</OBS>\r\n</PT>\r\n</SVC>\r\n"
           "</OBS.R01>\r\n";
}

} // namespace

// The samples that Ostrel3Rows refers to by code, so a code changed here must change there too. An
// expected line reads patient, sample number, date, time and value, parted by colons. For 2600 the
// patient 00456, order number 12, date 20261216131500 and result 6.4 make
// 456:000012:20261216:131500:6.4. Where the sample has no number the line has 000000, and a number
// that is not plain digits stays as sent, as S-0042 does for 2321.
const std::vector<Fixture>& Ostrel3Fixtures()
{
    // Built by a lambda called on the spot, because the control runs and the terminator mark are
    // filled in after the list, while the finished table is const. As a local static it is built
    // once, on the first call.
    static const std::vector<Fixture> fixtures = [] {
        // Values go by position: code, wire, opening records, first sample, second sample, closing
        // records, the lines expected of each sample, and for some members a last record that must
        // give no row. The expected lines hold each member's own conversions. 2450 drops hyphens
        // and leading zeros, 00-12-3 to 123; 1091 drops the seconds, 141523 to 141500; 2490 gives
        // a second line at 0.18 of the count, 10 with 1.8 and 20 with 3.6; 1762 and 0521 date both
        // samples by the header.
        std::vector<Fixture> all{
        {"2100", Wire::E1381, {"H|\\^&|||Afinion"},
         {"P|1||11111", "R|1|^^^HbA1c|5.1|%||N||||||20240501101500"},
         {"P|2||22222", "R|1|^^^HbA1c|9.9|%||N||||||20240502101600"}, {"L|1|N"},
         {"11111:000000:20240501:101500:5.1"}, {"22222:000000:20240502:101600:9.9"}, "C|1|I|note|G"},
        {"2450", Wire::E1381, {"H|\\^&|||H630|||||||P|LIS2-A2|20261216"},
         {"P|1||00-12-3", "R|1|^^^WBC|6.4|10&S&3/uL|3.5-9.0|H||||||20261216101010"},
         {"P|2||00-45-6", "R|1|^^^RBC|4.5|x||||||||20261217111111"}, {"L|1|N"},
         {"123:000000:20261216:101010:6.4"}, {"456:000000:20261217:111111:4.5"}},
        {"2321", Wire::E1381, {"H|\\^&|||AQT90"},
         {"P|1||00123", "O|1||^S-0042||||20261216093000", "R|1|^^^crp|12.5|mg/L||H"},
         {"P|2||00456", "O|1||^S-0043||||20261217094000", "R|1|^^^crp|77.7|mg/L||H"}, {"L|1|N"},
         {"123:S-0042:20261216:093000:12.5"}, {"456:S-0043:20261217:094000:77.7"}},
        {"2600", Wire::E1381, {"H|\\^&|||MEK-9100|||||||P|1"},
         {"P|1|||00456", "O|1||12|^^^WBC" + kBars18 + "20261216131500", "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*"},
         {"P|2|||00789", "O|2||13|^^^WBC" + kBars18 + "20261217131600", "R|1|^^^WBC|9.9|10*3/uL^x|3.5-9.0|"},
         {"L|1|N"}, {"456:000012:20261216:131500:6.4"}, {"789:000013:20261217:131600:9.9"}},
        {"1091", Wire::E1381, {"H|\\^&|||AE-4020"},
         {"O|1|00-123", "R|1|^^^PH|6.5|pH|||||||20261216141523"},
         {"O|2|00-456", "R|1|^^^PH|7.0|pH|||||||20261217141623"}, {"L|1|N"},
         {"123:000000:20261216:141500:6.5"}, {"456:000000:20261217:141600:7.0"}, "R|2|^^^TURB|1.0|mg/dL||"},
        {"1762", Wire::E1381, {"H|\\^&|||LC-767|||||||P|E1394-97|20261216101500"},
         {"O|1|000123^S77", "R|1|^^^wbc|6.4|10^3/uL||H||N"}, {"O|2|000456^S78", "R|1|^^^wbc|9.9|10^3/uL||||N"},
         {"L|1|N"}, {"123:000000:20261216:101500:6.4"}, {"456:000000:20261216:101500:9.9"}},
        {"0521", Wire::E1381, {"H|\\^&|||LC-660|||||||P|E1394-97|20261216101500"},
         {"O|1|000123^S77", "R|1|^^^wbc|6.4|10^3/uL||H||N"}, {"O|2|000456^S78", "R|1|^^^wbc|9.9|10^3/uL||||N"},
         {"L|1|N"}, {"123:000000:20261216:101500:6.4"}, {"456:000000:20261216:101500:9.9"}},
        {"2490", Wire::StxLines, {"H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000"},
         {"P|1||| 12-34 ", "O|1||^^0012^B||||||||N", "R|1|^^^^RBC^1|10|/uL||N"},
         {"P|2||| 56-78 ", "O|1||^^0013^B||||||||N", "R|1|^^^^RBC^1|20|/uL||N"}, {"L|1|N"},
         {"1234:0012:20261216:120000:10", "1234:0012:20261216:120000:1.8"}, {"5678:0013:20261216:120000:20", "5678:0013:20261216:120000:3.6"}},
        {"1101", Wire::CrText, {},
         {"p RESULT", "q 26/12/16 09h30m05n", "u 00123", "s 12", "K  1.25 H"},
         {"p RESULT", "q 26/12/17 10h30m05n", "u 00456", "s 13", "K  2.50"}, {},
         {"123:000012:20261216:093005:1.25"}, {"456:000013:20261217:103005:2.50"}},
        {"2360", Wire::Mllp, {"MSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5"},
         {"PID|1||00123^^^^MR", "SAC" + kBars10 + "|27^4", "OBX|1|NM|3^ALT(GPT)|1|25^|単位^||H||||||20261216081500"},
         {"PID|2||00456^^^^MR", "SAC" + kBars10 + "|28^5", "OBX|1|NM|3^ALT(GPT)|1|99^|単位^||L||||||20261217091000"},
         {}, {"123:000000:20261216:081500:25"}, {"456:000000:20261217:091000:99"}, "NTE|1||note"},
        {"2590", Wire::Mllp, {"MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|1|P|2.5"},
         {"PID|1||\"000456\"", "SPM|1" + kBars10 + "P",
          "OBX|1|NM|WBC^WBC||6.4|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959"},
         {"PID|2||\"000789\"", "SPM|2" + kBars10 + "P",
          "OBX|1|NM|WBC^WBC||7.4|10*3/uL^^|3.5-9.0|H^||||F|||||||20261217105959"},
         {}, {"456:000000:20261216:105959:6.4"}, {"789:000000:20261217:105959:7.4"}, "OBX|2|ED|IMG^Image||^AP^PNG^Base64^iVBORw0KGgo="},
        {"3130", Wire::Raw, {}, Spiro("00123", "3.80"), Spiro("00456", "2.22"), {},
         {"123:000000:20261216:102030:3.80", "123:000000:20261216:102030:4.00", "123:000000:20261216:102030:95"},
         {"456:000000:20261216:102030:2.22", "456:000000:20261216:102030:4.00", "456:000000:20261216:102030:95"}},
        {"3140", Wire::Raw, {}, Spot("00123", "128"), Spot("00456", "141"), {},
         {"123:000000:20261216:102030:128"}, {"456:000000:20261216:102030:141"}},
        {"2550", Wire::Raw,
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HEL.R01>\r\n<HDR/>\r\n</HEL.R01>\r\n",
          "<DST.R01>\r\n<DST/>\r\n</DST.R01>\r\n"},
         {Observation("000123", "2026-12-16T10:20:30+09:00", "42", "6.4")},
         {Observation("000456", "2026-12-17T11:20:30+09:00", "43", "7.4")}, {"<EOT.R01>\r\n</EOT.R01>\r\n"},
         {"123:000042:20261216:102030:6.4"}, {"456:000043:20261217:112030:7.4"}},
        {"3110", Wire::CrLfText, {"MSH|^~\\&|AG2||||20261216103000||ORU^R01"},
         {"OBR|1|000_123", "OBX|1|ST|1^Flu A||+"}, {"OBR|2|000_456", "OBX|1|ST|2^Flu B||-"}, {},
         {"123:000000:20261216:103000:陽性(増感前)"}, {"456:000000:20261216:103000:陰性(増感前)"}, "OBX|3|ST|3^Adeno"},
        {"2970", Wire::CrLfText, {"MSH|^~\\&|AG2||||20261216103000||ORU^R01"},
         {"OBR|1|000_123", "OBX|1|ST|1^Flu A||+"}, {"OBR|2|000_456", "OBX|1|ST|2^Flu B||-"}, {},
         {"123:000000:20261216:103000:陽性(増感前)"}, {"456:000000:20261216:103000:陰性(増感前)"}, "OBX|3|ST|3^Adeno"},
        };
        // A control run between the two patients, marked as the member's reading knows it.
        auto control = [&all](const std::string& code, std::vector<std::string> message) {
            // Finds the fixture by its code and moves the message into it. The move leaves nothing
            // for a second match, so this relies on each code standing once in the list. A code
            // that is not in the list changes nothing and gives no sign of it, so a mistyped one
            // would leave that member without its control run.
            for (Fixture& f : all)
                if (f.code == code) f.control = std::move(message);
        };
        // The mark is the Q in the twelfth field of the header, where the patients' header has P,
        // so the control needs a header of its own and is a whole message down to its terminator.
        // Its patient 00-55-5 and value 5.5 occur in neither patient's records: a control wrongly
        // handed over would show as a line of 555 with 5.5.
        control("2450", {"H|\\^&|||H630|||||||Q|LIS2-A2|20261216", "P|1||00-55-5",
                         "R|1|^^^WBC|5.5|10&S&3/uL|3.5-9.0|||||||20261216102020", "L|1|N"});
        // Marked in the header's twelfth field as for 2450. The rest follows this member's
        // patients: the ID in the fifth field of the patient record, and the date in field 23 of
        // the order, reached by the same eighteen bars. Sample 14 and the time 13:20 differ from
        // both patients' 12 at 13:15 and 13 at 13:16 the next day, so a date or number held over
        // from the control would show in the second patient's line.
        control("2600", {"H|\\^&|||MEK-9100|||||||Q|1", "P|1|||00555",
                         "O|1||14|^^^WBC" + kBars18 + "20261216132000", "R|1|^^^WBC|5.5|10*3/uL^x|3.5-9.0|", "L|1|N"});
        // The header here is the same as the patients'. The mark is the Q in the twelfth field of
        // the order, where the patients have N, so the reading cannot know a control before it
        // reaches the order record. Read as a patient's, the count 30 would give two lines, 30 and
        // 5.4, by the same 0.18 as the fixture's pairs.
        control("2490", {"H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000", "P|1||| 55-55 ",
                         "O|1||^^0014^B||||||||Q", "R|1|^^^^RBC^1|30|/uL||N", "L|1|N"});
        // The message header again equals the patients', P included; the mark is the Q in SPM-11,
        // where a patient's specimen has P. There is no closing record, as this member's messages
        // have none. The analysis time is the first patient's own, so only the patient 555 and the
        // value 5.5 would tell a control line from a patient's.
        control("2590", {"MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|1|P|2.5", "PID|1||\"000555\"",
                         "SPM|1" + kBars10 + "Q", "OBX|1|NM|WBC^WBC||5.5|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959"});
        // The blood counters end their transmission at the terminator's frame and leave it unanswered.
        for (Fixture& f : all)
            if (f.code == "1762" || f.code == "0521") f.terminatorEnds = true;
        // The list must be complete here: the control lambda holds a reference to this local
        // vector, and after the return the table can be read but not changed. Anything more to be
        // set on a fixture belongs above this line.
        return all;
    }();
    // Every call gives the same vector, which is not changed again, so a reference or pointer to a
    // fixture stays good while the program runs.
    return fixtures;
}

// What each mutant is to give, measured against the fixture of the same code. AsWellFormed expects
// the fixture's own lines; FirstsDate expects the second sample's lines with the first one's date
// and time, so 2100 is to give 22222:000000:20240501:101500:9.9 although its fixture says
// 20240502:101600. Listed replaces only the second sample's lines, while Whole names everything
// handed over, the first sample included. The number after the list is 1 where a record is refused
// as malformed, and there the list is empty.
const std::vector<Row>& Ostrel3Rows()
{
    using M = Mutation;
    using L = Later;
    // Listed lines show what a reading holds over. For 2600 without the second order,
    // 789::20261216:131500:9.9 has its own patient, the first order's date and no sample number.
    // For 2490 without a patient record the number 0013 serves as the patient, 13. For 2590 one
    // message keeps its first time for both patients, but as two messages in a block each has its
    // own. In the resent rows 3130 lists both subjects twice, 3140 only the first reading.
    static const std::vector<Row> rows{
        // HbA1c analyser: the first completion time of the transmission dates every row.
        {"2100", M::AsSent, L::FirstsDate, {}, 0, "the first result's completion time dates every row"},
        {"2100", M::LaterWithoutDate, L::FirstsDate, {}, 0, "the first result's completion time dates every row"},
        {"2100", M::LaterWithoutPatient, L::Listed, {"11111:000000:20240501:101500:9.9"}, 0,
         "a result belongs to the patient record before it"},
        {"2100", M::PassedOver, L::FirstsDate, {}, 0, "a comment record gives no row"},
        {"2100", M::SplitInTwo, L::FirstsDate, {}, 0, "a message is framed by its units, not its arrivals"},
        {"2100", M::JoinedThreeToARead, L::FirstsDate, {}, 0, "a message is framed by its units, not its arrivals"},
        // Haematology analyser over TCP.
        {"2450", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient and time"},
        {"2450", M::LaterWithoutDate, L::FirstsDate, {}, 0, "a result without its time takes the time held"},
        {"2450", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        // Immunoassay analyser: opens on any chunk, ends at its EOT or terminator.
        {"2321", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under their own patient and date"},
        {"2321", M::LaterWithoutDate, L::Listed, {}, 1,
         "a record cut before a field the reading takes is malformed: refused with what hangs on it"},
        {"2321", M::PlainLines, L::AsWellFormed, {}, 0, "any chunk that holds a record starts the transmission"},
        {"2321", M::SplitInTwo, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        {"2321", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        {"2321", M::PatientlessAmongPatients, L::Listed, {":S-0043:20261217:094000:77.7"}, 0,
         "read alone, a message without a patient record leaves its patient ID empty"},
        // Haematology analyser over ASTM.
        {"2600", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient and date"},
        {"2600", M::LaterWithoutOrder, L::Listed, {"789::20261216:131500:9.9"}, 0,
         "a patient without its own order: its own patient, the date and time held, an empty sample number"},
        {"2600", M::LaterWithoutDate, L::Listed, {}, 1,
         "a record cut before a field the reading takes is malformed: refused with what hangs on it"},
        {"2600", M::PlainLines, L::AsWellFormed, {}, 0, "any chunk that holds a record starts the transmission"},
        {"2600", M::SplitInTwo, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        {"2600", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        {"2600", M::PatientlessAmongPatients, L::Listed, {":000013:20261217:131600:9.9"}, 0,
         "read alone, a message without a patient record leaves its patient ID empty"},
        // Urine analyser: orders without patient records.
        {"1091", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample"},
        {"1091", M::LaterWithoutDate, L::Listed, {}, 1,
         "a record cut before a field the reading takes is malformed: refused with what hangs on it"},
        {"1091", M::PassedOver, L::AsWellFormed, {}, 0, "an item the table does not list gives no line"},
        {"1091", M::PlainLines, L::AsWellFormed, {}, 0, "any chunk that holds a record starts the transmission"},
        {"1091", M::SplitInTwo, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        {"1091", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        // Haematology and CRP analysers: the header's date, the message ends at its terminator.
        {"1762", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample"},
        {"1762", M::PlainLines, L::AsWellFormed, {}, 0, "any chunk that holds a record starts the transmission"},
        {"1762", M::SplitInTwo, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        {"1762", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        {"0521", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample"},
        {"0521", M::PlainLines, L::AsWellFormed, {}, 0, "any chunk that holds a record starts the transmission"},
        {"0521", M::SplitInTwo, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        {"0521", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a message is framed by its units"},
        // Urine particle analyser: lines up to the terminator record.
        {"2490", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient"},
        {"2490", M::PlainLines, L::AsWellFormed, {}, 0, "the message is every chunk up to its terminator record"},
        {"2490", M::SplitInTwo, L::AsWellFormed, {}, 0, "the message is every chunk up to its terminator record"},
        {"2490", M::JoinedThreeToARead, L::AsWellFormed, {}, 0,
         "the message is every chunk up to its terminator record"},
        {"2490", M::PatientlessAmongPatients, L::Listed, {"13:0013:20261216:120000:20", "13:0013:20261216:120000:3.6"}, 0,
         "without a patient record the sample number names the patient"},
        // CRP analyser: a quiet time ends the text; each result message is read on its own.
        {"1101", M::AsSent, L::AsWellFormed, {}, 0, "each result message under its own patient and date"},
        {"1101", M::SplitInTwo, L::AsWellFormed, {}, 0, "a message is what comes before the quiet time"},
        {"1101", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a message is what comes before the quiet time"},
        // Chemistry analyser over HL7: every FS hands its whole reception to the parser.
        {"2360", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient and time"},
        {"2360", M::LaterWithoutDate, L::FirstsDate, {}, 0, "a result without its analysis time takes the time held"},
        {"2360", M::PassedOver, L::AsWellFormed, {}, 0, "a note segment gives no row"},
        {"2360", M::TwoMessagesInOneBlock, L::AsWellFormed, {}, 0, "the reception up to its FS is the parser's"},
        {"2360", M::BatchInOneBlock, L::AsWellFormed, {}, 0, "the reception up to its FS is the parser's"},
        {"2360", M::SplitInTwo, L::AsWellFormed, {}, 0, "a message ends at its FS"},
        // Haematology analyser over HL7: the message's first analysis time dates every row.
        {"2590", M::AsSent, L::FirstsDate, {}, 0, "the first analysis time of the message dates every row"},
        {"2590", M::LaterWithoutDate, L::FirstsDate, {}, 0, "the first analysis time of the message dates every row"},
        {"2590", M::PassedOver, L::FirstsDate, {}, 0, "a result segment of another value type gives no row"},
        {"2590", M::TwoMessagesInOneBlock, L::AsWellFormed, {}, 0, "each message of the block is read on its own"},
        {"2590", M::BatchInOneBlock, L::AsWellFormed, {}, 0, "each message of the batch is read on its own"},
        {"2590", M::SplitInTwo, L::FirstsDate, {}, 0, "a message ends at its FS"},
        {"2590", M::PatientlessAmongPatients, L::Listed, {":000000:20261217:105959:7.4"}, 0,
         "a message without PID gives every line an empty patient ID"},
        // Spirometer: a transmission a subject.
        {"3130", M::AsSent, L::AsWellFormed, {}, 0, "each transmission under its own subject"},
        {"3130", M::SplitInTwo, L::AsWellFormed, {}, 0, "a block is framed by its own bytes, not its arrival"},
        {"3130", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a block is framed by its own bytes, not its arrival"},
        // Its answer to the EOT ends the exchange, and nothing after it shows whether it arrived: what
        // comes again on the next connection is a resend or a second examination, kept both and said.
        {"3130", M::ResentAfterLostAnswer, L::Whole,
         {"123:000000:20261216:102030:3.80", "123:000000:20261216:102030:4.00", "123:000000:20261216:102030:95",
          "123:000000:20261216:102030:3.80", "123:000000:20261216:102030:4.00", "123:000000:20261216:102030:95",
          "456:000000:20261216:102030:2.22", "456:000000:20261216:102030:4.00", "456:000000:20261216:102030:95",
          "456:000000:20261216:102030:2.22", "456:000000:20261216:102030:4.00", "456:000000:20261216:102030:95"},
         0, "a transmission whose EOT was answered, again on the next connection: a resend or a second "
            "examination, which nothing tells apart: kept both"},
        // Vital-signs monitor: a document a reading.
        {"3140", M::AsSent, L::AsWellFormed, {}, 0, "each reading under its own patient"},
        {"3140", M::SplitInTwo, L::AsWellFormed, {}, 0, "a document ends at its root's end tag"},
        {"3140", M::ResentAfterLostAnswer, L::Whole,
         {"123:000000:20261216:102030:128", "123:000000:20261216:102030:128", "456:000000:20261216:102030:141"}, 0,
         "readings whose status answer went, again on the next connection: a resend or a second measurement, "
         "which nothing tells apart: kept both"},
        // Blood analyser over POCT1-A: an observation message a patient.
        {"2550", M::AsSent, L::AsWellFormed, {}, 0, "each observation under its own patient, date and number"},
        {"2550", M::SplitInTwo, L::AsWellFormed, {}, 0, "a message ends at its root's end tag"},
        {"2550", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a message ends at its root's end tag"},
        // Immunoassay readers: a quiet time ends the message, the header's time dates it.
        {"3110", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample"},
        {"3110", M::LaterWithoutOrder, L::Listed, {"123:000000:20261216:103000:陰性(増感前)"}, 0,
         "a result belongs to the order before it"},
        {"3110", M::PassedOver, L::AsWellFormed, {}, 0, "a result segment that ends before its value gives no row"},
        {"3110", M::SplitInTwo, L::AsWellFormed, {}, 0, "a message is what comes before the quiet time"},
        {"3110", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a message is what comes before the quiet time"},
        {"2970", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample"},
        {"2970", M::LaterWithoutOrder, L::Listed, {"123:000000:20261216:103000:陰性(増感前)"}, 0,
         "a result belongs to the order before it"},
        {"2970", M::PassedOver, L::AsWellFormed, {}, 0, "a result segment that ends before its value gives no row"},
        {"2970", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a message is what comes before the quiet time"},
    };
    // A row added above needs a code that Ostrel3Fixtures has, and a mutation its fixture can
    // carry: each PassedOver row here belongs to a fixture that fills in the last value, the
    // record to be passed over. The reason at the end of a row tells which rule of the reading the
    // mutant tries, so it changes together with the expected lines.
    return rows;
}

} // namespace qz::table
