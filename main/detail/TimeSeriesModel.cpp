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
    held_.clear();
    dates_.clear();
    rows_.clear();
    std::vector<SeriesCell> held;
    try {
        for (const Row& head : SeriesHeaders(db_, choice.kanjyaId, choice.kikiCd, choice.ymd + choice.hm,
                                             settings_.showDeleted, static_cast<int>(kMaxRecords))) {
            auto items = ReadItems(db_, head.get("KEYNO"));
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
    try {
        std::vector<qz::db::KensaKikiRow> work;
        work.reserve(held_.size());
        for (const SeriesCell& c : held_)
            work.push_back({c.keyNo, c.ymd, c.hm, c.kikiCd, c.kanjyaId, c.code, c.name, c.value});
        qz::db::KensaKikiSave(db_, work);
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("表示", e);
    }

    std::set<std::string, std::greater<>> dates;
    std::set<std::pair<std::string, std::string>> items;   // by code, then name
    for (const SeriesCell& c : held_) {
        dates.insert(c.ymd);
        items.insert({c.code, c.name});
    }
    for (const auto& d : dates) {
        if (dates_.size() == kDateColumns) break;
        dates_.push_back(d);
    }
    for (const auto& [code, name] : items) {
        if (rows_.size() == kMaxRows) break;
        GridRow row{code, name, {}};
        row.cells.fill(-1);
        rows_.push_back(std::move(row));
    }

    // Records come newest first (date, time, key), so the first item found for a day and an item
    // is the one of that day's newest record: the value a click on the cell sends.
    for (std::size_t i = 0; i < held_.size(); ++i) {
        const SeriesCell& c = held_[i];
        auto col = std::find(dates_.begin(), dates_.end(), c.ymd);
        if (col == dates_.end()) continue;
        auto row = std::find_if(rows_.begin(), rows_.end(),
                                [&](const GridRow& r) { return r.code == c.code && r.name == c.name; });
        if (row == rows_.end()) continue;
        int& cell = row->cells[static_cast<std::size_t>(col - dates_.begin())];
        if (cell < 0) cell = static_cast<int>(i);
    }
}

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
    if (column == 0) return rows_[static_cast<std::size_t>(row - 1)].name;
    const SeriesCell* c = source(row, column);
    return c ? c->value : std::string();
}

bool TimeSeriesModel::Click(int row, int column)
{
    const SeriesCell* c = source(row, column);
    if (!c) return false;
    std::optional<ItemRow> item;
    try {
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
    for (const auto& text : tickedLines)
        if (auto keyCode = SplitItemRowText(text)) calls.push_back({keyCode->first, {keyCode->second}});
    actions_.SendAll(calls);
    return true;
}

void TimeSeriesModel::OpenLinkedPage() { actions_.OpenLinkedPage(patient_.id); }

} // namespace qz::detail
