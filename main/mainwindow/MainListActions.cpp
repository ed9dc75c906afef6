// The list pages' buttons on the selected records: send, individual send, update, delete,
// print, the linked product's record, the health-check entry and the database compaction.
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/OffGuiThread.h"
#include "main/mainwindow/MainWindowParts.h"

#include "main/database/Hospital.h"
#include "base/database/KensaBody.h"
#include "main/database/KensaEdit.h"
#include "base/database/KensaHead.h"
#include "base/database/Kanjya.h"
#include "base/database/PatientId.h"
#include "base/database/Schema.h"
#include "main/detail/RecordActions.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "main/mainwindow/lists/SummaryGrid.h"
#include "main/send/DataSend.h"
#include "main/send/core/SendEnvironment.h"
#include "main/send/detail/DataSendMeisai.h"
#include "main/send/dyna/DynaWriters.h"
#include "main/send/link/LocalPages.h"
#include "main/send/link/SoundPlayer.h"
#include "main/send/values/SendTables.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace qz::mainwindow {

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
    return pages_->grid()->selectedRowPatient();
}

// ---- list-page actions -----------------------------------------------------------------------

qz::send::SendEnvironment MainWindow::sendEnvironment(const qz::send::SendTables& tables)
{
    qz::send::SendEnvironment env{db_, *sendSettings_, tables, *sendCounters_,
                                  [this](std::string_view code, std::string_view m) {
                                      if (log_) log_->LogWrite(code, m);
                                  },
                                  {}};
    // A record already sent is sent again only when the operator says so (setting ReSend).
    env.prompt = resendPrompt_.get();
    env.computerName = computerName_;
    if (opt_.services.linkedFolders) opt_.services.linkedFolders(env.linked);
    // The page requests and the pauses before them wait off the GUI thread: the window keeps
    // painting during a send.
    env.pages = offGuiPages_.get();
    env.sleep = PauseOffGuiThread;
    env.playSound = [sound = sound_.get()](const std::string& file) { sound->Play(file); };
    env.showError = [this](const std::string& message, const std::string& title) {
        prompt_->titledError(QString::fromStdString(message), QString::fromStdString(title));
    };
    return env;
}

int MainWindow::guardedSend(const std::function<int(qz::send::SendEnvironment&)>& send)
{
    // Sends never overlap; a send asked for meanwhile is not made and not reported as made.
    if (sending_) return -1;
    sending_ = true;
    // The window serves its events while a send waits for a page; the main timer (import and
    // automatic sends) does not tick in the middle of it.
    const bool ticking = timer_->isActive();
    timer_->stop();
    // A table editor saving meanwhile does not change what this send reads.
    const std::shared_ptr<const qz::send::SendTables> tables = sendTables_;
    qz::send::SendEnvironment env = sendEnvironment(*tables);
    int code = 0;
    try {
        code = send(env);
    } catch (const std::exception&) {
        code = 2;
    }
    sending_ = false;
    if (ticking && !shutDown_) timer_->start();
    return code;
}

int MainWindow::sendRecord(const std::string& keyNo, const char* mode)
{
    return guardedSend([&](qz::send::SendEnvironment& env) { return qz::send::DataSend(env, keyNo, mode); });
}

int MainWindow::sendItems(const std::string& keyNo, const std::vector<std::string>& itemCodes)
{
    return guardedSend(
        [&](qz::send::SendEnvironment& env) { return qz::send::DataSendMeisai(env, keyNo, itemCodes); });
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
            } catch (const std::exception& e) {
                logUnsavedStatus(*it, e);
            }
        }
    }
    // The health-check documents of one press share one submission folder; the next press, also
    // after a cancelled one, starts a new one.
    sendCounters_->EndSendRun();
    if (ok) {
        refreshLists();
        panel1_->setText(QStringLiteral("送信終了"));
    }
}

void MainWindow::logUnsavedStatus(const std::string& keyNo, const std::exception& e)
{
    // The send went out but the record does not say so: the log does.
    log("送信結果を保存できません :" + keyNo + ":" + e.what() + ":" + Now());
}

