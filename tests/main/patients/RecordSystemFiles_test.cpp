// The patient files of the site's record systems, each read into T_KANJYA by its kind's reader on
// a real results database: one small file per case and the rows it leaves.
#include "tests/main/patients/PatientFixture.h"

#include "base/database/Kanjya.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "main/patients/kinds/KindTable.h"

#include <chrono>

namespace {

using qz::patients::FindKind;
using qz::patients::KindContext;
using qz::patients::KindFile;
using qz::patients::KindFileError;
namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

struct Case {
    const char* kind;
    std::string text;         // the file as its reader gets it (UTF-8, or the bytes for kind 14)
    Rows expected;            // KANJYAID|SHIMEI|SHIMEIKANA|SEX|BIRTHYMD|KOMOKU07|KOMOKU08|KOMOKU15
    const char* before = "";  // rows stored before the file is read
};

class RecordSystemFiles : public qz::test::PatientTest {
protected:
    // The reader of `kind` on one file, at noon of 15 March 2026.
    void read(const char* kind, std::string_view text)
    {
        const qz::patients::KindRow* row = FindKind(kind);
        ASSERT_NE(row, nullptr) << kind;
        KindContext ctx{db, false, std::chrono::system_clock::from_time_t(qz::test::LocalTime(2026, 3, 15, 12))};
        row->read(KindFile{text, false}, ctx);
    }
    Rows patients(const std::string& columns = "KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU07, KOMOKU08, KOMOKU15")
    {
        return PatientTest::patients(columns);
    }
    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            db.exec("DELETE FROM T_KANJYA");
            if (*c.before) db.exec(c.before);
            read(c.kind, c.text);
            EXPECT_EQ(patients(), c.expected) << "kind " << c.kind << ": " << c.text;
        }
    }
};

constexpr const char* kStored = "INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU07, KOMOKU08,"
                                " KOMOKU15) VALUES ('123', '旧名', 'キュウ', '1', '19400101', 'o7', 'o8', 'o15')";

TEST_F(RecordSystemFiles, Dynamics)
{
    check({
        {"9", "00123,山田花子,ヤマダハナコ,女性,1950/01/02\r\n",
         {"123|山田花子|ヤマダハナコ|2|19500102|<null>|<null>|<null>"}},
        {"9", "00123,,,M, 1950-01-02 ", {"123|旧名|キュウ|1|19500102|o7|o8|o15"}, kStored},
        {"9", "P1,名,カナ,不明,19600101,five,six\r\nP2,名,カナ,女\r\n P3 ,名,カナ, 男,19600101\r\n",
         {" P3 |名|カナ| 男|19600101|<null>|<null>|<null>", "P1|名|カナ|不明|19600101|<null>|<null>|<null>"}},
        // The quotes go before the split: a comma inside them splits the field and shifts the later ones.
        {"9", "7,\"山田,花子\",ヤマダ,F,19500102", {"7|山田|花子|ヤマダ|<null>|<null>|<null>|<null>"}},
    });
}

// An "O1" record: the ID at 17-28, the name at 100-119, the sex at 120, the era code at 125 and the
// birth date at 126-131.
std::string Labotec(const std::string& id, const std::string& name, const std::string& sex, const std::string& era,
                    const std::string& yymmdd)
{
    auto pad = [](std::string s, std::size_t n) {
        while (qz::Len(s) < n) s += ' ';
        return s;
    };
    return "O1" + std::string(14, ' ') + pad(id, 12) + std::string(71, ' ') + pad(name, 20) + pad(sex, 1) +
           "    " + pad(era, 1) + yymmdd;
}

