// The AOS-100 heel ultrasound densitometers: CSV files in the link folder (AOS-100SA 1850,
// AOS-100E 1910) as a three-line table (names, units, values) or one value per line, and the
// AOS-100E on a serial line (1920), one value per block. The two item tables are rows below.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bone/BoneParsers.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "base/foundation/Text.h"

#include <span>
#include <utility>

namespace qz::parsers::bone {

namespace {

enum class Unit { Any, Sd, Other }; // the unit line decides between the SD and the percent row

struct AosItem {
    std::string_view column;
    Unit unit;
    ItemDef item;
    int line; // line (block) of the one-value-per-line form; 0: none
};

constexpr AosItem kSa[] = {
    {"部位", Unit::Any, {"1850010", "部位", ""}, 0},
    {"SOS", Unit::Any, {"1850020", "SOS", "m/s"}, 0},
    {"BUA", Unit::Any, {"1850030", "BUA", "-dB/MHz"}, 0},
    {"OSI", Unit::Any, {"1850040", "OSI", "x1000000"}, 0},
    {"Zスコア(OSI)", Unit::Sd, {"1850050", "Zスコア(OSI)", "SD"}, 0},
    {"Zスコア(OSI)", Unit::Other, {"1850060", "Zスコア(OSI%)", "%"}, 0},
    {"Tスコア(OSI)", Unit::Sd, {"1850070", "Tスコア(OSI)", "SD"}, 0},
    {"Tスコア(OSI)", Unit::Other, {"1850080", "Tスコア(OSI%)", "%"}, 0},
};

constexpr AosItem kE[] = {
    {"部位", Unit::Any, {"1910010", "部位", ""}, 8},
    {"SOS", Unit::Any, {"1910020", "SOS", "m/s"}, 14},
    {"Zスコア(SOS)", Unit::Sd, {"1910030", "Zスコア(SOS)", "SD"}, 15},
    {"Zスコア(SOS)", Unit::Other, {"1910040", "Zスコア(SOS%)", "%"}, 16},
    {"Tスコア(SOS)", Unit::Sd, {"1910050", "Tスコア(SOS)", "SD"}, 17},
    {"Tスコア(SOS)", Unit::Other, {"1910060", "Tスコア(SOS%)", "%"}, 18},
};

void WriteAos(ParseRun& run, const AosItem& item, const std::string& value, bool folder)
{
    run.line.KensaDt = FullWidthSigns(BeginItem(run, item.item, qz::Trim(value)));
    if (folder)
        run.line.More = {"", ""}; // the file link's lines end in an empty field 20 and a comma
    run.WriteItem();
}

void Date(ParseRun& run, const std::string& text)
{
    run.line.KensaYmd = RemoveAll(RemoveAll(qz::Trim(text), "/"), "-");
}

void Time(ParseRun& run, const std::string& text)
{
    run.line.KensaHm = RemoveAll(qz::Trim(text), ":") + "00";
}

// Names, units and values in the first three lines; a row the file lacks is empty. The columns
// read are those the value line has: a name past its end has no value cell, and writes nothing.
void TableFile(ParseRun& run, const std::vector<std::string>& lines, std::span<const AosItem> items)
{
    const auto row = [&](std::size_t n) {
        return n < lines.size() ? qz::Split(n == 1 ? RemoveAll(RemoveAll(lines[n], "("), ")") : lines[n], ',')
                                : std::vector<std::string>();
    };
    const std::vector<std::string> names = row(0), units = row(1), values = row(2);
    const auto at = [](const std::vector<std::string>& r, std::size_t k) { return k < r.size() ? r[k] : std::string(); };
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (at(names, k) == "検査番号")
            run.SetPatientId(values[k]);
        else if (at(names, k) == "検査年月日")
            Date(run, values[k]);
        else if (at(names, k) == "検査時刻")
            Time(run, values[k]);
    }
    for (std::size_t k = 0; k < values.size(); ++k) {
        const bool sd = at(units, k) == "SD";
        for (const AosItem& item : items)
            if (item.column == at(names, k) &&
                (item.unit == Unit::Any || (item.unit == Unit::Sd) == sd))
                WriteAos(run, item, values[k], true);
    }
}

// One value per line (or block): line 1 the patient, 10 the date, 11 the time, the items by line.
void ValuePerLine(ParseRun& run, const std::vector<std::pair<int, std::string>>& lines, bool folder)
{
    for (const auto& [n, text] : lines) {
        if (n == 1)
            run.SetPatientId(folder ? text : Columns(text).From(2));
        else if (n == 10)
            Date(run, text);
        else if (n == 11)
            Time(run, text);
    }
    for (const auto& [n, text] : lines)
        for (const AosItem& item : kE)
            if (item.line == n)
                WriteAos(run, item, text, folder);
}

void AosFolder(ParseRun& run, std::span<const AosItem> items, bool table)
{
    // The file link never writes the operator's entry key.
    run.Ctx().entryKey = "0";
    // The tick starts from the start values: a missing folder is said under patient "0".
    run.Defaults();
    run.line.KensaHm = "000000";
    const bool sa = run.Code() == "1850";
    // Every file of the folder is listed; only the link's csv files are read.
    ImportCycle cycle(run, "*.*", ImportCycle::Walk::Recursive,
                      ImportCycle::Named(sa ? "AOS100SA_LANEdit" : "AOS100E_LANEdit"));
    cycle.KeepList(sa ? "WkData1850.txt" : "WkData1910.txt");
    // Every file's closing line names the patient of the last file read.
    run.NameClosingLinesAtEnd();
    // "No data" only for a folder without a file: one still being written is data yet to come.
    if (cycle.FolderUsable() && !cycle.AnyFound()) {
        run.Defaults();
        run.LogLine("出力データなし -- ");
        return;
    }
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        // The link writes "csv" or "CSV": a name ending in another spelling is another program's
        // file, left where it is.
        // Every listed path takes its number, a file passed over too.
        ++number;
        const std::string name = file.filename().string();
        if (!name.ends_with("csv") && !name.ends_with("CSV"))
            continue;
        run.RawSaveFile(file, number, "csv", ParseRun::RawNumber::InStampToo);
        const std::optional<std::string> bytes = cycle.ReadCp932(file);
        if (!bytes)
            continue; // it stays, to be read at a later tick, or it was set aside
        // Each file names its own patient, date and time.
        run.Defaults();
        run.line.KensaYmd.clear();
        run.ApplyCommandLinePatient();
        run.OpenResultFile();
        std::vector<std::string> lines;
        for (const std::string& line : TextLines(*bytes))
            lines.push_back(RemoveAll(line, "\""));
        if (table) {
            TableFile(run, lines, items);
        } else {
            std::vector<std::pair<int, std::string>> numbered;
            for (std::size_t n = 0; n < lines.size(); ++n)
                numbered.emplace_back(static_cast<int>(n) + 1, lines[n]);
            ValuePerLine(run, numbered, true);
        }
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace

void AOS100SA_LANEdit(ParseRun& run)
{
    AosFolder(run, kSa, true);
}

void AOS100E_LANEdit(ParseRun& run)
{
    AosFolder(run, kE, run.Ctx().settings.inPtn == "0");
}

void AOS100EEdit(ParseRun& run)
{
    // Nothing of the reception before: a reception without block 1, 10 or 11 has no patient, date
    // or time of its own.
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.ApplyCommandLinePatient();
    run.OpenResultFile();
    std::vector<std::pair<int, std::string>> blocks;
    for (int b = 1; b <= run.Input().blockCount; ++b) {
        const std::filesystem::path file = run.BlockFile(b);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        run.RawSaveFile(file, b, "csv");
        for (const std::string& line : ReadBlockLines(file, run))
            if (!line.empty())
                blocks.emplace_back(b, line);
    }
    ValuePerLine(run, blocks, false);
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::parsers::bone
