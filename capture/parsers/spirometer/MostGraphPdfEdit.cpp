// MostGraph-02 respiratory impedance reports (2800): one PDF per measurement in the slot's link
// folder, optionally a CSV beside it naming the technician; each PDF becomes an attachment with one
// carrier result line.
#include "capture/parsers/spirometer/SpirometerParsers.h"

#include "base/foundation/Files.h"
#include "capture/common/ResultFile.h"
#include "capture/common/SettingsTable.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {

// Date "YYYYMMDD" and time "HHMMSS" of the file's last change, local time; empty when unknown.
std::pair<std::string, std::string> ChangedAt(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    std::tm tm{};
    const std::time_t t = st.st_mtime;
    localtime_r(&t, &tm);
    char ymd[16], hms[16];
    std::snprintf(ymd, sizeof ymd, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    std::snprintf(hms, sizeof hms, "%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return {ymd, hms};
}

struct Technician {
    std::string name;
    fs::path csv;         // the CSV that named it, removed once the result is handed over
    bool waiting = false; // a CSV of the key is still being written: the PDF waits for it
};

// The technician of the PDF with match key `key`: from the first CSV of the link folder whose name
// up to its first "_" is the key. `column` is the run's technician column. A CSV holding a byte
// that is not Shift_JIS names no one: it is set aside to Quarantine with that reason. A CSV of the
// key that is not yet still (held by its writer, or changed since the last tick) is read by no one.
Technician TechnicianOf(ParseRun& run, ImportCycle& cycle, const fs::path& folder, const std::string& key, int n,
                        std::size_t& column)
{
    std::vector<fs::path> csvs;
    std::error_code ec;
    for (const fs::directory_entry& e : WalkFolder(folder, ec))
        if (WalkEntryOf(e) == WalkEntry::File && NameLike(e.path().filename().string(), "*.csv"))
            csvs.push_back(e.path());
    for (const fs::path& csv : csvs) {
        const std::string stem = csv.stem().string();
        if (stem.substr(0, stem.find('_')) != key)
            continue;
        if (!cycle.CompanionReady(csv))
            return {{}, {}, true};
        std::string bytes;
        if (!ReadFileBytes(csv, bytes))
            continue;
        const CheckedText text = DecodeCp932(bytes);
        if (!text.ok()) {
            cycle.Quarantine(csv, "文字コード不正: " + text.error);
            continue;
        }
        const std::vector<std::string> lines = capture::SplitTableLines(text.text);
        if (lines.empty())
            continue;  // no header yet: left in place
        run.RawSaveFile(csv, n, "csv");
        Technician t{{}, csv};
        if (lines[0].find("検査技師") == std::string::npos)
            return t;
        const std::vector<std::string> head = Split(lines[0], ',');
        const auto at = std::find(head.begin(), head.end(), "検査技師");
        if (at != head.end())
            column = static_cast<std::size_t>(at - head.begin());
        if (lines.size() < 2)
            continue;
        const std::vector<std::string> data = Split(lines[1], ',');
        if (column < data.size())
            t.name = RemoveAll(data[column], "\"");
        return t;
    }
    return {};
}

} // namespace

void MostGraph_PDFEdit(ParseRun& run)
{
    run.Defaults();
    const fs::path folder = run.Ctx().settings.inData;
    std::error_code ec;
    ImportCycle cycle(run, "*.pdf", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    // The run's files go over after its last PDF: every closing line names the patient it left.
    run.NameClosingLinesAtEnd();
    std::size_t column = 0;
    int n = 0;
    for (const fs::path& pdf : cycle.Ready()) {
        ++n;
        // A PDF gone since the listing is passed over without a word.
        if (!fs::exists(cycle.OnDisk(pdf), ec))
            continue;
        const std::string key = Trim(Left(pdf.filename().string(), 10));
        Technician tech;
        if (run.Ctx().settings.mostCSV == "1") {
            tech = TechnicianOf(run, cycle, folder, key, n, column);
            if (tech.waiting)
                continue; // the PDF and its CSV are read together at a later tick
        }
        const auto [ymd, hms] = ChangedAt(cycle.OnDisk(pdf));
        run.RawSaveFile(pdf, n, "pdf");
        run.Defaults();
        run.line.KensaYmd = ymd;
        run.line.KensaHm = hms;
        run.line.Kaisya = "HVE";
        run.SetPatientId(key);
        // The name stands in the attachment's file name: no separator and no "..".
        std::string middle = tech.name;
        const capture::NameResult attach =
            capture::ResultAttachName3(run.Ctx(), run.Ctx().jyusinDataPath2, "0", middle, true);
        if (attach.tooLong) {
            // No later tick makes the name either: the PDF goes aside with the CSV that named it.
            cycle.Quarantine(pdf, attach.error);
            if (!tech.csv.empty())
                cycle.Quarantine(tech.csv, attach.error);
            continue;
        }
        // The copy is made durable with its result file, before the PDF leaves the link folder.
        std::string bytes;
        if (!attach.ok || !ReadFileBytes(cycle.OnDisk(pdf), bytes) ||
            !WriteFileAtomic(attach.path, bytes, nullptr, FileSync::ReaderSafeOnly, OnExisting::Keep)) {
            // Kept in the link folder: the next tick tries again, said once while it stays as it is.
            if (cycle.FirstSaying(pdf))
                run.LogLine("添付ファイル作成不可(" + pdf.filename().string() + ") -- ");
            continue;
        }
        run.SyncWith(attach.path);
        // The PDF read again (its results could not go over) makes its copy again.
        run.UndoIfDropped([copy = attach.path] {
            std::error_code ignored;
            fs::remove(copy, ignored);
        });
        run.OpenResultFile();
        run.line.GazouFile = attach.path.string();
        run.WriteItem();
        // The technician's CSV leaves with its PDF, by the hand-over's own step (a restart finishes it).
        if (!tech.csv.empty())
            cycle.RemoveWith(tech.csv);
        cycle.HandOverAndRemove(pdf);
    }
}

} // namespace qz::parsers::spirometer
