#pragma once
// The measurement summary grid: one row per patient of the chosen date, one column per
// instrument slot, each cell the status name of the patient's latest result from the slot's
// instrument. Grid row r / column c match the summary table (row 0 headings, column 0 patients).
#include "main/mainwindow/lists/ResultRows.h"

#include <QWidget>

class QTableWidget;

namespace qz::lists {

class SummaryGridView : public QWidget {
    Q_OBJECT
public:
    explicit SummaryGridView(QWidget* parent = nullptr);
    void setTable(SummaryTable table, const std::array<SlotInfo, 11>& slotInfo, int slotCount);
    const SummaryTable& table() const { return table_; }
    QTableWidget* grid() const { return grid_; }
    // Cell text at grid row r, column c.
    QString cellText(int row, int column) const;

    struct Selected {
        std::string keyNo, kanjyaId;
    };
    // Records of the selected cells (slot columns only), for the page's record buttons.
    std::vector<Selected> selectedRecords() const;
    // The double-click rule: a slot cell (columns 1 to 10) that shows a status opens its result.
    void openCell(int row, int column);

signals:
    void openRequested(const QString& keyNo, const QString& kikiCd);

private:
    QTableWidget* grid_;
    SummaryTable table_;
};

} // namespace qz::lists
