#include "main/patients/kinds/PatientImport.h"

#include "base/foundation/Files.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/SqliteBusy.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "main/patients/kinds/KindTable.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace qz::patients {
namespace {

constexpr PatientSetKeys kSets[] = {
    {"Patient", "PathPatient", "FilePatient"},
    {"Patient2", "PathPatient2", "FilePatient2"},
};

std::string LowerExtension(const fs::path& file)
{
    std::string ext = file.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    return qz::AsciiLower(ext);
}

// The files of the folder road in pass order, each pass in name order, whatever their names
// (a name that begins with "." too). Subfolders are left alone.
std::vector<fs::path> FolderFiles(const fs::path& folder, const KindRow& row)
{
    std::vector<fs::path> all;
    std::error_code ec;
    for (const fs::directory_entry& e : qz::WalkFolder(folder, ec)) {
        // A file held under a reader's claimed name is that reader's, not a new patient file.
        if (qz::WalkEntryOf(e) == qz::WalkEntry::File && !qz::IsClaimedName(e.path().filename().string()))
            all.push_back(e.path());
    }
    std::vector<fs::path> files;
    for (std::string_view pass : row.passes) {
        if (pass.empty())
            break;
        for (const fs::path& file : all)
            if (pass == "*" || LowerExtension(file) == pass)
                files.push_back(file);
    }
    return files;
}

// The text of a file in its kind's form, every byte checked; its error says why it does not decode.
qz::CheckedText Decode(const std::string& bytes, TextForm form)
{
    switch (form) {
    case TextForm::Cp932:
        return qz::DecodeCp932(bytes);
    case TextForm::Utf16: {
        std::string_view body = bytes;
        if (body.size() >= 2 && static_cast<unsigned char>(body[0]) == 0xFF &&
            static_cast<unsigned char>(body[1]) == 0xFE)
            body.remove_prefix(2);
        std::optional<std::string> text = qz::ConvertText(body, "UTF-16LE", "UTF-8");
        if (!text) return {{}, "UTF-16 でない"};
        return {std::move(*text), {}};
    }
    case TextForm::Xml:
        break;
    }
    return qz::DecodeXml(bytes, qz::XmlUndeclared::Utf8);
}

// Text in the form its file came in, for a copy of some of its lines.
std::string Encode(const std::string& text, TextForm form)
{
    switch (form) {
    case TextForm::Cp932:
        return qz::ToCp932(text);
    case TextForm::Utf16:
        return qz::ConvertText(text, "UTF-8", "UTF-16LE").value_or(text);
    case TextForm::Xml:
        break;
    }
    return text;
}

} // namespace

const PatientSetKeys* SetKeys(std::string_view set)
{
    if (set == "1")
        return &kSets[0];
    if (set == "2")
        return &kSets[1];
    return nullptr;
}

PatientImport::PatientImport(PatientImportEnv env) : env_(std::move(env)) {}

PatientImport::~PatientImport() = default;

std::chrono::system_clock::time_point PatientImport::Now() const
{
    return env_.clock ? env_.clock() : std::chrono::system_clock::now();
}

void PatientImport::LogOnce(const std::string& key, const std::string& message)
{
    if (logged_.insert(key + "\n" + message).second && env_.log)
        env_.log(message);
}

PatientReadResult PatientImport::Read(const PatientSet& set)
{
    PatientReadResult result;
    const KindRow* row = FindKind(set.kind);
    if (!row || !row->read)
        return result;
    if (qz::UnsafeImportFolder(set.folder, env_.dataFolder)) {
        LogOnce(set.folder.string(), "患者ファイルのフォルダの指定が不正なため読込まない :" + set.folder.string());
        return result;
    }
    const bool singleFile = !row->folderOnly && !set.file.empty();
    std::vector<fs::path> listed;
    std::string scope;
    std::error_code ec;
    if (singleFile) {
        const fs::path file = set.folder / set.file;
        scope = std::to_string(set.set) + "|" + file.string();
        if (qz::IsPlainFile(file))
            listed.push_back(file);
        else if (fs::is_symlink(file, ec))
            qz::ReportLeftEntry(file);
    } else {
        scope = std::to_string(set.set) + "|" + set.folder.string() + "|" + set.kind;
        fs::create_directory(set.folder, ec); // a missing folder is made; failing, nothing is listed
        listed = FolderFiles(set.folder, *row);
    }
    qz::ReadyFiles& steady = steady_.try_emplace(scope, env_.ready).first->second;
    const std::int64_t now =
        env_.seconds ? env_.seconds() : std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
    // The files taken at an earlier tick go once they stayed as they were read; what was added to
    // one after its read lies under its name again, for a later tick.
    qz::HeldFiles& held = held_[scope];
    if (!held.Holds() && env_.ready.quietSeconds > 0)
        held.SetRules({env_.ready.quietSeconds, qz::ClaimOwnerName("QZPatient-" + std::to_string(set.set), env_.dataFolder),
                       {}, [this](const std::string& m) { if (env_.log) env_.log(m); }});
    held.Look({set.folder}, now);
    const std::vector<fs::path> ready = steady.Ready(listed, now);
    for (const fs::path& file : ready) {
        const Taken taken = ImportFile(*row, file, singleFile, set.animal, steady, held, now);
        if (taken == Taken::Imported)
            ++result.imported;
        else if (taken == Taken::SetAside)
            ++result.setAside;
        else if (taken == Taken::Wait) {
            result.waiting = true;
            break;
        }
    }
    return result;
}

