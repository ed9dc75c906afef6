#include "capture/parsers/eye/TomeyImport.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Files.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cstdio>

namespace qz::parsers::eye {

namespace fs = std::filesystem;

namespace {

// The inputs of the link folder: a file that a CSV lists to go with it is never one of them.
constexpr std::string_view kInputs = "*.csv";

} // namespace

void ImportTomeyCsv(ParseRun& run, std::span<const std::string_view> keys,
                    const std::function<CsvDone(const std::vector<BracketLine>&, const fs::path&)>& read)
{
    ImportCycle cycle(run, std::string(kInputs), ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    int number = 0;
    for (const fs::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, "csv");
        std::string bytes;
        if (!ReadFileBytes(cycle.OnDisk(file), bytes)) {
            cycle.Quarantine(file, "読込不可");
            continue;
        }
        const std::optional<std::string> text = FromCp932Strict(bytes);
        if (!text) {
            run.KeepRaw(bytes, number);
            cycle.Quarantine(file, "Shift_JIS として読めません");
            continue;
        }
        // Nothing of the CSV before: each names its own patient, date and time.
        run.Defaults();
        run.line.KensaYmd.clear();
        run.line.KensaHm.clear();
        run.line.Kaisya = "HVE";
        run.line.EntryKey = run.Ctx().entryKey;
        EyePatient(run, nullptr);
        const CsvDone done = read(keys.empty() ? ReadBracketLines(*text) : ReadBracketCsv(*text, keys), file);
        if (!done.setAside) {
            cycle.HandOverAndRemove(file, EmptyFile::Delete);
            continue;
        }
        run.HandOver(EmptyFile::Delete);
        cycle.Quarantine(file, *done.setAside);
    }
}

bool TomeyHeader(ParseRun& run, std::string_view key, const BracketLine& line, bool nowWhenBlank)
{
    if (key == "[PT_ID]")
        EyePatient(run, &line.Element(1));
    else if (key == "[ST_DT]" && nowWhenBlank)
        TomeyDate(run, line);
    else if (key == "[ST_DT]")
        run.line.KensaYmd = DateMdy(line.Element(1));
    else if (key == "[ST_TM]" && nowWhenBlank)
        TomeyTime(run, line);
    else if (key == "[ST_TM]")
        run.line.KensaHm = Time12(line.Element(1));
    else
        return false;
    return true;
}

std::optional<std::string> TomeyHeaderFault(std::string_view key, const BracketLine& line, bool nowWhenBlank,
                                            std::initializer_list<std::string_view> valueKeys)
{
    if (std::find(valueKeys.begin(), valueKeys.end(), key) != valueKeys.end() && !line.Has(1))
        return std::string(key) + " 値なし";
    if (key != "[PT_ID]" && key != "[ST_DT]" && key != "[ST_TM]")
        return std::nullopt;
    if (!line.Has(1))
        return std::string(key) + " 値なし";
    const std::string& value = line.Element(1);
    if (key == "[ST_DT]" && !(nowWhenBlank && qz::Trim(value).empty()) && !MdyIsDate(value))
        return "[ST_DT] 日付不正 " + value;
    if (key == "[ST_TM]" && Time12WithoutSeconds(value))
        return "[ST_TM] 時刻不正 " + value;
    return std::nullopt;
}

std::vector<Attachment> FileEntries(const BracketLine& line)
{
    std::vector<Attachment> entries;
    for (std::size_t n = 1; n + 1 < line.elements.size(); n += 3)
        entries.push_back({line.Element(n), line.Element(n + 2)});
    return entries;
}

namespace {

// A name the device can only have meant as a file of the link folder itself.
bool BareFileName(const std::string& name)
{
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20)
            return false;
    return true;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

namespace {

// An attachment that could not be kept fails the CSV: it stays, none of its lines go over, and the
// files moved for it go back (ParseRun::DiscardFiles) to be found again at a later tick. The
// failure is said once while the CSV stays (a side folder that cannot be made fails every tick).
void AttachmentFailed(ParseRun& run, const fs::path& csv, const std::string& text)
{
    ImportMemory* memory = run.Input().importMemory;
    if (!memory || memory->FirstSaying(csv, ImportMemory::Saying::HeldBack))
        ImportError(run, text);
    run.Fail(text);
}

} // namespace

void WriteAttachments(ParseRun& run, const fs::path& csv, const std::vector<Attachment>& entries,
                      const AttachmentLines& how)
{
    const fs::path folder = csv.parent_path();
    int position = 0;
    for (const Attachment& entry : entries) {
        if (!BareFileName(entry.file) || NameLike(entry.file, kInputs)) {
            ImportError(run, "添付ファイル名が不正なため取り込みません: " + entry.file);
            continue;
        }
        std::string label = entry.label;
        // The label stays readable (Japanese included), confined to its folder.
        capture::NameResult name =
            capture::ResultAttachName3(run.Ctx(), run.Ctx().jyusinDataPath2, how.kind, label, true);
        if (name.tooLong) {
            ImportError(run, "添付ファイル名が不正なため取り込みません: " + entry.file + " " + name.error);
            continue;
        }
        if (!name.ok) {
            AttachmentFailed(run, csv, "添付ファイルの保存先を作れません: " + name.error);
            return;
        }
        // The file keeps what it is: a JPEG listed by a PDF setting is still named ".jpg".
        const fs::path listed = folder / fs::path(entry.file);
        const std::string own = listed.extension().string();
        if (!own.empty() && Lower(own) != Lower(name.path.extension().string()))
            name.path.replace_extension(own);
        ++position;
        char item[16];
        std::snprintf(item, sizeof item, "%03d", position * 10);
        char label2[16];
        std::snprintf(label2, sizeof label2, "File%02d", position);
        run.line.KensaKikiCd = how.kikiCd;
        run.line.KentaiNo = "000000";
        run.line.KensaCd = run.Code() + item;
        run.line.KensaName = label2;
        run.line.IjyoFlg.clear();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.Option.clear();
        // A listed file that is not there (never written, or set aside as empty) is named by no
        // line: the main program would look for a file that does not exist.
        const bool there = IsPlainFile(listed);
        run.line.KensaDt = there ? name.path.filename().string() : std::string();
        run.line.Tani = how.tani;
        run.line.Kaisya = "HVE";
        run.line.GazouFile.clear();
        run.line.Extra.clear();
        run.line.Comment.clear();
        run.WriteItem(how.kikiName);
        // The line first, then its file, copied beside the results and durable with them; the listed
        // file leaves the link folder with the CSV, so a kill at any step never parts the line from
        // its file. A listed file that is not there keeps its line.
        std::error_code ec;
        if (there) {
            // The device listed one file for two examinations: the first takes it, as ever, but
            // never without a word, and the other then finds it gone.
            if (ImportCycle* cycle = run.Cycle())
                if (const std::optional<fs::path> other = cycle->AlsoNamedBy(csv, entry.file))
                    ImportError(run, "添付ファイルは他の入力にも記載されています: " + entry.file + " (" +
                                         other->filename().string() + ")");
            if (!CopyAttachment(run, listed, name.path, {})) {
                AttachmentFailed(run, csv, "添付ファイルを移動できません: " + listed.string());
                run.line.KensaKikiCd = run.Code();
                return;
            }
            run.LeavesWithInput(listed);
        } else if (fs::exists(fs::symlink_status(listed, ec))) {
            ReportLeftEntry(listed);
        } else {
            // Its line goes over all the same, naming no file.
            ImportError(run, "添付ファイルがないため添付なしで取り込みます: " + entry.file);
        }
    }
    run.line.KensaKikiCd = run.Code();
    if (position > 10)
        run.LogLine("添付ファイル" + std::to_string(position) + "件 (11件目以降も出力) -- ");
}

} // namespace qz::parsers::eye
