#pragma once
// The time-series view ("検査情報（時系列表示）"): a modal dialog over the main window with the
// grid of a patient's values from one instrument by date and the output list that clicks on the
// grid fill. Its logic lives in TimeSeriesModel.
#include "main/detail/FormDataEdit.h"
#include "main/detail/TimeSeriesModel.h"

#include <QDialog>
#include <memory>

class QTableWidget;
class QTreeWidget;
class QPushButton;

namespace qz::detail {

class FormDataEdit3 : public QDialog {
    Q_OBJECT
public:
    // `prompter` null: message boxes on the screen.
    FormDataEdit3(qz::sql::Database& db, DetailSettings settings, const SeriesChoice& choice,
                  Prompter* prompter = nullptr, ItemSendFn send = {}, PageOpenFn page = {},
                  QWidget* parent = nullptr);
    ~FormDataEdit3() override;

    TimeSeriesModel& model() { return *model_; }

    // The operator's actions (the buttons and the grid call these; tests may too).
    // A click on the grid cell of item row `row` (from 1) and date column `column` (from 1).
    void clickCell(int row, int column);
    void send();
    void openLinkedPage();
    // Ticks the output line `row` (0-based).
    void tickLine(int row, bool ticked);

private:
    void FillGrid();

    std::unique_ptr<DialogPrompter> ownPrompter_;
    std::unique_ptr<TimeSeriesModel> model_;
    QTableWidget* grid_ = nullptr;
    QTreeWidget* lines_ = nullptr;
    QPushButton* qzb_ = nullptr;
};

} // namespace qz::detail
