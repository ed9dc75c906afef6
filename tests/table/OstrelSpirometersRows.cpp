// Ostrel's serial members of one family, the spirometers and fixed block series (0150, 1150, 3120,
// 0720, 2250, 0230).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it. A spirometer sends one examination
// a reception: the two samples are two receptions one after the other on the same line.
#include "tests/table/MemberTable.h"

#include "tests/capture/shell/ReceiveSeam.h"

namespace qz::table {

namespace {

// A block-list spirometer's examination (SP-350, SP-370, SP-390): ENQ, the control block that
// lists the blocks to come from character 28 ("0101" the keyword block, "0201" the measurement
// table), the keyword block with patient, date and time, the VC group (unit, predicted, measured,
// percentage, then the fields the reading passes over: two on the SP-350, three on the SP-370 and
// SP-390, which read seven values a group), each ended by ETB and sent after the answer to the one
// before, then the closing record that begins with EOT.
std::vector<std::string> BlockList(const std::string& model, const std::string& patient, const std::string& date,
                                   const std::string& time, const std::string& vc, const std::string& percent)
{
    const std::string rest = model == "SP-350" ? ",x,y" : ",a,b,c";
    return {"\x05", shell::seam::Columns(35, {{1, "\x01" "ABCDE0000"}, {28, "01010201"}}) + "\x17",
            "\x02" "ABCDE0101,MACHINE,," + model + ",IDNO.,," + patient + ",DATE,," + date + ",TIME,," + time + "\x17",
            "\x02" "ABCDE0201VC,L,4.00," + vc + "," + percent + rest + "\x17", "\x04"};
}

// Its three result lines: VC, Pred.VC and %VC under the keyword block's patient, date and time.
std::vector<std::string> VcLines(const std::string& head, const std::string& vc, const std::string& percent)
{
    return {head + vc, head + "4.00", head + percent};
}

// A fixed series of the HI-105 and HI-302 (no answer to any block): the identification block, the
// header block with date, time and patient, the measurement block with the VC group, each ended by
// ETX, then the waveform bytes.
std::vector<std::string> Series(const std::string& identification, const std::string& header, const std::string& values)
{
    return {"\x02" + identification + "\x03", "\x02" + header + "\x03", "\x02" + values + "\x03", std::string(64, '\x01')};
}

// The HI-101's series: the measurement record (date, time, patient in fields 2 to 7, the FVC in
// field 20), the block after bronchodilator (FVC(BD) in field 2), then the waveform bytes.
std::vector<std::string> Hi101(const std::string& first, const std::string& second)
{
    return {"\x02" + first + "\x03", "\x02" + second + "\x03", std::string(64, '\x01')};
}

const std::string kZeros12 = "0,0,0,0,0,0,0,0,0,0,0,0";

// A block-list spirometer sends each block only once the one before is answered, and the answer
// comes some 2.6 s after the block (its 500 ms settle step, 2000 ms pause and the 100 ms of the
// answer itself): the next block follows after that.
constexpr std::int64_t kAfterAnswer = 3000;

} // namespace

const Family& OstrelSpirometersFamily()
{
    static const Family family = [] {
        using M = Mutation;
        using L = Later;
        Family f;
        // A record in the start phase that begins with neither ENQ nor SOH is dropped.
        const std::string stray = "NOISE-1234\x17";
        for (const auto& [code, model] : {std::pair<const char*, const char*>{"0150", "SP-350"},
                                          {"1150", "SP-370"}, {"3120", "SP-390"}}) {
            f.fixtures.push_back(
                {code, Wire::AckedBlocks, {}, BlockList(model, "00123", "2026-12-15", "10:30:00", "3.50", "87.5"),
                 BlockList(model, "00456", "2026-12-16", "11:00:00", "3.30", "82.5"), {},
                 VcLines("123:000000:20261215:103000:", "3.50", "87.5"),
                 VcLines("456:000000:20261216:110000:", "3.30", "82.5"), stray, "0", kAfterAnswer,
                 BlockList(model, "", "2026-12-16", "11:00:00", "3.30", "82.5")});
        }
        // Fixed series, no answer: each examination's blocks one after the other.
        f.fixtures.push_back({"0720", Wire::Chunks, {},
                              Series("A,06", "B,2026,12,15,10,30,00123", "C,1,1,0,0,3.50,4.00,87.5"),
                              Series("A,06", "B,2026,12,16,11,00,00456", "C,1,1,0,0,3.30,4.00,82.5"), {},
                              VcLines("123:000000:20261215:103000:", "3.50", "87.5"),
                              VcLines("456:000000:20261216:110000:", "3.30", "82.5"), "\x03", "0", 1000,
                              Series("A,06", "B,2026,12,16,11,00,", "C,1,1,0,0,3.30,4.00,82.5")});
        f.fixtures.push_back(
            {"2250", Wire::Chunks, {},
             Series("A,x,10", "B,x,2026,12,15,10,30,00,x,00123", "C,x,1,1,a,b,0,0,0,0,0,0,0,0,0,3.50,4.00,87.5"),
             Series("A,x,10", "B,x,2026,12,16,11,00,00,x,00456", "C,x,1,1,a,b,0,0,0,0,0,0,0,0,0,3.30,4.00,82.5"), {},
             VcLines("123:000000:20261215:103000:", "3.50", "87.5"),
             VcLines("456:000000:20261216:110000:", "3.30", "82.5"), "\x03", "0", 1000,
             Series("A,x,10", "B,x,2026,12,16,11,00,00,x,", "C,x,1,1,a,b,0,0,0,0,0,0,0,0,0,3.30,4.00,82.5")});
        f.fixtures.push_back({"0230", Wire::Chunks, {},
                              Hi101("A,x,2026,12,15,10,30,001-23," + kZeros12 + ",3.20", "B,x,3.50,87.5"),
                              Hi101("A,x,2026,12,16,11,00,004-56," + kZeros12 + ",3.10", "B,x,3.30,82.5"), {},
                              {"123:000000:20261215:103000:3.20", "123:000000:20261215:103000:3.50"},
                              {"456:000000:20261216:110000:3.10", "456:000000:20261216:110000:3.30"},
                              // A burst of fewer than 10 bytes is dropped.
                              "\x02" "x\x03", "0", 1000,
                              Hi101("A,x,2026,12,16,11,00,," + kZeros12 + ",3.10", "B,x,3.30,82.5")});

        // Each examination under its own keyword or header block; the later one, sent with an empty
        // patient ID, under "0", never the examination's before it.
        struct Reading {
            const char* code;
            const char* passed;  // what the routine passes over
        };
        const std::vector<std::string> noPatient = VcLines("0:000000:20261216:110000:", "3.30", "82.5");
        for (const Reading& r : {Reading{"0150", "a record before the control block that is not ENQ is dropped"},
                                 Reading{"1150", "a record before the control block that is not ENQ is dropped"},
                                 Reading{"3120", "a record before the control block that is not ENQ is dropped"},
                                 Reading{"0720", "an empty record is not counted as a block"},
                                 Reading{"2250", "an empty record is not counted as a block"},
                                 Reading{"0230", "a burst of fewer than 10 bytes is dropped"}}) {
            const bool hi101 = std::string(r.code) == "0230";
            f.rows.push_back({r.code, M::AsSent, L::AsWellFormed, {}, 0, "each examination under its own header"});
            f.rows.push_back({r.code, M::Listed, L::Listed,
                              hi101 ? std::vector<std::string>{"0:000000:20261216:110000:3.10", "0:000000:20261216:110000:3.30"}
                                    : noPatient,
                              0, "a header with an empty patient ID gives \"0\", never the examination's before it"});
            f.rows.push_back({r.code, M::PassedOver, L::AsWellFormed, {}, 0, r.passed});
        }
        // The waveform block has no end mark and no length: it is every byte queued once the line is
        // quiet, so a series read in one piece behind it goes into it (kept raw with the first's
        // blocks), and what is left of that series has no header: nothing of it goes over. (The
        // HI-101's three blocks a series keep each series to a read of its own.)
        for (const char* code : {"0720", "2250"})
            f.rows.push_back({code, M::JoinedThreeToARead, L::None, {}, 0,
                              "the waveform block is every byte queued: the next series' first blocks in the same read go "
                              "into it"});
        return f;
    }();
    return family;
}

} // namespace qz::table
