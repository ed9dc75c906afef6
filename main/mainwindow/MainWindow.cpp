// The main window's frame: its widgets, the small accessors and the shutdown. Each concern has
// its own file: MainStartUp.cpp (start-up sequence and settings tables), MainSlots.cpp (the slot
// buttons and their capture programs), MainTick.cpp (the 3-second timer), MainListActions.cpp
// (the list pages' buttons: send, update, delete, print), MainMenus.cpp (menu bar and pop-up menu:
// a new subsystem adds its commands there) and MainPatientPanel.cpp (patient panel, barcode label).
#include "main/mainwindow/MainWindow.h"
#include "main/foundation/OptionArrows.h"
#include "main/foundation/TypingLimit.h"
#include "base/foundation/Files.h"
#include "main/foundation/PrintHelpers.h"
#include "main/controls/QmButtonXPBlue.h"
#include "main/controls/QmButtonXPSilver.h"
#include "main/mainwindow/MainWindowParts.h"

#include "main/controls/container/XPContainer.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/database/Hospital.h"
#include "main/mainwindow/OffGuiThread.h"
#include "base/database/KensaBody.h"
#include "base/database/KensaHead.h"
#include "base/foundation/Settings.h"
#include "base/foundation/SettingsTables.h"
#include "main/mainwindow/CaptureManager.h"
#include "main/mainwindow/ResultImport.h"
#include "main/mainwindow/ResultWindows.h"
#include "main/mainwindow/SettingsLoader.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "main/send/core/SendEnvironment.h"
#include "main/send/link/LocalPages.h"
#include "main/send/link/SoundPlayer.h"
#include "main/send/values/SendTables.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace qz::mainwindow {

