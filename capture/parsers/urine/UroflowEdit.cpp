// Uroflow data manager (1340): one comma-separated data file per measurement in the link folder,
// key and value per record, with an optional JPEG of the same name that goes over as the
// measurement's picture. A data file and its picture are removed only once the result file and
// the picture lie in their hand-over folders.
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/common/SettingsTable.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <filesystem>
#include <span>

namespace qz::parsers::urine {

namespace fs = std::filesystem;

namespace {

// The error item's codes and their texts; every other item keeps its value as measured (a
// residual volume of 2 ml, a voiding time "*").
constexpr TextRow kErrors[] = {{"*", "配水圧変動ｴﾗｰ。"}, {"2", "便器洗浄＆おしり洗浄検出｡ "}};

// Item keys of the data file and their lines.
struct Key {
    const char* key;
    const char* name;
    const char* code;
    const char* unit;
    std::span<const TextRow> texts = {};
};
constexpr Key kItems[] = {
    {"UVOL", "尿量", "1340010", "ml"},           {"UFPEAK", "最大尿流率", "1340020", "ml/s"},
    {"UVOLLFT", "残尿量", "1340030", "ml"},      {"UFAVG", "平均尿流率", "1340040", "ml/s"},
    {"UTPRD", "排尿時間", "1340050", "s"},       {"UTRLPRD", "尿流時間", "1340060", "s"},
    {"UTFLINCH", "ためらい時間", "1340070", "s"}, {"UTSEAT", "着座開始時間", "1340080", "s"},
    {"UTTPEAK", "最大尿流率到達時間", "1340090", "s"}, {"UNOTE", "備考", "1340100", ""},
    {"UERR", "エラー", "1340110", "", kErrors},
};

const Key* FindKey(const std::string& key)
{
    for (const Key& k : kItems)
        if (key == k.key)
            return &k;
    return nullptr;
}


// A link folder that would take other programs' files: the file system's root or the data folder.
bool Refused(const ParseRun& run)
{
    const std::string& inData = run.Ctx().settings.inData;
    if (inData.empty())
        return false; // the import cycle reports the unset folder
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(inData, ec);
    if (ec)
        return false;
    const fs::path data = fs::weakly_canonical(run.Ctx().baseFolder, ec);
    return folder == folder.root_path() || (!ec && folder == data);
}

// The picture of a data file: the same path with ".JPG" in place of ".csv".
fs::path PictureOf(const fs::path& data)
{
    if (data.extension() != ".csv")
        return {};
    fs::path picture = data;
    picture.replace_extension(".JPG");
    return picture;
}

// The records of a data file: lines, each cut again at "|".
std::vector<std::string> Records(const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& line : capture::SplitTableLines(text))
        for (std::string& record : Split(line, '|'))
            if (!record.empty())
                out.push_back(std::move(record));
    return out;
}

void Read(ParseRun& run, const std::string& text)
{
    for (const std::string& record : Records(text)) {
        const CsvFields f(record);
        const std::string& key = f[0];
        if (key == "UFUNIT" || key == "UFLINES")
            return;
        if (!f.Has(1))
            continue; // a record without its value says nothing
        const std::string value = Trim(f[1]);
        if (key == "TYPE") {
            if (f[1] != "FT01" && f[1] != "FH01") {
                run.WriteErrorLine("種別エラー。:" + f[1]);
                return;
            }
        } else if (key == "PID") {
            run.SetPatientId(value);
        } else if (key == "UDATE") {
            run.line.KensaYmd = RemoveAll(value, "/");
        } else if (key == "UTIME") {
            run.line.KensaHm = RemoveAll(value, ":");
        } else if (key == "UID") {
            run.line.KentaiNo = SampleNo6(value);
        } else if (const Key* item = FindKey(key); item && !value.empty()) {
            run.line.IjyoFlg.clear();
            WriteStrip(run, item->code, item->name, item->unit, FullWidthSigns(MapText(value, item->texts)));
        }
    }
}

// The current line of a new data file: nothing of the file before.
void Reset(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.More = {std::string()}; // the remark field, always empty
}

} // namespace

void UroflowEdit(ParseRun& run)
{
    if (Refused(run)) {
        ImportMemory* memory = run.Input().importMemory;
        if (!memory || !memory->folderReported)
            capture::ReportFailure(run.Ctx(), std::string(kFolderRefused) + run.Ctx().settings.inData);
        if (memory)
            memory->folderReported = true;
        return;
    }
    if (const std::string& inData = run.Ctx().settings.inData; !inData.empty()) {
        std::error_code ec;
        fs::create_directories(inData, ec);
    }
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::Recursive);
    if (cycle.Ready().empty())
        return;
    Reset(run);
    run.LogLine("出力開始(Write) -- ");
    run.CloseFilesQuietly();
    int number = 0;
    for (const fs::path& file : cycle.Ready()) {
        ++number;
        // A file that cannot be read stays for a later tick; one that is not CP932 text is set
        // aside whole, never read as a guess.
        const std::optional<std::string> bytes = cycle.Read(file);
        if (!bytes)
            continue;
        CheckedText text = DecodeCp932(*bytes);
        if (!text.ok()) {
            cycle.Quarantine(file, "文字コード不正: " + text.error);
            continue;
        }
        run.RawSaveFile(file, number, "csv", ParseRun::RawNumber::AfterZeroStamp);
        Reset(run);
        const fs::path picture = PictureOf(file);
        std::error_code ec;
        const bool hasPicture = !picture.empty() && IsPlainFile(picture);
        if (hasPicture) {
            capture::NameResult name = capture::ResultAttachName(run.Ctx(), run.Ctx().jyusinDataPath2, "1");
            if (name.ok)
                fs::copy_file(picture, name.path, fs::copy_options::overwrite_existing, ec);
            if (!name.ok || ec) {
                if (cycle.FirstSaying(picture))
                    capture::ReportFailure(run.Ctx(), capture::FileStepFailed(capture::kStepCopy, picture,
                                                                             name.ok ? ec.message() : name.error));
                continue; // the measurement waits for the next tick, picture and all
            }
            run.line.GazouFile = name.path.string();
            run.SyncWith(name.path); // on disk with the result file, before the picture goes
            // The measurement read again (its picture not yet whole, say) makes its copy again.
            run.UndoIfDropped([copy = name.path] {
                std::error_code ignored;
                fs::remove(copy, ignored);
            });
        }
        run.OpenResultFile();
        Read(run, text.text);
        if (hasPicture)
            cycle.RemoveWith(picture);
        cycle.HandOverAndRemove(file);
    }
    // Once for the run, with what the last data file left in the line; inputs set aside (of no
    // bytes, of no result) or left for a later tick gave no output.
    if (cycle.AnyHandedOver())
        run.ClosingLine();
}

} // namespace qz::parsers::urine