TEST_F(RecordSystemFiles, Labotec)
{
    auto one = [](const std::string& yymmdd, const char* era, const char* birth) {
        return Case{"10", Labotec("P1", "ヤマダ", "1", era, yymmdd),
                    {std::string("P1|ヤマダ|ヤマダ|1|") + birth + "|<null>|<null>|<null>"}};
    };
    check({
        {"10", Labotec("000000004711", "ヤマダ　ハナコ", "1", " ", "500102") + "\r\n",
         {"4711|ヤマダ　ハナコ|ヤマダ　ハナコ|1|19500102|<null>|<null>|<null>"}},
        // Two-digit years (the import runs in 2026): a year up to this year's is in the 2000s, so a
        // child born since 2011 is not made a century old; a later year is in the 1900s.
        one("100102", " ", "20100102"), one("110102", " ", "20110102"), one("050102", " ", "20050102"),
        one("000315", " ", "20000315"), one("261231", " ", "20261231"), one("270102", " ", "19270102"),
        one("990102", " ", "19990102"),
        one("250102", "3", "19500102"), one("010108", "4", "19890108"), one("020101", "5", "20200101"),
        one("500102", "6", "<null>"), one("5A0102", " ", "<null>"),
        {"10", Labotec("123", "", "M", " ", "") + "\r\n" + Labotec("123", "", " ", " ", ""),
         {"123|旧名|キュウ|M|19400101|o7|o8|o15"}, kStored},
        {"10", Labotec("P2", "", "2", " ", "500102").replace(0, 2, "O2") + "\r\n" +
                   Labotec("P3", "", "2", " ", "500102").replace(0, 2, "o1") + "\r\n" +
                   Labotec("P4", "", "2", " ", "500102").replace(0, 2, "H1") + "\r\n" +
                   Labotec("", "名", "2", " ", "500102"),
         {}},
        // A record that ends at position 110 keeps the ID and the first part of the name.
        {"10", qz::Left(Labotec("P5", "アイウエオカキクケコサシスセ", "2", " ", "500102"), 110),
         {"P5|アイウエオカキクケコサ|アイウエオカキクケコサ||<null>|<null>|<null>|<null>"}},
    });
}

// The record lines that give no patient are kept as read: a Labotec request and a Medicom record
// without a patient ID, a Medicom tab line too short to be a record. What the readers pass over by
// their layout (another record type, a heading) is no record and is not kept.
TEST_F(RecordSystemFiles, RecordLinesWithoutAPatientAreKept)
{
    const std::string noIdRequest = Labotec("", "名", "2", " ", "500102");
    const std::string medicomNoId = "\t\t\tA12\t名前\t男";
    const std::string tabbedNoId = "0001\tX1\t名前\tｶﾅ\t女\t1950/01/02";
    struct Refusal { const char* kind; bool single; std::string text; std::string kept; } cases[] = {
        {"10", false, Labotec("P1", "名", "1", " ", "500102") + "\r\n" + noIdRequest + "\r\nH1 heading\r\n",
         noIdRequest + "\r\n"},
        {"6", false, "header\tx\r\n\t\t\t5\t名\r\n" + medicomNoId + "\r\n", medicomNoId + "\r\n"},
        {"8", true, tabbedNoId + "\r\nshort\r\n\r\n", tabbedNoId + "\r\nshort\r\n"},
    };
    for (const Refusal& c : cases) {
        const qz::patients::KindRow* row = FindKind(c.kind);
        ASSERT_NE(row, nullptr);
        KindContext ctx{db, false, std::chrono::system_clock::from_time_t(qz::test::LocalTime(2026, 3, 15, 12))};
        row->read(KindFile{c.text, c.single}, ctx);
        EXPECT_EQ(ctx.refused, c.kept) << "kind " << c.kind;
    }
}

TEST_F(RecordSystemFiles, Secom)
{
    check({
        {"11", "a,b,00123,ヤマダ,山田,M,1950/01/02, k15 ,k07,k08,ten,eleven\r\n",
         {"123|山田|ヤマダ|1|19500102|k07|k08|k15"}},
        {"11", "a,b,P1,カナ,名,F\r\nA,B,P2,カナ,名,女\r\n,,P3,カナ,名, M\r\n,,P4,カナ,名,m\r\n",
         {"P1|名|カナ|2|<null>|<null>|<null>|<null>", "P2|名|カナ||<null>|<null>|<null>|<null>",
          "P3|名|カナ||<null>|<null>|<null>|<null>", "P4|名|カナ||<null>|<null>|<null>|<null>"}},
        // An empty sex and an empty free attribute leave the stored ones.
        {"11", "a,b,123,,新名,1,,,,new8", {"123|新名|キュウ|1|19400101|o7|new8|o15"}, kStored},
        // Each line starts empty: the second, shorter line takes nothing of the first.
        {"11", "a,b,P1,カナ,名,M,19500102,x15,x7,x8\r\n\r\na,b,,カナ,名,F\r\na,b,P2,カナ2,名2\r\n",
         {"P1|名|カナ|1|19500102|x7|x8|x15", "P2|名2|カナ2||<null>|<null>|<null>|<null>"}},
    });
}

