// The units the eye parsers and imports share: the 12-hour clock and M/D/Y dates, the patient rule,
// the chart side file, the bracketed-key CSV, the XML reader and setting an unreadable input aside.
#include "tests/capture/parsers/ParserHarness.h"

#include "capture/parsers/eye/BracketCsv.h"
#include "capture/parsers/eye/EyeSideFile.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/eye/TagLines.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;
using namespace qz::parsers::eye;

// Opened in binary so that the bytes come back as stored: the side file test compares a line
// ending with CR LF. A file that can't be opened reads as an empty string.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is closed on return, so the bytes are on file before
// the next tick looks for them.
void WriteAll(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

TEST(EyeText, TwelveHourTimesAndMonthDayYearDates)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Hour 12 is the special case: 12:10:00 AM gives 001000 and 12:10:00 PM stays 121000, while 1
    // PM becomes 13. A time gives the empty string when its marker is missing, doubled or in
    // front, when its hour is 13 with PM or no number, or when minutes and seconds are missing.
    const Case times[] = {
        {"1:05:07 PM", "130507"},  {"9:05:07 AM", "090507"}, {"12:10:00 PM", "121000"}, {"12:10:00 AM", "001000"},
        {"11:59:59 PM", "235959"}, {"PM 07:30", ""},   {"13:05:07", ""},          {"x:05:07 PM", ""},
        {"13:05:07 PM", ""},       {"9 AM", ""},             {"", ""},                  {"1:05:07 AM PM", ""},
    };
    for (const Case& c : times)
        EXPECT_EQ(Time12(c.in), c.out) << c.in;
    // The flag says PM: "12" without it wraps to "00", "07" with it becomes 19.
    EXPECT_EQ(Hour24("12", false), "00");
    EXPECT_EQ(Hour24("12", true), "12");
    EXPECT_EQ(Hour24("07", true), "19");
    EXPECT_EQ(Hour24("ab", true), "");

    // The year is padded to four digits and no century is added, so " 1/2/24 " gives 00240102 once
    // its blanks are dropped. A date without a year gives the empty string.
    const Case dates[] = {{"3/5/2024", "20240305"}, {"12/31/2023", "20231231"}, {" 1/2/24 ", "00240102"},
                          {"3/5", ""},              {"", ""}};
    for (const Case& c : dates)
        EXPECT_EQ(DateMdy(c.in), c.out) << c.in;
}

TEST(EyeText, PatientFromTheInputThenTheCommandLine)
{
    Harness h{"2690"};
    ParseInput input;
    ParseRun run(h.ctx, input);
    // Pairs of the ID in the input and the ID expected: leading zeros go from a number, an ID with
    // letters stays as it is, and an empty one becomes "0".
    const std::string ids[][2] = {{"000123", "123"}, {"AB-12", "AB-12"}, {"", "0"}};
    for (const auto& id : ids) {
        EyePatient(run, &id[0]);
        EXPECT_EQ(run.line.KanjyaId, id[1]) << id[0];
    }
    EyePatient(run, nullptr);
    EXPECT_EQ(run.line.KanjyaId, "0");

    // With this setting the operator's patient wins even over an ID found in the input: "000123"
    // is passed in and P77 comes out.
    run.Ctx().settings.idEntry = "2";
    run.Ctx().patientId = "P77";
    EyePatient(run, &ids[0][0]);
    EXPECT_EQ(run.line.KanjyaId, "P77");
    EyePatient(run, nullptr); // no ID in the input: the operator's patient all the same
    EXPECT_EQ(run.line.KanjyaId, "P77");
}

