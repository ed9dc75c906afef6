/*
 * Shows one result record as a modal dialog and turns clicks and typed text into calls on
 * DetailWindowModel, which holds the data. The constructor picks a prompter, builds the model and
 * the controls, then opens the record and fills the controls through Refresh. Moving back or
 * forward refills the whole window when another record is shown, otherwise just the item list.
 * Update and delete close the dialog once the model reports that they finished. Item rows carry
 * what later actions read back: the code in column 0 and the renban as hidden data.
 */
#include "main/detail/FormDataEdit.h"
#include "main/foundation/FormFont.h"
#include "main/foundation/TypingLimit.h"

#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qz::detail {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The window's lists: pick-only owner-drawn combo boxes in the circle-button look.
SComboBox* PlaceList(QWidget* parent, QRect r)
{
    auto* list = twips::Place<SComboBox>(parent, r);
    list->setStyle(1);
    list->setAppearanceCombo(12);
    list->setBackColor(0x00F5F9FA);
    return list;
}

} // namespace

using twips::Button;
using twips::Caption;
using twips::Place;


void DialogPrompter::Message(const std::string& text, const std::string& title, MsgIcon icon)
{
    QMessageBox::Icon i = icon == MsgIcon::Information ? QMessageBox::Information
                        : icon == MsgIcon::Question    ? QMessageBox::Question
                                                       : QMessageBox::Critical;
    QMessageBox box(i, Q(title), Q(text), QMessageBox::Ok, parent_);
    // exec blocks until the box is closed, so the code that called Message goes on after the
    // operator has dismissed it.
    box.exec();
}

bool DialogPrompter::Confirm(const std::string& text, const std::string& title)
{
    QMessageBox box(QMessageBox::Question, Q(title), Q(text), QMessageBox::Ok | QMessageBox::Cancel, parent_);
    // Esc and the title bar's close button count as Cancel, so leaving the box without choosing OK
    // returns false.
    return box.exec() == QMessageBox::Ok;
}

