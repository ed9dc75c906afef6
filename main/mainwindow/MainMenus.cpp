// The menu bar and the records' pop-up menu with their commands. A subsystem with a command of
// its own adds it here and calls its hook of MainServices.
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/MainWindowParts.h"

#include "base/database/KensaBody.h"
#include "main/database/KensaEdit.h"
#include "main/database/Meisyo.h"
#include "main/foundation/FormDlgAbout.h"
#include "base/foundation/Settings.h"
#include "base/foundation/SettingsTables.h"
#include "main/mainwindow/CaptureManager.h"
#include "main/mainwindow/SettingsLoader.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"

#include <QAction>
#include <QDesktopServices>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QUrl>

namespace fs = std::filesystem;

namespace qz::mainwindow {

// Builds the menu bar and the pop-up menu in one pass and keeps the items that change later in
// members. It appends to examinerItems_, countItems_ and gluItems_, so it must run once: a second
// call would double them and break the match between item position and index. popupMenuSet later
// supplies texts and visibility from the settings and the name master.
void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(QStringLiteral("手入力(&N)"), this, [this] {
        // An empty key asks for a new entry rather than a stored result. The lists are redisplayed
        // only when data was stored, so a refused or cancelled entry leaves them as they are.
        if (manualEntryCommand({})) redisplay();
    });
    // Label windows: modeless, each shown again when opened a second time.
    menuBarcode_ = file->addAction(QStringLiteral("バーコード入力画面(&B)"), this, [this] {
        if (opt_.services.barcodeWindow) opt_.services.barcodeWindow();
    });
    file->addAction(QStringLiteral("ラベル入力画面(&E)"), this, [this] {
        if (opt_.services.labelWindow) opt_.services.labelWindow();
    });
    file->addSeparator();
    file->addAction(QStringLiteral("再表示(&R)"), this, &MainWindow::redisplay);
    file->addSeparator();
    menuNameCsv_ = file->addAction(QStringLiteral("患者情報読込(QZ_Base)(&Y)"), this, [this] {
        std::error_code ec;
        // The error_code overload does not throw, so a missing or locked name.csv does not stop
        // the command. The removal comes before the read, so that the hook does not start with the
        // previous file still in place.
        fs::remove(dataFolder_ / "name.csv", ec);
        if (opt_.services.linkedPatientListRead) opt_.services.linkedPatientListRead();
        redisplay();
    });
    menuNameCsv_->setEnabled(false);
    file->addAction(QStringLiteral("患者情報出力(&O)"))->setEnabled(false);
    file->addAction(QStringLiteral("データベース最適化(&L)"), this, &MainWindow::compactDatabase);
    file->addSeparator();
    // The one-off conversion stays disabled: nothing in the program enables it.
    file->addAction(QStringLiteral("コンバート(&H)"), this, [this] {
            // The form receives the window's own send as a callback, so its records take the same
            // path as other sends, in mode "1". The lists are refreshed afterwards even when the
            // hook is empty.
            if (opt_.services.convertForm)
                opt_.services.convertForm([this](const std::string& keyNo) { return sendRecord(keyNo, "1"); });
            refreshLists();
        })->setEnabled(false);
    file->addAction(QStringLiteral("終了(&X)"), this, [this] {
        // The label windows are modeless windows of their own, and close() addresses only this
        // one, so they are closed first.
        if (opt_.services.closeLabelWindows) opt_.services.closeLabelWindows();
        close();
    });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->addAction(QStringLiteral("送信(&S)"), this, &MainWindow::sendSelected);
    edit->addAction(QStringLiteral("更新(&U)"), this, &MainWindow::updateSelected);
    edit->addAction(QStringLiteral("削除(&D)"), this, &MainWindow::deleteSelected);
    edit->addSeparator();
    // pages_ is reached through this when the item is chosen, not while the menu is built, so the
    // menus do not need it to exist yet.
    edit->addAction(QStringLiteral("詳細表示(&C)"), this, [this] { pages_->openDetailCommand(); });
    edit->addAction(QStringLiteral("時系列表示(&J)"), this, [this] { pages_->openTimeSeriesCommand(); });
    edit->addAction(QStringLiteral("同一日の検査表示(&D)"), this, [this] { pages_->openSameDayCommand(); });

