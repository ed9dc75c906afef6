// Ostrel's serial members of one family, the framed block receivers (1210, 1380, 1541, 1580, 1690,
// 1840, 2040, 2060, 0320, 2570, 2590).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it. Code 2590 has none: in Ostrel its
// receive routine (2580's) runs, but no parser reads what it received, so nothing goes over.
#include "tests/table/MemberTable.h"

#include "tests/capture/shell/ReceiveSeam.h"

namespace qz::table {

namespace {

using shell::seam::Columns;

// An HLC-723GX result line: model, month and day, sample number, HbA1c, patient ID; the frame's
// text up to its ETX.
std::string Hlc723Gx(const std::string& mmdd, const std::string& sample, const std::string& value,
                     const std::string& patient)
{
    return Columns(181, {{2, "HLC-723"}, {18, mmdd}, {22, sample}, {122, value}, {161, patient}}) + "\r\n\x03";
}

// An HLC-723G11 result line: model, date, time, rack position, sample number, HbA1c, patient ID.
std::string Hlc723G11(const std::string& date, const std::string& hhmm, const std::string& sample,
                      const std::string& value, const std::string& patient)
{
    return Columns(231, {{2, "HLC-723"}, {18, date}, {26, hhmm}, {34, " 3"}, {40, sample}, {134, value},
                         {212, patient}}) +
           "\r\n\x03";
}

// An OC-Sensor neo sample line: date, time, sample number, patient ID, value and judgement.
std::string OcSensorNeo(const std::string& date, const std::string& hhmm, const std::string& sample,
                        const std::string& patient, const std::string& value, const std::string& judgement)
{
    return Columns(70, {{6, date}, {16, hhmm}, {27, sample}, {32, patient}, {57, value}, {66, judgement}}) +
           "\r\n\x03";
}

// A TBA-25FR result record: patient ID, date, time and the item run, up to its ETB.
std::string Tba25Fr(const std::string& patient, const std::string& date, const std::string& hhmm,
                    const std::string& items)
{
    return Columns(49, {{2, "R "}, {8, patient}, {35, date}, {43, hhmm}}) + items + "\x17";
}

// An AX-4280 report: the header line (model, patient ID, date, time), then its item line of six
// blocks, each text up to its ETX; the closing EOT ends the reception.
std::vector<std::string> Ax4280(const std::string& patient, const std::string& date, const std::string& hhmm,
                                const std::string& glu)
{
    const std::string block = Columns(25, {{1, "GLU"}, {8, glu}});
    return {Columns(49, {{2, "VAX-4280"}, {13, "  R12 "}, {20, patient}, {34, date}, {45, hhmm}}) + "\x03",
            " " + block + std::string(125, ' ') + "\x03", "\x04"};
}

// A US-2200 record: patient ID, sample, no instrument error, date and time, the URO test field
// (read mark, abnormal mark, first and second result); a frame up to its ETX.
std::string Us2200(const std::string& patient, const std::string& sample, const std::string& date,
                   const std::string& time, const std::string& first, const std::string& second)
{
    return "\x02" + patient + ",x,x,S" + sample + ",0,x," + date + "," + time + ",0 " + Columns(6, {{1, first}}) +
           Columns(6, {{7 - second.size(), second}}) + "\x03";
}

// A PATHFAST result frame, the first of its transmission: patient ID, test number, date and time,
// value and unit, its checksum behind the ETX.
std::string Pathfast(const std::string& patient, const std::string& test, const std::string& date,
                     const std::string& time, const std::string& value)
{
    return shell::seam::WithChecksum(Columns(147, {{1, "\x02"}, {2, "1"}, {42, patient}, {62, test}, {97, date},
                                                   {105, time}, {118, value}, {128, "ng/mL"}}) +
                                     "\r\x03");
}

} // namespace

const Family& OstrelFramesFamily()
{
    static const Family family = [] {
        Family f;
        // HbA1c analyser, the Kyowa Medex model: the same records read the same way as code 1540's.
        f.fixtures.push_back({"1541", Wire::Serial, {"H|\\^&|||A1c iGear|||||||P|1|20261216101112"},
                              {"P|1|0012^34", "R|1|^^^^HbA1c|6.8|%||H||F||||20261216103000"},
                              {"P|2|0056^78", "R|1|^^^^HbA1c|5.8|%||||F||||20261217103000"}, {"L|1"},
                              {"001234:000000:20261216:103000:6.8"}, {"005678:000000:20261217:103000:5.8"}, {}, "2",
                              3000});
        // Glycohaemoglobin analysers: a result line a frame, each answered before the next comes;
        // the HLC-723GX's line carries only month and day, dated by today (the 15th of December).
        f.fixtures.push_back({"1580", Wire::AckedBlocks, {}, {Hlc723Gx("1215", "0012", "  6.5 ", "0000123456")},
                              {Hlc723Gx("1214", "0013", "  7.1 ", "88")}, {"\x04"},
                              {"123456:000012:20261215::6.5"}, {"88:000013:20261214::7.1"}, "short\r\n\x03", "0", 1000,
                              {Hlc723Gx("1214", "0013", "  7.1 ", "")}});
        f.fixtures.push_back({"1690", Wire::AckedBlocks, {},
                              {Hlc723G11("20261215", "0905", "  12", "  5.6 ", "0000012345")},
                              {Hlc723G11("20261216", "1010", "  13", "  6.1 ", "77")}, {"\x04"},
                              {"12345:000012:20261215:090500:5.6"}, {"77:000013:20261216:101000:6.1"},
                              "short\r\n\x03", "0", 1000, {Hlc723G11("20261216", "1010", "  13", "  6.1 ", "")}});
        // Fecal occult blood analyser: ENQ, a sample line a frame, EOT.
        f.fixtures.push_back({"2060", Wire::AckedBlocks, {"\x05"},
                              {OcSensorNeo("2026/12/15", "08:05", "0012", "000789", "      012", "++")},
                              {OcSensorNeo("2026/12/16", "09:10", "0013", "000790", "      020", "+")}, {"\x04"},
                              {"789:000012:20261215:080500:012", "789:000012:20261215:080500:++"},
                              {"790:000013:20261216:091000:020", "790:000013:20261216:091000:+"}, "short line\r\n\x03",
                              "0", 1000, {OcSensorNeo("2026/12/16", "09:10", "0013", "", "      020", "+")}});
        // An ENQ-framed transmission cut before its EOT is sent again from its ENQ.
        f.fixtures.back().resendsWhole = true;
        // Chemistry analyser: a result record a frame, up to its ETB, then EOT.
        f.fixtures.push_back({"1380", Wire::AckedBlocks, {},
                              {Tba25Fr("000123", "20261215", "1020", "AST   12.5 ")},
                              {Tba25Fr("000456", "20261216", "1125", "GLU    98  ")}, {"\x04"},
                              {"123:000000:20261215:102000:12.5"}, {"456:000000:20261216:112500:98"},
                              Columns(20, {{2, "X other"}}) + "\x17", "0", 1000,
                              {Tba25Fr("", "20261216", "1125", "GLU    98  ")}});
        // Urine strip reader: ENQ, the header, each sample's patient records and results, EOT.
        f.fixtures.push_back({"0320", Wire::Serial, {"H|\\^&||PSWD|SIEMENS CLINITEK"},
                              {"P|1|12|20261216101500|000045", "P|2||x|Multistix 10 SG", "R|1|x|GLU|x|<100"},
                              {"P|1|13|20261217103000|000046", "R|1|x|pH|x|6.5"}, {"L|1"},
                              {"45:000012:20261216:101500:Multistix 10 SG", "45:000012:20261216:101500:＜100"},
                              {"46:000013:20261217:103000:6.5"}, "C|1|I|note|G"});
        // Urine chemistry analyser: a report is one sample, ended by EOT, so the two samples are two
        // receptions one after the other on the same port; the slot answers nothing.
        f.fixtures.push_back({"1210", Wire::Chunks, {}, Ax4280("000123", "2026/12/15", "10:15", "-"),
                              Ax4280("000456", "2026/12/16", "11:20", "2+"), {},
                              {"123::20261215:101500:-"}, {"456::20261216:112000:2+"}, {}, "0", 3000,
                              Ax4280("", "2026/12/16", "11:20", "2+")});
        // Urine strip analysers: a sample record a frame, answered before the next.
        for (const char* code : {"1840", "2040"})
            f.fixtures.push_back({code, Wire::AckedBlocks, {},
                                  {Us2200("000123", "00000012", "2026/12/15", "10:15", "1+", "0.50")},
                                  {Us2200("000456", "00000013", "2026/12/16", "11:20", "2+", "1.00")}, {"\x04"},
                                  {"123:00000012:20261215:1015:1+", "123:00000012:20261215:1015:0.50"},
                                  {"456:00000013:20261216:1120:2+", "456:00000013:20261216:1120:1.00"}});
        // Immunoassay analyser: ENQ, the result frame, EOT; its result frame is the first frame of
        // a transmission, so the two samples are two transmissions one after the other on the port.
        f.fixtures.push_back({"2570", Wire::AckedBlocks, {},
                              {"\x05", Pathfast("00123", "01", "20261215", "091500", "0.01"), "\x04"},
                              {"\x05", Pathfast("00456", "04", "20261216", "101500", "12.50"), "\x04"}, {},
                              {"00123:000000:20261215:091500:0.01"}, {"00456:000000:20261216:101500:12.50"}, {},
                              "0", 2500, {"\x05", Pathfast("", "04", "20261216", "101500", "12.50"), "\x04"}});
        using M = Mutation;
        using L = Later;
        f.rows = {
        // HbA1c analyser: one date for the whole reception, from the header and then the first result.
        {"1541", M::AsSent, L::FirstsDate, {}, 0, "the header and the first result date the whole reception"},
        {"1541", M::TwoFramesInOneRead, L::FirstsDate, {}, 0, "a frame right behind another is a record of its own"},
        {"1541", M::LaterWithoutPatient, L::Listed, {"001234:000000:20261216:103000:5.8"}, 0,
         "a result belongs to the patient record before it"},
        {"1541", M::LaterWithoutDate, L::FirstsDate, {}, 0, "the header and the first result date the whole reception"},
        // Glycohaemoglobin analysers: every result line a sample of its own; a line without its patient
        // ID has none, never the line's before it.
        {"1580", M::AsSent, L::AsWellFormed, {}, 0, "each result line a file of its own, dated by its month and day"},
        {"1580", M::PassedOver, L::AsWellFormed, {}, 0, "a line shorter than 10 characters is passed over"},
        {"1580", M::Listed, L::Listed, {"0:000013:20261214::7.1"}, 0,
         "a line without its patient ID gives \"0\" by the frame's ID rules"},
        {"1690", M::AsSent, L::AsWellFormed, {}, 0, "each result line a file of its own, under its own date and time"},
        {"1690", M::PassedOver, L::AsWellFormed, {}, 0, "a line shorter than 10 characters is passed over"},
        {"1690", M::Listed, L::Listed, {"0:000013:20261216:101000:6.1"}, 0,
         "an empty patient ID gives \"0\""},
        // Fecal occult blood analyser: every sample line a file of its own.
        {"2060", M::AsSent, L::AsWellFormed, {}, 0, "each sample line a file of its own, value and judgement"},
        {"2060", M::PassedOver, L::AsWellFormed, {}, 0, "a line shorter than 30 characters is passed over"},
        {"2060", M::Listed, L::Listed, {"0:000013:20261216:091000:020", "0:000013:20261216:091000:+"}, 0,
         "an empty patient ID gives \"0\""},
        // Chemistry analyser: a new file wherever patient, date or time change.
        {"1380", M::AsSent, L::AsWellFormed, {}, 0, "each record's items under its own patient, date and time"},
        {"1380", M::PassedOver, L::AsWellFormed, {}, 0, "a line that is not a result record is ignored"},
        {"1380", M::Listed, L::Listed, {"0:000000:20261216:112500:98"}, 0,
         "a record without its patient ID gives \"0\", never the record's before it"},
        // Urine strip reader: the results under the sample record before them, a sample a file.
        {"0320", M::AsSent, L::AsWellFormed, {}, 0, "each sample's items under its own patient, date and time"},
        {"0320", M::PassedOver, L::AsWellFormed, {}, 0, "a record of another kind is passed over"},
        {"0320", M::LaterWithEmptyDate, L::Listed, {"46:000013:::6.5"}, 0,
         "a sample record with an empty date field gives an empty date and time"},
        {"0320", M::LaterWithoutDate, L::Listed, {}, 1,
         "a sample record cut before the date and patient fields it reads is malformed"},
        {"0320", M::LaterWithoutPatient, L::Listed, {"45:000012:20261216:101500:6.5"}, 0,
         "the sample record's values hold for the results after it"},
        {"0320", M::PatientlessAmongPatients, L::Listed, {"::::6.5"}, 0,
         "read alone, a result before any sample record has no patient, date, time or sample number"},
        // Urine chemistry analyser: a report a reception.
        {"1210", M::AsSent, L::AsWellFormed, {}, 0, "each report under its own patient, date and time"},
        {"1210", M::Listed, L::Listed, {"0::20261216:112000:2+"}, 0,
         "a header without its patient ID gives \"0\", never the report's before it"},
        // Immunoassay analyser: a result without its patient ID has none.
        {"2570", M::AsSent, L::AsWellFormed, {}, 0, "each transmission's result under its own patient, date and time"},
        {"2570", M::Listed, L::Listed, {":000000:20261216:101500:12.50"}, 0,
         "an empty patient ID stays empty"},
        // Urine strip analysers: every frame a file of its own, under its own patient, date and time.
        {"1840", M::AsSent, L::AsWellFormed, {}, 0, "each frame's record a file of its own"},
        {"2040", M::AsSent, L::AsWellFormed, {}, 0, "each frame's record a file of its own"},
        };
        return f;
    }();
    return family;
}

} // namespace qz::table
