// First: the detail headers name a member `slots`, which Qt's keyword macro would rewrite.
#include "main/detail/DetailRules.h"
#include "main/detail/RecordLayout.h"
#include "main/healthcheck/FormParts.h"

#include "main/jdome/form/FormJdome.h"

#include "main/controls/QmButtonXPBlue.h"
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/tab/ucXTab.h"
#include "base/ui/WaitPointer.h"
#include "base/database/KensaBody.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Settings.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "main/healthcheck/EnterWalkDriver.h"
#include "main/healthcheck/HandOverSettings.h"
#include "main/healthcheck/HeaderChecks.h"
#include "main/healthcheck/HealthRecord.h"
#include "main/healthcheck/LaboWait.h"
#include "main/jdome/JdomeLabo.h"
#include "main/jdome/JdomeRecord.h"
#include "main/jdome/JdomeStore.h"
#include "main/jdome/form/JdomeLayout.h"
#include "main/jdome/form/JdomePast.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qz::jdome {

using namespace qz::healthcheck;
using qz::detail::MsgIcon;

namespace {

constexpr const char* kTitle = "糖尿病データベース(J-Dome)データ入力";
constexpr const char* kStoreFailed = "データベースの更新に失敗しました。";
constexpr const char* kReadFailed = "データベースの読み込みに失敗しました。";
// The description of a setting that is read as a truth value but is none.
constexpr const char* kTypeMismatch = "型が一致しません。";

// Enter in a box moves on to the next one; the patient ID goes on to the search button.
constexpr WalkStep kJdomeWalk[] = {
    {"TxtKanjyaid", "BtnSrch"}, {"TxtCm", "TxtKg"},     {"TxtBP1", "TxtBP2"},   {"TxtBP2", "TxtGLU1"},
    {"TxtGLU1", "TxtGLU2"},     {"TxtGLU2", "TxtA1c"},  {"TxtA1c", "TxtTCol"},  {"TxtTCol", "TxtTG"},
    {"TxtTG", "TxtHDL"},        {"TxtHDL", "TxtALT"},   {"TxtALT", "TxtCRE"},   {"TxtCRE", "TxtALB"},
};

} // namespace

// The widgets the other methods need again, as plain pointers: Qt's parent chain owns them, and
// ownPrompter is the one member that owns what it points to. read() and write() carry the answers
// between the widgets and a JdomeControls value, so the answer rules work on values and never
// touch a widget.
struct FormJdome::Ui {
    QWidget* form = nullptr;
    QLabel* lblCD = nullptr;
    qz::ucXTab* tabs = nullptr;
    QTreeWidget* past = nullptr;
    QPushButton* laboGet = nullptr;
    QCheckBox* consent = nullptr;
    OptionGroups groups;      // the answer groups and OpSex
    qz::detail::Prompter* prompter = nullptr;
    std::unique_ptr<qz::detail::Prompter> ownPrompter;
    LaboWait* laboWait = nullptr;

    std::string text(std::string_view name) const { return TextOf(*form, name); }
    void setText(std::string_view name, std::string_view value) const { SetText(*form, name, value); }
    // Finds a check box by the name build() gave it, the array name plus a member number from 1:
    // "ChkToounyo" and 3 give "ChkToounyo3". An unknown name gives null, and read() and write()
    // use the result unchecked, so build() must have run first.
    QCheckBox* check(std::string_view array, int member) const
    {
        return form->findChild<QCheckBox*>(Q(std::string(array) + std::to_string(member)));
    }

    JdomeControls read() const
    {
        JdomeControls c;
        for (const std::string_view box : JdomeTextBoxes()) c.setText(box, text(box));
        for (const AnswerGroup& g : JdomeGroups()) {
            // An option group holds one number, 0 for no answer; a tick group holds one flag per
            // member and so needs the loop below.
            if (g.options) {
                c.choose(g.control, groups.chosen(g.control));
                continue;
            }
            for (int m = 1; m <= static_cast<int>(g.captions.size()); ++m) c.tick(g.control, m, check(g.control, m)->isChecked());
        }
        c.consent = consent->isChecked();
        return c;
    }

