// What a record of an ASTM frame may hold. Members: 2100 (its reader reads the block files) and
// 2600 (its reader reads the pieces); and an HL7 segment of 2590.
#include <gtest/gtest.h>

#include "base/foundation/Text.h"
#include "tests/capture3/link/LinkSeams.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

const Seam* SeamOf(const std::string& code)
{
    for (const Seam& s : Seams())
        if (s.code == code) return &s;
    return nullptr;
}

// Nothing went over but one error file; the log says `why`, and the reception is kept raw.
void ExpectRefusedWithItsTrace(const LinkRig& rig, const std::string& why)
{
    EXPECT_TRUE(ResultLines(rig).empty());
    std::size_t errors = 0;
    for (const auto& f : Files(rig.ctx.jyusinDataPath)) errors += ReadText(f).rfind("ERROR:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(errors, 1u);
    std::string pane;
    for (const auto& l : rig.pane) pane += l + "\n";
    EXPECT_NE(pane.find(why), std::string::npos) << pane;
    EXPECT_FALSE(Files(rig.base() / "Slog").empty());
}

} // namespace

// An ASTM record ends at CR: an LF inside a frame (counted by its checksum) ends nothing, and the
// record goes over whole, as it does without the LF (here in a field that is no identifier: the
// writer drops it).
TEST(LineFeed, AnLfInsideAFrameIsNoRecordEnd)
{
    const struct {
        const char* code;
        const char* id;      // the patient field as the table's message has it
        const char* withLf;  // the same with an LF in the field before it
    } cases[] = {{"2100", "P|1||00123", "P|1|\n|00123"}, {"2600", "P|1|||00456", "P|1||\n|00456"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const Seam* seam = SeamOf(c.code);
        ASSERT_NE(seam, nullptr);
        const auto run = [&](bool lf) {
            LinkRig rig(c.code, nullptr);
            UseProgramParser(rig);
            for (std::string a : seam->arrivals) {
                if (lf && a.find(c.id) != std::string::npos) {
                    // The frame built anew around the record with the LF, its checksum counting it.
                    const int n = a[1] - '0';
                    std::string record = a.substr(2, a.find('\r') - 2);
                    record = qz::ReplaceAll(record, c.id, c.withLf);
                    a = Frame(n, record);
                }
                rig.Feed(qz::ToCp932(a));
            }
            rig.Advance(std::max<std::int64_t>(seam->quietMs, 10));
            return ResultLines(rig);
        };
        const std::vector<std::string> whole = run(false);
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(run(true), whole);
    }
}

// A NUL inside a patient ID is refused where it enters, with its trace (the raw copy, the log line,
// an error file), never acknowledged and handed over for the main program to set aside. So is a
// line break: "00" LF "123" is no ID, and the writer dropping it would make another patient's.
TEST(LineFeed, AControlCharacterInsideAnIdIsRefusedWhereItEnters)
{
    const struct {
        const char* code;
        const char* id;
        char control;
    } cases[] = {{"2100", "P|1||00123", '\0'}, {"2600", "P|1|||00456", '\0'},
                 {"2100", "P|1||00123", '\n'}, {"2600", "P|1|||00456", '\n'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.control ? " LF" : " NUL"));
        const Seam* seam = SeamOf(c.code);
        ASSERT_NE(seam, nullptr);
        LinkRig rig(c.code, nullptr);
        UseProgramParser(rig);
        const std::string withNul = std::string(c.id).insert(std::string(c.id).size() - 2, 1, c.control);
        for (std::string a : seam->arrivals) {
            if (a.find(c.id) != std::string::npos) {
                std::string record = a.substr(2, a.find('\r') - 2);
                record.replace(record.find(c.id), std::string(c.id).size(), withNul);
                a = Frame(a[1] - '0', record);
            }
            rig.Feed(qz::ToCp932(a));
        }
        rig.Advance(std::max<std::int64_t>(seam->quietMs, 10));
        ExpectRefusedWithItsTrace(rig, "に制御文字があります");
    }
}

// HL7 segments end at CR: an LF inside PID-3 is no segment end, and the patient is refused with its
// trace, never handed over as "000" with the rest of the ID left in a stray line.
TEST(LineFeed, AnLfInsideAnHl7PatientIdRefusesThePatient)
{
    LinkRig rig("2590", nullptr);
    UseProgramParser(rig);
    rig.Feed(Framed({"MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|1|P|2.5", "PID|1||\"000\n456\"",
                     "SPM|1" + std::string(10, '|') + "P",
                     "OBX|1|NM|WBC^WBC||6.4|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959"}));
    ExpectRefusedWithItsTrace(rig, "項目4に制御文字があります");
}

// A sender that ends its segments with a lone LF is read as one that ends them with CR: the last
// segment before the frame's end (behind it a lone LF too) and a second message right behind the
// first go over, each under its own patient.
TEST(LineFeed, Hl7SegmentsEndedByALoneLfAreRead)
{
    LinkRig rig("2590", nullptr);
    UseProgramParser(rig);
    auto message = [](const std::string& control, const std::string& id) {
        return "\x0bMSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|" + control + "|P|2.5\nPID|1||" + id +
               "\nSPM|1" + std::string(10, '|') + "P\nOBX|1|NM|WBC^WBC||6.4|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959\n"
               "\x1c\r";
    };
    rig.Feed(message("1", "456") + message("2", "789"));
    std::vector<std::string> patients;
    for (const std::string& l : ResultLines(rig)) {
        const std::vector<std::string> f = qz::Split(l, ',');
        ASSERT_GE(f.size(), 14u) << l;
        patients.push_back(f[3] + ":" + f[13]);
    }
    EXPECT_EQ(patients, (std::vector<std::string>{"456:6.4", "789:6.4"}));
}
