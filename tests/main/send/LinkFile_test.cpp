#include <gtest/gtest.h>

#include <algorithm>

#include "base/database/Schema.h"
#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "main/send/DataSend.h"
#include "main/send/link/QZBFileCopy.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;
namespace fs = std::filesystem;

namespace {

class LinkFileTest : public ::testing::Test {
protected:
    LinkFileTest() { fx.AddPatient("123", "山田太郎", "ﾔﾏﾀﾞ ﾀﾛｳ", "2"); }
    SendResultCode Send(const std::string& key = "00000001") { return DataSend(fx.env, key, "1"); }
    SendFixture fx;
    LinkedProductStandIn product{fx};
    FakePages& pages = product.pages;
    const fs::path& labo = product.labo;
    std::vector<std::chrono::milliseconds>& slept = product.slept;
    std::vector<std::string>& sounds = product.sounds;
};

} // namespace

TEST_F(LinkFileTest, LinkFileMatchesExpectedBytes)
{
    fx.settings.Set("MC1", "Mcd", "0120");
    fx.settings.Set("MC1", "OutMode", "1");
    fx.settings.Set("MC1", "Wav", "1");
    fx.settings.Set("MC1", "WavFile", "ding.wav");
    fx.AddHeader("00000001", "0120", "123", "20260304", "", "", "091500");
    fx.SetHeader("00000001", "KOMOKU03", "A");
    fx.SetHeader("00000001", "KOMOKU04", "ORD-9");
    fx.tables.kijyun = {{"K01", "GLU", "70", "110", "80", "100", "血糖", "0", "0", "", "mg/dL", "", "", "", "", "0.0"},
                        {"K02", "OUT", "", "", "", "", "", "0", "1"}};
    fx.AddItems("00000001", {{"C1", "GLU", "120.50"},
                             {"C2", "OUT", "1"},
                             {"C3", "PRO", "HIGH ABNORMAL 2+", "H", "", "", "", "before"},
                             {"C4", "URO", "NORMAL", "", "0.1", "1.0", "EU,dl"}});
    EXPECT_EQ(Send(), 0);
    auto files = fx.FilesIn(labo);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "123~090807000001~QZB.csv");
    std::string expected, actual;
    ASSERT_TRUE(qz::ReadFileBytes(qz::test::Fixture("send/link_expected.csv"), expected));
    ASSERT_TRUE(qz::ReadFileBytes(files[0], actual));
    EXPECT_EQ(actual, expected);
    EXPECT_TRUE(pages.calls.empty());   // PathLabo set: the product picks the file up itself
    EXPECT_EQ(sounds, (std::vector<std::string>{"ding.wav"}));
}

