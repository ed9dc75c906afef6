#include "tests/main/send/SendFixture.h"

#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/send/DataSend.h"

namespace fs = std::filesystem;

namespace qz::send::test {

std::chrono::system_clock::time_point FixedTime()
{
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 9;
    tm.tm_min = 8;
    tm.tm_sec = 7;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

namespace {
// The results schema is made once per test process and copied for each fixture: creating its
// tables and indexes is most of a fixture's cost.
struct SchemaTemplate {
    fs::path file;
    SchemaTemplate()
    {
        fs::path dir = fs::temp_directory_path() / ("qz_send_schema_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = dir / "template.hvm";
        fs::remove(file);
        qz::sql::Database db(file);
        db.exec("PRAGMA synchronous=OFF");
        qz::db::CreateResultsSchema(db);
        // Without the send's marks, every send is made whole; a test of a send made again
        // creates them (CreatePendingSendsTable).
        db.exec("DROP TABLE T_SENDPENDING; DROP TABLE T_SENDDELIVERED; DROP TABLE T_SENDPLANNED");
        db.exec("PRAGMA journal_mode=DELETE");
    }
    ~SchemaTemplate()
    {
        std::error_code ec;
        fs::remove_all(file.parent_path(), ec);
    }
};

const fs::path& TemplateFile()
{
    static const SchemaTemplate t;
    return t.file;
}

qz::sql::Database OpenDb(const fs::path& root)
{
    fs::create_directories(root / "QZ_Varnet");
    fs::path file = root / "QZ_Varnet" / "QZ_Varnet.hvm";
    fs::copy_file(TemplateFile(), file, fs::copy_options::overwrite_existing);
    qz::sql::Database db(file);
    // A test database need not survive a power cut; without the syncs the suite stays fast.
    db.exec("PRAGMA synchronous=OFF");
    return db;
}
} // namespace

SendFixture::SendFixture()
    : db(OpenDb(temp.root())), env{db, settings, tables, counters}
{
    env.log = [this](std::string_view code, std::string_view msg) { log.push_back(std::string(code) + "|" + std::string(msg)); };
    env.clock = [] { return FixedTime(); };
    env.sleep = [this](std::chrono::milliseconds d) { slept.push_back(d); };
}

bool SendFixture::SendStoppedAt(const std::string& key, SendStep step)
{
    struct Stopped {};
    const SendStepSeam stop = [step](SendStep at, std::string_view) {
        if (at == step) throw Stopped{};
    };
    env.stepSeam = &stop;
    bool stopped = false;
    try {
        DataSend(env, key, "1");
    } catch (const Stopped&) {
        stopped = true;
    }
    env.stepSeam = nullptr;
    return stopped;
}

void SendFixture::AddHeader(const std::string& key, const std::string& kiki, const std::string& patientId,
                            const std::string& ymd, const std::string& status, const std::string& sex,
                            const std::string& hm)
{
    qz::sql::Statement st(db, "INSERT INTO T_KENSAHEAD (KEYNO, KENSAKIKICD, KANJYAID, KENSAYMD, STATUS, SEX, KENSAHM, "
                              "DELETEFLG) VALUES (?, ?, ?, ?, ?, ?, ?, '0')");
    st.bindAll(key, kiki, patientId, ymd, status, sex, hm);
    st.run();
}

void SendFixture::SetHeader(const std::string& key, const std::string& column, const std::string& value)
{
    qz::sql::Statement st(db, "UPDATE T_KENSAHEAD SET " + qz::sql::QuoteIdent(column) + " = ? WHERE KEYNO = ?");
    st.bindAll(value, key);
    st.run();
}

void SendFixture::SetHeaderNull(const std::string& key, const std::string& column)
{
    qz::sql::Statement st(db, "UPDATE T_KENSAHEAD SET " + qz::sql::QuoteIdent(column) + " = NULL WHERE KEYNO = ?");
    st.bind(1, key);
    st.run();
}

void SendFixture::AddItems(const std::string& key, const std::vector<Item>& items)
{
    int renban = 1;
    for (const auto& it : items) {
        char rb[8];
        std::snprintf(rb, sizeof rb, "%04d", renban++);
        qz::sql::Statement st(db, "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT, IJYOFLG, "
                                  "KIJYUNFROM, KIJYUNTO, TANI, \"OPTION\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        st.bindAll(key, std::string(rb), it.code, it.name, it.value, it.ijyo, it.from, it.to, it.tani, it.option);
        st.run();
    }
}

void SendFixture::SetItem(const std::string& key, int index, const std::string& column, const std::string& value)
{
    char rb[8];
    std::snprintf(rb, sizeof rb, "%04d", index);
    qz::sql::Statement st(db, "UPDATE T_KENSABODY SET " + qz::sql::QuoteIdent(column) +
                                  " = ? WHERE KEYNO = ? AND RENBAN = ?");
    st.bindAll(value, key, std::string(rb));
    st.run();
}

void SendFixture::AddPatient(const std::string& id, const std::string& name, const std::string& kana,
                             const std::string& sex, const std::string& birth)
{
    qz::sql::Statement st(db, "INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD) VALUES (?, ?, ?, ?, ?)");
    st.bindAll(id, name, kana, sex, birth);
    st.run();
}

fs::path SendFixture::EnableTarget(const std::string& section, const std::string& key)
{
    fs::path out = Folder(section);
    settings.Set(section, "Output", "1");
    settings.Set(section, key, out.string());
    return out;
}

fs::path SendFixture::Folder(const std::string& name)
{
    fs::path p = temp.root() / name;
    fs::create_directories(p);
    return p;
}

std::string SendFixture::ReadText(const fs::path& p) const
{
    std::string bytes;
    qz::ReadFileBytes(p, bytes);
    return qz::FromCp932(bytes);
}

std::vector<fs::path> SendFixture::FilesIn(const fs::path& dir) const
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string QuotedLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? ",\"" : "\"") + fields[i] + "\"";
    return line + "\r\n";
}

LinkedProductStandIn::LinkedProductStandIn(SendFixture& fx) : labo(fx.Folder("labo"))
{
    fx.settings.Set("QZ_Base", "Output", "1");
    fx.settings.Set("QZ_Base", "PathLabo", labo.string());
    fx.env.pages = &pages;
    fx.env.sleep = [this](std::chrono::milliseconds d) { slept.push_back(d); };
    fx.env.playSound = [this](const std::string& s) { sounds.push_back(s); };
}

TableRow MasterRow(std::string code, std::string name, std::string from, std::string to, std::string output,
                   std::string outName, std::string unit, std::string instrument, std::string kind)
{
    TableRow r(16);
    r[kijyun::Code] = code;
    r[kijyun::Name] = name;
    r[kijyun::MaleFrom] = from;
    r[kijyun::MaleTo] = to;
    r[kijyun::Output] = output;
    r[kijyun::OutName] = outName;
    r[kijyun::Unit] = unit;
    r[kijyun::Instrument] = instrument;
    r[kijyun::MaleKind] = kind;
    return r;
}

fs::path SendFixture::OnlyFile(const fs::path& dir) const
{
    auto files = FilesIn(dir);
    EXPECT_EQ(files.size(), 1u) << dir;
    return files.empty() ? fs::path() : files[0];
}

std::string SendFixture::Bytes(const fs::path& p)
{
    std::string bytes;
    qz::ReadFileBytes(p, bytes);
    return bytes;
}

std::vector<std::string> SendFixture::CrLfLines(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t pos = 0; pos < text.size();) {
        size_t e = text.find("\r\n", pos);
        if (e == std::string::npos) e = text.size();
        out.push_back(text.substr(pos, e - pos));
        pos = e + 2;
    }
    return out;
}

} // namespace qz::send::test