    // The mirror of read(): it sets the same controls from `c`. Callers read, change the value and
    // write it back, so what they leave alone returns unchanged. A control added to one of the two
    // has to be added to the other.
    void write(const JdomeControls& c) const
    {
        for (const std::string_view box : JdomeTextBoxes()) setText(box, c.text(box));
        for (const AnswerGroup& g : JdomeGroups()) {
            if (g.options) {
                groups.choose(g.control, c.choice(g.control));
                continue;
            }
            for (int m = 1; m <= static_cast<int>(g.captions.size()); ++m) check(g.control, m)->setChecked(c.isTicked(g.control, m));
        }
        consent->setChecked(c.consent);
    }
};

// The order of the body matters: formLoad() fills widgets that build() makes, and it may have to
// show a message, so the prompter is set before both. A constructor can return no result, so the
// outcome of the load is kept for loaded().
FormJdome::FormJdome(const FormEnv& env, std::string keyNo, QWidget* parent)
    : QDialog(parent), env_(env), keyNo_(std::move(keyNo)), ui_(std::make_unique<Ui>())
{
    setObjectName(QStringLiteral("FormJdome"));
    ui_->form = this;
    ui_->prompter = FormPrompter(*this, env_.prompter, ui_->ownPrompter);
    build();
    loaded_ = formLoad();
}

// Defined here because Ui is incomplete in the header, and unique_ptr needs the complete type to
// delete it.
FormJdome::~FormJdome() = default;

LaboWait& FormJdome::laboWait() { return *ui_->laboWait; }

