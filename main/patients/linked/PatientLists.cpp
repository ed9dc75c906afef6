#include "main/patients/linked/PatientLists.h"

#include <chrono>

#include "base/database/Kanjya.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Files.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/TextLines.h"
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/linked/ProductFiles.h"

#include <algorithm>
#include <optional>

namespace fs = std::filesystem;

namespace qz::patients {
namespace {

// Where each list keeps its fields (-1: the list has none).
struct ListLayout {
    const char* file;
    int name, sex, birth, address, animalSecond;
    bool seiEmpty;
};
constexpr ListLayout kNameCsv{"name.csv", 2, 5, 3, 4, 6, false};
constexpr ListLayout kUkeCsv{"uke.csv", 3, 2, -1, -1, 3, true};
constexpr ListLayout kRecentCsv{"recent_namel.csv", 2, 5, 3, -1, 6, true};

bool Digits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Padded(const std::string& part, size_t width)
{
    return Digits(part) && part.size() < width ? std::string(width - part.size(), '0') + part : part;
}

std::string Rebuilt(const std::string& date, char sep)
{
    if (date.find(sep) == std::string::npos) return date;
    const std::vector<std::string> p = qz::Split(date, sep);
    if (p.size() < 3) return date;
    return Padded(p[0], 4) + Padded(p[1], 2) + Padded(p[2], 2);
}

std::string At(const std::vector<std::string>& f, int i)
{
    return i >= 0 && static_cast<size_t>(i) < f.size() ? f[static_cast<size_t>(i)] : std::string();
}

// One list read into patients, with what the animal upsert needs beside them.
struct ListRow {
    ListPatient p;
    std::string address, species, animalSex;
};

// The patients of a list; nullopt when it holds bytes that are not Shift_JIS (a name read through
// them would be stored garbled over a good one). `refused` gets the lines that give no patient.
std::optional<std::vector<ListRow>> ReadRows(const std::string& bytes, const ListLayout& l, std::string& refused)
{
    const std::optional<std::string> text = qz::FromCp932Strict(bytes);
    if (!text) return std::nullopt;
    std::vector<ListRow> rows;
    const int trigger = std::max(l.name, l.sex);
    qz::ForEachLine(*text, [&](std::string_view line) {
        const std::vector<std::string> f = qz::Split(line, ',');
        if (static_cast<int>(f.size()) <= trigger) return RefuseLine(refused, line);
        if (f[0].empty()) RefuseLine(refused, line);
        ListRow r;
        r.p.id = f[0];
        r.p.kana = f[1];
        r.p.name = At(f, l.name);
        r.p.sex = ListSexWord(At(f, l.sex), l.seiEmpty);
        r.p.birth = l.birth < 0 ? std::string() : ListBirthDate(At(f, l.birth));
        r.address = At(f, l.address);
        r.species = At(f, l.sex);
        r.animalSex = At(f, l.animalSecond);
        rows.push_back(std::move(r));
    });
    return rows;
}

constexpr const char* kUndecodable = "QZ_Baseの患者情報が取り込めないため退避 (文字コードが不正) :";

fs::path QuarantineOf(const ListSetup& setup) { return setup.localFolder / "Quarantine" / "Patient"; }

// Keeps the lines of a list that gave no patient in the quarantine folder, with a log line; false
// when they could not be kept (the list then stays for the next run).
bool KeepRefused(const ListSetup& setup, const char* file, const std::string& refused)
{
    if (refused.empty()) return true;
    std::error_code ec;
    fs::create_directories(QuarantineOf(setup), ec);
    fs::path target;
    std::string error;
    const bool kept = !ec && qz::WriteToFreeName(QuarantineOf(setup), file, qz::ToCp932(refused), target, &error);
    if (!setup.log) return kept;
    if (kept) setup.log(std::string("取込まなかった患者行を退避 :") + file + " -> " + target.string());
    else setup.log(std::string("取込まなかった患者行を退避できません ") + file + " " + (ec ? ec.message() : error));
    return kept;
}

// Stores the rows in one transaction; false (logged) when the database would not take them.
bool Store(qz::sql::Database& db, const ListSetup& setup, const std::vector<ListRow>& rows, const char* file)
{
    try {
        qz::sql::Transaction tx(db);
        for (const ListRow& r : rows) {
            if (setup.animal)
                qz::db::KanjyaSaveKomoku(db, r.p.id, r.p.name, r.p.kana, r.p.sex, r.species, r.animalSex, r.p.birth);
            else
                qz::db::KanjyaSave(db, r.p.id, r.p.name, r.p.kana, r.p.sex, r.p.birth, r.address);
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        if (setup.log) setup.log(std::string("QZ_Baseの患者情報を保存できません ") + file + " " + e.what());
        return false;
    }
}

std::int64_t Seconds(const ListSetup& setup)
{
    return setup.seconds
               ? setup.seconds()
               : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

qz::ReadyFiles& SeenLists(const ListSetup& setup, const fs::path& product)
{
    return setup.memory->lists.try_emplace(product.filename().string(), setup.ready).first->second;
}

// True when the product's list (a plain file, never a link) is as it was at the previous run.
bool SteadyList(const ListSetup& setup, const fs::path& product, std::int64_t now)
{
    if (!qz::IsPlainFile(product)) return false;
    return !SeenLists(setup, product).Ready({product}, now).empty();
}

// Copies a steady short list of the product into the data folder and takes it from the product:
// held under a hidden name beside it where a quiet time is set (a writer that kept its handle
// writes on into the held file, and what it adds comes back under the list's name), else removed.
// False, with the product's file left for a later run, when it changed since it was seen steady or
// could not be copied or taken.
bool TakeFromProduct(const ListSetup& setup, const fs::path& product, const fs::path& local, std::int64_t now)
{
    qz::ReadyFiles& seen = SeenLists(setup, product);
    std::string bytes;
    if (!qz::ReadFileBytes(product, bytes)) {
        if (setup.log) setup.log("QZ_Baseの患者情報を読めません " + product.string());
        return false;
    }
    // Written to since the look that found it steady: taken once it is still again.
    const std::optional<qz::FileMark> read = qz::FileMarkOf(product);
    if (!read || !qz::SameFile(read, seen.Seen(product)) || read->size != bytes.size()) return false;
    std::string error;
    if (!qz::WriteFileAtomic(local, bytes, &error)) {
        if (setup.log) setup.log("QZ_Baseの患者情報を移動できません " + product.string() + " " + error);
        return false;
    }
    qz::HeldFiles& held = setup.memory->held;
    std::error_code ec;
    if (held.Hold(product, *read, now) || fs::remove(product, ec) || !ec) {
        seen.Forget(product);
        return true;
    }
    // The product still holds it: the copy goes, and the list is taken at a later run.
    std::error_code ignored;
    fs::remove(local, ignored);
    if (setup.log) setup.log("QZ_Baseの患者情報を移動できません " + product.string() + " " + ec.message());
    return false;
}

// Stores a short list taken into the data folder, hands its patients on, and removes it. A list
// that cannot be read or stored stays for the next run.
bool TakeLocal(qz::sql::Database& db, const ListSetup& setup, InstrumentPatientFiles& files, const ListLayout& l,
               ListRun& run)
{
    const fs::path local = setup.localFolder / l.file;
    std::string bytes;
    if (!qz::ReadFileBytes(local, bytes)) {
        if (setup.log) setup.log("QZ_Baseの患者情報を読めません " + local.string());
        run.failed = true;
        return false;
    }
    std::string refused;
    const std::optional<std::vector<ListRow>> rows = ReadRows(bytes, l, refused);
    if (!rows) {
        // Set aside whole, as the other patient imports do: nothing of it is stored or handed on.
        std::error_code ec;
        fs::create_directories(QuarantineOf(setup), ec);
        fs::path target;
        if (ec || (ec = qz::MoveToFreeName(local, QuarantineOf(setup), target))) {
            if (setup.log) setup.log("QZ_Baseの患者情報が取り込めず退避もできません " + local.string() + " " + ec.message());
            run.failed = true;
            return false;
        }
        if (setup.log) setup.log(kUndecodable + local.string() + " -> " + target.string());
        run.setAside = true;
        return true;
    }
    if (!Store(db, setup, *rows, l.file)) {
        run.failed = true;
        return false;
    }
    // The lines that gave no patient are kept before the list goes; a list whose lines cannot be
    // kept stays, stored again (the same values) at the next run.
    if (!KeepRefused(setup, l.file, refused)) {
        run.failed = true;
        return false;
    }
    run.stored += static_cast<int>(rows->size());
    int recordNo = 0;
    for (const ListRow& r : *rows) files.Write(setup.instruments, r.p, ++recordNo);
    std::error_code ec;
    fs::remove(local, ec);
    if (ec && setup.log) setup.log("QZ_Baseの患者情報を削除できません " + local.string() + " " + ec.message());
    return true;
}

ListRun ShortListRead(qz::sql::Database& db, const ListSetup& setup, InstrumentPatientFiles& files,
                      const ListLayout& l)
{
    ListRun run;
    std::error_code ec;
    // A list left by a run that could not store it is stored before a new one is taken.
    if (fs::exists(setup.localFolder / l.file, ec) && !TakeLocal(db, setup, files, l, run)) return run;
    if (setup.productData.empty()) return run;
    const std::int64_t now = Seconds(setup);
    // The lists taken at an earlier run go once they stayed as they were read; what the product
    // added to one after its read lies under its name again, taken below as a list of its own.
    qz::HeldFiles& held = setup.memory->held;
    if (!held.Holds() && setup.ready.quietSeconds > 0)
        held.SetRules({setup.ready.quietSeconds, qz::ClaimOwnerName("QZPatientList", setup.localFolder), {}, setup.log});
    held.Look({setup.productData}, now);
    const fs::path product = setup.productData / l.file;
    if (!SteadyList(setup, product, now) || !TakeFromProduct(setup, product, setup.localFolder / l.file, now))
        return run;
    TakeLocal(db, setup, files, l, run);
    return run;
}

} // namespace

std::string ListBirthDate(std::string_view field)
{
    return Rebuilt(Rebuilt(qz::Trim(field), '/'), '-');
}

std::string ListSexWord(std::string_view field, bool seiEmpty)
{
    const std::string s = qz::ReplaceAll(qz::Trim(field), ".", "");
    for (const char* w : {"男性", "男", "イヌ", "犬", "オス", "雄"})
        if (s == w) return "1";
    for (const char* w : {"女性", "女", "ネコ", "猫", "メス", "雌"})
        if (s == w) return "2";
    if (seiEmpty && s == "性") return "";
    return s;
}

ListRun NameCsvRead(qz::sql::Database& db, const ListSetup& setup)
{
    ListRun run;
    if (setup.productData.empty()) return run;
    const fs::path product = setup.productData / kNameCsv.file;
    const fs::path local = setup.localFolder / kNameCsv.file;
    std::error_code ec;
    if (!qz::IsPlainFile(product)) return run;
    const bool steady = SteadyList(setup, product, Seconds(setup));
    if (SameSizeAndTime(product, local)) return run;
    if (!steady) {
        run.waiting = true;
        return run;
    }
    const auto stamp = fs::last_write_time(product, ec);
    std::string bytes;
    if (ec || !qz::ReadFileBytes(product, bytes)) {
        if (setup.log) setup.log("QZ_Baseの患者情報を読めません " + product.string());
        run.failed = true;
        return run;
    }
    // Written to while it was read: taken once it is still again.
    const auto seen = setup.memory->lists[kNameCsv.file].Seen(product);
    if (!seen || seen->size != bytes.size()) {
        run.waiting = true;
        return run;
    }
    std::string refused;
    const std::optional<std::vector<ListRow>> rows = ReadRows(bytes, kNameCsv, refused);
    if (!rows) {
        // The product's own register stays where it is; a copy of it is kept aside with the reason,
        // and nothing of it is stored until the product writes it anew.
        std::error_code dirError;
        fs::create_directories(QuarantineOf(setup), dirError);
        fs::path target;
        const bool kept = !dirError && qz::WriteToFreeName(QuarantineOf(setup), kNameCsv.file, bytes, target);
        if (setup.log)
            setup.log(kept ? kUndecodable + product.string() + " -> " + target.string()
                           : "QZ_Baseの患者情報が取り込めません (文字コードが不正) " + product.string());
        run.setAside = true;
        return run;
    }
    if (!Store(db, setup, *rows, kNameCsv.file)) {
        run.failed = true;
        return run;
    }
    run.stored = static_cast<int>(rows->size());
    // Lines that could not be kept leave the register untaken: read again at the next run.
    if (!KeepRefused(setup, kNameCsv.file, refused)) {
        run.failed = true;
        return run;
    }
    // The copy marks the register as taken; it is renewed only once the rows are stored.
    std::string problem;
    if (!WriteCopyStamped(local, bytes, stamp, problem) && setup.log)
        setup.log("QZ_Baseの患者情報の写しを保存できません " + local.string() + " " + problem);
    return run;
}

ListRun UkeCsvRead(qz::sql::Database& db, const ListSetup& setup, InstrumentPatientFiles& files)
{
    return ShortListRead(db, setup, files, kUkeCsv);
}

ListRun RecentNameCsvRead(qz::sql::Database& db, const ListSetup& setup, InstrumentPatientFiles& files)
{
    return ShortListRead(db, setup, files, kRecentCsv);
}

} // namespace qz::patients
