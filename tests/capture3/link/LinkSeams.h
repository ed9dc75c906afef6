#pragma once
// Every code's messages as its instrument sends them, with the program's parser of each code: the
// table the link-and-parser tests share.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/registry/ParserTable.h"
#include "capture3/afinion/AfinionEdit.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "tests/capture3/link/LinkRig.h"
#include "tests/capture/serialkit/AstmFrames.h"

namespace qz::capture3::test {

inline const std::string ENQ = "\x05", EOT = "\x04";

// The arrivals are turned into the instrument's CP932 bytes when sent: the checksum is theirs.
inline std::string Frame(int n, const std::string& record)
{
    return qz::FromCp932(qz::serial::test::AstmFrame(n, qz::ToCp932(record)));
}

// The program's parser of a code (as the shell looks it up).
inline qz::parsers::ParserRoutine ProgramParser(const std::string& code4)
{
    if (code4 == "2100") return &AfinionEdit;
    const NetParser* p = FindNetParser(code4);
    return p ? p->routine : nullptr;
}

struct Seam {
    std::string code;
    std::vector<std::string> arrivals;
    std::vector<std::string> wanted;  // texts each expected among the handed-over lines
    std::int64_t quietMs = 0;         // time to let pass after the last arrival
};

inline std::string Framed(const std::vector<std::string>& segments)
{
    std::string t = "\x0b";
    for (const std::string& s : segments) t += s + "\r";
    return t + "\x1c\r";
}

inline std::string Svc()
{
    auto obs = [](const std::string& name, const std::string& value) {
        return "<OBS>\r\n<OBS.observation_id V=\"x\"><TRANSLTN V=\"" + name +
               "\" SN=\"HemoCue\"/></OBS.observation_id>\r\n<OBS.value V=\"" + value + "\" U=\"10*9/L\"/>\r\n</OBS>\r\n";
    };
    return "<SVC>\r\n<SVC.role_cd V=\"OBS\"/>\r\n<SVC.observation_dttm V=\"2026-12-16T10:20:30+09:00\"/>\r\n"
           "<SVC.sequence_nbr V=\"42\"/>\r\n<PT>\r\n<PT.patient_id V=\"000123\"/>\r\n" +
           obs("Leukocytes", "6.4") + obs("Neutrophils", "3.21") + "</PT>\r\n</SVC>\r\n";
}

inline const std::vector<Seam>& Seams()
{
    static const std::vector<Seam> seams{
        {"2100",
         {ENQ, Frame(1, "H|\\^&|||Afinion"), Frame(2, "P|1||00123"), Frame(3, "R|1|^^^HbA1c|5.6|%||HH||||||20240501101500"),
          Frame(4, "L|1|N"), EOT},
         {",123,2100,NET-1,000000,2100070,HbA1c,H,,,,5.6,%,"}},
        {"2450",
         {ENQ, Frame(1, "H|\\^&|||H630|||||||P|LIS2-A2|20261216"), Frame(2, "P|1||00-12-3"),
          Frame(3, "R|1|^^^WBC|6.4|10&S&3/uL|3.5-9.0|H||||||20261216101010"), Frame(4, "L|1|N"), EOT},
         {"20261216,101010,,123,2450,NET-1,000000,2450010,WBC,H,3.5,9.0,,6.4,10^3/uL,"}},
        {"2321",
         {Frame(1, "H|\\^&|||AQT90"), Frame(2, "P|1||00123"), Frame(3, "O|1||^S-0042||||20261216093000"),
          Frame(4, "R|1|^^^crp|12.5?|mg/L||H"), Frame(5, "L|1|N"), EOT},
         {"20261216,093000,,123,2321,NET-1,S-0042,2320030,crp,H,,,,12.5,mg/L,"}},
        {"2600",
         {ENQ, Frame(1, "H|\\^&|||MEK-9100|||||||P|1"), Frame(2, "P|1|||00456"),
          Frame(3, "O|1||12|^^^WBC" + std::string(18, '|') + "20261216131500"),
          Frame(4, "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*"), Frame(5, "C|1|I|^^要再検|G"), Frame(6, "L|1|N"), EOT},
         {"20261216,131500,,456,2600,NET-1,000012,2600010,WBC,H,3.5,9.0,,6.4,10*3/uL,", ",2600340,コメント1,,,,,要再検,"}},
        {"1091",
         {ENQ, Frame(1, "H|\\^&|||AE-4020"), Frame(2, "O|1|00-123"),
          Frame(3, "R|1|^^^PRO|2+^100|^mg/dL||*|||||20261216141523"), Frame(4, "R|2|^^^PH|6.5|pH||"),
          Frame(5, "L|1|N"), EOT},
         {"20261216,141500,,123,1091,NET-1,000000,1090020,PRO,,,,,100,mg/dL,", ",1090050,PH,,,,,6.5,"}},
        {"1762",
         {ENQ, Frame(1, "H|\\^&|||LC-767|||||||P|E1394-97|20261216101500"), Frame(2, "O|1|000123^S77"),
          Frame(3, "R|1|^^^wbc|6.4|10^3/uL||H||N"), Frame(4, "L|1|N"), EOT},
         {"20261216,101500,,123,1762,NET-1,000000,1760010,wbc,H,,,,6.4,10^3/uL,"}},
        // Records as lines: STX and frame number in front, CR LF behind, no ETX and no checksum.
        {"1762",
         {ENQ, "\x02" "1H|\\^&|||LC-767|||||||P|E1394-97|20261216101500\r\n\x02" "2O|1|000123^S77\r\n",
          "\x02" "3R|1|^^^wbc|6.4|10^3/uL||H||N\r\n\x02" "4L|1|N\r\n"},
         {"20261216,101500,,123,1762,NET-1,000000,1760010,wbc,H,,,,6.4,10^3/uL,"}},
        {"0521",
         {ENQ, Frame(1, "H|\\^&|||LC-660|||||||P|E1394-97|20261216101500"), Frame(2, "O|1|000123^S77"),
          Frame(3, "R|1|^^^wbc|6.4|10^3/uL||H||N"), Frame(4, "L|1|N"), EOT},
         {"20261216,101500,,123,0521,NET-1,000000,0520010,wbc,H,,,,6.4,10^3/uL,"}},
        {"2490",
         {"\x02" "1H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000\r\n",
          "\x02" "2P|1||| 12-34 \r\n\x02" "3O|1||^^0012^B||||||||N\r\n",
          "\x02" "4R|1|^^^^RBC^1|10|/uL||N\r\n\x02" "5L|1|N\r\n"},
         {",2490010,RBC,,,,,10,/uL,", ",2490015,RBC(HPF),,,,,1.8,/HPF,"}},
        {"1101",
         {"p RESULT\rq 26/12/16 09h30m05n\r", "u 00123\rs 12\rK  1.25 H\r"},
         {"20261216,093005,,123,1101,NET-1,000012,1100010,CRP,H,,,,1.25,mg/dL,"},
         3000},
        {"2360",
         {Framed({"MSH|^~\\&|BiOLiS|||||OUL^R22|1|P|2.5", "PID|1||00123^^^^MR", "SAC" + std::string(10, '|') + "|27^4",
                  "OBX|1|NM|3^ALT(GPT)|1|25^|単位^||H" + std::string(6, '|') + "20261216081500"})},
         {"20261216,081500,,123,2360,NET-1,000000,2360030,ALT(GPT),H,,,,25,単位,"}},
        {"2590",
         {Framed({"MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|1|P|2.5", "PID|1||\"000456\"",
                  "SPM|1" + std::string(10, '|') + "P",
                  "OBX|1|NM|WBC^WBC||6.4|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959"})},
         {"20261216,105959,,456,2590,NET-1,000000,2590010,WBC,H,3.5,9.0,,6.4,10*3/uL,"}},
        // Without the VT in front, segments ended by CR LF.
        {"2590",
         {"MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|1|P|2.5\r\nPID|1||\"000456\"\r\n",
          "OBX|1|NM|WBC^WBC||6.4|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959\r\n\x1c\r"},
         {"20261216,105959,,456,2590,NET-1,000000,2590010,WBC,H,3.5,9.0,,6.4,10*3/uL,"}},
        {"2970",
         {"\x0bMSH|^~\\&|AG2||||20261216103000||ORU^R01\r\n", "OBR|1|000_123\r\nOBX|1|ST|1^Flu A||+\r\n\x1c\r\n"},
         {"20261216,103000,,123,2970,NET-1,000000,2970010,FLUA,,,,,陽性(増感前),"},
         3000},
        {"3110",
         {"MSH|^~\\&|AG2||||20261216103000||ORU^R01\r", "OBR|1|000_123\r", "OBX|1|ST|1^Flu A||+\r"},
         {"20261216,103000,,123,3110,NET-1,000000,3110010,FLUA,,,,,陽性(増感前),"},
         3000},
        {"2550",
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HEL.R01>\r\n<HDR/>\r\n</HEL.R01>\r\n",
          "<DST.R01>\r\n<DST/>\r\n</DST.R01>\r\n", "<OBS.R01>\r\n" + Svc() + "</OBS.R01>\r\n",
          "<EOT.R01>\r\n</EOT.R01>\r\n"},
         {"20261216,102030,,123,2550,NET-1,000042,2550010,WBC,,,,,6.4,10*9/L,"}},
        {"3140",
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SpotMessage>\r\n<Data Type=\"SendVitals\">\r\n"
          "<Patient ID=\"00123\">Yamada</Patient>\r\n<NIBP>\n<Value Type=\"0\">\n<SYS Unit=\"mmHg\">128</SYS>\n"
          "<MeasureTime>2026/12/16 10:20:30</MeasureTime>\n</Value>\n</NIBP>\n</Data>\r\n</SpotMessage>\r\n"},
         {"20261216,102030,,123,3140,NET-1,000000,3140010,最高血圧,,,,,128,mmHg,"}},
        // Header (SOH, block list from character 28), text blocks (STX, "TX390", record code), EOT.
        {"3130",
         {ENQ, "\x01HD3900000" + std::string(13, '-') + "PREV" + "01010201" + "    \x03" "c",
          "\x02TX3900101MACHINE\t\tSP-390\r\nIDNO.\t\t00123\r\nDATE\t\t2026-12-16\r\nTIME\t\t10:20:30\r\n"
          "GENDER\t\t1\r\nHEIGHT\tcm\t170\r\n\x03" "k",
          "\x02TX3900201VC\tL\t4.00\t3.80\t95\t\t\t0\r\nFEV1\tL\t3.50\t3.0\t85\t3.1\t88\t0\r\n\x03" "k", EOT},
         {"20261216,102030,,123,3130,NET-1,000000,1150010,VC,,,,,3.80,L,", ",1150090,FEV1.0,,,,,3.0,L,"},
         200},
    };
    return seams;
}