TEST_F(LinkFileTest, PatientIdIsKeptInNamesButCannotLeaveTheFolder)
{
    // Link file and attachment carry the ID as stored (the product matches on it); an ID holding a
    // separator is refused instead of written elsewhere or renamed.
    fx.settings.Set("User", "ID0", "1");
    const fs::path idFolder = fx.Folder("noid");
    const fs::path gazou = fx.Folder("gazou");
    fx.settings.Set("User", "ID_Folder", idFolder.string());
    fx.settings.Set("QZ_Base", "PathGazou", gazou.string());
    const fs::path src = fx.Folder("in") / "flow.csv";
    ASSERT_TRUE(qz::WriteFileAtomic(src, "data"));
    // 0150 writes a link file and copies the attachment; 0010 only copies the attachment.
    struct Case { const char* id; SendResultCode code; } cases[] = {
        {"A.1", 0}, {"..", 0}, {"../../etc/x", 17}, {"/tmp/y", 17}, {"a\\b", 17},
    };
    for (const char* kiki : {"0150", "0010"}) {
        for (const auto& c : cases) {
            SendFixture f;
            f.settings = fx.settings;
            f.env.pages = &pages;
            f.AddHeader("00000001", kiki, c.id, "20260304");
            f.SetHeader("00000001", "GAZOUFILE", src.string());
            f.AddItems("00000001", {{"C1", "GLU", "1"}});
            const std::string id = c.id;
            EXPECT_EQ(DataSend(f.env, "00000001", "1"), c.code) << kiki << " " << id;
            auto links = fx.FilesIn(idFolder);
            auto attached = fx.FilesIn(gazou);
            if (c.code) {
                EXPECT_TRUE(links.empty() && attached.empty()) << kiki << " " << id;
                ASSERT_GE(f.log.size(), 2u);
                EXPECT_NE(f.log[f.log.size() - 2].find("ファイル名が不正です " + id + "~"), std::string::npos);
                EXPECT_NE(f.log.back().find("出力フォルダなし(S17) -- QZ_BASEEDIT"), std::string::npos) << f.log.back();
                continue;
            }
            ASSERT_EQ(links.size(), kiki == std::string("0150") ? 1u : 0u) << kiki << " " << id;
            if (!links.empty()) {
                EXPECT_EQ(links[0].filename(), id + "~20260304090807~QZB.csv");
                EXPECT_NE(fx.ReadText(links[0]).find("," + id + ","), std::string::npos);
            }
            ASSERT_EQ(attached.size(), 1u) << kiki << " " << id;
            EXPECT_EQ(attached[0].filename().string().rfind(id + "~090807000001~2026_03_04~", 0), 0u)
                << attached[0].filename();
            for (const auto& p : links) fs::remove(p);
            for (const auto& p : attached) fs::remove(p);
        }
    }
    EXPECT_FALSE(fs::exists(fx.temp.root() / "x"));
    EXPECT_FALSE(fs::exists(fx.temp.root() / "etc"));
}

TEST_F(LinkFileTest, OutsideLaboratoryUsesSequenceLayout)
{
    fs::path out = fx.Folder("ingai");
    fx.settings.Set("MC2", "Mcd", "9017");
    fx.settings.Set("MC2", "OutIngaiPath", out.string());
    fx.tables.seq.positions = {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    fx.AddHeader("00000001", "9017", "123", "20260304", "", "", "091500");
    fx.AddItems("00000001", {{"C1", "TP", "7.1"}});
    EXPECT_EQ(Send(), 0);
    auto files = fx.FilesIn(out);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "123~090807000001.csv");
    EXPECT_EQ(fx.ReadText(files[0]), "123,2026/03/04,ﾔﾏﾀﾞ ﾀﾛｳ,女性,C1,TP,,,,,7.1,,HVM,,091500,\r\n");
}

TEST_F(LinkFileTest, PageCallsAndServerChecks)
{
    fx.settings.Set("QZ_Base", "PathLabo", "");
    fx.settings.Set("QZ_Base", "BaseFolder", fx.Folder("qzn").string());
    fx.AddHeader("00000001", "2211", "123", "20260304");
    fx.AddItems("00000001", {{"C1", "R", "1.25"}});
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(pages.calls, (std::vector<std::string>{"/~qzn/labo_new1.cgi?data_eye=QZ_Comm=ext_eye"}));
    EXPECT_EQ(slept, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(5)}));
    auto files = fx.FilesIn(fx.temp.root() / "qzn" / "public_html" / "QZ_Comm");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "123~090807000001~QZB.eye");

    pages.running = false;
    EXPECT_EQ(Send(), 9);
    fx.settings.Set("User", "ApacheCheck", "1");
    pages.outcome = PageOutcome::TimedOut;
    EXPECT_EQ(Send(), 9);
    ASSERT_GE(fx.log.size(), 2u);
    EXPECT_EQ(fx.log[fx.log.size() - 2],
              "0|ページの応答待ちが時間切れ /~qzn/labo_new1.cgi?data_eye=QZ_Comm=ext_eye -- QZ_BASEEDIT :2026-03-04 09:08:07");
    EXPECT_EQ(fx.log.back(), "0|Apache起動なし(S9) -- QZ_BASEEDIT :2026-03-04 09:08:07");

    // A result folder of blanks is none: the file goes to the product's folder and its page is
    // called, or it would wait there unimported.
    fx.settings.Set("QZ_Base", "PathLabo", "   ");
    pages.outcome = PageOutcome::Done;
    pages.calls.clear();
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(pages.calls, (std::vector<std::string>{"/~qzn/labo_new1.cgi?data_eye=QZ_Comm=ext_eye"}));
    EXPECT_EQ(fx.FilesIn(fx.temp.root() / "qzn" / "public_html" / "QZ_Comm").size(), 4u);
}