PatientImport::Taken PatientImport::ImportFile(const KindRow& row, const fs::path& file, bool singleFile,
                                               bool animal, qz::ReadyFiles& steady, qz::HeldFiles& held,
                                               std::int64_t tick)
{
    bool moved = false;
    std::string bytes;
    if (!qz::ReadFileBytes(file, bytes)) {
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            steady.Forget(file); // taken away by its writer
            return Taken::Left;
        }
        SetAside(file, "読めない", steady, moved);
        return moved ? Taken::SetAside : Taken::Left;
    }
    // Changed since the look that found it still: its writer is at it again; the next ticks take it.
    const std::optional<qz::FileMark> read = qz::FileMarkOf(file);
    if (!read || read != steady.Seen(file) || read->size != bytes.size())
        return Taken::Left;
    const qz::CheckedText text = Decode(bytes, row.form);
    if (!text.ok()) {
        SetAside(file, "文字コードが不正: " + text.error, steady, moved);
        return moved ? Taken::SetAside : Taken::Left;
    }

    qz::sql::Database* db = nullptr;
    try {
        db = &env_.results();
    } catch (const std::exception& e) {
        LogOnce("open", std::string("データベースが使用できないため患者ファイル取込待ち :") + e.what());
        return Taken::Wait;
    }
    std::string refused;
    try {
        qz::sql::Transaction transaction(*db);
        KindContext ctx{*db, animal, Now()};
        row.read(KindFile{text.text, singleFile}, ctx);
        transaction.commit();
        refused = std::move(ctx.refused);
    } catch (const qz::sql::SqliteError& e) {
        if (qz::sql::IsBusy(e)) {
            LogOnce("busy|" + file.string(), "データベースが使用中のため患者ファイル取込待ち :" + file.string());
            return Taken::Wait;
        }
        SetAside(file, std::string("登録できない: ") + e.what(), steady, moved);
        return moved ? Taken::SetAside : Taken::Left;
    } catch (const std::exception& e) {
        SetAside(file, std::string("形式が不正: ") + e.what(), steady, moved);
        return moved ? Taken::SetAside : Taken::Left;
    }

    // A file its writer added to while its patients were stored holds more than was read: it stays,
    // and is read again whole once it is still (the upserts make the second reading harmless).
    const std::optional<qz::FileMark> now = qz::FileMarkOf(file);
    if (now && now != read) {
        if (env_.log)
            env_.log("取込後に変更されたため患者ファイルを削除しない :" + file.string());
        return Taken::Imported;
    }
    // The lines that gave no patient are kept before the file goes; a file whose lines cannot be
    // kept stays where it is, unread while it stays as it is.
    if (!refused.empty() && !KeepRefusedLines(file, Encode(refused, row.form), steady))
        return Taken::Imported;
    // Held until it stays as it was read: a writer on another machine may still add to it.
    if (held.Hold(file, *read, tick)) {
        steady.Forget(file);
        return Taken::Imported;
    }
    std::error_code ec;
    if (!fs::remove(file, ec) && ec) {
        const auto mark = steady.Seen(file);
        LogOnce(file.string() + "|" + std::to_string(mark ? mark->time : 0),
                "取込済みの患者ファイルが削除できません :" + file.string() + ":" + ec.message());
        steady.Taken(file);
    } else {
        steady.Forget(file);
    }
    return Taken::Imported;
}

bool PatientImport::KeepRefusedLines(const fs::path& file, const std::string& bytes, qz::ReadyFiles& steady)
{
    std::string error = "退避フォルダの指定なし";
    fs::path copy;
    if (!env_.quarantine.empty()) {
        std::error_code ec;
        fs::create_directories(env_.quarantine, ec);
        error.clear();
        if (qz::WriteToFreeName(env_.quarantine, file.filename(), bytes, copy, &error)) {
            if (env_.log) env_.log("取込まなかった患者行を退避 :" + file.string() + " -> " + copy.string());
            return true;
        }
    }
    steady.Taken(file);
    const auto mark = steady.Seen(file);
    LogOnce(file.string() + "|" + std::to_string(mark ? mark->time : 0),
            "取込まなかった患者行が退避できないため患者ファイルを削除しない (" + error + ") :" + file.string());
    return false;
}

void PatientImport::SetAside(const fs::path& file, const std::string& reason, qz::ReadyFiles& steady, bool& moved)
{
    std::error_code ec;
    fs::path target;
    if (env_.quarantine.empty()) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    } else {
        fs::create_directories(env_.quarantine, ec);
        if (!ec) ec = qz::MoveToFreeName(file, env_.quarantine, target);
    }
    moved = !ec;
    if (moved) {
        steady.Forget(file);
        if (env_.log)
            env_.log("患者ファイルが取り込めないため退避 (" + reason + ") :" + file.string() + " -> " + target.string());
        return;
    }
    // Left where it is, and not read again while it stays as it is.
    steady.Taken(file);
    const auto mark = steady.Seen(file);
    LogOnce(file.string() + "|" + std::to_string(mark ? mark->time : 0),
            "患者ファイルが取り込めず退避もできません (" + reason + ") :" + file.string() + ":" + ec.message());
}

} // namespace qz::patients
