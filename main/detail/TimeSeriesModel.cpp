/*
 * Builds a grid of items by dates from a patient's records and collects the cells clicked in it
 * for sending. Build flattens the records into held_, writes them to a work table and reads dates,
 * items and values back from there. Grid cells hold indexes into held_, so held_ and rows_ must be
 * rebuilt together. Click follows such an index back to the stored item and adds a line to lines_;
 * Send works on the line texts passed in.
 */
#include "main/detail/TimeSeriesModel.h"

#include "main/database/KensaKiki.h"
#include "base/foundation/Sqlite.h"

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

namespace qz::detail {

TimeSeriesModel::TimeSeriesModel(qz::sql::Database& db, DetailSettings settings, Prompter& prompter, ItemSendFn send,
                                 PageOpenFn page)
    : db_(db), settings_(std::move(settings)), prompter_(prompter),
      actions_(db, settings_, prompter, std::move(send), std::move(page))
{
}

void TimeSeriesModel::Open(const SeriesChoice& choice)
{
    // The output list belongs to the patient opened before, so it is emptied even when the reads
    // that follow fail.
    lines_.clear();
    try {
        patient_ = actions_.PatientOf(choice.kanjyaId);
    } catch (const qz::sql::SqliteError& e) {
        patient_ = PatientBox{};
        patient_.id = choice.kanjyaId;
        actions_.DbFailed("表示", e);
    }
    Build(choice);
}

void TimeSeriesModel::Build(const SeriesChoice& choice)
{
    // Cleared before the first read, so an error leaves an empty grid with only its header row,
    // not the values of the previous choice.
    held_.clear();
    dates_.clear();
    rows_.clear();
    // Filled aside and moved into held_ once all records are read, so a failure halfway leaves
    // held_ empty.
    std::vector<SeriesCell> held;
    try {
        for (const Row& head : SeriesHeaders(db_, choice.kanjyaId, choice.kikiCd, choice.ymd + choice.hm,
                                             settings_.showDeleted, static_cast<int>(kMaxRecords))) {
            auto items = ReadItems(db_, head.get("KEYNO"));
            // A record with 130 items gives its first 100; with at most 100 records, held_ stays
            // within 10,000 entries.
            if (items.size() > kMaxItems) items.resize(kMaxItems);
            for (ItemRow& item : items) {
                held.push_back({head.get("KEYNO"), head.get("KENSAYMD"), head.get("KENSAHM"), head.get("KENSAKIKICD"),
                                head.get("KANJYAID"), std::move(item.code), std::move(item.name),
                                std::move(item.value), std::move(item.renban)});
            }
        }
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("表示", e);
        return;
    }
    held_ = std::move(held);
    // The grid is what the work table holds after this refill, read back by date, by item and by
    // value; each row's running number is its place in held_ (the rows are stored in that order).
    qz::db::KensaKikiGrid grid;
    try {
        std::vector<qz::db::KensaKikiRow> work;
        work.reserve(held_.size());
        // The order must be that of held_. The renban is not written to the work table, so the
        // row's number is the only way back to it.
        for (const SeriesCell& c : held_)
            work.push_back({c.keyNo, c.ymd, c.hm, c.kikiCd, c.kanjyaId, c.code, c.name, c.value});
        qz::db::KensaKikiSave(db_, work);
        grid = qz::db::KensaKikiRead(db_);
    } catch (const qz::sql::SqliteError& e) {
        // The table may still hold another refill's rows: nothing is shown rather than those.
        actions_.DbFailed("表示", e);
        return;
    }
    for (const auto& d : grid.dates) {
        if (dates_.size() == kDateColumns) break;
        dates_.push_back(d);
    }
    for (const auto& [code, name] : grid.items) {
        if (rows_.size() == kMaxRows) break;
        GridRow row{code, name, {}, {}};
        // 0 is a valid index, the first entry of held_, so empty cells need -1.
        row.cells.fill(-1);
        rows_.push_back(std::move(row));
    }
    // Within one date and item the rows come oldest record first, so the cell ends with the value
    // of that day's newest record: the value a click on the cell sends.
    for (const auto& v : grid.values) {
        // Numbers start at 1, so number 1 is held_[0]. The subtraction is done before the check,
        // but the next line skips a number below 1 or past the end before the index is used.
        const auto index = static_cast<std::size_t>(v.number - 1);
        if (v.number < 1 || index >= held_.size()) continue;
        auto col = std::find(dates_.begin(), dates_.end(), v.ymd);
        // Values of dates beyond the sixth column, or of items beyond the last row allowed, have
        // no cell and are dropped.
        if (col == dates_.end()) continue;
        auto row = std::find_if(rows_.begin(), rows_.end(),
                                [&](const GridRow& r) { return r.code == v.itemCd && r.name == v.itemName; });
        if (row == rows_.end()) continue;
        const auto at = static_cast<std::size_t>(col - dates_.begin());
        // Later values overwrite earlier ones: with 5.1 in the morning and 5.4 in the afternoon of
        // one day, the cell ends with 5.4 and the index of the afternoon record.
        row->cells[at] = static_cast<int>(index);
        row->values[at] = v.value;
    }
}

// Row and column count from 1 here, so (1, 1) is rows_[0].cells[0]. A column without a date passes
// the range check but holds -1 and gives null. The pointer is valid only until the next Build.
const SeriesCell* TimeSeriesModel::source(int row, int column) const
{
    if (row < 1 || row > static_cast<int>(rows_.size()) || column < 1 || column > kDateColumns) return nullptr;
    int index = rows_[static_cast<std::size_t>(row - 1)].cells[static_cast<std::size_t>(column - 1)];
    return index < 0 ? nullptr : &held_[static_cast<std::size_t>(index)];
}

std::string TimeSeriesModel::text(int row, int column) const
{
    if (row == 0) {
        if (column < 1 || column > static_cast<int>(dates_.size())) return {};
        return DateSlashed(dates_[static_cast<std::size_t>(column - 1)]);
    }
    if (row < 1 || row > static_cast<int>(rows_.size())) return {};
    // The item name is shown even when no cell of its row has a value.
    if (column == 0) return rows_[static_cast<std::size_t>(row - 1)].name;
    if (!source(row, column)) return {};
    return rows_[static_cast<std::size_t>(row - 1)].values[static_cast<std::size_t>(column - 1)];
}

bool TimeSeriesModel::Click(int row, int column)
{
    const SeriesCell* c = source(row, column);
    if (!c) return false;
    std::optional<ItemRow> item;
    try {
        // Read again from the database, so the line gets the value stored now, which may differ
        // from the grid's; a record or item gone since then adds no line. Clicking a cell twice
        // adds two lines.
        item = ReadItem(db_, c->keyNo, c->renban);
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("表示", e);
        return false;
    }
    if (!item) return false;
    lines_.push_back({ItemRowText(item->keyNo, item->code), DateSlashed(c->ymd), item->name, item->value});
    return true;
}

bool TimeSeriesModel::Send(const std::vector<std::string>& tickedLines)
{
    if (!actions_.ConfirmSend(tickedLines.size())) return false;
    std::vector<RecordActions::SendCall> calls;
    // Lines are not grouped, even when neighbours share a record: K1-A and K1-B make two calls.
    for (const auto& text : tickedLines)
        if (auto keyCode = SplitItemRowText(text)) calls.push_back({keyCode->first, {keyCode->second}});
    actions_.SendAll(calls);
    return true;
}

// After a failed patient read this is still the chosen ID, which Open puts into the blank box.
void TimeSeriesModel::OpenLinkedPage() { actions_.OpenLinkedPage(patient_.id); }

} // namespace qz::detail