TEST(EyeSideFile, KeratometryOnlyLineHasEveryFieldInPlace)
{
    // Indexes here count from 0. Each eye's keratometry takes 11 fields: RH and three values, RV
    // and three, RR and two. So RH stands at 1, LH at 12 and the refraction label R at 23.
    EyeChart chart;
    chart.date = "2013_04_05";
    chart.right.kerato = {"7.80", "43.25", "180", "7.70", "43.75", "90", "-0.50", "180"};
    // The numbered groups are filled from this list, not from the kerato values above; this one
    // reading is what puts 7.80 behind RH0.
    chart.right.keratoReadings.push_back(chart.right.kerato);
    chart.left.kerato.r1Radius = "7.90";
    const std::vector<std::string> f = qz::Split(EyeSideLine(chart), ',');
    ASSERT_EQ(f.size(), 355u);
    EXPECT_EQ(f[0], "2013/04/05");
    EXPECT_EQ(f[1], "RH");
    EXPECT_EQ(f[2], "7.80");
    EXPECT_EQ(f[5], "RV");
    EXPECT_EQ(f[9], "RR");
    EXPECT_EQ(f[10], "-0.50"); // cylinder power, field 11
    EXPECT_EQ(f[11], "180");
    EXPECT_EQ(f[12], "LH");
    EXPECT_EQ(f[13], "7.90");
    EXPECT_EQ(f[23], "R");
    EXPECT_EQ(f[27], "L");
    EXPECT_EQ(f[31], "RV");
    EXPECT_EQ(f[38], "LV");
    EXPECT_EQ(f[47], "RH0");
    EXPECT_EQ(f[48], "7.80");
    EXPECT_EQ(f[51], "RV0");
    EXPECT_EQ(f[55], "RR0");
    // Labels are written for readings that don't exist too, which keeps later fields in place. Ten
    // groups of 11 fields run from 47, so RH9 is at 47 + 99 = 146 and LH0 at 157; the refraction
    // groups take 4 fields each, from R0 at 267 to L0 at 307.
    EXPECT_EQ(f[58], "RH1");
    EXPECT_EQ(f[146], "RH9");
    EXPECT_EQ(f[157], "LH0");
    EXPECT_EQ(f[267], "R0");
    EXPECT_EQ(f[303], "R9");
    EXPECT_EQ(f[307], "L0");
    EXPECT_EQ(f[347], "ref.SE_R");
    EXPECT_EQ(f[351], "PD");
    EXPECT_EQ(f[353], "VD");
    EXPECT_EQ(f[354], ""); // ends ",VD,"
    // No refraction was set, so the values between the labels stay blank; the message gives the
    // field number counted from 1.
    for (int i : {24, 25, 26, 28, 29, 30, 32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 43, 44, 45, 46, 268, 269, 270})
        EXPECT_EQ(f[i], "") << "field " << i + 1;
}

TEST(EyeSideFile, RefractionCopiesReadingNumbersAndExtraGroups)
{
    EyeChart chart;
    chart.date = "2019-05-10";
    chart.right.ref = {"-1.25", "-0.50", "180"};
    chart.left.ref = {"+0.75", "-1.00", "5"};
    chart.vd = "12";
    // Each sphere is its own index, so a group's value tells which reading it holds. Twelve
    // readings against ten groups leave two out.
    for (int i = 0; i < 12; ++i)
        chart.right.refReadings.push_back({std::to_string(i), "", ""});
    EXPECT_EQ(ReadingsLeftOut(chart), 2);
    std::vector<std::string> f = qz::Split(EyeSideLine(chart), ',');
    ASSERT_EQ(f.size(), 355u);
    // The right eye's first two refraction values appear again four fields after the RV label, and
    // the left eye's likewise after LV.
    EXPECT_EQ(f[35], f[24]);
    EXPECT_EQ(f[36], f[25]);
    EXPECT_EQ(f[42], f[28]);
    EXPECT_EQ(f[43], f[29]);
    EXPECT_EQ(f.back(), "12");

    chart.firstNumber = 1;
    chart.moreGroups = true;
    EXPECT_EQ(ReadingsLeftOut(chart), 0);
    f = qz::Split(EyeSideLine(chart), ',');
    // Two more right-eye groups of 4 fields make 355 + 8 = 363. The left eye, without readings,
    // keeps its ten groups.
    ASSERT_EQ(f.size(), 363u);
    EXPECT_EQ(f[47], "RH1");
    EXPECT_EQ(f[267], "R1");
    EXPECT_EQ(f[267 + 11 * 4], "R12");
    // Numbering now starts at 1, so group R12 holds the reading with index 11.
    EXPECT_EQ(f[267 + 11 * 4 + 1], "11");
    EXPECT_EQ(f[267 + 12 * 4], "L1");
}

TEST(EyeSideFile, WrittenWholeInTheSideFolderUnderItsOwnName)
{
    Harness h{"2210"};
    ParseInput input;
    ParseRun run(h.ctx, input);
    EyeChart chart;
    chart.date = "2024.01.15";
    chart.right.ref.sphere = "-1.25";
    const std::optional<fs::path> a = WriteEyeSideFile(run, chart);
    const std::optional<fs::path> b = WriteEyeSideFile(run, chart, "T");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->parent_path(), fs::path(h.ctx.jyusinDataPath2));
    EXPECT_EQ(a->filename().string().substr(0, 7), "2210-1-");
    EXPECT_EQ(b->filename().string().substr(0, 7), "2210-T-");
    EXPECT_EQ(ReadAll(*a), EyeSideLine(chart) + "\r\n");

    // The folder is emptied before a second run is made, so the failure is read from that run's
    // own report.
    h.ctx.jyusinDataPath2.clear();
    ParseRun unset(h.ctx, input);
    EXPECT_FALSE(WriteEyeSideFile(unset, chart));
    EXPECT_TRUE(unset.Report().failed);
}

