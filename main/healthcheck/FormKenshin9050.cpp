/*
 * Builds the 9050 entry window in code, fills it from the database and writes the edited record
 * back. The constructor runs build(), headDisp() and bodyDisp() in that order, then notes the text
 * the load left in the boxes in ui_->shown, beside the database values in ui_->loaded. store()
 * checks the header and the boxes, asks for confirmation and uses both maps to build one
 * StoreRequest, which also carries the grades, for StoreRecord. Controls are reached by object
 * name, so the names given in build() must agree with the binding, walk and check tables.
 */
#include "main/healthcheck/FormKenshin9050.h"

#include "main/controls/QmButtonXPBlue.h"
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/container/XPContainer.h"
#include "base/database/Kanjya.h"
#include "base/database/KensaBody.h"
#include "main/detail/DetailQueries.h"
#include "main/detail/RecordLayout.h"
#include "main/foundation/CodeNames.h"
#include "base/ui/WaitPointer.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "main/healthcheck/EnterWalkDriver.h"
#include "main/healthcheck/FormBinding.h"
#include "main/healthcheck/FormParts.h"
#include "main/healthcheck/Grades9050.h"
#include "main/healthcheck/HeaderChecks.h"
#include "main/healthcheck/HealthRecord.h"
#include "main/healthcheck/Items9050.h"
#include "main/healthcheck/Items9060.h"
#include "main/healthcheck/Measures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace qz::healthcheck {

namespace {
constexpr const char* kTitle = "健診データ入力";
} // namespace

// The widget pointers are not owned here: Qt deletes the widgets through their parents. Owned are
// only the binding and, where one was made for this window, ownPrompter. boxes goes by item index,
// shown and loaded go by item code; their std::less<> lets a string_view be looked up without
// building a std::string.
struct FormKenshin9050::Ui {
    QWidget* form = nullptr;
    QLabel *lblCD = nullptr, *lblName = nullptr, *lblStatus = nullptr, *lblSend = nullptr, *lblMsg = nullptr;
    std::array<QLineEdit*, kTyped9050> boxes{};
    QTreeWidget* list = nullptr;
    QPushButton* update = nullptr;
    OptionGroups groups;
    qz::detail::Prompter* prompter = nullptr;
    std::unique_ptr<qz::detail::Prompter> ownPrompter;
    std::unique_ptr<FormBinding> binding;
    EnterWalkDriver* walk = nullptr;
    // Each typed item as the load left it in its box and as the database held it then.
    std::map<std::string, std::string, std::less<>> shown, loaded;

    std::string text(std::string_view name) const { return TextOf(*form, name); }
    void setText(std::string_view name, std::string_view value) const { SetText(*form, name, value); }
};

