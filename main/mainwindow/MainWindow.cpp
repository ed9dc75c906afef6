#include "main/mainwindow/MainWindow.h"

#include "main/database/Hospital.h"
#include "main/database/Kanjya.h"
#include "main/database/KensaBody.h"
#include "main/database/KensaEdit.h"
#include "main/database/KensaHead.h"
#include "main/database/KikiMaster.h"
#include "main/database/Schema.h"
#include "main/foundation/AtomicFile.h"
#include "main/foundation/Text.h"
#include "main/foundation/TextCodec.h"
#include "main/mainwindow/CaptureCommand.h"
#include "main/mainwindow/CaptureManager.h"
#include "main/mainwindow/ResultImport.h"
#include "main/mainwindow/ResultWindows.h"
#include "main/mainwindow/SettingsLoader.h"
#include "main/mainwindow/StrayPrograms.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "main/mainwindow/lists/SummaryGrid.h"
#include "main/send/DataSend.h"
#include "main/send/dyna/DynaWriters.h"
#include "main/send/core/SendEnvironment.h"
#include "main/send/core/SendResult.h"
#include "main/send/values/SendTables.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QSysInfo>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <chrono>
#include <csignal>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qz::mainwindow {

namespace {

const QString kTitle = QStringLiteral("QZ_Varnet");
constexpr int kTwips = 15;
const char* const kIdle = "        (未接続)";
const char* const kConnected = "        (通信中)";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

std::string Now() { return qz::LogTimeText(std::chrono::system_clock::now()); }
std::string Today() { return S(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))); }

class BoxPrompter : public Prompter {
public:
    explicit BoxPrompter(QWidget* w) : w_(w) {}
    void error(const QString& t) override { QMessageBox::critical(w_, kTitle, t); }
    void info(const QString& t) override { QMessageBox::information(w_, kTitle, t); }
    bool okCancel(const QString& t) override
    {
        return QMessageBox::question(w_, kTitle, t, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    }
private:
    QWidget* w_;
};

// The send dispatcher reads the program's settings object.
class SettingsAdapter : public qz::send::SettingsView {
public:
    explicit SettingsAdapter(const qz::Settings& s) : s_(s) {}
    std::string Get(std::string_view section, std::string_view key) const override { return s_.Get(section, key); }
private:
    const qz::Settings& s_;
};

std::string SendText(int code) { return qz::send::SendResultText(static_cast<qz::send::SendResultCode>(code)); }

std::string UserName()
{
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    return {};
}

std::string FirstSerialPort()
{
    // Adapters with a stable name first; a bare machine answers "1".
    std::error_code ec;
    std::vector<fs::path> ids;
    for (fs::directory_iterator it("/dev/serial/by-id", ec), end; !ec && it != end; it.increment(ec))
        ids.push_back(it->path());
    std::sort(ids.begin(), ids.end());
    for (const fs::path& p : ids) {
        fs::path real = fs::canonical(p, ec);
        if (!ec) return real.string();
    }
    return "1";
}

} // namespace

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), opt_(std::move(options))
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
    sendTables_ = std::make_unique<qz::send::SendTables>();
    sendSettings_ = std::make_unique<SettingsAdapter>(settings_);
    buildUi();
}

MainWindow::~MainWindow()
{
    capture_.reset();
}

// ---- widgets ---------------------------------------------------------------------------------

