#include "capture/common/OptionFiles.h"

#include <fstream>

#include "base/foundation/AppendOnce.h"
#include "base/foundation/TextCodec.h"

namespace fs = std::filesystem;

namespace qz::capture {

namespace {
// Every option table grows with its file: a row past the size the sites' files used to stop at is
// kept and found like any other, so no look-up runs past the table or misses a row the site wrote.
SettingsTable Load(const fs::path& base, const char* file, int columns, bool comments = false) {
    return LoadSettingsTable(base / file, TableSpec{0, columns, comments});
}
} // namespace

SettingsTable OptionLoad9000(const fs::path& base) { return Load(base, "QZ_OPTION9000.DAT", 2); }
SettingsTable OptionLoad9000_2(const fs::path& base) { return Load(base, "QZ_OPTION9000_2.DAT", 3); }
SettingsTable OptionLoad9030(const fs::path& base) { return Load(base, "QZ_OPTION9030.DAT", 7); }
SettingsTable OptionLoad1350(const fs::path& base) { return Load(base, "QZ_OPTION1350.DAT", 2); }
SettingsTable OptionLoad1380(const fs::path& base) { return Load(base, "QZ_OPTION1380.DAT", 2); }
SettingsTable OptionLoad1720(const fs::path& base) { return Load(base, "QZ_OPTION1720.DAT", 2); }
SettingsTable OptionLoad2190(const fs::path& base) { return Load(base, "QZ_OPTION2190.DAT", 3); }
SettingsTable OptionLoad9010(const fs::path& base) { return Load(base, "QZ_OPTION9010.DAT", 14); }
SettingsTable OptionLoad9050(const fs::path& base) { return Load(base, "QZ_OPTION9050.DAT", 9, true); }
SettingsTable OptionLoad9060(const fs::path& base) { return Load(base, "QZ_OPTION9060.DAT", 14); }

SettingsTable OptionLoad2140(const fs::path& base) {
    const fs::path file = base / "QZ_OPTION2140.DAT";
    std::error_code ec;
    if (fs::exists(file, ec) || ec) return Load(base, "QZ_OPTION2140.DAT", 3);
    return Option2140BuiltIn();
}

SettingsTable Option2140BuiltIn() {
    static const char* const kBuiltIn[][2] = {
        {"1", "TP"},     {"2", "ALB"},   {"3", "T-BIL"}, {"4", "D-BIL"}, {"5", "LDH"},   {"6", "AST"},
        {"7", "ALT"},    {"8", "ALP"},   {"9", "LAP"},   {"10", "r-GTP"}, {"11", "ChE"}, {"12", "ZTT"},
        {"13", "TTT"},   {"14", "T-CHO"}, {"15", "TG"},  {"16", "HDL-C"}, {"17", "LDL-C"}, {"18", "UA"},
        {"19", "BUN"},   {"20", "CRE"},  {"21", "AMY"},  {"22", "U-AMY"}, {"23", "CPK"},  {"24", "Ca"},
        {"25", "GLU"},   {"26", "SAA"},  {"27", "CRP"},  {"37", "HPAb"}, {"46", "生食"},  {"87", "Na"},
        {"88", "K"},     {"89", "Cl"},   {"90", "L"},    {"91", "H"},    {"92", "I"},    {"93", "A/G"},
        {"94", "AI"}};
    SettingsTable t;
    int item = 10;
    for (const auto& row : kBuiltIn) {
        t.AddRow({row[0], row[1], "2140" + std::string(item < 100 ? "0" : "") + std::to_string(item)});
        item += 10;
    }
    return t;
}

OptionHistory1570 OptionLoad1570(const fs::path& base) {
    OptionHistory1570 h(base / "QZ_OPTION1570.DAT");
    h.knownSize_ = qz::AppendPlace(h.file_);
    h.table_ = LoadSettingsTable(h.file_, TableSpec{0, 4, false});
    h.table_.SetFile(h.file_);
    return h;
}

bool OptionHistory1570::Contains(const Key& key) const {
    for (int r = 1; r <= table_.Count(); ++r)
        if (table_.Cell(r, 1) == key[0] && table_.Cell(r, 2) == key[1] && table_.Cell(r, 3) == key[2] &&
            table_.Cell(r, 4) == key[3])
            return true;
    return false;
}

std::optional<OptionHistory1570::Planned> OptionHistory1570::PlanAppend(const Key& key) const {
    const std::optional<std::uintmax_t> at = qz::AppendPlace(file_);
    if (!at) return std::nullopt;
    std::string line;
    for (const std::string& k : key) line += SplitTableFields(k).front() + ",";
    Planned planned{qz::ToCp932(line) + "\r\n", *at};
    // A hand-edited file may lack its last line end; the new line must not join that line.
    char last = '\n';
    if (*at > 0) {
        std::ifstream in(file_, std::ios::binary);
        if (!in.seekg(static_cast<std::streamoff>(*at - 1)) || !in.get(last)) return std::nullopt;
    }
    if (last != '\n' && last != '\r') planned.bytes = "\r\n" + planned.bytes;
    return planned;
}

void OptionHistory1570::Took(const Key& key) {
    std::string line;
    for (const std::string& k : key) line += SplitTableFields(k).front() + ",";
    table_.AddRow(SplitTableFields(line.substr(0, line.size() - 1)));
    knownSize_ = qz::AppendPlace(file_);
}

void OptionHistory1570::Refresh() {
    const std::optional<std::uintmax_t> size = qz::AppendPlace(file_);
    if (!size) return;
    const std::uintmax_t known = knownSize_.value_or(0);
    // A file removed or cut short while the program runs changes nothing of the table until the
    // next start; its growth from there on is read as lines added.
    if (*size <= known) {
        knownSize_ = size;
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    std::string added(static_cast<std::size_t>(*size - known), '\0');
    if (!in.seekg(static_cast<std::streamoff>(known)) || !in.read(added.data(), static_cast<std::streamsize>(added.size())))
        return; // looked at again at the next poll
    // Every line of this file is a row, so the first line added is the row after the last one.
    const SettingsTable rows = TableFromBytes(added, TableSpec{0, 4, false}, table_.Count() + 1);
    for (const auto& row : rows.Rows())
        table_.AddRow(row);
    for (int line : rows.RefusedLines())
        table_.AddRefusedLine(line);
    knownSize_ = size;
}

bool OptionHistory1570::Append(const Key& key) {
    const std::optional<Planned> planned = PlanAppend(key);
    if (!planned) return false;
    // The history only grows: one appended line per capture.
    if (!qz::AppendToFile(file_, planned->bytes)) return false;
    Took(key);
    return true;
}

} // namespace qz::capture
