/*
 * Builds the four-tab 9060 entry window, loads one record into it, computes the guidance judgement
 * and stores the result. The constructor runs build(), itemsInit(), headDisp() and bodyDisp(),
 * then notes each item in ui_->shown and calls judge(); the order matters, as captions must exist
 * before stored diagnoses can be matched to them. Item values enter the controls through
 * Ui::showItem and leave through Ui::itemValue, which give the diagnosis boxes their own
 * treatment. store() sends each item's present value together with what the load showed and what
 * the database held.
 */
#include "main/healthcheck/FormKenshin9060.h"
#include "main/healthcheck/EnterWalkDriver.h"
#include "main/healthcheck/FormBinding.h"
#include "main/healthcheck/FormParts.h"
#include "main/healthcheck/HeaderChecks.h"
#include "main/healthcheck/HealthRecord.h"

#include "main/controls/tab/ucXTab.h"
#include "base/database/JyusinData.h"
#include "main/controls/QmButtonXPBlue.h"
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "base/database/Kanjya.h"
#include "base/database/KensaBody.h"
#include "main/database/KensaEdit.h"
#include "main/foundation/FormFont.h"
#include "base/ui/WaitPointer.h"
#include "base/foundation/Settings.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "main/healthcheck/Guidance.h"
#include "main/healthcheck/Items9060.h"
#include "main/healthcheck/Measures.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace qz::healthcheck {

namespace {

constexpr const char* kTitle = "特定健診データ入力";

// The control name of item `index`.
std::string ControlOf(int index)
{
    // Matched by item code, so the binding table need not follow the order of k9060Items.
    for (const ItemBinding& b : k9060Bindings)
        if (b.code == k9060Items[index].code) return std::string(b.control);
    // An item without a binding has no control name. addBox cuts three characters off the name of
    // an item that has a unit, and substr throws on an empty string, so such an item needs its
    // binding.
    return {};
}

} // namespace

// Gathers the window's controls behind lookups by object name and translates between item values
// and controls. The methods are const because they change widgets and not the struct; the
// exception is diagnosisLoaded, which is mutable for that reason.
struct FormKenshin9060::Ui {
    QWidget* form = nullptr;
    qz::ucXTab* tabs = nullptr;
    QLabel *lblCD = nullptr, *lblName = nullptr, *lblSend = nullptr, *step1 = nullptr, *step2 = nullptr;
    QCheckBox* card = nullptr;
    OptionGroups groups;
    qz::detail::Prompter* prompter = nullptr;
    std::unique_ptr<qz::detail::Prompter> ownPrompter;
    std::unique_ptr<FormBinding> binding;
    // Each item as the load left it on the window and as the database held it then.
    std::map<std::string, std::string, std::less<>> shown, loaded;

    template <typename W>
    W* get(std::string_view name) const
    {
        // Searches the whole widget tree under the window, including the tab pages, and gives null
        // when no child has both this name and this type. Names must therefore be unique in the
        // window.
        return form->findChild<W*>(Q(name));
    }
    QLineEdit* box(std::string_view name) const { return BoxNamed(*form, name); }
    std::string text(std::string_view name) const { return TextOf(*form, name); }
    void setText(std::string_view name, std::string_view value) const { SetText(*form, name, value); }
    int chosen(std::string_view group) const { return groups.chosen(group); }
    void choose(std::string_view group, int n) const { groups.choose(group, n); }
    void focusSelect(std::string_view name) const { FocusSelect(*form, name); }
    void message(const std::string& text, const std::string& title, qz::detail::MsgIcon icon) const
    {
        prompter->Message(text, title, icon);
    }
    // n counts from 1, as in the object names.
    QCheckBox* diagnosisBox(int n) const { return get<QCheckBox>("ChkShindan" + std::to_string(n)); }

