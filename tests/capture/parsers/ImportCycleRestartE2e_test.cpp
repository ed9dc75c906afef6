// Folder imports killed between handing an input's results over and letting the input go (removed,
// moved with its index, or recorded as taken): the restarted Ostrel finishes that step and never
// hands the results over a second time. An input that would end the program never locks the slot.
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/ImportRoad.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::WaitFor;
using qz::parsers::test::Kept;

bool Exists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

// A data folder whose slot 1 polls `in` every second, reads a file after a second's quiet (the
// kills here fall after the read, so the quiet time only delays them) and hands its results over
// into `out`.
struct LinkFolder {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder(), in = data / "InData", out = data / "handover", work = data / "work";

    explicit LinkFolder(const std::string& name)
    {
        fs::create_directories(in);
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" +
                                        work.string() + "\r\n[MC1]\r\nName=" + name + "\r\nInData=" + in.string() +
                                        "\r\nInterval=1\r\nFileQuiet=1\r\n"));
    }
    std::vector<std::string> Args(const std::string& code) const { return {code, "0", "1", data.string(), "", "0", ""}; }
};

// Runs Ostrel with `args` until it stops itself by SIGKILL at `step`; false when it never got there.
bool RunUntilKilledAt(const std::vector<std::string>& args, const char* step)
{
    setenv("QZ_TEST_KILL_AT", step, 1);
    const pid_t pid = qz::test::StartOstrel(args);
    unsetenv("QZ_TEST_KILL_AT");
    if (pid == -1)
        return false;
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs Ostrel with `args` until `done` holds (false when it never does), then ends it. `done` says
// that the work folder is empty too: the program is then between two steps, not in one.
bool RunUntil(const std::vector<std::string>& args, const std::function<bool()>& done)
{
    const pid_t pid = qz::test::StartOstrel(args);
    if (pid == -1)
        return false;
    const bool ok = WaitFor(done);
    int status = 0;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return ok;
}

// The program stops itself by SIGKILL once the file is over, before the input is removed (or once
// it is removed, before its note is settled); restarted, it settles the input, nothing more reaches
// the hand-over folder, and the main program's import stores the result once: it knows a file only
// by its name, so nothing else would keep a second hand-over from being stored.
TEST(ImportRestart, KilledBetweenHandOverAndRemovalTheInputGoesOverOnce)
{
    for (const char* step : {"handed-over", "input-gone"}) {
        SCOPED_TRACE(step);
        LinkFolder f("Analyser");
        qz::WriteFileAtomic(f.in / "RT1.csv", "ACE,2026/1/5,x,09:05,a,b,c,42\r\nl2\r\nl3\r\nl4\r\nCRP,1.5,mg/dL\r\n");
        ASSERT_TRUE(RunUntilKilledAt(f.Args("1030"), step)) << "Ostrel did not reach the kill point";
        ASSERT_EQ(FilesIn(f.out).size(), 1u);
        // Killed while it held the input, under its claimed name, or once it went.
        ASSERT_EQ(Kept(f.in / "RT1.csv"), std::string(step) == "handed-over");

        EXPECT_TRUE(RunUntil(f.Args("1030"), [&] { return !Kept(f.in / "RT1.csv") && FilesIn(f.work).empty(); }));
        EXPECT_EQ(FilesIn(f.out).size(), 1u);
        EXPECT_EQ(qz::test::ImportedItems(f.data, f.out, "1030", {"T_KENSABODY.KENSADT"}),
                  std::vector<std::string>{"1.5"});
    }
}

// HandyRef-K images are placed beside the results before their group goes over: a kill in between
// leaves them in the link folder, and the next start hands the group over once, its image with it.
TEST(ImportRestart, HandyRefKImageKilledBeforeItsGroupWentOverIsTakenAtTheNextStart)
{
    LinkFolder f("HandyRef");
    const fs::path side = f.data / "side";
    qz::WriteFileAtomic(f.data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + f.out.string() + "\r\nJyusinWKPath=" +
                                    f.work.string() + "\r\nJyusinDataPath2=" + side.string() +
                                    "\r\n[MC1]\r\nName=HandyRef\r\nInData=" + f.in.string() + "\r\nInterval=1\r\nFileQuiet=1\r\n"));
    const fs::path image = f.in / "123_20240115_103015.jpg";
    qz::WriteFileAtomic(image, "jpeg");
    ASSERT_TRUE(RunUntilKilledAt(f.Args("2920"), "image-placed")) << "Ostrel did not reach the kill point";
    EXPECT_TRUE(FilesIn(f.out).empty());
    ASSERT_TRUE(Kept(image));

    EXPECT_TRUE(RunUntil(f.Args("2920"), [&] { return !Kept(image) && FilesIn(f.work).empty() && !FilesIn(f.out).empty(); }));
    const auto results = FilesIn(f.out);
    ASSERT_EQ(results.size(), 1u);
    const std::string lines = qz::FromCp932(qz::test::ReadBytes(results.front()));
    const std::string named = qz::Split(lines, ',').at(13);
    EXPECT_EQ(qz::test::ReadBytes(side / named), "jpeg") << lines;
}

