// The record windows' layout header names a member "slots", so it comes before any Qt header.
#include "main/detail/RecordLayout.h"
#include "main/entry/FormEntry.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/bevel/BevelExt.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/detail/FormDataEdit.h"
#include "main/entry/EntryControls.h"
#include "main/foundation/FormFont.h"
#include "base/ui/WaitPointer.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTime>

namespace qz::entry {
namespace {

using qz::detail::twips::Rect;
using qz::detail::twips::Place;

// The face of the fields' container (kGreyPanelColors' body), behind the lists' rounded corners.
constexpr std::uint32_t kPaneOle = 0x00FBFDFB;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

constexpr int kPaneHeight = 17475, kWindowWidth = 11325, kWindowHeight = 10770;
constexpr QColor kDisabledBack(0xE0, 0xE0, 0xE0);
constexpr std::uint32_t kDisabledBackOle = 0x00E0E0E0;

// Place of row n (0..79): the left column holds rows 1-40, the right one 41-80.
int RowTop(int n) { return 1680 + 360 * (n % 40); }
int ColumnLeft(int n) { return n < 40 ? 0 : 5160; }

} // namespace

FormEntry::FormEntry(EntryModel::Context ctx, const qz::SettingsTable& entryData, EntryKind kind,
                     EntryWindowOptions options, qz::detail::Prompter* prompter, QWidget* parent)
    : QDialog(parent), model_(std::make_unique<EntryModel>(std::move(ctx), entryData, kind)), opt_(std::move(options))
{
    if (!prompter) {
        ownPrompter_ = std::make_unique<qz::detail::DialogPrompter>(this);
        prompter = ownPrompter_.get();
    }
    prompt_ = prompter;
    qz::WaitPointer wait;
    qz::UseFormFont(*this);
    setWindowTitle(Q(opt_.caption));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    resize(kWindowWidth / 15, kWindowHeight / 15);

    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(QStringLiteral("終了(&X)"), this, &QDialog::close);
    qz::detail::twips::KeepOpenOnEscape(this);   // the menu and the close box close it, not Esc
    const int menuHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), menuHeight);

    Picture1 = new QScrollArea(this);
    Picture1->setGeometry(0, menuHeight, width(), height() - menuHeight);
    Picture1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Picture1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab from the last row goes on to the next box that shows its focus.
    qz::detail::twips::ScrolledByItsBarOnly(Picture1);
    XPContainer5 = PlainContainer();
    QWidget* pane = XPContainer5;
    pane->setFixedSize(kWindowWidth / 15 - 24, kPaneHeight / 15);
    Picture1->setWidget(pane);
    Picture1->verticalScrollBar()->setSingleStep(200 / 15);
    Picture1->verticalScrollBar()->setPageStep(200 / 15);

    qz::detail::twips::Caption(pane, "患者ID", Rect(120, 180, 840, 300));
    TxtID = Place<QLineEdit>(pane, Rect(960, 120, 1800, 330));
    LblName = Place<QLabel>(pane, Rect(2880, 120, 2880, 330));
    qz::detail::twips::Caption(pane, "検査日", Rect(120, 660, 840, 300));
    DTPicker1 = Place<QDateEdit>(pane, Rect(960, 600, 1800, 330));
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    DTPicker1->setCalendarPopup(true);
    qz::detail::twips::Caption(pane, "時間", Rect(2880, 660, 600, 300));
    TxtTime = Place<QLineEdit>(pane, Rect(3480, 600, 1200, 330));
    if (kind == EntryKind::First) {
        ComboKai = ChoiceList(pane, Rect(4800, 600, 1200, 330), 1, kPaneOle);
        for (const auto& c : CountChoices()) ComboKai->AddItem(Q(c));
    }
    LblKey = Place<QLabel>(pane, Rect(6120, 600, 1500, 330));
    BtnUpdate = qz::detail::twips::Button(pane, "更新", Rect(7800, 120, 1200, 420));
    BtnSend = qz::detail::twips::Button(pane, "送信", Rect(9120, 120, 1200, 420));
    BtnQZB = qz::detail::twips::Button(pane, "QZ_Base", Rect(7800, 600, 2520, 420));
    BevelExt2 = new controls::BevelExt(0, 0, 0, pane);   // sunken box around the fields above the rows
    BevelExt2->setGeometry(Rect(60, 60, 10320, 1020));
    BevelExt2->lower();
    buildRows();

    TxtID->installEventFilter(this);
    qz::detail::twips::OnEnter(TxtID, [this] { checkPatient(); });
    connect(DTPicker1, &QDateEdit::dateChanged, this, [this] { lookUp(); });
    if (ComboKai) {
        connect(ComboKai, &SComboBox::SelectionMade, this, [this] { lookUp(); });
        ComboKai->installEventFilter(this);
    }
    connect(BtnUpdate, &QmButtonXPSilver::Click, this, &FormEntry::update);
    connect(BtnSend, &QmButtonXPSilver::Click, this, &FormEntry::send);
    connect(BtnQZB, &QmButtonXPSilver::Click, this, &FormEntry::openPatientPage);

    qz::detail::PlaceWindow(this, opt_.place);
    wait.restore();
    TxtID->setFocus();
}

