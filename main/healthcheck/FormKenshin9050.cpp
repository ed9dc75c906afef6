#include "main/healthcheck/FormKenshin9050.h"

#include "main/database/Kanjya.h"
#include "main/detail/DetailQueries.h"
#include "main/foundation/CodeNames.h"
#include "main/foundation/Settings.h"
#include "main/foundation/Text.h"
#include "main/healthcheck/FormParts.h"
#include "main/healthcheck/Items9050.h"
#include "main/healthcheck/Measures.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qz::healthcheck {

namespace {
constexpr const char* kTitle = "健診データ入力";
} // namespace

struct FormKenshin9050::Ui {
    QWidget* form = nullptr;
    QLabel *lblCD = nullptr, *lblName = nullptr, *lblStatus = nullptr, *lblSend = nullptr, *lblMsg = nullptr;
    std::array<QLineEdit*, kTyped9050> boxes{};
    QTreeWidget* list = nullptr;
    QPushButton* update = nullptr;
    OptionGroups groups;
    qz::detail::Prompter* prompter = nullptr;
    std::unique_ptr<qz::detail::Prompter> ownPrompter;
    std::array<std::string, kTyped9050> loaded;   // box texts as loaded

    std::string text(std::string_view name) const { return TextOf(*form, name); }
    void setText(std::string_view name, std::string_view value) const { SetText(*form, name, value); }
};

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

    auto* input = new QGroupBox(QString::fromUtf8("入力情報"), pane);
    input->setObjectName(QStringLiteral("XPContainer1"));
    auto* g = new QGridLayout(input);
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
    auto* srch = new QPushButton(QString::fromUtf8("患者検索"), idRow);
    srch->setObjectName(QStringLiteral("BtnSrch"));
    srch->setAutoDefault(false);
    idl->addWidget(srch);
    field(0, 0, "患者ID", idRow);
    field(0, 2, "受診日", box("TxtKensaYmd", 13));
    field(1, 0, "氏　名", box("TxtShimei", 32767));
    field(1, 2, "氏名カナ", box("TxtShimeikana", 32767));
    field(2, 0, "性　別", u.groups.add(input, "OpSex", {"男", "女"}));
    field(2, 2, "生年月日", box("TxtBirth", 9));
    field(3, 0, "事業所記号", box("TxtKigou", 9));
    field(3, 2, "被保険者番号", box("TxtBango", 9));

    int row = 4;
    std::string_view group;
    int col = 0;
    for (int i = 0; i < kTyped9050; ++i) {
        const Item9050& it = kItems9050[i];
        if (it.group != group) {
            group = it.group;
            if (col) ++row;
            col = 0;
            auto* heading = new QLabel(Q(it.group), input);
            heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
            g->addWidget(heading, row++, 0, 1, 6);
        }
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
        u.boxes[i] = b;
        auto* cell = new QWidget(input);
        auto* cl = new QHBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->addWidget(b);
        cl->addWidget(unit);
        cl->addStretch();
        g->addWidget(caption, row, col * 2);
        g->addWidget(cell, row, col * 2 + 1);
        if (++col == 3) {
            col = 0;
            ++row;
        }
    }
    paneLayout->addWidget(input);

    auto* data = new QGroupBox(QString::fromUtf8("取込データ"), pane);
    data->setObjectName(QStringLiteral("XPContainer4"));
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
    u.update = new QPushButton(QString::fromUtf8("更　新"), this);
    u.update->setObjectName(QStringLiteral("BtnUpdate"));
    u.update->setAutoDefault(false);
    buttons->addWidget(u.update);
    outer->addLayout(buttons);

    connect(srch, &QPushButton::clicked, this, [this] { search(); });
    connect(u.update, &QPushButton::clicked, this, [this] { store(); });
    for (int i = 0; i < kTyped9050; ++i)
        connect(u.boxes[i], &QLineEdit::returnPressed, this, [this, i] { enterIn(i); });
}

FormKenshin9050::FormKenshin9050(const FormEnv& env, std::string keyNo, QWidget* parent)
    : QDialog(parent), env_(env), keyNo_(std::move(keyNo)), ui_(std::make_unique<Ui>())
{
    ui_->form = this;
    if (env_.prompter) {
        ui_->prompter = env_.prompter;
    } else {
        ui_->ownPrompter = ScreenPrompter(*this);
        ui_->prompter = ui_->ownPrompter.get();
    }
    build();
    ui_->lblCD->setText(Q(InstitutionLine9050(*env_.settings)));
    ui_->lblName->setText(Q(KindLine9050(*env_.settings)));
    if (!headDisp()) return;
    bodyDisp();
    listDisp();
    for (int i = 0; i < kTyped9050; ++i) ui_->loaded[i] = S(ui_->boxes[i]->text());
    PlaceForm(*this, *env_.settings);
    FocusSelect(*this, "TxtKanjyaid");
    loaded_ = true;
}