// Makes the widgets and connections once and puts no record data in them; formLoad() does that and
// may run again on the same widgets. The object names set here are more than labels: text(),
// setText() and check() find the controls by them.
void FormJdome::build()
{
    Ui& u = *ui_;
    QAction* exit = nullptr;
    QVBoxLayout* outer = FormFrame(*this, kTitle, 13470, 11250, exit);

    auto box = [this](QWidget* parent, const char* name, int width) {
        auto* b = new QLineEdit(parent);
        b->setObjectName(QString::fromUtf8(name));
        b->setFixedWidth(width);
        return b;
    };
    // The header frame: patient, dates, consent, buttons and the past-data list.
    controls::XPContainer* head = FormPanel(this, "入力情報", "XPContainer1");
    auto* hl = new QHBoxLayout(head);
    auto* fields = new QGridLayout;
    hl->addLayout(fields, 3);
    u.lblCD = new QLabel(head);
    u.lblCD->setObjectName(QStringLiteral("LblCD"));
    fields->addWidget(u.lblCD, 0, 0, 1, 4);
    auto caption = [&](const char* text, int row, int col) {
        fields->addWidget(new QLabel(QString::fromUtf8(text), head), row, col);
    };
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(box(head, "TxtKanjyaid", 110));
    auto* srch = new qz::QmButtonXPBlue(head);
    srch->setObjectName(QStringLiteral("BtnSrch"));
    srch->setCaption(QStringLiteral("患者検索"));
    idRow->addWidget(srch);
    idRow->addStretch();
    caption("患者ID", 1, 0);
    fields->addLayout(idRow, 1, 1, 1, 3);
    caption("氏　名", 2, 0);
    fields->addWidget(box(head, "TxtShimei", 160), 2, 1);
    caption("氏名カナ", 2, 2);
    fields->addWidget(box(head, "TxtShimeikana", 160), 2, 3);
    caption("性　別", 3, 0);
    // The order gives the member numbers: 男性 is 1 and 女性 is 2, as JdomeHeader::sex and
    // showPatient() expect.
    const std::string_view sexes[] = {"男性", "女性"};
    fields->addWidget(u.groups.add(head, "OpSex", sexes), 3, 1);
    caption("生年月日", 3, 2);
    auto* birthRow = new QHBoxLayout;
    birthRow->addWidget(box(head, "TxtBirth", 90));
    auto* age = box(head, "TxtAge", 40);
    // The age is worked out from the birth date in showPatient() and is not part of what update()
    // stores, so it takes no typing.
    age->setReadOnly(true);
    birthRow->addWidget(age);
    birthRow->addStretch();
    fields->addLayout(birthRow, 3, 3);
    caption("診察日", 4, 0);
    fields->addWidget(box(head, "TxtKensaYmd", 90), 4, 1);
    u.consent = new QCheckBox(QStringLiteral("同意取得"), head);
    u.consent->setObjectName(QString::fromUtf8(kConsentBox));
    fields->addWidget(u.consent, 4, 2);
    auto* buttons = new QHBoxLayout;
    QPushButton* update = SilverButton(head, "更　新", "BtnUpdate");
    u.laboGet = SilverButton(head, "血液データ取込", "BtnLaboGet");
    buttons->addWidget(update);
    buttons->addWidget(u.laboGet);
    buttons->addStretch();
    fields->addLayout(buttons, 5, 0, 1, 4);

    controls::XPContainer* pastFrame = FormPanel(head, "過去データ", "FramePast");
    auto* pl = new QVBoxLayout(pastFrame);
    u.past = new QTreeWidget(pastFrame);
    u.past->setObjectName(QStringLiteral("LViewPast"));
    qz::detail::twips::TickBySpace(u.past);
    u.past->setRootIsDecorated(false);
    u.past->setEditTriggers(QAbstractItemView::NoEditTriggers);
    u.past->setSelectionMode(QAbstractItemView::SingleSelection);
    u.past->setHeaderLabels({QStringLiteral("No."), QStringLiteral("診察日")});
    // Whole-number division: the columns become 106 and 310 pixels wide.
    u.past->header()->resizeSection(0, 1600 / 15);
    u.past->header()->resizeSection(1, 4650 / 15);
    u.past->setFixedHeight(130);
    pl->addWidget(u.past);
    QPushButton* copy = SilverButton(pastFrame, "データコピー", "BtnCopy");
    pl->addWidget(copy, 0, Qt::AlignRight);
    hl->addWidget(pastFrame, 2);
    outer->addWidget(head);

    // The answer area: seven tabs of question rows.
    u.tabs = new qz::ucXTab(this);
    u.tabs->ReadProperties(qz::ucXTab::WindowDesign());
    u.tabs->setObjectName(QStringLiteral("ucXTab11"));
    u.tabs->setTabCount(kJdomeTabCount);
    for (int t = 0; t < kJdomeTabCount; ++t) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->setVerticalSpacing(6);
        int row = 0;
        for (const AnswerRow& r : JdomeTabRows(t)) {
            if (r.kind() == RowKind::Boxes) {
                // A caption and its box with unit take two columns, so the second box of a row
                // starts in column 2 and a row of three fills columns 0 to 5.
                int col = 0;
                for (const AnswerBox& b : r.boxes) {
                    grid->addWidget(new QLabel(Q(b.caption), page), row, col++);
                    auto* cell = new QHBoxLayout;
                    // The name is a string_view, which need not end in a null character, so it is
                    // copied to a string first. The temporary lives until box() has returned, and
                    // box() makes its own QString of it.
                    cell->addWidget(box(page, std::string(b.name).c_str(), 70));
                    auto* unit = new QLabel(Q(b.unit), page);
                    if (!b.unitName.empty()) unit->setObjectName(Q(b.unitName));
                    cell->addWidget(unit);
                    cell->addStretch();
                    grid->addLayout(cell, row, col++);
                }
                ++row;
                continue;
            }
            // The row only names its group; the captions and the choice between options and ticks
            // come from JdomeGroup. It is used without a null check, so a control named in the
            // layout must exist there too.
            const AnswerGroup* g = JdomeGroup(r.control);
            if (r.side.empty()) {
                grid->addWidget(new QLabel(Q(r.label), page), row, 0, Qt::AlignTop);
            } else {
                auto* cell = new QHBoxLayout;
                auto* side = new QLabel(Q(r.side), page);
                // A hidden widget normally gives up its room in a layout. Here it keeps it, so the
                // label of the second row (足病変) starts at the same place as the one above (足白癬).
                QSizePolicy keep = side->sizePolicy();
                keep.setRetainSizeWhenHidden(true);
                side->setSizePolicy(keep);
                side->setVisible(r.sideShown);
                cell->addWidget(side);
                cell->addWidget(new QLabel(Q(r.label), page));
                cell->addStretch();
                grid->addLayout(cell, row, 0, Qt::AlignTop);
            }
            QWidget* members = nullptr;
            if (g->options) {
                members = u.groups.add(page, std::string(g->control), g->captions, r.perLine);
                // The filter lets eventFilter() see double clicks on these answers. The OpSex
                // buttons above are not given it.
                for (QAbstractButton* b : u.groups.group(g->control)->buttons()) b->installEventFilter(this);
            } else {
                members = new QWidget(page);
                auto* ml = new QGridLayout(members);
                ml->setContentsMargins(0, 0, 0, 0);
                for (int m = 1; m <= static_cast<int>(g->captions.size()); ++m) {
                    auto* c = new QCheckBox(Q(g->captions[static_cast<std::size_t>(m - 1)]), members);
                    c->setObjectName(Q(std::string(g->control) + std::to_string(m)));
                    const int at = m - 1;
                    // With perLine 4, member 6 has at = 5 and lands in row 1, column 1. With
                    // perLine 0 the members all stand in row 0.
                    ml->addWidget(c, r.perLine > 0 ? at / r.perLine : 0, r.perLine > 0 ? at % r.perLine : at);
                }
                // The stretch goes to the first column after the boxes, for example column 4 when
                // perLine is 4, so spare width gathers at the right and the boxes stay together at
                // the left.
                ml->setColumnStretch(r.perLine > 0 ? r.perLine : static_cast<int>(g->captions.size()), 1);
            }
            // Spans columns 1 to 5, the rest of the width a row of three boxes uses, so a long
            // group does not widen a single box column.
            grid->addWidget(members, row, 1, 1, 5);
            ++row;
        }
        grid->setRowStretch(row, 1);
        grid->setColumnStretch(5, 1);
        u.tabs->setPage(t, page);
    }
    outer->addWidget(u.tabs, 1);

    connect(srch, &QPushButton::clicked, this, [this] { search(); });
    // this-> is required: within build() the plain name `update` means the local button, not the
    // method.
    connect(update, &QPushButton::clicked, this, [this] { this->update(); });
    connect(copy, &QPushButton::clicked, this, [this] { copyPast(); });
    connect(u.laboGet, &QPushButton::clicked, this, [this] { fetchLabo(); });
    connect(u.past, &QTreeWidget::itemDoubleClicked, this, [this] { openPast(); });
    new EnterWalkDriver(*this, kJdomeWalk, u.tabs);
    u.laboWait = new LaboWait(this);
}

