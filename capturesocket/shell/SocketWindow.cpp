/*
 * Builds the widgets and turns clicks into calls on the SocketCapture reference, which does the
 * real work and must outlive the window. The window keeps no copy of the addresses: the boxes are
 * read and trimmed at the moment of a click. FillFromSettings takes over caption and addresses, so
 * it has to run once the settings are loaded. Which controls can be used is set after a successful
 * start, in FillFromSettings and in UpdateEnabled.
 */
#include "capturesocket/shell/SocketWindow.h"

#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "capture/shell/LogPane.h"
#include "capturesocket/shell/SocketCapture.h"

namespace qz::socketcap {

SocketWindow::SocketWindow(SocketCapture& app, QWidget* parent) : QWidget(parent), app_(app) {
    // The widgets get no parent when created; the layouts hand them to this window or to the group
    // box, so Qt deletes them and the raw pointers need no delete.
    auto* layout = new QVBoxLayout(this);
    date_ = new QLabel(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" Ver 20150509"));
    layout->addWidget(date_);
    pane_ = new shell::LogPane;
    layout->addWidget(pane_, 1);

    auto* grid = new QGridLayout;
    const char* labels[] = {"LocalIP:", "LocalPort:", "RemoteIP:", "RemotePort:"};
    for (int i = 0; i < 4; ++i) {
        boxes_[static_cast<std::size_t>(i)] = new QLineEdit;
        // Two pairs go in each row: i = 3 gives row 1, label column 2 and box column 3.
        grid->addWidget(new QLabel(QString::fromUtf8(labels[i])), i / 2, (i % 2) * 2);
        grid->addWidget(boxes_[static_cast<std::size_t>(i)], i / 2, (i % 2) * 2 + 1);
        // This signal comes on Enter or loss of focus; setText does not raise it, so
        // FillFromSettings sets the enabled states itself.
        connect(boxes_[static_cast<std::size_t>(i)], &QLineEdit::editingFinished, this, [this] { UpdateEnabled(); });
    }
    layout->addLayout(grid);

    auto* frame = new QGroupBox;
    auto* kinds = new QHBoxLayout(frame);
    const char* kindNames[] = {"Server(TCP)", "Client(TCP)", "UDP"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(kindNames[i]));
        kinds_[static_cast<std::size_t>(i)] = b;
        kinds->addWidget(b);
        // setChecked does not raise clicked, so checking the first kind in FillFromSettings does
        // not choose the end point again. The index is cast directly, so kindNames must keep the
        // order of the EndpointKind values.
        connect(b, &QRadioButton::clicked, this, [this, i] {
            app_.ChooseKind(static_cast<EndpointKind>(i), boxes_[0]->text().trimmed().toStdString(),
                            boxes_[1]->text().trimmed().toStdString());
        });
    }
    layout->addWidget(frame);

    auto* buttons = new QHBoxLayout;
    start_ = new QPushButton(QStringLiteral("通信開始"));
    stop_ = new QPushButton(QStringLiteral("通信終了"));
    end_ = new QPushButton(QStringLiteral("終  了"));
    clear_ = new QPushButton(QStringLiteral("LOGクリア"));
    for (auto* b : {start_, stop_, end_, clear_}) buttons->addWidget(b);
    layout->addLayout(buttons);
    // A start that failed (logged) leaves the buttons as they were; stopping changes none.
    connect(start_, &QPushButton::clicked, this, [this] {
        if (!app_.StartLink(boxes_[2]->text().trimmed().toStdString(), boxes_[3]->text().trimmed().toStdString()))
            return;
        start_->setEnabled(false);
        stop_->setEnabled(true);
    });
    connect(stop_, &QPushButton::clicked, this, [this] { app_.StopLink(); });
    connect(end_, &QPushButton::clicked, this, [this] { app_.End(); });
    connect(clear_, &QPushButton::clicked, this, [this] { pane_->ClearLines(); });
    resize(640, 480);
}

void SocketWindow::FillFromSettings() {
    setWindowTitle(QString::fromStdString(app_.Caption()));
    const LinkSettings& s = app_.Link();
    // The same order as the labels; the click handlers rely on 0 and 1 being local, 2 and 3
    // remote.
    const std::string* values[] = {&s.localIp, &s.localPort, &s.remoteIp, &s.remotePort};
    for (int i = 0; i < 4; ++i) boxes_[static_cast<std::size_t>(i)]->setText(QString::fromStdString(*values[i]));
    for (auto* k : kinds_) k->setEnabled(true);
    kinds_[0]->setChecked(true);
    start_->setEnabled(false);  // the server already listens
}

void SocketWindow::AddPaneLine(const QString& line) { pane_->AddLine(line); }

void SocketWindow::UpdateEnabled() {
    // The kinds need only the local pair, which is all ChooseKind takes. With just the remote port
    // empty, the kinds can be used while the four buttons are disabled.
    const bool local = !boxes_[0]->text().isEmpty() && !boxes_[1]->text().isEmpty();
    bool all = local;
    for (auto* b : boxes_) all = all && !b->text().isEmpty();
    for (auto* k : kinds_) k->setEnabled(local);
    // The end button follows the boxes as well; the window's close box still ends the program.
    for (QPushButton* b : {start_, stop_, end_, clear_}) b->setEnabled(all);
}

// End acts once, so closing the window after the end button was used does not repeat the end.
void SocketWindow::closeEvent(QCloseEvent* event) {
    app_.StopLink();
    app_.End();
    event->accept();
}

} // namespace qz::socketcap
