// Ostrel's serial members of one family, the quiet-time block receivers that end a reception at a pause
// of seconds (1350, 1560, 1800, 1930, 1980, 2400, 2430).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

#include "tests/capture/shell/ReceiveSeam.h"

namespace qz::table {

namespace {

using shell::seam::Columns;

// The lines of one arrival, each ended by CR LF.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// A chemistry analyser's result record: sample number, patient ID, one item group (item code, value,
// no alarm), ended by ETX.
std::string Hitachi(const std::string& sample, const std::string& patient, const std::string& count,
                    const std::string& value)
{
    return Columns(54, {{5, sample}, {14, patient}, {42, count}, {45, "001"}, {48, value}}) + "\x03";
}

// A height and weight meter's measurement: its ID and TM lines (either left out when empty), the
// gross weight and the height, in one arrival.
std::string Ad6351(const std::string& id, const std::string& tm, const std::string& weight, const std::string& height)
{
    std::vector<std::string> lines;
    if (!id.empty()) lines.push_back(Columns(19, {{1, "ID,"}, {4, id}}));
    if (!tm.empty()) lines.push_back("TM," + tm);
    lines.push_back(Columns(18, {{1, "ST,G,"}, {7, weight}, {17, "kg"}}));
    lines.push_back(Columns(18, {{1, "ST,H,"}, {7, height}, {17, "cm"}}));
    return Lines(lines);
}

// A scale's weighing: its ID and TM lines (the TM line left out when empty), the weight and the
// height, in one arrival.
std::string Ad6209(const std::string& id, const std::string& tm, const std::string& weight, const std::string& height)
{
    std::vector<std::string> lines{Columns(19, {{1, "ID,"}, {4, id}})};
    if (!tm.empty()) lines.push_back("TM," + tm);
    lines.push_back(Columns(15, {{1, "WT,+"}, {5, weight}, {14, "kg"}}));
    lines.push_back(Columns(13, {{1, "HT,+"}, {5, height}, {12, "cm"}}));
    return Lines(lines);
}

// A seca meter's measurement: its date line (YYMMDDHHMMSS, left out when empty), the weight and the
// height, in one arrival.
std::string Seca(const std::string& stamp, const std::string& weight, const std::string& height)
{
    std::vector<std::string> lines;
    if (!stamp.empty()) lines.push_back(stamp);
    lines.push_back(Columns(12, {{1, "ST,"}, {4, weight}, {11, "kg"}}));
    lines.push_back(Columns(12, {{1, "ST,"}, {4, height}, {11, "cm"}}));
    return Lines(lines);
}

// A blood count analyser's sample: its labelled lines with TAB between the fields, the ID line left
// out when empty.
std::string Advia(const std::string& recNo, const std::string& id, const std::string& date, const std::string& time,
                  const std::string& wbc, const std::string& hgb)
{
    std::vector<std::string> lines{"RecNo\t" + recNo};
    if (!id.empty()) lines.push_back("Sample ID:\t" + id);
    lines.insert(lines.end(), {"Test date(ymd):\t" + date, "Test time(hm):\t" + time, "Param\tFlag\tValue\tUnit",
                               "WBC\t\t" + wbc + "\tx10^3/uL", "HGB\tH\t" + hgb + "\tg/dL"});
    return Lines(lines);
}

} // namespace

const Family& OstrelQuietTimeFamily()
{
    using M = Mutation;
    using L = Later;
    static const Family family = [] {
        Family f;
        f.fixtures = {
            // Chemistry analyser: a record per sample, each ended by ETX, both in one reception; the
            // record carries no date, so every line has the PC's date and the time 000000.
            {"1350", Wire::Chunks, {}, {Hitachi("00012", "000123", "  1", "  5.60")},
             {Hitachi("00013", "000456", "  1", "  7.70")}, {}, {"123:000012:20261215:000000:5.60"},
             {"456:000013:20261215:000000:7.70"}, Hitachi("00014", "000789", " zz", "  9.90"), "0", 1000,
             {Hitachi("00013", "", "  1", "  7.70")}},
            // Height and weight meters and scales send one measurement per reception: the two samples
            // are two receptions one after the other, each measurement one arrival, and the pause
            // between them longer than the routine's quiet time (20 s after a later line for 1560,
            // 5 s for 1800 and 1930, the slot's 15 s for 1980, 5 s for 2400). The two measurements
            // are of one length, so the reception cut in its middle falls between them: a measurement
            // cut by a pause past the quiet time is two receptions by the routine's own rule.
            {"1560", Wire::Chunks, {}, {Ad6351("000123", "2026/12/15,09:30:00", "+0065.40", "+0170.5")},
             {Ad6351("000456", "2026/12/16,10:15:00", "+0071.20", "+0165.0")}, {},
             {"000123:000000:20261215:093000:65.40", "000123:000000:20261215:093000:170.5"},
             {"000456:000000:20261216:101500:71.20", "000456:000000:20261216:101500:165.0"}, {}, "2", 25000,
             {Ad6351("", "", "+0071.20", "+0165.0")}},
            {"1800", Wire::Chunks, {}, {Ad6209("000123", "2026/12/15,09:30:00", "00065.40", "0170.5")},
             {Ad6209("000456", "2026/12/16,10:15:00", "00071.20", "0165.0")}, {},
             {"000123:000000:20261215:093000:65.40", "000123:000000:20261215:093000:170.5"},
             {"000456:000000:20261216:101500:71.20", "000456:000000:20261216:101500:165.0"}, {}, "2", 6000,
             {Ad6209("000456", "", "00071.20", "0165.0")}},
            // The seca meter sends no patient ID: both measurements go under "0".
            {"1980", Wire::Chunks, {}, {Seca("261215093000", "+065.40", "+170.5 ")},
             {Seca("261216101500", "+071.20", "+165.0 ")}, {},
             {"0:000000:20261215:093000:65.40", "0:000000:20261215:093000:170.5"},
             {"0:000000:20261216:101500:71.20", "0:000000:20261216:101500:165.0"}, {}, "2", 20000,
             {Seca("", "+071.20", "+165.0 ")}},
            // The AD-6350 sends neither ID nor date: each reading under "0", the PC's date, 000000.
            {"2400", Wire::Chunks, {}, {"\x02SY,+170.5cm\x03\x02TZ,+ 65.40kg\x03"},
             {"\x02SY,+165.0cm\x03\x02TZ,+ 71.20kg\x03"}, {},
             {"0:000000:20261215:000000:170.5", "0:000000:20261215:000000:65.40"},
             {"0:000000:20261215:000000:165.0", "0:000000:20261215:000000:71.20"}, {}, "0", 6000,
             {"\x02SY,+165.0cm\x03\x02XX,1\x03\x02TZ,+ 71.20kg\x03"}},
            // Blood count analyser: each sample its labelled lines, both in one transmission (each
            // arrival within the routine's 1.2 s), answered once at its quiet end.
            {"2430", Wire::Chunks, {}, {Advia("12", "000123", "2026/12/15", "09:30", "6.50", "17.2")},
             {Advia("13", "000456", "2026/12/16", "10:15", "7.10", "12.5")}, {},
             {"123:000012:2026/12/15:09:30:6.50", "123:000012:2026/12/15:09:30:17.2"},
             {"456:000013:2026/12/16:10:15:7.10", "456:000013:2026/12/16:10:15:12.5"}, "XYZ\t\t1\tx\r\n", "2", 1000,
             {Advia("13", "", "2026/12/16", "10:15", "7.10", "12.5")}},
        };
        f.rows = {
            {"1350", M::AsSent, L::AsWellFormed, {}, 0, "a result file per patient and sample"},
            {"1350", M::PassedOver, L::AsWellFormed, {}, 0, "a record whose group count is letters yields no item"},
            {"1350", M::Listed, L::Listed, {"0:000013:20261215:000000:7.70"}, 0,
             "a record with a blank patient ID gives \"0\", never the sample's before it"},
            {"1560", M::AsSent, L::AsWellFormed, {}, 0, "each reception its own ID, date and time"},
            {"1560", M::Listed, L::Listed, {":000000:::71.20", ":000000:::165.0"}, 0,
             "without ID and TM lines the patient, date and time stay empty"},
            {"1800", M::AsSent, L::AsWellFormed, {}, 0, "each reception its own ID, date and time"},
            {"1800", M::Listed, L::Listed, {"000456:000000:20261215::71.20", "000456:000000:20261215::165.0"}, 0,
             "without a TM line the date is today's and the time empty"},
            {"1980", M::AsSent, L::AsWellFormed, {}, 0, "each reception its own date and time"},
            {"1980", M::Listed, L::Listed, {"0:000000:20261215:000000:71.20", "0:000000:20261215:000000:165.0"}, 0,
             "without a date line the date is today's and the time 000000"},
            // Both measurements in one read are one reception, and the seca meter's lines carry no
            // patient: its last date line dates every line of the reception.
            {"1980", M::JoinedThreeToARead, L::Whole,
             {"0:000000:20261216:101500:65.40", "0:000000:20261216:101500:170.5", "0:000000:20261216:101500:71.20",
              "0:000000:20261216:101500:165.0"},
             0, "one reception, dated by its last date line"},
            {"2400", M::AsSent, L::AsWellFormed, {}, 0, "each reception's readings under the day of the parse"},
            {"2400", M::Listed, L::AsWellFormed, {}, 0, "a frame of another key sets nothing and writes nothing"},
            {"2430", M::AsSent, L::AsWellFormed, {}, 0, "each sample a result file of its own"},
            {"2430", M::PassedOver, L::AsWellFormed, {}, 0, "a line that names no item writes nothing"},
            {"2430", M::Listed, L::Listed, {"0:000013:2026/12/16:10:15:7.10", "0:000013:2026/12/16:10:15:12.5"}, 0,
             "a sample without its ID line has none, as a transmission without one keeps \"0\""},
        };
        // The fully automatic meter (1930) is read by the same routine and parser as the scale (1800).
        TakeRowsOf(f, "1800", "1930");
        return f;
    }();
    return family;
}

} // namespace qz::table