    QMenu* set = menuBar()->addMenu(QStringLiteral("設定(&I)"));
    set->addAction(QStringLiteral("機器設定(&K)"), this, &MainWindow::menuSlotSettings);
    set->addAction(QStringLiteral("全般的な設定(&Z)"), this, &MainWindow::menuGeneralSettings);
    // Master tables and lists: each opens when its hook is there.
    auto openIf = [this](const std::function<void()>& hook) {
        // The inner lambda refers to the hook itself, not to a copy. Pass only members of
        // opt_.services, which live as long as the window; a temporary would dangle by the time of
        // the click. Because the test runs at the click, a hook set after the menus were built
        // still works.
        return [&hook] {
            if (hook) hook();
        };
    };
    set->addAction(QStringLiteral("基準値設定(&U)"), this, openIf(opt_.services.kijyunForm));
    set->addAction(QStringLiteral("検査値変換(&C)"), this, openIf(opt_.services.henkanForm));
    // Unlike the other hooks, this one is tested while the menu is built: it and its item list
    // must be filled in before buildMenus runs, or the submenu does not appear. The item handlers
    // then call it without testing again.
    if (opt_.services.outputSettingsForm) {
        QMenu* out = set->addMenu(QStringLiteral("出力設定(&O)"));
        // The init-capture name = name gives each handler its own copy of the window name, so it
        // does not depend on the list entry later. The text is used only for the label.
        for (const auto& [name, text] : opt_.services.outputSettingsItems)
            out->addAction(QString::fromStdString(text), this,
                           [this, name = name] { opt_.services.outputSettingsForm(name); });
    }
    set->addAction(QStringLiteral("名称設定(&M)"), this, [this] {
        // The && skips the call for an empty hook, and the redisplay follows only when the form
        // reports a changed name.
        if (opt_.services.meisyoForm && opt_.services.meisyoForm()) redisplay();
    });
    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&H)"));
    view->addAction(QStringLiteral("対応機器一覧(&T)"), this, openIf(opt_.services.instrumentList));
    view->addAction(QStringLiteral("患者一覧(&K)"), this, openIf(opt_.services.patientList));
    view->addAction(QStringLiteral("オーダ一覧(&O)"), this, openIf(opt_.services.orderList));

    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->addAction(QStringLiteral("取扱説明書(&R)"), this, [this] {
        bool jdome = false;
        // One slot from 1 to 10 with code "2380" is enough. Once jdome is true, the || no longer
        // calls slotValue for the remaining slots.
        for (int n = 1; n <= 10; ++n) jdome = jdome || slotValue(n, "Mcd") == "2380";
        // The hospital code is tested first and wins: with HospCD "2015" and a slot of code "2380"
        // the result is manual3.pdf, not manual2.pdf.
        const char* name = user("HospCD") == "2015" ? "manual3.pdf" : jdome ? "manual2.pdf" : "manual.pdf";
        openManual(QString::fromUtf8(name));
    });
    help->addAction(QStringLiteral("Web(&S)"), this, [this] {
        bool jdome = false;
        for (int n = 1; n <= 10; ++n) jdome = jdome || slotValue(n, "Mcd") == "2380";
        // The addresses are settings of this installation; the maker's page is the one of the
        // version box unless the site set another. The registry's page has no default address.
        std::string url = settings_.ini().GetValue("User", jdome ? "JDomeWebPage" : "WebPage", "");
        if (url.empty() && !jdome) url = qz::kAboutWebPage;
        if (url.empty()) {
            prompt_->info(QStringLiteral("Webページのアドレスが設定されていません。"));
            return;
        }
        WaitPointer wait;
        // StrictMode makes a malformed address an invalid URL, where Qt's tolerant mode would try
        // to repair it.
        QDesktopServices::openUrl(QUrl(Q(url), QUrl::StrictMode));
    });
    help->addAction(QStringLiteral("バージョン情報(&A)"), this, [this] {
        qz::FormDlgAbout about(settings_, this);
        about.exec();
    });

    // The window is the parent and so deletes the menu. The entries that also stand in the edit
    // menu call the same methods, so a change to one of those commands affects both places.
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("popup"));
    popup_->addAction(QStringLiteral("詳細表示"), this, [this] { pages_->openDetailCommand(); });
    popup_->addAction(QStringLiteral("時系列表示"), this, [this] { pages_->openTimeSeriesCommand(); });
    popup_->addAction(QStringLiteral("同一日の検査表示"), this, [this] { pages_->openSameDayCommand(); });
    popup_->addSeparator();
    popup_->addAction(QStringLiteral("送信"), this, &MainWindow::sendSelected);
    popup_->addAction(QStringLiteral("更新"), this, &MainWindow::updateSelected);
    popup_->addSeparator();
    popup_->addAction(QStringLiteral("バーコード"), this, &MainWindow::printBarcode);
    popup_->addSeparator();
    // Reopens a manually entered result through the manual-entry command.
    popup_->addAction(QStringLiteral("手入力画面"), this, [this] { pages_->openManualEntryCommand(); });
    popup_->addSeparator();
    // Items count from 1 but the vectors from 0: item i passes i to setExaminer, which reads
    // examiners_[i - 1]. All start hidden, since no names have been read yet.
    for (int i = 1; i <= 10; ++i) {
        QAction* a = popup_->addAction(QStringLiteral("検査者"), this, [this, i] { setExaminer(i); });
        a->setVisible(false);
        examinerItems_.push_back(a);
    }
    countMenu_ = popup_->addMenu(QStringLiteral("当日検査回数"));
    // Here the index is the count itself, so these texts are fixed and need no name list.
    for (int i = 1; i <= 9; ++i)
        countItems_.push_back(countMenu_->addAction(QStringLiteral("当日検査  %1回目").arg(i), this,
                                                    [this, i] { setSameDayCount(i); }));
    popup_->addSeparator();
    gluMenu_ = popup_->addMenu(QStringLiteral("血糖(食前/食後)振分"));
    // The texts stay empty until popupMenuSet copies in the category names. The index passed is
    // again one more than the position in gluCategories_.
    for (int i = 1; i <= 10; ++i)
        gluItems_.push_back(gluMenu_->addAction(QString(), this, [this, i] { convertGlucose(i); }));
    gluMenu_->addSeparator();
    // 12 lies outside the indexes 1 to 10 of the items above, so convertGlucose can tell the reset
    // from a category.
    gluMenu_->addAction(QStringLiteral("初期状態に戻す"), this, [this] { convertGlucose(12); });
    // A submenu's entry is hidden through its menuAction(); the visibility of the QMenu itself
    // concerns only the opened menu.
    countMenu_->menuAction()->setVisible(false);
    gluMenu_->menuAction()->setVisible(false);

    auto* f1 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), this);
    // The shortcut works while this window is active, whichever of its child widgets has the
    // focus.
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &MainWindow::functionKeySweep);
}