TEST_F(RecordSystemFiles, AiClinicAndWisemanAlike)
{
    const std::string file = "00123,ヤマダ,山田,M,1950-01-02,k07,k08,k15,eight,nine\r\n"
                             "P1, カナ , 名 ,F\r\nP2,カナ,名,男\r\nP3,カナ,名,m\r\n,カナ,名,F\r\n\r\nA-12,カナ,名\r\n";
    const Rows expected{"123|山田|ヤマダ|1|19500102|k07|k08|k15", "A-12|名|カナ||<null>|<null>|<null>|<null>",
                        "P1|名|カナ|2|<null>|<null>|<null>|<null>", "P2|名|カナ||<null>|<null>|<null>|<null>",
                        "P3|名|カナ||<null>|<null>|<null>|<null>"};
    check({{"12", file, expected}, {"13", file, expected},
           {"12", "123,,,m,,,,z", {"123|旧名|キュウ|1|19400101|o7|o8|z"}, kStored}});
}

TEST_F(RecordSystemFiles, Hitachi)
{
    check({
        {"15", "00123,a,b,ヤマダ,山田,2,19500102,k07,k08,nine,k15,x,y,z\r\n",
         {"123|山田|ヤマダ|2|19500102|k07|k08|k15"}},
        {"15", "P1,a,b,カナ,名,M\r\nP2,a,b,カナ,名,男,,k7,k8,nine\r\nP3,a,b,カナ,名, 1 \r\n\r\n,a,b,カナ,名,1\r\n"
               "P4,a,b,カナ,名\r\n",
         {"P1|名|カナ|M|<null>|<null>|<null>|<null>", "P2|名|カナ|男|<null>|k7|k8|<null>",
          "P3|名|カナ|1|<null>|<null>|<null>|<null>", "P4|名|カナ||<null>|<null>|<null>|<null>"}},
        {"15", "123,a,b,,新名", {"123|新名|キュウ|1|19400101|o7|o8|o15"}, kStored},
    });
}

std::string Clius(const std::string& patient, const std::string& root = "Data")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + "><Patient>" + patient + "</Patient></" +
           root + ">";
}

TEST_F(RecordSystemFiles, Clius)
{
    // The reader gets the text decoded (its declaration kept), whatever the declaration names.
    const std::string sjis =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<Data><Patient><Patient.ID>00123</Patient.ID>"
        "<Patient.NameKana>ヤマダ</Patient.NameKana><Patient.NameKanji>山田　表</Patient.NameKanji>"
        "<Patient.Sex>F</Patient.Sex><Patient.BirthDate>1950/01/02</Patient.BirthDate></Patient></Data>";
    check({
        {"14", sjis, {"123|山田　表|ヤマダ|2|19500102|<null>|<null>|<null>"}},
        {"14", Clius("<Patient.ID>P1</Patient.ID><Patient.Sex>1</Patient.Sex>"), {"P1|||1|<null>|<null>|<null>|<null>"}},
        {"14", Clius("<Patient.ID>P1</Patient.ID><Patient.Sex>男</Patient.Sex>"), {"P1|||男|<null>|<null>|<null>|<null>"}},
        {"14", Clius("<Patient.ID>123</Patient.ID><Patient.NameKanji>新名</Patient.NameKanji>"),
         {"123|新名|キュウ|1|19400101|o7|o8|o15"}, kStored},
        // Found at any depth; of two patients the first of each element counts.
        {"14", "<Outer><Data><Patient><Patient.ID>P1</Patient.ID><Patient.Sex>M</Patient.Sex></Patient>"
               "<Patient><Patient.ID>P2</Patient.ID><Patient.NameKanji>二人目</Patient.NameKanji></Patient>"
               "</Data></Outer>",
         {"P1|二人目||1|<null>|<null>|<null>|<null>"}},
    });
}

