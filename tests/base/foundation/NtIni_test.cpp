#include "base/foundation/NtIni.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qz {
namespace {

std::string Read(const std::filesystem::path& p)
{
    std::string b;
    ReadFileBytes(p, b);
    return b;
}

// A hand-edited file: comments, blank lines, blanks around "=", mixed case, quotes, CP932 text.
const std::string kHandEdited = ToCp932(
    "; 設定ファイル\r\n"
    "[User]\r\n"
    "AppPath = /data/QZ_Varnet \r\n"
    "Empty=\r\n"
    "Quoted=\"  a b \"\r\n"
    "Single='x'\r\n"
    "Name=検査　太郎\r\n"
    "\r\n"
    "; slots\r\n"
    "[MC1]\r\n"
    "Mcd=2360\r\n"
    "mcd=9999\r\n"
    "[user]\r\n"
    "Later=1\r\n");

// The hand-edited file as the data folder's settings file; its path, or empty when it could not
// be written.
std::filesystem::path HandEdited(const test::TempDataDir& dir)
{
    std::filesystem::create_directories(dir.dataFolder());
    const auto path = dir.dataFolder() / NtIni::kFileName;
    return WriteFileAtomic(path, kHandEdited) ? path : std::filesystem::path();
}

} // namespace

TEST(NtIni, ReadsWithProfileSemantics)
{
    test::TempDataDir dir;
    ASSERT_FALSE(HandEdited(dir).empty());
    NtIni ini(dir.dataFolder());
    struct Case { const char* section; const char* key; const char* def; std::string expected; };
    const Case cases[] = {
        {"User", "AppPath", "d", "/data/QZ_Varnet"},
        {"USER", "apppath", "d", "/data/QZ_Varnet"},   // names match without regard to case
        {"User", "Empty", "1", ""},                    // empty value is not the default
        {"User", "Missing", "1", "1"},
        {"User", "Quoted", "", "a b "},                // quotes removed, then the blanks in front
        {"User", "Single", "", "x"},
        {"User", "Name", "", "検査　太郎"},
        {"MC1", "MCD", "", "2360"},                    // first occurrence wins
        {"User", "Later", "0", "1"},                   // a repeated section is still searched
        {"Nope", "Mcd", " dflt ", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.GetValue(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(Read(dir.dataFolder() / "QZ_Varnet.ini"), kHandEdited);  // reads change nothing

    NtIni none(dir.root() / "nowhere");
    EXPECT_EQ(none.GetValue("User", "AppPath", "def"), "def");
}

// Values are read whole: the 255-byte cut of the profile functions cut long folder paths without a
// word, and the main program's loader already reads them whole.
TEST(NtIni, LongValuesAreReadWhole)
{
    test::TempDataDir dir;
    NtIni ini(dir.root());
    const std::string ascii = "/" + std::string(300, 'a');
    ASSERT_TRUE(ini.WriteValue("S", "A", ascii));
    EXPECT_EQ(ini.GetValue("S", "A", ""), ascii);
    const std::string mixed = std::string(254, 'b') + "漢字";  // a double-byte character across byte 255
    ASSERT_TRUE(ini.WriteValue("S", "B", mixed));
    EXPECT_EQ(ini.GetValue("S", "B", ""), mixed);
    EXPECT_EQ(ini.GetValue("S", "C", ascii), ascii);  // a default likewise
    auto all = ini.ReadAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].value, ascii);
    EXPECT_EQ(all[1].value, mixed);
}

TEST(NtIni, WritesKeepLayoutAndPlaceNewKeys)
{
    test::TempDataDir dir;
    const auto path = HandEdited(dir);
    ASSERT_FALSE(path.empty());
    NtIni ini(dir.dataFolder());

    // Rewriting a value it already holds leaves the file byte for byte.
    ASSERT_TRUE(ini.WriteValue("user", "Empty", ""));
    ASSERT_TRUE(ini.WriteValue("MC1", "Mcd", "2360"));
    EXPECT_EQ(Read(path), kHandEdited);

    ASSERT_TRUE(ini.WriteValue("User", "Empty", " 8 "));
    ASSERT_TRUE(ini.WriteValue("User", "New", "新規"));
    ASSERT_TRUE(ini.WriteValue("MC1", "Port", ""));
    ASSERT_TRUE(ini.WriteValue("BarCode", "BarOut", "1"));
    EXPECT_EQ(Read(path), ToCp932(
        "; 設定ファイル\r\n"
        "[User]\r\n"
        "AppPath = /data/QZ_Varnet \r\n"
        "Empty=8\r\n"
        "Quoted=\"  a b \"\r\n"
        "Single='x'\r\n"
        "Name=検査　太郎\r\n"
        "New=新規\r\n"
        "\r\n"
        "; slots\r\n"
        "[MC1]\r\n"
        "Mcd=2360\r\n"
        "mcd=9999\r\n"
        "Port=\r\n"
        "[user]\r\n"
        "Later=1\r\n"
        "[BarCode]\r\n"
        "BarOut=1\r\n"));
    EXPECT_EQ(ini.GetValue("MC1", "Port", "1"), "");

    auto all = ini.ReadAll();
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all[0].key, "AppPath");
    EXPECT_EQ(all[2].value, "a b ");  // as GetValue reads it
    EXPECT_EQ(all[3].value, "x");
    EXPECT_EQ(all.back().section, "BarCode");
}