// ---- manual entry ----------------------------------------------------------------------------

bool MainWindow::manualEntryCommand(const std::string& keyNo)
{
    int slot = 0;
    // The loop ends at the first match: with code "9998" in slots 4 and 7, slot is 4. Without a
    // match it stays 0, which the manual-entry hook accepts as "no slot".
    for (int n = 1; n <= 10 && slot == 0; ++n)
        if (slotValue(n, "Mcd") == "9998") slot = n;
    if (user("Entry") != "1") {
        prompt_->titledInfo(QStringLiteral("手入力を行う場合のみ使用可能です。"), QStringLiteral("確認"));
        return false;
    }
    if (tables_->EntryData.Count() <= 0) {
        prompt_->titledInfo(QStringLiteral("手入力の項目が未設定です。"), QStringLiteral("確認"));
        return false;
    }
    // "No window opened" and "closed without storing" both become false here, so the caller has
    // one question to ask: whether to redisplay.
    return openManualEntry(slot, keyNo).value_or(false);
}

std::optional<bool> MainWindow::openManualEntry(int slot, const std::string& keyNo)
{
    // A build without the manual-entry windows says so instead of doing nothing.
    if (!opt_.services.manualEntry) {
        prompt_->info(QStringLiteral("手入力画面はこのシステムに組み込まれていません。"));
        return std::nullopt;
    }
    return opt_.services.manualEntry(slot, keyNo);
}

// ---- pop-up menu -----------------------------------------------------------------------------