// The spot-check exchange tree hands a data file over with its index: a kill after the results
// went over, or after the data file went to OK_DATA, neither hands the pair over twice nor leaves
// the index behind to be read alone.
TEST(ImportRestart, SpotCheckPairKilledAfterItsHandOverGoesOverOnceWithItsIndex)
{
    for (const char* step : {"handed-over", "input-gone"}) {
        SCOPED_TRACE(step);
        LinkFolder f("Monitor");
        const fs::path pvitl = f.in / "PVITL";
        fs::create_directories(pvitl / "DATA");
        fs::create_directories(pvitl / "INDEX");
        qz::WriteFileAtomic(pvitl / "DATA" / "s1.xml",
                            "<Data Type=\"Vitals\">\r\n<Patient ID=\"5\">\r\n<SpO2>\r\n<Value>97</Value>\r\n"
                            "</SpO2>\r\n</Patient>\r\n</Data>\r\n");
        qz::WriteFileAtomic(pvitl / "INDEX" / "s1.idx", "");

        ASSERT_TRUE(RunUntilKilledAt(f.Args("2160"), step)) << "Ostrel did not reach the kill point";
        ASSERT_EQ(FilesIn(f.out).size(), 1u);
        ASSERT_TRUE(Kept(pvitl / "INDEX" / "s1.idx"));

        // Restarted: the pair is settled, and nothing more reaches the hand-over folder.
        EXPECT_TRUE(RunUntil(f.Args("2160"), [&] {
            return Exists(pvitl / "INDEX" / "OK_INDEX" / "s1.idx") && FilesIn(f.work).empty();
        }));
        EXPECT_TRUE(Exists(pvitl / "DATA" / "OK_DATA" / "s1.xml"));
        EXPECT_FALSE(Exists(pvitl / "DATA" / "s1.xml"));
        EXPECT_FALSE(Kept(pvitl / "INDEX" / "s1.idx"));
        EXPECT_EQ(FilesIn(f.out).size(), 1u);
    }
}

// An IDEXX station file nested 100,000 levels deep once ended the program at every start, so the
// files behind it were never read: the running program sets it aside and reads the good one.
TEST(ImportRestart, ADeeplyNestedStationFileIsSetAsideAndTheFileBehindItRead)
{
    LinkFolder f("Analyser");
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<x>";
    for (int i = 0; i < 100000; ++i) deep += "</x>";
    const auto station = [](const std::string& patient, const std::string& inside) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<message message_id=\"1\">\r\n"
               "<result requisition_number=\"7\" instrument=\"ProCyte_Dx\">\r\n"
               "<run_dt>12/15/2026 12:45:10 PM</run_dt>\r\n<patient patient_id=\"" + patient + "\"/>\r\n" + inside +
               "<assay_result assay_name=\"RBC\"><result_value>5.2</result_value></assay_result>\r\n"
               "</result>\r\n</message>\r\n";
    };
    qz::WriteFileAtomic(f.in / "a.xml", station("00999", deep));
    qz::WriteFileAtomic(f.in / "z.xml", station("00123", ""));
    EXPECT_TRUE(RunUntil(f.Args("1410"), [&] {
        // The good file is claimed under a hidden name while it is read: wait until it is gone for
        // good and its result is over.
        return Exists(f.data / "Quarantine" / "1410_1" / "a.xml") && !Kept(f.in / "z.xml") && FilesIn(f.work).empty() &&
               !FilesIn(f.out).empty();
    }));
    const auto results = FilesIn(f.out);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(qz::Split(qz::FromCp932(qz::test::ReadBytes(results.front())), ',').at(3), "123");
}