// Creates every control first and the binding and the Enter walk last, because both are handed the
// window together with tables that refer to its controls. No record data is read here.
void FormKenshin9050::build()
{
    Ui& u = *ui_;
    QAction* exitAction = nullptr;
    QVBoxLayout* outer = FormFrame(*this, kTitle, 13350, 10500, exitAction);
    for (QLabel** l : {&u.lblCD, &u.lblName, &u.lblStatus, &u.lblSend, &u.lblMsg}) *l = new QLabel(this);
    u.lblCD->setObjectName(QStringLiteral("LblCD"));
    u.lblName->setObjectName(QStringLiteral("LblName"));
    u.lblStatus->setObjectName(QStringLiteral("LblStatus"));
    u.lblSend->setObjectName(QStringLiteral("LblSend"));
    u.lblMsg->setObjectName(QStringLiteral("LblMsg"));
    u.lblCD->setStyleSheet(QStringLiteral("font-weight: bold;"));
    u.lblName->setStyleSheet(QStringLiteral("font-weight: bold;"));
    u.lblMsg->setStyleSheet(QStringLiteral("color: red;"));

    // The pane scrolls as one (the window is shorter than its content).
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("Picture1"));
    scroll->setWidgetResizable(true);
    qz::detail::twips::ScrolledByItsBarOnly(scroll);
    // One click or page step moves the content by 200 twips.
    scroll->verticalScrollBar()->setSingleStep(200 / 15);
    // At 15 twips to the pixel the integer division gives a step of 13 pixels.
    scroll->verticalScrollBar()->setPageStep(200 / 15);
    auto* pane = new QWidget;
    auto* paneLayout = new QVBoxLayout(pane);
    scroll->setWidget(pane);
    outer->addWidget(scroll, 1);
    paneLayout->addWidget(u.lblCD);
    paneLayout->addWidget(u.lblName);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(u.lblStatus);
    statusRow->addWidget(u.lblSend);
    statusRow->addWidget(u.lblMsg, 1);
    paneLayout->addLayout(statusRow);

    controls::XPContainer* input = FormPanel(pane, "入力情報", "XPContainer1");
    auto* g = new QGridLayout(input);
    // The box itself refuses characters beyond maxLength. 32767 is QLineEdit's own default, so the
    // two name boxes given that number are in effect unlimited.
    auto box = [&](const char* name, int maxLength) {
        auto* b = new QLineEdit(input);
        b->setObjectName(QString::fromUtf8(name));
        b->setMaxLength(maxLength);
        b->setFixedWidth(110);
        return b;
    };
    auto field = [&](int row, int col, const char* caption, QWidget* w) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), input), row, col);
        g->addWidget(w, row, col + 1);
    };
    auto* idRow = new QWidget(input);
    auto* idl = new QHBoxLayout(idRow);
    idl->setContentsMargins(0, 0, 0, 0);
    idl->addWidget(box("TxtKanjyaid", 13));
    QPushButton* srch = new QmButtonXPBlue(idRow);
    srch->setText(QString::fromUtf8("患者検索"));
    srch->setObjectName(QStringLiteral("BtnSrch"));
    idl->addWidget(srch);
    field(0, 0, "患者ID", idRow);
    field(0, 2, "受診日", box("TxtKensaYmd", 13));
    field(1, 0, "氏　名", box("TxtShimei", 32767));
    field(1, 2, "氏名カナ", box("TxtShimeikana", 32767));
    field(2, 0, "性　別", u.groups.add(input, "OpSex", {"男", "女"}));
    field(2, 2, "生年月日", box("TxtBirth", 9));
    field(3, 0, "事業所記号", box("TxtKigou", 9));
    field(3, 2, "被保険者番号", box("TxtBango", 9));

    // Rows 0 to 3 hold the header fields, so the items start at row 4.
    int row = 4;
    std::string_view group;
    int col = 0;
    for (int i = 0; i < kTyped9050; ++i) {
        const Item9050& it = kItems9050[i];
        // Items of one group must stand together in kItems9050, since a heading is added whenever
        // the group differs from that of the item before. A part-filled row is closed first: after
        // five items col is 2 and row steps once more, after six col is back at 0 and row has
        // already moved on.
        if (it.group != group) {
            group = it.group;
            if (col) ++row;
            col = 0;
            auto* heading = new QLabel(Q(it.group), input);
            heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
            g->addWidget(heading, row++, 0, 1, 6);
        }
        // The item index is part of the name, and store() relies on it to focus a refused box.
        const std::string n = std::to_string(i);
        auto* caption = new QLabel(Q(it.caption), input);
        caption->setObjectName(Q("LblSname" + n));
        auto* b = new QLineEdit(input);
        b->setObjectName(Q("TxtSname" + n));
        b->setMaxLength(it.maxLength);
        b->setAlignment(Qt::AlignCenter);
        b->setFixedWidth(80);
        auto* unit = new QLabel(Q(it.unit), input);
        unit->setObjectName(Q("LblStani" + n));
        auto* code = new QLabel(Q(it.code), input);
        code->setObjectName(Q("LblSCD" + n));
        code->hide();
        // Kept in table order, which other methods count on: 0 is height, 1 weight, and 2 to 4
        // take the computed figures.
        u.boxes[i] = b;
        auto* cell = new QWidget(input);
        auto* cl = new QHBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->addWidget(b);
        cl->addWidget(unit);
        cl->addStretch();
        // An item takes two grid columns, so three items fill columns 0 to 5, the same six the
        // heading spans.
        g->addWidget(caption, row, col * 2);
        g->addWidget(cell, row, col * 2 + 1);
        if (++col == 3) {
            col = 0;
            ++row;
        }
    }
    paneLayout->addWidget(input);

    controls::XPContainer* data = FormPanel(pane, "取込データ", "XPContainer4");
    auto* dl = new QVBoxLayout(data);
    u.list = new QTreeWidget(data);
    u.list->setObjectName(QStringLiteral("LViewData"));
    u.list->setRootIsDecorated(false);
    u.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    u.list->setMinimumHeight(260);
    dl->addWidget(u.list);
    paneLayout->addWidget(data);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    u.update = SilverButton(this, "更　新", "BtnUpdate");
    buttons->addWidget(u.update);
    outer->addLayout(buttons);

    connect(srch, &QPushButton::clicked, this, [this] { search(); });
    connect(u.update, &QPushButton::clicked, this, [this] { store(); });
    u.binding = std::make_unique<FormBinding>(*this, k9050Bindings);
    // Qt calls the event filter installed last first. Adding the window's own filter to the weight
    // box after the walk driver lets it see Enter even if an earlier filter on that box consumes
    // the key.
    u.walk = new EnterWalkDriver(*this, k9050Walk);
    // Enter in the weight box also computes BMI and the weights (the walk moves the focus on).
    u.boxes[1]->installEventFilter(this);
}