TEST_F(LinkFileTest, AttachmentOnlyInstrumentCopiesTheSideFile)
{
    fs::path gazou = fx.Folder("gazou");
    fx.settings.Set("QZ_Base", "PathGazou", gazou.string());
    fx.settings.Set("MC1", "Mcd", "0150");
    fx.settings.Set("MC1", "LaboOut", "1");
    fx.settings.Set("MC1", "Wav", "1");
    fs::path src = fx.Folder("in") / "flow.csv";
    ASSERT_TRUE(qz::WriteFileAtomic(src, "data"));
    fx.AddHeader("00000001", "0150", "123", "20260304");
    fx.SetHeader("00000001", "GAZOUFILE", src.string());
    EXPECT_EQ(Send(), 0);   // no items needed on this road
    EXPECT_TRUE(fx.FilesIn(labo).empty());
    auto files = fx.FilesIn(gazou);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "123~090807000001~2026_03_04~肺Flow~QZB.csv");
    EXPECT_TRUE(sounds.empty());   // the LaboOut road plays no sound

    fx.SetHeader("00000001", "GAZOUFILE", (fx.temp.root() / "missing.csv").string());
    EXPECT_EQ(Send(), 17);   // a copy that fails is reported
}

// A link file whose record's picture could not be copied: the send made again once the picture is
// there copies it, and gives the product neither a second link file nor a second page call.
TEST_F(LinkFileTest, ASendMadeAgainAfterItsPictureGivesOnlyThePicture)
{
    qz::db::CreatePendingSendsTable(fx.db);
    fs::path gazou = fx.Folder("gazou");
    fx.settings.Set("QZ_Base", "PathGazou", gazou.string());
    fx.settings.Set("MC1", "Mcd", "0150");
    fs::path src = fx.Folder("in") / "flow.csv";
    fx.AddHeader("00000001", "0150", "123", "20260304");
    fx.SetHeader("00000001", "GAZOUFILE", src.string());
    fx.AddItems("00000001", {{"C1", "VC", "3.50"}});
    EXPECT_EQ(Send(), 17);
    EXPECT_EQ(fx.FilesIn(labo).size(), 1u);
    EXPECT_TRUE(fx.FilesIn(gazou).empty());
    const std::size_t calls = pages.calls.size();
    ASSERT_TRUE(qz::WriteFileAtomic(src, "data"));
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.FilesIn(labo).size(), 1u);
    EXPECT_EQ(fx.FilesIn(gazou).size(), 1u);
    EXPECT_EQ(pages.calls.size(), calls);
    // Sent whole, the record goes whole when it is sent again.
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.FilesIn(labo).size(), 2u);
    EXPECT_EQ(fx.FilesIn(gazou).size(), 2u);
}

TEST(AttachmentNames, RulesByInstrumentAndSourceName)
{
    struct Case { const char* k; const char* file; const char* ext; bool ok; const char* sep; const char* suffix; } cases[] = {
        {"1680", "ABCDEG.csv", "", true, "~", "~語音聴力QZ~QZB.csv"},
        {"1680", "ABC.csv", "", true, "~", "~オージオQZ~QZB.csv"},
        {"2440", "A-L-3.csv", "", true, "~", "~前房蛋白L--3.csv~QZB.csv"},
        {"2440", "A-L-", "", true, "~", "~前房蛋白L~QZB.csv"},
        {"2440", "A-L", "", false, "~", ""},
        {"2925", "X-R-1", "jpg", true, "R~", "~レンズ~QZB.jpg"},
        {"2925", "X-L", "jpg", true, "L~", "~レンズ~QZB.jpg"},
        {"2925", "X-", "jpg", true, "~", "~レンズ~QZB.jpg"},
        {"2925", "X.jpg", "jpg", false, "~", ""},
        {"3020", "X-", "", true, "~", "~DF70~QZB.jpg"},
        {"2800", "X-Z", "", true, "~", "~モストグラフ~QZB.pdf"},
        {"1490", "scan.bmp", "", true, "~", "~骨密度~QZB.bmp"},
        {"0100", "a.csv", "", false, "~", ""},
    };
    for (const auto& c : cases) {
        AttachmentName n = AttachmentNameFor(c.k, c.file, std::string("/in/") + c.file, c.ext);
        EXPECT_EQ(n.ok, c.ok) << c.k << " " << c.file;
        if (!c.ok) continue;
        EXPECT_EQ(n.separator, c.sep) << c.k;
        EXPECT_EQ(n.suffix, c.suffix) << c.k;
    }
    EXPECT_EQ(AttachmentDate("20260304"), "2026_03_04");
    EXPECT_EQ(AttachmentDate("2026/03/04"), "2026_03_04");
    EXPECT_EQ(AttachmentDate("260304"), "260304");
}

