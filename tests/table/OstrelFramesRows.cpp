// Ostrel's serial members of one family, the framed block receivers (1210, 1380, 1541, 1580, 1690,
// 1840, 2040, 2060, 0320, 2570, 2590).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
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
                              {"123456:000012:20261215::6.5"}, {"88:000013:20261214::7.1"}});
        f.fixtures.push_back({"1690", Wire::AckedBlocks, {},
                              {Hlc723G11("20261215", "0905", "  12", "  5.6 ", "0000012345")},
                              {Hlc723G11("20261216", "1010", "  13", "  6.1 ", "77")}, {"\x04"},
                              {"12345:000012:20261215:090500:5.6"}, {"77:000013:20261216:101000:6.1"}});
        // Fecal occult blood analyser: ENQ, a sample line a frame, EOT.
        f.fixtures.push_back({"2060", Wire::AckedBlocks, {"\x05"},
                              {OcSensorNeo("2026/12/15", "08:05", "0012", "000789", "      012", "++")},
                              {OcSensorNeo("2026/12/16", "09:10", "0013", "000790", "      020", "+")}, {"\x04"},
                              {"789:000012:20261215:080500:012", "789:000012:20261215:080500:++"},
                              {"790:000013:20261216:091000:020", "790:000013:20261216:091000:+"}});
        // Chemistry analyser: a result record a frame, up to its ETB, then EOT.
        f.fixtures.push_back({"1380", Wire::AckedBlocks, {},
                              {Tba25Fr("000123", "20261215", "1020", "AST   12.5 ")},
                              {Tba25Fr("000456", "20261216", "1125", "GLU    98  ")}, {"\x04"},
                              {"123:000000:20261215:102000:12.5"}, {"456:000000:20261216:112500:98"}});
        // Urine strip reader: ENQ, the header, each sample's patient records and results, EOT.
        f.fixtures.push_back({"0320", Wire::Serial, {"H|\\^&||PSWD|SIEMENS CLINITEK"},
                              {"P|1|12|20261216101500|000045", "P|2||x|Multistix 10 SG", "R|1|x|GLU|x|<100"},
                              {"P|1|13|20261217103000|000046", "R|1|x|pH|x|6.5"}, {"L|1"},
                              {"45:000012:20261216:101500:Multistix 10 SG", "45:000012:20261216:101500:＜100"},
                              {"46:000013:20261217:103000:6.5"}});
        // Urine chemistry analyser: a report is one sample, ended by EOT, so the two samples are two
        // receptions one after the other on the same port; the slot answers nothing.
        f.fixtures.push_back({"1210", Wire::Chunks, {}, Ax4280("000123", "2026/12/15", "10:15", "-"),
                              Ax4280("000456", "2026/12/16", "11:20", "2+"), {},
                              {"123::20261215:101500:-"}, {"456::20261216:112000:2+"}, {}, "0", 3000});
        using M = Mutation;
        using L = Later;
        f.rows = {
        // HbA1c analyser: one date for the whole reception, from the header and then the first result.
        {"1541", M::AsSent, L::FirstsDate, {}, 0, "the header and the first result date the whole reception",
         "piece-11.md:1309"},
        {"1541", M::TwoFramesInOneRead, L::FirstsDate, {}, 0, "a frame right behind another is a record of its own",
         "piece-11.md:1309"},
        {"1541", M::LaterWithoutPatient, L::Listed, {"001234:000000:20261216:103000:5.8"}, 0,
         "a result belongs to the patient record before it", "piece-11.md:1334"},
        {"1541", M::LaterWithoutDate, L::FirstsDate, {}, 0, "the header and the first result date the whole reception",
         "piece-11.md:1309"},
        // Glycohaemoglobin analysers: every result line a sample of its own.
        {"1580", M::AsSent, L::AsWellFormed, {}, 0, "each result line a file of its own, dated by its month and day"},
        {"1690", M::AsSent, L::AsWellFormed, {}, 0, "each result line a file of its own, under its own date and time"},
        // Fecal occult blood analyser: every sample line a file of its own.
        {"2060", M::AsSent, L::AsWellFormed, {}, 0, "each sample line a file of its own, value and judgement"},
        // Chemistry analyser: a new file wherever patient, date or time change.
        {"1380", M::AsSent, L::AsWellFormed, {}, 0, "each record's items under its own patient, date and time"},
        // Urine strip reader: the results under the sample record before them, a sample a file.
        {"0320", M::AsSent, L::AsWellFormed, {}, 0, "each sample's items under its own patient, date and time"},
        {"0320", M::LaterWithEmptyDate, L::Listed, {"46:000013:::6.5"}, 0,
         "a sample record with an empty date field gives an empty date and time", "piece-12.md:477"},
        {"0320", M::LaterWithoutDate, L::Listed, {}, 1,
         "a sample record cut before the date and patient fields it reads is malformed", "piece-12.md:477"},
        {"0320", M::LaterWithoutPatient, L::Listed, {"45:000012:20261216:101500:6.5"}, 0,
         "the sample record's values hold for the results after it", "piece-12.md:495"},
        {"0320", M::PatientlessAmongPatients, L::Listed, {"::::6.5"}, 0,
         "read alone, a result before any sample record has no patient, date, time or sample number",
         "piece-12.md:435"},
        // Urine chemistry analyser: a report a reception.
        {"1210", M::AsSent, L::AsWellFormed, {}, 0, "each report under its own patient, date and time"},
        };
        return f;
    }();
    return family;
}

} // namespace qz::table