void MainWindow::buildUi()
{
    auto* central = new QWidget(this);
    auto* root = new QVBoxLayout(central);

    auto* slotGrid = new QGridLayout;
    for (int n = 1; n <= 10; ++n) {
        auto* b = new QPushButton(QStringLiteral("機器%1\n%2").arg(n).arg(QString::fromUtf8(kIdle)), central);
        b->setObjectName(QStringLiteral("slot%1").arg(n));
        b->setMinimumHeight(44);
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, n] { slotAction(n); });
        slotButtons_[n] = b;
        auto* r = new QPushButton(QStringLiteral("R"), central);
        r->setFixedWidth(24);
        r->hide();
        connect(r, &QPushButton::clicked, this, [this, n] {
            auto count = NumberOf(user("MCCnt"));
            if (!count || n > *count || slotValue(n, "IDEntry") != "4") return;
            setRackWindow(n, !rackShown_);
        });
        rackButtons_[n] = r;
        int row = (n - 1) / 5, col = ((n - 1) % 5) * 2;
        slotGrid->addWidget(b, row, col);
        slotGrid->addWidget(r, row, col + 1);
    }
    root->addLayout(slotGrid);

    auto* panel = new QGroupBox(central);
    auto* pl = new QHBoxLayout(panel);
    lblId_ = new QLabel(QStringLiteral("患者ID"), panel);
    txtKId_ = new QLineEdit(panel);
    txtKId_->setMaxLength(13);
    txtKId_->setObjectName(QStringLiteral("txtKId"));
    txtName_ = new QLineEdit(panel);
    txtNameKana_ = new QLineEdit(panel);
    txtName_->setObjectName(QStringLiteral("txtName"));
    txtNameKana_->setObjectName(QStringLiteral("txtNameKana"));
    sexMale_ = new QRadioButton(QStringLiteral("男"), panel);
    sexFemale_ = new QRadioButton(QStringLiteral("女"), panel);
    sexMale_->setObjectName(QStringLiteral("sexMale"));
    sexFemale_->setObjectName(QStringLiteral("sexFemale"));
    chkEar_ = new QCheckBox(QStringLiteral("片耳のみ"), panel);
    chkEar_->hide();
    chkEar_->setObjectName(QStringLiteral("chkEar"));
    chkToroku_ = new QCheckBox(QStringLiteral("更新時患者情報に登録する"), panel);
    auto* btnUpdate = new QPushButton(QStringLiteral("更  新"), panel);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnKenshin_ = new QPushButton(QStringLiteral("健  診"), panel);
    btnKenshin_->hide();
    btnKenshin_->setObjectName(QStringLiteral("btnKenshin"));
    auto* btnClear = new QPushButton(QStringLiteral("クリア"), panel);
    auto* btnSrch = new QPushButton(QStringLiteral("患者検索"), panel);
    lblAnimal_ = new QLabel(panel);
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
        btnQzb_[page] = new QPushButton(QStringLiteral("QZ_Base"), area);
        btnSend_[page] = new QPushButton(QStringLiteral("送 信"), area);
        btnDelete_[page] = new QPushButton(QStringLiteral("削 除"), area);
        btnPrint_[page] = new QPushButton(QStringLiteral("印 刷"), area);
        btnQzb_[page]->setObjectName(QStringLiteral("btnQZB%1").arg(page));
        btnSend_[page]->setObjectName(QStringLiteral("btnSend%1").arg(page));
        btnDelete_[page]->setObjectName(QStringLiteral("btnDelete%1").arg(page));
        connect(btnQzb_[page], &QPushButton::clicked, this, &MainWindow::openLinkedRecord);
        connect(btnSend_[page], &QPushButton::clicked, this, &MainWindow::sendSelected);
        connect(btnDelete_[page], &QPushButton::clicked, this, &MainWindow::deleteSelected);
        connect(btnPrint_[page], &QPushButton::clicked, this, &MainWindow::printSelected);
        buttons->addWidget(btnQzb_[page]);
        buttons->addWidget(btnSend_[page]);
        if (page < 4) {
            btnSend2_[page] = new QPushButton(QStringLiteral("送信(個別)"), area);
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
    connect(pages_, &qz::lists::ResultPages::redisplayRequested, this, [this] {
        tick();
        refreshLists();
    });
    {
        qz::lists::ResultWindowHooks hooks = ResultWindowHooksFor(db_, settings_, gluCodes_, this);
        hooks.healthCheck = opt_.services.healthCheckForm;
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

std::string MainWindow::user(const char* key) const { return settings_.Get("User", key); }

void MainWindow::fatal(const QString& message, const std::string& logMessage)
{
    if (!logMessage.empty()) log(logMessage + ":" + Now());
    prompt_->error(message);
}

bool MainWindow::slotConnected(int slot) const { return slot >= 1 && slot <= 10 && connected_[slot]; }
QString MainWindow::slotCaption(int slot) const
{
    return slotButtons_[slot]->text().replace(QChar('\n'), QStringLiteral("\r\n"));
}

void MainWindow::setSlotCaption(int slot, QString caption)
{
    // The caption's two lines are joined by CR LF; a button breaks lines at LF alone.
    slotButtons_[slot]->setText(caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
QString MainWindow::statusText() const { return panel1_->text(); }
bool MainWindow::timerActive() const { return timer_->isActive(); }
int MainWindow::activePage() const { return pages_->currentIndex(); }

void MainWindow::setSlotIdle(int slot)
{
    connected_[slot] = false;
    setSlotCaption(slot, Q(slotValue(slot, "Name")) + QStringLiteral("\r\n") + QString::fromUtf8(kIdle));
    slotButtons_[slot]->setProperty("colorScheme", 3);
}

void MainWindow::setRackWindow(int slot, bool show)
{
    // One rack-position window for all slots; closing it is only needed while it is shown.
    if (!show && !rackShown_) return;
    rackShown_ = show;
    rackButtons_[slot]->setProperty("colorScheme", show ? 1 : 3);
    if (opt_.services.rackWindow) opt_.services.rackWindow(show);
}

void MainWindow::clearPatientPanel()
{
    txtKId_->clear();
    clearPatientNames();
}

void MainWindow::clearPatientNames()
{
    lblAnimal_->clear();
    txtName_->clear();
    txtNameKana_->clear();
    sexMale_->setAutoExclusive(false);
    sexFemale_->setAutoExclusive(false);
    sexMale_->setChecked(false);
    sexFemale_->setChecked(false);
    sexMale_->setAutoExclusive(true);
    sexFemale_->setAutoExclusive(true);
}

// ---- start-up --------------------------------------------------------------------------------

bool MainWindow::startUp()
{
    parent_ = DataFolderParent();
    if (parent_.empty()) {
        fatal(QStringLiteral("システム障害が発生しました。終了します。"), "システム障害が発生しました -- ");
        return false;
    }
    // The instance lock lives in the data folder, so the folder is made first (making an existing
    // folder changes nothing).
    std::error_code ec;
    fs::create_directories(parent_, ec);
    ::mkdir((parent_ / "QZ_Varnet").c_str(), 0700);
    lock_ = std::make_unique<InstanceLock>(parent_ / "QZ_Varnet");
    if (!lock_->acquired()) {
        prompt_->error(QStringLiteral("本システムは既に起動されています。"));
        return false;
    }
    QString host = QSysInfo::machineHostName().toUpper();
    computerName_ = S(host.left(15)).c_str();
    return runStartSequence(false);
}

bool MainWindow::runStartSequence(bool rerun)
{
    timer_->stop();
    preparedFolder_ = PrepareDataFolder(parent_, ShareFolder(opt_.binFolder));
    dataFolder_ = preparedFolder_;
    log_ = std::make_unique<qz::LogWriter>(dataFolder_);
    dataUpdateFlg_ = "0";
    linkedTicks_ = reviewTicks_ = 0;
    for (QPushButton* b : btnSend2_) b->hide();

    if (auto missing = CheckDataFolders(dataFolder_)) {
        QString number = *missing == 0 ? QString() : QStringLiteral("(%1)").arg(*missing);
        std::string n = S(number);
        fatal(QStringLiteral("システム連携フォルダが作成出来ません%1。終了します。").arg(number),
              "システム連携フォルダが作成出来ません" + n + " -- ");
        return false;
    }
    log("プログラム開始 -- :" + Now());

    LoaderInput in;
    in.dataFolder = dataFolder_;
    in.userName = UserName();
    in.firstSerialPort = FirstSerialPort;
    const QSize windowSize(15100 / kTwips, 10770 / kTwips);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect g = screen->geometry();
        in.windowLeft = static_cast<float>(g.width() - windowSize.width()) / 2.0f;
        in.windowTop = static_cast<float>(g.height() - windowSize.height()) / 2.0f;
    }
    LoaderResult loaded = LoadSettings(in, settings_);
    dataFolder_ = loaded.appPath;
    log_->setFolder(dataFolder_);
    if (loaded.idLabel == IdLabel::PatientId) lblId_->setText(QStringLiteral("患者ID"));
    if (loaded.idLabel == IdLabel::ReceptionNo) lblId_->setText(QStringLiteral("受診No"));
    if (loaded.hideRegisterCheck) {
        chkToroku_->setChecked(false);
        chkToroku_->hide();
    }
    for (int n = 1; n <= 10; ++n)
        if (loaded.slotDisabled[n]) {
            slotButtons_[n]->setEnabled(false);
            if (!capture_->running(n)) connected_[n] = false;
        }
    for (QPushButton* b : btnSend2_) {
        b->setVisible(loaded.sendButtonsShown);
        if (loaded.sendButtonsShown) b->setText(Q(loaded.sendButtonsCaption));
    }

    if (!rerun && user("NaviDisp") == "1" && opt_.services.splash) opt_.services.splash();

    btnKenshin_->hide();
    chkEar_->hide();
    for (int n = 1; n <= 10; ++n) {
        const std::string code = slotValue(n, "Mcd");
        static const std::set<std::string> earCodes = {"0070", "0390", "0950", "0955", "1310", "1670", "1680"};
        if (earCodes.count(code)) chkEar_->show();
        if (code == "2650" && slotValue(n, "IDEntry") == "2") {
            chkEar_->setText(QStringLiteral("矯正"));
            chkEar_->show();
        }
        if (code == "9050" || code == "9060" || code == "9080" || code == "2380") {
            btnKenshin_->show();
            kenshinCd_ = code;
            kenshinName_ = slotValue(n, "Name");
            if (code == "2380") btnKenshin_->setText(QStringLiteral("入力"));
        }
        if (code == "9080" && user("HospCD") == "2015") {
            for (int p = 0; p < 5; ++p) {
                btnQzb_[p]->hide();
                btnSend_[p]->hide();
                btnPrint_[p]->hide();
                if (p < 4) btnSend2_[p]->hide();
            }
        }
        rackButtons_[n]->setVisible(slotValue(n, "IDEntry") == "4");
    }
    loadSendTables();

    // Results database: the folder of DbPath; a missing or unreadable file ends the program.
    fs::path dbFolder = user("DbPath");
    try {
        db_ = qz::sql::Database(dbFolder / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWrite);
        qz::db::CreateResultsSchema(db_);
        qz::db::UpgradeResultsSchema(db_);
    } catch (const std::exception&) {
        fatal(QStringLiteral("データベースの取得に失敗しました"), "");
        return false;
    }
    try {
        qz::sql::Database orders(dbFolder / "QZ_Varnet2.hvm", qz::sql::OpenMode::ReadWrite);
        qz::db::CreateOrderSchema(orders);
        qz::db::UpgradeOrderSchema(orders);
    } catch (const std::exception&) {
        fatal(QStringLiteral("データベース2の取得に失敗しました"), "");
        return false;
    }
    try {
        qz::db::KikiMasterInit(db_);
    } catch (const std::exception&) {
    }
    gluCodes_.clear();
    if (user("KensaGlu") == "1") {
        std::string bytes;
        if (qz::ReadFileBytes(dataFolder_ / "QZ_GLU.DAT", bytes))
            for (const auto& row : qz::send::ParseTableText(qz::FromCp932(bytes)))
                if (!row.empty() && !row[0].empty()) gluCodes_.push_back(row[0]);   // item code, item name
    }
    popupMenuSet();

    ImportHooks hooks;
    hooks.send = [this](const std::string& key) { return sendRecord(key, "1"); };
    hooks.sendText = &SendText;
    hooks.print = opt_.services.printRecord;
    hooks.orderSearch = opt_.services.orderSearch;
    hooks.log = [this](const std::string& m) { log(m); };
    importer_ = std::make_unique<ResultImporter>(db_, std::move(hooks));

    if (settings_.Get("QZ_Base", "Output") != "1") {
        for (int p = 0; p < 4; ++p) btnQzb_[p]->hide();
    } else {
        menuNameCsv_->setEnabled(true);
        const bool found = opt_.services.linkedProductFind && opt_.services.linkedProductFind();
        if (!found) {
            db_.close();
            fatal(QStringLiteral("QZ_Baseと連携出来ません(init.datなし)。終了します。"),
                  "QZ_Baseと連携出来ません(init.datなし) -- ");
            return false;
        }
        if (user("HospCD") != "2015")
            for (int p = 0; p < 4; ++p) btnQzb_[p]->show();
    }
    if ((user("Patient") == "1" || user("Patient2") == "1") && opt_.services.linkedPatientListRead)
        opt_.services.linkedPatientListRead();

    for (QDateEdit* d : {pages_->searchFrom(), pages_->searchTo(), pages_->summaryDate()})
        if (d) d->setDate(QDate::currentDate());

    for (int n = 1; n <= 10; ++n) {
        // A program still running from before a re-run keeps its slot connected.
        if (capture_->running(n)) continue;
        setSlotIdle(n);
    }
    if (auto count = NumberOf(user("MCCnt")))
        for (int n = 1; n <= 10 && n <= *count; ++n) slotButtons_[n]->setEnabled(true);

    if (user("IDEntry") == "1") {
        chkToroku_->setChecked(false);
        chkToroku_->hide();
        lblId_->setText(QStringLiteral("受診No"));
    } else {
        chkToroku_->setChecked(true);
        lblId_->setText(QStringLiteral("患者ID"));
    }
    std::string hospital;
    try {
        hospital = qz::db::HospitalNameGet(db_);
    } catch (const std::exception&) {
    }
    if (!hospital.empty()) settings_.Set("User", "HospName", hospital);
    panel2_->setText(Q(user("HospName")));
    for (int p = 0; p < 4; ++p) {
        btnQzb_[p]->setText(Q(user("DispQZB")));
        btnSend_[p]->setText(Q(user("DispSend")));
        btnDelete_[p]->setText(Q(user("DispDelete")));
        btnPrint_[p]->setText(Q(user("DispPrint")));
    }
    refreshLists();

    show();
    if (user("DispPos") == "1") {
        move(static_cast<int>(qz::Val(user("DispX"))), static_cast<int>(qz::Val(user("DispY"))));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect g = screen->geometry();
        move((g.width() - width()) / 2, (g.height() - height()) / 2);
    }
    const std::string init = user("ViewDispInit");
    const char* panel = init == "2" ? "前日分" : init == "3" ? "1週間分" : init == "4" ? "検査" : init == "5" ? "検査集計" : "当日分";
    panel1_->setText(QString::fromUtf8(panel));
    if (auto page = NumberOf(init)) {
        long p = *page - 1;
        pages_->setCurrentIndex(p < 0 || p > 4 ? 0 : static_cast<int>(p));
    }

    if (loaded.firstStart) {
        prompt_->info(QStringLiteral("初回起動ですので設定画面を開きます。"));
        menuSlotSettings();
    } else {
        autoConnect();
    }
    started_ = true;
    timer_->start();
    if (user("Open") == "1") showMinimized();
    if (user("DispStatus") == "1") {
        resize(15100 / kTwips, 3285 / kTwips);
        statusBar()->hide();
    } else {
        resize(windowSize);
        statusBar()->show();
    }
    return true;
}

void MainWindow::loadSendTables()
{
    auto read = [this](const char* name) {
        std::string bytes;
        if (!qz::ReadFileBytes(dataFolder_ / name, bytes)) return qz::send::Table{};
        return qz::send::ParseTableText(qz::FromCp932(bytes));
    };
    qz::send::SendTables t;
    t.kijyun = read("QZ_KIJYUN.DAT");
    t.henkan = read("QZ_HENKAN.DAT");
    if (settings_.Get("NDSoft", "Output") == "1") t.ndHenkan = read("QZ_NDHENKAN.DAT");
    t.outData = read("QZ_OUTDATA.DAT");
    if (user("SendOther") == "1") t.sendOther = read("QZ_SENDOTHER.DAT");
    t.option0670 = read("QZ_OPTION0670.DAT");
    *sendTables_ = std::move(t);
}

void MainWindow::menuSlotSettings()
{
    if (auto count = NumberOf(user("MCCnt"))) {
        for (int n = 1; n <= 10 && n <= *count; ++n)
            if (connected_[n]) {
                prompt_->info(QStringLiteral("接続中は設定画面を表示できません。一旦接続を解除してください。    "));
                return;
            }
    }
    if (!opt_.services.slotSettingsForm) return;
    if (opt_.services.slotSettingsForm()) runStartSequence(true);
}

// ---- capture programs ------------------------------------------------------------------------

bool MainWindow::startCapture(int slot, const std::string& patientId, const std::string& entryKey, bool fromButton)
{
    const std::string code = slotValue(slot, "Mcd");
    CaptureProgram program = ChooseCaptureProgram(code, slotValue(slot, "OrderXS"), user("HospCD"));
    if (program == CaptureProgram::None) return false;
    CaptureFields f;
    f.mcd = code;
    f.display = slotValue(slot, "DispLay");
    f.slot = slot;
    f.baseFolder = dataFolder_.string();
    f.patientId = patientId;
    f.oneEar = chkEar_->isChecked();
    f.entryKey = entryKey;
    QStringList args;
    for (const std::string& a : CaptureArguments(f)) args << Q(a);
    const fs::path path = CaptureProgramPath(program, opt_.binFolder);
    QString error;
    qint64 pid = capture_->start(slot, Q(path.string()), args, &error);
    if (pid == 0) {
        // The slot stays idle: never "connected" to a program that is not running.
        setSlotIdle(slot);
        log("プログラム起動失敗 :" + path.string() + ": INDEX : " + std::to_string(slot) + ":" + Now());
        prompt_->error(QStringLiteral("取込プログラムを起動できませんでした。\n%1\n%2").arg(Q(path.string()), error));
        return false;
    }
    connected_[slot] = true;
    log("プロセスID保存 :" + std::to_string(pid) + (fromButton ? ": INDEX : " : ": Index : ") +
        std::to_string(slot) + ":" + Now());
    return true;
}

void MainWindow::autoConnect()
{
    for (int n = 1; n <= 10; ++n) {
        if (!IsConfiguredSlot(slotValue(n, "Mcd"), slotValue(n, "Name"))) continue;
        auto mode = NumberOf(slotValue(n, "IDEntry"));
        if (mode && *mode != 0 && *mode != 1 && *mode != 4) continue;
        clearPatientPanel();
        auto connect = NumberOf(slotValue(n, "Connect"));
        if (connect && *connect != 0) continue;
        if (capture_->running(n)) continue;
        // No capture program serves manual entry: its slot starts only by its button.
        if (ChooseCaptureProgram(slotValue(n, "Mcd"), slotValue(n, "OrderXS"), user("HospCD")) == CaptureProgram::None)
            continue;
        const QString name = Q(slotValue(n, "Name"));
        setSlotCaption(n, name + QStringLiteral("\r\n接続開始中..."));
        if (!startCapture(n, "", "", false)) continue;
        slotButtons_[n]->setProperty("colorScheme", 1);
        setSlotCaption(n, name + QStringLiteral("\r\n") + QString::fromUtf8(kConnected));
        slotButtons_[n]->setEnabled(true);
        if (slotValue(n, "IDEntry") == "4") setRackWindow(n, true);
    }
}

void MainWindow::slotAction(int n)
{
    if (n < 1 || n > 10) return;
    const std::string code = slotValue(n, "Mcd");
    const QString name = Q(slotValue(n, "Name"));
    if (!IsConfiguredSlot(code, slotValue(n, "Name"))) return;
    if (connected_[n]) {
        if (capture_->running(n) && !noConfirm_ && !prompt_->okCancel(QStringLiteral("接続を強制終了しますか？")))
            return;
        capture_->stop(n);
        setSlotIdle(n);
        if (slotValue(n, "IDEntry") == "4") setRackWindow(n, false);
        return;
    }
    const std::string mode = slotValue(n, "IDEntry");
    const bool reception = user("IDEntry") == "1";
    std::string patientId, entryKey;
    if (mode == "2") {
        if (txtKId_->text().isEmpty()) {
            prompt_->error(reception ? QStringLiteral("受診Noを入力後クリックして下さい。")
                                     : QStringLiteral("患者IDを入力後クリックして下さい。"));
            txtKId_->selectAll();
            txtKId_->setFocus();
            return;
        }
        if (reception) {
            if (txtName_->text().isEmpty()) {
                prompt_->error(QStringLiteral("オーダにないデータで検査は出来ません(氏名なし)"));
                txtKId_->selectAll();
                txtKId_->setFocus();
                return;
            }
            // Today's order head with that reception number for this instrument gives the patient
            // (empty when there is none).
            entryKey = S(txtKId_->text());
            try {
                qz::sql::Statement st(db_, "SELECT KANJYAID FROM T_ORDER WHERE KENSAYMD = ? AND KENSAKIKICD = ? "
                                           "AND ORDERCD = ? AND RENBAN = '0000'");
                st.bindAll(Today(), code, entryKey);
                if (st.step()) patientId = qz::Trim(st.text(0));
            } catch (const std::exception&) {
            }
        } else {
            patientId = S(txtKId_->text());
        }
    } else if (mode == "3") {
        std::vector<std::string> keys = selectedKeys(activePage());
        if (keys.empty() || activePage() == 4) {
            prompt_->error(QStringLiteral("オーダデータを選択して下さい。"));
            return;
        }
        entryKey = keys.front();
        qz::db::HeadKeyInfo info;
        try {
            qz::db::KensaHeadKeyGet(db_, entryKey, info);
        } catch (const std::exception&) {
        }
        if (info.entryKey.empty()) {
            prompt_->error(QStringLiteral("オーダデータではないデータが選択されています。"));
            return;
        }
        if (info.kikiCd != code) {
            prompt_->error(QStringLiteral("オーダと選択検査が違います。"));
            return;
        }
    }
    if (code == "1410" && mode == "2" && slotValue(n, "Path2").empty()) {
        // The veterinary work request needs its folder (the request writer belongs to the orders).
        prompt_->error(QStringLiteral("XMLファイルを出力するフォルダが指定されていません。"));
        return;
    }
    if ((code == "1040" || code == "1045" || code == "2650") && mode == "2" && slotValue(n, "FileDelete") == "0") {
        // Old XML files of the link folder, not following links.
        std::error_code ec;
        for (fs::directory_iterator it(slotValue(n, "InData"), ec), end; !ec && it != end; it.increment(ec)) {
            auto st = it->symlink_status(ec);
            if (!ec && st.type() == fs::file_type::regular && qz::AsciiLower(it->path().extension().string()) == ".xml")
                fs::remove(it->path(), ec);
        }
    }
    setSlotCaption(n, name + QStringLiteral("\r\n接続開始中..."));
    slotButtons_[n]->setProperty("colorScheme", 1);
    if (code == "9998") {
        setSlotCaption(n, name + QStringLiteral("\r\n        (入力中)"));
        bool changed = opt_.services.manualEntry && opt_.services.manualEntry(n);
        if (changed) {
            tick();
            refreshLists();
        }
        setSlotIdle(n);
    } else {
        if (!startCapture(n, patientId, entryKey, true)) return;
        if (mode == "2") setSlotCaption(n, name + QStringLiteral("\r\n(通信中) ID=") + Q(patientId));
        else if (mode == "3") setSlotCaption(n, name + QStringLiteral("(通信中)\r\n Key = ") + Q(entryKey));
        else setSlotCaption(n, name + QStringLiteral("\r\n") + QString::fromUtf8(kConnected));
        if (mode == "4") setRackWindow(n, true);
    }
    if (user("IDCLR") == "1") clearPatientPanel();
}

void MainWindow::onCaptureEnded(int slot, qint64 pid)
{
    if (!connected_[slot]) return;
    setSlotIdle(slot);
    log("通信が終了しているため終了 :" + std::to_string(pid) + ": INDEX : " + std::to_string(slot) + ":" + Now());
    if (slotValue(slot, "IDEntry") == "4") setRackWindow(slot, false);
}

void MainWindow::killStrays(const char* logText, const char* indexText)
{
    std::vector<pid_t> strays = StrayCapturePrograms(dataFolder_, capture_->heldPids());
    for (size_t i = 0; i < strays.size(); ++i) {
        ::kill(strays[i], SIGTERM);
        log(std::string(logText) + std::to_string(strays[i]) + indexText + std::to_string(i) + ":" + Now());
    }
}

// ---- main timer ------------------------------------------------------------------------------

void MainWindow::tick()
{
    if (inTick_ || shutDown_ || !started_) return;
    inTick_ = true;
    const bool wasActive = timer_->isActive();
    timer_->stop();
    killStrays("管理外のプロセスがあるため終了 :", ": INDEX : ");
    panel1_->clear();

    const char* pt[] = {"OrderPT", "OrderPT2"};
    const char* path[] = {"OrderPath", "OrderPath2"};
    if (opt_.services.orderRead) {
        static const std::pair<const char*, const char*> kinds[] = {
            {"1", "*.txt"}, {"2", "*.txt"}, {"3", "*uke.txt"}, {"5", "*.csv"}, {"6", "IRAI*.dat"},
            {"7", "*.ctl"}, {"8", "*.labo"}, {"9", "*.txt"}, {"10", "dynaOrder*.txt"}, {"11", "*.txt"}};
        // A folder counts when it holds (not in a subfolder) a file of the kind's pattern.
        auto holds = [](const std::string& folder, const char* pattern) {
            std::error_code ec;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec) &&
                    ::fnmatch(pattern, it->path().filename().c_str(), FNM_CASEFOLD) == 0)
                    return true;
            return false;
        };
        for (int link = 0; link < 2; ++link)
            for (auto [kind, pattern] : kinds)
                for (int n = 1; n <= 10; ++n) {
                    const std::string folder = slotValue(n, path[link]);
                    if (slotValue(n, pt[link]) != kind || folder.empty() || !holds(folder, pattern)) continue;
                    opt_.services.orderRead(kind, n, folder, link == 0 ? "1" : "2");
                    if (std::string_view(kind) != "1") break;  // one slot of a kind per tick
                }
    }

    if (dataUpdateFlg_ != "2") dataUpdateFlg_ = "0";
    ImportSummary imported = importer_ ? importer_->Run(ImportConfig::FromSettings(settings_)) : ImportSummary{};
    if (imported.found) {
        dataUpdateFlg_ = "1";
        panel1_->setText(QStringLiteral("データ更新中。"));
    }

    if (settings_.Get("QZ_Base", "Output") != "1") {
        menuNameCsv_->setEnabled(false);
    } else {
        menuNameCsv_->setEnabled(true);
        if (++linkedTicks_ >= 40) {
            if (opt_.services.linkedProductPoll) opt_.services.linkedProductPoll();
            linkedTicks_ = 0;
        }
    }
    if (opt_.services.patientRead) {
        for (auto [kindKey, fileKey, source] : {std::tuple{"Patient", "FilePatient", "1"},
                                                std::tuple{"Patient2", "FilePatient2", "2"}}) {
            auto kind = NumberOf(user(kindKey));
            if (kind && *kind >= 2 && *kind <= 15 && user(kindKey) == std::to_string(*kind))
                opt_.services.patientRead(user(kindKey), source, !user(fileKey).empty());
        }
    }
    if (dataUpdateFlg_ != "0") {
        refreshLists();
        panel1_->setText(dataUpdateFlg_ == "1" ? QStringLiteral("データを更新しました。")
                                               : QStringLiteral("オーダデータを更新しました。"));
        dataUpdateFlg_ = "0";
        log("データ更新 -- :" + Now());
    }
    if (user("ReView") == "1" && ++reviewTicks_ >= 10) {
        refreshLists();
        reviewTicks_ = 0;
        panel1_->setText(QStringLiteral("データ再表示。"));
        log("データ再表示 -- :" + Now());
    }
    inTick_ = false;
    if (wasActive || sender() == timer_) timer_->start();
}

// ---- lists -----------------------------------------------------------------------------------

void MainWindow::refreshLists()
{
    if (db_.isOpen()) pages_->refillAll();
}

std::vector<std::string> MainWindow::selectedKeys(int page) const
{
    std::vector<std::string> keys;
    if (page == 4) {
        for (const auto& r : pages_->grid()->selectedRecords())
            if (!r.keyNo.empty()) keys.push_back(r.keyNo);
        return keys;
    }
    if (page < 0 || page > 4) return keys;
    // The search list counts only once a search has filled it.
    if (page == 3 && !qz::IsNumeric(S(pages_->countText(qz::lists::ResultPages::Search)))) return keys;
    qz::lists::ResultListView* list = pages_->list(static_cast<qz::lists::ResultPages::Page>(page));
    std::vector<std::string> marked = list->selectedKeys();
    // In list order, as the rows are shown.
    for (int row = 0; row < list->rowCount(); ++row) {
        std::string key = list->keyAt(row);
        if (std::find(marked.begin(), marked.end(), key) != marked.end()) keys.push_back(key);
    }
    return keys;
}

std::string MainWindow::selectedPatientOfGrid() const
{
    auto records = pages_->grid()->selectedRecords();
    return records.empty() ? std::string() : records.front().kanjyaId;
}

// ---- list-page actions -----------------------------------------------------------------------

int MainWindow::sendRecord(const std::string& keyNo, const char* mode)
{
    // Sends never overlap; a send asked for meanwhile is not made and not reported as made.
    if (sending_) return -1;
    sending_ = true;
    qz::send::SendEnvironment env{db_, *sendSettings_, *sendTables_, *sendCounters_,
                                  [this](std::string_view code, std::string_view m) {
                                      if (log_) log_->LogWrite(code, m);
                                  },
                                  {}};
    int code = 0;
    try {
        code = qz::send::DataSend(env, keyNo, mode);
    } catch (const std::exception&) {
        code = 2;
    }
    sending_ = false;
    return code;
}

void MainWindow::sendSelected()
{
    std::vector<std::string> keys = selectedKeys(activePage());
    if (keys.empty()) {
        prompt_->error(QStringLiteral("選択またはチェックされていません。"));
        return;
    }
    const bool ok = prompt_->okCancel(QStringLiteral("%1件のデータを出力します。").arg(keys.size()));
    if (ok) {
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
            int code = sendRecord(*it, "2");
            if (code < 0) continue;
            try {
                if (code == 0) qz::db::KensaStatusSet(db_, *it, "30", code, &SendText);
                else if (code < 90) qz::db::KensaStatusSet(db_, *it, "35", code, &SendText);
                else qz::db::SendMsgSet(db_, *it, code, &SendText);
            } catch (const std::exception&) {
            }
        }
    }
    sendCounters_->outFileNo = 0;
    if (ok) {
        refreshLists();
        panel1_->setText(QStringLiteral("送信終了"));
    }
}

