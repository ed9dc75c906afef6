// Ostrel's serial members of one family, the window receivers read in stages (eye, hearing and
// vital-sign instruments and their kin).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
//
// These members read a fixed number of records per reception, and one reception is one sample: the
// two samples of a fixture are two receptions, one after the other on the same line, each record an
// arrival of its own. The reading takes record 0; the records after it are read and not used.
#include "tests/table/MemberTable.h"

#include <utility>

#include "tests/capture/shell/ReceiveSeam.h"

namespace qz::table {

namespace {

using shell::seam::Columns;

// A record's cell: its text as sent, and the value the reading writes of it.
struct Cell {
    std::string sent, written;
};

std::vector<std::string> Lines(const std::string& head, const std::vector<Cell>& cells)
{
    std::vector<std::string> lines;
    for (const Cell& c : cells) lines.push_back(head + c.written);
    return lines;
}

// A Fukuda Denshi counter's RESULT record: date "YY/MM/DD" at 23, hour at 32, minute at 35, the
// seconds at 39 and 40, the 16 columns of the sample number from 44, the item fields nine columns
// apart from 106 (five of value, two of flag) and, where the counter has CRP, its marker.
std::string FukudaResult(std::size_t length, const std::string& date, const std::string& hhmmss,
                         const std::string& sample, const std::vector<Cell>& cells, std::size_t crpMarker = 0)
{
    std::vector<std::pair<std::size_t, std::string>> at{
        {9, "RESULT"}, {23, date}, {32, hhmmss.substr(0, 2) + ":" + hhmmss.substr(2, 2) + "::" + hhmmss.substr(4, 2)},
        {44, sample}};
    for (std::size_t n = 0; n < cells.size(); ++n) at.push_back({106 + 9 * n, cells[n].sent});
    if (crpMarker) at.push_back({crpMarker, "K"});
    return Columns(length, at);
}

// The counter's record behind its RESULT record, which the reading does not use.
const std::string kFukudaNext = Columns(40, {{9, "HISTGM"}});

// A counter's reception: its RESULT record and the records behind it that the reading does not
// use, each ended by ETX.
std::vector<std::string> FukudaReception(const std::string& result, int records)
{
    std::vector<std::string> out{result + "\x03"};
    for (int i = 1; i < records; ++i) out.push_back(kFukudaNext + "\x03");
    return out;
}

// Two samples of a counter, sample numbers 12 and 13 (read unless the counter reads none), no CRP
// marker where `crpMarker` is 0.
Fixture Fukuda(const char* code, std::size_t length, std::size_t crpMarker, bool numbered, int records,
               const std::vector<Cell>& first, const std::vector<Cell>& second)
{
    return {code,
            Wire::Chunks,
            {},
            FukudaReception(FukudaResult(length, "26/12/16", "101530", "            0012", first, crpMarker), records),
            FukudaReception(FukudaResult(length, "26/12/17", "111645", "            0013", second, crpMarker), records),
            {},
            Lines(numbered ? "0:000012:20261216:101530:" : "0:000000:20261216:101530:", first),
            Lines(numbered ? "0:000013:20261217:111645:" : "0:000000:20261217:111645:", second)};
}

// The 18 blood count items of the LC-178CRP and the LC-550, and the LC-178CRP's CRP.
std::vector<Cell> BloodCount(const std::string& wbc)
{
    return {{wbc, ""},       {"  452", "452"},   {" 14.1", "14.1"}, {" 42.3", "42.3"}, {" 93.6", "93.6"},
            {" 31.2", "31.2"}, {" 33.3", "33.3"}, {" 12.8", "12.8"}, {"  235", "235"},  {"  9.4", "9.4"},
            {" 0.22", "0.22"}, {" 16.1", "16.1"}, {" 30.5", "30.5"}, {"  6.2", "6.2"},  {" 63.3", "63.3"},
            {"  1.9", "1.9"},  {"  0.4", "0.4"},  {"  4.1", "4.1"}};
}

std::vector<Cell> WithWbc(std::vector<Cell> cells, const std::string& written)
{
    cells[0].written = written;
    return cells;
}

std::vector<Cell> WithCrp(std::vector<Cell> cells, const Cell& crp)
{
    cells.push_back(crp);
    return cells;
}

// The FL-278CRP's eight blood count items and CRP.
std::vector<Cell> Fl278(const std::string& wbc, const std::string& written, const Cell& crp)
{
    return {{wbc, written},    {"  452", "452"},   {" 14.1", "14.1"}, {" 42.3", "42.3"}, {" 93.6", "93.6"},
            {" 31.2", "31.2"}, {" 33.3", "33.3"}, {"  235", "235"},  crp};
}

// The TOPCON CT-90A's long record: the patient ID at 29, the date at 61, AM or PM at 71, hour and
// minute at 74 and 77, each eye's mark and pressure from 80 and 89.
std::string Ct90a(const std::string& patient, const std::string& date, const std::string& half,
                  const std::string& hour, const std::string& minute, const std::string& right,
                  const std::string& left)
{
    return Columns(96, {{2, "CT-90A"}, {29, patient}, {61, date}, {71, half}, {74, hour}, {77, minute},
                        {80, "R"}, {81, right}, {89, "L"}, {90, left}});
}

// The Hemochron Signature Elite's printout in its resend form, two records: each value 17
// characters behind the first character of its label, the patient ID up to the date label.
std::string Label(const std::string& name, const std::string& value)
{
    return name + std::string(17 - name.size(), ' ') + value;
}

std::vector<std::string> Hemochron(const std::string& patient, const std::string& date, const std::string& time,
                                   const std::string& inr)
{
    return {"Signature Elite  " + Label("Patient ID", patient) + "\r\n",
            Label("MM/DD/YY", date) + (time.empty() ? std::string() : Label("Time", time)) + Label("INR", inr) +
                "WB Result\r\n"};
}

// The Sysmex XP-300's result record: STX, "D1U" at 2, the date at 45, the patient ID at 54, twenty
// cells five columns apart from 76, each four of value and one of flag; then two records the
// reading does not use.
std::vector<Cell> Xp300Cells(const std::string& wbc, const std::string& written)
{
    return {{wbc, written},  {"0452", "452"},  {"0141", "14.1"}, {"0423", "42.3"}, {"0936", "93.6"},
            {"0312", "31.2"}, {"0333", "33.3"}, {"0235", "23.5"}, {"0301", "30.1"}, {"0082", "8.2"},
            {"0617", "61.7"}, {"0020", "20"},   {"0005", "5"},    {"0040", "40"},   {"0425", "42.5"},
            {"0131", "13.1"}, {"0112", "11.2"}, {"0098", "9.8"},  {"0215", "21.5"}, {"0023", "0.23"}};
}

std::vector<std::string> Xp300(const std::string& date, const std::string& patient, const std::vector<Cell>& cells)
{
    std::vector<std::pair<std::size_t, std::string>> at{{1, "\x02"}, {2, "D1U"}, {45, date}, {54, patient}};
    for (std::size_t i = 0; i < cells.size(); ++i) at.push_back({76 + 5 * i, cells[i].sent + " "});
    return {Columns(175, at) + "\x03", "\x02" "D2U" + std::string(40, '0') + "\x03",
            "\x02" "D3U" + std::string(40, '0') + "\x03"};
}

// The RION RS-41's record of one ear: the sweep code at 17, the pressure step at 20, the ear at 24,
// the ear-canal volume at 38, then static compliance, peak pressure and the compliance samples.
std::string Rs41(const std::string& ear, const std::string& samples)
{
    return Columns(41, {{17, "270"}, {20, "1000"}, {24, ear}, {38, "0500"}}) + ",0750,-10," + samples + "\r\n";
}

// The member's fixture, its row as sent, and its row of the later sample as the fixture's mutant
// sends it.
struct LaterAsSent {
    std::vector<std::string> lines;
    int errors;
    const char* why;
};

void Add(Family& f, const Fixture& x, const char* asSent, const LaterAsSent& listed)
{
    f.fixtures.push_back(x);
    f.rows.push_back({x.code, Mutation::AsSent, Later::AsWellFormed, {}, 0, asSent});
    f.rows.push_back({x.code, Mutation::Listed, Later::Listed, listed.lines, listed.errors, listed.why});
}

Family Make()
{
    Family f;
    // Fukuda Denshi blood counters: no patient ID in the record (the command line's, else "0"), the
    // sample number from its own columns, every item the date and time of its record.
    {
        const std::vector<Cell> second = WithCrp(WithWbc(BloodCount(" 71.5"), "71.5"), {" 1.25", "1.25"});
        Fixture x = Fukuda("0210", 280, 266, true, 2, WithCrp(WithWbc(BloodCount(" 56.0"), "56.0"), {" 0.30", "0.30"}),
                           second);
        x.mutant = FukudaReception(FukudaResult(280, "26/12/17", "111645", std::string(16, ' '), second, 266), 2);
        Add(f, x, "each RESULT record's items under its own sample number, date and time",
            {Lines("0:" + std::string(16, ' ') + ":20261217:111645:", second), 0,
             "a blank sample number is written as its 16 blanks, never the sample's before it"});
    }
    {
        Fixture x = Fukuda("0220", 190, 176, true, 2, Fl278(" 56.0", "56.0", {" 0.30", "0.30"}),
                           Fl278(" 71.5", "71.5", {" 1.25", "1.25"}));
        // The later sample's record of another type: refused whole, nothing of it under the first.
        x.mutant = FukudaReception(Columns(190, {{9, "QC-RES"}, {23, "26/12/17"}}), 2);
        Add(f, x, "each RESULT record's items under its own sample number, date and time",
            {{}, 1,
             "a record whose columns 9 to 14 are not RESULT gives the wrong-instrument error line alone"});
    }
    {
        // The LC-550 reads four records a reception, and no sample number: every line "000000".
        const std::vector<Cell> second = WithWbc(BloodCount(" 71.5"), "71.5");
        Fixture x = Fukuda("0200", 270, 0, false, 4, WithWbc(BloodCount(" 56.0"), "56.0"), second);
        std::vector<Cell> noRbc = second;
        noRbc[1].sent = "00.00";
        x.mutant = FukudaReception(FukudaResult(270, "26/12/17", "111645", "            0013", noRbc), 4);
        Add(f, x, "each RESULT record's items under its own date and time",
            {{"0:000000:20261217:111645:71.5"}, 1,
             "an RBC of 00.00 ends the items after WBC with the no-data error line"});
    }
    // TOPCON CT-90A tonometer: the long record names the patient; the short one holds no ID.
    {
        Fixture x{"0560", Wire::Chunks, {},
                  {Ct90a("000123", "26/12/16", "PM", "03", "15", "   12.5", "     15") + "\r\n", "CT-90A END\r\n"},
                  {Ct90a("000456", "26/12/17", "AM", "09", "40", "   18.0", "   17.5") + "\r\n", "CT-90A END\r\n"},
                  {},
                  {"123:000000:20261216:151500:12.5", "123:000000:20261216:151500:15", "123:000000:20261216:151500:",
                   "123:000000:20261216:151500:"},
                  {"456:000000:20261217:094000:18.0", "456:000000:20261217:094000:17.5", "456:000000:20261217:094000:",
                   "456:000000:20261217:094000:"}};
        x.delimiter = "2";
        x.mutant = {Columns(49, {{2, "CT-90A"}, {13, "26/12/17"}, {23, "AM"}, {26, "09"}, {29, "40"}, {33, "R"},
                                 {34, "   18.0"}, {42, "L"}, {43, "   17.5"}}) +
                        "\r\n",
                    "CT-90A END\r\n"};
        Add(f, x, "each record's pressures under its own patient, date and time",
            {{"0:000000:20261217:094000:18.0", "0:000000:20261217:094000:17.5", "0:000000:20261217:094000:",
              "0:000000:20261217:094000:"},
             0,
             "the short record holds no patient ID: \"0\", never the record's before it"});
    }
    // Hemochron Signature Elite in its resend form: the printout in two records.
    {
        Fixture x{"1551", Wire::Chunks, {}, Hemochron("~00123~", "12/16/26", " 9:05:07", "1.20"),
                  Hemochron("~00456~", "12/17/26", "10:20:30", "2.05"), {},
                  {"00123:000000:20261216:090507:1.20"}, {"00456:000000:20261217:102030:2.05"}};
        x.delimiter = "2";
        x.mutant = Hemochron("~00456~", "12/17/26", "", "2.05");
        Add(f, x, "each printout's INR under its own patient, date and time",
            {{"00456:000000:20261217:000000:2.05"}, 0,
             "a printout without its time label is timed 000000, never as the printout before it"});
    }
    // Sysmex XP-300: three records a reception, the first read; its date and patient ID, no time.
    {
        const std::vector<Cell> first = Xp300Cells("0065", "65"), second = Xp300Cells("0071", "71");
        Fixture x{"1260", Wire::Chunks, {}, Xp300("20261216", "000000000000123", first),
                  Xp300("20261217", "000000000000456", second), {}, Lines("123:000000:20261216:000000:", first),
                  Lines("456:000000:20261217:000000:", second)};
        x.mutant = Xp300("20261217", "", second);
        Add(f, x, "each result record's cells under its own patient and date",
            {Lines("0:000000:20261217:000000:", second), 0,
             "a blank patient ID field gives \"0\", never the record's before it"});
    }
    // RION RS-41 tympanometer, both ears: a record an ear, the two merged into the side file. The
    // records name neither patient nor date: the carrier line takes the command line's patient
    // ("0" without one) and today's date.
    {
        Fixture x{"1310", Wire::Chunks, {}, {Rs41("R", "0850,0900,0950"), Rs41("L", "0800,0820,0840")},
                  {Rs41("R", "0700,0750,0800"), Rs41("L", "0650,0700,0720")}, {},
                  {"0:000000:20261215:000000:"}, {"0:000000:20261215:000000:"}};
        x.delimiter = "2";
        // The later examination's two records of one ear: no curve of the other ear to merge.
        x.mutant = {Rs41("R", "0700,0750,0800"), Rs41("R", "0650,0700,0720")};
        Add(f, x, "each examination's two ears a carrier line of its own",
            {{}, 1,
             "two records of one ear leave the other ear's curve missing: the left-right error line"});
    }
    return f;
}

} // namespace

const Family& OstrelStagesFamily()
{
    static const Family family = Make();
    return family;
}

} // namespace qz::table