// The files in the link folder of the context (r0.xml, r1.xml, ...), taken by two ticks of the
// code's folder importer: the first sees them, the second reads them.
inline void ImportLinkFolder(LinkRig& rig, const std::vector<std::string>& files)
{
    const std::filesystem::path in = rig.base() / "InData";
    std::filesystem::create_directories(in);
    rig.ctx.settings.inData = in.string();
    for (std::size_t n = 0; n < files.size(); ++n)
        ASSERT_TRUE(qz::WriteFileAtomic(in / ("r" + std::to_string(n) + ".xml"), files[n]));
    const qz::parsers::ParserEntry* entry = qz::parsers::FindParser(rig.ctx.Code4());
    ASSERT_NE(entry, nullptr);
    qz::parsers::ImportMemory memory;
    for (int tick = 0; tick < 2; ++tick) {
        qz::parsers::ParseInput input;
        input.importMemory = &memory;
        qz::parsers::RunParser(entry->run, rig.ctx, input);
    }
}

// The code's link with the program's parser, and the item table the 2360 parser reads.
inline void UseProgramParser(LinkRig& rig)
{
    rig.link = MakeLink(LinkEnv{rig.ctx, &ProgramParser});
    if (rig.ctx.Code4() == "2360") {
        EXPECT_TRUE(qz::WriteFileAtomic(rig.base() / "QZ_KENSAKOMOKU.DAT", qz::ToCp932("2360,3,ALT(GPT),2360030\r\n")));
    }
}

