#pragma once
// Table model of one result list (seven columns) and its view: text sort on a header click
// (a second click on the same header flips the order), right click sets the current row and asks
// for the record popup, double-click asks to open the current row.
#include "main/mainwindow/lists/ResultRows.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <string>
#include <vector>

class QSortFilterProxyModel;
class QTreeView;

namespace qz::lists {

class ResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setList(ResultList list);
    const ResultList& list() const { return list_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ResultList list_;
};

class ResultListView : public QWidget {
    Q_OBJECT
public:
    explicit ResultListView(QWidget* parent = nullptr);
    // Replaces every row and column header; the sort column and order chosen by the operator stay,
    // and no row is current or selected afterwards. `fontSize` (User/ViewFont) applies when valid.
    void setList(ResultList list, const std::string& fontSize);
    const ResultList& list() const { return model_->list(); }
    int rowCount() const;
    // Key (first column) of the current row; empty when there is none.
    std::string currentKey() const;
    std::vector<std::string> selectedKeys() const;
    // Key of the row shown at view position `row`.
    std::string keyAt(int row) const;
    void setCurrentRow(int row);
    // The right button's row: it becomes the current row (and is marked) while every other
    // marked row stays marked; -1 leaves no current row and the marks as they are.
    void pointAtRow(int row);
    // A click on column header `column` (0-based): same column flips the order, another sorts it ascending.
    void headerClicked(int column);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    QTreeView* view() const { return view_; }

signals:
    void openRequested(const QString& keyNo);
    void popupRequested(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ResultListModel* model_;
    QSortFilterProxyModel* proxy_;
    QTreeView* view_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

} // namespace qz::lists
