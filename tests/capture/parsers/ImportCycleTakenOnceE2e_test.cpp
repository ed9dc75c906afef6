// The built Ostrel polling a real link folder: a report created empty and filled later goes over
// whole, an image still being written goes over whole, an image two inputs list is said, and two
// slots reading one folder hand each file over once. The instrument's later writes are made once
// Ostrel has shown (by another input it took) that it polled past the moment in question.
#include "tests/capture/parsers/OstrelRun.h"
#include "base/foundation/Files.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include <fstream>
#include <chrono>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;
using qz::test::WaitFor;

// A data folder whose slots poll one link folder every second, their results handed over into
// `out` and their attachments kept in `side`.
struct Road {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder(), in = data / "InData", out = data / "handover", work = data / "work",
             side = data / "side";
    std::vector<pid_t> running;

    // `quiet`: the slots' FileQuiet, seconds a file stands still before it is read (none: their default;
    // one where the quiet time is not what the test shows, so it only delays the test).
    // `linkFolder`: the folder the slots poll, when another than this data folder's own.
    explicit Road(const std::string& name, int slots = 1, std::optional<int> quiet = std::nullopt,
                  const fs::path& linkFolder = {})
    {
        if (!linkFolder.empty())
            in = linkFolder;
        fs::create_directories(in);
        fs::create_directories(data);
        std::string ini = "[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" + work.string() +
                          "\r\nJyusinDataPath2=" + side.string() + "\r\n";
        for (int slot = 1; slot <= slots; ++slot)
            ini += "[MC" + std::to_string(slot) + "]\r\nName=" + name + "\r\nInData=" + in.string() +
                   "\r\nInterval=1\r\nOutPtn=0\r\n" +
                   (quiet ? "FileQuiet=" + std::to_string(*quiet) + "\r\n" : std::string());
        qz::WriteFileAtomic(data / "QZ_Varnet.ini", qz::ToCp932(ini));
    }
    ~Road()
    {
        for (pid_t pid : running) {
            kill(pid, SIGTERM);
            if (!qz::test::WaitForEnd(pid))
                ADD_FAILURE() << "Ostrel did not end on SIGTERM";
        }
    }
    void Start(const std::string& code, int slot = 1)
    {
        const pid_t pid = qz::test::StartOstrel({code, "0", std::to_string(slot), data.string(), "", "0", ""});
        ASSERT_NE(pid, -1);
        running.push_back(pid);
    }
    // The result lines handed over so far, every file's.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const fs::path& file : FilesIn(out))
            for (const std::string& l : qz::Split(qz::FromCp932(ReadBytes(file)), '\n'))
                if (!qz::Trim(l).empty())
                    lines.push_back(qz::Trim(l));
        return lines;
    }
    // Whether a line handed over names `text` in one of its fields.
    bool Over(const std::string& text) const
    {
        for (const std::string& l : Lines())
            for (const std::string& f : qz::Split(l, ','))
                if (f == text)
                    return true;
        return false;
    }
    std::string Log(const std::string& code) const { return qz::FromCp932(ReadBytes(data / ("OstrelAPP" + code + ".log"))); }
    // The side files' bytes.
    std::multiset<std::string> Attachments() const
    {
        std::multiset<std::string> all;
        for (const fs::path& file : FilesIn(side))
            all.insert(ReadBytes(file));
        return all;
    }
};

