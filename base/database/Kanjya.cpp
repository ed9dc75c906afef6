#include "base/database/Kanjya.h"
#include "base/database/PatientId.h"

#include "base/database/DbClock.h"
#include "base/database/DbDetail.h"
#include "base/foundation/AppendOnce.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace qz::db {
namespace {

using detail::ColumnValues;
using qz::sql::Statement;

enum class Write { Always, IfSet };

struct Field {
    std::string_view column;
    std::string value;
    Write onInsert;
    Write onUpdate;
};

// A birth date is stored only as eight digits once "/" and "-" are taken out.
std::string BirthValue(std::string_view birth)
{
    std::string out;
    for (char c : birth)
        if (c != '/' && c != '-')
            out += c;
    return out.size() == 8 && detail::DigitsValue(out) >= 0 ? out : std::string();
}

// The main program's send keeps, for a record that failed at some target, the targets that took it
// (T_SENDDELIVERED) and the file steps planned for a pending send (T_SENDPLANNED), so that the
// send made again gives no target the record twice. A target that took the record took what the
// sends read of its patient too (KanjyaSentValues): once that changes, wherever the change is made
// (an import of the patient file, a registration in the main list, a correction of the record),
// every target must get the record again, so those marks of the patient's records go (the send
// reads the patient of a header by its ID as the header holds it). A write that changes only what
// no target takes (a stamp, a free attribute no writer sends, blanks around a value) keeps them.
class SendMarksOfPatient {
public:
    SendMarksOfPatient(Database& db, std::string_view id) : db_(db), id_(id)
    {
        if (!db_.tableExists("T_SENDDELIVERED") || !db_.tableExists("T_SENDPLANNED")) return;
        auto stLease = db_.cached(
            "SELECT 1 WHERE EXISTS (SELECT 1 FROM T_SENDDELIVERED WHERE KEYNO IN (" + std::string(kKeys) + ")) "
            "OR EXISTS (SELECT 1 FROM T_SENDPLANNED WHERE KEYNO IN (" + std::string(kKeys) + "))");
        qz::sql::Statement& st = *stLease;
        st.bind(1, id_);
        if (st.step()) before_ = KanjyaSentText(db_, id_);
    }
    // After the row was written, in the same transaction.
    void Settle()
    {
        if (!before_ || KanjyaSentText(db_, id_) == *before_) return;
        for (const char* table : {"T_SENDDELIVERED", "T_SENDPLANNED"}) {
            auto stLease = db_.cached("DELETE FROM " + std::string(table) + " WHERE KEYNO IN (" + std::string(kKeys) + ")");
            qz::sql::Statement& st = *stLease;
            st.bind(1, id_);
            st.run();
        }
        before_.reset();
    }

private:
    static constexpr std::string_view kKeys = "SELECT KEYNO FROM T_KENSAHEAD WHERE KANJYAID = ?1";
    Database& db_;
    std::string id_;
    std::optional<std::string> before_;  // none when the patient's records have no marks
};

bool Upsert(Database& db, std::string_view id, std::string_view birth, const std::vector<Field>& fields)
{
    // An empty ID would become a patient row no look-up can tell apart.
    if (id.empty())
        return false;
    detail::WriteScope scope(db);
    SendMarksOfPatient marks(db, id);
    bool exists;
    {
        auto stLease = db.cached("SELECT 1 FROM T_KANJYA WHERE KANJYAID = ?1");
        qz::sql::Statement& st = *stLease;
        st.bind(1, id);
        exists = st.step();
    }
    ColumnValues cols;
    for (const auto& f : fields) {
        Write w = exists ? f.onUpdate : f.onInsert;
        if (w == Write::Always || !f.value.empty())
            cols.emplace_back(f.column, f.value);
    }
    std::string b = BirthValue(birth);
    if (!b.empty())
        cols.emplace_back("BIRTHYMD", b);
    if (exists) {
        cols.emplace_back("KOSINYMD", NowStamp());
        detail::UpdateWhere(db, "T_KANJYA", cols, "KANJYAID = ?", {id});
    } else {
        cols.insert(cols.begin(), {"KANJYAID", std::string(id)});
        cols.emplace_back("TOROKUYMD", NowStamp());
        detail::InsertRow(db, "T_KANJYA", cols);
    }
    marks.Settle();
    scope.commit();
    return true;
}

std::vector<Field> NameFields(std::string_view name, std::string_view kana, std::string_view sex)
{
    return {{"SHIMEI", std::string(name), Write::Always, Write::IfSet},
            {"SHIMEIKANA", std::string(kana), Write::Always, Write::IfSet},
            {"SEX", std::string(sex), Write::Always, Write::IfSet}};
}

// Reads columns of one patient, each trimmed; false when there is no such patient.
template <std::size_t N>
bool ReadPatient(Database& db, std::string_view id, const char* columns, std::array<std::string, N>& out)
{
    out = {};
    auto stLease = db.cached(std::string("SELECT ") + columns + " FROM T_KANJYA WHERE KANJYAID = ?1 LIMIT 1");
    qz::sql::Statement& st = *stLease;
    st.bind(1, id);
    if (!st.step())
        return false;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = detail::Trim(st.text(static_cast<int>(i)));
    return true;
}

std::string SexText(std::string_view sex, std::string_view format)
{
    struct Row { const char* fmt; const char* male; const char* female; };
    static constexpr Row rows[] = {{"2", "M", "F"}, {"3", "男性", "女性"}, {"4", "男", "女"}};
    for (const auto& r : rows)
        if (format == r.fmt)
            return sex == "1" ? r.male : sex == "2" ? r.female : "";
    return std::string(sex);  // "1" and any other format: the stored code
}

std::string BirthText(const std::string& birth, std::string_view format)
{
    if (format == "1")
        return birth;
    if (format != "2" && format != "3")
        return {};
    if (birth.size() != 8)
        return {};
    const char* sep = format == "2" ? "/" : "-";
    return birth.substr(0, 4) + sep + birth.substr(4, 2) + sep + birth.substr(6, 2);
}

// The unquoted layout cannot carry a comma or a line break inside a value.
std::string Unquoted(std::string_view v)
{
    std::string out;
    for (char c : v) {
        if (c == ',') out += "，";
        else if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

std::string Quoted(std::string_view v)
{
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += "\"\"";
        else out += c;
    }
    return out + "\"";
}

} // namespace

bool KanjyaSave(Database& db, std::string_view id, std::string_view name, std::string_view kana,
                std::string_view sex, std::string_view birth, std::string_view address)
{
    auto fields = NameFields(name, kana, sex);
    fields.push_back({"KOMOKU08", std::string(address), Write::IfSet, Write::IfSet});
    return Upsert(db, id, birth, fields);
}

bool KanjyaSaveFull(Database& db, std::string_view id, std::string_view name, std::string_view kana,
                    std::string_view sex, std::string_view birth, const std::array<std::string, 13>& komoku)
{
    static constexpr std::string_view kCols[13] = {"KOMOKU03", "KOMOKU04", "KOMOKU05", "KOMOKU06", "KOMOKU07",
                                                   "KOMOKU08", "KOMOKU09", "KOMOKU10", "KOMOKU11", "KOMOKU12",
                                                   "KOMOKU13", "KOMOKU14", "KOMOKU15"};
    auto fields = NameFields(name, kana, sex);
    for (std::size_t i = 0; i < 13; ++i) {
        // The empty test is on the value as passed: blanks only store an empty text.
        if (!komoku[i].empty())
            fields.push_back({kCols[i], detail::Trim(komoku[i]), Write::Always, Write::Always});
    }
    return Upsert(db, id, birth, fields);
}

bool KanjyaSaveKomoku(Database& db, std::string_view id, std::string_view name, std::string_view kana,
                      std::string_view sex, std::string_view species, std::string_view animalSex,
                      std::string_view birth)
{
    auto fields = NameFields(name, kana, sex);
    fields.push_back({"KOMOKU01", std::string(species), Write::Always, Write::Always});
    fields.push_back({"KOMOKU02", std::string(animalSex), Write::Always, Write::Always});
    return Upsert(db, id, birth, fields);
}

int KanjyaGet(Database& db, std::string_view id, Patient& out)
{
    std::array<std::string, 4> v;
    bool found = ReadPatient(db, id, "SHIMEI, SHIMEIKANA, SEX, BIRTHYMD", v);
    out = Patient{v[0], v[1], v[2], v[3]};
    return found ? 0 : 1;
}

int KanjyaGetEitherForm(Database& db, std::string_view id, Patient& out)
{
    if (KanjyaGet(db, id, out) == 0) return 0;
    const std::string number = PatientIdNumberForm(id);
    return number != id ? KanjyaGet(db, number, out) : 1;
}

std::unordered_map<std::string, Patient> KanjyaGetMany(Database& db, const std::vector<std::string>& ids)
{
    constexpr std::size_t kChunk = 100;
    std::unordered_map<std::string, Patient> out;
    std::vector<std::string> wanted;
    {
        std::unordered_set<std::string_view> seen;
        for (const auto& id : ids)
            if (!id.empty() && seen.insert(id).second)
                wanted.push_back(id);
    }
    if (wanted.empty())
        return out;
    // One statement text for every chunk: a short last chunk repeats its last ID. Rows come in
    // table order, so a (legacy, unindexed) file with a patient twice gives the first, as KanjyaGet.
    std::string sql = "SELECT KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD FROM T_KANJYA WHERE KANJYAID IN (?1";
    for (std::size_t i = 2; i <= kChunk; ++i)
        sql += ",?" + std::to_string(i);
    sql += ") ORDER BY rowid";
    auto stLease = db.cached(sql);
    qz::sql::Statement& st = *stLease;
    for (std::size_t from = 0; from < wanted.size(); from += kChunk) {
        st.reset();
        for (std::size_t i = 0; i < kChunk; ++i)
            st.bind(static_cast<int>(i) + 1, wanted[std::min(from + i, wanted.size() - 1)]);
        while (st.step())
            out.emplace(st.text(0), Patient{detail::Trim(st.text(1)), detail::Trim(st.text(2)),
                                            detail::Trim(st.text(3)), detail::Trim(st.text(4))});
    }
    return out;
}

void KanjyaKomokuGet(Database& db, std::string_view id, std::string& species, std::string& animalSex)
{
    std::array<std::string, 2> v;
    ReadPatient(db, id, "KOMOKU01, KOMOKU02", v);
    species = v[0];
    animalSex = v[1];
}

std::array<std::string, 15> KanjyaGetAll(Database& db, std::string_view id)
{
    return KanjyaSentValues(db, id).value_or(std::array<std::string, 15>{});
}

std::optional<std::array<std::string, 15>> KanjyaSentValues(Database& db, std::string_view id)
{
    std::array<std::string, 15> v;
    if (!ReadPatient(db, id,
                     "SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU03, KOMOKU04, KOMOKU05, KOMOKU06, KOMOKU07, KOMOKU08,"
                     " KOMOKU10, KOMOKU11, KOMOKU12, KOMOKU13, KOMOKU14",
                     v))
        return std::nullopt;
    return v;
}

std::string KanjyaSentText(Database& db, std::string_view id)
{
    const auto values = KanjyaSentValues(db, id);
    if (!values) return {};
    std::string row = "\x1e";
    for (const std::string& v : *values) {
        row += v;
        row += '\x1f';
    }
    return row;
}

CsvOutResult KanjyaCsvOut(Database& db, std::string_view layout, const std::filesystem::path& folder,
                          std::string_view fileName, std::string_view sexFormat, std::string_view birthFormat,
                          std::filesystem::path* outFile)
{
    std::string text;
    int rows = 0;
    {
        auto stLease = db.cached("SELECT KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD FROM T_KANJYA ORDER BY rowid");
        qz::sql::Statement& st = *stLease;
        while (st.step()) {
            ++rows;
            std::string id = detail::Trim(st.text(0)), name = detail::Trim(st.text(1)),
                        kana = detail::Trim(st.text(2)), sex = SexText(detail::Trim(st.text(3)), sexFormat),
                        birth = BirthText(detail::Trim(st.text(4)), birthFormat);
            if (layout == "2") {
                text += Unquoted(id) + "," + Unquoted(kana) + "," + Unquoted(name) + "," + Unquoted(birth) + ",," +
                        Unquoted(sex) + "\r\n";
            } else if (layout == "3") {
                text += Quoted(id) + "," + Quoted(kana) + "," + Quoted(name) + "," + Quoted(birth) + "," +
                        Quoted(sex);
                for (int i = 0; i < 6; ++i)
                    text += ",\"\"";
                text += "\r\n";
            }
        }
    }
    if (rows == 0)
        return CsvOutResult::NoPatients;
    std::string name;
    if (layout == "3")
        name = "PDATA_" + NowStamp() + ".csv";
    else
        name = fileName.empty() ? NowStamp() + ".csv" : std::string(fileName);
    std::filesystem::path path = folder / name;
    if (outFile)
        *outFile = path;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return CsvOutResult::WriteFailed;
    return qz::AppendToFile(path, qz::ToCp932(text)) ? CsvOutResult::Written : CsvOutResult::WriteFailed;
}

void KanjyaDelete(Database& db, std::string_view id)
{
    detail::WriteScope scope(db);
    SendMarksOfPatient marks(db, id);
    {
        auto stLease = db.cached("DELETE FROM T_KANJYA WHERE KANJYAID = ?1");
        qz::sql::Statement& st = *stLease;
        st.bind(1, id).run();
    }
    marks.Settle();
    scope.commit();
}

} // namespace qz::db
