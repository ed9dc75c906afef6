/*
 * Builds the fixed-size capture window and binds its widgets to the controller, which does the
 * actual work. Clicks go out as direct calls, while pane lines, captions, the communicating state
 * and messages come back as signals. Clearing the pane is handled here without the controller.
 * Mouse releases on the date label pass through an event filter, because that label can lie over
 * the test button.
 */
#include "capture/shell/CaptureWindow.h"

#include "capture/shell/AboutBox.h"
#include "capture/shell/CaptureController.h"
#include "capture/shell/LogPane.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qz::shell {
// The controller is held by reference, so it must outlive the window. The child widgets have this
// window as their Qt parent, which deletes them with it.
CaptureWindow::CaptureWindow(CaptureController& controller, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      controller_(controller)
{
    setWindowTitle(QStringLiteral("Ostrel - データ受信"));
    CaptureWindowFace(*this, 8175, 3675);
    auto button = [this](const QString& text, QRect r) { return TwipsButton(this, text, r); };
    open_ = button(QStringLiteral("通信開始"), Twips(240, 120, 1335, 375));
    stop_ = button(QStringLiteral("通信終了"), Twips(1560, 120, 1335, 375));
    pane_ = new LogPane(this);
    pane_->setGeometry(Twips(240, 600, 7815, 3015));
    pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    end_ = button(QStringLiteral("終  了"), Twips(2880, 120, 1335, 375));
    clear_ = button(QStringLiteral("LOGクリア"), Twips(4200, 120, 1335, 375));
    test_ = button(QStringLiteral("テスト用"), Twips(6120, 240, 855, 255));
    // The right edge stays at 472 + 60 = 532 pixels and the test button ends at 408 + 57 = 465, so
    // a label wider than 67 pixels reaches over the button.
    date_ = RightAlignedDateLabel(this, controller.DateLabel(), Twips(7080, 120, 900, 180));
    date_->installEventFilter(this);
    stop_->setEnabled(false);

    connect(open_, &QPushButton::clicked, this, [this] { controller_.Start(); });
    connect(stop_, &QPushButton::clicked, this, [this] { controller_.Stop(); });
    connect(end_, &QPushButton::clicked, this, [this] { controller_.EndButton(); });
    connect(clear_, &QPushButton::clicked, this, [this] { ClearPane(); });
    connect(test_, &QPushButton::clicked, this, [this] { controller_.RunTestParse(); });
    connect(&controller_, &CaptureController::paneLine, this, &CaptureWindow::AddPaneLine);
    connect(&controller_, &CaptureController::captionChanged, this, &QWidget::setWindowTitle);
    // Keeps the two buttons opposite: after each signal exactly one of start and stop can be
    // pressed.
    connect(&controller_, &CaptureController::communicating, this, [this](bool on) {
        stop_->setEnabled(on);
        open_->setEnabled(!on);
    });
    connect(&controller_, &CaptureController::message, this, [this](const QString& text, bool error) {
        // Shown without blocking: a hidden run on a machine without a display must not wait on it.
        auto* box = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::NoIcon, QStringLiteral("Ostrel"), text,
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
    connect(&controller_, &CaptureController::outcome, this, [this](const QString& text) {
        // Shown whether the window is or not: a run-once import tells its outcome to the operator
        // and the program ends only once it was seen.
        QMessageBox box(QMessageBox::Information, QStringLiteral("QZ_Varnet"), text, QMessageBox::Ok, this);
        // exec() runs its own event loop and returns once the box is closed, so the box can live
        // on the stack.
        box.exec();
    });
}

// Reads the pane's kept lines, not its document, which is not updated while the window is hidden.
QString CaptureWindow::PaneText() const { return pane_->TextCrLf(); }

void CaptureWindow::AddPaneLine(const QString& line) { pane_->AddLine(line); }

void CaptureWindow::ClearPane() { pane_->ClearLines(); }

void CaptureWindow::closeEvent(QCloseEvent* e)
{
    controller_.End();
    e->accept();
}

bool CaptureWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == date_ && e->type() == QEvent::MouseButtonRelease) {
        // Where the date runs over the test button, the button takes the click: a button stands
        // above a label, whose text is only drawn over it.
        const QPoint at = date_->mapToParent(static_cast<QMouseEvent*>(e)->position().toPoint());
        // geometry() is in this window's coordinates, hence the mapToParent above. click() emits
        // the same signal as a real press, so the test parse runs through its normal connection.
        if (test_->geometry().contains(at)) {
            test_->click();
            return true;
        }
        AboutBox box(this);
        box.exec();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace qz::shell
