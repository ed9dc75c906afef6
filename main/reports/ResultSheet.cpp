/*
 * Reads one stored record and lays it out as texts on a grid of character cells, without touching
 * a printer. ReadSheetRecord gathers the data, then StandardSheet or SpecialForm turns it into
 * pages, and SlotPrinter finds the printer setting for the record's instrument. An empty page list
 * means there is nothing to print, and the layout functions keep to that rather than return blank
 * pages.
 */
#include "main/reports/ResultSheet.h"

#include "base/database/Kanjya.h"
#include "main/database/KensaRows.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <array>

namespace qz::reports {
namespace {

// "YYYYMMDD" as "YYYY/MM/DD", "HHMMSS" as "HH:MM:SS": first four (two), middle two, last two.
std::string Dotted(std::string_view s, std::size_t head, const char* sep)
{
    // Mid counts from 1, so head + 1 is the first character after the head: "20240105" with head 4
    // splits into "2024", "01" and "05".
    if (s.empty()) return {};
    return Left(s, head) + sep + Mid(s, head + 1, 2) + sep + Right(s, 2);
}

// The settings work in reverse: "1" hides a column, while "0" or an empty value keeps it.
bool Off(const std::string& v) { return !v.empty() && v != "0"; }

// Dropping empty texts here lets a page without entries stand for a page with nothing on it, which
// StandardSheet tests at its end.
void Add(SheetPage& page, int x, int y, std::string text, int size)
{
    if (!text.empty()) page.push_back({x, y, std::move(text), size});
}

} // namespace

SheetRecord ReadSheetRecord(qz::sql::Database& db, std::string_view keyNo)
{
    SheetRecord r;
    // Each read has its own try, so the items still load when the header read throws. hasHeader
    // then stays false, just as for a key that has no header row.
    try {
        if (auto head = qz::db::KensaHeadRead(db, keyNo)) {
            r.hasHeader = true;
            r.kikiCd = head->kikiCd.value_or("");
            r.kikiName = head->kikiName;
            r.ymd = head->kensaYmd;
            r.hm = head->kensaHm;
            r.kentaiNo = head->kentaiNo;
            r.kanjyaId = head->kanjyaId;
        }
    } catch (const std::exception&) {
    }
    if (!r.kanjyaId.empty()) {
        try {
            // Read into a local record first, so a throw leaves both name and kana empty.
            qz::db::Patient p;
            qz::db::KanjyaGet(db, r.kanjyaId, p);
            r.name = p.name;
            r.kana = p.kana;
        } catch (const std::exception&) {
        }
    }
    try {
        for (auto& b : qz::db::KensaBodyRead(db, keyNo))
            r.items.push_back({b.code, b.name, b.value, b.ijyoFlg, b.tani});
    } catch (const std::exception&) {
    }
    return r;
}

StandardOptions StandardOptionsOf(const qz::Settings& settings)
{
    StandardOptions o;
    o.flagColumn = !Off(settings.Get("User", "FlgPrint"));
    o.unitColumn = !Off(settings.Get("User", "TaniPrint"));
    return o;
}

SheetPages StandardSheet(const SheetRecord& r, const StandardOptions& o)
{
    if (r.hasHeader && r.kikiCd.empty()) return {};
    SheetPages pages(1);
    if (r.hasHeader) {
        SheetPage& p = pages.front();
        // The label alone would pass the empty test in Add, so each value is tested before its
        // label is joined to it.
        if (!r.kikiName.empty()) Add(p, 1, 1, "検査名称：" + r.kikiName, 9);
        if (!r.ymd.empty()) Add(p, 1, 2, "検査日：" + Dotted(r.ymd, 4, "/"), 9);
        if (!r.hm.empty()) Add(p, 1, 3, "検査時間：" + Dotted(r.hm, 2, ":"), 9);
        if (!r.kentaiNo.empty()) Add(p, 1, 4, "検体番号：" + r.kentaiNo, 9);
        if (!r.kanjyaId.empty()) Add(p, 1, 5, "(" + r.kanjyaId + ") " + r.name, 9);
        // The rule spans the columns the item lines use.
        const std::size_t rule = o.unitColumn ? 40 : o.flagColumn ? 33 : 28;
        Add(p, 1, 6, std::string(rule, '-'), 9);
    }
    int line = 7;
    const int last = std::max(o.lastLine, 8);
    for (const SheetItem& item : r.items) {
        if (line > last) {
            pages.emplace_back();
            line = 1;
        }
        SheetPage& p = pages.back();
        Add(p, 1, line, o.nameChars ? Left(item.name, o.nameChars) : item.name, 9);
        Add(p, 15, line, item.value, 9);
        if (o.flagColumn) Add(p, 25, line, Trim(item.flag), 9);
        if (o.unitColumn) Add(p, 27, line, item.unit, 9);
        // An item takes up its line even when none of its texts was added.
        ++line;
    }
    // With no header and no items the first page is still empty here; removing it leaves the empty
    // list that means nothing to print.
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

bool HasSpecialForm(std::string_view kikiCd)
{
    // These codes must match the branches of SpecialForm. Its last branch takes whatever is not
    // 0850 or 0640, so a code added only here would be laid out as the 1300 form.
    return kikiCd == "0850" || kikiCd == "0640" || kikiCd == "1300";
}

SheetPages SpecialForm(const SheetRecord& r)
{
    if (!r.hasHeader || !HasSpecialForm(r.kikiCd)) return {};
    // Value slots 2..9 by item code; the last item of a code wins.
    std::array<std::string, 10> slot;
    static constexpr std::pair<const char*, int> kSlots[] = {
        {"0850050", 2}, {"0850180", 3}, {"0850160", 4}, {"0850150", 5},
        {"0850210", 6}, {"0640010", 7}, {"1300010", 8},
    };
    for (const SheetItem& item : r.items) {
        for (auto [code, n] : kSlots)
            if (item.code == code) slot[n] = item.value;
        // Unlike the codes in kSlots, this one does not begin with an instrument code, so the
        // record's own instrument is tested as well.
        if (item.code == "9999" && r.kikiCd == "1300") slot[9] = item.value;
    }
    const std::string date = Dotted(r.ymd, 4, "/");
    SheetPage p;
    if (r.kikiCd == "0850") {
        Add(p, 4, 27, "ID  " + r.kanjyaId, 11);
        Add(p, 4, 28, r.name + "  様", 11);
        Add(p, 4, 29, date, 11);
        static constexpr const char* kLabels[] = {"ＰＨ", "ウロビリ", "蛋　 白", "　糖　", "潜　 血"};
        for (int i = 0; i < 5; ++i) {
            Add(p, 1, 31 + i, kLabels[i], 11);
            Add(p, 10, 31 + i, ReplaceAll(slot[2 + i], "*", ""), 11);
        }
    } else if (r.kikiCd == "0640") {
        Add(p, 27, 8, r.kana + "  様", 11);
        Add(p, 13, 19, slot[7], 11);
        Add(p, 34, 19, slot[7], 11);
    } else {
        // Without a value in slot 9 this stays empty and Add drops it at all four places; a value
        // of "2" gives "[食後2h]".
        const std::string meal = slot[9].empty() ? std::string() : "[食後" + slot[9] + "h]";
        Add(p, 1, 3, "Ｉ　Ｄ  " + r.kanjyaId, 11);
        Add(p, 1, 4, "氏　名  " + r.kana, 11);
        Add(p, 1, 5, "担当医  ", 11);
        Add(p, 1, 6, "採血日  " + date, 11);
        Add(p, 1, 7, meal, 11);
        Add(p, 13, 41, slot[8], 11);
        Add(p, 13, 42, meal, 9);
        Add(p, 29, 1, date, 9);
        Add(p, 29, 2, "ID " + r.kanjyaId, 9);
        Add(p, 29, 3, r.kana, 9);
        Add(p, 29, 5, meal, 9);
        Add(p, 33, 41, slot[8], 9);
        Add(p, 33, 42, meal, 9);
    }
    return {p};
}

std::optional<PrinterChoice> SlotPrinter(const qz::Settings& settings, std::string_view kikiCd,
                                         const std::vector<std::string_view>& accepted)
{
    // The first slot with the code decides, even when its Print value is not accepted; later slots
    // are not tried. That case returns NoPrint, which SlotSheet passes over silently, while
    // nullopt makes it report a missing printer. An empty code would match a slot whose Mcd is
    // empty, so callers rule it out first.
    for (int n = 1; n <= 10; ++n) {
        const std::string sec = "MC" + std::to_string(n);
        if (settings.Get(sec, "Mcd") != kikiCd) continue;
        const std::string print = settings.Get(sec, "Print");
        PrinterChoice c;
        if (std::find(accepted.begin(), accepted.end(), print) != accepted.end()) {
            c.kind = PrinterChoice::Device;
            c.device = settings.Get(sec, "PDevice");
        }
        return c;
    }
    return std::nullopt;
}

} // namespace qz::reports
