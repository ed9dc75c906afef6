// The record windows' layout header names a member "slots", so it comes before any Qt header.
#include "main/detail/RecordLayout.h"
#include "main/entry/FormPosition.h"

#include "main/controls/labelframe/WpXPLab.h"
#include "base/database/KensaHead.h"
#include "main/entry/EntryControls.h"
#include "main/foundation/FormFont.h"
#include "base/ui/WaitPointer.h"
#include "base/foundation/Text.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace qz::entry {
namespace {

using qz::detail::twips::Place;
using qz::detail::twips::Rect;

} // namespace

FormPosition::FormPosition(qz::db::RackTable& table, std::function<std::string(const std::string&)> nameOf,
                           QWidget* parent, qz::detail::WindowPlace place)
    : QDialog(parent), table_(table), nameOf_(std::move(nameOf))
{
    qz::WaitPointer wait;
    qz::UseFormFont(*this);
    setWindowTitle(QStringLiteral("ラックポジション入力"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setFixedSize(6135 / 15, 5940 / 15);
    qz::detail::twips::KeepOpenOnEscape(this);   // the menu and the close box close it, not Esc
    auto* menuBar = new QMenuBar(this);
    menuBar->addMenu(QStringLiteral("ファイル(&F)"))->addAction(QStringLiteral("終了(&X)"), this, &QDialog::close);
    const int top = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), top);

    // The frame's caption sits in its top-left corner; the column heads start below it.
    auto* frame = LabelFrame(this, "ラックポジション情報入力", QRect(120 / 15, top + 60 / 15, 5895 / 15, 5040 / 15));
    qz::detail::twips::Caption(frame, "ポジション", Rect(120, 420, 1000, 300))->setAlignment(Qt::AlignCenter);
    qz::detail::twips::Caption(frame, "患 者 I D", Rect(1200, 420, 2000, 300))->setAlignment(Qt::AlignCenter);
    qz::detail::twips::Caption(frame, "患  者  名", Rect(3300, 420, 2400, 300))->setAlignment(Qt::AlignCenter);
    for (int n = 1; n <= 10; ++n) {
        const int y = 780 + 420 * (n - 1);
        TxtNo[n] = Place<QLineEdit>(frame, Rect(240, y, 760, 345));
        TxtNo[n]->setText(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        TxtNo[n]->setMaxLength(2);
        TxtNo[n]->setAlignment(Qt::AlignCenter);
        TxtNo[n]->setEnabled(false);
        TxtKid[n] = Place<QLineEdit>(frame, Rect(1200, y, 2000, 345));
        TxtKid[n]->setMaxLength(20);
        TxtKid[n]->setAlignment(Qt::AlignCenter);
        TxtKid[n]->setText(QString::fromStdString(table_.ids[static_cast<std::size_t>(n)]));
        TxtKid[n]->installEventFilter(this);
        LblName[n] = Place<QLabel>(frame, Rect(3300, y, 2400, 345));
    }
    // The import empties a position it used; the window shows that at once.
    table_.cleared = [this](int p) {
        if (p < 1 || p > 10) return;
        TxtKid[p]->clear();
        LblName[p]->clear();
    };
    qz::detail::PlaceWindow(this, place);
    TxtKid[1]->selectAll();
    TxtKid[1]->setFocus();
    wait.restore();
}

FormPosition::~FormPosition()
{
    table_.cleared = nullptr;
}

void FormPosition::emptyAll()
{
    for (auto& id : table_.ids) id.clear();
    for (int n = 1; n <= 10; ++n) {
        TxtKid[n]->clear();
        LblName[n]->clear();
    }
}

void FormPosition::positionLeft(int n)
{
    if (n < 1 || n > 10) return;
    const std::string text = TxtKid[n]->text().toStdString();
    const std::string id = qz::Trim(text);
    LblName[n]->setText(!id.empty() && nameOf_ ? QString::fromStdString(nameOf_(id)) : QString());
    table_.ids[static_cast<std::size_t>(n)] = text;
}

bool FormPosition::eventFilter(QObject* watched, QEvent* event)
{
    for (int n = 1; n <= 10; ++n) {
        if (watched != TxtKid[n]) continue;
        if (event->type() == QEvent::FocusOut) {
            positionLeft(n);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                QLineEdit* next = TxtKid[n == 10 ? 1 : n + 1];
                next->setFocus();
                next->selectAll();
                positionLeft(n);   // a window without focus gets no focus-out
                return true;
            }
        }
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qz::entry