TEST_F(LinkFileTest, SecondSameDayMeasurementAndLeaveOutList)
{
    fx.settings.Set("User", "SendOther", "1");
    fx.tables.sendOther = {{"C1", "", "C1B", "GLU2"}};
    fx.tables.option0670 = {{"X", "SKIP"}};
    fx.AddHeader("00000001", "0670", "123", "20260304", "", "", "080000");
    fx.AddItems("00000001", {{"C1", "GLU", "100"}});
    fx.AddHeader("00000002", "0670", "123", "20260304", "", "", "090000");
    fx.AddItems("00000002", {{"C1", "GLU", "110"}, {"C2", "SKIP", "1"}});
    qz::sql::Statement st(fx.db, "UPDATE T_KENSABODY SET KOMOKU07 = 'X' WHERE KENSANAME = 'SKIP'");
    st.run();
    EXPECT_EQ(Send("00000001"), 0);
    EXPECT_EQ(Send("00000002"), 0);
    auto files = fx.FilesIn(labo);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(fx.ReadText(files[0]).find(",C1,GLU,"), std::string::npos);      // the first keeps its code
    EXPECT_EQ(fx.ReadText(files[1]), "2026/03/04,123,ﾔﾏﾀﾞ ﾀﾛｳ,女性,C1B,GLU2,,,,,110,,HVM,,090000\r\n");
}

TEST_F(LinkFileTest, WithoutPatientIdDifferences)
{
    fx.settings.Set("User", "ID0", "1");
    fx.settings.Set("User", "KaisyaQZB", "OWN");   // not used without a patient ID
    fs::path idFolder = fx.Folder("noid");
    fx.settings.Set("User", "ID_Folder", idFolder.string());
    fx.tables.kijyun = {{"K1", "TP", "", "", "", "", "", "0", "0", "", "", "", "", "", "", "0.0"}};
    fx.AddHeader("00000001", "0120", "", "20260304");
    fx.AddItems("00000001", {{"C1", "URO", "NORMAL"}, {"C2", "TP", "7.25"}});
    fx.AddHeader("00000002", "0630", "0", "20260304");   // attachment-only with an ID, link file without
    fx.AddItems("00000002", {{"V1", "VA", "1.2"}});
    EXPECT_EQ(Send("00000001"), 0);
    EXPECT_EQ(Send("00000002"), 0);
    auto files = fx.FilesIn(idFolder);
    ASSERT_EQ(files.size(), 2u);
    // The mask comes before the decimals here: 7.25 -> "7.3" -> kept with its one decimal.
    EXPECT_EQ(fx.ReadText(files[0]), "2026/03/04,0,,,V1,VA,,,,,1.2,,HVM,,101500\r\n");
    EXPECT_EQ(fx.ReadText(files[1]), "2026/03/04,,,,C1,URO,,,,,,,HVM,,101500\r\n"
                                     "2026/03/04,,,,K1,TP,,,,,7.3,,HVM,,101500\r\n");
}

