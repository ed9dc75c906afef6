// Every kind of patient file as another system may really leave it: its lines ended by a lone CR
// (as an older writer saves them) or by a bare LF, and with a byte its text form does not define.
// Each is dropped on disk and run through the import: the lines are read whatever ends them, and
// a file that does not decode goes to the quarantine with its reason, its patients stored nowhere
// and the file never deleted.
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "tests/main/patients/PatientFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using qz::test::PatientTest;
using Rows = std::vector<std::string>;

// An "O1" request record: ID at 17-28, name at 100-119, sex at 120, era and birth date after.
std::string LabotecLine(const std::string& id, const std::string& name)
{
    std::string n = name;
    while (qz::Len(n) < 20) n += ' ';
    std::string i = id;
    while (i.size() < 12) i += ' ';
    return "O1" + std::string(14, ' ') + i + std::string(71, ' ') + n + "1    1500102";
}

std::string Quoted(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + ("\"" + fields[i] + "\"");
    return line;
}

struct Kind {
    const char* kind;
    const char* file;  // the name it is dropped under (the folder road)
    std::string (*line)(const std::string& id, const std::string& name);
    bool utf16 = false;
};

const Kind kKinds[] = {
    {"2", "k.txt", [](const std::string& id, const std::string& n) { return id + ",カナ," + n + ",19500102,,M"; }},
    {"3", "k.txt", [](const std::string& id, const std::string& n) { return id + ",カナ," + n + ",M,19500102"; }},
    {"4", "k.csv", [](const std::string& id, const std::string& n) { return id + ",カナ," + n + ",male,19500102"; }},
    {"5", "k.csv", [](const std::string& id, const std::string& n) { return id + "," + n + ",カナ,19500102,M"; }},
    {"6", "k.csv", [](const std::string& id, const std::string& n) { return "\t\t\t" + id + "\t" + n + "\t男\tS25.1.2"; },
     true},
    {"7", "k.csv", [](const std::string& id, const std::string& n) { return id + ",カナ," + n + ",x,19500102,男"; }},
    {"8", "k.csv", [](const std::string& id, const std::string& n) {
         return Quoted({id, "ｶﾅ", n, "男", "1950-01-02", "K07", "K08", "K05", "K03", "K04"});
     }},
    {"9", "k.txt", [](const std::string& id, const std::string& n) { return id + "," + n + ",カナ,M,19500102"; }},
    {"10", "k.req", LabotecLine},
    {"11", "k", [](const std::string& id, const std::string& n) { return ",," + id + ",カナ," + n + ",M,19500102"; }},
    {"12", "k.txt", [](const std::string& id, const std::string& n) { return id + ",カナ," + n + ",M,19500102"; }},
    {"13", "k.txt", [](const std::string& id, const std::string& n) { return id + ",カナ," + n + ",F,19500102"; }},
    {"15", "k.csv", [](const std::string& id, const std::string& n) { return id + ",,,カナ," + n + ",1,19500102"; }},
};

class MalformedFiles : public PatientTest {
protected:
    // The kind's file of three patients with `end` after each line, `bad` (raw bytes) inside the
    // second name.
    std::string file(const Kind& k, const std::string& end, const std::string& bad = "")
    {
        auto encode = [&](const std::string& text) {
            return k.utf16 ? *qz::ConvertText(text, "UTF-8", "UTF-16LE") : qz::ToCp932(text);
        };
        std::string bytes = k.utf16 ? "\xFF\xFE" : "";
        for (const std::string& line : {k.line("101", "一郎"), k.line("102", "二郎"), k.line("103", "三郎")})
            bytes += encode(line + end);
        const std::size_t second = bytes.find(encode("二郎"));
        bytes.insert(second + encode("二").size(), bad);
        return bytes;
    }
};

} // namespace

TEST_F(MalformedFiles, EveryKindReadsItsLinesWhateverEndsThem)
{
    for (const Kind& k : kKinds) {
        for (const char* end : {"\r", "\n", "\r\n"}) {
            SCOPED_TRACE(std::string("kind ") + k.kind + (end[0] == '\r' ? end[1] ? " CR LF" : " CR" : " LF"));
            db.exec("DELETE FROM T_KANJYA");
            putBytes(k.file, file(k, end));
            tick(k.kind);
            EXPECT_EQ(patients("KANJYAID, SHIMEI"), (Rows{"101|一郎", "102|二郎", "103|三郎"}));
            EXPECT_FALSE(present(k.file));
        }
    }
}

TEST_F(MalformedFiles, AFileThatDoesNotDecodeIsSetAsideWithItsReasonAndStoresNothing)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(std::string("kind ") + k.kind);
        db.exec("DELETE FROM T_KANJYA");
        logs.clear();
        fs::remove_all(env.quarantine);
        // CP932 has no character 81 20; UTF-16 has no lone low surrogate.
        putBytes(k.file, file(k, "\r\n", k.utf16 ? std::string("\x00\xDC", 2) : std::string("\x81\x20")));
        const qz::patients::PatientReadResult r = tick(k.kind);
        EXPECT_EQ(r.setAside, 1);
        EXPECT_EQ(patients("KANJYAID"), Rows{});
        EXPECT_FALSE(present(k.file));
        EXPECT_TRUE(fs::exists(env.quarantine / k.file));
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find("文字コードが不正"), std::string::npos) << logs[0];
    }
}