    // The stored value of an item as the controls hold it now.
    std::string itemValue(std::string_view code) const
    {
        // Say the stored value names A and X, and the list offers only A. The load ticks A, and as
        // long as just A is ticked the full stored value with X comes back. Once the user also
        // ticks B, the result is A and B, and X is gone.
        if (code == kDiagnosisCode) {
            const std::string ticked = tickedDiagnoses();
            // Boxes left as the load ticked them give back the stored value, also a diagnosis the
            // list no longer offers.
            return diagnosisLoaded && ticked == diagnosisLoaded->second ? diagnosisLoaded->first : ticked;
        }
        // An option group with nothing chosen counts as "0" and not as empty. The snapshot in the
        // constructor passes through here as well, so an untouched group compares as "0" with "0".
        std::string v = binding->get(code);
        const ItemBinding* b = binding->find(code);
        return b && b->kind == BindKind::Option && v.empty() ? "0" : v;
    }
    // Puts a stored value into the item's control. A diagnosis names boxes to tick; the first box
    // with each caption is ticked, none is unticked.
    void showItem(std::string_view code, std::string_view value) const
    {
        if (code != kDiagnosisCode) {
            binding->set(code, value);
            return;
        }
        // Matching goes by caption, so itemsInit() must have set the captions before this runs. A
        // part that fits no caption ticks nothing and survives only in diagnosisLoaded.
        for (const std::string& part : SplitChecked(value))
            for (int n = 1; n <= kDiagnosisBoxes; ++n)
                if (QCheckBox* c = diagnosisBox(n); c && S(c->text()) == part) {
                    c->setChecked(true);
                    break;
                }
        // Several rows of the item tick their boxes together, and their parts are kept together.
        std::string kept(value);
        // If an earlier row brought A and this one brings A and C, the kept value becomes A and C:
        // new parts are added at the end and known ones are not repeated.
        if (diagnosisLoaded) {
            std::vector<std::string> parts = SplitChecked(diagnosisLoaded->first);
            for (std::string& part : SplitChecked(value))
                if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(std::move(part));
            kept = JoinChecked(parts);
        }
        // The second half is read back from the boxes after the ticking, so it is exactly what
        // itemValue() will find if the user changes nothing.
        diagnosisLoaded = std::pair{std::move(kept), tickedDiagnoses()};
    }
    // The captions of the ticked diagnosis boxes as an item value.
    std::string tickedDiagnoses() const
    {
        // The result follows the order of the boxes and not that in which they were ticked, so
        // unticking a box and ticking it again gives the same text.
        std::vector<std::string> ticked;
        for (int n = 1; n <= kDiagnosisBoxes; ++n)
            if (QCheckBox* c = diagnosisBox(n); c && c->isChecked()) ticked.push_back(S(c->text()));
        return JoinChecked(ticked);
    }
    // The stored diagnosis and the boxes' value the load left.
    mutable std::optional<std::pair<std::string, std::string>> diagnosisLoaded;
};

// ---- building the window -------------------------------------------------------------------

namespace {

QLabel* Heading(QWidget* parent, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}

// The fixed width sets both minimum and maximum; a caller that wants a growing box has to lift the
// maximum again.
QLineEdit* Box(QWidget* parent, const char* name, int width = 80)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setFixedWidth(width);
    return b;
}

} // namespace