void MainWindow::sendIndividually()
{
    std::vector<std::string> keys = activePage() < 4 ? selectedKeys(activePage()) : std::vector<std::string>{};
    if (keys.empty()) {
        prompt_->error(QStringLiteral("選択またはチェックされていません。"));
        return;
    }
    if (!prompt_->okCancel(QStringLiteral("%1件のデータを出力します。").arg(keys.size()))) return;
    qz::send::SendEnvironment env{db_, *sendSettings_, *sendTables_, *sendCounters_,
                                  [this](std::string_view code, std::string_view m) {
                                      if (log_) log_->LogWrite(code, m);
                                  },
                                  {}};
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        // The DYNA text writer alone, whatever DYNA's Output says (the dispatcher's checks do not apply).
        int code = 7;
        try {
            qz::db::HeadBrief head = qz::db::KensaHeadGet(db_, *it);
            std::string id = qz::Trim(head.kanjyaId);
            std::string plain;
            if (!id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                plain = id.substr(std::min(id.find_first_not_of('0'), id.size() - 1));
            }
            qz::send::SendContext ctx{env, *it, head.kikiCd, plain, qz::Trim(head.kensaYmd), "1"};
            code = qz::send::DynaEdit(ctx);
        } catch (const std::exception&) {
        }
        try {
            qz::db::KensaStatusSet(db_, *it, code == 0 ? "30" : code >= 90 ? "90" : "35", code, &SendText);
        } catch (const std::exception&) {
        }
    }
    refreshLists();
    panel1_->setText(QStringLiteral("送信終了"));
}