TEST(NtIni, HugeLinesAndMarkerBytesInsideCharacters)
{
    test::TempDataDir dir;
    std::filesystem::create_directories(dir.dataFolder());
    auto path = dir.dataFolder() / "QZ_Varnet.ini";
    // "ゾ" and "ゼ" end in the bytes of "]" and "["; a line of 1 MB holds no key, another is a value.
    const std::string huge(1 << 20, 'z');
    const std::string file = ToCp932("[機器ゾ]\r\nName=ゼ]\r\n") + huge + "\r\n[User]\r\nBig=" + huge +
                             "\r\nMCCnt=3\r\n";
    ASSERT_TRUE(WriteFileAtomic(path, file));
    NtIni ini(dir.dataFolder());
    EXPECT_EQ(ini.GetValue("機器ゾ", "Name", "-"), "ゼ]");
    EXPECT_EQ(ini.GetValue("User", "MCCnt", "-"), "3");
    EXPECT_EQ(ini.GetValue("User", "Big", "-"), huge);
    ASSERT_TRUE(ini.WriteValue("User", "MCCnt", "4"));
    std::string expected = file;
    expected.replace(expected.size() - 3, 1, "4");
    EXPECT_EQ(Read(path), expected);
    auto all = ini.ReadAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].section, "機器ゾ");
}

TEST(NtIni, ManyWritesInOnePassEqualTheWritesOneAfterAnother)
{
    using Changes = std::vector<NtIni::Entry>;
    const Changes changes = {
        {"User", "appPATH", "/new"},       // an existing key, other case
        {"User", "New1", "a"},             // new key of the first [User] block
        {"USER", "new1", "b"},             // the same new key again
        {"User", "Later", "2"},            // found in the second block of [user]
        {"MC1", "Mcd", "2360"},            // unchanged
        {"MC2", "Mcd", "0490"},            // a new section
        {"mc2", "Name", "検査"},           // into the section just made
        {"MC1", "Port", "/dev/ttyUSB0"},   // new key of a section that is not the last
        {"User", "AppPath", "/newer"},     // the first change again
        {"User", "Empty", ""},             // unchanged empty value
    };
    const std::string files[] = {kHandEdited, "", "[User]\nA=1", "[MC1]\nMcd=2360", "; only a comment"};
    for (const std::string& file : files) {
        std::string oneByOne = file;
        for (const auto& c : changes) oneByOne = ini::Update(oneByOne, c.section, c.key, c.value);
        EXPECT_EQ(ini::UpdateMany(file, changes), oneByOne) << file;
        for (size_t n = 0; n <= changes.size(); ++n) {
            std::string partial = file;
            const Changes first(changes.begin(), changes.begin() + static_cast<long>(n));
            for (const auto& c : first) partial = ini::Update(partial, c.section, c.key, c.value);
            EXPECT_EQ(ini::UpdateMany(file, first), partial) << file << " / " << n;
        }
    }
    EXPECT_EQ(ini::UpdateMany(kHandEdited, {{"MC1", "Mcd", "2360"}}), kHandEdited);
}