// Only watches the key and never consumes it itself, so the normal handling of Enter goes on
// afterwards. Key_Return is the main key, Key_Enter the one on the number pad.
bool FormKenshin9050::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->boxes[1] && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) bmiCalc();
    }
    return QDialog::eventFilter(watched, event);
}

FormKenshin9050::FormKenshin9050(const FormEnv& env, std::string keyNo, QWidget* parent)
    : QDialog(parent), env_(env), keyNo_(std::move(keyNo)), ui_(std::make_unique<Ui>())
{
    // form and prompter come first, because text() and setText() work through form and headDisp()
    // may have to show a message. If headDisp() fails, the constructor ends with loaded_ still
    // false and ShowForm does not run the dialog.
    ui_->form = this;
    ui_->prompter = FormPrompter(*this, env_.prompter, ui_->ownPrompter);
    qz::WaitPointer wait;
    build();
    ui_->lblCD->setText(Q(InstitutionLine9050(*env_.settings)));
    ui_->lblName->setText(Q(KindLine9050(*env_.settings)));
    if (!headDisp()) return;
    bodyDisp();
    // Must follow headDisp() and bodyDisp(): store() takes a box that still holds this text as not
    // edited. Taken earlier, the snapshot would miss the loaded values and each of them would look
    // typed by the user.
    ui_->shown = ui_->binding->snapshot();
    PlaceForm(*this, *env_.settings);
    wait.restore();
    FocusSelect(*this, "TxtKanjyaid");
    loaded_ = true;
}

FormKenshin9050::~FormKenshin9050() = default;

bool FormKenshin9050::headDisp()
{
    // A read that throws ends like a record without header: head stays empty, the message is shown
    // and the load stops.
    Ui& u = *ui_;
    std::optional<qz::detail::Row> head;
    try {
        head = qz::detail::ReadHeader(*env_.db, keyNo_, true);
    } catch (const std::exception&) {
    }
    if (!head) {
        // Nothing to edit: a store would write a patient and items without their record.
        u.prompter->Message(kNoHeaderText, kNoHeaderTitle, qz::detail::MsgIcon::Error);
        return false;
    }
    u.setText("TxtKensaYmd", head->get("KENSAYMD"));
    const std::string status = head->get("STATUS");
    if (!status.empty()) {
        std::string name;
        StatusEdit(status, name, "1");
        u.lblStatus->setText(Q(status + " ( " + name + " )"));
    }
    u.lblSend->setText(Q(head->get("SENDMSG")));
    // Blanked before the patient is looked up, so a record without patient ID opens with these
    // fields empty. Choice 0 selects neither sex.
    for (const char* name : {"TxtKanjyaid", "TxtShimei", "TxtShimeikana", "TxtKigou", "TxtBango"}) u.setText(name, "");
    u.groups.choose("OpSex", 0);
    const std::string id = head->get("KANJYAID");
    if (!id.empty()) {
        u.setText("TxtKanjyaid", id);
        showPatient(id, false);
    }
    u.lblMsg->setText(Q(head->get("ERRMSG")));
    return true;
}