void MainWindow::updateSelected()
{
    std::vector<std::string> keys = activePage() < 4 ? selectedKeys(activePage()) : std::vector<std::string>{};
    if (keys.empty()) {
        prompt_->error(QStringLiteral("選択またはチェックされていません。"));
        return;
    }
    const std::string id = qz::Trim(S(txtKId_->text()));
    if (id.empty()) {
        prompt_->error(QStringLiteral("患者IDを入力して下さい。"));
        txtKId_->selectAll();
        txtKId_->setFocus();
        return;
    }
    if (!sexMale_->isChecked() && !sexFemale_->isChecked()) {
        prompt_->error(QStringLiteral("性別を選択して下さい。"));
        return;
    }
    kanjaSex_ = sexMale_->isChecked() ? "1" : "2";
    const std::string sex = kanjaSex_;
    if (!prompt_->okCancel(QStringLiteral("%1件のデータを更新します。").arg(keys.size()))) return;
    int written = 0;
    for (const std::string& key : keys) {
        qz::db::HeadPatientEdit e;
        e.kanjyaId = id;
        e.name = qz::Trim(S(txtName_->text()));
        e.kana = S(txtNameKana_->text());
        e.sex = sex;
        try {
            qz::db::KensaHeadKanjyaSet(db_, key, e);
            ++written;
        } catch (const std::exception&) {
        }
    }
    if (written > 0 && chkToroku_->isChecked()) {
        try {
            qz::db::KanjyaSave(db_, id, qz::Trim(S(txtName_->text())), S(txtNameKana_->text()), sex, "", "");
        } catch (const std::exception&) {
        }
    }
    clearPatientPanel();
    refreshLists();
    panel1_->setText(QStringLiteral("更新終了"));
}