TEST(NtIni, CreatesFileAndHandlesMissingLineEnd)
{
    test::TempDataDir dir;
    auto path = dir.root() / "QZ_Varnet.ini";
    NtIni ini(dir.root());
    ASSERT_TRUE(ini.WriteValue("User", "A", "1"));
    EXPECT_EQ(Read(path), "[User]\r\nA=1\r\n");

    ASSERT_TRUE(WriteFileAtomic(path, "[User]\nA=1"));  // Unix endings, no final newline
    ASSERT_TRUE(ini.WriteValue("User", "B", "2"));
    ASSERT_TRUE(ini.WriteValue("X", "C", "3"));
    EXPECT_EQ(Read(path), "[User]\nA=1\nB=2\n[X]\nC=3\n");

    NtIni missingFolder(dir.root() / "no" / "such");
    EXPECT_FALSE(missingFolder.WriteValue("User", "A", "1"));
}

// Text pasted into a settings box can bring line ends along; what follows them never becomes keys
// or sections of the file.
TEST(NtIni, AValueEndsAtItsFirstLineEnd)
{
    test::TempDataDir dir;
    const auto path = HandEdited(dir);
    ASSERT_FALSE(path.empty());
    NtIni ini(dir.dataFolder());
    struct Case { const char* key; std::string written; const char* read; };
    const Case cases[] = {
        {"AppPath", "/pasted/path\r\n", "/pasted/path"},
        {"New", " a \n[MC1]\nMcd=9999", "a"},
        {"Other", "\rLater=2", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ini.WriteValue("User", c.key, c.written));
        EXPECT_EQ(ini.GetValue("User", c.key, "-"), c.read) << c.key;
    }
    EXPECT_EQ(ini.GetValue("MC1", "Mcd", ""), "2360");
    EXPECT_EQ(ini.GetValue("User", "Later", ""), "1");
    EXPECT_EQ(ini::UpdateMany("[S]\r\n", {{"S", "K", "v\r\n[T]"}}), "[S]\r\nK=v\r\n");
    EXPECT_EQ(ini.ReadAll().size(), 9u);  // the seven keys of the file and the two new ones
}

// A folder or name holding a character that CP932 cannot hold is read back as written, also by a
// program started later, while the file stays CP932 and a site's own file reads as before.
TEST(NtIni, CharactersCp932LacksReadBackAsWritten)
{
    test::TempDataDir dir;
    const auto path = dir.root() / "QZ_Varnet.ini";
    const std::string site = "[User]\r\nName=&#x41;&amp;\xE2\x91\xA0\r\n";   // a literal "&#x41;", "①"
    ASSERT_TRUE(WriteFileAtomic(path, ToCp932(site)));
    const std::string values[] = {
        "/home/kensa/データ😀",   // outside the BMP
        "/srv/𠮷田医院",           // a kanji outside JIS X 0208
        "〜～①髙",                 // wave dash, full-width tilde, NEC and IBM rows
        "&#x1F600;",              // typed literally
        "a&#x26;b&#xZZ;&",        // the form of "&" typed literally, and what is no such form
    };
    {
        NtIni ini(dir.root());
        for (size_t i = 0; i < std::size(values); ++i)
            ASSERT_TRUE(ini.WriteValue("User", "V" + std::to_string(i), values[i]));
    }
    NtIni later = NtIni::ForFile(path);
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(later.GetValue("User", "V" + std::to_string(i), ""), values[i]) << i;
    EXPECT_EQ(later.GetValue("User", "Name", ""), "&#x41;&amp;①");

    const std::string bytes = Read(path);
    EXPECT_TRUE(FromCp932Strict(bytes).has_value());
    EXPECT_EQ(bytes.find('?'), std::string::npos);
    EXPECT_NE(bytes.find("V0=/home/kensa/" + ToCp932("データ") + "&#x1F600;\r\n"), std::string::npos);
    // Writing the same value again leaves the file as it is.
    ASSERT_TRUE(later.WriteValue("User", "V0", values[0]));
    EXPECT_EQ(Read(path), bytes);
}

