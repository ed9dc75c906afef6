#include "main/foundation/GridLook.h"

#include <QPalette>
#include <QStyledItemDelegate>
#include <QTableView>

namespace qz {
namespace {

class NoFocusFrame : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

} // namespace

void UseGridLook(QTableView& grid)
{
    grid.setItemDelegate(new NoFocusFrame(&grid));
    QPalette p = grid.palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    grid.setPalette(p);
}

} // namespace qz