// The electrolyte meter's CSV stays and grows; each line taken is recorded in QZ_OPTION1570.DAT.
// A kill after a line's results went over, before its record was added, neither hands it over
// again nor loses its record.
TEST(ImportRestart, GrowingCsvLineKilledBeforeItsRecordIsTakenOnce)
{
    LinkFolder f("Analyser");
    const std::string first = "2026/12/15,09:05,12,123,x,140,mmol/L,,4.0,mmol/L,\r\n";
    qz::WriteFileAtomic(f.in / "m.csv", first);
    const fs::path history = f.data / "QZ_OPTION1570.DAT";

    ASSERT_TRUE(RunUntilKilledAt(f.Args("1570"), "handed-over")) << "Ostrel did not reach the kill point";
    ASSERT_EQ(FilesIn(f.out).size(), 1u);
    ASSERT_EQ(qz::test::ReadBytes(history), "");

    // Restarted: the record is added, and the line is not taken again when the next one comes.
    qz::WriteFileAtomic(f.in / "m.csv", first + "2026/12/15,10:30,13,7,x,141,mmol/L,,3.9,mmol/L,\r\n");
    EXPECT_TRUE(RunUntil(f.Args("1570"),
                         [&] {
                             return FilesIn(f.out).size() >= 2 && qz::test::ReadBytes(history).size() > 40 &&
                                    FilesIn(f.work).empty();
                         }));
    EXPECT_EQ(FilesIn(f.out).size(), 2u);
    EXPECT_EQ(qz::test::ReadBytes(history), "2026/12/15,09:05,12,123,\r\n2026/12/15,10:30,13,7,\r\n");
}

// An outside-lab file of many patients has its result files written while it is still being read.
// Killed then (after the hundredth file is written), or once they are all over and before the
// input goes, the restarted program gives every patient's result once: what was written early
// never goes over without its input's note.
TEST(ImportRestart, AnInputOfManyPatientsKilledWhileItsFilesAreWrittenGoesOverOnce)
{
    constexpr int kPatients = 300;
    for (const char* step : {"result-staged:100", "handed-over"}) {
        SCOPED_TRACE(step);
        LinkFolder f("外注検査");
        // Read as soon as it is seen: the input lies whole in the folder from the start.
        qz::WriteFileAtomic(f.data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + f.out.string() + "\r\nJyusinWKPath=" +
                                        f.work.string() + "\r\n[MC1]\r\nName=外注検査\r\nInData=" + f.in.string() +
                                        "\r\nInterval=1\r\nFileQuiet=0\r\n"));
        std::string input;
        for (int n = 0; n < kPatients; ++n)
            for (const char* item : {"L01", "L02"})
                input += "2026/12/16," + std::to_string(100000 + n) + ",ｶﾅ,1," + item + ",N" + item +
                         ",,1,9,0,5.5,mg/dL,LAB\r\n";
        qz::WriteFileAtomic(f.in / "lab.csv", qz::ToCp932(input));
        ASSERT_TRUE(RunUntilKilledAt(f.Args("9012"), step)) << "Ostrel did not reach the kill point";

        EXPECT_TRUE(RunUntil(f.Args("9012"), [&] { return !Kept(f.in / "lab.csv") && FilesIn(f.work).empty(); }));
        std::map<std::string, int> patients;
        for (const fs::path& file : FilesIn(f.out)) {
            const std::vector<std::string> fields = qz::Split(qz::test::ReadBytes(file), ',');
            ++patients[fields.size() > 3 ? fields[3] : ""];
        }
        EXPECT_EQ(patients.size(), static_cast<std::size_t>(kPatients));
        for (const auto& [patient, files] : patients)
            EXPECT_EQ(files, 1) << patient;
    }
}

} // namespace