// Two sends of one second without a patient ID share one link file, the second appended; the
// product may take the file at any moment, and then gets each line once.
TEST_F(LinkFileTest, SameSecondLinkFileIsAppendedInPlace)
{
    fx.settings.Set("User", "ID0", "1");
    const fs::path idFolder = fx.Folder("noid");
    const fs::path taken = fx.Folder("taken");
    fx.settings.Set("User", "ID_Folder", idFolder.string());
    fx.AddHeader("00000001", "0120", "", "20260304");
    fx.AddItems("00000001", {{"C1", "TP", "7.2"}});
    const std::string line = "2026/03/04,,,,C1,TP,,,,,7.2,,HVM,,101500\r\n";
    const fs::path link = idFolder / "~20260304090807~QZB.csv";

    ASSERT_EQ(Send(), 0);
    ASSERT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(link), line + line);

    // Taken while the third send is about to add its line: the line goes with the file taken.
    fs::rename(link, taken / "1.csv");
    ASSERT_EQ(Send(), 0);
    qz::AppendSeam take = [&](qz::AppendStep step) {
        if (step == qz::AppendStep::Opened) fs::rename(link, taken / "2.csv");
    };
    fx.env.appendSeam = &take;
    ASSERT_EQ(Send(), 0);
    fx.env.appendSeam = nullptr;
    EXPECT_EQ(fx.ReadText(taken / "1.csv"), line + line);
    EXPECT_EQ(fx.ReadText(taken / "2.csv"), line + line);
    EXPECT_TRUE(fx.FilesIn(idFolder).empty());
}

namespace {

// Image files in the second hand-over folder, copies into a picture folder of its own.
class ImageExportTest : public LinkFileTest {
protected:
    ImageExportTest()
    {
        fx.settings.Set("QZ_Base", "PathGazou", gazou.string());
        fx.settings.Set("User", "JyusinDataPath2", in.string());
        fx.settings.Set("MC1", "Wav", "1");
        fx.settings.Set("MC1", "WavFile", "ding.wav");
    }
    // Replaces the stored record by one of `kiki` for patient `id` whose items name `files`, and
    // empties the picture folder and the sounds played.
    void Record(const std::string& kiki, const std::string& id, const std::vector<std::string>& files)
    {
        fx.db.exec("DELETE FROM T_KENSAHEAD");
        fx.db.exec("DELETE FROM T_KENSABODY");
        if (fx.db.tableExists("T_SENDDELIVERED")) fx.db.exec("DELETE FROM T_SENDDELIVERED");
        fs::remove_all(gazou);
        fs::create_directories(gazou);
        sounds.clear();
        fx.AddHeader("00000001", kiki, id, "20260304");
        for (size_t i = 0; i < files.size(); ++i) fx.AddItems("00000001", {{"C" + std::to_string(i + 1), "P", files[i]}});
    }
    fs::path gazou = fx.Folder("gazou");
    fs::path in = fx.Folder("in2");
};

} // namespace

// The image instruments hand each named file of the second hand-over folder to the product, with
// the slot's sound after each copy; no link file, no other target.
TEST_F(ImageExportTest, ImageInstrumentsHandTheirFilesOver)
{
    for (const char* name : {"a.jpg", "b-R-1.jpg", "c.pdf", "d.dat"}) ASSERT_TRUE(qz::WriteFileAtomic(in / name, name));
    // The refractometer's copy names what the file is; a name that says neither takes the slot's
    // choice (a PDF without OutPtn).
    struct Case { const char* kiki; const char* outPtn; const char* source; const char* copy; } cases[] = {
        {"2675", "", "a.jpg", "123~090807000001~2026_03_04~レフケラ~QZB.jpg"},
        {"2675", "1", "a.jpg", "123~090807000002~2026_03_04~レフケラ~QZB.jpg"},
        {"2775", "", "a.jpg\r\n", "123~090807000003~2026_03_04~CPAP~QZB.jpg"},
        {"2925", "", "b-R-1.jpg", "123~090807000004R~2026_03_04~レンズ~QZB.jpg"},
        {"2675", "1", "c.pdf", "123~090807000005~2026_03_04~レフケラ~QZB.pdf"},
        {"2675", "", "d.dat", "123~090807000006~2026_03_04~レフケラ~QZB.pdf"},
    };
    for (const auto& c : cases) {
        fx.settings.Set("MC1", "Mcd", c.kiki);
        fx.settings.Set("MC1", "OutPtn", c.outPtn);
        Record(c.kiki, "00123", {c.source, ""});
        EXPECT_EQ(Send(), 0) << c.copy;
        auto files = fx.FilesIn(gazou);
        ASSERT_EQ(files.size(), 1u) << c.copy;
        EXPECT_EQ(files[0].filename(), c.copy);
        EXPECT_EQ(sounds, std::vector<std::string>{"ding.wav"}) << c.copy;
    }
    EXPECT_TRUE(fx.FilesIn(labo).empty());
    EXPECT_TRUE(pages.calls.empty());   // a picture folder of its own: no page to call
}