FormKenshin9050::~FormKenshin9050() = default;

bool FormKenshin9050::headDisp()
{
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
    for (const char* name : {"TxtKanjyaid", "TxtShimei", "TxtShimeikana", "TxtKigou", "TxtBango"}) u.setText(name, "");
    u.groups.choose("OpSex", 0);
    const std::string id = head->get("KANJYAID");
    if (!id.empty()) {
        u.setText("TxtKanjyaid", id);
        std::array<std::string, 15> p{};
        try {
            p = qz::db::KanjyaGetAll(*env_.db, id);
        } catch (const std::exception&) {
        }
        u.setText("TxtShimei", p[0]);
        u.setText("TxtShimeikana", p[1]);
        u.setText("TxtBirth", p[3]);
        u.groups.choose("OpSex", p[2] == "1" ? 1 : p[2] == "2" ? 2 : 0);
        u.setText("TxtKigou", p[4]);
        u.setText("TxtBango", p[5]);
    }
    u.lblMsg->setText(Q(head->get("ERRMSG")));
    return true;
}

void FormKenshin9050::bodyDisp()
{
    std::vector<qz::detail::ItemRow> rows;
    try {
        rows = qz::detail::ReadItems(*env_.db, keyNo_);
    } catch (const std::exception&) {
        return;
    }
    for (const auto& row : rows) {
        const int i = Box9050Index(row.code);
        if (i >= 0 && !row.value.empty()) ui_->boxes[i]->setText(Q(row.value));
    }
}

void FormKenshin9050::listDisp()
{
    QTreeWidget* list = ui_->list;
    list->clear();
    list->setColumnCount(8);
    list->setHeaderLabels({QStringLiteral("CD"), QString::fromUtf8("検査名"), QString::fromUtf8("　"),
                           QString::fromUtf8("基準値"), QString::fromUtf8("基準値"), QString::fromUtf8("検査値"),
                           QString::fromUtf8("単位"), QString::fromUtf8("フラグ")});
    const int widths[] = {2000, 2000, 600, 1200, 1200, 1800, 1500, 1500};
    for (int c = 0; c < 8; ++c) list->setColumnWidth(c, widths[c] / 15);
    std::vector<qz::detail::ItemRow> rows;
    try {
        rows = qz::detail::ReadItems(*env_.db, keyNo_);
    } catch (const std::exception&) {
        return;
    }
    for (const auto& r : rows)
        new QTreeWidgetItem(list, {Q(r.code), Q(r.name), Q(r.flag), Q(r.from), Q(r.to), Q(r.value), Q(r.unit),
                                   Q(r.comment)});
    list->setCurrentItem(nullptr);
    list->clearSelection();
}

void FormKenshin9050::enterIn(int index)
{
    Ui& u = *ui_;
    if (index < 0 || index >= kTyped9050) return;
    if (index == kTyped9050 - 1) {
        u.update->setFocus();
        return;
    }
    FocusSelect(*this, "TxtSname" + std::to_string(index + 1));
    if (index == 1) {
        // Weight entered: BMI, standard and upper-limit weight from height and weight.
        if (const auto f = BodyFiguresOf(S(u.boxes[0]->text()), S(u.boxes[1]->text()))) {
            u.boxes[2]->setText(Q(f->bmi));
            u.boxes[3]->setText(Q(f->standardWeight));
            u.boxes[4]->setText(Q(f->upperWeight));
        }
    }
}

void FormKenshin9050::search()
{
    Ui& u = *ui_;
    const std::string id = u.text("TxtKanjyaid");
    if (Trim(id).empty()) {
        u.prompter->Message("患者IDを入力して下さい。", env_.msgTitle, qz::detail::MsgIcon::Error);
        FocusSelect(*this, "TxtKanjyaid");
        return;
    }
    for (const char* name : {"TxtShimei", "TxtShimeikana", "TxtBirth"}) u.setText(name, "");
    u.groups.choose("OpSex", 0);
    std::array<std::string, 15> p{};
    try {
        p = qz::db::KanjyaGetAll(*env_.db, id);
    } catch (const std::exception&) {
    }
    u.setText("TxtShimei", p[0]);
    u.setText("TxtShimeikana", p[1]);
    u.setText("TxtBirth", p[3]);
    const auto sex = NumberOf(p[2]);
    u.groups.choose("OpSex", sex && (*sex == 1.0 || *sex == 2.0) ? static_cast<int>(*sex) : 0);
    u.setText("TxtKigou", p[4]);
    u.setText("TxtBango", p[5]);
}

void FormKenshin9050::store()
{
    // Filled in with the shared store of the health-check forms.
}

} // namespace qz::healthcheck
