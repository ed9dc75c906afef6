/*
 * Opens, tracks and closes the entry, rack, label and start-up windows on behalf of the main
 * window. InstallEntryServices fills the service slots with lambdas that share one EntryState,
 * which lives as long as one of them does. The state remembers the modeless windows through
 * QPointers, which turn null when a window is deleted, and so decides between making a window and
 * bringing up the open one. The main window is looked up at each call, so installing may come
 * before it exists, but the services that use it may not run until then.
 */
#include "main/app/EntryServices.h"

#include "base/database/Kanjya.h"
#include "base/database/KensaHead.h"
#include "main/entry/FormEntry.h"
#include "main/entry/FormNaviDisp.h"
#include "main/entry/FormPosition.h"
#include "main/entry/LabelWindows.h"
#include "base/foundation/Settings.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Text.h"
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/ResultWindows.h"
#include "main/settings/SlotRules.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace qz::app {
namespace {

using qz::entry::EntryKind;
using qz::entry::FormEntry;

struct EntryState {
    // Points at the caller's pointer variable, not at the window, so that variable must outlive
    // the services. w() does not test for null.
    qz::mainwindow::MainWindow* const* window = nullptr;
    // These become null by themselves because the windows are deleted on closing; manualEntry
    // takes null as a free place.
    QPointer<FormEntry> first, second;   // the modeless windows while open
    QPointer<qz::entry::FormPosition> rack;
    QPointer<qz::entry::FormBarcode> barcode;
    QPointer<qz::entry::FormLabel> label;
    bool splashShown = false;

    qz::mainwindow::MainWindow& w() { return **window; }
    std::string user(const char* key) { return w().settings().Get("User", key); }

    // An unknown patient and a failed database read both give an empty name, so the rack window
    // never sees the exception.
    std::string patientName(const std::string& id)
    {
        qz::db::Patient p;
        try {
            if (qz::db::KanjyaGet(w().database(), id, p) == 0) return p.name;
        } catch (const std::exception&) {
        }
        return {};
    }

    // Builds the window without showing it. The main window is its parent, but the caller settles
    // its end: a unique_ptr for the modal one, deletion on closing for the modeless ones.
    FormEntry* makeEntry(EntryKind kind, int slot, bool modeless)
    {
        qz::entry::EntryModel::Context ctx;
        ctx.db = &w().database();
        qz::mainwindow::MainWindow* win = &w();
        ctx.send = [win](const std::string& keyNo) { return win->sendResult(keyNo, "1"); };
        qz::entry::EntryWindowOptions opt;
        const std::string entry2 = user("Entry2");
        // The numbered captions need exactly "1", while manualEntry tests Entry2 as a number: with
        // "2" two windows may be open, both under the plain caption.
        opt.caption = entry2 == "1" ? (kind == EntryKind::First ? "手入力(1)" : "手入力(2)") : "手入力";
        opt.qzBaseNew = user("QZBaseNew") == "1";
        opt.place = qz::detail::ReadWindowPlace(w().settings());
        // Each window keeps the slot it was opened for, so its automatic send follows that slot.
        opt.autoSend = [win, slot] {
            // Read from the settings when the window asks, so a changed OutSend counts for windows
            // already open. A slot outside 1 to 10 never sends by itself.
            return slot >= 1 && slot <= 10 && win->settings().Get("MC" + std::to_string(slot), "OutSend") == "0";
        };
        // A modeless window has to announce its changes because manualEntry has returned long
        // before; the modal one reports through dataEdited instead.
        if (modeless) opt.changed = [win] { win->refreshLists(); };
        opt.page = &qz::mainwindow::OpenLocalPage;
        opt.msgTitle = qz::settings::ProgramTitle(w().settings());
        auto* form = new FormEntry(std::move(ctx), w().tables().EntryData, kind, std::move(opt), nullptr, &w());
        return form;
    }

    // Answers whether data was edited in the modal window, false once a modeless window is open,
    // and nullopt when both places are taken. If the first window was closed while the second
    // stayed open, the next call fills the first place again.
    std::optional<bool> manualEntry(int slot, const std::string& keyNo)
    {
        // One modal window when Entry2 is 0 as a number (a value that is no number counts the
        // same); any other number lets both windows be open at once.
        if (qz::Val(user("Entry2")) == 0) {
            std::unique_ptr<FormEntry> form(makeEntry(EntryKind::First, slot, false));
            if (!keyNo.empty()) form->showStored(keyNo);
            form->exec();
            // Must be read before the unique_ptr deletes the form at the end of this block.
            return form->dataEdited();
        }
        FormEntry* form = nullptr;
        if (!first) {
            form = first = makeEntry(EntryKind::First, slot, true);
            if (!keyNo.empty()) form->showStored(keyNo);
        } else if (!second) {
            form = second = makeEntry(EntryKind::Second, slot, true);
        } else {
            QMessageBox::critical(&w(), QString::fromStdString(qz::settings::ProgramTitle(w().settings())),
                                  QStringLiteral("どちらかの画面を閉じて下さい。"));
            return std::nullopt;
        }
        // Without this a closed window would merely be hidden, its QPointer would stay set, and
        // after two openings every further one would be refused.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        return false;
    }

