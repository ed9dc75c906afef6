// The main timer's tick (every 3 seconds) and the re-display on demand: stray capture programs, order folders, the result
// import, the linked product's poll, patient files and the list refresh. A subsystem that polls
// adds its step here.
#include "main/mainwindow/MainWindow.h"
#include "base/foundation/Files.h"
#include "main/mainwindow/MainWindowParts.h"

#include "base/foundation/Settings.h"
#include "main/mainwindow/CaptureManager.h"
#include "main/mainwindow/EndRequest.h"
#include "main/mainwindow/ResultImport.h"
#include "main/mainwindow/SettingsLoader.h"

#include <chrono>
#include <QAction>
#include <QLabel>
#include <QTimer>

#include <fnmatch.h>
#include <optional>
#include <set>
#include <functional>
#include <tuple>
#include <utility>

namespace fs = std::filesystem;

namespace qz::mainwindow {

namespace {

// Runs one step of the tick; a step that fails is skipped (with a log line) and the tick goes on,
// so that one reader's fault never stops the imports of the ticks after it.
template <typename Step>
void TickStep(const std::function<void(const std::string&)>& log, const char* name, Step&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        log(std::string("定期処理失敗 (") + name + ") :" + e.what());
    }
}

} // namespace

std::int64_t MainWindow::seconds() const
{
    if (opt_.seconds) return opt_.seconds();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MainWindow::tick()
{
    if (inTick_ || shutDown_ || !started_ || EndRequested()) return;
    inTick_ = true;
    const bool wasActive = timer_->isActive();
    timer_->stop();
    const std::function<void(const std::string&)> failed = [this](const std::string& m) { log(m + ":" + Now()); };
    TickStep(failed, "process", [&] { killStrays("管理外のプロセスがあるため終了 :", ": INDEX : "); });
    // A capture program's abnormal end stays said until something later is said in the bar (a
    // store, a search, an import) or its slot starts again: the bar shows the latest state.
    if (panel1_->text() != endNotice_) endNotice_.clear();
    panel1_->setText(endNotice_);

    // A reader that finds order files shows the hourglass; the default pointer comes back once
    // the tick has also imported the results and read the patient files.
    std::optional<WaitPointer> orderWait;
    const char* pt[] = {"OrderPT", "OrderPT2"};
    const char* path[] = {"OrderPath", "OrderPath2"};
    if (opt_.services.orderRead) {
        static const std::pair<const char*, const char*> kinds[] = {
            {"1", "*.txt"}, {"2", "*.txt"}, {"3", "*uke.txt"}, {"5", "*.csv"}, {"6", "IRAI*.dat"},
            {"7", "*.ctl"}, {"8", "*.labo"}, {"9", "*.txt"}, {"10", "dynaOrder*.txt"}, {"11", "*.txt"}};
        // A folder counts when it holds (not in a subfolder) a file of the kind's pattern.
        auto holds = [](const std::string& folder, const char* pattern) {
            std::error_code ec;
            for (const fs::directory_entry& e : qz::WalkFolder(folder, ec))
                if (qz::WalkEntryOf(e) == qz::WalkEntry::File &&
                    ::fnmatch(pattern, e.path().filename().c_str(), FNM_CASEFOLD) == 0)
                    return true;
            return false;
        };
        for (int link = 0; link < 2; ++link)
            for (auto [kind, pattern] : kinds) {
                std::set<std::string> passedOn;  // folders of this kind read this tick that kept files
                for (int n = 1; n <= 10; ++n) {
                    const std::string folder = slotValue(n, path[link]);
                    if (slotValue(n, pt[link]) != kind || folder.empty() || !holds(folder, pattern)) continue;
                    const bool oneSlot = std::string_view(kind) != "1";
                    if (oneSlot && passedOn.count(folder)) continue;
                    TickStep(failed, "order", [&, kind = kind] {
                        auto read = opt_.services.orderRead(kind, n, folder, link == 0 ? "1" : "2");
                        if (!read.statusText.empty()) panel1_->setText(Q(read.statusText));
                        if (read.stored) dataUpdateFlg_ = "2";
                        if (read.listed && !orderWait) orderWait.emplace();
                    });
                    if (!oneSlot) continue;
                    // One slot of a kind per tick, its folder read until empty. A file its reader
                    // leaves there (unreadable, still being written, waiting for the database)
                    // must not hold back the kind's other folders: the turn passes on.
                    if (!holds(folder, pattern)) break;
                    passedOn.insert(folder);
                }
            }
    }

    if (dataUpdateFlg_ != "2") dataUpdateFlg_ = "0";
    TickStep(failed, "import", [&] { importResults(); });
    // Asked to end: the rest waits for the next start; the event loop ends the program.
    if (EndRequested()) {
        inTick_ = false;
        return;
    }

    if (settings_.Get("QZ_Base", "Output") != "1") {
        menuNameCsv_->setEnabled(false);
    } else {
        menuNameCsv_->setEnabled(true);
        if (++linkedTicks_ >= 40) {
            if (opt_.services.linkedProductPoll) TickStep(failed, "QZ_Base", opt_.services.linkedProductPoll);
            linkedTicks_ = 0;
        }
    }
    if (opt_.services.patientRead) {
        for (auto [kindKey, fileKey, source] : {std::tuple{"Patient", "FilePatient", "1"},
                                                std::tuple{"Patient2", "FilePatient2", "2"}}) {
            auto kind = NumberOf(user(kindKey));
            if (kind && *kind >= 2 && *kind <= 15 && user(kindKey) == std::to_string(*kind))
                TickStep(failed, "patient", [&, kindKey = kindKey, fileKey = fileKey, source = source] { opt_.services.patientRead(user(kindKey), source, !user(fileKey).empty()); });
        }
    }
    orderWait.reset();
    if (dataUpdateFlg_ != "0") {
        TickStep(failed, "list", [&] { refreshLists(); });
        panel1_->setText(dataUpdateFlg_ == "1" ? QStringLiteral("データを更新しました。")
                                               : QStringLiteral("オーダデータを更新しました。"));
        if (!printFailure_.isEmpty()) panel1_->setText(std::exchange(printFailure_, QString()));
        dataUpdateFlg_ = "0";
        log("データ更新 -- :" + Now());
    }
    if (user("ReView") == "1" && ++reviewTicks_ >= 10) {
        TickStep(failed, "list", [&] { refreshLists(); });
        reviewTicks_ = 0;
        panel1_->setText(QStringLiteral("データ再表示。"));
        log("データ再表示 -- :" + Now());
    }
    inTick_ = false;
    if (wasActive || sender() == timer_) timer_->start();
}

void MainWindow::importResults(bool atOnce)
{
    ImportConfig config = ImportConfig::FromSettings(settings_);
    config.atOnce = atOnce;
    config.ready = ImportConfig::HandOverRules();
    config.now = seconds();
    // The hourglass the import set goes with it, also when the import throws.
    struct TakeBack {
        std::optional<qz::WaitPointer>& wait;
        ~TakeBack() { wait.reset(); }
    } takeBack{importWait_};
    const QString before = panel1_->text();
    ImportSummary imported = importer_ ? importer_->Run(config) : ImportSummary{};
    if (imported.updated()) {
        dataUpdateFlg_ = "1";
        panel1_->setText(QStringLiteral("データ更新中。"));
    } else if (imported.found) {
        // Nothing could be stored (the database locked, the disk full; the import logged why):
        // "updating" was shown while it tried, and no update may be reported now.
        panel1_->setText(before);
    }
}

// ---- re-display ------------------------------------------------------------------------------

void MainWindow::redisplay()
{
    // The timer keeps running; programs this window did not start, order folders and patient
    // files are the tick's.
    if (!started_ || shutDown_) return;
    for (int n = 1; n <= 10; ++n)
        if (connected_[n] && !capture_->running(n)) setSlotIdle(n, 0);
    applyIdMode();
    // A tick that waits inside its import (a writer's wait) is not entered again. The operator's
    // command takes every file waiting now: the capture programs hand their files over by
    // renaming them in whole, so none needs the tick's second look.
    if (!inTick_) {
        WaitPointer wait;
        importResults(true);
    }
    refreshLists();
    popupMenuSet();
    if (dataUpdateFlg_ == "1") panel1_->setText(QStringLiteral("データを更新しました。"));
    if (!printFailure_.isEmpty()) panel1_->setText(std::exchange(printFailure_, QString()));
    dataUpdateFlg_ = "0";
}

} // namespace qz::mainwindow