FormDataEdit::FormDataEdit(qz::sql::Database& db, DetailSettings settings, const std::string& keyNo,
                           Prompter* prompter, ItemSendFn send, PageOpenFn page, QWidget* parent)
    : QDialog(parent)
{
    // A caller's prompter must outlive the window, because the model keeps a reference to it. The
    // window's own one sits in ownPrompter_, declared before model_ in the class, so the model is
    // destroyed first and never refers to a deleted prompter.
    if (!prompter) {
        ownPrompter_ = std::make_unique<DialogPrompter>(this);
        prompter = ownPrompter_.get();
    }
    // settings is moved away here, so later code has to read it through model_->settings(). The
    // model keeps db by reference, so the database must outlive this dialog.
    model_ = std::make_unique<DetailWindowModel>(db, std::move(settings), *prompter, std::move(send), std::move(page));

    int menuHeight = 0;
    QMenu* file = twips::Frame(this, "検査情報（詳細表示）", menuHeight);
    twips::EditFileMenu(file, this, [this] { update(); }, [this] { remove(); });

    auto* body = new QWidget(this);
    body->setGeometry(0, menuHeight, 11790 / 15, 9570 / 15);
    const int dx = -240 / 15;   // the background picture starts left of the client area

    // dx is -16 pixels and applies to direct children of body: a left edge of 360 twips becomes 24
    // - 16 = 8 pixels. Controls inside a panel are placed relative to that panel and must not be
    // shifted again.
    auto* patientBox = twips::Panel(body, "患者情報入力", twips::Rect(360, 240, 6015, 3495).translated(dx, 0));
    twips::PatientPlaces places;
    places.bevel = twips::Rect(1200, 1680, 1455, 495);
    places.female = twips::Rect(2040, 1800, 495, 255);
    places.animal = twips::Rect(2760, 1755, 1215, 330);
    patient_ = twips::AddPatientFields(patientBox, places);
    twips::OnEnter(patient_.id, [this] { lookup(); });
    connect(twips::SearchButton(patientBox, twips::Rect(3240, 600, 975, 330), patient_.id), &QPushButton::clicked, this, &FormDataEdit::lookup);
    barcode_ = Caption(patientBox, "バーコード", twips::Rect(4080, 1850, 1815, 330));
    Caption(patientBox, "検査日", twips::Rect(240, 2360, 855, 255));
    ymd_ = Place<QLineEdit>(patientBox, twips::Rect(1200, 2280, 2472, 330));
    LimitTyping(ymd_, 13);
    // List positions count from 1 with the blank entry first, so "5回目" is at position 5. Adding or
    // reordering entries would change what countPosition means to the model.
    count_ = PlaceList(patientBox, twips::Rect(3720, 2280, 924, 336));
    for (const char* c : {"", "2回目", "3回目", "4回目", "5回目", "6回目", "7回目", "8回目", "9回目"})
        count_->AddItem(QString::fromUtf8(c));
    orderLabel_ = Caption(patientBox, "オーダNo", twips::Rect(240, 2720, 855, 255));
    order_ = Place<QLineEdit>(patientBox, twips::Rect(1200, 2640, 2472, 330));
    LimitTyping(order_, 50);
    connect(Button(patientBox, "更　新", twips::Rect(4680, 2595, 1215, 375)), &QPushButton::clicked, this, &FormDataEdit::update);
    Caption(patientBox, "検査者", twips::Rect(240, 3080, 855, 255));
    examiner_ = PlaceList(patientBox, twips::Rect(1200, 3000, 2484, 336));
    qzb_ = Button(patientBox, "QZ_Base", twips::Rect(4680, 3000, 1215, 375));
    connect(qzb_, &QPushButton::clicked, this, &FormDataEdit::openLinkedPage);

    Caption(body, "検 査 名", twips::Rect(6840, 420, 1200, 255).translated(dx, 0));
    kensakiki_ = Place<QLabel>(body, twips::Rect(8160, 360, 2655, 375).translated(dx, 0));
    Caption(body, "測定日時", twips::Rect(6840, 900, 1200, 255).translated(dx, 0));
    kensaymd_ = Place<QLabel>(body, twips::Rect(8160, 840, 3615, 375).translated(dx, 0));
    Caption(body, "状     況", twips::Rect(6840, 1380, 1200, 255).translated(dx, 0));
    status_ = Place<QLabel>(body, twips::Rect(8160, 1320, 3615, 375).translated(dx, 0));
    sendMsg_ = Place<QLabel>(body, twips::Rect(8160, 1680, 3615, 375).translated(dx, 0));
    msg_ = Place<QLabel>(body, twips::Rect(6840, 2160, 3975, 375).translated(dx, 0));
    msg_->setStyleSheet("color: red;");
    entryName_ = Place<QLabel>(body, twips::Rect(6840, 2520, 1500, 255).translated(dx, 0));
    entry_ = Place<QLineEdit>(body, twips::Rect(8400, 2470, 1995, 330).translated(dx, 0));
    LimitTyping(entry_, 13);
    entryName2_ = Place<QLabel>(body, twips::Rect(6840, 2880, 1500, 255).translated(dx, 0));
    entry2_ = Place<QLineEdit>(body, twips::Rect(8400, 2820, 1995, 330).translated(dx, 0));
    LimitTyping(entry2_, 13);
    gazou_ = Place<QLabel>(body, twips::Rect(6840, 3220, 5055, 255).translated(dx, 0));
    other_ = Place<QLabel>(body, twips::Rect(6840, 3520, 5055, 255).translated(dx, 0));

    // Grey separators of the right upper area.
    for (int y : {240, 720, 1200, 2040}) {
        auto* line = new QFrame(body);
        line->setObjectName(QStringLiteral("Line1"));
        line->setAutoFillBackground(true);
        QPalette grey = line->palette();
        grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        line->setPalette(grey);
        line->setGeometry(QRect(6840 / 15, y / 15, (11880 - 6840) / 15, 1).translated(dx, 0));
    }
    // Boxes and value labels at 11.25 points, the left panel's captions and the error text at
    // 9.75; the right area's other captions keep the window's font.
    for (QLabel* caption : patientBox->findChildren<QLabel*>()) caption->setFont(PGothicFont(9.75));
    msg_->setFont(PGothicFont(9.75));
    // Must come after the loop over patientBox's labels, which also sets the animal label to 9.75;
    // in the other order that label would lose its larger size.
    for (QLabel* value : {patient_.animal, kensakiki_, kensaymd_, status_, sendMsg_}) value->setFont(PGothicFont(11.25));
    for (QLineEdit* box : {patient_.id, patient_.name, patient_.kana, ymd_, order_, entry_, entry2_})
        box->setFont(PGothicFont(11.25));

    auto* itemBox = twips::Panel(body, "詳細データ", twips::Rect(360, 3840, 11535, 5535).translated(dx, 0));
    connect(twips::PagingButton(itemBox, "< 前", twips::Rect(120, 480, 1095, 300)), &QPushButton::clicked, this, &FormDataEdit::back);
    connect(twips::PagingButton(itemBox, "次 >", twips::Rect(1320, 480, 1095, 300)), &QPushButton::clicked, this, &FormDataEdit::next);
    connect(Button(itemBox, "送　信", twips::Rect(10200, 420, 1215, 350)), &QPushButton::clicked, this, &FormDataEdit::send);
    // The column order must match the string list built in ShowItems. Column 0 also holds the tick
    // box, and send reads the code from it.
    items_ = twips::TickList(itemBox, twips::Rect(0, 840, 11535, 4695),
                             {{"CD", 1400}, {"検査名", 2000}, {"　", 600}, {"基準値", 1200}, {"基準値", 1200},
                              {"検査値", 1800}, {"単位", 1500}, {"フラグ", 1500}});
    // Qt emits customContextMenuRequested under this policy; without it the glucose menu would not
    // open.
    items_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(items_, &QTreeWidget::customContextMenuRequested, this, &FormDataEdit::ShowGlucoseMenu);

    setFixedSize(11895 / 15 - 8, 10290 / 15 - 30);
    model_->Open(keyNo);
    Refresh();

    PlaceWindow(this, model_->settings().place);
    patient_.id->setFocus();
}