void Append(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

// MostGraph PDFs: one created empty, filled once Ostrel took two others after it (two polls later).
TEST(TakenOnceRoad, APdfCreatedEmptyAndFilledLaterGoesOverWhole)
{
    // A second's quiet: the two others go over within the empty file's while.
    Road road("MostGraph", 1, 1);
    const fs::path late = road.in / "0000000401.pdf";
    { std::ofstream created(late, std::ios::binary); }
    qz::WriteFileAtomic(road.in / "0000000402.pdf", "%PDF-402\n%%EOF\n");
    road.Start("2800");
    ASSERT_TRUE(WaitFor([&] { return road.Over("402"); })) << road.Log("2800");
    qz::WriteFileAtomic(road.in / "0000000403.pdf", "%PDF-403\n%%EOF\n");
    ASSERT_TRUE(WaitFor([&] { return road.Over("403"); })) << road.Log("2800");
    EXPECT_FALSE(road.Over("401")) << "an empty report went over";
    Append(late, "%PDF-401 whole\n%%EOF\n");
    ASSERT_TRUE(WaitFor([&] { return road.Over("401") && !fs::exists(late); })) << road.Log("2800");
    EXPECT_EQ(road.Attachments(), (std::multiset<std::string>{"%PDF-401 whole\n%%EOF\n", "%PDF-402\n%%EOF\n", "%PDF-403\n%%EOF\n"}));
    EXPECT_FALSE(fs::exists(road.data / "Quarantine"));
}

// A copy of 20 MB that stalls for 3 s half-way, as over a slow share: the PDF (2800, the input
// itself) and the image (3020, named by its input) go over whole, byte for byte, once.
TEST(TakenOnceRoad, ALargeCopyThatPausesHalfWayGoesOverWhole)
{
    constexpr std::size_t kSize = 20 * 1024 * 1024;
    std::string filler(kSize, '\0');
    for (std::size_t n = 0; n < filler.size(); ++n)
        filler[n] = static_cast<char>('a' + n % 23);
    const std::string pdf = "%PDF-1.4\n" + filler + "\n%%EOF\n";
    const std::string jpeg = "\xFF\xD8\xFF\xE0" + filler + "\xFF\xD9";
    struct Row {
        const char* name;
        const char* code;
        std::string file, bytes, id;
        std::pair<std::string, std::string> input; // written whole first, none when the file is the input
    } rows[] = {
        {"MostGraph", "2800", "0000000777.pdf", pdf, "777", {}},
        {"Beside", "3020", "a.jpg", jpeg, "778", {"a.txt", qz::ToCp932("778\r\n20240115\r\nx\r\nx\r\nT\r\n")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        Road road(row.name);
        road.Start(row.code);
        if (!row.input.first.empty())
            qz::WriteFileAtomic(road.in / row.input.first, row.input.second);
        // A writer on another machine holds no descriptor here: the file is closed while the share
        // stalls (the copy's pace, not a wait for Ostrel), and the copy then goes on.
        std::ofstream(road.in / row.file, std::ios::binary)
            .write(row.bytes.data(), static_cast<std::streamsize>(row.bytes.size() / 2));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::ofstream(road.in / row.file, std::ios::binary | std::ios::app)
            .write(row.bytes.data() + row.bytes.size() / 2,
                   static_cast<std::streamsize>(row.bytes.size() - row.bytes.size() / 2));
        ASSERT_TRUE(WaitFor([&] { return road.Over(row.id) && FilesIn(road.in).empty(); })) << road.Log(row.code);
        const std::multiset<std::string> copies = road.Attachments();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(*copies.begin() == row.bytes) << "size " << copies.begin()->size();
        EXPECT_FALSE(fs::exists(road.data / "Quarantine"));
    }
}

// A TL-7000 CSV whose image is still being written, a byte every 100 ms for about three polls: it
// goes over only with the whole image.
TEST(TakenOnceRoad, AStillGrowingAttachmentGoesOverWhole)
{
    Road road("TL-7000");
    const fs::path image = road.in / "k.jpg";
    qz::WriteFileAtomic(image, "J");
    qz::WriteFileAtomic(road.in / "a.csv", qz::ToCp932("[PT_ID],9\r\n[FILE],k.jpg,1,R\r\n"));
    road.Start("2690");
    const std::string rest = "PEG-OF-9-" + std::string(21, 'x');
    for (char c : rest) {
        Append(image, std::string(1, c));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the instrument's pace, not a wait for Ostrel
    }
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(road.in / "a.csv") && !fs::exists(image); })) << road.Log("2690");
    EXPECT_EQ(road.Attachments(), (std::multiset<std::string>{"J" + rest}));
}

