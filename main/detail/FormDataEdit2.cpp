/*
 * Shows a patient's records of one day in two tick lists, the records above and their items below,
 * and passes the operator's actions to SameDayModel. Record ticks choose what update, delete and
 * redisplay work on; item ticks choose what is sent. After a redisplay, a move or a glucose entry,
 * Refresh compares the model's fill count with the one last shown and rebuilds the lists when it
 * differs. The text in column 0 of both lists is handed back to the model, so it serves as data as
 * well as display.
 */
#include "main/detail/FormDataEdit2.h"
#include "main/foundation/FormFont.h"

#include "main/controls/container/XPContainer.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>

#include <initializer_list>

namespace qz::detail {

using twips::Place;
using twips::Rows;
using twips::TickList;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QRect T(int left, int top, int width, int height) { return twips::Rect(left, top, width, height); }
std::string S(const QString& s) { return s.toStdString(); }

} // namespace


using twips::Button;
using twips::Caption;

FormDataEdit2::FormDataEdit2(qz::sql::Database& db, DetailSettings settings, const std::string& kanjyaId,
                             const std::string& ymd, Prompter* prompter, ItemSendFn send, PageOpenFn page,
                             QWidget* parent)
    : QDialog(parent)
{
    if (!prompter) {
        ownPrompter_ = std::make_unique<DialogPrompter>(this);
        prompter = ownPrompter_.get();
    }
    // settings is moved into the model here, so the lines below read it through
    // model_->settings().
    model_ = std::make_unique<SameDayModel>(db, std::move(settings), *prompter, std::move(send), std::move(page));

    int menuHeight = 0;
    QMenu* file = twips::Frame(this, "検査情報（同一日の検査表示）", menuHeight);
    twips::EditFileMenu(file, this, [this] { update(); }, [this] { remove(); });

    auto* body = new QWidget(this);
    body->setGeometry(0, menuHeight, 11790 / 15, 8745 / 15);
    const int dx = -240 / 15;   // the background picture starts left of the client area

    auto* patientBox = twips::Panel(body, "患者情報入力", T(360, 240, 6015, 2655).translated(dx, 0));
    patient_ = twips::AddPatientFields(patientBox);
    twips::OnEnter(patient_.id, [this] { lookup(); });
    connect(twips::SearchButton(patientBox, T(3240, 600, 975, 330), patient_.id), &QPushButton::clicked, this, &FormDataEdit2::lookup);
    connect(Button(patientBox, "更　新", T(3360, 1800, 1215, 375), twips::kLightOrange), &QPushButton::clicked, this, &FormDataEdit2::update);
    qzb_ = Button(patientBox, "QZ_Base", T(4680, 1800, 1215, 375), twips::kLightGreen);
    connect(qzb_, &QPushButton::clicked, this, &FormDataEdit2::openLinkedPage);
    barcode_ = Caption(patientBox, "バーコード", T(240, 2280, 3375, 290));
    barcode_->hide();
    // The captions at ＭＳ Ｐゴシック 9.75 pt, the boxes, the barcode and the animal label at 11.25.
    for (QLabel* caption : patientBox->findChildren<QLabel*>()) caption->setFont(PGothicFont(9.75));
    // Has to follow the loop above, which set the barcode and animal labels to the small caption
    // size along with the others.
    for (QWidget* w : std::initializer_list<QWidget*>{patient_.id, patient_.name, patient_.kana, barcode_, patient_.animal})
        w->setFont(PGothicFont(11.25));

    dayBox_ = twips::Panel(body, "検査日", T(6600, 240, 5295, 2655).translated(dx, 0));
    connect(Button(dayBox_, "再表示", T(4200, 50, 975, 280), twips::kLightOrange), &QPushButton::clicked, this, &FormDataEdit2::redisplay);
    // Column 0 must stay the record key: TickedDays and redisplay read it back as the key for the
    // model.
    days_ = TickList(dayBox_, T(0, 360, 5295, 2295), {{"検査番号", 1600}, {"検査機器", 3695}});

    auto* itemBox = twips::Panel(body, "詳細データ", T(360, 3120, 11535, 5535).translated(dx, 0), true);
    connect(twips::PagingButton(itemBox, "< 前", T(120, 480, 1095, 300)), &QPushButton::clicked, this, &FormDataEdit2::back);
    connect(twips::PagingButton(itemBox, "次 >", T(1320, 480, 1095, 300)), &QPushButton::clicked, this, &FormDataEdit2::next);
    connect(Button(itemBox, "送　信", T(10200, 420, 1215, 350), twips::kLightGreen), &QPushButton::clicked, this, &FormDataEdit2::send);
    items_ = TickList(itemBox, T(0, 840, 11535, 4695),
                      {{" ", 2500}, {"検査名", 2000}, {"　", 600}, {"基準値", 1000}, {"基準値", 1000},
                       {"検査値", 1800}, {"単位", 1300}, {"フラグ", 1500}});
    items_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(items_, &QTreeWidget::customContextMenuRequested, this, &FormDataEdit2::ShowGlucoseMenu);

    setFixedSize(11790 / 15, menuHeight + 8745 / 15);
    qzb_->setVisible(model_->settings().qzBaseButton);
    model_->Open(kanjyaId, ymd);
    Refresh();
    PlaceWindow(this, model_->settings().place);
    patient_.id->setFocus();
}

FormDataEdit2::~FormDataEdit2() = default;

