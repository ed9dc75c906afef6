// Result tables converted from another system: one CSV file per patient, named after the patient
// ID, with a column per sample (date in row 1, sample number in row 2) and a row per item (name and
// reference text in the first two columns). Every sample column becomes a result file.
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/folderimport/GroupSplitter.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <cstdlib>

namespace qz::parsers::folderimport {

namespace {

using Table = std::vector<std::vector<std::string>>;

const std::string& Cell(const Table& table, std::size_t row, std::size_t col)
{
    static const std::string none;
    return row < table.size() && col < table[row].size() ? table[row][col] : none;
}

bool SectionRow(std::string_view name) { return name == "血液一般" || name == "WBC分類" || name == "尿一般"; }

float AsFloat(const std::string& text) { return qz::CStrtof(Trim(text).c_str(), nullptr); }

} // namespace

ReferenceText ReadReference(std::string_view text)
{
    ReferenceText ref;
    if (text.empty())
        return ref;
    const std::string t = ReplaceAll(text, "-", "～");
    const std::size_t tilde = t.find("～");
    if (tilde != std::string::npos) {
        ref.from = t.substr(0, tilde);
        const std::vector<std::string> rest = Split(std::string_view(t).substr(tilde + std::string_view("～").size()), ' ');
        if (rest.size() == 2) {
            ref.to = rest[0];
            ref.unit = rest[1];
        }
    } else if (const std::vector<std::string> parts = Split(t, ' '); parts.size() == 2) {
        ref.from = parts[0];
        ref.unit = parts[1];
    }
    return ref;
}

std::string RangeFlag(const std::string& from, const std::string& to, const std::string& value)
{
    if (from.empty() || to.empty() || value.empty() || !IsNumber(from) || !IsNumber(to) || !IsNumber(value))
        return {};
    std::string flag;
    if (AsFloat(from) > AsFloat(value))
        flag = "L";
    if (AsFloat(to) < AsFloat(value))
        flag = "H";
    return flag;
}

void DataConvertEdit(ParseRun& run)
{
    run.Defaults();
    // Field 3 of these lines is always "0".
    run.Ctx().entryKey = "0";
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::Recursive, ImportCycle::Named("DataConvertEdit"));
    if (!AnyInput(run, cycle))
        return;
    CurrentLine& l = run.line;
    // The pass closes with one outcome line.
    run.CloseFilesQuietly();
    EachInput(run, cycle, [&](const std::filesystem::path& file, const std::vector<std::string>& lines) {
        const std::string patient = RemoveAll(file.filename().string(), ".csv");
        Table table;
        std::size_t widest = 0;
        for (const std::string& text : lines) {
            std::vector<std::string> cells = Split(RemoveAll(text, "\""), ',');
            for (std::string& cell : cells)
                cell = Trim(cell);
            widest = std::max(widest, cells.size());
            table.push_back(std::move(cells));
        }
        // Every sample column any row holds is converted, however short the last row is.
        for (std::size_t c = 2; c < widest; ++c) {
            run.OpenResultFile();
            for (std::size_t r = 2; r < table.size(); ++r) {
                const auto& row = table[r];
                if (std::all_of(row.begin(), row.end(), [](const std::string& cell) { return cell.empty(); }))
                    continue; // a blank line holds no item
                // A section row is no item: it leaves the line as the item before it left it, so the
                // closing line names the patient read last.
                if (SectionRow(Cell(table, r, 0)))
                    continue;
                run.Defaults();
                l.More.assign(6, std::string());
                l.KensaYmd = DateDigits(Cell(table, 0, c));
                l.KentaiNo = Cell(table, 1, c);
                l.KensaName = Cell(table, r, 0);
                l.KensaCd = l.KensaName;
                run.SetPatientId(patient);
                l.KensaDt = Cell(table, r, c);
                if (l.KensaDt == "---")
                    continue;
                const ReferenceText ref = ReadReference(Cell(table, r, 1));
                l.KijyunFrom = ref.from;
                l.KijyunTo = ref.to;
                l.Tani = ref.unit;
                l.IjyoFlg = RangeFlag(l.KijyunFrom, l.KijyunTo, l.KensaDt);
                l.KensaDt = FullWidthSigns(l.KensaDt);
                run.WriteItem();
            }
        }
        cycle.HandOverAndRemove(file, EmptyFile::HandOver);
    }, ParseRun::RawNumber::InStampToo);
    // Said only when a file went over: one set aside for want of any item is said by its move.
    if (cycle.AnyHandedOver())
        run.LogLine("出力完了(Write) -- ");
}

} // namespace qz::parsers::folderimport
