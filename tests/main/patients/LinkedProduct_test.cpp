/*
 * Follows the linked product's init.dat from raw text to usable folders. InitDatParse picks values
 * out of the file's third line, PathMap turns Windows paths into local ones, and LinkedProductFind
 * joins both after bringing a local copy of the file up to date. The first two are tested on plain
 * strings, the last on real files in a temporary folder, where file size and time decide which
 * copy is read.
 */
#include "main/patients/linked/LinkedProduct.h"
#include "main/patients/linked/ProductFiles.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace qz::patients;

namespace {

// A third line of init.dat: `count` fields, the given ones set, joined by `seps` in turn.
std::string Line(size_t count, std::initializer_list<std::pair<size_t, std::string>> set, std::string seps = ",")
{
    std::vector<std::string> f(count);
    for (const auto& [i, v] : set) f[i] = v;
    std::string out;
    // The separator before field i is seps[i % size], and field 0 has none. With "|,,|" fields 1
    // and 2 follow a comma, fields 3 and 4 a bar.
    for (size_t i = 0; i < f.size(); ++i) out += (i ? std::string(1, seps[i % seps.size()]) : "") + f[i];
    return out;
}

} // namespace

TEST(InitDatParse, LayoutsSeparatorsAndShortLines)
{
    struct Case {
        const char* what;
        std::string line;
        InitDatValues want;
    };
    // The short layout has its folder values two places lower than the long one: 23, 24, 266 and
    // 452 against 25, 26, 268 and 454. The "no" entries sit where the other layout would look, so
    // a wrong choice shows up in the result. Length alone does not choose: the line of 30 fields,
    // with field 16 filled, is still read at 25 and 26.
    const Case cases[] = {
        {"long layout", Line(455, {{1, "off"}, {5, "SRV"}, {6, "D"}, {16, "x"}, {25, "E"}, {26, "QZFILE"},
                                   {268, "F:\\AUTO"}, {454, "G:\\ATTACH"}, {23, "no"}, {266, "no"}, {452, "no"}}),
         {"off", "SRV", "D", "E:\\QZFILE", "F:\\AUTO", "G:\\ATTACH"}},
        {"short layout", Line(453, {{1, "on"}, {6, "share"}, {23, "E"}, {24, "QZFILE"}, {266, "F:\\AUTO"},
                                    {452, "G:\\ATTACH"}, {25, "no"}, {268, "no"}}),
         {"on", "", "share", "E:\\QZFILE", "F:\\AUTO", "G:\\ATTACH"}},
        {"| and , mixed", Line(455, {{1, "off"}, {16, "x"}, {25, "E"}, {26, "QZFILE"}, {454, "G:\\A"}}, "|,,|"),
         {"off", "", "", "E:\\QZFILE", "", "G:\\A"}},
        {"blank drive: the path alone", Line(455, {{16, "x"}, {25, "  "}, {26, "\\QZFILE"}}),
         {"", "", "", "\\QZFILE", "", ""}},
        {"line ends early", Line(30, {{1, "off"}, {16, "x"}, {25, "E"}, {26, "Q"}}), {"off", "", "", "E:\\Q", "", ""}},
        {"empty line", "", {}},
    };
    for (const Case& c : cases) {
        const InitDatValues v = InitDatParse(c.line);
        EXPECT_EQ(v.netFlag, c.want.netFlag) << c.what;
        EXPECT_EQ(v.server, c.want.server) << c.what;
        EXPECT_EQ(v.share, c.want.share) << c.what;
        EXPECT_EQ(v.filePath, c.want.filePath) << c.what;
        EXPECT_EQ(v.autoPath, c.want.autoPath) << c.what;
        EXPECT_EQ(v.extraPath, c.want.extraPath) << c.what;
    }
}

TEST(PathMap, MapsWholeComponentsAndLogsAnUnmappedPathOnce)
{
    // Entries are parted by semicolons, and blanks around them do not count. "broken" has no
    // equals sign and "=/x" no prefix; neither may catch one of the paths below.
    PathMap map("E:\\=/srv/e; e:\\QZFILE\\=/mnt/qzfile ;\\\\qzserver\\share=/mnt/share;broken;=/x");
    std::vector<std::string> logged;
    auto log = [&](const std::string& m) { logged.push_back(m); };
    const std::pair<const char*, const char*> cases[] = {
        {"E:\\QZFILE\\Sub\\Dir", "/mnt/qzfile/Sub/Dir"},   // the longer prefix wins, case of the rest kept
        {"e:/qzfile", "/mnt/qzfile"},
        {"E:\\QZFILE2\\x", "/srv/e/QZFILE2/x"},            // a prefix ends at a separator
        {"E:\\", "/srv/e"},
        {"\\\\QZSERVER\\Share\\img", "/mnt/share/img"},
        {"F:\\ATTACH", ""},
        {"", ""},
    };
    for (auto [in, want] : cases) EXPECT_EQ(map.Map(in, log), want) << in;
    // The same folder as F:\ATTACH in the table, in other case and with a slash. It must count as
    // already logged, and the empty path logs nothing, so one message remains.
    map.Map("f:/attach", log);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("F:\\ATTACH"), std::string::npos);
}

