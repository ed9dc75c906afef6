// The ten instrument-slot buttons: their captions, the capture program each starts and stops,
// the automatic connection at start and the end of a program seen by the window.
#include "main/mainwindow/MainWindow.h"
#include "base/foundation/Files.h"
#include "base/orders/OrderReaders.h"
#include "main/mainwindow/MainWindowParts.h"

#include "main/controls/schemebutton/TobrenXPButton.h"
#include "base/database/KensaHead.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"
#include "main/mainwindow/CaptureCommand.h"
#include "main/mainwindow/CaptureManager.h"
#include "main/mainwindow/SettingsLoader.h"
#include "main/mainwindow/StrayPrograms.h"
#include "main/foundation/SystemQueries.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>

#include <csignal>

namespace fs = std::filesystem;

namespace qz::mainwindow {

bool MainWindow::slotConnected(int slot) const { return slot >= 1 && slot <= 10 && connected_[slot]; }

QString MainWindow::slotCaption(int slot) const
{
    return slotButtons_[slot]->Caption();
}

void MainWindow::setSlotCaption(int slot, QString caption)
{
    slotButtons_[slot]->SetCaption(caption);
}

void MainWindow::setSlotIdle(int slot, int colorScheme)
{
    connected_[slot] = false;
    slotButtons_[slot]->setToolTip(QString());
    setSlotCaption(slot, Q(slotValue(slot, "Name")) + QStringLiteral("\r\n") + QString::fromUtf8(kIdle));
    slotButtons_[slot]->SetColorScheme(colorScheme);
}

void MainWindow::setRackWindow(int slot, bool show)
{
    // One rack-position window for all slots; closing it is only needed while it is shown.
    if (!show && !rackShown_) return;
    rackShown_ = show;
    rackButtons_[slot]->SetColorScheme(show ? 1 : 3);
    if (opt_.services.rackWindow) opt_.services.rackWindow(show);
}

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
    if (endNoticeSlot_ == slot) {
        endNoticeSlot_ = 0;
        endNotice_.clear();
    }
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
        slotButtons_[n]->SetColorScheme(1);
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
                patientId = qz::orders::OrderKanjyaGet(db_, Today(), entryKey, code).kanjyaId;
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
    if (code == "1410" && mode == "2") {
        // The veterinary analyser takes its work request, for the ID typed in the box (also with
        // reception numbers), before the capture program starts.
        std::string failed = qz::orders::OrderXmlWorkRequest(db_, qz::Trim(S(txtKId_->text())), slotValue(n, "Path2"),
                                                             std::chrono::system_clock::now());
        if (!failed.empty()) {
            prompt_->error(Q(failed));
            return;
        }
    }
    if ((code == "1040" || code == "1045" || code == "2650") && mode == "2" && slotValue(n, "FileDelete") == "0") {
        // Old XML files of the link folder, not following links.
        std::error_code ec;
        for (const fs::directory_entry& e : qz::WalkFolder(slotValue(n, "InData"), ec))
            if (qz::WalkEntryOf(e) == qz::WalkEntry::File && qz::AsciiLower(e.path().extension().string()) == ".xml")
                fs::remove(e.path(), ec);
    }
    setSlotCaption(n, name + QStringLiteral("\r\n接続開始中..."));
    slotButtons_[n]->SetColorScheme(1);
    if (code == "9998") {
        setSlotCaption(n, name + QStringLiteral("\r\n        (入力中)"));
        const std::optional<bool> changed = openManualEntry(n, {});
        if (changed.value_or(false)) redisplay();
        setSlotIdle(n);
        // No window opened: the patient panel keeps what was typed, as after a refused start.
        if (!changed) return;
    } else {
        if (!startCapture(n, patientId, entryKey, true)) return;
        if (mode == "2") setSlotCaption(n, name + QStringLiteral("\r\n(通信中) ID=") + Q(patientId));
        else if (mode == "3") setSlotCaption(n, name + QStringLiteral("(通信中)\r\n Key = ") + Q(entryKey));
        else setSlotCaption(n, name + QStringLiteral("\r\n") + QString::fromUtf8(kConnected));
    }
    // A slot in rack mode opens the rack-position window after its start (manual entry too).
    if (mode == "4") setRackWindow(n, true);
    if (user("IDCLR") == "1") clearPatientPanel();
}

void MainWindow::onCaptureEnded(int slot, qint64 pid, bool abnormal, const QString& reason)
{
    if (!connected_[slot]) return;
    setSlotIdle(slot);
    log("通信が終了しているため終了 :" + std::to_string(pid) + ": INDEX : " + std::to_string(slot) + ":" + Now());
    if (abnormal) {
        // An abnormal end stays on the slot's button (with its reason) until the slot starts again.
        setSlotCaption(slot, Q(slotValue(slot, "Name")) + QStringLiteral("\r\n") + QString::fromUtf8(kAbnormalEnd));
        slotButtons_[slot]->setToolTip(reason);
        // The capture window that would show the reason is usually hidden: the person at this
        // window is the one who has to act on it.
        // It stays in the status bar (the tick puts it back) until the slot starts again.
        if (!reason.isEmpty()) {
            // The reason is the capture log's line; its tail (code, patient, key, time) and the
            // port routine's tag ("(Let COMn)", "(Get Setting)") mean nothing to the person who
            // has to fix the port or setting, so the window shows the reason alone, and says so
            // once in a box. The tool tip and the log keep the line whole.
            static const QRegularExpression logTail(QStringLiteral(":\\d{4}-[^:]*:[0-9 :/-]*$"));
            static const QRegularExpression portTag(QStringLiteral("\\((?:Let|Get|Set) [A-Za-z]+\\)"));
            const QString why = QString(reason).remove(logTail).remove(portTag).trimmed();
            const QString name = Q(slotValue(slot, "Name"));
            endNoticeSlot_ = slot;
            endNotice_ = QStringLiteral("【%1】%2").arg(name, why);
            panel1_->setText(endNotice_);
            prompt_->error(QStringLiteral("【%1】の取込プログラムが異常終了しました。\n%2").arg(name, why));
        }
        log("取込プログラム異常終了 :" + std::to_string(pid) + ": INDEX : " + std::to_string(slot) + ":" + Now() +
            " 【 " + S(reason) + " 】");
    }
    if (slotValue(slot, "IDEntry") == "4") setRackWindow(slot, false);
}

void MainWindow::killStrays(const char* logText, const char* indexText)
{
    // The log gives each stray's place in the list of all capture programs, held ones included.
    for (const StrayProgram& s : StrayEntries(qz::OstrelPidList(dataFolder_), capture_->heldPids())) {
        ::kill(s.pid, SIGTERM);
        log(std::string(logText) + std::to_string(s.pid) + indexText + std::to_string(s.index) + ":" + Now());
    }
}

} // namespace qz::mainwindow