// Lays out the header, the four pages and the buttons, and wires them up last, because the
// connections, the binding and the event filters look controls up by name and need them to exist.
// Captions that come from the settings table are filled in later by itemsInit().
void FormKenshin9060::build()
{
    Ui& u = *ui_;
    QAction* exitAction = nullptr;
    QVBoxLayout* outer = FormFrame(*this, kTitle, 13470, 11250, exitAction);

    auto options = [&](QWidget* p, const char* name, std::initializer_list<const char*> captions) {
        return u.groups.add(p, name, captions);
    };

    // Header and patient.
    controls::XPContainer* head = FormPanel(this, "入力情報", "XPContainer1");
    auto* hg = new QGridLayout(head);
    hg->setVerticalSpacing(3);
    u.lblCD = new QLabel(head);
    u.lblCD->setObjectName(QStringLiteral("LblCD"));
    u.lblCD->setStyleSheet(QStringLiteral("font-weight: bold;"));
    u.lblName = new QLabel(head);
    u.lblName->setObjectName(QStringLiteral("LblName"));
    u.lblSend = new QLabel(head);
    u.lblSend->setObjectName(QStringLiteral("LblSend"));
    hg->addWidget(u.lblCD, 0, 0, 1, 4);
    hg->addWidget(u.lblName, 0, 4, 1, 2);
    hg->addWidget(u.lblSend, 0, 6, 1, 2);
    int r = 1;
    // The caption takes one column and the control the next `span` columns.
    auto field = [&](int row, int col, const char* caption, QWidget* w, int span = 1) {
        hg->addWidget(new QLabel(QString::fromUtf8(caption), head), row, col);
        hg->addWidget(w, row, col + 1, 1, span);
    };
    auto* idRow = new QWidget(head);
    auto* idl = new QHBoxLayout(idRow);
    idl->setContentsMargins(0, 0, 0, 0);
    auto* id = Box(idRow, "TxtKanjyaid", 120);
    QPushButton* srch = new QmButtonXPBlue(idRow);
    srch->setText(QString::fromUtf8("患者検索"));
    srch->setObjectName(QStringLiteral("BtnSrch"));
    idl->addWidget(id);
    idl->addWidget(srch);
    idl->addStretch();
    field(r, 0, "患者ID", idRow, 3);
    field(r, 4, "受診日", Box(head, "TxtKensaYmd", 100));
    ++r;
    field(r, 0, "氏名", Box(head, "TxtShimei", 200), 3);
    field(r, 4, "氏名カナ", Box(head, "TxtShimeikana", 200), 3);
    ++r;
    field(r, 0, "性別", options(head, "OpSex", {"男", "女"}));
    field(r, 2, "生年月日", Box(head, "TxtBirth", 100));
    field(r, 4, "郵便番号", Box(head, "TxtYubin", 100));
    // The address takes what the row leaves, so it never runs past the panel.
    QLineEdit* address = Box(head, "TxtAdd", 120);
    // Only the maximum is lifted, so the 120 pixels set by Box remain as the minimum and the field
    // can grow with its column.
    address->setMaximumWidth(QWIDGETSIZE_MAX);
    field(r, 6, "住所", address);
    ++r;
    field(r, 0, "保険者番号", Box(head, "TxtHoken", 100));
    field(r, 2, "記号", Box(head, "TxtKigou", 100));
    field(r, 4, "番号", Box(head, "TxtBango", 100));
    field(r, 6, "被保険者・被扶養者番号", Box(head, "TxtHihoken", 120));
    ++r;
    hg->addWidget(options(head, "OpHoken", {"被保険者", "被扶養者"}), r, 0, 1, 2);
    SComboBox* office = ChoiceList(head, "comboJigyosyo");
    office->setMinimumWidth(200);
    field(r, 2, "事業所名", office, 2);
    u.card = new QCheckBox(QString::fromUtf8("保険証未チェック"), head);
    u.card->setObjectName(QStringLiteral("ChkHoken"));
    hg->addWidget(u.card, r, 6, 1, 2);
    outer->addWidget(head);

    // The four tabs.
    u.tabs = new qz::ucXTab(this);
    u.tabs->ReadProperties(qz::ucXTab::WindowDesign());
    u.tabs->setObjectName(QStringLiteral("ucXTab11"));
    u.tabs->setTabCount(4);
    outer->addWidget(u.tabs, 1);
    int nextPage = 0;
    // Pages are numbered in the order of the calls, so the order of the blocks below decides which
    // tab each one becomes. The captions set in the constructor follow the same order.
    auto page = [&] {
        auto* p = new QWidget;
        u.tabs->setPage(nextPage++, p);
        return p;
    };
    // An item's caption, box and unit label (named after the box: TxtCm -> LblCmTani).
    auto addBox = [&](QWidget* p, QGridLayout* g, int row, int col, int index) {
        // Each item takes three grid columns: at col 2 the caption stands in column 6, the box in
        // 7 and the unit in 8. An item without unit leaves its third column empty, so the columns
        // still line up.
        const ItemDef& it = k9060Items[index];
        const std::string control = ControlOf(index);
        g->addWidget(new QLabel(Q(it.name), p), row, col * 3);
        g->addWidget(Box(p, control.c_str(), 70), row, col * 3 + 1);
        if (!it.unit.empty()) {
            auto* unit = new QLabel(Q(it.unit), p);
            unit->setObjectName(Q("Lbl" + control.substr(3) + "Tani"));
            g->addWidget(unit, row, col * 3 + 2);
        }
    };
    // A section: heading, then rows of caption / box / unit, `perRow` boxes to a row.
    auto section = [&](QWidget* p, QGridLayout* g, int& row, const char* heading,
                       std::initializer_list<int> items, int perRow) {
        // row is taken by reference and left on the next free row, which lets sections follow one
        // another without counting.
        g->addWidget(Heading(p, heading), row++, 0, 1, perRow * 3);
        int col = 0;
        for (int index : items) {
            addBox(p, g, row, col, index);
            if (++col == perRow) {
                col = 0;
                ++row;
            }
        }
        // Closes a part-filled last row. Nine items at four to a row leave col at 1, so row steps
        // once more; four items leave col at 0, and row has already moved on in the loop.
        if (col) ++row;
    };
    {   // Tab 0: measurements, vision, urine, blood pressure.
        QWidget* p = page();
        auto* g = new QGridLayout(p);
        int row = 0;
        g->addWidget(Heading(p, "【計測】"), row++, 0, 1, 12);
        g->addWidget(new QLabel(QString::fromUtf8("採血時間"), p), row, 0);
        g->addWidget(options(p, "OpSaiketu", {"食後3.5時間以上10時間未満", "食後１０時間以上"}), row++, 1, 1, 8);
        int col = 0;
        // Numbers in these lists are positions in k9060Items. Inserting an item into that table
        // shifts every position after it, and the lists have to follow.
        for (int index : {1, 2, 3, 4}) {
            addBox(p, g, row, col++, index);
        }
        ++row;
        // One line of the page: a two-way choice and a free text beside it. The affirmative answer
        // is passed first and so becomes choice 1.
        auto history = [&](const char* caption, const char* group, const char* yes, const char* no, const char* box) {
            g->addWidget(new QLabel(QString::fromUtf8(caption), p), row, 0);
            g->addWidget(options(p, group, {yes, no}), row, 1, 1, 3);
            g->addWidget(Box(p, box, 360), row++, 4, 1, 8);
        };
        history("既往歴", "OpKiou", "あり", "なし", "TxtKiou");
        history("自覚症状", "OpJikaku", "異常あり", "異常なし", "TxtJikaku");
        history("他覚症状", "OpTakaku", "異常あり", "異常なし", "TxtTakaku");
        section(p, g, row, "【視力】", {11, 12, 13, 14}, 4);
        g->addWidget(Heading(p, "【検尿】"), row++, 0, 1, 12);
        col = 0;
        for (int index : {15, 16, 17, 18}) {
            const ItemDef& it = k9060Items[index];
            // The list takes its object name from the binding table. The connections at the end of
            // build() look the four lists up by literal names, so both must agree.
            SComboBox* c = ChoiceList(p, ControlOf(index));
            for (const auto& e : UrineEntries(index == 17)) c->AddItem(Q(e));
            g->addWidget(new QLabel(Q(it.name), p), row, col * 3);
            g->addWidget(c, row, col * 3 + 1);
            ++col;
        }
        ++row;
        section(p, g, row, "【血圧】", {19, 20, 21, 22}, 4);
        g->setRowStretch(row, 1);
    }
    {   // Tab 1: blood tests and infections.
        QWidget* p = page();
        auto* g = new QGridLayout(p);
        int row = 0;
        section(p, g, row, "【末梢血検査】", {23, 24, 25, 26, 27}, 4);
        // Positions 61 and 62 stand far behind the others in the table but are shown in this
        // section; the window's order is independent of the table's.
        section(p, g, row, "【肝機能検査】", {28, 29, 30, 31, 32, 33, 34, 61, 62}, 4);
        section(p, g, row, "【脂質検査】", {35, 36, 37}, 4);
        section(p, g, row, "【血糖】", {38, 39}, 4);
        section(p, g, row, "【腎機能検査】", {40, 41, 42}, 4);
        section(p, g, row, "【感染症】", {43, 44, 45, 46}, 4);
        g->setRowStretch(row, 1);
    }
    {   // Tab 2: findings and questionnaire.
        QWidget* p = page();
        auto* g = new QGridLayout(p);
        int row = 0;
        g->addWidget(Heading(p, "胸部X線写真所見"), row++, 0, 1, 4);
        // The "1" captions only fix the number of choices; itemsInit() puts the real texts in. A
        // choice for which the table has no text keeps its "1".
        g->addWidget(options(p, "OpChest", {"1", "1", "1", "1", "1", "1"}), row, 0, 1, 3);
        g->addWidget(Box(p, "TxtChest", 240), row++, 3);
        g->addWidget(Heading(p, "心電図所見"), row++, 0, 1, 4);
        g->addWidget(options(p, "OpECG", {"1", "1"}), row, 0, 1, 3);
        g->addWidget(Box(p, "TxtECG", 240), row++, 3);
        g->addWidget(Heading(p, "医師の診断"), row++, 0, 1, 4);
        auto* checks = new QWidget(p);
        auto* cl = new QGridLayout(checks);
        cl->setContentsMargins(0, 0, 0, 0);
        // Five boxes to a row: n = 5 lands in row 0, column 4, and n = 6 in row 1, column 0. The
        // number of boxes has to agree with kDiagnosisBoxes, by which the item value is read and
        // shown.
        for (int n = 1; n <= 13; ++n) {
            auto* c = new QCheckBox(QStringLiteral("Check1"), checks);
            c->setObjectName(QStringLiteral("ChkShindan") + QString::number(n));
            cl->addWidget(c, (n - 1) / 5, (n - 1) % 5);
        }
        g->addWidget(checks, row++, 0, 1, 4);
        g->addWidget(Heading(p, "医師の診断(意見)"), row++, 0, 1, 4);
        g->addWidget(options(p, "OpShindan1", {"1", "1", "1", "1"}), row++, 0, 1, 4);
        g->addWidget(Heading(p, "医師の診断(意見2)"), row++, 0, 1, 4);
        g->addWidget(options(p, "OpShindan2", {"1", "1", "1"}), row++, 0, 1, 4);
        g->addWidget(Heading(p, "健診実施医師名"), row, 0);
        SComboBox* doctor = ChoiceList(p, "comboIshi");
        doctor->setMinimumWidth(200);
        g->addWidget(doctor, row++, 1, 1, 2);
        g->addWidget(Heading(p, "【問診】"), row++, 0, 1, 4);
        const char* questions[] = {"現在、血圧を下げる薬を使用していますか？",
                                   "現在、インスリン注射をしていますか？、または血糖を下げる薬を使用していますか？",
                                   "現在、コレステロールを下げる薬を使用していますか？",
                                   "現在、たばこを習慣的に吸っていますか？"};
        // Question q is named with q + 1, and judge() reads the groups by that number: 1 blood
        // pressure medicine, 2 glucose medicine, 3 cholesterol medicine, 4 smoking. Reordering the
        // questions would silently feed the wrong answers to the judgement.
        for (int q = 0; q < 4; ++q) {
            const std::string name = "OpMOnshin" + std::to_string(q + 1);
            g->addWidget(new QLabel(QString::fromUtf8(questions[q]), p), row, 0, 1, 3);
            g->addWidget(options(p, name.c_str(), {"はい", "いいえ"}), row++, 3);
        }
        g->setRowStretch(row, 1);
    }
    {   // Tab 3: the judgement.
        QWidget* p = page();
        auto* g = new QGridLayout(p);
        u.step1 = new QLabel(p);
        u.step1->setObjectName(QStringLiteral("LblStep1"));
        u.step2 = new QLabel(p);
        u.step2->setObjectName(QStringLiteral("LblStep2"));
        QPushButton* hantei = SilverButton(p, "判定", "BtnHantei");
        g->addWidget(hantei, 0, 0);
        g->addWidget(u.step1, 1, 0, 1, 2);
        g->addWidget(u.step2, 2, 0, 1, 2);
        g->addWidget(new QLabel(QString::fromUtf8("メタボ判定"), p), 3, 0);
        // This box and the level box below are filled by judge() but stay editable, so a result
        // can be overwritten by hand until the next judgement.
        g->addWidget(Box(p, "TxtMetabo", 160), 3, 1);
        g->addWidget(new QLabel(QString::fromUtf8("保健指導レベル"), p), 4, 0);
        g->addWidget(Box(p, "TxtSidou", 160), 4, 1);
        g->setRowStretch(5, 1);
        g->setColumnStretch(2, 1);
        connect(hantei, &QPushButton::clicked, this, [this] { judge(); });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* print = SilverButton(this, "個人票", "BtnPrint");
    QPushButton* update = SilverButton(this, "更　新", "BtnUpdate");
    buttons->addWidget(print);
    buttons->addWidget(update);
    outer->addLayout(buttons);

    connect(srch, &QPushButton::clicked, this, [this] { search(); });
    connect(update, &QPushButton::clicked, this, [this] { store(); });
    // this-> is needed: the plain name print means the button declared above, not the method.
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });

    // Choosing a urine entry moves on to the next list, the last one to the first pressure box.
    const char* urine[] = {"comboNTanpaku", "comboNTou", "comboNUro", "comboNSenketu", "TxtKetuU_1"};
    for (int i = 0; i < 4; ++i)
        connect(u.get<SComboBox>(urine[i]), &SComboBox::SelectionMade, this,
                [this, next = std::string(urine[i + 1])] { ui_->focusSelect(next); });
    // The binding and the walk are made once all named controls exist.
    u.binding = std::make_unique<FormBinding>(*this, k9060Bindings);
    new EnterWalkDriver(*this, k9060Walk, u.tabs);
    // The filter on the BMI box serves the calculation on focus, those on the questionnaire
    // buttons the double click that clears an answer.
    u.box("TxtBmi")->installEventFilter(this);
    for (int q = 1; q <= 4; ++q)
        for (QAbstractButton* b : u.groups.group("OpMOnshin" + std::to_string(q))->buttons()) b->installEventFilter(this);
}