void MainWindow::updateFailed(const std::exception& e)
{
    prompt_->error(QStringLiteral("データベースの更新に失敗しました。\n") + QString::fromUtf8(e.what()));
}

void MainWindow::sendIndividually()
{
    std::vector<std::string> keys = activePage() < 4 ? selectedKeys(activePage()) : std::vector<std::string>{};
    if (keys.empty()) {
        prompt_->error(QStringLiteral("選択またはチェックされていません。"));
        return;
    }
    if (!prompt_->okCancel(QStringLiteral("%1件のデータを出力します。").arg(keys.size()))) return;
    const std::shared_ptr<const qz::send::SendTables> tables = sendTables_;
    qz::send::SendEnvironment env = sendEnvironment(*tables);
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
        } catch (const std::exception& e) {
            logUnsavedStatus(*it, e);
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
    // All the selected records take the patient, or none does: a refused write is said, never
    // "done", and the panel keeps what was typed for another try.
    try {
        qz::sql::Transaction tx(db_);
        int written = 0;
        for (const std::string& key : keys) {
            qz::db::HeadPatientEdit e;
            e.kanjyaId = id;
            e.name = qz::Trim(S(txtName_->text()));
            e.kana = S(txtNameKana_->text());
            e.sex = sex;
            if (qz::detail::PatientCorrect(db_, key, e)) ++written;
        }
        if (written > 0 && chkToroku_->isChecked())
            qz::db::KanjyaSave(db_, id, qz::Trim(S(txtName_->text())), S(txtNameKana_->text()), sex, "", "");
        tx.commit();
    } catch (const std::exception& e) {
        updateFailed(e);
        return;
    }
    // The panel is emptied for the next patient; the animal kind stays shown.
    const QString animal = lblAnimal_->text();
    clearPatientPanel();
    lblAnimal_->setText(animal);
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
    // All the selected records are deleted, or none is: a refused delete is said, never "done".
    try {
        qz::sql::Transaction tx(db_);
        for (const std::string& key : keys) qz::db::KensaDelete(db_, key);
        tx.commit();
    } catch (const std::exception& e) {
        updateFailed(e);
        return;
    }
    refreshLists();
    panel1_->setText(QStringLiteral("削除終了"));
}

