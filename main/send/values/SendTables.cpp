/*
 * Builds the text tables that the send works from, either by parsing a settings file's text or by
 * copying the program's loaded settings tables. Both ways give rows of cells counted from 0, read
 * through Cell, so a short row needs no check by its reader. SendTablesFrom takes a copy: later
 * edits of the settings tables show up only after it is called again.
 */
#include "main/send/values/SendTables.h"

#include "main/send/values/VbText.h"
#include "base/foundation/Text.h"

namespace qz::send {

Table ParseTableText(std::string_view text, size_t maxRows)
{
    Table rows;
    size_t pos = 0;
    // The limit counts kept rows, not lines, so comments and blank lines use up none of it.
    while (pos <= text.size() && rows.size() < maxRows) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // One past the end stops the loop after a last line without a line feed.
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        std::string l = StripCrLf(line);
        // The comment mark must be the very first character; a line with a blank before it is read
        // as a row.
        if (qz::Trim(l).empty() || l[0] == '\'') continue;
        TableRow row;
        size_t start = 0;
        while (true) {
            size_t comma = l.find(',', start);
            // Empty fields keep their place: "a,,b" gives three cells and "a," gives two, so the
            // column numbers stay right.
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

} // namespace qz::send

#include "base/foundation/SettingsTables.h"

namespace qz::send {

namespace {
// Rows 1..Count of `t`, `columns` cells from column `first` (a file's field 1 sits in column 1 of
// the tables that number their columns from 1).
Table Rows(const qz::SettingsTable& t, int columns, int first = 0)
{
    Table out;
    // The source counts its rows from 1, while the copy starts at index 0.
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
    s.nyouKomoku = Rows(t.NyouKomokuData, 3);
    for (size_t i = 0; i < 15; ++i) s.seq.positions[i] = t.SeqPosition[i];
    s.seq.lineCount = t.SeqCount;
    return s;
}

} // namespace qz::send