bool FormJdome::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on an answer takes the group's answer back (the first click chose it).
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto* b = qobject_cast<QRadioButton*>(watched); b && b->group()) {
            // Member 0 clears the group. This relies on the button group's object name being the
            // control name that OptionGroups knows it by.
            if (b->isChecked()) ui_->groups.choose(S(b->group()->objectName()), 0);
            // The event stops here. Passed on, the button would treat the double click as one more
            // press, and its release would choose the answer again.
            return true;
        }
    return QDialog::eventFilter(watched, event);
}

// ---- loading -------------------------------------------------------------------------------

bool FormJdome::formLoad()
{
    // Shows the record keyNo_, both at construction and again from openPast(), so whatever the
    // last record left in the members is cleared first.
    qz::WaitPointer wait;
    pastCnt_ = 0;
    kanjyaIdDisp_.clear();
    kensaYmdDisp_.clear();
    const qz::Settings& s = *env_.settings;
    ui_->lblCD->setText(Q("(" + s.Get("User", "HospCD") + ") " + s.Get("User", "HospName")));
    // The answers are reset before the record is read, because kensaBodyDisp() starts from the
    // controls as they stand and an answer of the record shown before could otherwise remain.
    komokuSet();
    if (!kensaHeadDisp(keyNo_, 0)) return false;
    kensaBodyDisp(keyNo_, 0);
    // Has to come after kensaHeadDisp(), which sets the patient ID that the list is read for.
    kensaPast();
    PlaceForm(*this, s);
    for (int t = 0; t < kJdomeTabCount; ++t) ui_->tabs->setTabCaption(t, Q(kJdomeTabCaptions[static_cast<std::size_t>(t)]));
    ui_->tabs->setActiveTab(0);
    wait.restore();
    FocusSelect(*this, "TxtKanjyaid");
    return true;
}

void FormJdome::komokuSet()
{
    JdomeControls c = ui_->read();
    JdomeFormReset(c);
    ui_->write(c);
}

