// Ostrel's serial members of one family, the quiet-time line receivers that end a reception at a short
// pause (1890, 2080, 1900, 1920, 1780, 2680, 2440).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

#include "tests/capture/shell/ReceiveSeam.h"

namespace qz::table {

namespace {

using shell::seam::Columns;

// Most of these instruments print one report a measurement, and one reception is one report: the
// reading numbers the report's lines from the reception's first. Their two samples are two
// receptions one after the other on the same port, each report sent whole and the next one only a
// measurement later, past the quiet time that ends a reception: the reports never come several to
// a read, as on the wire of a sender whose blocks never do (the report arriving in pieces is the
// split the table derives).
constexpr std::int64_t kNextReport = 5000;

// A glycohaemoglobin analyser's report, a line each ended by LF: the heading, date and time, sample
// number, patient ID, three lines the reading passes over, HbA1c (NGSP), HbA1c (IFCC), and a line
// after them.
std::string HbA1cReport(const std::string& stamp, const std::string& sample, const std::string& patient,
                        const std::string& ngsp, const std::string& ifcc)
{
    std::string t;
    for (const std::string& line : {std::string("Measurement Result"), stamp, sample, patient, std::string("RC20"),
                                    std::string(), std::string("HbA1c"), ngsp, ifcc, std::string("----")})
        t += line + "\n";
    return t;
}

// An ultrasound bone densitometer's record, one value a line ended by CR LF from line 1: the
// patient ID behind one leading character, the measuring site on line 8, date and time on lines 10
// and 11, SOS and the four scores on lines 14 to 18; every other line a value the reading leaves.
std::string BoneRecord(const std::string& patient, const std::string& site, const std::string& date,
                       const std::string& time, const std::vector<std::string>& sosAndScores)
{
    std::vector<std::string> lines(18, "-");
    lines[0] = "I" + patient;
    lines[7] = site;
    lines[9] = date;
    lines[10] = time;
    for (std::size_t i = 0; i < sosAndScores.size(); ++i) lines[13 + i] = sosAndScores[i];
    std::string t;
    for (const std::string& line : lines) t += line + "\r\n";
    return t;
}

// A chemistry analyser's printout, lines ended by CR LF: the date line (YY/MM/DD, hour, minute and
// AM/PM at their columns), the patient line, and the results section from its "...." line to its
// "INST QC:" line, each item line name, value, range and unit at their columns.
std::string PiccoloReport(const std::string& date, const std::string& hour, const std::string& minute,
                          const std::string& mark, const std::string& patient,
                          const std::vector<std::vector<std::string>>& items)
{
    std::vector<std::string> lines{Columns(27, {{2, date}, {20, hour}, {22, ":"}, {23, minute}, {26, mark}}),
                                   Columns(27, {{1, "PATIENT #:"}, {12, patient}}), "....."};
    for (const auto& i : items) lines.push_back(Columns(27, {{1, i[0]}, {7, i[1]}, {13, i[2]}, {23, i[3]}}));
    lines.push_back("INST QC: OK");
    std::string t;
    for (const std::string& line : lines) t += line + "\r\n";
    return t;
}

// A lipid analyser's printout, lines ended by LF: its heading, the date line (a two-digit day), the
// "Name/ID" line, and a line "name=value unit" for each test.
std::string LipidPrintout(const std::string& dateLine, const std::string& id, const std::vector<std::string>& tests)
{
    std::string t = "Cholestech LDX\n" + dateLine + "\nName/ID " + id + "\n";
    for (const std::string& test : tests) t += test + "\n";
    return t;
}

// A flare meter's summary transmission, a line each ended by CR LF: the start line with the patient
// ID in its third field and the data kind "1" in its ninth, the date and time, the eye, a line the
// reading leaves, the mean and the standard deviation; then, where `ended`, its end line.
std::vector<std::string> FlareSummary(const std::string& patient, const std::string& stamp, const std::string& eye,
                                      const std::string& mean, const std::string& sd, bool ended)
{
    std::vector<std::string> lines{":LSS50,:LSS50," + patient + ",a,b,c,d,e,1", stamp, eye, "x", mean, sd};
    if (ended) lines.push_back(":END,");
    for (std::string& line : lines) line += "\r\n";
    return lines;
}

// A haematology analyser's texts, each from its STX to its ETX: the sample text (sample number,
// patient ID in the second place, date and time) and the result text (WBC and RBC with their flags).
std::string SampleText(const std::string& sample, const std::string& patient, const std::string& date,
                       const std::string& time)
{
    return Columns(95, {{1, "\x02" "D1U"}, {21, sample}, {56, date}, {64, time}, {80, patient}}) + "\x03";
}

std::string ResultText(const std::string& wbc, const std::string& rbc)
{
    return Columns(66, {{1, "\x02" "D2U"}, {56, wbc}, {61, "0"}, {62, rbc}, {66, "0"}}) + "\x03";
}

} // namespace

const Family& OstrelQuietLinesFamily()
{
    using M = Mutation;
    using L = Later;
    static const Family family = [] {
        Family f;
        // Glycohaemoglobin analysers: a report a reception, every line a block numbered by its line.
        for (const char* code : {"1890", "2080"}) {
            const std::string c = code;
            f.fixtures.push_back(
                {c, Wire::AckedBlocks, {}, {HbA1cReport("2026/12/16 ... 09:05:30", "12", "000456", "5.8", "40")},
                 {HbA1cReport("2026/12/17 ... 10:15:45", "13", "000789", "6.1", "43")}, {},
                 {"456:000012:20261216:090530:5.8", "456:000012:20261216:090530:40"},
                 {"789:000013:20261217:101545:6.1", "789:000013:20261217:101545:43"}, {}, "0", kNextReport,
                 {HbA1cReport("2026/12/17 ... 10:15:45", "13", "", "6.1", "43")}});
            f.rows.push_back({c, M::AsSent, L::AsWellFormed, {}, 0, "each report a reception, under its own lines 1 to 3"});
            f.rows.push_back({c, M::Listed, L::Listed,
                              {"0:000013:20261217:101545:6.1", "0:000013:20261217:101545:43"}, 0,
                              "a report without its patient ID has the patient \"0\", never the report's before it"});
        }
        // Haematology analyser: a sample text and its result text, each acknowledged before the next
        // comes; the sample text's values hold for the result texts after it.
        f.fixtures.push_back(
            {"1900", Wire::AckedBlocks, {},
             {SampleText("0000000012", "000456", "20261216", "0930"), ResultText("00065", "0450")},
             {SampleText("0000000013", "000789", "20261217", "1045"), ResultText("00072", "0480")}, {},
             {"456:000012:20261216:093000:65", "456:000012:20261216:093000:450"},
             {"789:000013:20261217:104500:72", "789:000013:20261217:104500:480"},
             Columns(30, {{1, "\x02" "D3U"}}) + "\x03", "0", 1000, {ResultText("00072", "0480")}});
        f.rows.push_back({"1900", M::AsSent, L::AsWellFormed, {}, 0, "each sample text's results under its own patient and date"});
        // A sample's results may come as several result texts: one without a sample text of its own
        // in front of it is the sample's before it, as its reading has it.
        f.rows.push_back({"1900", M::Listed, L::Listed, {"456:000012:20261216:093000:72", "456:000012:20261216:093000:480"},
                          0, "a result text belongs to the sample text before it"});
        f.rows.push_back({"1900", M::PassedOver, L::AsWellFormed, {}, 0, "a text of another kind ends only its own block"});
        // Bone densitometer: a record a reception, every non-empty line a block from block 1.
        f.fixtures.push_back(
            {"1920", Wire::AckedBlocks, {}, {BoneRecord("000456", "右踵", "2026/12/16", "09:30", {"1512", "-1.25", "95", "-2.0", "80"})},
             {BoneRecord("000789", "左踵", "2026-12-17", "10:45", {"1498", "-0.5", "98", "-1.5", "85"})}, {},
             {"456:000000:20261216:093000:右踵", "456:000000:20261216:093000:1512", "456:000000:20261216:093000:-1.25",
              "456:000000:20261216:093000:95", "456:000000:20261216:093000:-2.0", "456:000000:20261216:093000:80"},
             {"789:000000:20261217:104500:左踵", "789:000000:20261217:104500:1498", "789:000000:20261217:104500:-0.5",
              "789:000000:20261217:104500:98", "789:000000:20261217:104500:-1.5", "789:000000:20261217:104500:85"},
             {}, "0", kNextReport, {BoneRecord("", "左踵", "2026-12-17", "10:45", {"1498", "-0.5", "98", "-1.5", "85"})}});
        f.rows.push_back({"1920", M::AsSent, L::AsWellFormed, {}, 0, "each record a reception, under its own lines 1, 10 and 11"});
        f.rows.push_back({"1920", M::Listed, L::Listed,
                          {"0:000000:20261217:104500:左踵", "0:000000:20261217:104500:1498", "0:000000:20261217:104500:-0.5",
                           "0:000000:20261217:104500:98", "0:000000:20261217:104500:-1.5", "0:000000:20261217:104500:85"}, 0,
                          "a record whose patient line holds no ID has the patient \"0\", never the record's before it"});
        // Chemistry analyser: a printout a reception.
        f.fixtures.push_back(
            {"1780", Wire::AckedBlocks, {},
             {PiccoloReport("26/12/16", "09", "05", "AM", "000456", {{"ALB", "4.1", "3.3-5.5", "g/dL"}, {"GLU", "98", "73-118", "mg/dL"}})},
             {PiccoloReport("26/12/17", "02", "15", "PM", "000789", {{"ALB", "3.9", "3.3-5.5", "g/dL"}, {"GLU", "105", "73-118", "mg/dL"}})},
             {}, {"456:000000:20261216:090500:4.1", "456:000000:20261216:090500:98"},
             {"789:000000:20261217:141500:3.9", "789:000000:20261217:141500:105"}, {}, "0", kNextReport,
             {PiccoloReport("26/12/17", "02", "15", "PM", "", {{"ALB", "3.9", "3.3-5.5", "g/dL"}, {"GLU", "105", "73-118", "mg/dL"}})}});
        f.rows.push_back({"1780", M::AsSent, L::AsWellFormed, {}, 0, "each printout a reception, under its own date and patient lines"});
        f.rows.push_back({"1780", M::Listed, L::Listed, {"0:000000:20261217:141500:3.9", "0:000000:20261217:141500:105"}, 0,
                          "an empty patient ID gives \"0\", never the printout's before it"});
        // Lipid analyser: a printout a reception.
        f.fixtures.push_back(
            {"2680", Wire::AckedBlocks, {}, {LipidPrintout(" 16 Dec 2026    09:05 A.M.", "000456", {"TC=185 mg/dL", "HDL=42 mg/dL"})},
             {LipidPrintout(" 17 Dec 2026    03:20 P.M.", "000789", {"TC=210 mg/dL", "HDL=55 mg/dL"})}, {},
             {"456:000000:20261216:090500:185", "456:000000:20261216:090500:42"},
             {"789:000000:20261217:152000:210", "789:000000:20261217:152000:55"}, {}, "0", kNextReport,
             {LipidPrintout(" 17 Dec 2026    03:20 P.M.", "", {"TC=210 mg/dL", "HDL=55 mg/dL"})}});
        f.rows.push_back({"2680", M::AsSent, L::AsWellFormed, {}, 0, "each printout a reception, under its own date and Name/ID lines"});
        f.rows.push_back({"2680", M::Listed, L::Listed, {"0:000000:20261217:152000:210", "0:000000:20261217:152000:55"}, 0,
                          "an empty Name/ID line gives the patient \"0\", never the printout's before it"});
        // Flare meter: a transmission a reception, ended by its end line, not by a pause; each line an
        // arrival. The later transmission's end line is the reception's tail, so that a line the
        // reading leaves can stand in the later sample, before it.
        f.fixtures.push_back({"2440", Wire::Chunks, {}, FlareSummary("000456", "26/12/16 09:30,", "1", "12.34", "1.06", true),
                              FlareSummary("000789", "26/12/17 10:45,", "0", "8.72", "0.93", false), {":END,\r\n"},
                              {"456:000000:20261216:093000:12.3", "456:000000:20261216:093000:1.1"},
                              {"789:000000:20261217:104500:8.7", "789:000000:20261217:104500:0.9"}, "9.99\r\n", "0", 300,
                              FlareSummary("", "26/12/17 10:45,", "0", "8.72", "0.93", false)});
        f.rows.push_back({"2440", M::AsSent, L::AsWellFormed, {}, 0, "each transmission up to its end line, under its own start and date lines"});
        f.rows.push_back({"2440", M::PassedOver, L::AsWellFormed, {}, 0,
                          "a summary's lines after its standard deviation are not read"});
        f.rows.push_back({"2440", M::Listed, L::Listed, {"0:000000:20261217:104500:8.7", "0:000000:20261217:104500:0.9"}, 0,
                          "a start line without its patient ID leaves the patient \"0\" of the call's start"});
        return f;
    }();
    return family;
}

} // namespace qz::table