// A file cut short, an empty one, and one whose patient has no ID (the file is one patient, and
// gives none) are refused, so that the file is set aside rather than deleted.
TEST_F(RecordSystemFiles, CliusRefusesWhatIsNotWellFormed)
{
    const std::string cut = Clius("<Patient.ID>P1</Patient.ID>").substr(0, 60);
    for (const std::string& text : {cut, std::string(), Clius("<Patient.NameKanji>名</Patient.NameKanji>"),
                                    Clius("<Patient.ID></Patient.ID><Patient.NameKanji>名</Patient.NameKanji>")}) {
        EXPECT_THROW(read("14", text), KindFileError) << text;
        EXPECT_EQ(patients(), Rows{});
    }
}

// A CLIUS file on disk is read in the encoding its byte-order mark or declaration names (UTF-8 when
// neither does); one whose bytes are not text of that encoding goes to the quarantine with its
// reason, and a stored patient keeps the name it has.
TEST_F(RecordSystemFiles, CliusFilesAreReadInTheEncodingTheyNameAndSetAsideWhenTheyDoNotDecode)
{
    const std::string body = "<Data><Patient><Patient.ID>7</Patient.ID><Patient.NameKanji>山田</Patient.NameKanji>"
                             "</Patient></Data>";
    auto declared = [&](const std::string& name) { return "<?xml version=\"1.0\" encoding=\"" + name + "\"?>" + body; };
    struct Case {
        const char* what;
        std::string bytes;
        bool stored;
        std::string name = "山田";              // stored
        const char* why = "文字コードが不正";  // logged when set aside
    };
    const std::string latin1 = "<Data><Patient><Patient.ID>7</Patient.ID><Patient.NameKanji>Müller</Patient.NameKanji>"
                               "</Patient></Data>";
    // Code page 932 reads the single byte 0x80 as U+0080, as Windows does: an XML character.
    const std::string single80 = qz::ReplaceAll(*qz::ToCp932Strict(declared("Shift_JIS")), *qz::ToCp932Strict("山田"),
                                                *qz::ToCp932Strict("山") + "\x80" + *qz::ToCp932Strict("田"));
    const Case cases[] = {
        {"ISO-8859-1 declared", *qz::ConvertText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + latin1, "UTF-8",
                                                 "ISO-8859-1"),
         true, "Müller"},
        {"Shift_JIS declared, its single byte 0x80", single80, true, "山\xC2\x80田"},
        {"Shift_JIS declared", *qz::ToCp932Strict(declared("Shift_JIS")), true},
        {"none, UTF-8", "<?xml version=\"1.0\"?>" + body, true},
        {"UTF-8 mark", "\xEF\xBB\xBF" + declared("UTF-8"), true},
        {"UTF-16 mark", "\xFF\xFE" + *qz::ConvertText(declared("UTF-16"), "UTF-8", "UTF-16LE"), true},
        {"EUC-JP declared", *qz::ConvertText(declared("EUC-JP"), "UTF-8", "EUC-JP"), true},
        {"none, Shift_JIS bytes", *qz::ToCp932Strict("<?xml version=\"1.0\"?>" + body), false},
        {"Shift_JIS declared, a byte that is not", qz::ReplaceAll(*qz::ToCp932Strict(declared("Shift_JIS")),
                                                                  *qz::ToCp932Strict("田"), "\x81\x20"), false},
        {"an encoding no one knows", declared("X-NOSUCH"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("DELETE FROM T_KANJYA");
        qz::db::KanjyaSave(db, "7", "旧名", "", "", "", "");
        logs.clear();
        putBytes("p.xml", c.bytes);
        const qz::patients::PatientReadResult r = tick("14");
        EXPECT_EQ(r.imported, c.stored ? 1 : 0);
        EXPECT_EQ(r.setAside, c.stored ? 0 : 1);
        EXPECT_EQ(patients("KANJYAID, SHIMEI"), Rows{c.stored ? "7|" + c.name : "7|旧名"});
        EXPECT_FALSE(present("p.xml"));
        if (!c.stored) {
            EXPECT_TRUE(fs::exists(env.quarantine / "p.xml"));
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_NE(logs[0].find(c.why), std::string::npos) << logs[0];
            fs::remove(env.quarantine / "p.xml");
        }
    }
}

// A control character that XML has no place for, by reference or as it is written, refuses the
// document: the ID would be read cut at it ("12&#0;34" as "12"), and another patient's record
// replaced. An ID is one line: "64&#10;65" is refused, not stored with its line break. The stored
// patient keeps their name; a reference to an ordinary character is read, and so are DEL and the
// C1 controls in a name (XML characters).
TEST_F(RecordSystemFiles, CliusRefusesAControlCharacterInItsText)
{
    const struct {
        std::string id;
        std::string name;
        const char* why;  // nullptr: stored
        const char* stored = "鈴木花子";
    } cases[] = {
        {"12&#0;34", "鈴木花子", "制御文字 U+0000"},
        {"12&#x0;34", "鈴木花子", "制御文字 U+0000"},
        {"12", "鈴木&#0;花子", "制御文字 U+0000"},
        {"12&#x1B;34", "鈴木花子", "制御文字 U+001B"},
        {"12", "鈴木&#133;&#x7F;花子", nullptr, "鈴木\xC2\x85\x7F花子"},
        {"12&#x7F;34", "鈴木花子", "control character"},
        {"12\x01" "34", "鈴木花子", "制御文字 U+0001"},
        {"12&#10;34", "鈴木花子", "control character"},
        {"12&#9;34", "鈴木花子", "control character"},
        {"&#x31;2", "鈴木花子", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id + " " + c.name);
        db.exec("DELETE FROM T_KANJYA");
        qz::db::KanjyaSave(db, "12", "山田太郎", "", "", "", "");
        logs.clear();
        putBytes("p.xml", Clius("<Patient.ID>" + c.id + "</Patient.ID><Patient.NameKanji>" + c.name + "</Patient.NameKanji>"));
        const qz::patients::PatientReadResult r = tick("14");
        EXPECT_EQ(r.imported, c.why ? 0 : 1);
        EXPECT_EQ(patients("KANJYAID, SHIMEI"), Rows{c.why ? "12|山田太郎" : std::string("12|") + c.stored});
        if (c.why) {
            EXPECT_TRUE(fs::exists(env.quarantine / "p.xml"));
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_NE(logs[0].find(c.why), std::string::npos) << logs[0];
            fs::remove(env.quarantine / "p.xml");
        }
    }
}

// A file of one patient whose ID is `id`, in the layout of `kind`.
std::string OnePatient(const std::string& kind, const std::string& id)
{
    if (kind == "9") return id + ",名,カナ,M,19500102\r\n";
    if (kind == "10") return Labotec(id, "カナ", "1", " ", "500102") + "\r\n";
    if (kind == "11") return ",," + id + ",カナ,名,M\r\n";
    if (kind == "14") return Clius("<Patient.ID>" + id + "</Patient.ID><Patient.NameKanji>名</Patient.NameKanji>");
    if (kind == "15") return id + ",,,カナ,名,1\r\n";
    return id + ",カナ,名,M\r\n";
}

TEST_F(RecordSystemFiles, FolderAndSingleFileRoads)
{
    struct Road {
        const char* kind;
        const char* file;             // the set's file name ("" for the folder road)
        std::vector<const char*> put; // files dropped, each holding the patient named by its stem
        Rows stored;                  // IDs stored
        std::vector<const char*> left;
    };
    const std::vector<Road> roads{
        // Kind 9 always takes every text file, whatever file the set names.
        {"9", "b.txt", {"A.TXT", "b.txt", "c.csv"}, {"A", "b"}, {"c.csv"}},
        {"10", "", {"x.req", "Y.REQ", "z.txt"}, {"Y", "x"}, {"z.txt"}},
        {"10", "z.txt", {"x.req", "z.txt"}, {"z"}, {"x.req"}},
        {"11", "", {"a.csv", "b.txt", "c", ".d"}, {".d", "a", "b", "c"}, {}},   // every file, whatever its name
        {"12", "", {"A.TXT", "b.txt", "c.csv"}, {"A", "b"}, {"c.csv"}},
        {"13", "c.csv", {"b.txt", "c.csv"}, {"c"}, {"b.txt"}},
        {"14", "", {"a.xml", "c.XML", "d.txt"}, {"a", "c"}, {"d.txt"}},
        {"14", "p.dat", {"p.dat", "q.xml"}, {"p"}, {"q.xml"}},
        {"15", "", {"a.CSV", "b.csv", ".e.csv", "c.txt"}, {".e", "a", "b"}, {"c.txt"}},
    };
    for (const Road& r : roads) {
        db.exec("DELETE FROM T_KANJYA");
        fs::remove_all(in);
        fs::create_directories(in);
        for (const char* name : r.put) {
            const std::string stem = fs::path(name).stem().string();
            const std::string text = OnePatient(r.kind, stem);
            putBytes(name, r.kind == std::string("14") ? text : qz::ToCp932(text));
        }
        tick(r.kind, r.file);
        EXPECT_EQ(patients("KANJYAID"), r.stored) << "kind " << r.kind << " file " << r.file;
        std::vector<const char*> left;
        for (const char* name : r.put)
            if (present(name)) left.push_back(name);
        EXPECT_EQ(left, r.left) << "kind " << r.kind << " file " << r.file;
    }
}

TEST_F(RecordSystemFiles, AMalformedXmlFileIsSetAsideAndThePassGoesOn)
{
    auto now = std::chrono::system_clock::from_time_t(qz::test::LocalTime(2026, 3, 15, 12));
    env.clock = [&] { return now; };
    import = std::make_unique<qz::patients::PatientImport>(env);
    putBytes("a.xml", OnePatient("14", "A"));
    putBytes("b.xml", OnePatient("14", "B").substr(0, 50));
    putBytes("c.xml", OnePatient("14", "C"));
    qz::patients::PatientReadResult r = tick("14");
    EXPECT_EQ(r.imported, 2);
    // Cut before its root's end: its writer may not be done. Left a minute so, it is taken as it is.
    EXPECT_TRUE(present("b.xml"));
    EXPECT_EQ(r.setAside, 0);
    now += std::chrono::seconds(60);
    r = once("14");
    EXPECT_EQ(r.setAside, 1);
    EXPECT_EQ(patients("KANJYAID"), (Rows{"A", "C"}));
    EXPECT_FALSE(present("a.xml") || present("b.xml") || present("c.xml"));
    EXPECT_TRUE(fs::exists(env.quarantine / "b.xml"));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("b.xml"), std::string::npos);
}