bool FormKenshin9060::eventFilter(QObject* watched, QEvent* event)
{
    // The figure is computed when the focus arrives in the BMI box, by whatever way it got there,
    // and not when height or weight changes.
    if (event->type() == QEvent::FocusIn && watched == ui_->box("TxtBmi")) bmiCalc();
    // A double click on a questionnaire answer takes the answer back.
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto* b = qobject_cast<QRadioButton*>(watched); b && b->objectName().startsWith(QStringLiteral("OpMOnshin"))) {
            // An exclusive group does not let its checked button be unchecked, so exclusiveness is
            // lifted for a moment. Returning true keeps the double click from the button, which
            // would otherwise take it as another press and select the answer again. The question
            // then counts as unanswered.
            b->group()->setExclusive(false);
            b->setChecked(false);
            b->group()->setExclusive(true);
            return true;
        }
    return QDialog::eventFilter(watched, event);
}

// ---- loading -------------------------------------------------------------------------------

FormKenshin9060::FormKenshin9060(const FormEnv& env, std::string keyNo, QWidget* parent)
    : QDialog(parent), env_(env), keyNo_(std::move(keyNo)), ui_(std::make_unique<Ui>())
{
    // form and prompter are needed by the steps that follow, so they are set first. When
    // headDisp() fails, the constructor returns with loaded_ false and the remaining steps are
    // skipped.
    ui_->form = this;
    ui_->prompter = FormPrompter(*this, env_.prompter, ui_->ownPrompter);
    qz::WaitPointer wait;
    build();
    ui_->lblCD->setText(Q("( " + env_.settings->Get("Kenshin3", "KikanCD") + " ) " +
                          env_.settings->Get("Kenshin3", "SeikyuKikanName")));
    itemsInit();
    if (!headDisp()) return;
    bodyDisp();
    // Taken before judge(), so what the judgement writes into its boxes is not mistaken for loaded
    // content: a result that differs from the loaded one counts as a change when storing.
    for (const ItemDef& def : k9060Items) ui_->shown[std::string(def.code)] = ui_->itemValue(def.code);
    judge();
    PlaceForm(*this, *env_.settings);
    const char* captions[] = {"計測/視力/検尿/血圧", "血液検査", "所見/問診", "その他"};
    for (int t = 0; t < 4; ++t) ui_->tabs->setTabCaption(t, QString::fromUtf8(captions[t]));
    ui_->tabs->setActiveTab(0);
    wait.restore();
    ui_->focusSelect("TxtKanjyaid");
    loaded_ = true;
}

