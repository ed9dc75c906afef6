#pragma once
// The logic of the time-series view: the values of a patient's records from one instrument up to
// the chosen record, as a grid of items by examination date (newest date first, six dates), the
// output list that clicks on the grid fill, and its send. The view writes no stored result; the
// records it holds are kept in memory for the time the window is open.
#include "main/detail/DetailQueries.h"
#include "main/detail/DetailUi.h"
#include "main/detail/DetailWindowModel.h"
#include "main/detail/RecordActions.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qz::detail {

// The record chosen in the main window.
struct SeriesChoice {
    std::string kanjyaId, ymd, hm, kikiCd;
};

// One item of a held record.
struct SeriesCell {
    std::string keyNo, ymd, hm, kikiCd, kanjyaId, code, name, value, renban;
};

// One line of the output list.
struct OutputLine {
    std::string text;    // "KEYNO-KENSACD"
    std::string date;    // "YYYY/MM/DD"
    std::string name, value;
};

class TimeSeriesModel {
public:
    static constexpr int kDateColumns = 6;
    static constexpr std::size_t kMaxRecords = 100, kMaxItems = 100, kMaxRows = 100;

    TimeSeriesModel(qz::sql::Database& db, DetailSettings settings, Prompter& prompter, ItemSendFn send = {},
                    PageOpenFn page = {});

    // Reads the patient and builds the grid.
    void Open(const SeriesChoice& choice);

    // Grid: row 0 holds the dates, column 0 the item names; rows 1.. the items by code, columns
    // 1..6 the dates, newest first.
    int rowCount() const { return static_cast<int>(rows_.size()) + 1; }
    int columnCount() const { return kDateColumns + 1; }
    std::string text(int row, int column) const;
    // The held item that a cell shows (the newest record of that day holding the item).
    const SeriesCell* source(int row, int column) const;

    // A click on a cell adds its item to the output list, ticked. False when the cell shows no item.
    bool Click(int row, int column);
    const std::vector<OutputLine>& lines() const { return lines_; }
    // Sends every ticked line (texts in list order), one call per line.
    bool Send(const std::vector<std::string>& tickedLines);
    void OpenLinkedPage();

    const PatientBox& patient() const { return patient_; }
    const DetailSettings& settings() const { return settings_; }
    // The held records' items, newest record first, each record's items in their order.
    const std::vector<SeriesCell>& held() const { return held_; }

private:
    struct GridRow {
        std::string code, name;
        std::array<int, kDateColumns> cells;   // index into held_, -1 for an empty cell
        std::array<std::string, kDateColumns> values;  // the value the work table holds there
    };
    void Build(const SeriesChoice& choice);

    qz::sql::Database& db_;
    DetailSettings settings_;
    Prompter& prompter_;
    RecordActions actions_;

    PatientBox patient_;
    std::vector<SeriesCell> held_;
    std::vector<std::string> dates_;   // shown dates, newest first
    std::vector<GridRow> rows_;
    std::vector<OutputLine> lines_;
};

} // namespace qz::detail