FormDataEdit::~FormDataEdit() = default;

// Overwrites the upper panel and the item list with the model's state, including boxes the
// operator may have typed in. That is why it runs at opening and after a move to another record,
// while other paths call ShowItems alone.
void FormDataEdit::Refresh()
{
    const DetailWindowModel& m = *model_;
    const HeaderView& h = m.header();
    const PatientBox& p = m.patient();
    const DetailSettings& s = m.settings();

    orderLabel_->setVisible(s.orderRow);
    order_->setVisible(s.orderRow);
    qzb_->setVisible(s.qzBaseButton);
    twips::ShowPatient(patient_, p);
    barcode_->setVisible(h.barcode.has_value());
    if (h.barcode) barcode_->setText(Q(*h.barcode));
    kensakiki_->setText(Q(h.kensakiki));
    kensaymd_->setText(Q(h.kensaymd));
    ymd_->setText(Q(h.kensaYmdBox));
    status_->setText(Q(h.status));
    sendMsg_->setText(Q(h.send));
    msg_->setText(Q(h.message));
    order_->setText(Q(h.order));
    gazou_->setText(Q(h.gazou));
    other_->setText(Q(h.other));
    // The entries are rebuilt before the position is set, since the position refers to the new
    // list. The blank entry takes position 1, so position 3 picks examiners()[1]. Values below 1
    // become -1, no choice.
    examiner_->Clear();
    examiner_->AddItem(QString());
    for (const auto& e : m.examiners()) examiner_->AddItem(Q(e.name));
    examiner_->setListIndex(h.examinerPosition < 1 ? -1 : h.examinerPosition);
    count_->setListIndex(h.countPosition < 1 ? -1 : h.countPosition);
    // Captions and values are set even while the boxes are hidden. ShowGlucoseMenu tests the
    // caption text, not the visibility, to decide whether a box takes a new value.
    entryName_->setVisible(m.entryVisible());
    entry_->setVisible(m.entryVisible());
    entryName_->setText(Q(m.entryCaption()));
    entry_->setText(Q(m.entryValue()));
    entryName2_->setVisible(m.entry2Visible());
    entry2_->setVisible(m.entry2Visible());
    entryName2_->setText(Q(m.entry2Caption()));
    entry2_->setText(Q(m.entry2Value()));
    ShowItems();
}

// Rebuilds the list from the model's items, which deletes the old rows with their ticks and
// selection. A row pointer taken before this call is dangling afterwards.
void FormDataEdit::ShowItems()
{
    const DetailWindowModel& m = *model_;
    items_->setUpdatesEnabled(false);
    items_->clear();
    for (const ItemRow& r : m.items()) {
        auto* row = new QTreeWidgetItem(items_, QStringList{Q(r.code), Q(r.name), Q(r.flag), Q(r.from), Q(r.to),
                                                             Q(r.value), Q(r.unit), Q(r.comment)});
        row->setCheckState(0, Qt::Unchecked);
        // The renban has no column of its own; ShowGlucoseMenu reads it from here to tell the
        // model which item to relabel.
        row->setData(0, Qt::UserRole, Q(r.renban));
    }
    items_->clearSelection();
    items_->setUpdatesEnabled(true);
}

