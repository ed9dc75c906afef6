#pragma once
// Rows of the four result lists (today, yesterday, one week, search) and of the measurement
// summary grid, read from the results database. One fill routine serves the four lists; they
// differ only in their query and in whether the name-check mark "▲" is shown. No Qt here: the
// list models and views (ResultListModel.h, ResultPages.h) show what these routines build.
//
// Queries are parameterised and use the date and patient indexes of T_KENSAHEAD; the row order
// comes from User/ViewOrder through a fixed table of ORDER BY texts, never from the setting's
// text itself. Rows are never cut off at a fixed count.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::lists {

enum class ListKind { Today, Yesterday, Week, Search };
enum class RowColour { Default, Blue, Yellow, Red };

struct ListOptions {
    std::string deleteDisp = "1";  // User/DeleteDisp: reading as false ("0") lists deleted records (status "98") too
    std::string viewOrder = "0";   // User/ViewOrder
    bool jdome = false;            // a slot is configured with instrument 2380
};

// Search panel conditions.
struct SearchCriteria {
    std::string fromYmd, toYmd;            // both set: KENSAYMD between them; either empty: no date condition
    int statusIndex = -1;                  // position in the status box: 0/-1 any, 1.. "0","10","20","30","35","98","99"
    std::optional<std::string> kanjyaId;   // set when the ID box is not empty (already trimmed)
};

struct ResultRow {
    std::string keyNo;      // column 1, the row's own text
    std::string kikiName;   // column 2
    std::string dateTime;   // column 3 "YYYY/MM/DD HH:MM:SS"
    std::string number;     // column 4: order number 【order value】 or sample number
    std::string statusText; // column 5: mark + status name
    std::string kanjyaId;   // column 6
    std::string nameText;   // column 7: name (remark)(age)
    RowColour colour = RowColour::Default;  // colour of column 1
    std::string status;     // STATUS as stored
    bool nameCheck = false; // the remark differs from the patient's kana name
};

struct ResultList {
    std::vector<ResultRow> rows;
    std::array<std::string, 7> headers;
};

// Column widths in pixels (the twips of the original layout divided by 15).
inline constexpr std::array<int, 7> kColumnWidths = {93, 140, 167, 147, 93, 93, 187};

// ORDER BY text of a ViewOrder value ("KEYNO DESC" for any unknown value).
const char* OrderByClause(std::string_view viewOrder);

// A list without rows: the seven column headings (J-DOME headings when set, "検体No" for column 4).
ResultList EmptyResultList(const ListOptions& options);

// Fills one list. `todayYmd` is the date the day lists count from ("YYYYMMDD").
ResultList FillResultList(qz::sql::Database& db, ListKind kind, const ListOptions& options, std::string_view todayYmd,
                          const SearchCriteria& search = {});

// Whole years from a birth date ("YYYY/MM/DD") to today ("YYYYMMDD"): floor((today - birth) / 10000)
// on the numbers YYYYMMDD. nullopt when the birth date is no calendar date.
std::optional<int> AgeYears(std::string_view birthSlashed, std::string_view todayYmd);

// Texts of the status column: mark and status name.
std::string StatusColumn(std::string_view status, bool nameCheck, bool showNameCheckMark);
RowColour StatusColour(std::string_view status);

// ---- measurement summary grid ----

struct SlotInfo {
    std::string mcd;   // MC<c>/Mcd
    std::string name;  // MC<c>/Name
};

struct SummaryCell {
    std::string kikiCd, slotName, keyNo, status;  // empty when no record is placed there
    bool placed() const { return !keyNo.empty(); }
};

struct SummaryRow {
    std::string kanjyaId, name;
    std::array<SummaryCell, 11> cells;  // index 1..10 = slot
};

struct SummaryTable {
    std::vector<SummaryRow> rows;  // one per patient, ordered by patient ID as text
};

// The patients with records on `ymd` (only `kanjyaId` when given) and, per slot, the record of the
// highest KEYNO from the slot's instrument. Slots 1..slotCount take part; with two slotInfo of one
// instrument code the lower slot takes the records.
SummaryTable BuildSummary(qz::sql::Database& db, std::string_view ymd, const std::optional<std::string>& kanjyaId,
                          const std::array<SlotInfo, 11>& slotInfo, int slotCount, std::string_view deleteDisp);

// Status name of a code ("　" for "90", "" for an unknown code).
std::string StatusName(std::string_view status);

// The day lists' date range for `kind` relative to today.
std::pair<std::string, std::string> DayRange(ListKind kind, std::string_view todayYmd);

} // namespace qz::lists
