// Ostrel's ASTM members on the serial port: each fixture is the instrument's reception of two
// samples as the receive routine takes it, and each row a mutant with what the member's reading
// makes of it.
#include "tests/table/MemberTable.h"

#include <algorithm>

#include "tests/capture/shell/ReceiveSeam.h"

namespace qz::table {

namespace {

// A urine particle analyser's sample header: date, time, patient ID, urine type, colour and
// turbidity codes, the SED channel's urine volume; the other channel fields and the six flags blank.
std::string UrineHeader(const std::string& date, const std::string& time, const std::string& patient,
                        const std::string& codes, const std::string& volume)
{
    return shell::seam::Columns(146, {{1, "\x02"}, {2, "DS44"}, {49, "U"}, {50, date}, {58, time}, {72, patient},
                                      {106, codes}, {109, volume}}) +
           "\r\n\x03";
}

// Its fifteen lines: the three decoded codes, the volume, five empty channel fields, six flags read
// as normal.
std::vector<std::string> UrineLines(const std::string& head, const std::vector<std::string>& decoded,
                                    const std::string& volume)
{
    std::vector<std::string> lines;
    for (const std::string& v : decoded) lines.push_back(head + v);
    lines.push_back(head + volume);
    for (int i = 0; i < 5; ++i) lines.push_back(head);
    for (int i = 0; i < 6; ++i) lines.push_back(head + "正常");
    return lines;
}

const std::string kBars10(10, '|'), kBars18(18, '|'), kBars20(20, '|');

// A spirometer's examination: ENQ, the header that lists the blocks to come (their count at
// characters 68 to 71, then a number every 8 characters from 72), the header block 100 with date,
// time and patient, the VC group's three blocks (first value, a further one, predicted value), the
// last ended by EOT, then the closing EOT.
std::vector<std::string> Spirometry(const std::string& date, const std::string& time, const std::string& patient,
                                    const std::string& vc, const std::string& predicted)
{
    using shell::seam::Columns;
    return {"\x05",
            Columns(103, {{1, "\x01"}, {68, "0004"}, {72, "100"}, {80, "200"}, {88, "201"}, {96, "202"}}) + "\x17",
            Columns(70, {{1, "\x02" "10"}, {4, date}, {14, time}, {24, patient}}) + "\x17",
            Columns(40, {{1, "\x02" "20"}, {4, vc}}) + "\x17",
            Columns(40, {{1, "\x02" "20"}, {4, "  3.40"}}) + "\x17",
            Columns(40, {{1, "\x02" "20"}, {4, predicted}}) + "\x04",
            "\x04"};
}

const std::vector<const Family*>& Families()
{
    static const std::vector<const Family*> families{
        &OstrelQuietTimeFamily(),
        &OstrelQuietLinesFamily(),
        &OstrelFramesFamily(),
        &OstrelStandardFamily(),
        &OstrelRoutinesFamily(),
        &OstrelSpirometersFamily(),
        &OstrelStagesFamily(),
        &OstrelWindowsFamily(),
    };
    return families;
}

} // namespace

const std::vector<Fixture>& OstrelFixtures()
{
    static const std::vector<Fixture> fixtures = [] {
        std::vector<Fixture> all{
        {"2320", Wire::Serial, {"H|\\^&"}, {"P|1||123", "O|1||x^0042||||20240531091500", "R|1|^^^TnI|0.012|ug/L"},
         {"P|2||456", "O|1||x^0043||||20240601101500", "R|1|^^^CRP|77.7|mg/L"}, {"L|1"},
         {"123:000042:20240531:091500:0.012"}, {"456:000043:20240601:101500:77.7"}},
        {"2880", Wire::Serial, {"H|\\^&"}, {"P|1||111", "O|1|41", "R|1|!!!WBC|6.3" + kBars10 + "20261216093045"},
         {"P|2||222", "O|1|42", "R|1|!!!WBC|7.7" + kBars10 + "20261217093045"}, {"L|1"},
         {"111:000041:20261216:093045:6.3"}, {"222:000042:20261217:093045:7.7"}, {}, "2"},
        {"2510", Wire::Serial, {"H|\\^&"}, {"P|1||111", "O|1|12|", "R|1|^^^pH|7.400|||N|||||20240105134512"},
         {"P|2||222", "O|1|13|", "R|1|^^^pH|7.77|||N|||||20240106134512"}, {"L|1"},
         {"111:000012:20240105:134512:7.400"}, {"222:000013:20240106:134512:7.77"}},
        {"2500", Wire::Serial, {"H|\\^&"}, {"P|1||111", "R|1|^^^pH|7.1|||N||||||20261216093000"},
         {"P|2||222", "R|1|^^^pH|7.77|||N||||||20261217093000"}, {"L|1"},
         {"111:000000:20261216:093000:7.1"}, {"222:000000:20261217:093000:7.77"}},
        {"2030", Wire::Serial, {"H|\\^&"}, {"P|1|111", "O|1|x" + kBars20 + "20240531091500", "R|1|CKMB|5.0|ng/mL"},
         {"P|2|222", "O|1|y" + kBars20 + "20240601101500", "R|1|MYO|77.7|ng/mL"}, {"L|1"},
         {"111:000000:20240531:091500:5.0"}, {"222:000000:20240601:101500:77.7"}},
        {"1090", Wire::Serial, {"H|\\^&"}, {"O|1|111", "R|1|^^^PH|6.5|pH|||||||20261216141523"},
         {"O|2|222", "R|1|^^^PH|7.7|pH|||||||20261217141523"}, {"L|1"},
         {"111:000000:20261216:141500:6.5"}, {"222:000000:20261217:141500:7.7"}},
        {"2730", Wire::Serial, {"H|\\^&"}, {"O|1|111|1", "R|1|^^^Osm|285|mOsm/kg||N|||||20240305101530"},
         {"O|2|222|2", "R|1|^^^Osm|777|mOsm/kg||N|||||20240306101530"}, {"L|1"},
         {"111:000001:20240305:101500:285"}, {"222:000002:20240306:101500:777"}, {}, "2"},
        {"1610", Wire::Serial, {"H|\\^&"}, {"P|1|111", "O|1|41", "R|1|^^^1+300|98|mg/dL|||||||20261216102030"},
         {"P|2|222", "O|1|42", "R|1|^^^1+301|7|g/dL|||||||20261217102030"}, {"L|1"},
         {"111:000000:20261216:102030:98"}, {"222:000000:20261217:102030:7"}},
        {"1960", Wire::Serial, {"H|\\^&"},
         {"P|1|000123", "O|1|456^^", "R|1|^^^1+029+1|12.5|ng/mL||^4^|||||20240531103000|20240531104500"},
         {"P|2|000124", "O|1|457^^", "R|1|^^^1+029+1|13.5|ng/mL||^4^|||||20240601103000|20240601104500"}, {"L|1"},
         {"456::20240531:103000:12.5"}, {"457::20240601:103000:13.5"}},
        {"1620", Wire::Serial, {"H|\\^&||||||||||||20261216102030"}, {"P|1|11", "R|1|^^^^U-CRE^1|50|mg/dL|0TO100|H"},
         {"P|2|22", "R|1|^^^^U-CRE^1|60|mg/dL|0TO100|H"}, {"L|1"},
         {"11:000000:20261216:102030:50"}, {"22:000000:20261216:102030:60"}, {}, "2", 3000},
        {"1730", Wire::Serial, {"H|\\^&|||cobas-e411"},
         {"O|1|00123^|12^1^2|||20261216101010", "R|1|^^^1^1|1.50|uIU/mL|0.27^4.20|N|||||20261216102030"},
         {"O|2|00124^|13^1^2|||20261217101010", "R|1|^^^1^1|2.50|uIU/mL|0.27^4.20|N|||||20261217102030"}, {"L|1"},
         {"123:000012:20261216:102030:1.50"}, {"124:000013:20261217:102030:2.50"}, "C|1|I|note|G"},
        {"0410", Wire::Serial, {"H|\\^&|||DCA Vantage^1|||||||P|1|20240531090500"},
         {"P|1|00123", "R|1|^^^hba1c|6.5|%||>|||F||20240531091000"},
         {"P|2|00124", "R|1|^^^hba1c|7.5|%||>|||F||20240601091000"}, {"L|1"},
         {"123:000000:20240531:091000:6.5"}, {"124:000000:20240601:091000:7.5"}},
        {"1220", Wire::Serial, {"H|\\^&"},
         {"P|1", "O|1|0012^34|15", "R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|>|||||202612161020"},
         {"P|2", "O|1|0056^78|16", "R|1|^^^CRP|1.20|mg/dL|^^^0.0^0.3|>|||||202612171020"}, {"L|1"},
         {"1234:000015:20261216:102000:5.60"}, {"5678:000016:20261217:102000:1.20"}, "C|1|I|note|G"},
        {"2460", Wire::Serial, {"H|\\^&"},
         {"O|1|000123|42", "R|1|^^^UA^CH10|5.5|mg/dL|^^3.5^7.0|N|||||202612160905"},
         {"O|1|000456|43", "R|1|^^^UA^CH10|6.5|mg/dL|^^3.5^7.0|N|||||202612171000"}, {"L|1"},
         {"123:000042:20261216:090500:5.5"}, {"456:000043:20261217:100000:6.5"}, "C|1|I|note|G"},
        {"0860", Wire::Serial, {"H|\\^&|||OPTI^CCA-1"},
         {"P|1||000456", "R|1|^^^pH^^^|7.401||7.350 to 7.450|H||||||20261216093000"},
         {"P|2||000789", "R|1|^^^pH^^^|7.201||7.350 to 7.450|L||||||20261217093000"}, {"L|1"},
         {"456:000000:20261216:093000:7.401"}, {"789:000000:20261217:093000:7.201"}},
        {"1370", Wire::Serial, {"H|\\^&|||CHM-4100^01^A^123"},
         {"P|1|||00123^", "O|1|12^1" + kBars20 + "20261216102030", "R|1|^^^CRP|<0.1|mg/dL^x|0.00-0.30|<"},
         {"P|2|||00124^", "O|1|13^1" + kBars20 + "20261217102030", "R|1|^^^CRP|0.5|mg/dL^x|0.00-0.30|H"}, {"L|1"},
         {"00123:000012:20261216:102030:＜0.1"}, {"00124:000013:20261217:102030:0.5"}, {}, "2", 3000},
        {"1540", Wire::Serial, {"H|\\^&|||A1c iGear|||||||P|1|20261216101112"},
         {"P|1|0012^34", "R|1|^^^^HbA1c|6.8|%||H||F||||20261216103000"},
         {"P|2|0056^78", "R|1|^^^^HbA1c|5.8|%||||F||||20261217103000"}, {"L|1"},
         {"001234:000000:20261216:103000:6.8"}, {"005678:000000:20261217:103000:5.8"}, {}, "2", 3000},
        {"3000", Wire::Serial, {"H|\\^&|||LABOSPECT"},
         {"P|1|000123", "O|1|12^1^3||||||||||||||||||||20261216091530", "R|1|^^^101/2|7.2|g/dL||H"},
         {"P|2|000124", "O|1|13^1^3||||||||||||||||||||20261217091530", "R|1|^^^101/2|6.2|g/dL||N"}, {"L|1"},
         {"123:000012:20261216:091530:7.2"}, {"124:000013:20261217:091530:6.2"}, {}, "2"},
        {"0700", Wire::Serial, {"H|\\^&|||SD-9810"},
         {"O|1|000123|42", "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612161020"},
         {"O|1|000456|43", "R|1|^^^GLU^Stat2|120|mg/dL|^^70^110|H|||||202612171020"}, {"L|1"},
         {"123:000042:20261216:102000:98"}, {"456:000043:20261217:102000:120"}, "C|1|I|note|G"},
        {"1480", Wire::Serial, {"H|\\^&|||AIA-900"},
         {"O|1|00-11^|x", "R|1|12|1.5|ng/mL|0.00 to 4.00|N||||||20261216102030"},
         {"O|2|00-22^|y", "R|1|12|2.5|ng/mL|0.00 to 4.00|N||||||20261217102030"}, {"L|1"},
         {"11::20261216:102030:1.5"}, {"22::20261217:102030:2.5"}, "C|1|I|note|G"},
        {"1160", Wire::Serial, {"H|\\^&|||AIA-900"},
         {"O|1|00-11^|x", "R|1|12|1.5|ng/mL|0.00 to 4.00|N||||||20261216102030"},
         {"O|2|00-22^|y", "R|1|12|2.5|ng/mL|0.00 to 4.00|N||||||20261217102030"}, {"L|1"},
         {"11::20261216:102030:1.5"}, {"22::20261217:102030:2.5"}, "C|1|I|note|G"},
        {"1240", Wire::Serial, {"H|\\^&|||ABL800"},
         {"P|1||000123", "O|1|123|||||20240105134512", "R|1|^^^K+|4.1|mmol/L"},
         {"P|2||000456", "O|1|456|||||20240106134512", "R|1|^^^K+|4.7|mmol/L"}, {"L|1|N"},
         {"000123:000123:20240105:134512:4.1"}, {"000456:000456:20240106:134512:4.7"}},
        {"2350", Wire::Serial, {"H|\\^&"}, {"P|1|00123", "O|1||||||20261216093000", "R|1|^^^pH|7.10|||"},
         {"P|2|00456", "O|1||||||20261217093000", "R|1|^^^pH|7.30|||"}, {"L|1"},
         {"00123:000000:20261216:093000:7.10"}, {"00456:000000:20261217:093000:7.30"}, "C|1|I|note|G"},
        {"2000", Wire::Serial, {"H|\\^&"},
         {"P|1|00123^x", "O|1|a^b^12", "R|1|^^^t017|0.50|UA/mL|0|N||||||20240531091500"},
         {"P|2|00456^y", "O|1|a^b^13", "R|1|^^^t017|0.70|UA/mL|0|N||||||20240601091500"}, {"L|1"},
         {"00123:000012:20240531:091500:0", "00123:000012:20240531:091500:0.50"}, {"00456:000013:20240601:091500:0", "00456:000013:20240601:091500:0.70"}},
        {"0550", Wire::Serial, {"H|\\^&|||DCA Vantage^1|||||||P|1|20240531090500"},
         {"P|1|00123", "R|1|^^^hba1c|6.5|%||>|||F||20240531091000"},
         {"P|2|00124", "R|1|^^^hba1c|7.5|%||>|||F||20240601091000"}, {"L|1"},
         {"123:000000:20240531:091000:6.5", "123:000000:20240531:091000:6.9"}, {"124:000000:20240601:091000:7.5", "124:000000:20240601:091000:7.9"}},
        {"3040", Wire::Serial, {"H|\\^&"},
         {"P|1", "O|1|0012^34|15", "R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|>|||||202612161020"},
         {"P|2", "O|1|0056^78|16", "R|1|^^^CRP|1.20|mg/dL|^^^0.0^0.3|>|||||202612171020"}, {"L|1"},
         {"1234:000015:20261216:102000:5.60"}, {"5678:000016:20261217:102000:1.20"}, "C|1|I|note|G"},
        {"1280", Wire::Serial, {"H|\\^&"},
         {"P|1", "O|1|0012^34|15", "R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|>|||||202612161020"},
         {"P|2", "O|1|0056^78|16", "R|1|^^^CRP|1.20|mg/dL|^^^0.0^0.3|>|||||202612171020"}, {"L|1"},
         {"1234:000015:20261216:102000:5.60"}, {"5678:000016:20261217:102000:1.20"}, "C|1|I|note|G"},
        {"1440", Wire::Serial, {"H|\\^&|||PENTRA|||||||P||20261216101112"},
         {"P|1", "O|1|0000123^^|", "R|1|^^^WBC|6.5|g/dL||N||||||"},
         {"P|2", "O|1|0000456^^|", "R|1|^^^WBC|7.5|g/dL||N||||||"}, {"L|1"},
         {"0000123:000000:20261216:101112:6.5"}, {"0000456:000000:20261216:101112:7.5"}, {}, "2", 3000},
        {"1530", Wire::Serial, {"H|\\^&|||PENTRA|||||||P||20261216101112"},
         {"P|1", "O|1|0000123^^|", "R|1|!!!Hgb|13.2|g/dL|12.0 to 16.0|N||||||20261216120000"},
         {"P|2", "O|1|0000456^^|", "R|1|!!!Hgb|14.2|g/dL|12.0 to 16.0|N||||||20261217120000"}, {"L|1"},
         {"0000123:000000:20261216:120000:13.2"}, {"0000456:000000:20261216:120000:14.2"}, "C|1|I|note|G", "2", 3000},
        {"1190", Wire::Serial, {"H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97"},
         {"P|1|||0012-34|^Jim", "O|1||^^  000042^B|^^^^WBC|||||||N||||||||||||||F",
          "R|1|^^^^WBC^1|6.50|10*3/uL||N||||||20261216103000"},
         {"P|2|||0056-78|^Ann", "O|1||^^  000043^B|^^^^WBC|||||||N||||||||||||||F",
          "R|1|^^^^WBC^1|7.50|10*3/uL||N||||||20261217103000"}, {"L|1|N"},
         {"1234:000000:20261216:103000:6.50"}, {"5678:000000:20261217:103000:7.50"}},
        {"2810", Wire::Serial, {"H|\\^&"},
         {"D||N|12|||000456|||||||0012|12345|5.60|12340|5.62|U/mL|      |      ||||20240531|091500"},
         {"D||N|13|||000789|||||||0012|22345|6.60|22340|6.62|U/mL|      |      ||||20240601|101500"}, {"L|1"},
         {"456:000012:20240531:091500:12345", "456:000012:20240531:091500:5.60", "456:000012:20240531:091500:12340", "456:000012:20240531:091500:5.62"},
         {"789:000013:20240601:101500:22345", "789:000013:20240601:101500:6.60", "789:000013:20240601:101500:22340", "789:000013:20240601:101500:6.62"},
         "D||Q|14|||000999|||||||0012|32345|7.60|32340|7.62|U/mL|      |      ||||20240601|111500"},
        {"2910", Wire::Serial, {"H|\\^&|||CE-8810^00123^V01.05|||||||P|1|202612161103", "P|1"},
         {"O|1|00123^|0014|^^^HbA1c|R", "R|1|^^^ValueHbA1c|9.0|%||||F|||202612161103"},
         {"O|2|00456^|0015|^^^HbA1c|R", "R|1|^^^ValueHbA1c|7.0|%||||F|||202612171103"}, {"L|1"},
         {"123:000014:20261216:110300:9.0"}, {"456:000015:20261217:110300:7.0"},
         "R|3|^^^EFerogram|1^2^3", "2"},
        {"3150", Wire::Serial, {"H|\\^&"}, {"P|1|00077", "O|1|99", "R|1|FT4|1.2|ng/dL||L||||||20261216101500"},
         {"P|2|00088", "O|1|98", "R|1|FT4|2.2|ng/dL||N||||||20261217101500"}, {"L|1"},
         {"77:000000:20261216:101500:1.2"}, {"88:000000:20261217:101500:2.2"}, {}, "2"},
        // The same under a patient named on the command line: it replaces every patient read.
        {"2320", Wire::Serial, {"H|\\^&"}, {"P|1||123", "O|1||x^0042||||20240531091500", "R|1|^^^TnI|0.012|ug/L"},
         {"P|2||456", "O|1||x^0043||||20240601101500", "R|1|^^^CRP|77.7|mg/L"}, {"L|1"},
         {"9001:000042:20240531:091500:0.012"}, {"9001:000043:20240601:101500:77.7"}, {}, "0", 1000, {}, nullptr, {},
         "9001"},
        // Haematology analysers: each patient's rows a file of their own, under the order's sample,
        // date and time.
        {"2580", Wire::Serial, {"H|\\^&|||MEK-1303|||||||P|1"},
         {"P|1|||000456", "O|1||12|^^^WBC" + kBars18 + "20261216131500", "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*"},
         {"P|2|||000789", "O|2||13|^^^WBC" + kBars18 + "20261217131600", "R|1|^^^WBC|9.9|10*3/uL^x|3.5-9.0|"},
         {"L|1|N"}, {"456:000012:20261216:131500:6.4"}, {"789:000013:20261217:131600:9.9"}, {}, "2"},
        // Urine particle analyser: a sample header a frame, its items from the fixed columns.
        {"1070", Wire::Chunks, {}, {UrineHeader("20261216", "101500", "000456", "12*", "  100")},
         {UrineHeader("20261217", "111500", "000789", "30 ", "  200")}, {},
         UrineLines("456:000000:20261216:101500:", {"早朝尿", "黄", "不明"}, "100"),
         UrineLines("789:000000:20261217:111500:", {"食後尿", "無色", ""}, "200"), {}, "0", 1000,
         {UrineHeader("20261217", "111500", "", "30 ", "  200")}},
        // Spirometer over its block exchange: each examination its own reception, its blocks
        // acknowledged one by one.
        {"0310", Wire::AckedBlocks, {}, Spirometry("2026/12/15", "10:30:00", "P77", "  3.50", "  4.00"),
         Spirometry("2026/12/16", "11:00:00", "P78", "  3.30", "  4.00"), {},
         {"P77:000000:20261215:103000:3.50", "P77:000000:20261215:103000:4.00", "P77:000000:20261215:103000:87.5"},
         {"P78:000000:20261216:110000:3.30", "P78:000000:20261216:110000:4.00", "P78:000000:20261216:110000:82.5"}, {},
         "0", 2000, Spirometry("2026/12/16", "11:00:00", "", "  3.30", "  4.00")},
        // Rapid test reader: messages of one reception, each framed by ENQ and EOT.
        {"2410", Wire::Chunks, {},
         {"\x05", "\x02" "1H|\\^&|||SF-5510|\r\nY|1|\r\nZ|1|S_DATE^ 2026-12-16\r\nZ|2|S_TIME^09:05\r\n"
                   "Z|6|PID^0012-34^x\r\nY|4|\r\nZ|3|N^FluA\r\nZ|5|R^-\r\n", "\x04\r\n"},
         {"\x05", "\x02" "1H|\\^&|||SF-5510|\r\nY|1|\r\nZ|1|S_DATE^ 2026-12-17\r\nZ|2|S_TIME^10:10\r\n"
                   "Z|6|PID^5678^x\r\nY|4|\r\nZ|3|N^FluB\r\nZ|5|R^+\r\n", "\x04\r\n"},
         {}, {"1234:000000:20261216:090500:-"}, {"5678:000000:20261217:101000:+"}, {}, "2", 300,
         {"\x05", "\x02" "1H|\\^&|||SF-5510|\r\nY|1|\r\nZ|6|PID^5678^x\r\nY|4|\r\nZ|3|N^FluB\r\nZ|5|R^+\r\n",
          "\x04\r\n"}},
        // Body composition scale: measurements within three seconds are one text.
        {"1430", Wire::Chunks, {},
         {"{0,16,~0,1,MO,\"DC-320\",ID,\"0001\",DA,\"26/12/16\",TI,\"18:41\",Wk,60.5,CS,4A\r\n"},
         {"{0,16,~0,1,MO,\"DC-320\",ID,\"0002\",DA,\"26/12/17\",TI,\"08:00\",Wk,71.0,CS,5B\r\n"}, {},
         {"1:000000:20261216:184100:60.5"}, {"2:000000:20261217:080000:71.0"}, {}, "0", 500,
         {"{0,16,~0,1,MO,\"DC-320\",ID,\"0002\",Wk,71.0,CS,5B\r\n"}},
        // Electrolyte meter: a measurement a line of the meter's file.
        {"1570", Wire::Folder, {"Date,Time,No,ID,x,Na,unit,flag,K,unit,flag"},
         {"2026/12/16,9:05,12,00123,x,140,mmol/L,,4.1,mmol/L,"}, {"2026/12/16,9:10,13,00124,x,139,mmol/L,,4.0,mmol/L,"},
         {}, {"123:000012:20261216:090500:140", "123:000012:20261216:090500:4.1"}, {"124:000013:20261216:091000:139", "124:000013:20261216:091000:4.0"}},
        // In-house laboratory CSV: a sample a line.
        {"9000", Wire::Folder, {"日付,検体,区分,ID,備考,a,b,c,d,コ3,コ2,コ1,項目,値"},
         {"20261216,12,x,000123,,,,,,,,,TP,7.0"}, {"20261217,13,x,77,,,,,,,,,TP,6.5"}, {},
         {"123:000012:20261216:000000:(院内)", "123:000012:20261216:000000:7.0"}, {"77:000013:20261217:000000:(院内)", "77:000013:20261217:000000:6.5"}, "20261218,7"},
        // Bone densitometer: an XML file a measurement.
        {"2740", Wire::Folder, {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<Data>"},
         {"<ID>00123</ID>", "<Height>160.5cm</Height>", "<SOS>1520</SOS>", "<Date>2026/12/16</Date>"},
         {"<ID>00456</ID>", "<Height>150.5cm</Height>", "<SOS>1490</SOS>", "<Date>2026-12-17</Date>"}, {"</Data>"},
         {"123:000000:20261216::160.5", "123:000000:20261216::1520"},
         {"456:000000:20261217::150.5", "456:000000:20261217::1490"}, {}, "0", 1000,
         {"<Height>150.5cm</Height>", "<SOS>1490</SOS>", "<Date>2026-12-17</Date>"}, nullptr, {}, {}, "xml"},
        // Item-number CSV: a sample a line, its items in triplets of number, flag and value.
        {"9030", Wire::Folder, {}, {"20261216,1,5,,,,,,,,,102,,2.0"}, {"20261217,2,6,,,,,,,,,102,,3.0"}, {},
         {"5:000001:20261216:000000:2.0"}, {"6:000002:20261217:000000:3.0"}, "20261218"},
        };
        // A control run between the two patients: an order whose sample kind is a control's.
        std::find_if(all.begin(), all.end(), [](const Fixture& f) { return f.code == "2510"; })->control = {
            "H|\\^&", "P|1||555", "O|1|14|QC1", "R|1|^^^pH|7.500|||N|||||20240105135000", "L|1"};
        // A control run between the two patients: a header whose processing ID is "Q".
        std::find_if(all.begin(), all.end(), [](const Fixture& f) { return f.code == "2580"; })->control = {
            "H|\\^&|||MEK-1303|||||||Q|1", "P|1|||00555", "O|1||14|^^^WBC" + kBars18 + "20261216132000",
            "R|1|^^^WBC|5.5|10*3/uL^x|3.5-9.0|", "L|1|N"};
        // The other MEK haematology code reads the same records the same way.
        all.push_back(*std::find_if(all.begin(), all.end(), [](const Fixture& f) { return f.code == "2580"; }));
        all.back().code = "2850";
        for (const Family* family : Families())
            all.insert(all.end(), family->fixtures.begin(), family->fixtures.end());
        return all;
    }();
    return fixtures;
}

const std::vector<Row>& OstrelRows()
{
    using M = Mutation;
    using L = Later;
    static const std::vector<Row> rows = [] {
        std::vector<Row> all{
        // Immunoassay analyser on the serial port.
        {"2320", M::AsSent, L::AsWellFormed, {}, 0, "each patient's orders under their own patient and date"},
        {"2320", M::LaterWithoutDate, L::FirstsDate, {}, 0, "an order without its date keeps the date held"},
        {"2320", M::LaterWithoutPatient, L::Listed, {"123:000043:20240601:101500:77.7"}, 0,
         "an order belongs to the patient record before it"},
        // Haematology analyser.
        {"2880", M::AsSent, L::FirstsDate, {}, 0, "the first result of the reception dates every line"},
        {"2880", M::LaterWithoutDate, L::FirstsDate, {}, 0, "the first result of the reception dates every line"},
        {"2880", M::LaterWithoutPatient, L::Listed, {"111:000042:20261216:093045:7.7"}, 0,
         "an order belongs to the patient record before it"},
        // Blood gas analysers.
        {"2510", M::AsSent, L::AsWellFormed, {}, 0, "each sample's results under their own patient and time"},
        {"2510", M::LaterWithoutDate, L::FirstsDate, {}, 0, "a result without its time takes the time held"},
        {"2500", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient and time"},
        {"2500", M::LaterWithoutDate, L::FirstsDate, {}, 0, "a result without its time takes the time held"},
        // Cardiac marker analyser.
        {"2030", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient and date"},
        {"2030", M::LaterWithoutOrder, L::Listed, {"222:000000:20240531:091500:77.7"}, 0,
         "a patient without its own order keeps the order's date and time held"},
        // Urine analyser: orders without patient records.
        {"1090", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        {"1090", M::LaterWithoutDate, L::Listed, {}, 1,
         "a record cut before a field the reading takes is malformed: refused with what hangs on it"},
        // Osmometer.
        {"2730", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        {"2730", M::LaterWithoutDate, L::FirstsDate, {}, 0, "a result without its time takes the time held"},
        // Chemistry analyser: a second order under one patient record stays that patient's.
        {"1610", M::AsSent, L::FirstsDate, {}, 0, "the first result that holds a date dates every line"},
        {"1610", M::LaterWithoutDate, L::FirstsDate, {}, 0, "the first result that holds a date dates every line"},
        {"1610", M::LaterWithoutPatient, L::Listed, {"111:000000:20261216:102030:7"}, 0,
         "an order names the sample only while no patient record named the patient"},
        // Immunoassay analyser: the reception's first date is kept for a result without its own.
        {"1960", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        {"1960", M::LaterWithoutDate, L::Listed, {}, 1,
         "a record cut before a field the reading takes is malformed: refused with what hangs on it"},
        {"1960", M::LaterWithEmptyDate, L::FirstsDate, {}, 0, "a result without its dates keeps the reception's first"},
        // Chemistry analyser whose records are read up to their ETB.
        {"1620", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient"},
        {"1620", M::TwoFramesInOneRead, L::AsWellFormed, {}, 0, "a frame right behind another is a record of its own"},
        {"1540", M::TwoFramesInOneRead, L::FirstsDate, {}, 0, "a frame right behind another is a record of its own"},
        {"1370", M::TwoFramesInOneRead, L::AsWellFormed, {}, 0, "a frame right behind another is a record of its own"},
        // Further ASTM members: each sample under its own patient or order; an order without its
        // own patient record is the patient's before it.
        {"1730", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        {"0410", M::AsSent, L::FirstsDate, {}, 0, "the header and the first result date the whole reception"},
        {"1220", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        {"2460", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        {"0860", M::AsSent, L::FirstsDate, {}, 0, "the first dated result dates the whole reception"},
        {"1370", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient and date"},
        {"1370", M::LaterWithoutPatient, L::Listed, {"00123:000013:20261217:102030:0.5"}, 0,
         "an order belongs to the patient record before it"},
        {"1540", M::AsSent, L::FirstsDate, {}, 0, "the header and the first result date the whole reception"},
        // The reading expects one sample a reception; a second patient's sample is a file of its
        // own, dated by its own first order.
        {"3000", M::AsSent, L::AsWellFormed, {}, 0, "each patient's first order dates that patient's sample"},
        {"3000", M::LaterWithoutPatient, L::Listed, {"123:000013:20261216:091530:6.2"}, 0,
         "an order belongs to the patient record before it, dated by the first order"},
        {"0700", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        // More ASTM members on the serial port, as sent.
        // One file a sample: each order's results under its own patient and date, never under the
        // reception's last order.
        {"1480", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own patient and date"},
        {"1160", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own patient and date"},
        {"1240", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient and date"},
        {"2350", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient and date"},
        {"2000", M::AsSent, L::AsWellFormed, {}, 0, "each allergen's value and class under their own patient and date"},
        {"0550", M::AsSent, L::FirstsDate, {}, 0,
         "one date for the whole reception, from the header and then the first result; HbA1c on both scales"},
        {"3040", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        {"1280", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        {"1440", M::AsSent, L::AsWellFormed, {}, 0,
         "each order's results under its own patient, never the last order's; the header's date dates every order"},
        {"1530", M::AsSent, L::AsWellFormed, {}, 0,
         "each order's results under its own patient; the header's date, then the first result's, dates every order"},
        {"1190", M::AsSent, L::AsWellFormed, {}, 0,
         "each patient's results under their own patient, never the last one's; each result its own time"},
        {"1240", M::LaterWithoutDate, L::FirstsDate, {}, 0, "a record without a field leaves the value before it"},
        {"1440", M::LaterWithoutOrder, L::Listed, {"0000123:000000:20261216:101112:7.5"}, 0,
         "the patient record plays no part: a result belongs to the order before it"},
        {"2810", M::AsSent, L::AsWellFormed, {}, 0,
         "a result file a sample record, its values under its own patient and date"},
        {"2910", M::AsSent, L::AsWellFormed, {}, 0, "each order's HbA1c under its own patient and date"},
        // The reading expects one sample a reception; a second patient's sample is a file of its own,
        // dated by its own first dated result.
        {"3150", M::AsSent, L::AsWellFormed, {}, 0, "each patient's results under their own patient and date"},
        // Under the command line's patient every sample is that patient's, each under its own order.
        {"2320@9001", M::AsSent, L::AsWellFormed, {}, 0, "each order under its own sample and date"},
        {"2320@9001", M::LaterWithoutPatient, L::AsWellFormed, {}, 0, "an order belongs to the patient before it"},
        {"2320@9001", M::LaterWithoutDate, L::FirstsDate, {}, 0, "an order without its date keeps the date held"},
        {"2320@9001", M::LaterWithoutOrder, L::Listed, {}, 1,
         "a patient without its own order would take another patient's sample number"},
        // An order or result without its own patient record is the patient's before it; a later
        // result without its date takes what the reception's first dated record gave.
        {"0410", M::LaterWithoutPatient, L::Listed, {"123:000000:20240531:091000:7.5"}, 0,
         "a result belongs to the patient record before it"},
        {"0410", M::LaterWithoutDate, L::FirstsDate, {}, 0, "the header and the first result date the whole reception"},
        {"0550", M::LaterWithoutPatient, L::Listed, {"123:000000:20240531:091000:7.5", "123:000000:20240531:091000:7.9"},
         0, "a result belongs to the patient record before it"},
        {"0550", M::LaterWithoutDate, L::FirstsDate, {}, 0, "the header and the first result date the whole reception"},
        {"0860", M::LaterWithoutPatient, L::Listed, {"456:000000:20261216:093000:7.201"}, 0,
         "a result belongs to the patient record before it"},
        {"0860", M::LaterWithoutDate, L::Listed, {}, 1,
         "a result record cut before its date field is malformed: refused with what hangs on it"},
        {"1540", M::LaterWithoutPatient, L::Listed, {"001234:000000:20261216:103000:5.8"}, 0,
         "a result belongs to the patient record before it"},
        {"1540", M::LaterWithoutDate, L::FirstsDate, {}, 0, "the header and the first result date the whole reception"},
        {"1240", M::LaterWithoutPatient, L::Listed, {"000123:000456:20240106:134512:4.7"}, 0,
         "an order belongs to the patient record before it; its sample a file of its own"},
        {"2000", M::LaterWithoutPatient, L::Listed, {"00123:000013:20240531:091500:0", "00123:000013:20240531:091500:0.70"},
         0, "an order belongs to the patient record before it; the first result's date holds for the reception"},
        {"1190", M::LaterWithoutPatient, L::Listed, {"1234:000000:20261216:103000:7.50"}, 0,
         "an order belongs to the patient record before it"},
        {"3150", M::LaterWithoutPatient, L::Listed, {"77:000000:20261216:101500:2.2"}, 0,
         "an order belongs to the patient record before it"},
        // A result record cut before the field of its date is malformed: refused with what hangs on it.
        {"2460", M::LaterWithoutDate, L::Listed, {}, 1, "a result record that lacks its field 12 is malformed"},
        {"1480", M::LaterWithoutDate, L::Listed, {}, 1, "a record with fewer fields than the ones used is malformed"},
        {"1160", M::LaterWithoutDate, L::Listed, {}, 1, "a record with fewer fields than the ones used is malformed"},
        // Chemistry analysers of one family (the other two codes take these rows): the patient
        // record does nothing, each order names patient and sample, each result carries the date
        // of its own record.
        {"1220", M::LaterWithoutDate, L::Listed, {"5678:000016:::1.20"}, 0,
         "a result record that ends before field 12 gives an empty date and time"},
        {"1220", M::LaterWithoutOrder, L::Listed, {"1234:000015:20261217:102000:1.20"}, 0,
         "only an order record sets patient and sample: a result belongs to the order before it, dated by its own record"},
        {"1220", M::LaterWithoutPatient, L::AsWellFormed, {}, 0, "the patient record plays no part"},
        // Dry-chemistry analyser: a result record without its field 12 is malformed; a result
        // without its order is the order's before it, every line dated by the last result.
        {"0700", M::LaterWithoutDate, L::Listed, {}, 1, "a result record that ends before field 12 is malformed"},
        {"0700", M::LaterWithoutOrder, L::Whole, {"123:000042:20261217:102000:98", "123:000042:20261217:102000:120"}, 0,
         "a result belongs to the order before it; the date and time are the last result's"},
        // Immunoassay analysers: the order names the patient, the last first result dates the reception.
        {"1480", M::LaterWithoutOrder, L::Whole, {"11::20261217:102030:1.5", "11::20261217:102030:2.5"}, 0,
         "a result belongs to the order before it; every line the last first result's date"},
        {"1160", M::LaterWithoutOrder, L::Whole, {"11::20261217:102030:1.5", "11::20261217:102030:2.5"}, 0,
         "a result belongs to the order before it; every line the last first result's date"},
        // A message without its patient record among others of one transmission, read as if it had
        // come alone: what the member's reading gives a result before any patient record.
        {"2000", M::PatientlessAmongPatients, L::Listed, {":000013:20240601:091500:0", ":000013:20240601:091500:0.70"}, 0,
         "read alone, its items carry the current patient ID, which only a patient record sets, and each "
         "result line takes its item's patient ID: none before any patient record"},
        {"2510", M::PatientlessAmongPatients, L::Listed, {":000013:20240106:134512:7.77"}, 0,
         "the reading context starts empty: a result before any patient record has no patient ID"},
        {"1240", M::PatientlessAmongPatients, L::Listed, {":000456:20240106:134512:4.7"}, 0,
         "the reading context starts empty: an order before any patient record has no patient ID"},
        {"2580", M::PatientlessAmongPatients, L::Listed, {":000013:20261217:131600:9.9"}, 0,
         "the running values start empty: a result before any patient record has no patient ID"},
        {"0860", M::PatientlessAmongPatients, L::Listed, {":000000:20261217:093000:7.201"}, 0,
         "the patient ID stays empty when no patient record was read"},
        {"2350", M::PatientlessAmongPatients, L::Listed, {":000000:20261217:093000:7.30"}, 0,
         "a result's patient ID is the last patient record's, empty at the start of each reception"},
        {"1190", M::PatientlessAmongPatients, L::Listed, {"43:000000:20261217:103000:7.50"}, 0,
         "without a patient ID the order's sample number becomes it"},
        {"1610", M::PatientlessAmongPatients, L::Listed, {"42:000000:20261217:102030:7"}, 0,
         "the patient ID comes from the patient record, failing that from the order record"},
        {"1960", M::PatientlessAmongPatients, L::AsWellFormed, {}, 0, "the order names the patient"},
        {"2500", M::PatientlessAmongPatients, L::Listed, {":000000:20261217:093000:7.77"}, 0,
         "the current patient ID is empty at the start of a reception"},
        {"1620", M::PatientlessAmongPatients, L::Listed, {":000000:20261216:102030:60"}, 0,
         "the current patient ID starts empty"},
        // Read alone, the later message's own first result dates it.
        {"1530", M::OwnDates, L::Listed, {"0000456:000000:20261217:120000:14.2"}, 0,
         "the first result record's completion time dates the message"},
        {"1530", M::PatientlessAmongPatients, L::Listed, {"0000456:000000:20261217:120000:14.2"}, 0,
         "the order names the patient; the message's first result record dates it"},
        {"1440", M::PatientlessAmongPatients, L::AsWellFormed, {}, 0,
         "the order names the patient; the patient record plays no part"},
        {"2320", M::PatientlessAmongPatients, L::Listed, {":000043:20240601:101500:77.7"}, 0,
         "the patient ID starts empty"},
        {"2320@9001", M::PatientlessAmongPatients, L::Listed, {":000043:20240601:101500:77.7"}, 0,
         "the command line's patient replaces the patient of a patient record only"},
        {"1220", M::PatientlessAmongPatients, L::AsWellFormed, {}, 0, "the patient record plays no part"},
        // A record the reading passes over changes nothing.
        {"1220", M::PassedOver, L::AsWellFormed, {}, 0, "a comment record does nothing"},
        {"0700", M::PassedOver, L::AsWellFormed, {}, 0, "a comment record does nothing"},
        {"1480", M::PassedOver, L::AsWellFormed, {}, 0, "a comment record is ignored"},
        {"1160", M::PassedOver, L::AsWellFormed, {}, 0, "a comment record is ignored"},
        {"2460", M::PassedOver, L::AsWellFormed, {}, 0, "a comment record is ignored"},
        {"1730", M::PassedOver, L::AsWellFormed, {}, 0, "a comment record does nothing"},
        {"2350", M::PassedOver, L::AsWellFormed, {}, 0, "a comment record is ignored"},
        {"1530", M::PassedOver, L::AsWellFormed, {}, 0, "a comment record is ignored"},
        {"2810", M::PassedOver, L::AsWellFormed, {}, 0, "a sample record whose field 3 is not N writes nothing"},
        {"2910", M::PassedOver, L::AsWellFormed, {}, 0, "an electropherogram entry is skipped whole"},
        // Immunoassay analyser whose order dates its results: a result record's own field 12
        // replaces the order's date for it and the ones after it.
        {"1730", M::LaterWithEmptyDate, L::Listed, {"124:000013:::2.50"}, 0,
         "an order with an empty requested date empties the current date; an empty field 12 leaves it"},
        {"1730", M::LaterWithoutOrder, L::Listed, {"123:000012:20261217:102030:2.50"}, 0,
         "a result takes the current patient and sample of the order before it, and its own field 12"},
        // Dry-chemistry analyser: every line under the last sequence-1 order and the last result's date.
        {"2460", M::LaterWithoutOrder, L::Whole, {"123:000042:20261217:100000:5.5", "123:000042:20261217:100000:6.5"},
         0, "a result belongs to the order before it; every line the last result's date and time"},
        // Blood analyser station: each result the patient of the P and the date of the O before it.
        {"2350", M::LaterWithoutDate, L::FirstsDate, {}, 0,
         "an order with fewer than eight fields leaves the date and time of the order before it"},
        {"2350", M::LaterWithEmptyDate, L::Listed, {"00456:000000:::7.30"}, 0,
         "an order with an empty field 8 gives an empty date and time"},
        {"2350", M::LaterWithoutOrder, L::FirstsDate, {}, 0,
         "a result takes the date and time of the last order before it"},
        {"2350", M::LaterWithoutPatient, L::Listed, {"00123:000000:20261217:093000:7.30"}, 0,
         "a result takes the patient of the last patient record before it"},
        // Blood counter: the patient record plays no part, the first result dates the reception.
        {"1530", M::LaterWithoutOrder, L::Listed, {"0000123:000000:20261216:120000:14.2"}, 0,
         "the patient record plays no part: a result belongs to the order before it"},
        {"1530", M::LaterWithoutDate, L::AsWellFormed, {}, 0,
         "only the first result record's completion time dates the reception"},
        {"1530", M::LaterWithoutPatient, L::AsWellFormed, {}, 0, "the patient record plays no part"},
        // Immunoassay system: a sample record cut before its date has fewer than 26 fields.
        {"2810", M::LaterWithoutDate, L::Listed, {}, 1, "a sample record with fewer than 26 fields is malformed"},
        // HbA1c analyser: only the first result record of the reception sets the date and time.
        {"2910", M::LaterWithoutOrder, L::Listed, {"123:000014:20261216:110300:7.0"}, 0,
         "a result belongs to the order before it; only the first result sets the date and time"},
        // Later samples whose date and time fields are there and empty: each gives what its field gives.
        {"1220", M::LaterWithEmptyDate, L::Listed, {"5678:000016::00:1.20"}, 0,
         "an empty field 12 gives an empty date, and a time of no hour and minute, then 00"},
        {"0700", M::LaterWithEmptyDate, L::Listed, {"456:000043::00:120"}, 0,
         "an empty field 12 gives an empty date, and a time of no hour and minute, then 00"},
        {"2460", M::LaterWithEmptyDate, L::Listed, {"456:000043::00:6.5"}, 0,
         "an empty field 12 gives an empty date, and a time of no hour and minute, then 00"},
        {"1480", M::LaterWithEmptyDate, L::Listed, {"22::::2.5"}, 0,
         "a first result with an empty field 12 gives no date"},
        {"1160", M::LaterWithEmptyDate, L::Listed, {"22::::2.5"}, 0,
         "a first result with an empty field 12 gives no date"},
        {"1530", M::LaterWithEmptyDate, L::AsWellFormed, {}, 0,
         "only the first result record's completion time dates the reception"},
        {"2810", M::LaterWithEmptyDate, L::Listed,
         {"789:000013::101500:22345", "789:000013::101500:6.60", "789:000013::101500:22340", "789:000013::101500:6.62"}, 0,
         "the measurement date as received, empty"},
        {"2910", M::LaterWithEmptyDate, L::Listed, {"456:000015::00:7.0"}, 0,
         "a first result with an empty field 12 gives an empty date, and a time of no hour and minute, then 00"},
        // Haematology analysers: a patient without its own order would take the order before it,
        // another sample's number: refused with what hangs on it.
        {"2580", M::AsSent, L::AsWellFormed, {}, 0, "each patient's rows under their own patient, sample and date"},
        {"2580", M::LaterWithoutOrder, L::Listed, {}, 1,
         "a patient without its own order would take another sample's number, date and time"},
        {"2580", M::LaterWithoutDate, L::Listed, {}, 1, "an order cut before its date field is malformed"},
        {"2580", M::LaterWithoutPatient, L::Listed, {"456:000013:20261217:131600:9.9"}, 0,
         "an order belongs to the patient record before it; a sample a file of its own"},
        // Spirometer: each examination under its own patient, date and time.
        {"0310", M::AsSent, L::AsWellFormed, {}, 0, "each examination's items under its own header block"},
        {"0310", M::Listed, L::Listed,
         {"0:000000:20261216:110000:3.30", "0:000000:20261216:110000:4.00", "0:000000:20261216:110000:82.5"}, 0,
         "a header block without its patient ID gives \"0\", never the examination's before it"},
        // Rapid test reader: the date and time carry from one message to the next within the reception.
        {"2410", M::AsSent, L::AsWellFormed, {}, 0, "each message under its own patient, date and time"},
        {"2410", M::Listed, L::FirstsDate, {}, 0, "a later message without date and time takes those before it"},
        // Body composition scale: the date and time hold for the lines written after them.
        {"1430", M::AsSent, L::AsWellFormed, {}, 0, "each measurement under its own ID, date and time"},
        {"1430", M::Listed, L::FirstsDate, {}, 0, "a measurement without date and time takes those before it"},
        // Urine particle analyser: each sample header its own file; one without its ID has none.
        {"1070", M::AsSent, L::AsWellFormed, {}, 0, "each sample header's items under its own patient, date and time"},
        {"1070", M::Listed, L::Listed, UrineLines("0:000000:20261217:111500:", {"食後尿", "無色", ""}, "200"), 0,
         "a header without its patient ID gives \"0\", never the sample's before it"},
        // Bone densitometer: nothing of one file passes to the next.
        {"2740", M::AsSent, L::AsWellFormed, {}, 0, "each measurement's file under its own patient and date"},
        {"2740", M::Listed, L::Listed, {"0:000000:20261217::150.5", "0:000000:20261217::1490"}, 0,
         "a file without its ID has none: no patient passes from the file before"},
        // Link-folder files, read whole once stable.
        {"1570", M::AsSent, L::AsWellFormed, {}, 0, "each measurement line under its own patient"},
        // The meter's files stay in the folder and grow; the importer remembers each line it took
        // by its first four fields (date, time, number, ID): the same line again is the same
        // measurement, taken once.
        {"1570", M::HonestTwin, L::AsWellFormed, {}, 0, "a line whose date, time, number and ID were taken is not taken again"},
        {"1570", M::LastLineUnended, L::AsWellFormed, {}, 0, "a stable file is read in place as text lines"},
        {"9000", M::AsSent, L::AsWellFormed, {}, 0, "each sample line a result file of its own"},
        {"9000", M::PassedOver, L::AsWellFormed, {}, 0, "a line that gives no item is passed over"},
        {"9000", M::LastLineUnended, L::AsWellFormed, {}, 0, "a stable file is read in place as text lines"},
        {"9030", M::AsSent, L::AsWellFormed, {}, 0, "each sample line a result file of its own"},
        {"9030", M::PassedOver, L::AsWellFormed, {}, 0, "a line that gives no item is passed over"},
        {"9030", M::LastLineUnended, L::AsWellFormed, {}, 0, "a stable file is read in place as text lines"},
        };
        for (std::size_t i = 0, n = all.size(); i < n; ++i) {
            if (all[i].code == "2580") {
                all.push_back(all[i]);
                all.back().code = "2850";
            }
            // The family's three codes read the same records the same way.
            if (all[i].code == "1220" && all[i].mutation != M::AsSent)
                for (const char* code : {"1280", "3040"}) {
                    all.push_back(all[i]);
                    all.back().code = code;
                }
        }
        for (const Family* family : Families())
            all.insert(all.end(), family->rows.begin(), family->rows.end());
        return all;
    }();
    return rows;
}

} // namespace qz::table
