#include "capture2/shell/Ostrel2Window.h"

#include "capture/shell/LogPane.h"
#include "capture2/shell/Ostrel2Controller.h"
#include "capture2/shell/TerminalPanel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qz::capture2 {

using shell::Twips;

Ostrel2Window::Ostrel2Window(Ostrel2Controller& controller, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      controller_(controller)
{
    setWindowTitle(QStringLiteral("通  信"));
    shell::CaptureWindowFace(*this, 8355, 9150);
    auto button = [this](const QString& text, QRect r) { return shell::TwipsButton(this, text, r); };
    open_ = button(QStringLiteral("通信開始"), Twips(240, 120, 1335, 375));
    stop_ = button(QStringLiteral("通信終了"), Twips(1560, 120, 1335, 375));
    end_ = button(QStringLiteral("終  了"), Twips(2880, 120, 1335, 375));
    clear_ = button(QStringLiteral("LOGクリア"), Twips(4200, 120, 1335, 375));
    // Date and version on one line, sized to its text from its place.
    date_ = new QLabel(controller.DateLabel(), this);
    date_->move(Twips(6960, 120, 0, 0).topLeft());
    date_->adjustSize();
    pane_ = new shell::LogPane(this);
    pane_->setGeometry(Twips(240, 600, 7815, 3015));
    pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The pane keeps the newest lines; the capture log keeps everything.
    panel_ = new TerminalPanel(controller, this);

    connect(open_, &QPushButton::clicked, this, [this] { controller_.Start(); });
    connect(stop_, &QPushButton::clicked, this, [this] { controller_.Stop(); });
    connect(end_, &QPushButton::clicked, this, [this] { controller_.End(); });
    connect(clear_, &QPushButton::clicked, pane_, [this] { pane_->ClearLines(); });
    connect(&controller_, &Ostrel2Controller::paneLine, this, &Ostrel2Window::AddPaneLine);
    connect(&controller_, &Ostrel2Controller::captionChanged, this, &QWidget::setWindowTitle);
    connect(&controller_, &Ostrel2Controller::communicating, this, [this](bool on) {
        stop_->setEnabled(on);
        open_->setEnabled(!on);
    });
}

void Ostrel2Window::ShowAtRunSize()
{
    setFixedSize(Twips(0, 0, 8265, 4095).size());
    stop_->setEnabled(false);
    show();
}

QString Ostrel2Window::PaneText() const { return pane_->TextCrLf(); }

void Ostrel2Window::AddPaneLine(const QString& line) { pane_->AddLine(line); }

void Ostrel2Window::closeEvent(QCloseEvent* e)
{
    controller_.Close();
    e->accept();
}

} // namespace qz::capture2