void MainWindow::printSelected()
{
    const int page = activePage();
    std::vector<std::string> keys = selectedKeys(page);
    if (keys.empty()) {
        prompt_->error(QStringLiteral("選択またはチェックされていません。"));
        return;
    }
    if (!prompt_->okCancel(QStringLiteral("%1件のデータを印刷します。").arg(keys.size()))) return;
    std::string printer;
    if (!prompt_->choosePrinter(printer)) {
        panel1_->setText(QStringLiteral("印刷キャンセル"));
        return;
    }
    const std::string mode = user("PrintMode");
    if (mode == "3" || mode == "4") {
        // The report's period by page: today, yesterday (to today for the test report), the
        // last seven days, or the search page's two dates (also for the summary page).
        const QDate today = QDate::currentDate();
        QDate from = today, to = today;
        if (page == 1) {
            from = today.addDays(-1);
            if (mode == "3") to = from;
        } else if (page == 2) {
            from = today.addDays(-7);
        } else if (page >= 3) {
            from = pages_->searchFrom()->date();
            to = pages_->searchTo()->date();
        }
        std::string f = S(from.toString(QStringLiteral("yyyyMMdd")));
        std::string t = S(to.toString(QStringLiteral("yyyyMMdd")));
        // A search date without a value (the picker emptied) bounds nothing: records dated
        // "00000000" are within the period too.
        if (page >= 3 && from == pages_->searchFrom()->minimumDate()) f = "00000000";
        if (page >= 3 && to == pages_->searchTo()->minimumDate()) t = "99999999";
        std::vector<std::pair<std::string, std::string>> rows;
        for (const std::string& key : keys) {
            qz::db::HeadBrief head;
            try {
                head = qz::db::KensaHeadGet(db_, key);
            } catch (const std::exception&) {
            }
            rows.emplace_back(head.kanjyaId, head.kensaYmd);
        }
        // The report prints in the background; its end or its failure is shown when it comes.
        auto done = [this](const MainServices::ReportFailure& failure) {
            if (failure.message.empty()) {
                panel1_->setText(QStringLiteral("印刷終了"));
                return;
            }
            if (failure.information)
                prompt_->titledInfo(QString::fromStdString(failure.message), QString::fromStdString(failure.title));
            else
                prompt_->titledError(QString::fromStdString(failure.message), QString::fromStdString(failure.title));
        };
        if (mode == "3") {
            if (!opt_.services.periodReport) return;  // the reports are another subsystem's
            std::vector<std::string> ids;
            for (const auto& r : rows) ids.push_back(r.first);
            opt_.services.periodReport(f, t, ids, printer, done);
        } else {
            if (!opt_.services.trendReport) return;
            opt_.services.trendReport(f, t, rows, printer, done);
        }
        return;
    }
    if (!opt_.services.printSheet) return;  // printing is another subsystem's
    // A sheet that could not go to its printer keeps its message in the status bar.
    std::string failed;
    for (const std::string& key : keys) {
        std::string status = opt_.services.printSheet(key, printer);
        if (!status.empty()) failed = status;
    }
    panel1_->setText(failed.empty() ? QStringLiteral("印刷終了") : QString::fromStdString(failed));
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
    bool unknownPatient = false;
    if (user("IDEntry") != "1") {
        // A patient typed in for the first time is registered when the panel asks for it; the
        // panel then waits for the next patient's name.
        try {
            qz::db::Patient known;
            unknownPatient = qz::db::KanjyaGet(db_, typed, known) == 1;
            if (unknownPatient && chkToroku_->isChecked()) {
                const std::string sex = sexMale_->isChecked() ? "1" : sexFemale_->isChecked() ? "2" : "";
                qz::db::KanjyaSave(db_, qz::Trim(typed), qz::Trim(S(txtName_->text())), S(txtNameKana_->text()),
                                   sex, "", "");
            }
        } catch (const std::exception& e) {
            log(std::string("患者登録失敗 :") + e.what() + ":" + Now());
        }
    }
    if (unknownPatient) {
        clearPatientNames();
        txtName_->setFocus();
    } else {
        lookUpPatient(Q(typed));
    }
    std::string key;
    bool created = false;
    try {
        // The header stores a patient ID that reads as a number in its number form, so today's
        // record of "00123" is looked up as "123"; the question still shows what was typed.
        key = qz::db::KeyNoGetToday(db_, kenshinCd_, qz::db::PatientIdNumberForm(typed));
        if (!key.empty()) {
            bool show = prompt_->okCancel(QStringLiteral("ID=%1 は本日既に存在しています。そのデータを表示しますか").arg(Q(typed)));
            clearPatientPanel();
            if (!show) {
                txtKId_->setFocus();
                return;
            }
        } else {
            key = qz::db::KeyNoNew(db_);
            qz::db::JyusinData line;
            line.set(0, 0, Today());
            line.set(0, 1, "000000");
            line.set(0, 3, typed);
            line.set(0, 4, kenshinCd_);
            line.set(0, 5, kenshinName_);
            line.set(0, 6, "000000");
            qz::sql::Transaction tx(db_);
            qz::db::KensaHeadSave(db_, key, line, "", qz::db::HeadSaveContext{});
            tx.commit();
            created = true;
        }
    } catch (const std::exception& e) {
        updateFailed(e);  // no record to open: said, rather than nothing happening
        return;
    }
    // A record made here is new to the lists even when the window changes nothing.
    const bool changed = opt_.services.healthCheckForm(kenshinCd_, key);
    if (changed || created) redisplay();
}

void MainWindow::compactDatabase()
{
    // The compaction holds the window for a while: the hourglass and the status text are painted
    // before it starts, since no event is handled until it ends.
    WaitPointer busy;
    timer_->stop();
    panel1_->setText(QStringLiteral("最適化中"));
    panel1_->repaint();
    try {
        qz::db::CompactDatabase(db_);
    } catch (const std::exception& e) {
        log(std::string("データベース最適化失敗 :") + e.what() + ":" + Now());
    }
    panel1_->clear();
    if (started_ && !shutDown_) timer_->start();
}

} // namespace qz::mainwindow
