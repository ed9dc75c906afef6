// Start-up of the main window: data folder, single instance, settings, the settings tables,
// databases, slot buttons and the automatic connection; the slot-settings form runs it again.
#include "main/mainwindow/MainWindow.h"
#include "base/foundation/Files.h"
#include "main/mainwindow/MainWindowParts.h"

#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/database/Hospital.h"
#include "main/database/KikiMaster.h"
#include "base/database/Schema.h"
#include "base/database/StoreCheck.h"
#include "base/foundation/SettingsTables.h"
#include "main/foundation/TablesAccess.h"
#include "main/foundation/SystemQueries.h"
#include "base/foundation/Text.h"
#include "main/mainwindow/CaptureManager.h"
#include "main/mainwindow/EndRequest.h"
#include "main/mainwindow/ResultImport.h"
#include "main/mainwindow/SettingsLoader.h"
#include "main/jdome/JdomeSlotPreset.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "main/send/values/SendTables.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qz::mainwindow {

namespace {

// The first serial port of the machine as a slot's port setting; "1" on a machine without one.
std::string FirstSerialPort()
{
    std::string port = "1";
    qz::ComPortList(port);
    return port;
}

} // namespace

bool MainWindow::startUp()
{
    parent_ = qz::SpecialFolderGet(1);
    if (parent_.empty()) {
        return fail(QStringLiteral("システム障害が発生しました。終了します。"), "システム障害が発生しました -- ");
    }
    // The instance lock lives in the data folder, so the folder is made first (making an existing
    // folder changes nothing).
    std::error_code ec;
    fs::create_directories(parent_, ec);
    ::mkdir((parent_ / "QZ_Varnet").c_str(), 0700);
    lock_ = std::make_unique<InstanceLock>(parent_ / "QZ_Varnet");
    if (lock_->heldElsewhere()) {
        // The running program's log and database are not touched.
        return fail(QStringLiteral("本システムは既に起動されています。"), {});
    }
    QString host = QSysInfo::machineHostName().toUpper();
    computerName_ = S(host.left(15)).c_str();
    return runStartSequence();
}