void MainWindow::deleteSelected()
{
    std::vector<std::string> keys = selectedKeys(activePage());
    if (keys.empty()) {
        prompt_->error(QStringLiteral("選択またはチェックされていません。"));
        return;
    }
    if (!prompt_->okCancel(QStringLiteral("%1件のデータを削除します。").arg(keys.size()))) return;
    int deleted = 0;
    for (const std::string& key : keys) {
        try {
            qz::db::KensaDelete(db_, key);
            ++deleted;
        } catch (const std::exception&) {
        }
    }
    if (deleted > 0) {
        refreshLists();
        panel1_->setText(QStringLiteral("削除終了"));
    }
}

void MainWindow::printSelected()
{
    std::vector<std::string> keys = selectedKeys(activePage());
    if (keys.empty()) {
        prompt_->error(QStringLiteral("選択またはチェックされていません。"));
        return;
    }
    if (!prompt_->okCancel(QStringLiteral("%1件のデータを印刷します。").arg(keys.size()))) return;
    if (!opt_.services.printRecord) return;  // printing is another subsystem's
    for (const std::string& key : keys) opt_.services.printRecord(key, user("PrintMode"));
    panel1_->setText(QStringLiteral("印刷終了"));
}

void MainWindow::openLinkedRecord()
{
    std::string patientId;
    if (activePage() == 4) {
        patientId = selectedPatientOfGrid();
        if (patientId.empty()) {
            prompt_->error(QStringLiteral("選択またはチェックされていません。"));
            return;
        }
    } else {
        std::vector<std::string> keys = selectedKeys(activePage());
        if (keys.empty()) {
            prompt_->error(QStringLiteral("選択またはチェックされていません。"));
            return;
        }
        try {
            patientId = qz::db::KensaHeadGet(db_, keys.front()).kanjyaId;
        } catch (const std::exception&) {
        }
    }
    // The patient ID is one encoded query value: "&", "#" or "?" in it cannot change the request.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    QUrlQuery query;
    if (user("QZBaseNew") == "1") {
        url.setPath(QStringLiteral("/~qzn/N2017.cgi"));
        url.setQuery(QString::fromUtf8(QUrl::toPercentEncoding(Q(patientId))), QUrl::StrictMode);
    } else {
        url.setPath(QStringLiteral("/~qzn/2000.cgi"));
        url.setQuery(QStringLiteral("show=") + QString::fromUtf8(QUrl::toPercentEncoding(Q(patientId))),
                     QUrl::StrictMode);
    }
    QDesktopServices::openUrl(url);
}