// With copyFlg 0 it shows the record's date and patient. With another value it still reads the
// header of `key`, so a missing record is reported, but then puts the kept date in the box and
// leaves the patient alone. False means that a message was shown.
bool FormJdome::kensaHeadDisp(const std::string& key, int copyFlg)
{
    std::optional<HeadShown> head;
    try {
        head = ReadHead(*env_.db, key);
    } catch (const qz::sql::SqliteError& e) {
        ui_->prompter->Message(std::string(kReadFailed) + "\n" + e.what(), env_.msgTitle, MsgIcon::Critical);
        return false;
    }
    if (!head) {
        ui_->prompter->Message(kNoHeaderText, kNoHeaderTitle, MsgIcon::Critical);
        return false;
    }
    ui_->setText("TxtKensaYmd", copyFlg == 0 ? head->kensaYmd : kensaYmdKeep_);
    // Taken from the box, not from the header, so it holds the date as shown in both modes.
    kensaYmdDisp_ = ui_->text("TxtKensaYmd");
    // A copy takes the answers of the past record only: the patient shown stays.
    if (copyFlg != 0) return true;
    // Emptied before the ID is looked at, so a header without a patient does not keep the previous
    // patient on screen. Such a header still counts as loaded.
    for (const char* name : {"TxtKanjyaid", "TxtShimei", "TxtShimeikana", "TxtBirth", "TxtAge"}) ui_->setText(name, "");
    ui_->groups.choose("OpSex", 0);
    if (head->kanjyaId.empty()) return true;
    ui_->setText("TxtKanjyaid", head->kanjyaId);
    kanjyaIdDisp_ = ui_->text("TxtKanjyaid");
    showPatient(kanjyaIdDisp_);
    return true;
}

// Fills name, kana, birth date, sex and age for `id`. A patient with no sex on record leaves OpSex
// untouched, so both callers clear the group beforehand.
void FormJdome::showPatient(const std::string& id)
{
    const std::array<std::string, 15> p = PatientOf(*env_.db, id);
    ui_->setText("TxtShimei", p[0]);
    ui_->setText("TxtShimeikana", p[1]);
    ui_->setText("TxtBirth", p[3]);
    if (!p[2].empty()) {
        // Only 1 and 2 are members of OpSex: "2" chooses 女性, while "9" or a text that is no number
        // ends as 0, no choice.
        const int sex = IsNumeric(p[2]) ? static_cast<int>(Val(p[2])) : 0;
        ui_->groups.choose("OpSex", sex == 1 || sex == 2 ? sex : 0);
    }
    const std::string today = env_.today ? env_.today() : std::string();
    // The age follows the birth date just put in the box. Without a clock in env_.today the day
    // passed on is empty.
    ui_->setText("TxtAge", std::to_string(JdomeAge(ui_->text("TxtBirth"), today)));
}

// Lays the record's rows over the current answers. When the read fails the method returns before
// touching the controls, so they stay as they were. copyFlg is handed on, as JdomeBodyShow treats
// a copied record differently from a shown one.
void FormJdome::kensaBodyDisp(const std::string& key, int copyFlg)
{
    BodyRows rows;
    try {
        rows = ReadBodyRows(*env_.db, key);
    } catch (const qz::sql::SqliteError& e) {
        ui_->prompter->Message(std::string(kReadFailed) + "\n" + e.what(), env_.msgTitle, MsgIcon::Critical);
        return;
    }
    JdomeControls c = ui_->read();
    JdomeBodyShow(c, rows, copyFlg);
    ui_->write(c);
}

