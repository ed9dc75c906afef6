/*
 * Shows one result list as a flat, read-only table and turns mouse actions on it into signals.
 * Rows pass from ResultListModel through a sort proxy to the tree view, so the view's row numbers
 * are proxy positions, and keys are read through the proxy, not from the list by number. A header
 * click sets the sort column and order, which the widget keeps and applies again when setList
 * brings new rows. A double-click or a right click first settles the current row, then emits a
 * signal for the owner to act on.
 */
#include "main/mainwindow/lists/ResultListModel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace qz::lists {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Default leaves the switch and yields an invalid QColor; data() filters that case out before it
// calls here.
QColor Colour(RowColour c)
{
    switch (c) {
    case RowColour::Blue: return QColor(0, 0, 255);
    case RowColour::Yellow: return QColor(255, 255, 0);
    case RowColour::Red: return QColor(255, 0, 0);
    case RowColour::Default: break;
    }
    return {};
}

} // namespace

void ResultListModel::setList(ResultList list)
{
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
    // The headings arrive with the list, so header views are told as well that all seven sections
    // (0 to 6) may have changed.
    emit headerDataChanged(Qt::Horizontal, 0, 6);
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children: answering 0 there keeps the table flat
    // in a tree view.
    return parent.isValid() ? 0 : static_cast<int>(list_.rows.size());
}

int ResultListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 7; }

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    // The row is checked before list_.rows is indexed; a column outside 0 to 6 needs no check, as
    // it matches no case below and ends in the empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ResultRow& r = list_.rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return Q(r.keyNo);
        case 1: return Q(r.kikiName);
        case 2: return Q(r.dateTime);
        case 3: return Q(r.number);
        case 4: return Q(r.statusText);
        case 5: return Q(r.kanjyaId);
        case 6: return Q(r.nameText);
        }
    }
    // Only the row's own text (the key) carries the status colour.
    if (role == Qt::ForegroundRole && index.column() == 0 && r.colour != RowColour::Default)
        return Colour(r.colour);
    // An empty value leaves the role to the view's defaults, so uncoloured cells take the text
    // colour of the palette.
    return {};
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 7)
        return Q(list_.headers[static_cast<std::size_t>(section)]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

ResultListView::ResultListView(QWidget* parent) : QWidget(parent)
{
    model_ = new ResultListModel(this);
    ResultList empty;
    empty.headers = {"検査番号", "検査名", "検査日", "検体No", "状況", "患者番号", "氏名"};
    // A list with headings and no rows gives the columns their titles before the first fill.
    model_->setList(empty);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    // Cells are strings, so the proxy compares them as text, character by character: "100" sorts
    // before "20".
    proxy_->setSortCaseSensitivity(Qt::CaseSensitive);
    view_ = new QTreeView(this);
    view_->setModel(proxy_);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setItemsExpandable(false);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAllColumnsShowFocus(true);
    // Clickable sections emit sectionClicked, which headerClicked handles; the tree view's own
    // sorting stays off, so sort column and order have one owner.
    view_->header()->setSectionsClickable(true);
    // No sort until the operator clicks a header.
    view_->header()->setSortIndicatorShown(false);
    view_->header()->setStretchLastSection(false);
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Text, QColor(64, 64, 64));
    pal.setColor(QPalette::Base, QColor(234, 255, 244));
    pal.setColor(QPalette::AlternateBase, QColor(234, 255, 244));
    view_->setPalette(pal);
    for (int c = 0; c < 7; ++c)
        view_->setColumnWidth(c, kColumnWidths[static_cast<std::size_t>(c)]);
    // A scroll area's mouse events go to its viewport, so the filter has to sit there and not on
    // the view itself.
    view_->viewport()->installEventFilter(this);
    connect(view_->header(), &QHeaderView::sectionClicked, this, &ResultListView::headerClicked);
    connect(view_, &QTreeView::doubleClicked, this, [this](const QModelIndex&) {
        // The press that begins a double-click has made its row current, so the current key is the
        // clicked one; a row with an empty key opens nothing.
        std::string key = currentKey();
        if (!key.empty())
            emit openRequested(Q(key));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

void ResultListView::setList(ResultList list, const std::string& fontSize)
{
    bool ok = false;
    double size = QString::fromStdString(fontSize).trimmed().toDouble(&ok);
    // Text that is no number, or a size outside 1 to 200, leaves the present font: "12" sets 12
    // points, while "0" or "abc" changes nothing.
    if (ok && size >= 1 && size <= 200) {
        QFont f = view_->font();
        f.setPointSizeF(size);
        view_->setFont(f);
    }
    // Painting is held back until the end so that the swap of rows, the sort and the widths appear
    // in one step.
    view_->setUpdatesEnabled(false);
    model_->setList(std::move(list));
    // sortColumn_ is -1 until a header is clicked; until then the rows keep the order in which the
    // list was filled.
    if (sortColumn_ >= 0)
        proxy_->sort(sortColumn_, sortOrder_);
    // Widths go back to the fixed ones at each fill, which also undoes columns the operator has
    // dragged.
    for (int c = 0; c < 7; ++c)
        view_->setColumnWidth(c, kColumnWidths[static_cast<std::size_t>(c)]);
    view_->selectionModel()->clearSelection();
    // Current row and selection are separate states in Qt: clearing the selection alone would
    // leave a current index for currentKey() to read.
    view_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    view_->setUpdatesEnabled(true);
}

int ResultListView::rowCount() const { return proxy_->rowCount(); }

std::string ResultListView::keyAt(int row) const
{
    // Column 0 holds the key. A row outside the view gives an invalid index and so an empty
    // string.
    return proxy_->index(row, 0).data().toString().toStdString();
}

std::string ResultListView::currentKey() const
{
    QModelIndex cur = view_->currentIndex();
    return cur.isValid() ? keyAt(cur.row()) : std::string();
}

std::vector<std::string> ResultListView::selectedKeys() const
{
    std::vector<std::string> keys;
    // These indexes belong to the proxy, so they stay right under any sort; their order is the
    // selection model's and need not be the order on screen.
    for (const QModelIndex& i : view_->selectionModel()->selectedRows(0))
        keys.push_back(i.data().toString().toStdString());
    return keys;
}

void ResultListView::setCurrentRow(int row)
{
    if (row < 0)
        view_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    else
        view_->selectionModel()->setCurrentIndex(proxy_->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ResultListView::headerClicked(int column)
{
    // Two clicks on column 2 sort it ascending, then descending; a click on column 4 after that
    // starts ascending again.
    if (sortColumn_ == column)
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else {
        sortColumn_ = column;
        sortOrder_ = Qt::AscendingOrder;
    }
    proxy_->sort(sortColumn_, sortOrder_);
    view_->header()->setSortIndicatorShown(true);
    // The arrow is set from the stored values so that it agrees with the sort just run.
    view_->header()->setSortIndicator(sortColumn_, sortOrder_);
}

void ResultListView::pointAtRow(int row)
{
    // Every marked row stays marked: the popup's send and update act on all of them, its
    // one-record commands on the current row only.
    QItemSelectionModel* sel = view_->selectionModel();
    if (row < 0)
        sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    else
        sel->setCurrentIndex(proxy_->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool ResultListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease)) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) {
            // The view's own press handling would make the row the only selection: only the
            // release counts.
            if (event->type() != QEvent::MouseButtonRelease) return true;
            // The row under the pointer becomes the current row, or none over empty space.
            QModelIndex at = view_->indexAt(me->position().toPoint());
            // The row is settled before the signal goes out, because the popup's commands read the
            // current row and the marks. The view runs on the proxy, so this row is already a
            // proxy position.
            pointAtRow(at.isValid() ? at.row() : -1);
            emit popupRequested(me->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qz::lists