void MainWindow::popupMenuSet()
{
    if (!popup_) return;
    // Each group is set up on its own: a name list that cannot be read leaves only its group empty.
    for (QAction* a : examinerItems_) a->setVisible(false);
    // The items were hidden and the list is emptied before reading, so nothing remains from a
    // longer list: when five names shrink to three, items 4 and 5 stay hidden.
    examiners_.clear();
    if (user("KensaSYA_R") == "1") {
        try {
            for (const auto& e : qz::db::MeisyoList2(db_)) examiners_.push_back({e.key, e.name});
        } catch (const std::exception&) {
        }
        // Nine examiners are offered; the tenth item stays hidden.
        if (examiners_.size() > 9) examiners_.resize(9);
        // The list and the items are filled by the same index, which keeps the text shown and the
        // key stored by setExaminer in step.
        for (size_t i = 0; i < examiners_.size(); ++i) {
            examinerItems_[i]->setText(QStringLiteral("検査者更新：") + Q(examiners_[i].second));
            examinerItems_[i]->setVisible(true);
        }
    }
    countMenu_->menuAction()->setVisible(user("KensaKaisu") == "1");
    gluMenu_->menuAction()->setVisible(user("KensaGlu") == "1");
    gluCategories_.clear();
    if (user("KensaGlu") == "1") {
        try {
            for (const auto& e : qz::db::MeisyoList3(db_)) gluCategories_.push_back({e.key, e.name});
        } catch (const std::exception&) {
        }
        if (gluCategories_.size() > 9) gluCategories_.resize(9);
        // This loop runs over all the items, not just the categories, so surplus ones are hidden
        // without a pass beforehand: with three categories, i = 0 to 2 are shown and 3 to 9
        // hidden.
        for (size_t i = 0; i < gluItems_.size(); ++i) {
            gluItems_[i]->setVisible(i < gluCategories_.size());
            if (i < gluCategories_.size()) gluItems_[i]->setText(Q(gluCategories_[i].second));
        }
    }
}

// Shared first step of the record commands. On false the user has already been told whatever is
// needed, so callers just return; keyNo may be used only after true.
bool MainWindow::popupTarget(std::string& keyNo)
{
    // The summary page, and the search page before a search, have no target: nothing happens.
    qz::lists::ResultListView* list = pages_->activeList();
    if (!list) return false;
    keyNo = list->currentKey();
    if (keyNo.empty()) {
        prompt_->error(QStringLiteral("データが選択されていません。"));
        return false;
    }
    return true;
}

void MainWindow::setExaminer(int index)
{
    std::string key;
    // The target is checked before the index, so a missing selection is reported even when the
    // index is out of range. The range check protects examiners_[index - 1].
    if (!popupTarget(key) || index < 1 || index > static_cast<int>(examiners_.size())) return;
    try {
        qz::db::Komoku06Set(db_, key, examiners_[index - 1].first);
    } catch (const std::exception& e) {
        updateFailed(e);
        return;
    }
    panel1_->setText(QStringLiteral("検査者を更新しました。"));
}

void MainWindow::setSameDayCount(int index)
{
    std::string key;
    if (!popupTarget(key)) return;
    try {
        // The first test of the day is stored as an empty string and later ones as their number: 1
        // gives "", 3 gives "3".
        qz::db::Komoku08Set(db_, key, index == 1 ? std::string() : std::to_string(index));
    } catch (const std::exception& e) {
        updateFailed(e);
        return;
    }
    panel1_->setText(QStringLiteral("当日検査回数を更新しました。"));
}

void MainWindow::convertGlucose(int index)
{
    std::string key;
    if (!popupTarget(key)) return;
    // A database step that fails is skipped and the conversion goes on with the next item; the
    // completion text follows as for a conversion that went through.
    if (index == 12) {
        // The reset must be handled before the range check below: at most nine categories are
        // held, so 12 would be turned away there.
        try {
            qz::db::KensaNameRestore(db_, key, "");
        } catch (const std::exception&) {
        }
        panel1_->setText(QStringLiteral("初期状態に戻しました。"));
        return;
    }
    if (index < 1 || index > static_cast<int>(gluCategories_.size())) return;
    int converted = 0;
    for (const std::string& code : gluCodes_) {
        std::string renban;
        try {
            // renban is new for each code, so a look-up that fails leaves it empty and the code is
            // passed over like one the record does not contain.
            renban = qz::db::KensaRenbanGet(db_, key, code);
        } catch (const std::exception&) {
        }
        if (renban.empty()) continue;
        try {
            qz::db::KensaNameSet(db_, key, renban, gluCategories_[index - 1].first, gluCategories_[index - 1].second);
        } catch (const std::exception&) {
        }
        ++converted;
    }
    // The error appears only when none of the codes was found in the record. With two codes and
    // one present, converted is 1 and the completion text is shown.
    if (converted == 0) prompt_->error(QStringLiteral("対象データが存在していません。"));
    else panel1_->setText(QStringLiteral("血糖変換を行いました。"));
}

} // namespace qz::mainwindow
