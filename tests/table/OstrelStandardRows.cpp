// Ostrel's serial members of one family, the standard ASTM receivers and their neighbours (1695, 2870,
// 3070, 3170, 0070, 1670, 1680, 0601, 1270).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

#include "tests/capture/shell/ReceiveSeam.h"

namespace qz::table {

namespace {

using shell::seam::Columns;

// A blood gas analyser's result line: STX, date and time with their separators, sample number,
// patient ID, then the pH at byte column 276 (the other items blank), ended by CR.
std::string BloodGasLine(const std::string& date, const std::string& time, const std::string& sample,
                         const std::string& patient, const std::string& ph)
{
    return Columns(300, {{1, "\x02"}, {2, date}, {12, time}, {20, sample}, {52, patient}, {276, ph}}) + "\r";
}

// A glycohaemoglobin analyser's sample: its "01" record (patient ID, rack position, date and time),
// its "02" record (sample number) and its "03" record (HbA1c), each a line ended by CR LF.
std::vector<std::string> HbA1cSample(const std::string& patient, const std::string& date, const std::string& hhmm,
                                     const std::string& sample, const std::string& value)
{
    return {Columns(80, {{1, "\x02"}, {2, "01"}, {25, patient}, {49, " 3"}, {61, date}, {69, hhmm}}) + "\r\n",
            Columns(30, {{1, "\x02"}, {2, "02"}, {16, sample}}) + "\r\n",
            Columns(120, {{1, "\x02"}, {2, "03"}, {107, value}}) + "\r\n"};
}

// A fluorescence immunoassay analyser's result entry: keyed fields, each behind a record separator,
// the entry ended by GS.
std::string KeyedEntry(const std::string& patient, const std::string& sample, const std::string& date,
                       const std::string& time, const std::string& result)
{
    return "\x02\x1emtrsl|\x1epi" + patient + "|\x1e" "ci" + sample + "|\x1ertCRP|\x1ernCRP|\x1etd" + date + "|\x1ett" +
           time + "|\x1eqn" + result + "\x1d";
}

} // namespace

const Family& OstrelStandardFamily()
{
    static const Family family = [] {
        Family f;
        // The standard receiver's line instruments answer each line as it comes, and send the next
        // only after that answer.
        // Blood gas analyser: ENQ, a fixed-column line for each result, EOT; each line a result
        // file of its own.
        f.fixtures.push_back({"2870", Wire::AckedBlocks, {"\x05"},
                              {BloodGasLine("2026/12/16", "10:15:30", "12", "000456", "7.40 ")},
                              {BloodGasLine("2026/12/17", "11:45:10", "13", "000789", "7.21 ")}, {"\x04"},
                              {"456:000012:20261216:101530:7.40"}, {"789:000013:20261217:114510:7.21"},
                              "\x02" "short\r", "0", 2000});
        // Glycohaemoglobin analyser: only the first sample of a reception is read, so the two
        // samples are two receptions one after the other, each opened by its first line and ended
        // by EOT.
        {
            std::vector<std::string> first = HbA1cSample("000456", "20261216", "1030", "  12", "   6.5");
            first.push_back("\x04");
            f.fixtures.push_back({"1695", Wire::AckedBlocks, {}, first,
                                  HbA1cSample("000789", "20261217", "1145", "  13", "   5.9"), {"\x04"},
                                  {"456:000012:20261216:103000:6.5"}, {"789:000013:20261217:114500:5.9"},
                                  "\x02" "04" + std::string(40, ' ') + "\r\n", "0", 2000});
        }
        // Fluorescence immunoassay analyser: ENQ, a GS-ended entry for each result, EOT; each
        // entry a result file of its own.
        f.fixtures.push_back({"3070", Wire::AckedBlocks, {"\x05"},
                              {KeyedEntry("000456", "7", "16/12/26", "10:25", "2.50 mg/dL")},
                              {KeyedEntry("000789", "8", "17/12/26", "11:40", "3.50 mg/dL")}, {"\x04"},
                              {"456:000007:20261216:102500:2.50"}, {"789:000008:20261217:114000:3.50"},
                              "\x02\x1epnx|\x1esiy\x1d", "0", 2000});

        using M = Mutation;
        using L = Later;
        f.rows = {
            {"2870", M::AsSent, L::AsWellFormed, {}, 0, "each result line a result file under its own patient and date"},
            {"2870", M::PassedOver, L::AsWellFormed, {}, 0, "a line shorter than ten characters is skipped"},
            {"1695", M::AsSent, L::AsWellFormed, {}, 0, "each reception's first sample under its own patient and date"},
            {"1695", M::PassedOver, L::AsWellFormed, {}, 0, "a record of another type is read past"},
            {"3070", M::AsSent, L::AsWellFormed, {}, 0, "each result entry a result file under its own patient and date"},
            {"3070", M::PassedOver, L::AsWellFormed, {}, 0, "an entry without a result writes nothing"},
        };
        return f;
    }();
    return family;
}

} // namespace qz::table