namespace {

const QString kTitle = QStringLiteral("QZ_Varnet");

class BoxPrompter : public Prompter {
public:
    explicit BoxPrompter(QWidget* w) : w_(w) {}
    void error(const QString& t) override { QMessageBox::critical(w_, kTitle, t); }
    void info(const QString& t) override { QMessageBox::information(w_, kTitle, t); }
    bool okCancel(const QString& t) override
    {
        return titledOkCancel(t, kTitle);
    }
    void titledInfo(const QString& t, const QString& title) override { QMessageBox::information(w_, title, t); }
    void titledError(const QString& t, const QString& title) override { QMessageBox::critical(w_, title, t); }
    bool choosePrinter(std::string& device) override
    {
        return qz::ChoosePrinter(w_, QString(), device);
    }
    bool titledOkCancel(const QString& t, const QString& title) override
    {
        return QMessageBox::question(w_, title, t, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    }
    bool titledInfoOkCancel(const QString& t, const QString& title) override
    {
        return QMessageBox::information(w_, title, t, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    }
private:
    QWidget* w_;
};

// The send's re-send question goes to the window's message boxes.
class ResendQuestion : public qz::send::ResendPrompt {
public:
    explicit ResendQuestion(Prompter*& prompter) : prompter_(prompter) {}
    bool ConfirmResend(const std::string& message, const std::string& title) override
    {
        return prompter_->titledInfoOkCancel(QString::fromStdString(message), QString::fromStdString(title));
    }
private:
    Prompter*& prompter_;
};

// A record button of a list page: the silver push button.
QPushButton* RecordButton(const QString& caption, QWidget* area)
{
    auto* b = new qz::QmButtonXPSilver(area);
    b->setCaption(caption);
    return b;
}

} // namespace

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), opt_(std::move(options)), rack_(std::make_unique<qz::db::RackTable>())
{
    if (opt_.prompter) prompt_ = opt_.prompter;
    else {
        ownPrompter_ = std::make_unique<BoxPrompter>(this);
        prompt_ = ownPrompter_.get();
    }
    setWindowTitle(kTitle);
    capture_ = std::make_unique<CaptureManager>();
    connect(capture_.get(), &CaptureManager::ended, this, &MainWindow::onCaptureEnded);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(3000);
    connect(timer_, &QTimer::timeout, this, &MainWindow::tick);
    sendCounters_ = std::make_unique<qz::send::SendCounters>();
    tables_ = std::make_unique<qz::SettingsTables>();
    sendTables_ = std::make_shared<const qz::send::SendTables>();
    sendSettings_ = std::make_unique<qz::send::HeldSettings>(settings_);
    resendPrompt_ = std::make_unique<ResendQuestion>(prompt_);
    // The linked product's pages on this PC, the host the windows open them on; a page answers when
    // the product has read the files handed over.
    linkedPages_ = std::make_unique<qz::send::HttpLocalPages>("http://localhost", std::chrono::seconds(30));
    offGuiPages_ = std::make_unique<OffGuiThreadPages>(*linkedPages_);
    sound_ = std::make_unique<qz::send::SoundPlayer>("aplay", [this](std::string_view code, std::string_view m) {
        if (log_) log_->LogWrite(code, m);
    });
    buildUi();
    // The window's designed size (the full window): the start places the window by the size it
    // has at that moment, before the settings size it.
    resize(15100 / kTwips, 10770 / kTwips);
}

MainWindow::~MainWindow()
{
    qz::SetLeftEntryLog({});
    // The windows opened over this one (entry, rack, labels) use its members, such as the rack
    // table: they close before those members go, not afterwards with the other children.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow()) windows.emplace_back(child);
    for (const QPointer<QWidget>& window : windows) delete window.data();
    capture_.reset();
}

// ---- widgets ---------------------------------------------------------------------------------

void MainWindow::buildUi()
{
    auto* central = new QWidget(this);
    auto* root = new QVBoxLayout(central);

    auto* slotGrid = new QGridLayout;
    for (int n = 1; n <= 10; ++n) {
        auto* b = new controls::TobrenXPButton(QStringLiteral("機器%1\r\n%2").arg(n).arg(QString::fromUtf8(kIdle)), 3, central);
        b->setObjectName(QStringLiteral("slot%1").arg(n));
        b->setMinimumSize(97, 53);
        b->setEnabled(false);
        connect(b, &controls::TobrenXPButton::Click, this, [this, n] { slotAction(n); });
        slotButtons_[n] = b;
        auto* r = new controls::TobrenXPButton(QStringLiteral("R"), 3, central);
        r->setObjectName(QStringLiteral("rack%1").arg(n));
        r->setFixedSize(25, 21);
        r->hide();
        connect(r, &controls::TobrenXPButton::Click, this, [this, n] {
            // Slots 1 to MCCnt in rack mode only.
            const std::optional<long> count = NumberOf(user("MCCnt"));
            if (!count || n > *count || slotValue(n, "IDEntry") != "4") return;
            // The window may have been closed from its own menu: then the click opens it again.
            const bool open = opt_.services.rackWindowOpen ? opt_.services.rackWindowOpen() : rackShown_;
            if (!open) rackShown_ = false;
            setRackWindow(n, !open);
        });
        rackButtons_[n] = r;
        int row = (n - 1) / 5, col = ((n - 1) % 5) * 2;
        slotGrid->addWidget(b, row, col);
        slotGrid->addWidget(r, row, col + 1);
    }
    root->addLayout(slotGrid);

    auto* panel = controls::GreyPanel(QStringLiteral("患者情報入力"), central);
    auto* pl = new QHBoxLayout(panel);
    lblId_ = new QLabel(QStringLiteral("患者ID"), panel);
    txtKId_ = new QLineEdit(panel);
    LimitTyping(txtKId_, 13);
    txtKId_->setObjectName(QStringLiteral("txtKId"));
    txtName_ = new QLineEdit(panel);
    txtNameKana_ = new QLineEdit(panel);
    txtName_->setObjectName(QStringLiteral("txtName"));
    txtNameKana_->setObjectName(QStringLiteral("txtNameKana"));
    sexMale_ = new QRadioButton(QStringLiteral("男"), panel);
    sexFemale_ = new QRadioButton(QStringLiteral("女"), panel);
    sexMale_->setObjectName(QStringLiteral("sexMale"));
    sexFemale_->setObjectName(QStringLiteral("sexFemale"));
    qz::SelectOptionsByArrows({sexMale_, sexFemale_});
    chkEar_ = new QCheckBox(QStringLiteral("片耳のみ"), panel);
    chkEar_->hide();
    chkEar_->setObjectName(QStringLiteral("chkEar"));
    chkToroku_ = new QCheckBox(QStringLiteral("更新時患者情報に登録する"), panel);
    chkToroku_->setObjectName(QStringLiteral("chkToroku"));
    auto* btnUpdate = new qz::QmButtonXPBlue(panel);
    btnUpdate->setText(QStringLiteral("更  新"));
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnKenshin_ = new qz::QmButtonXPBlue(panel);
    btnKenshin_->setText(QStringLiteral("健  診"));
    btnKenshin_->hide();
    btnKenshin_->setObjectName(QStringLiteral("btnKenshin"));
    auto* btnClear = new qz::QmButtonXPBlue(panel);
    btnClear->setText(QStringLiteral("クリア"));
    auto* btnSrch = new qz::QmButtonXPBlue(panel);
    btnSrch->setText(QStringLiteral("患者検索"));
    lblAnimal_ = new QLabel(panel);
    lblAnimal_->setObjectName(QStringLiteral("lblAnimal"));
    connect(btnSrch, &QPushButton::clicked, this, &MainWindow::patientSearch);
    connect(txtKId_, &QLineEdit::returnPressed, this, &MainWindow::patientSearch);
    for (QWidget* w : std::initializer_list<QWidget*>{lblId_, txtKId_, btnSrch, txtName_, txtNameKana_, sexMale_, sexFemale_,
                                                       lblAnimal_, chkEar_, chkToroku_, btnUpdate, btnKenshin_, btnClear})
        pl->addWidget(w);
    connect(btnUpdate, &QPushButton::clicked, this, &MainWindow::updateSelected);
    connect(btnKenshin_, &QPushButton::clicked, this, &MainWindow::healthCheck);
    connect(btnClear, &QPushButton::clicked, this, &MainWindow::clearPatientPanel);
    root->addWidget(panel);

    pages_ = new qz::lists::ResultPages(db_, settings_, central);
    for (int page = 0; page < 5; ++page) {
        QWidget* area = pages_->buttonArea(static_cast<qz::lists::ResultPages::Page>(page));
        auto* buttons = qobject_cast<QHBoxLayout*>(area->layout());
        btnQzb_[page] = RecordButton(QStringLiteral("QZ_Base"), area);
        btnSend_[page] = RecordButton(QStringLiteral("送 信"), area);
        btnDelete_[page] = RecordButton(QStringLiteral("削 除"), area);
        btnPrint_[page] = RecordButton(QStringLiteral("印 刷"), area);
        btnQzb_[page]->setObjectName(QStringLiteral("btnQZB%1").arg(page));
        btnSend_[page]->setObjectName(QStringLiteral("btnSend%1").arg(page));
        btnDelete_[page]->setObjectName(QStringLiteral("btnDelete%1").arg(page));
        btnPrint_[page]->setObjectName(QStringLiteral("btnPrint%1").arg(page));
        connect(btnQzb_[page], &QPushButton::clicked, this, &MainWindow::openLinkedRecord);
        connect(btnSend_[page], &QPushButton::clicked, this, &MainWindow::sendSelected);
        connect(btnDelete_[page], &QPushButton::clicked, this, &MainWindow::deleteSelected);
        connect(btnPrint_[page], &QPushButton::clicked, this, &MainWindow::printSelected);
        buttons->addWidget(btnQzb_[page]);
        buttons->addWidget(btnSend_[page]);
        if (page < 4) {
            btnSend2_[page] = RecordButton(QStringLiteral("送信(個別)"), area);
            btnSend2_[page]->hide();
            btnSend2_[page]->setObjectName(QStringLiteral("btnSend2_%1").arg(page));
            connect(btnSend2_[page], &QPushButton::clicked, this, &MainWindow::sendIndividually);
            buttons->addWidget(btnSend2_[page]);
        }
        buttons->addWidget(btnDelete_[page]);
        buttons->addWidget(btnPrint_[page]);
    }
    connect(pages_, &qz::lists::ResultPages::statusPanel, this, [this](int panel, const QString& text) {
        (panel == 1 ? panel1_ : panel == 2 ? panel2_ : panel3_)->setText(text);
    });
    connect(pages_, &qz::lists::ResultPages::popupRequested, this,
            [this](int, const QPoint& pos) { popup_->popup(pos); });
    connect(pages_, &qz::lists::ResultPages::redisplayRequested, this, &MainWindow::redisplay);
    {
        qz::lists::ResultWindowHooks hooks = ResultWindowHooksFor(
            db_, settings_, gluCodes_, this,
            [this](const std::string& keyNo, const std::vector<std::string>& codes) { return sendItems(keyNo, codes); });
        hooks.healthCheck = opt_.services.healthCheckForm;
        hooks.manualEntry = [this](const std::string& keyNo, const std::string&) { return manualEntryCommand(keyNo); };
        root->addWidget(pages_, 1);
        pages_->setWindowHooks(std::move(hooks));
    }
    setCentralWidget(central);

    panel1_ = new QLabel(this);
    panel2_ = new QLabel(this);
    panel3_ = new QLabel(this);
    statusBar()->addWidget(panel1_, 1);
    statusBar()->addWidget(panel2_, 1);
    statusBar()->addWidget(panel3_, 1);

    buildMenus();
}

// ---- helpers ---------------------------------------------------------------------------------

void MainWindow::log(const std::string& message)
{
    if (log_) log_->LogWrite("0", message);
}

std::string MainWindow::slotValue(int slot, const char* key) const
{
    return settings_.Get("MC" + std::to_string(slot), key);
}

bool MainWindow::configuredSlot(int n) const
{
    return IsConfiguredSlot(slotValue(n, "Mcd"), slotValue(n, "Name"));
}

std::string MainWindow::user(const char* key) const { return settings_.Get("User", key); }

void MainWindow::fatal(const QString& message, const std::string& logMessage)
{
    if (!logMessage.empty()) log(logMessage + ":" + Now());
    // Without a screen nobody can answer the box: the log line and the exit status say it all.
    const QString platform = QGuiApplication::platformName();
    if (ownPrompter_ && (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    prompt_->error(message);
}

bool MainWindow::fail(const QString& message, const std::string& logMessage)
{
    fatal(message, logMessage);
    endAtOnce(1);
    return false;
}

void MainWindow::endAtOnce(int code)
{
    // No shutdown step runs and no end line is written. A re-run from the settings menu runs
    // inside the event loop, which is left with the exit code.
    ended_ = true;
    started_ = false;
    timer_->stop();
    // Leaving a loop that does not run would only make every later loop (a message box's) end
    // at once: the first start returns its failure to main() instead.
    if (opt_.endProgram) opt_.endProgram(code);
    else if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(code);
}

QString MainWindow::statusText() const { return panel1_->text(); }

bool MainWindow::timerActive() const { return timer_->isActive(); }

int MainWindow::activePage() const { return pages_->ActiveTab(); }

// ---- shutdown --------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event)
{
    shutDown();
    event->accept();
}

void MainWindow::shutDown()
{
    if (shutDown_ || !started_) return;
    shutDown_ = true;
    // Nothing of the timer runs beside the purge and the compaction.
    timer_->stop();
    for (int n = 1; n <= 10; ++n) {
        if (!connected_[n]) continue;
        const qint64 pid = capture_->pid(n);
        capture_->stop(n);
        log("QZ_Varnet終了のため終了 :" + std::to_string(pid) + ": INDEX :" + std::to_string(n) + ":" + Now());
        connected_[n] = false;
        if (slotValue(n, "IDEntry") == "4") setRackWindow(n, false);
    }
    capture_->stopAll();
    killStrays("プログラム終了時、管理外のプロセスがあるため終了 :", ": INDEX :");
    if (opt_.services.closeEntryWindows) opt_.services.closeEntryWindows();
    // Also at an end asked from outside (the session's logout or shutdown): the purge and the
    // compaction are each one transaction, so an end forced during them loses nothing.
    if (db_.isOpen()) {
        if (user("Close") == "1") {
            try {
                qz::db::KensaPurge(db_);
            } catch (const std::exception& e) {
                log(std::string("削除データ整理失敗 :") + e.what() + ":" + Now());
            }
        }
        std::string due, failure;
        if (qz::db::CompactDateGet(db_, due, &failure) != 0) prompt_->error(QString::fromStdString(failure));
        const std::string today = Today();
        if (due <= today) {
            // The date goes first, so that a compaction that fails is tried again only 20 days
            // later; a date that cannot be stored does not hold the compaction back.
            try {
                qz::db::CompactDateSet(db_, today);
            } catch (const std::exception& e) {
                log(std::string("データベース最適化日付保存失敗 :") + e.what() + ":" + Now());
            }
            compactDatabase();
        }
    }
    if (db_.isOpen()) db_.close();
    log("プログラム終了 -- :" + Now());
    if (opt_.services.closeLabelWindows) opt_.services.closeLabelWindows();
}

} // namespace qz::mainwindow