TEST(BracketCsv, FirstKeyOfTheTableTakesTheLine)
{
    static constexpr std::string_view keys[] = {"[PT_ID]", "[POWER_R]", "[PD_R]", "[PD]"};
    const std::string text = "[PT_ID],000123\r\n"
                             "[POWER_R],-1.25,-0.50,180\r"
                             "[PD],64\n"
                             "\r\n"
                             "[pd],1\r\n"
                             "[OTHER],x\r\n"
                             "[PD_R],31,\r\n"
                             "[POWER_R]";
    // CR LF, a lone CR and a lone LF each end a line. Of the eight lines, the blank one, "[OTHER]"
    // and the lower-case "[pd]" are dropped, which leaves five; key is the index in the table, and
    // the lines keep the order of the text.
    const std::vector<BracketLine> lines = ReadBracketCsv(text, keys);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].key, 0u);
    EXPECT_EQ(lines[1].key, 1u);
    // The key itself is element 0, so the third value is element 3.
    EXPECT_EQ(lines[1].Element(3), "180");
    EXPECT_FALSE(lines[1].Has(4));
    EXPECT_EQ(lines[2].key, 3u);
    EXPECT_EQ(lines[3].key, 2u); // "[PD_R]" is tested before "[PD]"
    // The trailing comma counts as one more, empty element.
    EXPECT_EQ(lines[3].elements.size(), 3u);
    EXPECT_EQ(lines[4].elements.size(), 1u);
    // Asking past the last element gives an empty string.
    EXPECT_EQ(lines[4].Element(1), "");
}

TEST(BracketCsv, HeaderDateAndTime)
{
    Harness h{"2690"};
    ParseInput input;
    ParseRun run(h.ctx, input);
    const auto line = [](std::string v) { return BracketLine{0, {"[X]", std::move(v)}}; };
    TomeyDate(run, line("12/31/2023"));
    EXPECT_EQ(run.line.KensaYmd, "20231231");
    TomeyDate(run, line(" "));
    EXPECT_EQ(run.line.KensaYmd, "20261216"); // today
    TomeyTime(run, line("1:05:07 PM"));
    EXPECT_EQ(run.line.KensaHm, "130507");
    TomeyTime(run, line(""));
    EXPECT_EQ(run.line.KensaHm, "102030"); // now
    // Only a blank time falls back to the clock; one that can't be read empties the field,
    // replacing the 102030 set just before.
    TomeyTime(run, line("13:05:07"));
    EXPECT_EQ(run.line.KensaHm, "");
}

// Reads each ready file by tag search for "<a>" .. "</a>"; a file whose closing tag is not on the
// line of its opening one is set aside.
void XmlImporter(ParseRun& run)
{
    ImportCycle cycle(run, "*.xml", ImportCycle::Walk::FolderOnly);
    for (const fs::path& file : cycle.Ready()) {
        const std::optional<std::string> bytes = cycle.Read(file);
        if (!bytes)
            continue;
        try {
            // The element's value is dropped because only the exception matters here. Parsing
            // comes before the result file is opened, so a broken input leaves no result behind.
            ForEachTagLine(DecodeTagText(*bytes), [](const TagLine& line) { (void)line.Element("a"); });
        } catch (const NotTheFormat& e) {
            cycle.Quarantine(file, e.what());
            continue;
        }
        run.Defaults();
        run.OpenResultFile();
        run.line.KensaName = file.filename().string();
        run.WriteItem();
        // The input goes last, after its item has been written.
        cycle.HandOverAndRemove(file);
    }
}

TEST(EyeQuarantine, UnreadableInputIsSetAsideAndTheOthersGoOn)
{
    Harness h{"2210"};
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    fs::create_directories(in);
    h.ctx.settings.inData = in.string();
    WriteAll(in / "A.XML", "<a>broken");
    // This holds no "<a>" to search for, so it passes without a closing tag and is the one file
    // handed over.
    WriteAll(in / "B.xml", "<a/>");
    h.Tick(XmlImporter);
    const ParseReport r = h.Tick(XmlImporter);
    EXPECT_EQ(r.handedOver.size(), 1u);
    EXPECT_TRUE(fs::is_empty(in));
    const fs::path aside = fs::path(h.ctx.baseFolder) / "Quarantine" / "2210_1" / "A.XML";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(ReadAll(aside), "<a>broken");
    bool logged = false;
    for (const std::string& line : h.pane)
        logged = logged || line.find("A.XML") != std::string::npos;
    EXPECT_TRUE(logged);

    // The same name comes in again while the first copy is still set aside; the second is stored
    // as A_1.XML beside it.
    WriteAll(in / "A.XML", "<a>broken again");
    h.Tick(XmlImporter);
    h.Tick(XmlImporter);
    EXPECT_TRUE(fs::exists(aside.parent_path() / "A_1.XML"));
}

} // namespace
} // namespace qz::parsers::test