// The barcode is brought up to date on each call, the rest when fillCount has changed. If
// shownFill_ and fillCount are both 3, ticks and typed patient data stay; at 4, patient boxes,
// caption and both lists are replaced. A model change that leaves the count alone does not reach
// the lists.
void FormDataEdit2::Refresh()
{
    const SameDayModel& m = *model_;
    ShowBarcode();
    if (shownFill_ == m.fillCount()) return;   // nothing listed anew: the operator's ticks stay
    shownFill_ = m.fillCount();

    twips::ShowPatient(patient_, m.patient());
    dayBox_->SetCaption(Q(m.caption()));

    days_->setUpdatesEnabled(false);
    days_->clear();
    for (const DayRow& d : m.days()) {
        auto* row = new QTreeWidgetItem(days_, QStringList{Q(d.keyNo), Q(d.kiki)});
        // Record ticks come from the model and so survive a rebuild, while item ticks start
        // cleared.
        row->setCheckState(0, d.ticked ? Qt::Checked : Qt::Unchecked);
    }
    days_->setUpdatesEnabled(true);

    items_->setUpdatesEnabled(false);
    items_->clear();
    for (const ItemRow& r : m.items()) {
        // Column 0 joins record key and code, because the list can hold items of several records.
        // send and ShowGlucoseMenu pass this joined text back, so its format has to stay one the
        // model can read.
        auto* row = new QTreeWidgetItem(items_, QStringList{Q(ItemRowText(r.keyNo, r.code)), Q(r.name), Q(r.flag),
                                                            Q(r.from), Q(r.to), Q(r.value), Q(r.unit), Q(r.comment)});
        row->setCheckState(0, Qt::Unchecked);
        row->setData(0, Qt::UserRole, Q(r.renban));
    }
    items_->clearSelection();
    items_->setUpdatesEnabled(true);
}

void FormDataEdit2::ShowBarcode()
{
    const auto& code = model_->barcode();
    barcode_->setVisible(code.has_value());
    if (code) barcode_->setText(Q(*code));
}

std::vector<std::string> FormDataEdit2::TickedDays() const
{
    std::vector<std::string> keys;
    for (QTreeWidgetItem* row : Rows(days_))
        if (row->checkState(0) == Qt::Checked) keys.push_back(S(row->text(0)));
    return keys;
}

void FormDataEdit2::redisplay()
{
    // Unlike TickedDays, this passes unticked rows too, so the model gets the state of the whole
    // list.
    std::vector<DayTick> shown;
    for (QTreeWidgetItem* row : Rows(days_)) shown.push_back({S(row->text(0)), row->checkState(0) == Qt::Checked});
    model_->Redisplay(shown);
    Refresh();
}

void FormDataEdit2::update()
{
    // The values are matched by position, so their order must follow the fields of PatientInput.
    // Sex is 1 for male, 2 for female and 0 for neither.
    PatientInput in{S(patient_.id->text()), S(patient_.name->text()), S(patient_.kana->text()),
                    patient_.male->isChecked() ? 1 : patient_.female->isChecked() ? 2 : 0};
    if (model_->Update(in, TickedDays())) {
        accept();
    } else if (TrimText(in.kanjyaId).empty()) {
        // Update returns just true or false here, so the window checks for a blank ID itself.
        // After a failure with an ID filled in, focus stays where it was.
        patient_.id->selectAll();
        patient_.id->setFocus();
    }
}

void FormDataEdit2::remove()
{
    if (model_->Delete(TickedDays())) accept();
}

void FormDataEdit2::send()
{
    std::vector<std::string> ticked;
    for (QTreeWidgetItem* row : Rows(items_))
        if (row->checkState(0) == Qt::Checked) ticked.push_back(S(row->text(0)));
    model_->Send(ticked);
    // Sent or not, the item ticks are cleared; the record ticks stay.
    for (QTreeWidgetItem* row : Rows(items_)) row->setCheckState(0, Qt::Unchecked);
}

void FormDataEdit2::lookup()
{
    if (auto box = model_->Lookup(S(patient_.id->text()))) {
        patient_.name->setText(Q(box->name));
        patient_.kana->setText(Q(box->kana));
        twips::SetSex(patient_.male, patient_.female, box->sex);
    } else {
        patient_.id->selectAll();
        patient_.id->setFocus();
    }
}

void FormDataEdit2::back()
{
    // No result is checked: Refresh sees from the fill count whether the model listed anything
    // anew. If it did not, ticks and typed text stay, unlike in the single-record window, which
    // rebuilds its item list.
    model_->Back();
    Refresh();
    patient_.id->setFocus();
}

void FormDataEdit2::next()
{
    model_->Next();
    Refresh();
    patient_.id->setFocus();
}

void FormDataEdit2::openLinkedPage() { model_->OpenLinkedPage(S(patient_.id->text())); }

// Changes the tick box alone; the items below follow when redisplay is called. A row outside the
// list is ignored, since topLevelItem returns null for it.
void FormDataEdit2::tickDay(int row, bool ticked)
{
    if (QTreeWidgetItem* item = days_->topLevelItem(row)) item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void FormDataEdit2::tickItem(int row, bool ticked)
{
    if (QTreeWidgetItem* item = items_->topLevelItem(row)) item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void FormDataEdit2::ShowGlucoseMenu(const QPoint& pos)
{
    if (!model_->settings().kensaGlu) return;
    QTreeWidgetItem* row = nullptr;
    int entry = twips::GlucoseMenu(this, items_, pos, model_->glucoseCategories(), row);
    if (entry == 0) return;
    // Both strings are copied before Refresh, which may delete the row. The first is the joined
    // text of column 0, not a bare item code; with no row both are empty.
    std::string text = row ? S(row->text(0)) : std::string();
    std::string renban = row ? S(row->data(0, Qt::UserRole).toString()) : std::string();
    model_->GlucoseEntry(entry, text, renban);
    Refresh();
}

} // namespace qz::detail
