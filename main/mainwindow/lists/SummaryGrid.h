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
    // Records the page's record buttons act on: the selected slot cell's, or every filled cell's
    // of a row selected through its patient cell (column 0).
    std::vector<Selected> selectedRecords() const;
    // Patient ID of the row the selection ends in, whichever of its cells that is; empty when no
    // row is selected.
    std::string selectedRowPatient() const;
    // What a click on a row's patient cell does.
    void selectPatientRow(int row);
    // The double-click rule: a slot cell (columns 1 to 10) that shows a status opens its result.
    void openCell(int row, int column);

signals:
    void openRequested(const QString& keyNo, const QString& kikiCd);

private:
    bool cellShown(int row, int column) const;

    QTableWidget* grid_;
    SummaryTable table_;
};

} // namespace qz::lists