// A write that cannot be made (full disk, read-only folder) says so and leaves the file byte for
// byte, with no half-written copy beside it.
TEST(NtIni, AFailedWriteLeavesTheFileAsItWas)
{
    test::TempDataDir dir;
    const auto path = HandEdited(dir);
    ASSERT_FALSE(path.empty());
    NtIni ini(dir.dataFolder());
    {
        test::FailingWrites failing(dir.dataFolder());
        EXPECT_FALSE(ini.WriteValue("User", "AppPath", "/elsewhere"));
        EXPECT_FALSE(ini.WriteValues({{"User", "Empty", "1"}, {"New", "Key", "v"}}));
    }
    EXPECT_EQ(Read(path), kHandEdited);
    EXPECT_EQ(ini.GetValue("User", "AppPath", ""), "/data/QZ_Varnet");
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.dataFolder())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(NtIni, ModifyRewritesOnlyChangedFiles)
{
    test::TempDataDir dir;
    NtIni ini(dir.root());
    auto path = dir.root() / "QZ_Varnet.ini";
    ASSERT_TRUE(ini.Modify([](std::string& bytes) {
        EXPECT_TRUE(bytes.empty());  // a missing file is handed over empty
        bytes = ini::Update(bytes, "User", "A", "1");
        bytes = ini::Update(bytes, "User", "B", "2");
    }));
    EXPECT_EQ(Read(path), "[User]\r\nA=1\r\nB=2\r\n");
    auto before = std::filesystem::last_write_time(path);
    struct stat st1 {};
    ASSERT_EQ(::stat(path.c_str(), &st1), 0);
    ASSERT_TRUE(ini.Modify([](std::string&) {}));
    struct stat st2 {};
    ASSERT_EQ(::stat(path.c_str(), &st2), 0);
    EXPECT_EQ(st1.st_ino, st2.st_ino);  // not replaced
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    ASSERT_TRUE(ini.WriteValues({{"User", "A", " 3 "}, {"X", "C", "4"}}));
    EXPECT_EQ(Read(path), "[User]\r\nA=3\r\nB=2\r\n[X]\r\nC=4\r\n");
    EXPECT_FALSE(NtIni(dir.root() / "missing").Modify([](std::string& b) { b = "x"; }));
}

TEST(NtIni, FollowsTheDataFolderAtEveryCall)
{
    test::TempDataDir dir;
    std::filesystem::path folder = dir.root() / "a";
    std::filesystem::create_directories(dir.root() / "a");
    std::filesystem::create_directories(dir.root() / "b");
    NtIni ini([&] { return folder; });
    ASSERT_TRUE(ini.WriteValue("User", "K", "a"));
    folder = dir.root() / "b";
    EXPECT_EQ(ini.GetValue("User", "K", "none"), "none");
}

// Two processes add keys to one file at once while this one keeps reading: no key is lost and
// a reader never sees a half-written file.
TEST(NtIni, ConcurrentWritersLoseNoKey)
{
    test::TempDataDir dir;
    NtIni ini(dir.root());
    ASSERT_TRUE(ini.WriteValue("Shared", "Fixed", "here"));
    constexpr int kKeys = 60;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            bool ok = true;
            for (int i = 0; i < kKeys; ++i)
                ok = ini.WriteValue(c == 0 ? "Shared" : "Other" + std::to_string(i % 3),
                                    "P" + std::to_string(c) + "K" + std::to_string(i), std::to_string(i)) && ok;
            _exit(ok ? 0 : 1);
        }
    }
    int torn = 0;
    for (int i = 0; i < 200; ++i)
        if (ini.GetValue("Shared", "Fixed", "") != "here") ++torn;
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(torn, 0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(ini.GetValue(c == 0 ? "Shared" : "Other" + std::to_string(i % 3),
                                   "P" + std::to_string(c) + "K" + std::to_string(i), "lost"),
                      std::to_string(i));
}

// The keys are kept between look-ups; every change another process makes is still seen at the
// next look-up: a replacement, a rewrite in place of the same size, a removal and a new file.
TEST(NtIni, AWriteByAnotherProcessIsSeenAtTheNextLookUp)
{
    test::TempDataDir dir;
    const std::filesystem::path file = dir.root() / NtIni::kFileName;
    NtIni ini(dir.root());
    NtIni copy = ini;  // copies share what was read
    auto inChild = [](const std::function<void()>& change) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            change();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    auto inPlace = [&](const std::string& text) {
        FILE* f = std::fopen(file.c_str(), "r+");
        if (!f) _exit(1);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };

    EXPECT_EQ(ini.GetValue("User", "Key", "none"), "none");
    inChild([&] { NtIni(dir.root()).WriteValue("User", "Key", "one"); });
    EXPECT_EQ(ini.GetValue("User", "Key", "none"), "one");
    EXPECT_EQ(copy.GetValue("user", "KEY", "none"), "one");
    for (const char* value : {"two", "six", "ten"}) {
        inChild([&] { inPlace("[User]\r\nKey=" + std::string(value) + "\r\n"); });
        EXPECT_EQ(ini.GetValue("User", "Key", "none"), value);
        EXPECT_EQ(ini.GetValue("User", "Key", "none"), value);
    }
    inChild([&] { std::filesystem::remove(file); });
    EXPECT_EQ(ini.GetValue("User", "Key", "none"), "none");
    inChild([&] { WriteFileAtomic(file, "[User]\r\nKey=back\r\n"); });
    EXPECT_EQ(copy.GetValue("User", "Key", "none"), "back");
    EXPECT_EQ(ini.GetValue("User", "Key", "none"), "back");
}

} // namespace qz

