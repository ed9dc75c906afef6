#include "main/send/values/SendTables.h"

#include "main/send/values/VbText.h"
#include "base/foundation/Text.h"

namespace qz::send {

Table ParseTableText(std::string_view text, size_t maxRows)
{
    Table rows;
    size_t pos = 0;
    while (pos <= text.size() && rows.size() < maxRows) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        std::string l = StripCrLf(line);
        if (qz::Trim(l).empty() || l[0] == '\'') continue;
        TableRow row;
        size_t start = 0;
        while (true) {
            size_t comma = l.find(',', start);
            row.push_back(qz::Trim(std::string_view(l).substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool OutDataCheck(const SendTables& t, std::string_view kind, std::string_view code)
{
    for (const auto& row : t.outData)
        if (Cell(row, 0) == kind && Cell(row, 1) == code) return true;
    return false;
}

const std::vector<UrineItem>& UrineItems()
{
    static const std::vector<UrineItem> items = [] {
        struct Group { const char* instrument; std::vector<const char*> names; };
        const std::vector<Group> groups = {
            {"0850", {"GLU(定性)", "PRO(定性)", "BIL(定性)", "URO(定性)", "PH(定性)", "S.G.(定性)", "BLD(定性)",
                      "KET(定性)", "NIT(定性)", "LEU(定性)", "CRE(定性)", "ALB(定性)", "A/C(定性)", "P/C(定性)"}},
            {"0120", {"ALB", "GLU", "CRE", "BIL", "A:C", "KET", "SG", "OB", "pH", "URO", "NIT", "LEU", "PRO", "P:C"}},
            {"0250", {"URO(定性)", "GLU(定性)", "KET(定性)", "BIL(定性)", "PRO(定性)", "NIT(定性)", "LEU(定性)",
                      "BLD(定性)", "pH(定性)", "SG(定性)"}},
            {"0320", {"GLU", "BIL", "KET", "SG", "OB", "pH", "PRO", "URO", "NIT", "LEU", "COL", "CLA", "CRE", "P:C",
                      "ALB", "A:C"}},
            {"0910", {"URO", "BLD", "BIL", "KET", "ASC", "GLU", "PRO", "pH", "NIT", "SG", "LEU"}},
            {"1090", {"GLU(定性)", "PRO(定性)", "BIL(定性)", "URO(定性)", "PH(定性)", "S.G.(定性)", "BLD(定性)",
                      "KET(定性)", "NIT(定性)", "LEU(定性)", "CRE(定性)", "ALB(定性)", "P/C(定性)", "A/C(定性)"}},
            {"1210", {"GLU(定性)", "PRO(定性)", "URO(定性)", "BIL(定性)", "CRE(定性)", "PH(定性)", "BLD(定性)",
                      "KET(定性)", "NIT(定性)", "LEU(定性)", "P/C(定性)", "TURB(定性)", "S.G.(定性)"}},
            {"1840", {"URO(定性)", "BLD(定性)", "BIL(定性)", "KET(定性)", "GLU(定性)", "PRO(定性)", "pH(定性)",
                      "NIT(定性)", "LEU(定性)", "S.G(定性)", "CRE", "ALB", "P/C(定性)", "A/C(定性)"}},
            {"1880", {"URO(定性)", "GLU(定性)", "KET(定性)", "BIL(定性)", "PRO(定性)", "NIT(定性)", "LEU(定性)",
                      "BLD(定性)", "pH(定性)", "SG(定性)"}},
            {"2290", {"URO(定性)", "BLD(定性)", "BIL(定性)", "KET(定性)", "GLU(定性)", "PRO(定性)", "pH(定性)",
                      "NIT(定性)", "LEU(定性)", "S.G(定性)", "CRE", "ALB", "P/C(定性)", "A/C(定性)"}},
        };
        std::vector<UrineItem> out;
        for (const auto& g : groups)
            for (const char* n : g.names)
                out.push_back({g.instrument, n, std::string_view(n).substr(0, 3) == "URO"});
        return out;
    }();
    return items;
}

} // namespace qz::send

#include "base/foundation/SettingsTables.h"

namespace qz::send {

namespace {
// Rows 1..Count of `t`, `columns` cells from column `first` (a file's field 1 sits in column 1 of
// the tables that number their columns from 1).
Table Rows(const qz::SettingsTable& t, int columns, int first = 0)
{
    Table out;
    for (int r = 1; r <= t.Count(); ++r) {
        TableRow row;
        for (int c = first; c < first + columns; ++c) row.push_back(t.Cell(r, c));
        out.push_back(std::move(row));
    }
    return out;
}
} // namespace

SendTables SendTablesFrom(const qz::SettingsTables& t)
{
    SendTables s;
    s.kijyun = Rows(t.KijyunData, 16);
    s.henkan = Rows(t.HenkanData, 5);
    s.ndHenkan = Rows(t.NdHenkanData, 7);
    s.outData = Rows(t.OutData, 2);
    s.sendOther = Rows(t.SendOtherData, 4);
    s.option0670 = Rows(t.Option0670Table, 2, qz::table_rules::Option0670().firstColumn);
    s.simaChart = Rows(t.SimaChartData, 22);
    for (size_t i = 0; i < 15; ++i) s.seq.positions[i] = t.SeqPosition[i];
    s.seq.lineCount = t.SeqCount;
    return s;
}

} // namespace qz::send