bool MainWindow::runStartSequence()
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
        return fail(QStringLiteral("システム連携フォルダが作成出来ません%1。終了します。").arg(number),
                    "システム連携フォルダが作成出来ません" + n + " -- ");
    }
    log("プログラム開始 -- :" + Now());

    LoaderInput in;
    in.dataFolder = dataFolder_;
    in.userName = qz::LoginUserGet();
    in.firstSerialPort = FirstSerialPort;
    // Centred when the window is in its normal state, counted in twips of the designed size (15100
    // by 10770) and recorded in pixels; a minimised or maximised window records 0, 0.
    const bool normal = (windowState() & ~Qt::WindowActive) == Qt::WindowNoState;
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && normal) {
        QRect g = screen->geometry();
        in.windowLeft = static_cast<float>(g.width() * kTwips - 15100) / 2.0f / kTwips;
        in.windowTop = static_cast<float>(g.height() * kTwips - 10770) / 2.0f / kTwips;
    }
    // A site that exports to the J-DOME registry enters its records through slot 1: the preset is
    // written before the settings are read, so this start already offers the entry button.
    if (auto preset = qz::jdome::JdomeSlotPresetAtStart(qz::NtIni(dataFolder_))) {
        if (*preset == qz::jdome::SlotPresetResult::Written)
            log("J-DOME機器設定を機器1に書き込み -- :" + Now());
        else if (*preset == qz::jdome::SlotPresetResult::SlotInUse)
            log("J-DOME機器設定なし(機器1使用中) -- :" + Now());
        else
            log("J-DOME機器設定書き込み失敗 -- :" + Now());
    }
    // A stop request during the start ends it between its long steps (a huge settings file takes
    // seconds to read); nothing of the session has begun yet.
    if (EndRequested()) return false;
    LoaderResult loaded = LoadSettings(in, settings_);
    if (EndRequested()) return false;
    dataFolder_ = loaded.appPath;
    log_->setFolder(dataFolder_);
    for (const auto& [file, copy] : loaded.unreadableFiles)
        log("設定ファイルが読めないため写しを保存 -- " + file.string() + " -> " + copy.string() + ":" + Now());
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

    // The splash shows once per run: a run of the sequence after the slot settings were saved
    // shows it only when it has not been shown yet (the splash service keeps that).
    if (user("NaviDisp") == "1" && opt_.services.splash) opt_.services.splash();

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
        if ((code == "9050" || code == "9060" || code == "9080" || code == "2380") &&
            opt_.services.hasHealthCheckForm && opt_.services.hasHealthCheckForm(code)) {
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
    // The barcode label window is not offered while the window runs for the J-DOME registry.
    bool jdome = false;
    for (int n = 1; n <= 10; ++n) jdome = jdome || slotValue(n, "Mcd") == "2380";
    if (menuBarcode_) menuBarcode_->setEnabled(!jdome);
    loadSettingsTables();
    if (EndRequested()) return false;

    // Results database: the folder of DbPath; a missing or unreadable file ends the program, and so
    // does one that was emptied or is of a newer program (nothing is written into either).
    fs::path dbFolder = user("DbPath");
    for (const char* name : {"QZ_Varnet.hvm", "QZ_Varnet2.hvm"})
        if (const std::string refused = qz::db::StoreRefusal(dbFolder / name); !refused.empty())
            return fail(QStringLiteral("データベースを使用できません。終了します。\n") + QString::fromStdString(refused),
                        "データベースを使用できないため終了 -- " + refused);
    try {
        db_ = qz::sql::Database(dbFolder / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWrite);
        qz::db::CreateResultsSchema(db_);
        qz::db::UpgradeResultsSchema(db_);
    } catch (const std::exception& e) {
        // The box says what failed; SQLite's text (disk full, not a database, no such file) goes
        // to the log.
        return fail(QStringLiteral("データベースの取得に失敗しました"),
                    std::string("データベースの取得に失敗しました -- ") + e.what());
    }
    try {
        qz::sql::Database orders(dbFolder / "QZ_Varnet2.hvm", qz::sql::OpenMode::ReadWrite);
        qz::db::CreateOrderSchema(orders);
        qz::db::UpgradeOrderSchema(orders);
    } catch (const std::exception& e) {
        return fail(QStringLiteral("データベース2の取得に失敗しました"),
                    std::string("データベース2の取得に失敗しました -- ") + e.what());
    }
    try {
        qz::db::KikiMasterInit(db_);
    } catch (const std::exception&) {
    }
    popupMenuSet();

    ImportHooks hooks;
    hooks.send = [this](const std::string& key) { return sendRecord(key, "1"); };
    hooks.sendText = &SendText;
    if (opt_.services.printRecord)
        hooks.print = [this](const std::string& keyNo, const std::string& printKind) {
            const std::string status = opt_.services.printRecord(keyNo, printKind);
            if (!status.empty()) printFailure_ = QString::fromStdString(status);
        };
    hooks.orderSearch = opt_.services.orderSearch;
    hooks.log = [this](const std::string& m) { log(m); };
    hooks.rack = rack_.get();
    hooks.stop = &EndRequested;
    // No event runs during the import: the text and the hourglass are painted before it reads.
    hooks.found = [this] {
        panel1_->setText(QStringLiteral("データ更新中。"));
        panel1_->repaint();
        if (!importWait_) importWait_.emplace();
    };
    qz::SetLeftEntryLog([this](const std::string& m) { log(m); });
    importer_ = std::make_unique<ResultImporter>(db_, std::move(hooks));

    if (settings_.Get("QZ_Base", "Output") != "1") {
        for (int p = 0; p < 4; ++p) btnQzb_[p]->hide();
    } else {
        menuNameCsv_->setEnabled(true);
        const bool found = opt_.services.linkedProductFind && opt_.services.linkedProductFind();
        if (!found) {
            db_.close();
            return fail(QStringLiteral("QZ_Baseと連携出来ません(init.datなし)。終了します。"),
                        "QZ_Baseと連携出来ません(init.datなし) -- ");
        }
        if (user("HospCD") != "2015")
            for (int p = 0; p < 4; ++p) btnQzb_[p]->show();
    }
    if ((user("Patient") == "1" || user("Patient2") == "1") && opt_.services.linkedPatientListRead)
        opt_.services.linkedPatientListRead();

    // The hourglass while the window is set up and its lists are filled.
    WaitPointer busy;
    for (int n = 1; n <= 10; ++n) {
        // A program still running from before a re-run keeps its slot connected.
        if (capture_->running(n)) continue;
        setSlotIdle(n);
    }
    // Slots 1 to MCCnt are enabled again (the loader disabled those without an instrument); no
    // number enables none. A slot that holds an instrument above MCCnt (the save counts slots, so
    // slots 2 and 5 give "2") keeps a working button, also when a re-run configured it just now.
    const std::optional<long> count = NumberOf(user("MCCnt"));
    for (int n = 1; n <= 10; ++n)
        if ((count && n <= *count) || configuredSlot(n)) slotButtons_[n]->setEnabled(true);

    applyIdMode();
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
    if (db_.isOpen()) pages_->fillAtStart();

    show();
    placeBySettings();
    const std::string init = user("ViewDispInit");
    const char* panel = init == "2" ? "前日分" : init == "3" ? "1週間分" : init == "4" ? "検査" : init == "5" ? "検査集計" : "当日分";
    panel1_->setText(QString::fromUtf8(panel));
    if (auto page = NumberOf(init)) {
        long p = *page - 1;
        pages_->setActiveTab(p < 0 || p > 4 ? 0 : static_cast<int>(p));
    }
    busy.restore();

    if (loaded.firstStart) {
        prompt_->info(QStringLiteral("初回起動ですので設定画面を開きます。"));
        menuSlotSettings();
        // The start run again after a save may have ended the program.
        if (ended_) return false;
    } else if (!EndRequested()) {
        autoConnect();
    }
    started_ = true;
    timer_->start();
    if (user("Open") == "1") showMinimized();
    sizeBySettings();
    return true;
}

