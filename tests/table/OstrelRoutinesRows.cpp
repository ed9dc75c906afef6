// Ostrel's serial members of one family, the receivers with routines of their own (1330, 2900, 0160,
// 0740, 2290, 2220, 2090).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

#include "tests/capture/shell/ReceiveSeam.h"

namespace qz::table {

namespace {

using shell::seam::Columns;

// A chemistry analyser's printed report: its date line, its patient line, the results marker and
// one fixed-column item line, each ended by CR LF.
std::string PiccoloReport(const std::string& day, const std::string& month, const std::string& hour,
                          const std::string& minute, const std::string& half, const std::string& patient,
                          const std::string& item, const std::string& value)
{
    std::string text = Columns(30, {{1, day}, {4, month}, {8, "2026"}, {23, hour}, {25, ":"}, {26, minute}, {29, half}}) + "\r\n";
    if (!patient.empty()) text += Columns(30, {{1, "Patient ID:"}, {12, patient}}) + "\r\n";
    return text + ".........." + "\r\n" + Columns(30, {{1, item}, {7, value}, {14, "3.3"}, {20, "8.5"}, {26, "g/dL"}}) + "\r\n";
}

// A CRP analyser's result: key lines of a key, a colon and a value, each ended by CR LF.
std::string CubeResult(const std::string& idLine, const std::string& date, const std::string& time, const std::string& crp)
{
    return "Name:x\r\n" + idLine + "Date:" + date + "\r\nTime:" + time + "\r\nRange:0.0 - 0.5\r\nCRP:" + crp +
           "mg/dl\r\nSex:M\r\n";
}

// A dry-chemistry analyser's transmission: ESC, the header between two VTs (date, a field, "ID="
// and the patient), then one item (five characters skipped, then name, unit and value), closed by
// ESC and a form feed, in two ETB blocks.
std::vector<std::string> DriChem(const std::string& date, const std::string& id, const std::string& item,
                                 const std::string& unit, const std::string& value)
{
    return {"\x1b\x0b" + date + "\tx" + id + "\x0b\x17", "12345x\t" + item + "\ty\t" + unit + "\t" + value + "\x1b\x0cZ\x17"};
}

// A urine strip analyser's record: STX and the patient ID, the sample kind and number in field 4,
// the error code, date and time, then the 14 strip items (URO and GLU measured, the others with
// status 1, not written).
std::string UrineStrip(const std::string& patient, const std::string& sample, const std::string& date,
                       const std::string& time, const std::string& uro, const std::string& glu)
{
    std::string r = "\x02" + patient + ",x,x," + sample + ",0000,x," + date + "," + time;
    for (int row = 1; row <= 14; ++row) {
        if (row == 1) r += ",0 " + Columns(6, {{1, "+-"}}) + Columns(6, {{7 - uro.size(), uro}});
        else if (row == 5) r += ",0 " + Columns(6, {{1, "-"}}) + Columns(6, {{7 - glu.size(), glu}});
        else r += ",1" + std::string(13, ' ');
    }
    return r + "\r\n\x03";
}

// An immunoassay reader's result message: STX, a blank as its type, "FREND" from character 4, the
// patient, the sample number, the test code in hexadecimal, value, unit, limit, date and time, ETX.
std::string Frend(const std::string& patient, const std::string& sample, const std::string& test,
                  const std::string& value, const std::string& unit, const std::string& limit,
                  const std::string& date, const std::string& time)
{
    return "\x02 xFREND|" + patient + "||" + sample + "|||" + test + "|" + value + "|" + unit + "|" + limit + "||" + date +
           "|" + time + "\x03";
}

} // namespace

const Family& OstrelRoutinesFamily()
{
    using M = Mutation;
    using L = Later;
    static const Family family = [] {
        Family f;
        f.fixtures = {
        // Chemistry analyser: a printed report is one reception, ended by three seconds of quiet; the
        // two samples are two receptions one after the other on the same line.
        {"1330", Wire::Chunks, {},
         {PiccoloReport("16", "Dec", "10", "30", "AM", "000123", "ALB", "4.0")},
         {PiccoloReport("17", "Dec", "03", "15", "PM", "000456", "TP", "7.2")}, {},
         {"123:000000:20261216:103000:4.0"}, {"456:000000:20261217:151500:7.2"}, {}, "0", 5000,
         {PiccoloReport("17", "Dec", "03", "15", "PM", "", "TP", "7.2")}},
        // CRP analyser on the same receive routine: one result a reception, two receptions.
        {"2900", Wire::Chunks, {},
         {CubeResult("ID:000123\r\n", "12-16-2026", "10:30", "0.3")},
         {CubeResult("ID:000456\r\n", "12-17-2026", "11:15", "1.2")}, {},
         {"123:000000:20261216:103000:0.3"}, {"456:000000:20261217:111500:1.2"}, {}, "0", 5000,
         {CubeResult("", "12-17-2026", "11:15", "1.2")}},
        // Dry-chemistry analyser: a transmission of numbered ETB blocks, each acknowledged, is one
        // sample; the two samples are two transmissions one after the other.
        {"0160", Wire::AckedBlocks, {},
         DriChem("26-12-16", "\tID=000123", "GLU-PS", "mg=/dL", "98"),
         DriChem("26-12-17", "\tID=000456", "TCHO-PS", "mg/dL", "180"), {},
         {"123:000000:20261216:000000:98"}, {"456:000000:20261217:000000:180"}, {}, "0", 2000,
         DriChem("26-12-17", "", "TCHO-PS", "mg/dL", "180")},
        // HbA1c analyser: one transmission up to its ETX, a sample a line, the later line arriving
        // while the routine still reads up to the ETX.
        {"0740", Wire::Chunks, {},
         {"\x02" "1Q1,x,IHA-8160,x,D2026-12-16,T09:30,N0012345,x,x,x,000123,6.2,7.1,0.5,99,5.8\r\n"},
         {"2Q1,x,IHA-8160,x,D2026-12-17,T10:05,N0012346,x,x,x,000456,5.9,7.0,0.4,99,5.5\r\n\x03"}, {},
         {"123:012345:20261216:093000:6.2", "123:012345:20261216:093000:7.1", "123:012345:20261216:093000:0.5",
          "123:012345:20261216:093000:5.8"},
         {"456:012346:20261217:100500:5.9", "456:012346:20261217:100500:7.0", "456:012346:20261217:100500:0.4",
          "456:012346:20261217:100500:5.5"}, {}, "0", 300,
         {"2Q1,x,IHA-8160,x,D2026-12-17,T10:05,N0012346,x,x,x,,5.9,7.0,0.4,99,5.5\r\n\x03"}},
        // Urine strip analyser: one record a reception, answered by ACK; two receptions.
        {"2290", Wire::AckedBlocks, {},
         {UrineStrip("000123", "N00001234", "2026/12/16", "10:25", "2.0", "100")},
         {UrineStrip("000456", "N00001235", "2026/12/17", "11:30", "1.0", "50")}, {},
         {"123:00001234:20261216:1025:+-", "123:00001234:20261216:1025:2.0", "123:00001234:20261216:1025:-",
          "123:00001234:20261216:1025:100"},
         {"456:00001235:20261217:1130:+-", "456:00001235:20261217:1130:1.0", "456:00001235:20261217:1130:-",
          "456:00001235:20261217:1130:50"},
         UrineStrip("000789", "C00000001", "2026/12/17", "11:40", "1.0", "50"), "0", 2000,
         {UrineStrip("", "N00001235", "2026/12/17", "11:30", "1.0", "50")}},
        // Immunoassay reader: each result message answered by its type, the reception ended by the
        // quiet time after the last.
        {"2220", Wire::AckedBlocks, {},
         {Frend("P77", "0042", "10", "5.2", "mg/L", "0.5", "20261215", "103000")},
         {Frend("P88", "0043", "28", "0", "uIU/mL", "0.01", "20261216", "110500")}, {},
         {"P77:000042:20261215:103000:5.2"}, {"P88:000043:20261216:110500:＜0.01"}, "\x02PSTATUS\x03", "0", 2000,
         {Frend("", "0043", "28", "0", "uIU/mL", "0.01", "20261216", "110500")}},
        // Body composition scale on the quiet-line routine of 1430: measurements within three
        // seconds are one text.
        {"2090", Wire::Chunks, {},
         {"{0,16,~0,1,MO,\"DC-430\",ID,\"0001\",DA,\"26/12/16\",TI,\"18:41\",Wk,60.5,CS,4A\r\n"},
         {"{0,16,~0,1,MO,\"DC-430\",ID,\"0002\",DA,\"26/12/17\",TI,\"08:00\",Wk,71.0,CS,5B\r\n"}, {},
         {"1:000000:20261216:184100:60.5"}, {"2:000000:20261217:080000:71.0"}, {}, "0", 500,
         {"{0,16,~0,1,MO,\"DC-430\",ID,\"0002\",Wk,71.0,CS,5B\r\n"}},
        };
        f.rows = {
        {"1330", M::AsSent, L::AsWellFormed, {}, 0, "each report under its own patient, date and time"},
        {"1330", M::Listed, L::Listed, {":000000:20261217:151500:7.2"}, 0,
         "a report without its patient line has an empty patient ID, never the report's before it"},
        {"2900", M::AsSent, L::AsWellFormed, {}, 0, "each reception's CRP under its own patient, date and time"},
        {"2900", M::Listed, L::Listed, {"0:000000:20261217:111500:1.2"}, 0,
         "a reception without its ID line has the patient \"0\", never the reception's before it"},
        {"0160", M::AsSent, L::AsWellFormed, {}, 0, "each transmission under its own patient and date"},
        {"0160", M::Listed, L::Listed, {"0:000000:20261217:000000:180"}, 0,
         "a header without its patient field gives \"0\", never the transmission's before it"},
        {"0740", M::AsSent, L::AsWellFormed, {}, 0, "each line under its own patient, sample, date and time"},
        {"0740", M::Listed, L::Listed,
         {"0:012346:20261217:100500:5.9", "0:012346:20261217:100500:7.0", "0:012346:20261217:100500:0.4",
          "0:012346:20261217:100500:5.5"}, 0,
         "a line with an empty patient field gives \"0\", never the line's before it"},
        {"2290", M::AsSent, L::AsWellFormed, {}, 0, "each record under its own patient, sample, date and time"},
        {"2290", M::Listed, L::Listed,
         {"0:00001235:20261217:1130:+-", "0:00001235:20261217:1130:1.0", "0:00001235:20261217:1130:-",
          "0:00001235:20261217:1130:50"}, 0,
         "a record with an empty patient field gives \"0\", never the record's before it"},
        {"2290", M::PassedOver, L::AsWellFormed, {}, 0, "a control sample writes nothing"},
        {"2220", M::AsSent, L::AsWellFormed, {}, 0, "each result under its own patient, sample, date and time"},
        {"2220", M::Listed, L::Listed, {"0:000043:20261216:110500:＜0.01"}, 0,
         "a result with an empty patient field gives \"0\", never the result's before it"},
        {"2220", M::PassedOver, L::AsWellFormed, {}, 0, "a \"P\" message is skipped"},
        {"2090", M::AsSent, L::AsWellFormed, {}, 0, "each measurement under its own ID, date and time"},
        {"2090", M::Listed, L::FirstsDate, {}, 0, "a measurement without date and time takes those before it"},
        };
        return f;
    }();
    return family;
}

} // namespace qz::table
