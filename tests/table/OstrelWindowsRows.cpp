// Ostrel's serial members of one family, the window receivers with routines of their own (0260,
// 0670, 0980, 1120, 2010, 1180, 1200) and the stage rows that read until a closing mark.
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

#include <utility>

#include "tests/capture/shell/ReceiveSeam.h"

namespace qz::table {

namespace {

// A glycohaemoglobin analyser's reception: the header names the model, each order its sample and
// position, each result its measurement date and time in field 12.
Fixture Glycohaemoglobin(const std::string& code, const std::string& model)
{
    return {code, Wire::Serial, {"H|\\^&|||" + model + "^01"},
            {"P|1", "O|1|00-0123^1-1", "R|1|^^^HbA1cValue|5.6|%||||F|||202612161020"},
            {"P|2", "O|1|00-0456^1-2", "R|1|^^^HbA1cValue|6.6|%||||F|||202612171030"}, {"L|1"},
            {"123:000000:20261216:102000:5.6"}, {"456:000000:20261217:103000:6.6"}, "R|2|^^^ADCount1|5|"};
}

// A densitometry analyser's reception, one measurement: ENQ, the message's frames (its start at
// the internal-information event, the measurement section with date, time and ID, one item), EOT.
std::vector<std::string> Densitometry(const std::string& date, const std::string& time, const std::string& id,
                                      const std::string& item, const std::string& result)
{
    std::vector<std::string> out{"\x05"};
    int n = 1;
    for (const std::string& r : {std::string("H|\\^&|||SL-4720^1|"), std::string("X|1|INTERNAL_INFO|"),
                                 std::string("Y|1|MEAS_INFO|"), "Z|1|S_DATE^" + date + "|", "Z|2|S_TIME^" + time + "|",
                                 "Z|3|ID^" + id + "|", std::string("Y|2|ITEM_INFO|"), "Z|1|ITEM_NAME^" + item + "|",
                                 "Z|2|RSLT^" + result + "|", std::string("L|1|N")})
        out.push_back(shell::seam::WithChecksum("\x02" + std::to_string(n++ % 8) + r + "\r\x03"));
    out.push_back("\x04");
    return out;
}

// A dry-chemistry analyser's printed report, one measurement: the date line, the ID line, one item
// line, then the line that ends with ETX.
std::vector<std::string> PrintedReport(const std::string& date, const std::string& time, const std::string& id,
                                       const std::string& item, const std::string& value)
{
    using shell::seam::Columns;
    return {Columns(20, {{1, "\x02"}, {2, date}, {15, time}}) + "\r\n", Columns(20, {{1, "ID: " + id}}) + "\r\n",
            Columns(20, {{1, item}, {8, value}, {14, "mg/dL"}}) + "\r\n", "\x03\r\n"};
}

// A glucose analyser's reception, one measurement: the header record (model, date, time, sample
// number, patient ID by column) and the result record behind its "#2," mark, each ended by ETX.
std::vector<std::string> Glucose(const std::string& model, const std::string& date, const std::string& time,
                                 const std::string& sample, const std::string& id, const std::string& result)
{
    using shell::seam::Columns;
    return {Columns(100, {{1, model}, {26, date}, {36, time}, {43, sample}, {65, id}}) + "\x03", "#2," + result + "\x03"};
}

// A urine analyser's report, one measurement: the header (model, patient ID, date, time, sample
// number by column), one item line (name, mark, qualitative and quantitative value, unit), and the
// closing "COM." line.
std::vector<std::string> UrineReport(const std::string& id, const std::string& date, const std::string& time,
                                     const std::string& sample, const std::string& item, const std::string& grade,
                                     const std::string& value)
{
    using shell::seam::Columns;
    return {Columns(60, {{2, "VPU-4210"}, {20, id}, {34, date}, {45, time}, {54, sample}}) + "\r\n",
            Columns(30, {{1, item}, {8, grade}, {14, value}, {20, "mg/dL"}}) + "\r\n", "COM. END  \r\n"};
}

// A blood ammonia analyser's report, one measurement: the header (model, patient ID, date, time,
// mode, sample number by column), the value line and the closing "COM." line, each ended by ETX.
std::vector<std::string> AmmoniaReport(const std::string& id, const std::string& date, const std::string& time,
                                       const std::string& sample, const std::string& value)
{
    using shell::seam::Columns;
    return {Columns(60, {{2, "VPA-4140"}, {20, id}, {34, date}, {45, time}, {51, "01"}, {54, sample}}) + "\x03",
            Columns(50, {{31, value}, {37, "ug/dL"}}) + "\x03", "COM. END  \x03"};
}

// One measurement of a spot reader's report: each label's value padded to its width, a line each.
std::vector<std::string> SpotMeasurement(const std::string& id, const std::string& date, const std::string& time,
                                         const std::string& result)
{
    auto padded = [](std::string text, std::size_t width) { return text.append(width - text.size(), ' '); };
    return {"ID: " + padded(id, 20) + "\r\n", "DATE: " + date + "\r\n", "TIME: " + time + "     \r\n",
            "RESULT: " + padded("BNP " + result + " pg/mL", 20) + "\r\n"};
}

// A spirometer's examination, one a reception: the identification, patient and measurement blocks,
// each ended by ETX, then the waveform bytes.
std::vector<std::string> Spirometry(const std::string& patientBlock, const std::string& vc, const std::string& percent)
{
    return {"\x02" "A,05\x03", "\x02" "B," + patientBlock + "\x03", "\x02" "C,1,0,0,0," + vc + ",4.00," + percent + "\x03",
            std::string(64, '\x01')};
}

} // namespace

const Family& OstrelWindowsFamily()
{
    static const Family family = [] {
        using M = Mutation;
        using L = Later;
        Family f;
        f.fixtures = {
            // Glycohaemoglobin analysers: each order's results a file of their own.
            Glycohaemoglobin("0980", "HA-8180"),
            Glycohaemoglobin("1120", "AH-8280"),
            Glycohaemoglobin("2010", "HA-8380"),
            // Blood gas analyser: the patient record names the patient, the order the sample and date.
            {"1200", Wire::Serial, {"H|\\^&|||IRMA^A1234"},
             {"P|1||000777", "O|1||101||||20261216093000", "R|1|^^^pH|7.40|||N"},
             {"P|2||000888", "O|1||102||||20261217101500", "R|1|^^^pH|7.30|||N"}, {"L|1"},
             {"000777:000101:20261216:093000:7.40"}, {"000888:000102:20261217:101500:7.30"}, "C|1|I|note|G", "0", 1000,
             {}, nullptr,
             // A quality-control run between the two patients: its patient record names the run.
             {"H|\\^&|||IRMA^A1234", "P|1||Q.C. Test", "O|1||QC1||||20261216095000", "R|1|^^^pH|7.00|||N", "L|1"}},
            // Densitometry analyser: a reception carries one measurement, so the two samples are two
            // receptions one after the other on the port.
            {"1180", Wire::Chunks, {}, Densitometry("2026-12-16", "09:41", " 00123 ", "ITEM01-A", "0.5"),
             Densitometry("2026-12-17", "10:05", " 00456 ", "ITEM02-A", "+"), {},
             {"00123:000000:20261216:094100:0.5"}, {"00456:000000:20261217:100500:+"}, {}, "2", 200,
             Densitometry("2026-12-17", "10:05", "", "ITEM02-A", "+")},
            // Dry-chemistry analyser that prints its report: a reception carries one measurement, so the
            // two samples are two receptions one after the other on the port.
            {"0670", Wire::Chunks, {}, PrintedReport("26/12/16", "10:30", "0000012345", "GLU", "   98"),
             PrintedReport("26/12/17", "11:45", "0000067890", "BUN", " 15.2"), {},
             {"12345::20261216:103000:98"}, {"67890::20261217:114500:15.2"}, {}, "2", 500,
             PrintedReport("26/12/17", "11:45", "", "BUN", " 15.2")},
            // Glucose analysers: a reception carries one measurement, so the two samples are two
            // receptions one after the other on the port.
            {"0870", Wire::Chunks, {}, Glucose("GA-1160", "26-12-16", "10:20", "000012", "00123", "0098mg/dL 0 "),
             Glucose("GA-1160", "26-12-17", "11:30", "000013", "00456", "0120mg/dL 2 "), {},
             {"123:000012:20261216:102000:98"}, {"456:000013:20261217:113000:120"}, {}, "0", 500,
             Glucose("GA-1160", "26-12-17", "11:30", "000013", "", "0120mg/dL 2 ")},
            {"0900", Wire::Chunks, {}, Glucose("GA-1170", "26-12-16", "10:20", "000012", "00123", "0098mg/dL 0 "),
             Glucose("GA-1170", "26-12-17", "11:30", "000013", "00456", "0120mg/dL 2 "), {},
             {"123:000012:20261216:102000:98"}, {"456:000013:20261217:113000:120"}, {}, "0", 500,
             Glucose("GA-1170", "26-12-17", "11:30", "000013", "", "0120mg/dL 2 ")},
            {"1300", Wire::Chunks, {}, Glucose("GA-1171", "26-12-16", "10:20", "000012", "00123", "0098mg/dL 0 "),
             Glucose("GA-1171", "26-12-17", "11:30", "000013", "00456", "0120mg/dL 2 "), {},
             {"123:000012:20261216:102000:98"}, {"456:000013:20261217:113000:120"}, {}, "0", 500,
             Glucose("GA-1171", "26-12-17", "11:30", "000013", "", "0120mg/dL 2 ")},
            // Urine analyser: a report a reception, so the two samples are two receptions one after
            // the other on the port.
            {"0850", Wire::Chunks, {}, UrineReport("00123", "2026/12/16", "10:20", "0012", "GLU", "  1+", "  100"),
             UrineReport("00456", "2026/12/17", "11:30", "0013", "PRO", "  2+", "   30"), {},
             {"123:000012:20261216:102000:100", "123:000012:20261216:102000:+"},
             {"456:000013:20261217:113000:30", "456:000013:20261217:113000:++"}, {}, "2", 500,
             UrineReport("", "2026/12/17", "11:30", "0013", "PRO", "  2+", "   30")},
            // Blood ammonia analyser: a report a reception, so the two samples are two receptions one
            // after the other on the port.
            {"1940", Wire::Chunks, {}, AmmoniaReport("00123", "2026/12/16", "10:20", "0023", "  45.0"),
             AmmoniaReport("00456", "2026/12/17", "11:30", "0024", "  60.5"), {},
             {"123:010023:20261216:102000:45.0"}, {"456:010024:20261217:113000:60.5"}, {}, "0", 500,
             AmmoniaReport("", "2026/12/17", "11:30", "0024", "  60.5")},
            // Spot reader: one report of several measurements, each opened by its ID label.
            {"0290", Wire::Chunks, {"SPOT READER REPORT\r\n"}, SpotMeasurement("00123", "16 Dec 2026", "10:20", "18.4"),
             SpotMeasurement("00456", "17 Dec 2026", "11:30", "25.0"), {"END OF DATA\r\n"},
             {"123:000000:20261216:102000:18.4"}, {"456:000000:20261217:113000:25.0"}, "OPERATOR: SUZUKI    \r\n", "2", 500,
             SpotMeasurement("", "17 Dec 2026", "11:30", "25.0")},
            // Spirometer: an examination a reception, so the two samples are two receptions one after
            // the other on the port.
            {"0260", Wire::Chunks, {}, Spirometry("2026,12,16,10,30,00123", "3.50", "87.5"),
             Spirometry("2026,12,17,11,00,00456", "3.30", "82.5"), {},
             {"123:000000:20261216:103000:3.50", "123:000000:20261216:103000:4.00", "123:000000:20261216:103000:87.5"},
             {"456:000000:20261217:110000:3.30", "456:000000:20261217:110000:4.00", "456:000000:20261217:110000:82.5"},
             {}, "0", 1000, Spirometry("2026,12,17,11,00", "3.30", "82.5")},
        };
        f.rows = {
            {"0980", M::AsSent, L::AsWellFormed, {}, 0, "each order's results a file under its own sample and date"},
            {"0980", M::LaterWithoutPatient, L::AsWellFormed, {}, 0, "the patient record plays no part"},
            {"0980", M::PatientlessAmongPatients, L::AsWellFormed, {}, 0,
             "the order names the sample; the patient record plays no part"},
            {"0980", M::PassedOver, L::AsWellFormed, {}, 0, "an AD count result is skipped"},
            {"0980", M::LaterWithoutDate, L::Listed, {"456:000000::00:6.6"}, 0,
             "a first result without field 12 gives an empty date, and a time of no hour and minute, then 00"},
            {"0980", M::LaterWithEmptyDate, L::Listed, {"456:000000::00:6.6"}, 0,
             "an empty field 12 gives an empty date, and a time of no hour and minute, then 00"},
            {"0980", M::LaterWithoutOrder, L::Listed, {}, 1,
             "a result under a patient record without its own order would take the sample ID of the order "
             "before it, another patient's: refused with what hangs on it"},
            {"0980", M::PlainLines, L::Whole, {}, 0,
             "records are read up to their ETX: lines without one never make the message"},
            {"0980", M::TwoFramesInOneRead, L::AsWellFormed, {}, 0,
             "a frame right behind another is a record of its own"},
            {"1200", M::AsSent, L::AsWellFormed, {}, 0, "each sample's results a file under its own patient and date"},
            {"1200", M::PassedOver, L::AsWellFormed, {}, 0, "a comment record gives nothing"},
            {"1200", M::PatientlessAmongPatients, L::Listed, {":000102:20261217:101500:7.30"}, 0,
             "the current patient ID is empty at the start, and no \"0\" stands in for it"},
            {"1200", M::LaterWithoutDate, L::FirstsDate, {}, 0, "a record without a field leaves the value before it"},
            {"1200", M::LaterWithEmptyDate, L::Listed, {"000888:000102:::7.30"}, 0,
             "an order's empty field 8 gives an empty date and time"},
            {"1200", M::LaterWithoutOrder, L::Listed, {}, 1,
             "a patient without its own order would take another sample's number, date and time: refused with "
             "what hangs on it"},
            {"1200", M::LaterWithoutPatient, L::Listed, {"000777:000102:20261217:101500:7.30"}, 0,
             "an order belongs to the patient record before it"},
            {"1200", M::PlainLines, L::Whole, {}, 0,
             "a record before the ENQ is logged and passed over: without their ENQ no record opens the message"},
            {"1200", M::TwoFramesInOneRead, L::AsWellFormed, {}, 0,
             "a frame right behind another is a record of its own"},
            {"1180", M::AsSent, L::AsWellFormed, {}, 0, "each reception's items under its own ID, date and time"},
            {"1180", M::Listed, L::Listed, {":000000:20261217:100500:+"}, 0,
             "a measurement without its ID has none: the ID as received, never the reception's before it"},
            {"0670", M::AsSent, L::AsWellFormed, {}, 0, "each report's items under its own patient, date and time"},
            {"0670", M::Listed, L::Listed, {"0::20261217:114500:15.2"}, 0,
             "a report with a blank patient ID gives \"0\", never the reception's before it"},
            {"0870", M::AsSent, L::AsWellFormed, {}, 0, "each measurement under its own patient, sample and date"},
            {"0870", M::Listed, L::Listed, {"0:000013:20261217:113000:120"}, 0,
             "an ID field of blanks gives \"0\", never the reception's before it"},
            {"0850", M::AsSent, L::AsWellFormed, {}, 0, "each report's items under its own patient, sample and date"},
            {"0850", M::Listed, L::Listed, {"0:000013:20261217:113000:30", "0:000013:20261217:113000:++"}, 0,
             "a report without its patient ID gives \"0\", never the reception's before it"},
            {"1940", M::AsSent, L::AsWellFormed, {}, 0, "each report's value under its own patient, sample and date"},
            {"1940", M::Listed, L::Listed, {"0:010024:20261217:113000:60.5"}, 0,
             "a report without its patient ID gives \"0\", never the reception's before it"},
            {"0290", M::AsSent, L::AsWellFormed, {}, 0, "each measurement a file under its own patient and date"},
            {"0290", M::PassedOver, L::AsWellFormed, {}, 0, "a line without a label the reading takes gives nothing"},
            {"0290", M::Listed, L::Listed, {"0:000000:20261217:113000:25.0"}, 0,
             "a measurement with a blank ID gives \"0\", never the measurement's before it"},
            {"0260", M::AsSent, L::AsWellFormed, {}, 0, "each examination's items under its own patient and date"},
            {"0260", M::Listed, L::Listed,
             {"0:000000:20261217:110000:3.30", "0:000000:20261217:110000:4.00", "0:000000:20261217:110000:82.5"}, 0,
             "a patient block without its ID gives \"0\", never the examination's before it"},
            // The binary block has no end mark and no length: it is every byte queued once the
            // third text block is in, so an examination that comes in the same read goes into it
            // (kept raw with the first's blocks) and nothing of it goes over.
            {"0260", M::JoinedThreeToARead, L::None, {}, 0,
             "the binary block is every queued byte: the next examination in the same read goes into it"},
        };
        // The codes of one reader read the same records the same way: they take its rows.
        const std::pair<const char*, std::vector<const char*>> readers[] = {{"0870", {"0900", "1300"}},
                                                                            {"0980", {"1120", "2010"}}};
        for (const auto& [reader, codes] : readers)
            for (const char* code : codes)
                for (std::size_t i = 0, n = f.rows.size(); i < n; ++i)
                    if (f.rows[i].code == reader) {
                        f.rows.push_back(f.rows[i]);
                        f.rows.back().code = code;
                    }
        return f;
    }();
    return family;
}

} // namespace qz::table