// The result lines handed over (error lines left out), sorted.
inline std::vector<std::string> ResultLines(const LinkRig& rig)
{
    std::vector<std::string> lines;
    for (const auto& f : Files(rig.ctx.jyusinDataPath)) {
        const std::string text = ReadText(f);
        for (std::size_t from = 0; from < text.size();) {
            std::size_t end = text.find("\r\n", from);
            if (end == std::string::npos) end = text.size();
            // Side-file paths name the run's own temporary folder.
            const std::string line = qz::ReplaceAll(text.substr(from, end - from), rig.base().string(), "");
            if (!line.empty() && line.rfind("ERROR:", 0) != 0) lines.push_back(line);
            from = end + 2;
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The same message for another patient: every patient ID of the table changed, the E1381 checksums
// made to fit again.
inline std::string OtherPatient(std::string text)
{
    static const std::pair<std::string, std::string> kIds[] = {
        {"12-34", "98-76"}, {"12-3", "98-7"}, {"123", "987"}, {"456", "654"}};
    for (const auto& [from, to] : kIds)
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    for (std::size_t stx = text.find('\x02'); stx != std::string::npos; stx = text.find('\x02', stx + 1)) {
        const std::size_t end = text.find_first_of("\x02\x03\x17", stx + 1);
        if (end == std::string::npos || text[end] == '\x02' || end + 2 >= text.size()) continue;
        if (!std::isxdigit(static_cast<unsigned char>(text[end + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[end + 2])))
            continue;
        unsigned sum = 0;
        for (std::size_t i = stx + 1; i <= end; ++i) sum += static_cast<unsigned char>(text[i]);
        char cs[3];
        std::snprintf(cs, sizeof cs, "%02X", sum & 0xFFu);
        text.replace(end + 1, 2, cs);
    }
    return text;
}

} // namespace qz::capture3::test