FormEntry::~FormEntry() = default;

void FormEntry::buildRows()
{
    QWidget* pane = Picture1->widget();
    const auto& rows = model_->rows();
    QSignalBlocker block(DTPicker1);
    DTPicker1->setDate(QDate::currentDate());
    TxtTime->setText(Q(nowHms()));
    for (int n = 0; n < kEntryRows; ++n) {
        const EntryRow& r = rows[static_cast<std::size_t>(n)];
        const int left = ColumnLeft(n), top = RowTop(n);
        TxtKensacd[n] = Place<QLineEdit>(pane, Rect(left + 120, top, 960, 330));
        TxtKensaName[n] = Place<QLineEdit>(pane, Rect(left + 1140, top, 2760, 330));
        TxtData[n] = Place<QLineEdit>(pane, Rect(left + 3960, top, 1100, 330));
        TxtKensacd[n]->setReadOnly(true);
        TxtKensaName[n]->setReadOnly(true);
        TxtKensacd[n]->setFocusPolicy(Qt::NoFocus);
        TxtKensaName[n]->setFocusPolicy(Qt::NoFocus);
        if (model_->kind() == EntryKind::First) {
            SComboData[n] = ChoiceList(pane, Rect(n < 40 ? 3960 : 9120, top, 1100, 330), 1, kPaneOle);
            SComboData[n]->hide();
        }
        if (!r.shown) {
            TxtKensacd[n]->hide();
            TxtKensaName[n]->hide();
            TxtData[n]->hide();
            continue;
        }
        if (!r.usable) {
            for (QLineEdit* box : {TxtKensacd[n], TxtKensaName[n], TxtData[n]}) box->setEnabled(false);
            QPalette pal = TxtData[n]->palette();
            pal.setColor(QPalette::Base, kDisabledBack);
            TxtData[n]->setPalette(pal);
            if (SComboData[n]) {
                SComboData[n]->setEnabled(false);
                SComboData[n]->setBackColor(kDisabledBackOle);
            }
            continue;
        }
        // A code or name longer than its box shows its start, the whole text as the tool tip.
        for (auto [box, text] : {std::pair{TxtKensacd[n], Q(r.code)}, std::pair{TxtKensaName[n], Q(r.name)}}) {
            box->setText(text);
            box->setCursorPosition(0);
            box->setToolTip(text);
        }
        if (r.pullDown) {
            TxtData[n]->hide();
            TxtData[n]->setEnabled(false);
            for (const auto& c : r.choices) SComboData[n]->AddItem(Q(c));
            SComboData[n]->setListIndex(1);
            SComboData[n]->show();
        }
        qz::detail::twips::OnEnter(TxtData[n], [this, n] { enterInRow(n); });
    }
}

std::string FormEntry::nowHms() const
{
    return S(QTime::currentTime().toString(QStringLiteral("HHmmss")));
}

void FormEntry::pull()
{
    EntryModel& m = *model_;
    m.id = S(TxtID->text());
    m.name = S(LblName->text());
    m.ymd = S(DTPicker1->date().toString(QStringLiteral("yyyyMMdd")));
    m.time = S(TxtTime->text());
    m.count = ComboKai ? ComboKai->ListIndex() : -1;
    for (int n = 0; n < kEntryRows; ++n) {
        const bool pullDown = model_->rows()[static_cast<std::size_t>(n)].pullDown;
        m.values[static_cast<std::size_t>(n)] = S(pullDown ? SComboData[n]->Text() : TxtData[n]->text());
    }
    m.shownKey = S(LblKey->text());
}

void FormEntry::push()
{
    const EntryModel& m = *model_;
    TxtID->setText(Q(m.id));
    LblName->setText(Q(m.name));
    {
        QSignalBlocker block(DTPicker1);
        const QDate d = QDate::fromString(Q(m.ymd), QStringLiteral("yyyyMMdd"));
        if (d.isValid()) DTPicker1->setDate(d);
    }
    TxtTime->setText(Q(m.time));
    // No count chosen also empties the box's text.
    if (ComboKai) ComboKai->setListIndex(m.count >= 1 && m.count <= ComboKai->ListCount() ? m.count : -1);
    for (int n = 0; n < kEntryRows; ++n) {
        const EntryRow& r = m.rows()[static_cast<std::size_t>(n)];
        const QString v = Q(m.values[static_cast<std::size_t>(n)]);
        if (r.pullDown) {
            // A value that is none of the choices is shown as it is, on an entry of its own after
            // them, which goes again when the row shows another value.
            const int own = static_cast<int>(r.choices.size());
            const int found = v.isEmpty() ? 1 : SComboData[n]->FindItemText(v, 2);
            ShowChoiceOrOwn(*SComboData[n], own, found <= own ? found : 0, v);
        } else {
            TxtData[n]->setText(v);
        }
    }
    LblKey->setText(Q(m.shownKey));
}