FormKenshin9060::~FormKenshin9060() = default;

void FormKenshin9060::itemsInit()
{
    // Fills the lists and captions from the table in the data folder. It has to run before
    // headDisp(), which selects the office in its list, and before bodyDisp(), which matches
    // diagnoses by caption.
    Ui& u = *ui_;
    qz::SettingsTable seq;
    qz::LoadTable(seq, qz::table_rules::SeqList(), env_.dataFolder);
    const SeqChoices c = SeqChoicesOf(seq);
    auto fill = [&](const char* name, const std::vector<std::string>& entries) {
        auto* combo = u.get<SComboBox>(name);
        combo->Clear();
        for (const auto& e : entries) combo->AddItem(Q(e));
    };
    fill("comboJigyosyo", c.offices);
    fill("comboIshi", c.doctors);
    auto captions = [&](const std::string& prefix, const std::vector<std::string>& texts) {
        // Object names count from 1, so texts[0] goes to the control ending in 1. Texts beyond the
        // last control find no widget and are passed over.
        for (std::size_t n = 0; n < texts.size(); ++n)
            if (auto* b = u.get<QAbstractButton>(prefix + std::to_string(n + 1))) b->setText(Q(texts[n]));
    };
    captions("ChkShindan", c.diagnosis);
    captions("OpChest", c.chest);
    captions("OpShindan1", c.opinion1);
    captions("OpShindan2", c.opinion2);
    captions("OpECG", c.ecg);
}

