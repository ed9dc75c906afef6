// Tomey CSV files of the TL-7000 / TL-5100 lensmeters (2690: lens values and their images under
// 2695) and of the MR-6000 image export (2675: the listed images or reports only).
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/TomeyImport.h"
#include "base/foundation/Text.h"

#include <array>
#include <cstdio>

#include <optional>
#include <span>

namespace qz::parsers::eye {

namespace {

// A line's key is an index into this table, so the table handed to ImportTomeyCsv must be the same
// one that later turns l.key back into text. A key used in kLens but absent here could never
// match, and its item would stay empty.
constexpr std::string_view kTlKeys[] = {
    "[PT_ID]",    "[ST_DT]",      "[ST_TM]",      "[MC_NM]", "[POWER_R]", "[ADD_R]",  "[PRISM_R]",
    "[PRISM_PC_R]", "[PRISM_EC_R]", "[PD_R]",     "[OC_L_R]", "[UV_R]",    "[BL_R]",   "[XFN_R]",
    "[YFN_R]",    "[N_R]",        "[POWER_L]",    "[ADD_L]", "[PRISM_L]", "[PRISM_PC_L]", "[PRISM_EC_L]",
    "[PD_L]",     "[OC_L_L]",     "[UV_L]",       "[BL_L]",  "[XFN_L]",   "[YFN_L]",  "[N_L]",
    "[P_H]",      "[P_V]",        "[PD]",         "[FILES_N]", "[FILE]"};

// One result item cut from a bracket line: `item` is appended to run.Code() to form KensaCd, and
// `element` says which value of the `key` line it takes, counted from 1. Several rows may share a
// key: "[POWER_R]" feeds 010, 020 and 030 from its elements 1, 2 and 3.
struct LensItem {
    std::string_view item, name, key;
    std::size_t element;
};

// The row order is the order in which items are written, and TL7000Edit ties each row to its value
// by index alone.
constexpr LensItem kLens[] = {
    {"010", "R_球面屈折力", "[POWER_R]", 1},
    {"020", "R_円柱屈折力", "[POWER_R]", 2},
    {"030", "R_乱視軸角度", "[POWER_R]", 3},
    {"040", "R_加入度", "[ADD_R]", 1},
    {"050", "R_プリズム(直交座標X)", "[PRISM_R]", 1},
    {"060", "R_プリズム(直交座標Y)", "[PRISM_R]", 2},
    {"070", "R_プリズム(極座標X)", "[PRISM_PC_R]", 1},
    {"080", "R_プリズム(極座標Y)", "[PRISM_PC_R]", 2},
    {"090", "R_プリズム(偏心量X)", "[PRISM_EC_R]", 1},
    {"100", "R_プリズム(偏心量Y)", "[PRISM_EC_R]", 2},
    {"110", "R_PD", "[PD_R]", 1},
    {"120", "R_L", "[OC_L_R]", 1},
    {"130", "R_紫外線透過率", "[UV_R]", 1},
    {"140", "R_ブルーライト透過率", "[BL_R]", 1},
    {"150", "R_水平距離", "[XFN_R]", 1},
    {"160", "R_上下距離", "[YFN_R]", 1},
    {"170", "R_屈折率", "[N_R]", 1},
    {"180", "L_球面屈折力", "[POWER_L]", 1},
    {"190", "L_円柱屈折力", "[POWER_L]", 2},
    {"200", "L_乱視軸角度", "[POWER_L]", 3},
    {"210", "L_加入度", "[ADD_L]", 1},
    {"220", "L_プリズム(直交座標X)", "[PRISM_L]", 1},
    {"230", "L_プリズム(直交座標Y)", "[PRISM_L]", 2},
    {"240", "L_プリズム(極座標X)", "[PRISM_PC_L]", 1},
    {"250", "L_プリズム(極座標Y)", "[PRISM_PC_L]", 2},
    {"260", "L_プリズム(偏心量X)", "[PRISM_EC_L]", 1},
    {"270", "L_プリズム(偏心量Y)", "[PRISM_EC_L]", 2},
    {"280", "L_PD", "[PD_L]", 1},
    {"290", "L_L", "[OC_L_L]", 1},
    {"300", "L_紫外線透過率", "[UV_L]", 1},
    {"310", "L_ブルーライト透過率", "[BL_L]", 1},
    {"320", "L_水平距離", "[XFN_L]", 1},
    {"330", "L_上下距離", "[YFN_L]", 1},
    {"340", "L_屈折率", "[N_L]", 1},
    {"350", "総プリズム量H", "[P_H]", 1},
    {"360", "総プリズム量V", "[P_V]", 1},
    {"370", "瞳孔間距離", "[PD]", 1},
};

constexpr std::string_view kImageKeys[] = {"[PT_ID]", "[ST_DT]", "[ST_TM]", "[FILES_N]", "[FILE]"};

// A file of the instrument names its patient first: one without its "[PT_ID]" line is the rest of
// a copy cut after its first part went. Where no patient of the command line stands in for it, it
// goes aside rather than under the default patient "0".
std::optional<std::string> WithoutPatientLine(const ParseRun& run, const std::vector<BracketLine>& lines,
                                              std::span<const std::string_view> keys)
{
    // The mere presence of the line counts here; one without a value is refused later by
    // TomeyHeaderFault.
    for (const BracketLine& l : lines)
        if (keys[l.key] == "[PT_ID]")
            return std::nullopt;
    // A file of no line at all gave nothing, and goes aside as such.
    if (lines.empty() || !run.Ctx().patientId.empty() || (!run.line.KanjyaId.empty() && run.line.KanjyaId != "0"))
        return std::nullopt;
    return std::string("患者IDの行がありません");
}

} // namespace

// Adds 5 to the number and pads to four digits: "2690" gives "2695", "0098" gives "0103".
// std::stoi throws when the code does not begin with a number. RT7000Edit uses it too.
std::string ImageCode(const std::string& code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d", std::stoi(code) + 5);
    return text;
}

// Collects the whole CSV before writing anything, so a fault found on its last line still leaves
// no item of it in a result file. A returned reason makes ImportTomeyCsv quarantine the CSV; an
// empty CsvDone lets it be handed over and removed.
void TL7000Edit(ParseRun& run)
{
    ImportTomeyCsv(run, kTlKeys, [&](const std::vector<BracketLine>& lines, const std::filesystem::path& csv) {
        if (std::optional<std::string> why = WithoutPatientLine(run, lines, kTlKeys))
            return CsvDone{why};
        std::array<std::string, std::size(kLens)> slots;
        // Stays nullopt without a "[FILE]" line, which differs from a line listing nothing: only
        // the former skips the second result file.
        std::optional<std::vector<Attachment>> files;
        for (const BracketLine& l : lines) {
            const std::string_view key = kTlKeys[l.key];
            // Must precede TomeyHeader, which reads element 1 without checking that it is there.
            // With `true`, a blank "[ST_DT]" is accepted and left to TomeyDate.
            if (const std::optional<std::string> fault = TomeyHeaderFault(key, l, true))
                return CsvDone{fault};
            if (TomeyHeader(run, key, l, true))
                continue;
            // A repeated "[FILE]" line replaces the earlier list. A repeated value line overwrites
            // only the elements it has, so a shorter one keeps the rest of the former values.
            if (key == "[FILE]")
                files = FileEntries(l);
            else
                for (std::size_t i = 0; i < slots.size(); ++i)
                    if (kLens[i].key == key && l.Has(kLens[i].element))
                        slots[i] = qz::Trim(l.Element(kLens[i].element));
        }
        run.OpenResultFile();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].empty())
                continue;
            // Code "2690" and item "010" give "2690010".
            run.line.KensaCd = run.Code() + std::string(kLens[i].item);
            run.line.KensaName = kLens[i].name;
            run.line.KensaDt = slots[i];
            run.WriteItem();
        }
        if (files) {
            // The images get a result file of their own. ImageCode goes to KensaKikiCd only;
            // WriteAttachments still builds KensaCd from run.Code().
            run.OpenResultFile();
            WriteAttachments(run, csv, *files, {ImageCode(run.Code()), run.Name() + "(画像)", "1"});
        }
        return CsvDone{};
    });
}

void MR6000_CSVEdit(ParseRun& run)
{
    ImportTomeyCsv(run, kImageKeys, [&](const std::vector<BracketLine>& lines, const std::filesystem::path& csv) {
        if (std::optional<std::string> why = WithoutPatientLine(run, lines, kImageKeys))
            return CsvDone{why};
        std::vector<Attachment> files;
        for (const BracketLine& l : lines) {
            const std::string_view key = kImageKeys[l.key];
            if (const std::optional<std::string> fault = TomeyHeaderFault(key, l, false))
                return CsvDone{fault};
            // TomeyHeader is called first for its effect on run.line; it returns false for
            // "[FILE]" and "[FILES_N]", and the latter is then ignored.
            if (!TomeyHeader(run, key, l, false) && key == "[FILE]")
                files = FileEntries(l);
        }
        run.OpenResultFile();
        // The configured outPtn picks the attachment kind, with "0" when it is empty.
        const std::string& kind = run.Ctx().settings.outPtn;
        WriteAttachments(run, csv, files, {run.Code(), run.Name(), kind.empty() ? "0" : kind});
        return CsvDone{};
    });
}

} // namespace qz::parsers::eye