void FormKenshin9050::bodyDisp()
{
    QTreeWidget* list = ui_->list;
    list->clear();
    list->setColumnCount(8);
    list->setHeaderLabels({QStringLiteral("CD"), QString::fromUtf8("検査名"), QString::fromUtf8("　"),
                           QString::fromUtf8("基準値"), QString::fromUtf8("基準値"), QString::fromUtf8("検査値"),
                           QString::fromUtf8("単位"), QString::fromUtf8("フラグ")});
    // In twips, 15 to the pixel: 2000 becomes 133 pixels and 600 becomes 40.
    const int widths[] = {2000, 2000, 600, 1200, 1200, 1800, 1500, 1500};
    for (int c = 0; c < 8; ++c) list->setColumnWidth(c, widths[c] / 15);
    std::vector<qz::detail::ItemRow> rows;
    try {
        rows = qz::detail::ReadItems(*env_.db, keyNo_);
    } catch (const std::exception&) {
        return;
    }
    // The typed items into their boxes (a later row of a code wins), every row into the list.
    BodyRows values;
    for (const auto& r : rows) {
        // values takes the empty rows too, while a box is set only from a row with a value. Rows
        // "12.0" and then "" of one code therefore leave 12.0 in the box, and both rows appear in
        // the list.
        values.emplace_back(r.code, r.value);
        if (!r.value.empty()) ui_->binding->set(r.code, r.value);
        new QTreeWidgetItem(list, {Q(r.code), Q(r.name), Q(r.flag), Q(r.from), Q(r.to), Q(r.value), Q(r.unit),
                                   Q(r.comment)});
    }
    ui_->loaded = StoredValues(values);
    list->setCurrentItem(nullptr);
    list->clearSelection();
}

// Does for a box what Enter does there, without needing a key event. An index outside the typed
// items is ignored, which keeps the array access in bounds.
void FormKenshin9050::enterIn(int index)
{
    if (index < 0 || index >= kTyped9050) return;
    ui_->walk->enter(ui_->boxes[index]);
    if (index == 1) bmiCalc();
}

void FormKenshin9050::bmiCalc()
{
    // BodyFiguresOf may return nothing for the two texts; boxes 2 to 4 then keep what they held
    // instead of being blanked.
    Ui& u = *ui_;
    if (const auto f = BodyFiguresOf(S(u.boxes[0]->text()), S(u.boxes[1]->text()))) {
        u.boxes[2]->setText(Q(f->bmi));
        u.boxes[3]->setText(Q(f->standardWeight));
        u.boxes[4]->setText(Q(f->upperWeight));
    }
}

void FormKenshin9050::search()
{
    Ui& u = *ui_;
    // Trim serves only the test for an empty ID; the lookup gets the text as typed. The patient
    // found is merely shown, and reaches the record only through store().
    const std::string id = u.text("TxtKanjyaid");
    if (Trim(id).empty()) {
        u.prompter->Message("患者IDを入力して下さい。", env_.msgTitle, qz::detail::MsgIcon::Error);
        FocusSelect(*this, "TxtKanjyaid");
        return;
    }
    for (const char* name : {"TxtShimei", "TxtShimeikana", "TxtBirth"}) u.setText(name, "");
    u.groups.choose("OpSex", 0);
    showPatient(id, true);
}

void FormKenshin9050::showPatient(const std::string& id, bool searched)
{
    // Used by the load and by the search button, which differ only in `searched`, handed on to
    // PatientChoice for the sex. Of the 15 entries this window uses the first six.
    Ui& u = *ui_;
    // The patient master's name, kana, sex, birth date, office symbol and insured number.
    const std::array<std::string, 15> p = PatientOf(*env_.db, id);
    u.setText("TxtShimei", p[0]);
    u.setText("TxtShimeikana", p[1]);
    u.setText("TxtBirth", p[3]);
    u.groups.choose("OpSex", PatientChoice(p[2], searched));
    u.setText("TxtKigou", p[4]);
    u.setText("TxtBango", p[5]);
}

