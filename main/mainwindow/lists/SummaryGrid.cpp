#include "main/mainwindow/lists/SummaryGrid.h"
#include "main/foundation/GridLook.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::lists {
namespace {

constexpr int kRowHeight = 23;     // 350 twips
constexpr int kColumnWidth = 82;   // 1,230 twips
constexpr int kNameWidth = 167;    // 2,500 twips
const QColor kEvenRows(211, 211, 211);

QString Q(const std::string& s) { return QString::fromStdString(s); }

QTableWidgetItem* Cell(const QString& text, Qt::Alignment align, bool fixed)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    QFont f = item->font();
    f.setPointSize(11);
    item->setFont(f);
    if (fixed)
        item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

SummaryGridView::SummaryGridView(QWidget* parent) : QWidget(parent)
{
    grid_ = new QTableWidget(this);
    // Row 0 (slot names) and column 0 (patients) are the fixed ones: they are drawn by the
    // header views, which stay in place while the cells scroll. Model row 0 and column 0 are
    // hidden, so grid row r / column c still match the summary table.
    QHeaderView* top = grid_->horizontalHeader();
    QHeaderView* left = grid_->verticalHeader();
    for (QHeaderView* h : {top, left}) {
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setHighlightSections(false);
        // A press on a fixed cell does not take the table's whole-row or whole-column selection.
        QObject::disconnect(h, SIGNAL(sectionPressed(int)), grid_, nullptr);
        QObject::disconnect(h, SIGNAL(sectionEntered(int)), grid_, nullptr);
    }
    top->setDefaultSectionSize(kColumnWidth);
    top->setFixedHeight(kRowHeight);
    left->setDefaultSectionSize(kRowHeight);
    left->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->setCornerButtonEnabled(false);
    UseGridLook(*grid_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setFocusPolicy(Qt::StrongFocus);
    // One cell, or a whole row through its patient cell: what is highlighted is what the record
    // buttons act on.
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &SummaryGridView::openCell);
    connect(left, &QHeaderView::sectionPressed, this, &SummaryGridView::selectPatientRow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    setTable({}, {}, 0);
}

void SummaryGridView::setTable(SummaryTable table, const std::array<SlotInfo, 11>& slotInfo, int slotCount)
{
    table_ = std::move(table);
    slotCount = std::max(0, std::min(slotCount, 10));
    grid_->setUpdatesEnabled(false);
    grid_->clear();
    grid_->setRowCount(static_cast<int>(table_.rows.size()) + 1);
    grid_->setColumnCount(11);
    grid_->setRowHidden(0, true);
    grid_->setColumnHidden(0, true);
    for (int r = 0; r < grid_->rowCount(); ++r) grid_->setRowHeight(r, kRowHeight);
    for (int c = 0; c < 11; ++c) grid_->setColumnWidth(c, kColumnWidth);
    grid_->verticalHeader()->setFixedWidth(kColumnWidth);
    grid_->setHorizontalHeaderItem(0, Cell({}, Qt::AlignCenter, true));
    for (int c = 1; c <= 10; ++c)
        grid_->setHorizontalHeaderItem(
            c, Cell(c <= slotCount ? Q(slotInfo[static_cast<std::size_t>(c)].name) : QString(), Qt::AlignCenter, true));
    grid_->setVerticalHeaderItem(0, Cell({}, Qt::AlignCenter, true));
    for (int q = 1; q <= static_cast<int>(table_.rows.size()); ++q) {
        const SummaryRow& row = table_.rows[static_cast<std::size_t>(q - 1)];
        grid_->verticalHeader()->setFixedWidth(kNameWidth);
        grid_->setVerticalHeaderItem(
            q, Cell("(" + Q(row.kanjyaId) + ") " + Q(row.name), Qt::AlignLeft | Qt::AlignVCenter, true));
        for (int c = 1; c <= 10; ++c) {
            const SummaryCell& cell = row.cells[static_cast<std::size_t>(c)];
            auto* item = Cell(cell.placed() ? Q(StatusName(cell.status)) : QString(), Qt::AlignCenter, false);
            if (q % 2 == 0)
                item->setBackground(kEvenRows);
            grid_->setItem(q, c, item);
        }
    }
    grid_->setCurrentCell(0, 0);
    grid_->setUpdatesEnabled(true);
}

QString SummaryGridView::cellText(int row, int column) const
{
    auto* item = row == 0 ? grid_->horizontalHeaderItem(column)
                 : column == 0 ? grid_->verticalHeaderItem(row) : grid_->item(row, column);
    return item ? item->text() : QString();
}

void SummaryGridView::selectPatientRow(int row)
{
    if (row < 1 || row >= grid_->rowCount()) return;
    // The row's slot cells are selected and the selection ends in the last column, so the
    // record buttons take every filled cell of the row.
    grid_->clearSelection();
    grid_->setRangeSelected(QTableWidgetSelectionRange(row, 1, row, 10), true);
    grid_->setCurrentCell(row, 10, QItemSelectionModel::NoUpdate);
}

bool SummaryGridView::cellShown(int row, int column) const
{
    // A status shown as a full-width blank counts as shown; only ASCII blanks are empty.
    const QString text = cellText(row, column);
    return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch != QChar(' '); });
}

std::vector<SummaryGridView::Selected> SummaryGridView::selectedRecords() const
{
    // The selection's end decides: in the last column every filled cell of the row, in another
    // slot column that cell alone.
    std::vector<Selected> out;
    const int r = grid_->currentRow(), c = grid_->currentColumn();
    if (r < 1 || r > static_cast<int>(table_.rows.size()) || c < 1 || c > 10) return out;
    if (!grid_->selectionModel()->isSelected(grid_->model()->index(r, c))) return out;
    const SummaryRow& row = table_.rows[static_cast<std::size_t>(r - 1)];
    auto take = [&](int column) {
        const SummaryCell& cell = row.cells[static_cast<std::size_t>(column)];
        if (cellShown(r, column) && cell.placed()) out.push_back({cell.keyNo, row.kanjyaId});
    };
    if (c == 10) {
        for (int column = 1; column <= 10; ++column) take(column);
    } else {
        take(c);
    }
    return out;
}

std::string SummaryGridView::selectedRowPatient() const
{
    const int r = grid_->currentRow();
    if (r < 1 || r > static_cast<int>(table_.rows.size())) return {};
    if (!grid_->selectionModel()->isSelected(grid_->model()->index(r, grid_->currentColumn()))) return {};
    return table_.rows[static_cast<std::size_t>(r - 1)].kanjyaId;
}

void SummaryGridView::openCell(int row, int column)
{
    // Every slot column opens, the tenth included.
    if (row < 1 || row > static_cast<int>(table_.rows.size()) || column < 1 || column > 10)
        return;
    if (!cellShown(row, column)) return;
    const SummaryCell& cell = table_.rows[static_cast<std::size_t>(row - 1)].cells[static_cast<std::size_t>(column)];
    if (!cell.placed()) return;
    emit openRequested(Q(cell.keyNo), Q(cell.kikiCd));
}

} // namespace qz::lists
