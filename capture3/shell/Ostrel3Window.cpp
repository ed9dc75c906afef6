#include "capture3/shell/Ostrel3Window.h"

#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "capture/shell/LogPane.h"
#include "capture3/shell/Ostrel3.h"

namespace qz::capture3 {

Ostrel3Window::Ostrel3Window(Ostrel3& app, QWidget* parent) : QWidget(parent), app_(app)
{
    setWindowTitle(QStringLiteral("OstrelAPP3 - データ受信"));
    open_ = new QPushButton(QStringLiteral("接続"), this);
    release_ = new QPushButton(QStringLiteral("解除"), this);
    auto* end = new QPushButton(QStringLiteral("終了"), this);
    auto* clear = new QPushButton(QStringLiteral("LOGクリア"), this);
    auto* test = new QPushButton(QStringLiteral("TEST"), this);
    auto* rec = new QPushButton(QStringLiteral("rec"), this);
    auto* date = new QLabel(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" Ver 20200416"), this);
    pane_ = new shell::LogPane(this);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(open_), static_cast<QWidget*>(release_), static_cast<QWidget*>(end),
                       static_cast<QWidget*>(clear), static_cast<QWidget*>(test), static_cast<QWidget*>(rec)})
        buttons->addWidget(w);
    // The window's free text box: nothing reads or fills it.
    buttons->addWidget(new QLineEdit(this));
    buttons->addStretch();
    buttons->addWidget(date);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(pane_);
    resize(720, 480);
    open_->setEnabled(false);
    app_.captionChanged = [this](const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); };
    app_.released = [this] {
        release_->setEnabled(false);
        open_->setEnabled(true);
    };

    // Connecting leaves the buttons as they are; only a release turns them round.
    connect(open_, &QPushButton::clicked, this, [this] { app_.Listen(); });
    connect(release_, &QPushButton::clicked, this, [this] { app_.Release(); });
    connect(end, &QPushButton::clicked, this, [this] { app_.End(); });
    connect(clear, &QPushButton::clicked, this, [this] { pane_->ClearLines(); });
    connect(test, &QPushButton::clicked, this, [this] {
        for (const std::string& value : Ostrel3::RoundUpTest())
            QMessageBox::information(this, windowTitle(), QString::fromStdString(value));
    });
    connect(rec, &QPushButton::clicked, this, [this] {
        const std::string failure = app_.ParseRecordedMessage();
        if (!failure.empty()) QMessageBox::warning(this, windowTitle(), QString::fromStdString(failure));
    });
}

Ostrel3Window::~Ostrel3Window()
{
    app_.captionChanged = nullptr;
    app_.released = nullptr;
}

void Ostrel3Window::closeEvent(QCloseEvent* event)
{
    app_.End();
    event->accept();
}

void Ostrel3Window::AddPaneLine(const QString& line) { pane_->AddLine(line); }

QString Ostrel3Window::PaneText() const { return pane_->TextCrLf(); }

} // namespace qz::capture3