void FormEntry::tell(const EntryMessage& m)
{
    if (m.text.empty()) return;
    prompt_->Message(m.text, opt_.msgTitle,
                     m.icon == EntryMessage::Icon::Error ? qz::detail::MsgIcon::Error : qz::detail::MsgIcon::Information);
    QLineEdit* box = m.focus == EntryMessage::Focus::Id ? TxtID : m.focus == EntryMessage::Focus::Time ? TxtTime : nullptr;
    if (box) {
        box->setFocus();
        box->selectAll();
    }
}

void FormEntry::showStored(const std::string& keyNo)
{
    pull();
    model_->id.clear();
    model_->showSet(keyNo);
    push();
}

void FormEntry::checkPatient()
{
    if (checking_) return;
    checking_ = true;
    pull();
    EntryMessage m = model_->patientCheck();
    push();
    if (!m.text.empty()) {
        tell(m);
    } else {
        // The set found is shown before row 1 takes the focus, so that its text is selected and
        // a correction typed there replaces it.
        model_->lookUp();
        push();
        focusRow(0);
    }
    checking_ = false;
}

void FormEntry::lookUp()
{
    pull();
    model_->lookUp();
    push();
}

void FormEntry::update()
{
    pull();
    EntryMessage check = model_->checkInput();
    if (!check.text.empty()) {
        tell(check);
        return;
    }
    if (!prompt_->Confirm("データを更新します。", opt_.msgTitle)) return;
    const bool autoSend = opt_.autoSend && opt_.autoSend();
    EntryMessage m = model_->store(autoSend);
    push();
    if (m.ok() || model_->stored()) {
        edited_ = true;
        if (opt_.changed) opt_.changed();
    }
    tell(m);
    TxtID->setFocus();
    // The first window starts the next set at the current time, also when the automatic send
    // failed after the store (the inputs are cleared then).
    if (model_->kind() == EntryKind::First && m.written) TxtTime->setText(Q(nowHms()));
}

void FormEntry::send()
{
    pull();
    if (model_->shownKey.empty()) {
        tell(model_->send());
        return;
    }
    if (!prompt_->Confirm("データを出力します。", opt_.msgTitle)) return;
    EntryMessage m = model_->send();
    edited_ = true;
    if (opt_.changed) opt_.changed();
    tell(m);
}

void FormEntry::openPatientPage()
{
    const std::string path = EntryModel::PatientPagePath(S(TxtID->text()), opt_.qzBaseNew);
    if (!path.empty() && opt_.page) opt_.page(path);
}

void FormEntry::focusRow(int row)
{
    if (row < 0 || row >= kEntryRows) return;
    QWidget* box = model_->rows()[static_cast<std::size_t>(row)].pullDown ? static_cast<QWidget*>(SComboData[row])
                                                                          : TxtData[row];
    if (!box || !box->isEnabled() || box->isHidden()) return;
    box->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
}

void FormEntry::enterInRow(int row)
{
    QScrollBar* bar = Picture1->verticalScrollBar();
    const int n = row + 1;  // row number 1..80
    if (n == kEntryRows || n == model_->rowCount()) {
        bar->setValue(0);
        BtnUpdate->setFocus();
        return;
    }
    QLineEdit* next = TxtData[row + 1];
    if (next->isEnabled() && !next->isHidden()) {
        next->setFocus();
        next->selectAll();
    }
    if (n == 23 || n == 63) bar->setValue(6200 / 15);
    else if (n == 40) bar->setValue(0);
}

bool FormEntry::event(QEvent* event)
{
    // Each time the first window comes to the front from another window of the program the
    // operator can type the next ID at once. Its own message boxes closing, or the program coming
    // back from another program, bring no window to the front: the focus stays in the box that
    // had it (a value typed after a cancelled store question goes where the operator clicked).
    if (event->type() == QEvent::WindowDeactivate) {
        QWidget* now = QApplication::activeWindow();
        leftForWindow_ = now && now != this && !qobject_cast<QMessageBox*>(now);
    }
    if (event->type() == QEvent::WindowActivate && model_->kind() == EntryKind::First) {
        const bool fromAnotherWindow = !shownActive_ || leftForWindow_;
        shownActive_ = true;
        leftForWindow_ = false;
        if (fromAnotherWindow) {
            TxtID->setFocus(Qt::ActiveWindowFocusReason);
            TxtID->selectAll();
        }
    }
    return QDialog::event(event);
}

bool FormEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboKai && event->type() == QEvent::FocusOut) {
        // The count is looked up when the box is left, not only on a pick from its list; at once,
        // so that a button clicked to leave it acts on the looked-up set.
        auto* fe = static_cast<QFocusEvent*>(event);
        if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason && isVisible())
            lookUp();
    }
    if (watched == TxtID && event->type() == QEvent::FocusOut) {
        // Focus that leaves for a message box or another window is no leaving of the box.
        auto* fe = static_cast<QFocusEvent*>(event);
        if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason && isVisible())
            QMetaObject::invokeMethod(this, [this] { checkPatient(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qz::entry