// Goes through header checks, box checks, confirmation, request, grades and write, in that order.
// A refusal, a declined confirmation or an exception returns with the window open and stored_
// unchanged, so the user can go on editing.
void FormKenshin9050::store()
{
    Ui& u = *ui_;
    const auto failed = RunHeaderChecks(k9050HeaderChecks, [&](std::string_view field) -> std::string {
        if (field == "OpSex") {
            // A group with nothing chosen is reported as empty text, not as "0", so the checks see
            // it just like an empty box.
            const int n = u.groups.chosen(field);
            return n ? std::to_string(n) : std::string();
        }
        return u.text(field);
    });
    if (failed) {
        u.prompter->Message(failed->message, env_.msgTitle, qz::detail::MsgIcon::Error);
        FocusSelect(*this, failed->focus);
        return;
    }
    // Box by box: a box that passes is rewritten with its mask before the next is checked.
    std::array<std::string, kTyped9050> typed;
    // typed keeps the text from before the mask, which the comparison with shown needs further
    // down. The first refused box ends the loop: those before it already carry their mask, those
    // after it are untouched.
    for (int i = 0; i < kTyped9050; ++i) {
        typed[i] = S(u.boxes[i]->text());
        const BoxCheck r = CheckBox9050(i, typed[i]);
        if (!r.message.empty()) {
            u.prompter->Message(r.message, env_.msgTitle, qz::detail::MsgIcon::Error);
            FocusSelect(*this, "TxtSname" + std::to_string(i));
            return;
        }
        u.boxes[i]->setText(Q(r.text));
    }
    if (!u.prompter->Confirm("検査データを更新します", env_.msgTitle)) return;

    StoreRequest req;
    req.keyNo = keyNo_;
    qz::db::HeadPatientEdit& e = req.patient;
    e.kanjyaId = Trim(u.text("TxtKanjyaid"));
    e.name = Trim(u.text("TxtShimei"));
    e.kana = Trim(u.text("TxtShimeikana"));
    // Anything but choice 1 becomes "2", so a missing choice cannot be told from female here. Only
    // the header checks above still see it as empty.
    e.sex = u.groups.chosen("OpSex") == 1 ? "1" : "2";
    e.ymdText = u.text("TxtKensaYmd");
    e.birthYmd = Trim(u.text("TxtBirth"));
    e.komoku03 = Trim(u.text("TxtKigou"));
    e.komoku04 = Trim(u.text("TxtBango"));
    // The ID goes in as it stands in the box, while patient.kanjyaId is trimmed.
    req.line = {e.ymdText, u.text("TxtKanjyaid"), "9050", "健診"};
    // A code without an entry gives empty text, so an item that had no stored row takes part in
    // the comparison as empty.
    auto at = [](const auto& m, std::string_view code) {
        auto it = m.find(code);
        return it == m.end() ? std::string() : it->second;
    };
    StoreResult result;
    try {
        qz::sql::Database& db = *env_.db;
        // Pushed in box order, so req.items[i] belongs to box i. stored() below depends on this,
        // which is why the grades are appended only after the loop.
        for (int i = 0; i < kTyped9050; ++i) {
            const ItemDef def = Def9050(i);
            const std::string value = S(u.boxes[i]->text());
            // The mask is the store's, not the user's: a box left as loaded stays untouched.
            std::string shown = at(u.shown, def.code);
            // Suppose the load left "65" and the mask made it "65.0". typed is still "65", so
            // shown is raised to "65.0" and equals value: no edit. Had the user typed "66", shown
            // would stay "65" and differ from "66.0".
            if (typed[i] == shown) shown = value;
            req.items.push_back({def, value, shown, at(u.loaded, def.code)});
        }
        // The grades follow what this store writes for BMI and pressure and the laboratory values
        // the set holds now.
        EvaluationInput in;
        in.sex = e.sex == "1" ? Sex::Male : Sex::Female;
        // Combines the item with the value the database holds at this moment, so the grades are
        // judged on what the store will leave there and not on the box alone. Index 2 is BMI, 15
        // and 16 are the two pressures.
        auto stored = [&](int i) { return ValueToStore(req.items[i], qz::db::KensaDtGet(db, keyNo_, req.items[i].def.code)); };
        in.bmi = stored(2);
        in.systolic = stored(15);
        in.diastolic = stored(16);
        in.labValue = [&](std::string_view code) { return qz::db::KensaDtGet(db, keyNo_, code); };
        const auto grades = EvaluationGrades(in);
        // A grade has no box: it is always the user's (shown "" never equals a grade code).
        for (int k = 0; k < 8; ++k) req.items.push_back({Def9050(kTyped9050 + k), grades[k], "", ""});
        // The request now holds 25 items: the typed ones at 0 to 16 and the grades at 17 to 24.
        // The reads for the grades share this try block, so a failure in them is reported the same
        // way and nothing is handed to StoreRecord.
        result = StoreRecord(db, req);
    } catch (const std::exception& ex) {
        u.prompter->Message(std::string("データベースの更新に失敗しました。\n") + ex.what(), env_.msgTitle,
                            qz::detail::MsgIcon::Error);
        return;
    }
    // The header was no longer there at the time of the store. The window closes through reject()
    // with stored_ still false, as there is no record left to edit.
    if (result == StoreResult::NoHeader) {
        u.prompter->Message(kNoHeaderText, kNoHeaderTitle, qz::detail::MsgIcon::Error);
        reject();
        return;
    }
    u.prompter->Message(kStoredText, env_.msgTitle, qz::detail::MsgIcon::Information);
    stored_ = true;
    accept();
}

} // namespace qz::healthcheck