bool FormKenshin9060::headDisp()
{
    // An exception while reading leaves head empty and is reported as a missing header.
    Ui& u = *ui_;
    std::optional<HeadShown> head;
    try {
        head = ReadHead(*env_.db, keyNo_);
    } catch (const std::exception&) {
    }
    if (!head) {
        // Nothing to edit: a store would write a patient and items without their record.
        u.message(kNoHeaderText, kNoHeaderTitle, qz::detail::MsgIcon::Error);
        return false;
    }
    u.setText("TxtKensaYmd", head->kensaYmd);
    u.lblSend->setText(Q(head->sendMsg));
    clearPatient(false);
    // A record without patient is still editable: the window opens with blank patient fields, and
    // the user can enter an ID and search.
    if (head->kanjyaId.empty()) return true;
    u.setText("TxtKanjyaid", head->kanjyaId);
    const std::array<std::string, 15> p = PatientOf(*env_.db, head->kanjyaId);
    showPatient(p, false);
    return true;
}

void FormKenshin9060::clearPatient(bool withBirth)
{
    // Choice 0 clears an option group. The birth date is cleared only on request: a search asks
    // for it, the load does not. The office list is left alone here, since showPatient() sets it.
    Ui& u = *ui_;
    for (const char* name : {"TxtShimei", "TxtShimeikana", "TxtKigou", "TxtBango", "TxtHoken", "TxtHihoken", "TxtYubin",
                             "TxtAdd", "TxtKiou"})
        u.setText(name, "");
    if (withBirth) u.setText("TxtBirth", "");
    for (const char* g : {"OpSex", "OpKiou", "OpHoken"}) u.choose(g, 0);
    u.card->setChecked(false);
    u.card->setText(QString::fromUtf8("保険証未チェック"));
}

void FormKenshin9060::showPatient(const std::array<std::string, 15>& p, bool searched)
{
    Ui& u = *ui_;
    // SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU03..08, KOMOKU10..14.
    auto choice = [searched](const std::string& v) { return PatientChoice(v, searched); };
    // Entries are taken by position, so the order of the array returned by PatientOf must not
    // change without this method.
    u.setText("TxtShimei", p[0]);
    u.setText("TxtShimeikana", p[1]);
    u.choose("OpSex", choice(p[2]));
    u.setText("TxtBirth", p[3]);
    const char* boxes[] = {"TxtKigou", "TxtBango", "TxtHoken", "TxtHihoken", "TxtYubin", "TxtAdd"};
    // The six boxes take p[4] to p[9]; at i = 2, for example, TxtHoken gets p[6].
    for (int i = 0; i < 6; ++i) u.setText(boxes[i], p[4 + i]);
    // The office list is walked from its first entry: an empty office shows the blank first entry,
    // an office that is no entry shows none (a store then refuses it).
    auto* office = u.get<SComboBox>("comboJigyosyo");
    SelectByText(*office, p[10]);
    // List positions count from 1, and the blank entry is selected only if the first entry really
    // is blank.
    if (p[10].empty() && office->ListCount() > 0 && office->ItemText(1).isEmpty()) office->setListIndex(1);
    u.choose("OpKiou", choice(p[11]));
    u.setText("TxtKiou", p[12]);
    const CardCheck card = CardCheckOf(p[13]);
    u.card->setChecked(card.checked);
    u.card->setText(Q(card.caption));
    u.choose("OpHoken", choice(p[14]));
}

