// Ostrel's serial members of one family, the standard ASTM receivers and their neighbours (1695, 2870,
// 3070, 3170, 0070, 1670, 1680, 0601, 1270). 3170 has none: its receiver takes a transmission, but no
// reading serves the code, so nothing of it goes over.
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

// A clinical chemistry system's result message up to its ETX: fields behind the field separator,
// the type letter "R" ending field 0, patient ID, sample number, the date and time as seconds,
// minutes, hour, day, month and year, then one group of one glucose test.
std::string DimensionMessage(const std::string& type, const std::string& patient, const std::string& sample,
                             const std::string& ssmmhhDDMMYY, const std::string& glucose)
{
    return "\x02" + type + "\x1c" "0\x1c" + patient + "\x1c" + sample + "\x1c\x1c\x1c\x1c" + ssmmhhDDMMYY +
           "\x1c" "1\x1c" "A\x1c" "1\x1c" "GLU\x1c" + glucose + "\x1c" "mg/dL\x1c" "0\x1c" "AB\x03";
}

// A blood counter's sample in its line format: the date and time line, the sample number, the
// patient ID, and the WBC result (value in columns 3-7, no flags), each line ended by CR LF.
std::vector<std::string> AbxSample(const std::string& when, const std::string& sample, const std::string& patient,
                                   const std::string& wbc)
{
    std::vector<std::string> lines{"q " + when + "\r\n", "s " + sample + "\r\n"};
    if (!patient.empty()) lines.push_back("u " + patient + "\r\n");
    lines.push_back("! " + wbc + "  \r\n");
    return lines;
}

// A tympanometer's record of one ear: the head up to its first comma (type mark "J" at position 3,
// the date as YYMMDD at 8, sweep length, pressure step and ear from 17, the ear-canal volume at 38),
// then static compliance, peak pressure and the curve's samples; ended by CR LF.
std::string Rs33Ear(const std::string& yymmdd, char ear, const std::string& rest)
{
    return Columns(41, {{1, "01J0001" + yymmdd}, {17, std::string("2700150") + ear}, {38, "1200"}}) + rest + "\r\n";
}

// The same for the model whose head carries the patient ID at position 5 and the date at 18.
std::string Rsm1Ear(const std::string& patient, const std::string& yymmdd, char ear, const std::string& rest)
{
    return Columns(71, {{1, "01J0" + patient}, {18, yymmdd}, {27, "2700150"}, {34, std::string(1, ear)}, {68, "1200"}}) +
           rest + "\r\n";
}