// Two TL-7000 CSVs list one image: the first takes it, and the log says so for both.
TEST(TakenOnceRoad, AnImageTwoInputsListIsSaid)
{
    Road road("TL-7000", 1, 1);
    qz::WriteFileAtomic(road.in / "h308.jpg", "IMAGE-OF-308");
    qz::WriteFileAtomic(road.in / "g307.csv", qz::ToCp932("[PT_ID],307\r\n[FILE],h308.jpg,1,R\r\n"));
    qz::WriteFileAtomic(road.in / "h308.csv", qz::ToCp932("[PT_ID],308\r\n[FILE],h308.jpg,1,R\r\n"));
    road.Start("2690");
    ASSERT_TRUE(WaitFor([&] { return FilesIn(road.in).empty() && road.Over("308"); })) << road.Log("2690");
    const std::string log = road.Log("2690");
    EXPECT_NE(log.find("添付ファイルは他の入力にも記載されています: h308.jpg (h308.csv)"), std::string::npos) << log;
    EXPECT_NE(log.find("添付ファイルがないため添付なしで取り込みます: h308.jpg"), std::string::npos) << log;
    EXPECT_EQ(road.Attachments().size(), 1u);
}

// Two slots of one code on one link folder, the files dropped whole in bursts: each goes over once.
TEST(TakenOnceRoad, TwoSlotsOnOneFolderHandEachFileOverOnce)
{
    Road road("Lab", 2, 1);
    road.Start("9012", 1);
    road.Start("9012", 2);
    constexpr int kFiles = 40;
    for (int n = 0; n < kFiles; ++n) {
        const std::string id = std::to_string(5000 + n);
        qz::WriteFileAtomic(road.in / ("r" + id + ".csv"),
                            qz::ToCp932("20240305," + id + ",ｶﾅ,1,K1,AST,,1,9,0,30,mg/dL,\r\n"));
        if (n % 8 == 7) // a burst, then the next once this one is taken
            ASSERT_TRUE(WaitFor([&] { return FilesIn(road.in).empty(); })) << road.Log("9012");
    }
    ASSERT_TRUE(WaitFor([&] { return FilesIn(road.in).empty() && FilesIn(road.work).empty(); })) << road.Log("9012");
    std::multiset<std::string> patients;
    for (const std::string& l : road.Lines())
        patients.insert(qz::Split(l, ',').at(3));
    EXPECT_EQ(patients.size(), static_cast<std::size_t>(kFiles));
    for (int n = 0; n < kFiles; ++n)
        EXPECT_EQ(patients.count(std::to_string(5000 + n)), 1u) << 5000 + n;
}

// Whether `marker` lies in a file below `folder`: kept where it can be seen, not lost.
bool KeptBelow(const fs::path& folder, const std::string& marker)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && ReadBytes(it->path()).find(marker) != std::string::npos)
            return true;
    return false;
}