// The members are initialised in the order they are declared, so dir must stay before the paths
// built from it, and base before product.
struct LocatorTest : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path base = dir.root() / "qzn";
    fs::path local = dir.dataFolder();
    fs::path product = base / "public_html" / "init.dat";
    std::vector<std::string> logged;

    void SetUp() override
    {
        fs::create_directories(base / "public_html");
        fs::create_directories(local);
    }
    void WriteProduct(const std::string& line3, fs::file_time_type t)
    {
        ASSERT_TRUE(qz::WriteFileAtomic(product, qz::ToCp932("1行目\r\n2\r\n" + line3 + "\r\n4\r\n")));
        // Writing the file gives it the current time, so the wanted time has to be set afterwards.
        fs::last_write_time(product, t);
    }
    LinkedProduct Find()
    {
        // Every call gets the same inputs, so results differ only through the files on disk.
        // Messages pile up in logged across the calls of one test.
        return LinkedProductFind({base, local, "E:\\=/srv/e", [this](const std::string& m) { logged.push_back(m); }});
    }
};

TEST_F(LocatorTest, NoInitDatIsNotFound)
{
    EXPECT_FALSE(Find().found);
    EXPECT_FALSE(LinkedProductFind({{}, local, "", {}}).found);
}

TEST_F(LocatorTest, AFileThatIsNotShiftJisNamesNoFolder)
{
    // 81 20 inside the base folder's name: no folder is made of a guess, and the log says why.
    WriteProduct(Line(455, {{16, "x"}, {25, "E"}, {26, "QZ"}, {454, "H:\\IMG"}}), fs::file_time_type::clock::now());
    std::string bytes;
    qz::ReadFileBytes(product, bytes);
    // 81 opens a two-byte character in Shift_JIS and 20 cannot be its second byte. The bytes are
    // patched in after encoding, since WriteProduct encodes from valid text.
    bytes.replace(bytes.find("QZ"), 2, "Q\x81\x20");
    ASSERT_TRUE(qz::WriteFileAtomic(product, bytes));
    const LinkedProduct p = Find();
    EXPECT_EQ(p.baseFolder, "");
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("Shift_JIS"), std::string::npos) << logged.back();
}

TEST_F(LocatorTest, CopiesTheProductFileOnlyWhenSizeOrTimeDiffer)
{
    // A time well in the past tells a copy stamped with the product's time from one that merely
    // has the time it was written.
    const auto t0 = fs::file_time_type::clock::now() - std::chrono::hours(5);
    WriteProduct(Line(455, {{16, "x"}, {25, "E"}, {26, "QZFILE"}, {454, "H:\\IMG"}}), t0);

    LinkedProduct p = Find();
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.dataFolder, base / "public_html" / "data");
    EXPECT_EQ(p.baseFolder, "/srv/e/QZFILE");
    EXPECT_EQ(p.attachFolder, "");   // not mapped: stays empty, said in the log
    EXPECT_EQ(p.autoFolder, "");     // not given: nothing to say
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(SameSizeAndTime(product, local / "init.dat"));

    // The local copy is what is read while the product's file has the same size and time.
    std::string copy;
    qz::ReadFileBytes(local / "init.dat", copy);
    // Both names have six letters, so the size stays equal, and writing the copy with t0 keeps the
    // time equal too. The changed name then proves which file was read.
    copy.replace(copy.find("QZFILE"), 6, "OTHERS");
    std::string problem;
    ASSERT_TRUE(WriteCopyStamped(local / "init.dat", copy, t0, problem)) << problem;
    EXPECT_EQ(Find().baseFolder, "/srv/e/OTHERS");

    // A newer time alone brings the product's file in again.
    fs::last_write_time(product, t0 + std::chrono::minutes(1));
    EXPECT_EQ(Find().baseFolder, "/srv/e/QZFILE");
}