// Collects the header as typed, without trimming or checking it. Hidden order and entry boxes are
// read as well and give whatever text they hold. Sex is 0 when neither button is set.
HeaderInput FormDataEdit::Input() const
{
    HeaderInput in;
    in.kanjyaId = S(patient_.id->text());
    in.name = S(patient_.name->text());
    in.kana = S(patient_.kana->text());
    in.sex = patient_.male->isChecked() ? 1 : patient_.female->isChecked() ? 2 : 0;
    in.ymdBox = S(ymd_->text());
    in.order = S(order_->text());
    in.countPosition = count_->ListIndex();
    in.examinerPosition = examiner_->ListIndex();
    in.entry = S(entry_->text());
    in.entry2 = S(entry2_->text());
    return in;
}

void FormDataEdit::update()
{
    // Starts as None, so when the model names no box, a failed update leaves focus and selection
    // where they were.
    DetailWindowModel::Box refused = DetailWindowModel::Box::None;
    if (model_->Update(Input(), &refused)) {
        accept();
        return;
    }
    QLineEdit* box = refused == DetailWindowModel::Box::PatientId ? patient_.id
                   : refused == DetailWindowModel::Box::Date      ? ymd_
                                                                  : nullptr;
    if (box) {
        box->selectAll();
        box->setFocus();
    }
}

void FormDataEdit::remove()
{
    if (model_->Delete()) accept();
}

void FormDataEdit::send()
{
    // Codes are collected from top to bottom, which is the display order Send expects. An empty
    // list is passed on too.
    std::vector<std::string> codes;
    for (int i = 0; i < items_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = items_->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked) codes.push_back(S(row->text(0)));
    }
    model_->Send(codes);
    // Sent or not, the ticks are cleared.
    for (int i = 0; i < items_->topLevelItemCount(); ++i) items_->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

void FormDataEdit::lookup()
{
    // Fills name, kana and sex and leaves the other boxes alone. Without a result the model has
    // already shown its message, so the ID is selected for retyping.
    if (auto box = model_->Lookup(S(patient_.id->text()))) {
        patient_.name->setText(Q(box->name));
        patient_.kana->setText(Q(box->kana));
        twips::SetSex(patient_.male, patient_.female, box->sex);
    } else {
        patient_.id->selectAll();
        patient_.id->setFocus();
    }
}

// At the patient's first or last record the window stays as it was, with what was typed into it;
// only the item list is read again.
void FormDataEdit::back()
{
    if (model_->Back()) Refresh();
    else ShowItems();
}

void FormDataEdit::next()
{
    // The model shows the message at the last record. Rebuilding the list also clears the ticks,
    // although the record stays the same.
    if (model_->Next()) Refresh();
    else ShowItems();
}

void FormDataEdit::openLinkedPage() { model_->OpenLinkedPage(S(patient_.id->text())); }

void FormDataEdit::tickItem(int row, bool ticked)
{
    if (QTreeWidgetItem* item = items_->topLevelItem(row)) item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void FormDataEdit::ShowGlucoseMenu(const QPoint& pos)
{
    if (!model_->settings().kensaGlu) return;
    QTreeWidgetItem* row = nullptr;
    int entry = twips::GlucoseMenu(this, items_, pos, model_->glucoseCategories(), row);
    if (entry == 0) return;
    // Code and renban are copied out now, because the callback below rebuilds the list and deletes
    // the row. If row is still null, both strings are empty.
    std::string code = row ? S(row->text(0)) : std::string();
    std::string renban = row ? S(row->data(0, Qt::UserRole).toString()) : std::string();
    // Only the item list is read again, with the extra entry boxes whose items it holds: what was
    // typed into the rest of the upper panel stays.
    model_->GlucoseEntry(entry, code, renban, [this] {
        // Runs inside GlucoseEntry, once the items are read again and before the message, so the
        // new values are already in place when the message appears.
        ShowItems();
        const std::string& kiki = model_->header().dispKikiCd;
        if (kiki.empty()) return;
        for (const ItemRow& r : model_->items()) {
            if (r.code.empty()) continue;
            // With a dispKikiCd of "12", item "12000" fills the first box and "12005" the second.
            // A box without a caption is skipped, one without a matching item keeps its text, and
            // if a code occurs twice the later row wins.
            if (!entryName_->text().isEmpty() && r.code == kiki + "000") entry_->setText(Q(r.value));
            if (!entryName2_->text().isEmpty() && r.code == kiki + "005") entry2_->setText(Q(r.value));
        }
    });
}

} // namespace qz::detail