// A copy over a share that stalls at a line end longer than the slot's quiet time is read at the
// stall; its writer, on another machine, then writes the rest into the file it kept open, or
// reopens the name and appends. The rest is written as soon as Ostrel has read the first part,
// within the quiet time (two seconds here) that it holds the part after its read. Nothing is lost
// and nothing goes over under patient "0": the line members' every sample goes over once, the
// others' parts are set aside, or go over whole once read again.
TEST(TakenOnceRoad, ACopyStalledPastTheQuietTimeLosesNothing)
{
    const std::string cp932Kana = qz::ToCp932("ｶﾅ");
    struct Row {
        const char* code;
        const char* name;
        std::string first, rest;
        std::vector<std::string> over; // values that go over once
        // Bytes kept where they can be seen (set aside, left, or a side file), or the value that
        // shows they went over (the whole, read again once it stayed as it is).
        std::vector<std::pair<std::string, std::string>> kept;
        std::vector<std::pair<std::string, std::string>> with;
    };
    const Row rows[] = {
        {"9012", "a.csv", "20240305,51," + cp932Kana + ",1,K1,AST,,1,9,0,15,mg/dL,\r\n",
         "20240305,52," + cp932Kana + ",1,K1,AST,,1,9,0,16,mg/dL,\r\n", {"15", "16"}, {}, {}},
        {"1630", "a.csv", "20240305,31,x,y,K1,N,,,,z,5\r\n", "20240305,32,x,y,K1,N,,,,z,6\r\n", {"5", "6"}, {}, {}},
        {"9000", "a.csv", "h\r\n20240305,1,x,11,,,,,,,,,TP,7.0\r\n", "20240305,307,x,12,,,,,,,,,TP,7.1\r\n",
         {"7.0", "7.1"}, {}, {}},
        {"2675", "a.csv", "[PT_ID],7", "\r\n[FILE],i.jpg,1,Image\r\n", {},
         {{"[PT_ID],7", "7"}, {"[FILE],i.jpg", "7"}, {"JPEG-7", "7"}}, {{"i.jpg", "JPEG-7"}}},
        {"1020", "a.xml", "<ID>1003</ID>\r\n", "<Height>150</Height>\r\n<ImageFileName>r.pdf</ImageFileName>\r\n", {},
         {{"<ID>1003</ID>", "1003"}, {"<Height>150</Height>", "150"}, {"%PDF-1003", "1003"}},
         {{"r.pdf", "%PDF-1003\n%%EOF\n"}}},
    };
    for (const bool keptOpen : {true, false})
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.code) + (keptOpen ? " handle kept" : " reopened"));
            Road road("Share", 1, 2);
            for (const auto& [file, bytes] : row.with)
                qz::WriteFileAtomic(road.in / file, bytes);
            const fs::path input = road.in / row.name;
            qz::WriteFileAtomic(input, row.first);
            const std::uint64_t inode = fs::exists(input) ? qz::FileMarkOf(input)->inode : 0;
            road.Start(row.code);
            // The stall ends once Ostrel has read the first part: its name is gone, and its first
            // value went over (a part that gives nothing goes aside at once).
            ASSERT_TRUE(WaitFor([&] { return !fs::exists(input) && (row.over.empty() || road.Over(row.over.front())); }))
                << road.Log(row.code);
            if (keptOpen) {
                // The writer's handle follows its file wherever a reader moved it; a file removed
                // takes the bytes with it.
                std::error_code ec;
                for (auto it = fs::recursive_directory_iterator(road.data, ec); !ec && it != fs::recursive_directory_iterator();
                     it.increment(ec)) {
                    const std::optional<qz::FileMark> mark = qz::FileMarkOf(it->path());
                    if (!mark || mark->inode != inode)
                        continue;
                    std::ofstream out(it->path(), std::ios::binary | std::ios::app);
                    out << row.rest;
                    break;
                }
            } else
                Append(input, row.rest);
            const auto settled = [&] {
                for (const fs::path& f : FilesIn(road.in)) {
                    const std::string name = f.filename().string();
                    if (name == row.name || name.front() == '.' || name.find("claimed") != std::string::npos)
                        return false; // an input, or one held or on its way out
                }
                for (const std::string& v : row.over)
                    if (!road.Over(v))
                        return false;
                for (const auto& [bytes, value] : row.kept)
                    if (!KeptBelow(road.data, bytes) && !road.Over(value))
                        return false;
                return FilesIn(road.work).empty();
            };
            ASSERT_TRUE(WaitFor(settled)) << road.Log(row.code);
            std::map<std::string, int> count;
            for (const std::string& l : road.Lines()) {
                const std::vector<std::string> f = qz::Split(l, ',');
                ASSERT_GT(f.size(), 13u) << l;
                EXPECT_NE(f[3], "0") << "under a default patient: " << l;
                ++count[f[13]];
            }
            for (const std::string& v : row.over)
                EXPECT_EQ(count[v], 1) << v;
        }
}