// Builds the list anew for keyNo_ and kanjyaIdDisp_. List and count are emptied first, so each
// early return leaves an empty list with pastCnt_ at 0. Rebuilding also drops the ticks.
void FormJdome::kensaPast()
{
    QTreeWidget* list = ui_->past;
    list->clear();
    pastCnt_ = 0;
    std::vector<PastRecord> rows;
    // The past list reads the setting as a truth value: one that is neither a number nor a truth
    // word leaves the list empty and says so, as any failure of the list does.
    const std::optional<bool> hideDeleted = qz::detail::ReadsAsBoolean(env_.settings->Get("User", "DeleteDisp"));
    if (!hideDeleted) {
        ui_->prompter->Message(kTypeMismatch, env_.msgTitle + " (KensaPast)", MsgIcon::Critical);
        return;
    }
    try {
        // The last argument is the setting turned round: true in DeleteDisp passes false.
        rows = JdomePastRecords(*env_.db, keyNo_, kanjyaIdDisp_, !*hideDeleted);
    } catch (const qz::sql::SqliteError& e) {
        ui_->prompter->Message(e.what(), env_.msgTitle + " (KensaPast)", MsgIcon::Critical);
        return;
    }
    for (const PastRecord& r : rows) {
        // Column 0 holds the record's key, which copyPast() and openPast() read back from the
        // text, so it must stay the bare key.
        auto* item = new QTreeWidgetItem(list, {Q(r.keyNo), Q(r.kensaYmd)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a state is what makes the check box appear. Tick and selection are separate:
        // copyPast() goes by the tick, openPast() by the selected row.
        item->setCheckState(0, Qt::Unchecked);
        ++pastCnt_;
    }
}

// ---- the operator's actions ----------------------------------------------------------------

void FormJdome::search()
{
    // A blank ID stops the search before anything is cleared, so the patient shown stays.
    if (BlankText(ui_->text("TxtKanjyaid"))) {
        ui_->prompter->Message(kJdomeNoIdText, kJdomeTitle, MsgIcon::Critical);
        FocusSelect(*this, "TxtKanjyaid");
        return;
    }
    for (const char* name : {"TxtShimei", "TxtShimeikana", "TxtBirth", "TxtAge"}) ui_->setText(name, "");
    ui_->groups.choose("OpSex", 0);
    kanjyaIdDisp_ = ui_->text("TxtKanjyaid");
    showPatient(kanjyaIdDisp_);
    // The past-data list follows the patient searched for, so a copy never takes another's record.
    kensaPast();
    // An empty name means that the search brought none, so the cursor goes to the name box for
    // typing; otherwise to the consultation date, the next field to fill.
    FocusSelect(*this, ui_->text("TxtShimei").empty() ? "TxtShimei" : "TxtKensaYmd");
}

// Runs the checks, asks, then stores. A failed check, a "no" or a database error returns with the
// window open and the entries in place; a record without a header closes it with reject().
void FormJdome::update()
{
    const auto failed = RunHeaderChecks(JdomeStoreChecks(), [this](std::string_view field) {
        if (field == kConsentBox) return std::string(ui_->consent->isChecked() ? "1" : "");
        if (field == "OpSex") {
            const int sex = ui_->groups.chosen("OpSex");
            // No choice is reported as an empty text, not as "0", so a check sees the group as
            // blank, just like an empty box.
            return sex ? std::to_string(sex) : std::string();
        }
        return ui_->text(field);
    });
    if (failed) {
        ui_->prompter->Message(failed->message, kJdomeTitle, MsgIcon::Critical);
        FocusSelect(*this, failed->focus);
        if (failed->tab >= 0) ui_->tabs->setActiveTab(failed->tab);
        return;
    }
    if (!ui_->prompter->Confirm(kJdomeStoreQuestion, kJdomeTitle)) return;
    JdomeHeader header;
    header.kanjyaId = ui_->text("TxtKanjyaid");
    header.name = ui_->text("TxtShimei");
    header.kana = ui_->text("TxtShimeikana");
    header.sex = ui_->groups.chosen("OpSex");
    header.birth = ui_->text("TxtBirth");
    header.kensaYmd = ui_->text("TxtKensaYmd");
    // keyNo_ is the record now shown, which openPast() may have changed since the window was
    // opened.
    const StoreRequest r = JdomeStoreRequest(keyNo_, header, ui_->read(), env_.kikiName);
    try {
        if (StoreRecord(*env_.db, r) == StoreResult::NoHeader) {
            ui_->prompter->Message(kNoHeaderText, kNoHeaderTitle, MsgIcon::Critical);
            // The record has no header left to store into, so the window closes; stored_ stays
            // false.
            QDialog::reject();
            return;
        }
    } catch (const qz::sql::SqliteError& e) {
        ui_->prompter->Message(std::string(kStoreFailed) + "\n" + e.what(), kJdomeTitle, MsgIcon::Critical);
        return;
    }
    ui_->prompter->Message(kJdomeStoredText, kJdomeTitle, MsgIcon::Information);
    // Set before accept() closes the window, so a caller that finds the dialog finished can
    // already rely on stored().
    stored_ = true;
    accept();
}

void FormJdome::copyPast()
{
    std::string source;
    for (int row = 0; row < ui_->past->topLevelItemCount() && row < pastCnt_; ++row) {
        const QTreeWidgetItem* item = ui_->past->topLevelItem(row);
        // There is no break, so a later tick replaces an earlier one: with rows 1 and 3 ticked,
        // row 3 is the source.
        if (item->checkState(0) == Qt::Checked) source = S(item->text(0));
    }
    if (source.empty()) {
        ui_->prompter->Message("コピーしたいデータにチェックを入れて下さい。", kJdomeTitle, MsgIcon::Critical);
        return;
    }
    bool filled = false;
    try {
        // Asks about the window's own record, not the source. The answer changes only the wording
        // of the question below.
        filled = qz::db::KensaDtGetAll(*env_.db, keyNo_);
    } catch (const qz::sql::SqliteError& e) {
        ui_->prompter->Message(std::string(kReadFailed) + "\n" + e.what(), env_.msgTitle, MsgIcon::Critical);
        return;
    }
    if (!ui_->prompter->Confirm(filled ? "既に入力データがありますが、過去データからデータをコピーしますか。"
                                       : "過去データからデータをコピーしますか。",
                                kProgramName))
        return;
    // Has to be set before kensaHeadDisp(), which in copy mode writes this date into the box.
    kensaYmdKeep_ = kensaYmdDisp_;
    // Clears the answers first, so that one the source lacks does not keep its present value.
    // keyNo_ does not change, so a later store still goes to the window's own record.
    komokuSet();
    kensaHeadDisp(source, 1);
    kensaBodyDisp(source, 1);
    kensaPast();
}

void FormJdome::openPast()
{
    const QList<QTreeWidgetItem*> selected = ui_->past->selectedItems();
    if (selected.isEmpty()) return;
    const std::string key = S(selected.front()->text(0));
    if (key.empty()) return;
    if (!ui_->prompter->Confirm("過去データを表示しますか。", kProgramName)) return;
    // formLoad() reads keyNo_, so the key is changed before the load and the old one kept. A
    // failed load has already cleared the answers and the patient ID, so putting the key back is
    // not enough and the old record is loaded again.
    const std::string before = keyNo_;
    keyNo_ = key;
    // A record gone meanwhile: its message was shown; the window goes back to the record it showed.
    if (!formLoad()) {
        keyNo_ = before;
        formLoad();
    }
}

// Checks that a request is possible, starts the wait and returns; the values come in through the
// callback.
void FormJdome::fetchLabo()
{
    if (!env_.laboRequest) {
        ui_->prompter->Message(kLaboNotAvailable, env_.msgTitle, MsgIcon::Information);
        return;
    }
    const auto id = LaboPatientId(ui_->text("TxtKanjyaid"));
    if (!id) {
        ui_->prompter->Message(kLaboIdNotNumber, env_.msgTitle, MsgIcon::Critical);
        FocusSelect(*this, "TxtKanjyaid");
        return;
    }
    std::string date;
    DateEdit(Trim(ui_->text("TxtKensaYmd")), date, "1");
    // Off until the callback runs, so no second request can be started from the button meanwhile.
    ui_->laboGet->setEnabled(false);
    const HandOverSettings handOver = HandOverSettingsOf(*env_.settings);
    ui_->laboWait->start({handOver.laboFolder, *id, date}, env_.laboRequest, [this](const LaboOutcome& o) {
        // Comes before the switch, since most outcomes return from inside it and would leave the
        // button disabled.
        ui_->laboGet->setEnabled(true);
        switch (o.kind) {
        case LaboOutcome::Kind::NoFolder: ui_->prompter->Message(kLaboNoFolder, env_.msgTitle, MsgIcon::Information); return;
        case LaboOutcome::Kind::NoFile: ui_->prompter->Message(kLaboNoFile, env_.msgTitle, MsgIcon::Information); return;
        case LaboOutcome::Kind::Unreadable:
            ui_->prompter->Message(std::string(kLaboUnreadable) + "\n" + o.detail, env_.msgTitle, MsgIcon::Critical);
            return;
        case LaboOutcome::Kind::Read: break;
        }
        // The item map as its settings file holds it now (the item-name editor may have saved it).
        qz::SettingsTables tables;
        tables.setDataFolder(env_.dataFolder);
        tables.KensaKomoku2380Read();
        // Read when the result arrives, not when the request starts, so answers typed during the
        // wait are kept unless a lab value replaces them.
        JdomeControls c = ui_->read();
        const bool updated = JdomeLaboApply(c, LaboFills(tables.Komoku2380Table, o.content));
        ui_->write(c);
        ui_->prompter->Message(updated ? kLaboUpdated : kLaboDone, env_.msgTitle, MsgIcon::Information);
    });
}

} // namespace qz::jdome
