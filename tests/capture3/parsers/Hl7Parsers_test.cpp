#include "capture3/parsers/Capture3Parsers.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace qz::capture3;
using qz::parsers::test::Harness;

std::string Framed(const std::vector<std::string>& segments, const std::string& end = "\r")
{
    std::string t = "\x0b";
    for (const std::string& s : segments) t += s + end;
    return t + "\x1c\r";
}

const std::vector<std::string> kMek9100 = {
    "MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|1|P|2.5",
    "PID|1||\"000456\"",
    "SPM|1" + std::string(10, '|') + "P",
    "OBX|1|NM|WBC^WBC||6.4|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959",
    "OBX|2|NM|rbc||4.50|10*6/uL|-2-5|*^Check||||F|||||||20270101000000",
    "OBX|3|NM|HGB||13.2|g/dL|12-16|H",
    "OBX|4|NM|@XYZ||0.0|%||L^*",
    "OBX|5|ED|Image||^PNG^x",
    "OBX|6|NM|PLT||",
};

TEST(MEK9100_HL7Edit, NumericObxRowsIn20Fields)
{
    for (const std::string& end : {std::string("\r"), std::string("\r\n")}) {
        Harness h("2590");
        h.ctx.entryKey = "K";
        h.Run(MEK9100_HL7Edit, {Framed(kMek9100, end)});
        EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                                 "20261216,105959,K,456,2590,Analyser,000000,2590010,WBC,H,3.5,9.0,,6.4,10*3/uL,HVM,,,,",
                                 "20261216,105959,K,456,2590,Analyser,000000,2590020,rbc,,-2,5,,4.50,10*6/uL,HVM,,,Check,",
                                 "20261216,105959,K,456,2590,Analyser,000000,2590030,HGB,,12,16,,13.2,g/dL,HVM,,,,",
                                 "20261216,105959,K,456,2590,Analyser,000000,@XYZ,@XYZ,L,,,,0.0,%,HVM,,,,"}))
            << "line end " << end.size();
    }
}

TEST(MEK9100_HL7Edit, ControlSpecimenNoResultsAndNoPatient)
{
    Harness h("2590");
    auto r = h.Run(MEK9100_HL7Edit, {Framed({"MSH|^~\\&", "SPM|1" + std::string(10, '|') + "Q", "OBX|1|NM|WBC||6.4"})});
    EXPECT_TRUE(r.handedOver.empty());
    ASSERT_FALSE(h.pane.empty());
    EXPECT_EQ(h.pane.back().rfind("コントロールのため出力なし -- 2590--0:", 0), 0u) << h.pane.back();
    r = h.Run(MEK9100_HL7Edit, {Framed({"MSH|^~\\&", "OBX|1|ST|Note||x"})});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.pane.back().rfind("出力データなし -- ", 0), 0u);
    // No PID and no OBX-19: an empty patient ID, also with a command-line patient in mode "2";
    // today's date, no time.
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P1";
    h.Run(MEK9100_HL7Edit, {Framed({"MSH|^~\\&", "OBX|1|NM|WBC||6.4"})});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"20261216,,,,2590,Analyser,000000,2590010,WBC,,,,,6.4,,HVM,,,,"});
    // With a PID the command line's patient replaces the analyser's.
    h.Run(MEK9100_HL7Edit, {Framed({"MSH|^~\\&", "PID|1||9", "OBX|1|NM|WBC||6.4"})});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"20261216,,,P1,2590,Analyser,000000,2590010,WBC,,,,,6.4,,HVM,,,,"});
}

// A message of two patients: each row keeps the PID before it, and each patient's rows go over in
// a result file of their own, since the main program files a result file under its first line's
// patient.
TEST(MEK9100_HL7Edit, EachPatientOfAMessageInAFileOfItsOwn)
{
    Harness h("2590");
    h.Run(MEK9100_HL7Edit, {Framed({"MSH|^~\\&", "PID|1||111", "OBX|1|NM|WBC||6.4", "OBX|2|NM|RBC||4.5",
                                    "PID|2||222", "OBX|1|NM|WBC||7.1" + std::string(14, '|') + "20261216105959"})});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (std::vector<std::string>{"20261216,105959,,111,2590,Analyser,000000,2590010,WBC,,,,,6.4,,HVM,,,,",
                                                  "20261216,105959,,111,2590,Analyser,000000,2590020,RBC,,,,,4.5,,HVM,,,,"}));
    EXPECT_EQ(files[1], std::vector<std::string>{"20261216,105959,,222,2590,Analyser,000000,2590010,WBC,,,,,7.1,,HVM,,,,"});
}

} // namespace

// A segment cut before a field it must have is refused with what hangs on it, never read as empty:
// a PID with its patient's results, an SPM with its specimen's, an OBX alone.
TEST(MEK9100_HL7Edit, CutSegmentsAreRefusedWithWhatHangsOnThem)
{
    Harness h("2590");
    h.Run(MEK9100_HL7Edit, {Framed({"MSH|^~\\&", "PID|1", "OBX|1|NM|WBC||6.4", "PID|2||222", "SPM|1|x",
                                    "OBX|1|NM|RBC||4.5", "PID|3||333", "OBX|1|NM", "OBX|2|NM|HGB||13.2"})});
    std::vector<std::string> results, errors;
    for (const auto& file : h.Files())
        for (const std::string& line : file)
            (line.rfind("ERROR:", 0) == 0 ? errors : results).push_back(line);
    EXPECT_EQ(results, std::vector<std::string>{"20261216,,,333,2590,Analyser,000000,2590030,HGB,,,,,13.2,,HVM,,,,"});
    EXPECT_EQ(errors.size(), 3u);
    for (const std::string& e : errors) EXPECT_EQ(e, "ERROR:受信データ異常。,2590,Analyser") << e;
}