// A name that would leave the hand-over folder and a missing source are refused (17, logged): no
// copy and no page for them; the other files of the record still go over, and the slot's sound
// follows every named file.
TEST_F(ImageExportTest, ImageExportRefusals)
{
    fx.settings.Set("MC1", "Mcd", "2695");
    ASSERT_TRUE(qz::WriteFileAtomic(in / "ok.jpg", "x"));
    ASSERT_TRUE(qz::WriteFileAtomic(fx.temp.root() / "x", "secret"));
    struct Case { const char* id; const char* source; bool server; SendResultCode code; const char* logged; } cases[] = {
        {"123", "../x", true, 17, "受信フォルダのファイル名ではありません ../x -- QZ_BASE(2675)EDIT "},
        {"123", "none.jpg", true, 17, "添付ファイルなし none.jpg -- QZ_BASE(2675)EDIT "},
        {"A12", "ok.jpg", true, 5, "IDが数字でない(S5) -- QZ_BASE(2675)EDIT "},
        {"123", "ok.jpg", false, 9, "Apache起動なし(S9) -- QZ_BASE(2675)EDIT "},
    };
    for (const auto& c : cases) {
        pages.running = c.server;
        Record("2695", c.id, {c.source, "ok.jpg"});
        EXPECT_EQ(Send(), c.code) << c.source;
        const bool okCopied = c.code == 17;
        // A file not copied has its cause on a line of its own before the code's line.
        ASSERT_GE(fx.log.size(), okCopied ? 2u : 1u);
        const std::string& line = fx.log[fx.log.size() - (okCopied ? 2 : 1)];
        EXPECT_NE(line.find(c.logged), std::string::npos) << line;
        if (okCopied) EXPECT_EQ(fx.log.back(), "0|出力フォルダなし(S17) -- QZ_BASE(2675)EDIT :2026-03-04 09:08:07");
        EXPECT_EQ(fx.FilesIn(gazou).size(), okCopied ? 1u : 0u) << c.source;
        EXPECT_EQ(sounds.size(), okCopied ? 2u : 0u) << c.source;
    }
    EXPECT_TRUE(pages.calls.empty());
}

// A send that failed at a missing file and is made again once the file is there gives the product
// only the file it lacks; the copies it has keep their one name. Once the send went through, a
// send of the record made later gives it every file again.
TEST_F(ImageExportTest, ASendMadeAgainGivesOnlyTheFilesNotCopied)
{
    qz::db::CreatePendingSendsTable(fx.db);
    fx.settings.Set("MC1", "Mcd", "2695");
    ASSERT_TRUE(qz::WriteFileAtomic(in / "a.jpg", "a"));
    ASSERT_TRUE(qz::WriteFileAtomic(in / "c.jpg", "c"));
    Record("2695", "123", {"a.jpg", "b.jpg", "c.jpg"});
    EXPECT_EQ(Send(), 17);
    EXPECT_EQ(fx.FilesIn(gazou).size(), 2u);
    ASSERT_TRUE(qz::WriteFileAtomic(in / "b.jpg", "b"));
    EXPECT_EQ(Send(), 0);
    std::vector<std::string> contents;
    for (const fs::path& file : fx.FilesIn(gazou)) {
        std::string bytes;
        ASSERT_TRUE(qz::ReadFileBytes(file, bytes));
        contents.push_back(bytes);
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(sounds.size(), 6u); // the slot's sound follows every named file, each time
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.FilesIn(gazou).size(), 6u);
}