    void rackWindow(bool show)
    {
        if (!show) {
            if (rack) rack->close();
            return;
        }
        if (!rack) {
            // The lookup keeps `this`, so the state must live as long as the rack window may ask
            // for names.
            rack = new qz::entry::FormPosition(w().rackTable(), [this](const std::string& id) { return patientName(id); },
                                               &w(), windowPlace());
            rack->setAttribute(Qt::WA_DeleteOnClose);
        }
        // Runs for a window that is already open too, so each showing starts with an empty rack.
        rack->emptyAll();
        rack->show();
        rack->raise();
        rack->activateWindow();
    }

    // Printer, place and title are taken once, when a label window is made; the patient lookup
    // goes to the database at each call and treats an exception as not found.
    qz::entry::LabelWindowContext labelContext()
    {
        qz::entry::LabelWindowContext ctx;
        qz::mainwindow::MainWindow* win = &w();
        ctx.patient = [win](const std::string& id, qz::db::Patient& out) {
            try {
                return qz::db::KanjyaGet(win->database(), id, out) == 0;
            } catch (const std::exception&) {
                return false;
            }
        };
        ctx.currentPrinter = w().currentPrinter();
        ctx.place = qz::detail::ReadWindowPlace(w().settings());
        ctx.msgTitle = qz::settings::ProgramTitle(w().settings());
        return ctx;
    }

    // A label window opened again comes to the front with its choices.
    template <typename Form>
    void front(QPointer<Form>& form, const std::function<Form*()>& make)
    {
        // `make` runs only when no window is there, so an open window does not take up settings
        // changed since it was made.
        if (!form) {
            form = make();
            form->setAttribute(Qt::WA_DeleteOnClose);
        }
        form->show();
        form->raise();
        form->activateWindow();
    }

    qz::detail::WindowPlace windowPlace() { return qz::detail::ReadWindowPlace(w().settings()); }

    void splash()
    {
        if (splashShown) return;
        qz::entry::FormNaviDisp form(&w(), windowPlace());
        form.exec();
        // The start-up goes on one second after the window closed.
        QEventLoop pause;
        // A local event loop lets the main window go on handling events during the pause, which a
        // sleep would block.
        QTimer::singleShot(1000, &pause, &QEventLoop::quit);
        pause.exec();
        splashShown = true;
    }
};

} // namespace

void InstallEntryServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window)
{
    auto state = std::make_shared<EntryState>();
    state->window = &window;
    services.manualEntry = [state](int slot, const std::string& keyNo) { return state->manualEntry(slot, keyNo); };
    services.rackWindow = [state](bool show) { state->rackWindow(show); };
    // The pointer is tested first, as it is null before the first opening and after closing.
    services.rackWindowOpen = [state] { return state->rack && state->rack->isVisible(); };
    services.splash = [state] { state->splash(); };
    services.closeEntryWindows = [state] {
        for (QPointer<FormEntry>* form : {&state->first, &state->second})
            if (*form) (*form)->close();
    };
    services.closeLabelWindows = [state] {
        if (state->rack) state->rack->close();
        if (state->barcode) state->barcode->close();
        if (state->label) state->label->close();
    };
    services.barcodeWindow = [state] {
        // Capturing by reference is enough because front calls the maker before it returns and
        // does not keep it.
        state->front<qz::entry::FormBarcode>(state->barcode, [&] {
            return new qz::entry::FormBarcode(qz::BarcodeSettingsFrom(state->w().settings()), state->labelContext(),
                                              nullptr, &state->w());
        });
    };
    services.labelWindow = [state] {
        state->front<qz::entry::FormLabel>(state->label, [&] {
            const qz::Settings& s = state->w().settings();
            return new qz::entry::FormLabel(s.Get("Label", "LabelOut"), s.Get("Label", "LabelPrinter"),
                                            s.Get("Label", "LabelStartX"), s.Get("Label", "LabelStartY"),
                                            state->labelContext(), nullptr, &state->w());
        });
    };
}

} // namespace qz::app