namespace qz {

// A file saved as UTF-8 with its mark: keys read as the text they are, and a write keeps the mark,
// every other byte and the form (a new key in UTF-8, in its own section).
TEST(NtIni, AFileWithTheUtf8MarkIsReadAndWrittenAsUtf8)
{
    test::TempDataDir dir;
    std::filesystem::create_directories(dir.dataFolder());
    const auto path = dir.dataFolder() / NtIni::kFileName;
    const std::string marked = "\xEF\xBB\xBF[User]\r\nName=山田　花子\r\n; メモ\r\n[MC1]\r\nMcd=2160\r\n";
    ASSERT_TRUE(WriteFileAtomic(path, marked));
    NtIni ini(dir.dataFolder());
    EXPECT_FALSE(ini::Unreadable(marked));
    EXPECT_TRUE(ini::Unreadable("\xEF\xBB\xBF[User]\r\nName=\x82\xA0\r\n"));  // CP932 after the mark
    EXPECT_EQ(ini.GetValue("user", "name", "-"), "山田　花子");
    EXPECT_EQ(ini.GetValue("MC1", "Mcd", "-"), "2160");
    ASSERT_TRUE(ini.WriteValues({{"User", "HospName", "検査センター"}, {"MC1", "Name", "血球"}, {"MC2", "Mcd", "0040"}}));
    EXPECT_EQ(Read(path), "\xEF\xBB\xBF[User]\r\nName=山田　花子\r\nHospName=検査センター\r\n; メモ\r\n[MC1]\r\nMcd=2160\r\n"
                          "Name=血球\r\n[MC2]\r\nMcd=0040\r\n");
    EXPECT_EQ(ini.GetValue("User", "HospName", "-"), "検査センター");
    ASSERT_TRUE(ini.WriteValue("User", "Name", "鈴木"));
    EXPECT_EQ(ini.ReadAll().front().value, "鈴木");
}

} // namespace qz

namespace qz {

// A value with a byte its encoding does not define reads as absent (the caller's default), never
// as a guess; the bytes stay in the file through a write of another key.
TEST(NtIni, AValueThatDoesNotDecodeReadsAsAbsent)
{
    test::TempDataDir dir;
    std::filesystem::create_directories(dir.dataFolder());
    const auto path = dir.dataFolder() / NtIni::kFileName;
    const std::string bad = "[MC1]\r\nName=45\x81\x20" "6\r\nPath=\x82\xFF\r\nMcd=0980\r\nname=later\r\n";
    ASSERT_TRUE(WriteFileAtomic(path, bad));
    NtIni ini(dir.dataFolder());
    EXPECT_EQ(ini.GetValue("MC1", "Name", "dflt"), "dflt");  // the first occurrence, unreadable
    EXPECT_EQ(ini.GetValue("MC1", "Path", ""), "");
    EXPECT_EQ(ini.GetValue("MC1", "Mcd", ""), "0980");
    const std::vector<NtIni::Entry> all = ini.ReadAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].key, "Mcd");

    ASSERT_TRUE(ini.WriteValue("MC1", "Mcd", "1100"));
    EXPECT_EQ(Read(path), "[MC1]\r\nName=45\x81\x20" "6\r\nPath=\x82\xFF\r\nMcd=1100\r\nname=later\r\n");

    // After the UTF-8 mark the value must be UTF-8.
    ASSERT_TRUE(WriteFileAtomic(path, "\xEF\xBB\xBF[User]\r\nName=\x82\xA0\r\nHosp=病院\r\n"));
    EXPECT_EQ(ini.GetValue("User", "Name", "-"), "-");
    EXPECT_EQ(ini.GetValue("User", "Hosp", "-"), "病院");
}

} // namespace qz
