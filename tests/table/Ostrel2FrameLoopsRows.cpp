// Ostrel2's members with loops of their own protocol: each fixture is what the analyser sends, one
// arrival a record, through the code's own loop on the port; each row a mutant with what the
// member's reading makes of it.
#include "tests/table/MemberTable.h"

#include "capture2/loops/FrameLoops.h"

namespace qz::table {

namespace {

using shell::seam::Columns;

// A tonometer's printed report as one data record: its date line, ID line and IOP section with one
// bracketed line of the right and the left eye's values, each line ended by CR, then ETX CR.
std::string TonometerReport(const std::string& stamp, const std::string& id, const std::string& right,
                            const std::string& left)
{
    return stamp + "\r" + "ID:" + id + "\r" + Columns(19, {{1, "[IOP]"}, {16, "mmHg"}}) + "\r" +
           Columns(18, {{1, "  ["}, {4, right}, {9, "]  ["}, {13, left}, {18, "]"}}) + "\r\x03\r";
}

// A urine analyser's message as one block: model, patient ID, date, time, sample number, and one
// item (its key, mark, grade, value and unit), from STX to ETX.
std::string UrineMessage(const std::string& id, const std::string& date, const std::string& time,
                         const std::string& sample, const std::string& grade, const std::string& value)
{
    return Columns(84, {{1, "\x02"}, {2, "VPU-4010"}, {20, id}, {34, date}, {45, time}, {54, sample}, {60, "GLU"},
                        {67, grade}, {73, value}, {79, "mg/dL"}}) +
           "\x03";
}

// A glucose analyser frame: STX, the kind, the block digit and the content, its check value, ETX.
std::string GlucoseFrame(const std::string& inner)
{
    return "\x02" + inner + capture2::RecvFrameSum("\x02" + inner + "00\x03") + "\x03";
}

// A glucose reading: its "BD" data record with date, time, patient ID, value and judgement.
std::string Reading(const std::string& date, const std::string& time, const std::string& id, const std::string& value,
                    const std::string& judgement)
{
    return GlucoseFrame("D0WBD" "DAT=" + date + "|TIM=" + time + "|PID=" + id + "|BGD=" + value + "|JDG=" + judgement);
}

// A coagulation analyser's result text: measurement date and time, sample ID, one result block
// (test code, five-character value, flag), from STX to ETX.
std::string CoagulationResult(const std::string& date, const std::string& time, const std::string& id,
                              const std::string& block)
{
    return Columns(62, {{1, "\x02"}, {2, "D"}, {11, date}, {17, time}, {27, id}, {54, block}}) + "\x03";
}

// A chemistry analyser's result frame: its function character (":" closes the batch), patient ID,
// date (month, day, year), time and one test block (test number, six-character value, flag).
std::string ChemistryResult(char function, const std::string& id, const std::string& mmddyy, const std::string& time,
                            const std::string& block)
{
    return Columns(61, {{1, "\x02"}, {2, std::string(1, function)}, {15, id}, {33, mmddyy}, {39, time}, {49, "001"},
                        {52, block}}) +
           "\x03";
}

// A tympanometer's tympanogram record of one ear: kind "J", patient ID, date, sweep number,
// pressure step, ear, PVT; then S.C., PEAK, GRAD and the compliance samples, the last field no
// sample, ended by ETX.
std::string Tympanogram(const std::string& id, const std::string& date, const std::string& ear)
{
    return Columns(71, {{3, "J"}, {5, id}, {18, date}, {27, "270"}, {30, "0150"}, {34, ear}, {68, "1200"}}) +
           ",550,-10,35,1700,1750,/\x03";
}

} // namespace

const Family& Ostrel2FrameLoopsFamily()
{
    using M = Mutation;
    using L = Later;
    static const Family family = [] {
        Family f;
        f.fixtures = {
            // Tonometer: a transmission is its opening record, the report, the closing record, each
            // answered ACK CR; the two samples are two transmissions one after the other.
            {"2620", Wire::FrameLoop, {},
             {"\x05\r", TonometerReport("2026/12/16 10:15", "000123", " 15.0", " 16.0"), "\x04\r"},
             {"\x05\r", TonometerReport("2026/12/17 11:20", "000456", " 17.0", " 18.0"), "\x04\r"}, {},
             {"123:000000:20261216:101500:15.0", "123:000000:20261216:101500:16.0"},
             {"456:000000:20261217:112000:17.0", "456:000000:20261217:112000:18.0"}},
            // Urine analyser: a transmission is one message, here one STX..ETX block, answered
            // with nothing; each item its value and its grade.
            {"0855", Wire::FrameLoop, {}, {UrineMessage("000123", "2026/12/16", "10:15", "0012", "1+", "100")},
             {UrineMessage("000456", "2026/12/17", "11:20", "0013", "3+", "500")}, {},
             {"123:000012:20261216:101500:100", "123:000012:20261216:101500:+"},
             {"456:000013:20261217:112000:500", "456:000013:20261217:112000:+++"}},
            // Glucose analyser: SYN, ENQ, the header record, each reading a "BD" record, EOT, each
            // frame answered with the framed ACK; each reading a result file of its own.
            {"0990", Wire::FrameLoop,
             {GlucoseFrame("\x16" "0WSY"), GlucoseFrame("\x05" "0"), GlucoseFrame("D0WBH" "SNB=A1234")},
             {Reading("261216", "101500", "000123", " 098", "0")}, {Reading("261217", "112000", "000456", " 120", "2")},
             {GlucoseFrame("\x04" "0")}, {"123:000000:20261216:101500:98"}, {"456:000000:20261217:112000:120"}},
            // Coagulation analyser: each result text one sample, acknowledged with ACK.
            {"1650", Wire::FrameLoop, {}, {CoagulationResult("261216", "1015", "000123", "04100123 ")},
             {CoagulationResult("261217", "1120", "000456", "05100345 ")}, {}, {"123:000000:20261216:101500:12.3"},
             {"456:000000:20261217:112000:34.5"}},
            // Chemistry analyser: a batch of result frames, one per sample, the last closing it with
            // ":", each answered with the ANY reply. Every line of a batch carries the last frame's
            // patient by the parser's own reading; each sample keeps its own by rule.
            {"2140", Wire::FrameLoop, {}, {ChemistryResult('1', "000123", "121626", "1015", "  1   6.8 ")},
             {ChemistryResult(':', "000456", "121726", "1120", " 25   105H")}, {}, {"123:000000:20261216:101500:6.8"},
             {"456:000000:20261217:112000:105"}, {}, "0", 2000},
            // Tympanometer: a reception is what comes before five seconds of quiet, answered with
            // nothing; one tympanogram alone gives one carrier line (its curve in a side file),
            // dated by the record and timed 000000, with no value of its own.
            {"1671", Wire::FrameLoop, {}, {Tympanogram("0000000123", "261215", "R")},
             {Tympanogram("0000000456", "261216", "L")}, {}, {"123:000000:20261215:000000:"},
             {"456:000000:20261216:000000:"}, {}, "0", 8000},
        };
        f.rows = {
            {"2620", M::AsSent, L::AsWellFormed, {}, 0, "each transmission's report under its own ID, date and time"},
            {"0855", M::AsSent, L::AsWellFormed, {}, 0, "each message under its own ID, date, time and number"},
            {"0990", M::AsSent, L::AsWellFormed, {}, 0, "each reading a file under its own ID, date and time"},
            {"1650", M::AsSent, L::AsWellFormed, {}, 0, "each result text under its own sample ID, date and time"},
            {"1671", M::AsSent, L::AsWellFormed, {}, 0, "each tympanogram a carrier line under its own ID and date"},
            {"2140", M::AsSent, L::AsWellFormed, {}, 0, "each result frame a sample of its own, under its own patient"},
        };
        // The clinical chemistry analyser (2990) speaks the same frames, through the same loop.
        TakeRowsOf(f, "2140", "2990");
        return f;
    }();
    return family;
}

} // namespace qz::table