void MainWindow::placeBySettings()
{
    if (user("DispPos") == "1") {
        move(static_cast<int>(qz::Val(user("DispX"))), static_cast<int>(qz::Val(user("DispY"))));
    } else if (isMinimized() || isMaximized()) {
        move(0, 0);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect g = screen->geometry();
        move((g.width() - width()) / 2, (g.height() - height()) / 2);
    }
}

void MainWindow::sizeBySettings()
{
    if (user("DispStatus") == "1") {
        resize(15100 / kTwips, 3285 / kTwips);
        statusBar()->hide();
    } else {
        resize(15100 / kTwips, 10770 / kTwips);
        statusBar()->show();
    }
}

void MainWindow::menuGeneralSettings()
{
    if (!opt_.services.generalSettingsForm || !opt_.services.generalSettingsForm(settings_)) return;
    panel2_->setText(Q(user("HospName")));
    placeBySettings();
    // The urine judgement works at once when it was switched on.
    if (tables_ && user("NyouHantei") == "1") updateTables([](qz::SettingsTables& t) { t.NyouKomokuSet(); });
    redisplay();
    if (user("Open") == "1") showMinimized();
    else sizeBySettings();
}

void MainWindow::loadSettingsTables()
{
    // One loader for every table of the data folder; the send path reads its view of them.
    tables_ = std::make_unique<qz::SettingsTables>(
        dataFolder_, qz::TableEvents{[this](const std::string& m) { log(m + ":" + Now()); },
                                     [this](const std::string& m) { prompt_->error(Q(m)); }});
    tables_->LoadAtStart(settings_);
    takeTables();
}

void MainWindow::takeTables()
{
    sendTables_ = std::make_shared<const qz::send::SendTables>(qz::send::SendTablesFrom(*tables_));
    gluCodes_.clear();
    for (int row = 1; row <= tables_->GluData.Count(); ++row)
        if (const std::string& code = tables_->GluData.Cell(row, 0); !code.empty()) gluCodes_.push_back(code);
}

void MainWindow::updateTables(const std::function<void(qz::SettingsTables&)>& change)
{
    // The tables stay one object (what tables() handed out stays valid); only a whole, changed
    // copy is moved into it.
    qz::SettingsTables copy = *tables_;
    change(copy);
    *tables_ = std::move(copy);
    takeTables();
}

qz::TablesAccess MainWindow::tablesAccess()
{
    qz::TablesAccess access;
    access.current = [this]() -> const qz::SettingsTables& { return *tables_; };
    access.update = [this](const std::function<void(qz::SettingsTables&)>& change) { updateTables(change); };
    return access;
}

void MainWindow::applyIdMode()
{
    // Reception numbers are no patients to register.
    if (user("IDEntry") == "1") {
        chkToroku_->setChecked(false);
        chkToroku_->hide();
        lblId_->setText(QStringLiteral("受診No"));
    } else {
        chkToroku_->setChecked(true);
        lblId_->setText(QStringLiteral("患者ID"));
    }
}

void MainWindow::menuSlotSettings()
{
    for (int n = 1; n <= 10; ++n)
        if (configuredSlot(n) && connected_[n]) {
            prompt_->info(QStringLiteral("接続中は設定画面を表示できません。一旦接続を解除してください。    "));
            return;
        }
    if (!opt_.services.slotSettingsForm) return;
    // A failing re-run has ended the program (fail()).
    if (opt_.services.slotSettingsForm()) runStartSequence();
}

} // namespace qz::mainwindow