void FormKenshin9060::bodyDisp()
{
    BodyRows rows;
    try {
        rows = ReadBodyRows(*env_.db, keyNo_);
    } catch (const std::exception&) {
        return;
    }
    // In RENBAN order: a later row of a code replaces what an earlier one showed.
    for (const auto& [code, value] : rows)
        if (!value.empty()) ui_->showItem(code, value);
    ui_->loaded = StoredValues(rows);
}

// ---- actions -------------------------------------------------------------------------------

void FormKenshin9060::judge()
{
    // Works on the controls as they stand, saved or not, and writes only to the two labels and the
    // two result boxes. It runs at the end of the load and on its button; store() does not call
    // it, so after an edit the boxes keep the former result until the button is pressed.
    Ui& u = *ui_;
    GuidanceInput in;
    const int sex = u.chosen("OpSex");
    in.sex = sex == 1 ? Sex::Male : sex == 2 ? Sex::Female : Sex::Unknown;
    in.waist = u.text("TxtFukui");
    in.bmi = u.text("TxtBmi");
    in.systolic = u.text("TxtKetuU_1");
    in.diastolic = u.text("TxtKetuS_1");
    in.triglycerides = u.text("TxtTG");
    in.hdl = u.text("TxtHDL");
    in.glucose = u.text("TxtGLU");
    in.hba1c = u.text("TxtA1c");
    // Choice 1 is "はい". A "いいえ" and a question without answer both give false here, although
    // store() tells them apart for the status.
    in.bloodPressureMedicine = u.chosen("OpMOnshin1") == 1;
    in.glucoseMedicine = u.chosen("OpMOnshin2") == 1;
    in.cholesterolMedicine = u.chosen("OpMOnshin3") == 1;
    in.smoker = u.chosen("OpMOnshin4") == 1;
    in.birth = u.text("TxtBirth");
    // Without a clock the date is passed as empty text; calling an empty std::function would
    // throw.
    in.today = env_.today ? env_.today() : std::string();
    const GuidanceResult r = JudgeGuidance(in);
    u.step1->setText(Q(r.stepOneCaption));
    u.setText("TxtMetabo", r.metabolic);
    u.step2->setText(Q(r.stepTwoCaption));
    u.setText("TxtSidou", r.level);
}

void FormKenshin9060::bmiCalc()
{
    // Only the BMI of the result is used in this window. If height and weight give no figures, the
    // box keeps its content, so a BMI entered by hand is not lost.
    const auto figures = BodyFiguresOf(ui_->text("TxtCm"), ui_->text("TxtKg"));
    if (figures) ui_->setText("TxtBmi", figures->bmi);
}

void FormKenshin9060::search()
{
    Ui& u = *ui_;
    const std::string id = u.text("TxtKanjyaid");
    if (Trim(id).empty()) {
        u.message("患者IDを入力して下さい。", kProgramName, qz::detail::MsgIcon::Error);
        u.focusSelect("TxtKanjyaid");
        return;
    }
    // The old patient is wiped, birth date included, before the new one is looked up.
    clearPatient(true);
    const std::array<std::string, 15> p = PatientOf(*env_.db, id);
    showPatient(p, true);
    // An empty name after the lookup sends the user to the name box to enter it; otherwise the
    // examination date is next.
    u.focusSelect(u.text("TxtShimei").empty() ? "TxtShimei" : "TxtKensaYmd");
}

void FormKenshin9060::print()
{
    Ui& u = *ui_;
    if (!u.prompter->Confirm("健診診断個人票のデータを印刷します。", kProgramName)) return;
    std::string printer;
    // Ends quietly when no printer dialog is provided or the user cancels it.
    if (!env_.choosePrinter || !env_.choosePrinter(printer)) return;
    if (!env_.printSheet) return;
    // Only the record key and the printer are passed on, none of the window's contents, so edits
    // that have not been stored are not handed to the printing.
    const auto [message, title] = env_.printSheet(keyNo_, printer);
    if (!message.empty()) u.message(message, title.empty() ? kProgramName : title, qz::detail::MsgIcon::Error);
}