// A document that declares a document type is never read: an entity it declares would otherwise go
// in as the text of its reference ("&e;1" as a patient ID), an external one would be a path of the
// sender's choice. It is set aside with its reason like any file that cannot be read.
TEST_F(RecordSystemFiles, AnXmlFileDeclaringADocumentTypeIsSetAsideWithItsReason)
{
    const std::string doctypes[] = {
        "<!DOCTYPE Data [<!ENTITY e \"boom\">]>\r\n<Data><Patient><Patient.ID>&e;1</Patient.ID></Patient></Data>\r\n",
        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE Data SYSTEM \"file:///etc/hostname\">\r\n"
        "<Data><Patient><Patient.ID>P1</Patient.ID></Patient></Data>\r\n",
        "<!DOCTYPE Data>\r\n<Data><Patient><Patient.ID>P2</Patient.ID></Patient></Data>\r\n",
    };
    for (const std::string& text : doctypes) {
        SCOPED_TRACE(text);
        logs.clear();
        putBytes("d.xml", text);
        putBytes("e.xml", OnePatient("14", "E"));
        const qz::patients::PatientReadResult r = tick("14");
        EXPECT_EQ(r.imported, 1);
        EXPECT_EQ(r.setAside, 1);
        EXPECT_EQ(patients("KANJYAID"), Rows{"E"});
        EXPECT_FALSE(present("d.xml"));
        EXPECT_TRUE(fs::exists(env.quarantine / "d.xml"));
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find("DOCTYPE"), std::string::npos) << logs[0];
        EXPECT_NE(logs[0].find("d.xml"), std::string::npos) << logs[0];
        fs::remove(env.quarantine / "d.xml");
        db.exec("DELETE FROM T_KANJYA");
    }
}

} // namespace