// Two installations (two data folders) of one host name, code and slot on one share whose locks
// fail: each names its claims by its own installation, so neither puts back the other's live claim
// as a killed run's of its own, and each input goes over once, every line of it.
TEST(TakenOnceRoad, TwoInstallationsOfOneHostNameOnAShareWhoseLockFailsTakeEachInputOnce)
{
    Road first("Lab", 1, 1);
    Road second("Lab", 1, 1, first.in);
    setenv("QZ_TEST_FILE_LOCK", "ENOLCK", 1);
    // Each program in its own installation: its data folder below its own XDG_DATA_HOME.
    for (Road* road : {&first, &second}) {
        setenv("XDG_DATA_HOME", road->dir.root().c_str(), 1);
        road->Start("9012");
    }
    unsetenv("QZ_TEST_FILE_LOCK");
    constexpr int kInputs = 3, kLines = 2000;
    for (int n = 0; n < kInputs; ++n) {
        std::string text;
        for (int line = 0; line < kLines; ++line)
            text += "20240305," + std::to_string(100000 + n * kLines + line) + ",ｶﾅ,1,K1,AST,,1,9,0,30,mg/dL,\r\n";
        qz::WriteFileAtomic(first.in / ("r" + std::to_string(n) + ".csv"), qz::ToCp932(text));
    }
    const auto settled = [&] {
        return FilesIn(first.in).empty() && FilesIn(first.work).empty() && FilesIn(second.work).empty();
    };
    ASSERT_TRUE(WaitFor(settled)) << first.Log("9012") << second.Log("9012");
    std::multiset<std::string> patients;
    for (const Road* road : {&first, &second})
        for (const std::string& l : road->Lines())
            patients.insert(qz::Split(l, ',').at(3));
    EXPECT_EQ(patients.size(), static_cast<std::size_t>(kInputs * kLines));
    std::size_t twice = 0;
    for (int id = 100000; id < 100000 + kInputs * kLines; ++id)
        twice += patients.count(std::to_string(id)) != 1;
    EXPECT_EQ(twice, 0u);
    // The lock that cannot be had is said by the one that took an input first, at least.
    EXPECT_NE((first.Log("9012") + second.Log("9012")).find("ファイルをロックできないため名前を変えて取り込みます"),
              std::string::npos);
}

// An installation killed for good while it held an input under its claimed name: the other
// installation reading the share's folder says once that a claim waits on another reader, takes
// the claim back once its lock has stayed free for a minute, says so, and hands the input over
// once.
TEST(TakenOnceRoad, AClaimOfAKilledInstallationIsTakenBackAndSaid)
{
    Road gone("Lab", 1, 1);
    Road other("Lab", 1, 1, gone.in);
    qz::WriteFileAtomic(gone.in / "r1.csv", qz::ToCp932("20240305,7001,ｶﾅ,1,K1,AST,,1,9,0,30,mg/dL,\r\n"
                                                       "20240305,7002,ｶﾅ,1,K1,AST,,1,9,0,30,mg/dL,\r\n"));
    setenv("XDG_DATA_HOME", gone.dir.root().c_str(), 1);
    setenv("QZ_TEST_KILL_AT", "input-claimed", 1);
    const pid_t killed = qz::test::StartOstrel({"9012", "0", "1", gone.data.string(), "", "0", ""});
    unsetenv("QZ_TEST_KILL_AT");
    ASSERT_NE(killed, -1);
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(killed, &status, WNOHANG) == killed; }));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed at its claim";
    ASSERT_FALSE(fs::exists(gone.in / "r1.csv")) << "held under its claimed name";

    setenv("XDG_DATA_HOME", other.dir.root().c_str(), 1);
    other.Start("9012");
    ASSERT_TRUE(WaitFor([&] { return other.Lines().size() == 2 && FilesIn(gone.in).empty(); },
                        std::chrono::seconds(150)))
        << other.Log("9012");
    EXPECT_TRUE(other.Over("7001"));
    EXPECT_TRUE(other.Over("7002"));
    EXPECT_TRUE(gone.Lines().empty());
    const std::string log = other.Log("9012");
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("が取込中のファイルがあるため、その取込を待ちます"), 1u) << log;
    EXPECT_EQ(count("取込中のまま残されたファイルを戻して取り込みます"), 1u) << log;
}

} // namespace