void FormKenshin9060::store()
{
    // Checks the header, asks for confirmation, collects patient, status and items into one
    // request and passes it to StoreRecord. Nothing is written before that call, so each earlier
    // return leaves the database as it was.
    Ui& u = *ui_;
    auto* office = u.get<SComboBox>("comboJigyosyo");
    const auto failed = RunHeaderChecks(k9060HeaderChecks, [&](std::string_view field) -> std::string {
        if (field == "OpSex" || field == "OpHoken") {
            // No choice is reported as empty text and not as "0", so the checks treat it like an
            // empty box.
            const int n = u.chosen(field);
            return n ? std::to_string(n) : std::string();
        }
        if (field == "comboJigyosyo") return ListValue(*office);
        return u.text(field);
    });
    if (failed) {
        // The addition below depends on the exact wording of the office message in the check
        // table; a change there must be repeated here. One entry or none means the list offers no
        // more than its blank line.
        std::string text = failed->message;
        // The office list comes from QZ_SEQ.DAT, which a site writes itself: say what it lacks.
        if (failed->message == "事業所名を選択して下さい。" && office->ListCount() <= 1) {
            const std::filesystem::path seq = env_.dataFolder / qz::table_rules::SeqList().fileName;
            // With an error_code, exists() does not throw; if the file cannot be examined it
            // returns false and the second text, that the file is not there, is chosen.
            std::error_code ec;
            text += std::filesystem::exists(seq, ec) ? "\n" + seq.string() + " に事業所名の行 (種別 1) がありません。"
                                                     : "\n" + seq.string() + " がありません。";
        }
        u.message(text, kProgramName, qz::detail::MsgIcon::Error);
        u.focusSelect(failed->focus);
        return;
    }
    if (!u.prompter->Confirm("検査データを更新します", kProgramName)) return;

    StoreRequest req;
    req.keyNo = keyNo_;
    qz::db::HeadPatientEdit& e = req.patient;
    e.kanjyaId = Trim(u.text("TxtKanjyaid"));
    e.name = Trim(u.text("TxtShimei"));
    e.kana = Trim(u.text("TxtShimeikana"));
    // Everything except choice 1 becomes "2", here and for the insured/dependant choice below, so
    // a missing choice is visible only to the header checks.
    e.sex = u.chosen("OpSex") == 1 ? "1" : "2";
    e.ymdText = u.text("TxtKensaYmd");
    e.birthYmd = Trim(u.text("TxtBirth"));
    e.komoku03 = Trim(u.text("TxtKigou"));
    e.komoku04 = Trim(u.text("TxtBango"));
    e.komoku05 = Trim(u.text("TxtHoken"));
    e.komoku06 = Trim(u.text("TxtHihoken"));
    e.komoku07 = Trim(u.text("TxtYubin"));
    e.komoku08 = Trim(u.text("TxtAdd"));
    e.komoku10 = ListValue(*office);
    // Unlike the sex, this choice is stored as its number, so no choice is kept as "0".
    e.komoku11 = std::to_string(u.chosen("OpKiou"));
    e.komoku12 = Trim(u.text("TxtKiou"));
    // The day the insurance card was seen; unticked leaves the stored day.
    e.komoku13 = u.card->isChecked() && env_.today ? env_.today() : std::string();
    e.komoku14 = u.chosen("OpHoken") == 1 ? "1" : "2";
    std::array<bool, 4> answered{};
    // Either answer counts, yes or no; only a group with nothing chosen is unanswered.
    for (int q = 0; q < 4; ++q) answered[q] = u.chosen("OpMOnshin" + std::to_string(q + 1)) != 0;
    // The doctor as the store writes item 9060540: one the list no longer offers stays.
    req.status = std::string(Status9060(u.itemValue("9060540"), answered));
    req.line = {e.ymdText, u.text("TxtKanjyaid"), "9060", env_.kikiName};
    // Every item is sent, changed or not, with its present value, the value the load showed and
    // the one the database held. The present value comes from itemValue(), just as the shown one
    // did, so an item nobody touched has two equal texts.
    for (const ItemDef& def : k9060Items) {
        auto at = [&](const auto& m) {
            // An item without a stored row has no entry in loaded and is sent with empty text
            // there.
            auto it = m.find(def.code);
            return it == m.end() ? std::string() : it->second;
        };
        req.items.push_back({def, u.itemValue(def.code), at(u.shown), at(u.loaded)});
    }

    StoreResult result;
    try {
        result = StoreRecord(*env_.db, req);
    } catch (const std::exception& ex) {
        u.message(std::string("データベースの更新に失敗しました。\n") + ex.what(), kProgramName,
                  qz::detail::MsgIcon::Error);
        // The window stays open with all input, so the store can be tried again.
        return;
    }
    if (result == StoreResult::NoHeader) {
        // The record went while the window was open: nothing was written.
        u.message(kNoHeaderText, kNoHeaderTitle, qz::detail::MsgIcon::Error);
        // stored_ stays false, so ShowForm reports to its caller that nothing was stored.
        reject();
        return;
    }
    u.message(kStoredText, kProgramName, qz::detail::MsgIcon::Information);
    stored_ = true;
    accept();
}

} // namespace qz::healthcheck