void MainWindow::healthCheck()
{
    const std::string typed = S(txtKId_->text());
    if (qz::Trim(typed).empty()) {
        prompt_->error(user("IDEntry") == "1" ? QStringLiteral("受診Noを入力して下さい。")
                                             : QStringLiteral("患者IDを入力して下さい。"));
        txtKId_->selectAll();
        txtKId_->setFocus();
        return;
    }
    if (!opt_.services.healthCheckForm) return;  // the entry windows are another subsystem's
    std::string key;
    try {
        key = qz::db::KeyNoGetToday(db_, kenshinCd_, typed);
        if (!key.empty()) {
            bool show = prompt_->okCancel(QStringLiteral("ID=%1 は本日既に存在しています。そのデータを表示しますか").arg(Q(typed)));
            clearPatientPanel();
            if (!show) return;
        } else {
            key = qz::db::KeyNoNew(db_);
            qz::db::JyusinData line;
            line.set(0, 0, Today());
            line.set(0, 1, "000000");
            line.set(0, 3, typed);
            line.set(0, 4, kenshinCd_);
            line.set(0, 5, kenshinName_);
            line.set(0, 6, "000000");
            qz::db::KensaHeadSave(db_, key, line, "", qz::db::HeadSaveContext{});
        }
    } catch (const std::exception&) {
        return;
    }
    if (opt_.services.healthCheckForm(kenshinCd_, key)) {
        tick();
        refreshLists();
    }
}

void MainWindow::compactDatabase()
{
    timer_->stop();
    panel1_->setText(QStringLiteral("最適化中"));
    try {
        qz::db::CompactDatabase(db_);
    } catch (const std::exception& e) {
        log(std::string("データベース最適化失敗 :") + e.what() + ":" + Now());
    }
    panel1_->clear();
    if (started_ && !shutDown_) timer_->start();
}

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
    if (db_.isOpen()) {
        if (user("Close") == "1") {
            try {
                qz::db::KensaPurge(db_);
            } catch (const std::exception& e) {
                log(std::string("削除データ整理失敗 :") + e.what() + ":" + Now());
            }
        }
        try {
            std::string due;
            qz::db::CompactDateGet(db_, due);
            const std::string today = Today();
            if (due <= today) {
                qz::db::CompactDateSet(db_, today);
                compactDatabase();
            }
        } catch (const std::exception& e) {
            log(std::string("データベース最適化失敗 :") + e.what() + ":" + Now());
        }
        db_.close();
    }
    log("プログラム終了 -- :" + Now());
}

} // namespace qz::mainwindow