// An audiometer's pure-tone record (data type "@" at position 3): patient ID at 5, the date as
// YYMMDD at 18, the first air-conduction block's right and left thresholds at 29; ended by CR LF.
std::string PureTone(const std::string& patient, const std::string& yymmdd)
{
    return Columns(470, {{1, "17@"}, {5, patient}, {18, yymmdd}, {29, " 10 15"}}) + "\r\n";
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
                              "\x02" "short\r", "0", 2000,
                              {BloodGasLine("2026/12/17", "11:45:10", "13", "", "7.21 ")}});
        // An ENQ-framed transmission cut before its EOT is sent again from its ENQ.
        f.fixtures.back().resendsWhole = true;
        // Glycohaemoglobin analyser: its lines from the first one on, each answered, until EOT; each
        // sample (its "01", "02" and "03" records) a result file of its own.
        f.fixtures.push_back({"1695", Wire::AckedBlocks, {},
                              HbA1cSample("000456", "20261216", "1030", "  12", "   6.5"),
                              HbA1cSample("000789", "20261217", "1145", "  13", "   5.9"), {"\x04"},
                              {"456:000012:20261216:103000:6.5"}, {"789:000013:20261217:114500:5.9"},
                              "\x02" "04" + std::string(40, ' ') + "\r\n", "0", 2000});
        {
            // The later sample without its "01" record.
            const std::vector<std::string> later = HbA1cSample("000789", "20261217", "1145", "  13", "   5.9");
            f.fixtures.back().mutant = {later[1], later[2]};
        }
        // Fluorescence immunoassay analyser: ENQ, a GS-ended entry for each result, EOT; each
        // entry a result file of its own.
        f.fixtures.push_back({"3070", Wire::AckedBlocks, {"\x05"},
                              {KeyedEntry("000456", "7", "16/12/26", "10:25", "2.50 mg/dL")},
                              {KeyedEntry("000789", "8", "17/12/26", "11:40", "3.50 mg/dL")}, {"\x04"},
                              {"456:000007:20261216:102500:2.50"}, {"789:000008:20261217:114000:3.50"},
                              "\x02\x1epnx|\x1esiy\x1d", "0", 2000,
                              {"\x02\x1emtrsl|\x1e" "ci8|\x1ertCRP|\x1ernCRP|\x1etd17/12/26|\x1eqn3.50 mg/dL\x1d"}});
        // An ENQ-framed transmission cut before its EOT is sent again from its ENQ.
        f.fixtures.back().resendsWhole = true;
        // Clinical chemistry system: a message up to ETX, answered, is one reception; the two
        // samples are two receptions one after the other.
        f.fixtures.push_back({"1270", Wire::AckedBlocks, {},
                              {DimensionMessage("R", "000456", "12", "301510161226", "98")},
                              {DimensionMessage("R", "000789", "13", "101411171226", "120")}, {},
                              {"456:000012:20261216:101530:98"}, {"789:000013:20261217:111410:120"},
                              DimensionMessage("P", "000999", "14", "101411171226", "77"), "0", 3000,
                              {DimensionMessage("R", "", "13", "101411171226", "120")}});
        // Blood counter: its lines until the line stays quiet for three seconds are one reception,
        // both samples in it, each from its date and time line on.
        f.fixtures.push_back({"0601", Wire::Chunks, {"\x02p 1\r\n"},
                              AbxSample("26/12/16 10h15mn30s", "12", "000456", "  6.5"),
                              AbxSample("26/12/17 11h14mn10s", "13", "000789", "  7.2"), {"\x03"},
                              {"456:000012:20261216:101530:6.5"}, {"789:000013:20261217:111410:7.2"}, "p 2\r\n",
                              "0", 1000, AbxSample("26/12/17 11h14mn10s", "13", "", "  7.2")});
        // Tympanometers: an examination is one reception of a record per ear; the two examinations
        // are two receptions one after the other. The result file carries one line that names the
        // tympanogram's side file, under the examination's date.
        f.fixtures.push_back({"0070", Wire::Chunks, {},
                              {Rs33Ear("261216", 'R', ",0.5,-10,1200,1300,1400"),
                               Rs33Ear("261216", 'L', ",0.4,-15,1100,1200,1300")},
                              {Rs33Ear("261217", 'R', ",0.6,-20,1250,1350,1450"),
                               Rs33Ear("261217", 'L', ",0.3,-25,1150,1250,1350")}, {},
                              {"0:000000:20261216:000000:"}, {"0:000000:20261217:000000:"}, {}, "2", 1000});
        f.fixtures.push_back({"1670", Wire::Chunks, {},
                              {Rsm1Ear("0000012345", "261216", 'R', ",0.5,-10,2,1200,1300,1400"),
                               Rsm1Ear("0000012345", "261216", 'L', ",0.4,-15,3,1100,1200,1300")},
                              {Rsm1Ear("0000067890", "261217", 'R', ",0.6,-20,2,1250,1350,1450"),
                               Rsm1Ear("0000067890", "261217", 'L', ",0.3,-25,3,1150,1250,1350")}, {},
                              {"12345:000000:20261216:000000:"}, {"67890:000000:20261217:000000:"}, {}, "2", 1000});
        f.fixtures.back().mutant = {Rsm1Ear("          ", "261217", 'R', ",0.6,-20,2,1250,1350,1450"),
                                    Rsm1Ear("          ", "261217", 'L', ",0.3,-25,3,1150,1250,1350")};
        // Audiometer: a pure-tone examination is one record, one reception; the two examinations
        // are two receptions one after the other. The result file carries one line that names the
        // audiogram's side file.
        f.fixtures.push_back({"1680", Wire::Chunks, {}, {PureTone("0000012345", "261216")},
                              {PureTone("0000067890", "261217")}, {}, {"12345:000000:20261216:000000:"},
                              {"67890:000000:20261217:000000:"}, {}, "2", 1000, {PureTone("          ", "261217")}});

        using M = Mutation;
        using L = Later;
        f.rows = {
            // Each result line, entry or sample a result file of its own; a later one without its
            // patient ID (for 3070 without its time too) has none of the one's before it.
            {"2870", M::AsSent, L::AsWellFormed, {}, 0,
             "each result line a result file under its own patient and date"},
            {"2870", M::PassedOver, L::AsWellFormed, {}, 0, "a line shorter than ten characters is skipped"},
            {"2870", M::Listed, L::Listed, {"0:000013:20261217:114510:7.21"}, 0,
             "a line without its patient ID has \"0\""},
            {"1695", M::AsSent, L::AsWellFormed, {}, 0, "every sample of the reception under its own patient and date"},
            {"1695", M::PassedOver, L::AsWellFormed, {}, 0, "a record of another type is read past"},
            {"1695", M::Listed, L::Listed, {"0:000013::000000:5.9"}, 0,
             "a sample without its \"01\" record has an empty date, the time 000000 and the patient \"0\", "
             "never the sample's before it"},
            {"3070", M::AsSent, L::AsWellFormed, {}, 0,
             "each result entry a result file under its own patient and date"},
            {"3070", M::PassedOver, L::AsWellFormed, {}, 0, "an entry without a result writes nothing"},
            {"3070", M::Listed, L::Listed, {"0:000008:20261217::3.50"}, 0,
             "an entry without \"pi\" and \"tt\" has the patient \"0\" and an empty time: each entry starts afresh"},
            {"1270", M::AsSent, L::AsWellFormed, {}, 0, "each message under its own patient, sample, date and time"},
            {"1270", M::PassedOver, L::AsWellFormed, {}, 0,
             "a message that is not a result is logged and gives no file"},
            {"1270", M::Listed, L::Listed, {"0:000013:20261217:111410:120"}, 0,
             "a message with an empty patient field has the patient \"0\""},
            // The reading carries the last header lines of the reception over every result line;
            // a sample's results never take the patient of the sample before it.
            {"0601", M::AsSent, L::AsWellFormed, {}, 0, "each sample of the reception under its own header lines"},
            {"0601", M::PassedOver, L::AsWellFormed, {}, 0, "a line of the format that is not read"},
            {"0601", M::Listed, L::Listed, {":000013:20261217:111410:7.2"}, 0,
             "a sample without its patient line has none, never the patient of the sample before it"},
            // Tympanometers and audiometer: an examination without its patient ID has none of the
            // examination's before it.
            {"0070", M::AsSent, L::AsWellFormed, {}, 0, "each examination's tympanogram under its own date"},
            {"1670", M::AsSent, L::AsWellFormed, {}, 0,
             "each examination's tympanogram under its own patient and date"},
            {"1670", M::Listed, L::Listed, {"0:000000:20261217:000000:"}, 0,
             "an examination without its patient ID has \"0\", never the examination's before it"},
            {"1680", M::AsSent, L::AsWellFormed, {}, 0, "each examination's audiogram under its own patient and date"},
            {"1680", M::Listed, L::Listed, {"0:000000:20261217:000000:"}, 0,
             "an examination without its patient ID has \"0\", never the examination's before it"},
        };
        return f;
    }();
    return family;
}

} // namespace qz::table
