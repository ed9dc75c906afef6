// The main window's patient panel (search by ID or reception number, clearing), the slot keys'
// sweep, the barcode label of a selected record and the operating manual.
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/MainWindowParts.h"

#include "base/database/KensaHead.h"
#include "base/database/Kanjya.h"
#include "main/foundation/Barcode.h"
#include "main/foundation/BarcodePrint.h"
#include "main/foundation/PrintHelpers.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"
#include "main/mainwindow/DataFolder.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"

#include <QDesktopServices>
#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QUrl>

namespace {
// Blanks (U+0020) only, as the panel's checks strip them.
bool Blank(const QString& s)
{
    // An empty string also counts as blank, because all_of is true for an empty range. Tabs and
    // the full-width space do not count.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c == QChar(' '); });
}
} // namespace

namespace fs = std::filesystem;

namespace qz::mainwindow {

// ---- patient panel ---------------------------------------------------------------------------

void MainWindow::clearPatientPanel()
{
    txtKId_->clear();
    // The split lets a failed look-up clear the names while the typed ID stays in its field.
    clearPatientNames();
}

void MainWindow::clearPatientNames()
{
    lblAnimal_->clear();
    txtName_->clear();
    txtNameKana_->clear();
    // Qt does not let the checked button of an auto-exclusive group be unchecked by
    // setChecked(false). Exclusivity is therefore lifted, both buttons are cleared, and it is then
    // restored so that the user can again choose only one.
    sexMale_->setAutoExclusive(false);
    sexFemale_->setAutoExclusive(false);
    sexMale_->setChecked(false);
    sexFemale_->setChecked(false);
    sexMale_->setAutoExclusive(true);
    sexFemale_->setAutoExclusive(true);
}

void MainWindow::patientSearch()
{
    const bool reception = user("IDEntry") == "1";
    const QString typed = txtKId_->text();
    if (Blank(typed)) {
        prompt_->error(reception ? QStringLiteral("受診Noを入力して下さい。") : QStringLiteral("患者IDを入力して下さい。"));
        // The blanks are selected so that the next keystroke replaces them.
        txtKId_->selectAll();
        txtKId_->setFocus();
        return;
    }
    // The text is passed on untrimmed; the blank test only decides whether to search at all.
    lookUpPatient(typed);
}

void MainWindow::lookUpPatient(const QString& typed)
{
    const bool reception = user("IDEntry") == "1";
    auto setSex = [this](const std::string& sex) {
        // Only "1" checks the male button; every other value, an empty one included, checks the
        // female button.
        sexMale_->setChecked(sex == "1");
        sexFemale_->setChecked(sex != "1");
    };
    auto clearNames = [this] { clearPatientNames(); };
    try {
        if (!reception) {
            // The ID is compared as typed: a leading blank finds nobody.
            qz::sql::Statement st(db_, "SELECT SHIMEI, SHIMEIKANA, SEX, KOMOKU01, KOMOKU02 FROM T_KANJYA WHERE KANJYAID = ?");
            st.bind(1, S(typed));
            // An unknown ID is not an error here: the names are emptied and the focus moves to the
            // name field, with the ID left standing.
            if (!st.step()) {
                clearNames();
                txtName_->setFocus();
                return;
            }
            txtName_->setText(Q(qz::Trim(st.text(0))));
            txtNameKana_->setText(Q(qz::Trim(st.text(1))));
            setSex(st.text(2));
            lblAnimal_->clear();
            // Both parts are joined by a colon: "A" and "B" give "A:B", and "B" alone gives ":B".
            // The label was cleared just before, so nothing of the previous patient is appended
            // to.
            if (user("Animal") == "1") {
                if (!st.text(3).empty()) lblAnimal_->setText(Q(st.text(3)));
                if (!st.text(4).empty()) lblAnimal_->setText(lblAnimal_->text() + ":" + Q(st.text(4)));
            }
            txtName_->setFocus();
        } else {
            qz::sql::Statement st(db_, "SELECT KANJYANM, KANJYAKANA, SEX FROM T_ORDER WHERE ORDERCD = ? "
                                       "AND KENSAYMD = ? AND RENBAN = '0000'");
            // Reception numbers are looked up among today's orders only, so the date must have the
            // same yyyyMMdd form as KENSAYMD.
            st.bindAll(S(typed), S(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
            if (!st.step()) {
                prompt_->error(QStringLiteral("該当受信Noが存在していません。"));
                // Unlike an unknown patient ID, an unknown reception number is reported, and the
                // focus returns to the number for another try.
                txtKId_->setFocus();
                clearNames();
                return;
            }
            txtName_->setText(Q(qz::Trim(st.text(0))));
            txtNameKana_->setText(Q(qz::Trim(st.text(1))));
            setSex(st.text(2));
            lblAnimal_->clear();
        }
    } catch (const std::exception&) {
    }
}

void MainWindow::functionKeySweep()
{
    for (int n = 1; n <= 10; ++n) {
        // The flag is set again before each slot, so it holds for every call whatever slotAction
        // does with it. It is reset after the sweep, so that a slot action started singly is not
        // affected.
        noConfirm_ = true;
        slotAction(n);
    }
    noConfirm_ = false;
}

// ---- barcode label of a selected record -------------------------------------------------------

void MainWindow::printBarcode()
{
    qz::BarcodeSettings bs = qz::BarcodeSettingsFrom(settings_);
    if (bs.out == "1") {
        prompt_->error(QString::fromUtf8(qz::kBarOutMessage));
        return;
    }
    // Only the selected row's own header: never an empty or a previous record's ID.
    qz::lists::ResultListView* list = pages_->activeList();
    const std::string key = list ? list->currentKey() : std::string();
    if (key.empty()) {
        prompt_->error(QStringLiteral("データが選択されていません。"));
        return;
    }
    qz::db::HeadBrief head;
    try {
        head = qz::db::KensaHeadGet(db_, key);
    } catch (const std::exception&) {
        return;
    }
    const std::string order = qz::Trim(head.barcode);
    // Either value is enough for a label; only a header with neither is refused.
    if (order.empty() && qz::Trim(head.kanjyaId).empty()) {
        prompt_->error(QStringLiteral("データが選択されていません。"));
        return;
    }
    // A failed patient look-up yields whatever name p holds, so the label can still be planned.
    // The planning step receives this function and the caption uses it again.
    auto nameOf = [this](const std::string& id) {
        qz::db::Patient p;
        try {
            qz::db::KanjyaGet(db_, id, p);
        } catch (const std::exception&) {
        }
        return p.name;
    };
    qz::BarcodeLabel label = qz::PlanBarcodeLabel(bs, head.kanjyaId, order, order, nameOf);
    if (!label.message.empty()) {
        prompt_->error(Q(label.message));
        return;
    }
    const std::string id = qz::Trim(head.kanjyaId);
    const std::string name = label.withName ? nameOf(id) : std::string();
    // With ID 12 and name N the caption is "(12) N" without an order number, and "(12)N [34]" when
    // there is one and the label data is 34.
    label.caption = order.empty() ? "(" + id + ") " + name : "(" + id + ")" + name + " [" + label.data + "]";
    if (!label.print) return;
    // The label is laid out in twips; the shared print step scales it to the printer's dots.
    QPrinter printer(QPrinter::HighResolution);
    // The printer must be selected before printing, as the label's own printer setting and the
    // window's current printer both go into the choice.
    qz::SelectPrinter(label.printer, *currentPrinter_, printer);
    if (!qz::PrintBarcodeLabel(printer, label))
        log("バーコード印刷エラー :" + key + ":" + label.printer + ":" + Now());
}

void MainWindow::openManual(const QString& file)
{
    fs::path pdf = ShareFolder(opt_.binFolder) / "PDF" / S(file);
    std::error_code ec;
    // With the error_code overload an absent folder or unreadable path gives false instead of an
    // exception, and so ends in the same message as a missing file.
    if (!fs::is_regular_file(pdf, ec)) {
        prompt_->info(QStringLiteral("取扱説明書が見つかりません。    "));
        return;
    }
    WaitPointer wait;
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(pdf.string())));
}

} // namespace qz::mainwindow
