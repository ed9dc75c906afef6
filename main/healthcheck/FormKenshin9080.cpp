// First: the detail headers name a member `slots`, which Qt's keyword macro would rewrite.
#include "main/detail/FormDataEdit.h"

#include "main/healthcheck/FormKenshin9080.h"

#include "main/controls/QmButtonXPBlue.h"
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/controls/tab/ucXTab.h"
#include "base/database/Kanjya.h"
#include "base/foundation/Dates.h"
#include "main/foundation/FormFont.h"
#include "main/foundation/OptionArrows.h"
#include "base/ui/WaitPointer.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "main/healthcheck/EnterWalkDriver.h"
#include "main/healthcheck/FormBinding.h"
#include "main/healthcheck/FormParts.h"
#include "main/healthcheck/HeaderChecks.h"
#include "main/healthcheck/HealthRecord.h"
#include "main/healthcheck/Judge9080.h"
#include "main/healthcheck/Kenshin9080Tables.h"
#include "main/reports/KenshinSheet.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fs = std::filesystem;
using qz::detail::MsgIcon;

namespace qz::healthcheck {
namespace {

constexpr const char* kStoreFailed = "データベースの更新に失敗しました。";

// A click on the record image.
class ClickFilter : public QObject {
public:
    // The parent owns the filter as a Qt child, so whoever installs it need not keep or delete it.
    ClickFilter(QObject* parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}
protected:
    // QLabel has no clicked signal, so the release of a mouse button over the watched widget
    // stands in for one. The event's button is not looked at, so a right click counts as well.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            onClick_();
        // False lets the label still handle the event itself.
        return false;
    }
private:
    std::function<void()> onClick_;
};

} // namespace

// Finds a child at any depth by its object name and type. It gives null when the name is unknown
// or belongs to another type: fieldText() and komokuSet() use that as a test, while most other
// callers dereference at once. A control renamed in build() must therefore be renamed in the
// tables and in those calls too.
template <typename W>
W* FormKenshin9080::at(std::string_view name) const
{
    return findChild<W*>(Q(name));
}

// Builds the controls, loads the record keyNo_ into them and sets the starting point for detecting
// changes. When showHead() fails the constructor returns early, so opened_ is not set and neither
// values nor image are loaded.
FormKenshin9080::FormKenshin9080(const FormEnv& env, std::string keyNo, QWidget* parent)
    : QDialog(parent), env_(env), keyNo_(std::move(keyNo))
{
    qz::WaitPointer wait;
    setWindowTitle(QStringLiteral("健診データ入力"));
    setObjectName(QStringLiteral("FormKenshin9080"));
    handOver_ = HandOverSettingsOf(*env_.settings);
    dataFolder_ = env_.dataFolder;
    tables_.setDataFolder(dataFolder_);
    build();
    qz::UseFormFont(*this);

    // The load step.
    loadDone_ = false;
    listTexts_.clear();
    // Integer division: 15084 / 15 gives 1005 and 10350 / 15 gives 690, so the window opens at
    // 1005 by 690 pixels.
    resize(15084 / 15, 10350 / 15);
    // The laboratory fetch and the four sheet buttons are built and connected in every case; this
    // setting only decides whether they can be seen.
    const bool site = env_.settings->Get("User", "HospCD") == "2015";
    at<QPushButton>("BtnLaboGet")->setVisible(site);
    for (int i = 1; i <= 4; ++i)
        at<QPushButton>("BtnPrint" + std::to_string(i))->setVisible(site);
    // komokuSet() empties boxes and refills lists, so it has to run before the stored values are
    // shown; run later it would wipe them.
    komokuSet();
    if (!showHead()) return;   // a missing header closes the form after its message
    // Comes after showHead(), because the defaults for an empty history and an empty X-ray date
    // are taken from the patient and the examination date shown there.
    showBody();
    PlaceForm(*this, *env_.settings);
    const char* captions[] = {"計測/視力/聴力/検尿/血圧", "血液検査", "所　　見", "その他"};
    for (int t = 0; t < 4; ++t)
        tabs_->setTabCaption(t, QString::fromUtf8(captions[t]));
    tabs_->setActiveTab(0);
    // The image's file name is made from the patient ID and examination date boxes, so both must
    // be filled by now.
    prepareImage();
    wait.restore();
    // Taken after all defaults are in place. update() later hands over each item's text from this
    // snapshot along with its current text and its stored value.
    shown_ = binding_->snapshot();
    at<QLineEdit>("TxtKanjyaid")->selectAll();
    at<QLineEdit>("TxtKanjyaid")->setFocus();
    // From here on a pick in a watched list counts as a change; the values selected during loading
    // did not.
    loadDone_ = true;
    opened_ = true;
}

FormKenshin9080::~FormKenshin9080()
{
    // reject() refuses to close while the image editor runs, but the form can also be destroyed
    // without passing through it. The connection is cut first, so that the finished handler cannot
    // touch controls of a form being torn down.
    if (editor_ && editor_->state() != QProcess::NotRunning) {
        editor_->disconnect(this);
        editor_->waitForFinished(0);
    }
}

// Creates every control under the object name by which at(), the binding and the check tables find
// it. It runs once, before anything reads or fills a control. The captions of the measured values
// and of the hearing boxes stay empty here: komokuSet() and applyHearing() write them.
void FormKenshin9080::build()
{
    auto* root = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("ファイル(&F)"));
    QAction* exit = file->addAction(QStringLiteral("終了(&X)"));
    exit->setObjectName(QStringLiteral("menuFileExit"));
    // Goes through reject(), so the menu asks the same closing question as the other ways out.
    connect(exit, &QAction::triggered, this, [this] { reject(); });
    root->setMenuBar(menu);

    auto edit = [this](QGridLayout* g, const char* name, int row, int col, int span = 1) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        g->addWidget(e, row, col, 1, span);
        return e;
    };
    auto label = [this](QGridLayout* g, const QString& text, int row, int col, const char* name = nullptr) {
        auto* l = new QLabel(text, this);
        if (name)
            l->setObjectName(QString::fromUtf8(name));
        g->addWidget(l, row, col);
        return l;
    };
    auto button = [this](QGridLayout* g, const QString& text, const char* name, int row, int col,
                         std::function<void()> run, QPushButton* b = nullptr) {
        // A caller that wants another look passes its own button; without one a silver button is
        // made.
        if (!b) b = new QmButtonXPSilver(this);
        b->setText(text);
        b->setObjectName(QString::fromUtf8(name));
        g->addWidget(b, row, col);
        connect(b, &QPushButton::clicked, this, std::move(run));
        return b;
    };
    auto list = [this](QGridLayout* g, std::string_view name, int row, int col) {
        SComboBox* c = ChoiceList(this, name);
        g->addWidget(c, row, col);
        return c;
    };

    // Header panel.
    controls::XPContainer* head = FormPanel(this, "入力情報", "XPContainer1");
    auto* h = new QGridLayout(head);
    label(h, QStringLiteral("患者ID"), 0, 0);
    edit(h, "TxtKanjyaid", 0, 1);
    button(h, QStringLiteral("患者検索"), "BtnSrch", 0, 2, [this] { search(); }, new QmButtonXPBlue(this));
    label(h, QStringLiteral("氏　名"), 1, 0);
    edit(h, "TxtShimei", 1, 1);
    label(h, QStringLiteral("氏名カナ"), 1, 2);
    edit(h, "TxtShimeikana", 1, 3);
    label(h, QStringLiteral("性　別"), 2, 0);
    sexGroup_ = new QButtonGroup(this);
    sexGroup_->setObjectName(QStringLiteral("OpSex"));
    auto* sexBox = new QHBoxLayout;
    for (int i : {1, 2}) {
        auto* r = new QRadioButton(i == 1 ? QStringLiteral("男") : QStringLiteral("女"), this);
        r->setObjectName(QStringLiteral("OpSex%1").arg(i));
        // The button ids are the sex codes themselves, so checkedId() can be compared with sexCd_
        // and turned into the stored text without a table.
        sexGroup_->addButton(r, i);
        sexBox->addWidget(r);
    }
    qz::SelectOptionsByArrows({sexGroup_->button(1), sexGroup_->button(2)});
    h->addLayout(sexBox, 2, 1);
    // idClicked comes only from the operator's clicks, not from setChecked(), which is why
    // showPatient() calls onSexClicked() itself after setting a button.
    connect(sexGroup_, &QButtonGroup::idClicked, this, [this](int id) { onSexClicked(id); });
    label(h, QStringLiteral("生年月日"), 2, 2);
    edit(h, "TxtBirth", 2, 3);
    label(h, QStringLiteral("住　 所"), 3, 0);
    edit(h, "TxtAdd", 3, 1, 3);
    label(h, QStringLiteral("受診日"), 4, 0);
    edit(h, "TxtKensaYmd", 4, 1);
    label(h, QStringLiteral("時間"), 4, 2, "LblSend");
    const char* free[][2] = {{"既 　往　 歴", "TxtKiou"}, {"自 覚 症 状", "TxtJikaku"}, {"他 覚 症 状", "TxtTakaku"},
                             {"業   務   歴", "TxtGyom"}, {"診 察 所 見", "TxtSyoken"}};
    for (int i = 0; i < 5; ++i) {
        label(h, QString::fromUtf8(free[i][0]), i, 4);
        edit(h, free[i][1], i, 5);
    }
    button(h, QStringLiteral("更　新"), "BtnUpdate", 0, 6, [this] { update(); });
    button(h, QStringLiteral("判　　定"), "BtnHantei", 1, 6, [this] { judge(); });
    button(h, QStringLiteral("血液データ取込"), "BtnLaboGet", 2, 6, [this] { fetchLabo(); });
    for (int i = 1; i <= 4; ++i) {
        const QString caption = i == 1 ? QStringLiteral("健康診断書1") : QStringLiteral("健康診断書%1").arg(i);
        const std::string name = "BtnPrint" + std::to_string(i);
        // Places the four buttons two by two: sheet 1 at row 3 column 6, sheet 2 at row 3 column
        // 7, sheets 3 and 4 below them in row 4.
        button(h, caption, name.c_str(), 3 + (i - 1) / 2, 6 + (i - 1) % 2, [this, i] { printSheet(i); });
    }
    root->addWidget(head);

    // Tabs.
    tabs_ = new qz::ucXTab(this);
    tabs_->ReadProperties(qz::ucXTab::WindowDesign());
    tabs_->setObjectName(QStringLiteral("ucXTab11"));
    tabs_->setTabCount(4);
    QGridLayout* page[4];
    for (int t = 0; t < 4; ++t) {
        auto* w = new QWidget;
        page[t] = new QGridLayout(w);
        page[t]->setContentsMargins(6, 4, 6, 4);
        page[t]->setVerticalSpacing(2);
        tabs_->setPage(t, w);
    }
    // The header keeps its own height; the pages take the rest of the window.
    root->addWidget(tabs_, 1);

    // Measured values with caption, unit label, box and judgement list.
    int row[2] = {0, 0};
    for (const ValueRow9080& v : k9080ValueRows) {
        QGridLayout* g = page[v.tab];
        const int r = row[v.tab]++;
        // The first page is a single column of values. The second starts a new block at column 4
        // after 11 rows: its twelfth value has r = 11 and lands at row 0, column 4. That leaves
        // room for 22 values before cells would be used twice.
        const int c = v.tab == 0 ? 0 : (r >= 11 ? 4 : 0);
        const int rr = v.tab == 0 ? r : r % 11;
        label(g, QString(), rr, c, std::string(v.label).c_str());
        label(g, QString(), rr, c + 1, std::string(v.unitLabel).c_str());
        edit(g, std::string(v.box).c_str(), rr, c + 2);
        list(g, v.list, rr, c + 3);
    }
    // Vision, hearing and urine on the first page, right of the body values.
    QGridLayout* p0 = page[0];
    const char* vision[][2] = {{"視力裸眼(右)", "TxtRaganR"}, {"視力矯正(右)", "TxtKyoseiR"},
                               {"視力裸眼(左)", "TxtRaganL"}, {"視力矯正(左)", "TxtKyoseiL"}};
    for (int i = 0; i < 4; ++i) {
        label(p0, QString::fromUtf8(vision[i][0]), i, 4);
        edit(p0, vision[i][1], i, 5);
    }
    // The four vision boxes share this one judgement list.
    list(p0, "HCmb_RaganR", 0, 6);
    kensaGroup_ = new QButtonGroup(this);
    kensaGroup_->setObjectName(QStringLiteral("OpKensa"));
    auto* kensaBox = new QHBoxLayout;
    for (int i : {1, 2}) {
        auto* r = new QRadioButton(i == 1 ? QStringLiteral("オージオ") : QStringLiteral("音叉"), this);
        r->setObjectName(QStringLiteral("OpKensa%1").arg(i));
        kensaGroup_->addButton(r, i);
        kensaBox->addWidget(r);
    }
    qz::SelectOptionsByArrows({kensaGroup_->button(1), kensaGroup_->button(2)});
    p0->addLayout(kensaBox, 4, 5);
    // As with the sex buttons, setting a button from code does not arrive here, so showItem()
    // makes the same two calls for a stored method.
    connect(kensaGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        onKensaClicked(id);
        applyHearing(std::to_string(id));
    });
    const char* ears[] = {"TxtEar1000R", "TxtEar4000R", "TxtEar1000L", "TxtEar4000L"};
    const char* earLists[] = {"HCmb_Ear1000R", "HCmb_Ear4000R", "HCmb_Ear1000L", "HCmb_Ear4000L"};
    for (int i = 0; i < 4; ++i) {
        label(p0, QString(), 5 + i, 4, ("LblEar" + std::to_string(i)).c_str());
        edit(p0, ears[i], 5 + i, 5);
        list(p0, earLists[i], 5 + i, 6);
    }
    const char* urine[] = {"尿糖", "尿ビリルビン", "尿潜血", "尿蛋白", "尿ウロビリ"};
    const char* urineLists[] = {"HCmb_NTou", "HCmb_NBil", "HCmb_NSenketu", "HCmb_NTanpaku", "HCmb_NUro"};
    for (int i = 0; i < 5; ++i) {
        label(p0, QString::fromUtf8(urine[i]), 9 + i, 4);
        // k9080UrineLists must keep the order of the captions above, since the result list is
        // taken by position. Column 5 holds the result and column 6 its judgement.
        list(p0, k9080UrineLists[static_cast<std::size_t>(i)], 9 + i, 5);
        list(p0, urineLists[i], 9 + i, 6);
    }
    // Findings page.
    QGridLayout* p2 = page[2];
    label(p2, QStringLiteral("心電図"), 0, 0);
    edit(p2, "TxtECG", 0, 1);
    list(p2, "HCmb_ECG", 0, 2);
    label(p2, QStringLiteral("胸部Ｘ線"), 1, 0);
    edit(p2, "TxtChest", 1, 1);
    list(p2, "HCmb_Chest", 1, 2);
    label(p2, QStringLiteral("撮影日"), 2, 0);
    edit(p2, "TxtChestYMD", 2, 1);
    label(p2, QStringLiteral("その他検査"), 3, 0);
    edit(p2, "TxtOther", 3, 1);
    // Other page: physicians and the record image.
    QGridLayout* p3 = page[3];
    label(p3, QStringLiteral("判定医"), 0, 0);
    list(p3, "comboIshi", 0, 1);
    label(p3, QStringLiteral("産業医"), 1, 0);
    list(p3, "comboSangyo", 1, 1);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Picture1"));
    picture_->setMinimumSize(320, 240);
    picture_->setAlignment(Qt::AlignCenter);
    // The filter is a child of the form and lives as long as the picture does.
    picture_->installEventFilter(new ClickFilter(this, [this] { editImage(); }));
    p3->addWidget(picture_, 2, 0, 1, 2);
    auto* clear = new controls::TobrenXPButton(QStringLiteral("画像初期化"), 3, this);
    clear->setObjectName(QStringLiteral("BtnClear"));
    clear->setFixedSize(105, 27);
    p3->addWidget(clear, 3, 0);
    connect(clear, &controls::TobrenXPButton::Click, this, [this] { resetImage(); });

    // The binding and the Enter walk work on controls by name, so they are made after the last
    // control exists.
    binding_ = std::make_unique<FormBinding>(*this, k9080Bindings);
    walk_ = new EnterWalkDriver(*this, k9080Walk, tabs_);
    walk_->onOtherKey = [this] { markChanged(); };
    // A value pasted or dropped with the mouse is as much a change as a typed one: without it the
    // closing question would let that value be lost.
    walk_->onEdit = [this] { markChanged(); };
    // Only the urine, ECG, chest and physician lists count a pick as a change: the judgement lists
    // beside the values do not. A pick is compared with the text the list showed when it opened.
    for (const std::string_view name : k9080WatchedLists) {
        auto* c = at<SComboBox>(name);
        // Remembers the text at opening, because the selection signal alone does not tell whether
        // the pick differs. A list opened on "A" and left on "A" is no change; a pick of "B" is
        // one, and "B" becomes the text to compare with next.
        connect(c, &SComboBox::ListOpened, this, [this, c] { listTexts_[S(c->objectName())] = S(c->Text()); });
        connect(c, &SComboBox::SelectionMade, this, [this, c] {
            if (!loadDone_)
                return;
            std::string& remembered = listTexts_[S(c->objectName())];
            const std::string now = S(c->Text());
            if (now != remembered) {
                remembered = now;
                markChanged();
            }
        });
    }
    laboWait_ = new LaboWait(this);
}

// Brings the form to its blank state: empties the boxes, writes the captions, refills the lists
// and reads the settings tables. The patient and date boxes are left alone, as showHead() clears
// and fills those.
void FormKenshin9080::komokuSet()
{
    for (const WalkStep& s : k9080Walk)
        if (auto* e = at<QLineEdit>(s.from); e && s.from != "TxtKanjyaid" && s.from != "TxtShimei" &&
                                               s.from != "TxtShimeikana" && s.from != "TxtBirth" &&
                                               s.from != "TxtAdd" && s.from != "TxtKensaYmd")
            e->clear();
    for (const ValueRow9080& v : k9080ValueRows) {
        // unitItem counts from 1 while k9080Items is an array from 0, hence the minus one. The
        // unit is set into the caption between its opening and closing text, so the separate unit
        // label stays empty.
        at<QLabel>(v.label)->setText(Q(v.opening) + Q(k9080Items[static_cast<std::size_t>(v.unitItem - 1)].unit) +
                                     Q(v.closing));
        at<QLabel>(v.unitLabel)->clear();
    }
    ClearOptions(*kensaGroup_);
    for (int i = 0; i < 4; ++i)
        at<QLabel>("LblEar" + std::to_string(i))->clear();
    // Clearing a list also takes its selection.
    for (const std::string_view name : k9080GradeLists) {
        auto* c = at<SComboBox>(name);
        c->Clear();
        // The order matters to judge(), which selects by position: the blank is entry 1, A is
        // entry 2 and E is entry 6.
        for (const char* grade : {"", "A", "B", "C", "D", "E"})
            c->AddItem(QString::fromLatin1(grade));
    }
    for (const std::string_view name : k9080UrineLists) {
        auto* c = at<SComboBox>(name);
        c->Clear();
        for (const std::string_view mark : k9080UrineMarks)
            c->AddItem(Q(mark));
    }
    // Must come before the loop below, which fills both physician lists from this table.
    tables_.Option9080Read();
    auto* ishi = at<SComboBox>("comboIshi");
    auto* sangyo = at<SComboBox>("comboSangyo");
    ishi->Clear();
    sangyo->Clear();
    ishi->AddItem(QString());
    sangyo->AddItem(QString());
    sangyoDefault_.clear();
    // A line's fields are the table's columns 1 to 3: listed flag, name, default flag.
    const SettingsTable& doctors = tables_.Option9080Table;
    // Table rows count from 1. Only lines with the listed flag "1" are offered, so a default flag
    // on an unlisted line has no effect.
    for (int r = 1; r <= doctors.Count(); ++r) {
        if (doctors.Cell(r, 1) != "1")
            continue;
        ishi->AddItem(Q(doctors.Cell(r, 2)));
        sangyo->AddItem(Q(doctors.Cell(r, 2)));
        if (doctors.Cell(r, 3) == "1") {
            sangyoDefault_ = doctors.Cell(r, 2);
            // ListCount() is the position of the entry just added. When several lines carry the
            // default flag, the last one wins, both here and in sangyoDefault_.
            sangyo->setListIndex(sangyo->ListCount());
        }
    }
    at<QLineEdit>("TxtOther")->clear();
    tables_.KensaKomoku9080Read();
}

// Shows the examination date, the send text and the patient of the record. It returns false, after
// a message, both when the read fails and when there is no header; the caller must then stop
// loading.
bool FormKenshin9080::showHead()
{
    // An empty code means "none known yet": the first sex or hearing method that arrives is then
    // recorded instead of being counted as a change.
    sexCd_.clear();
    kanjyaKiou_.clear();
    oldOpKensa_.clear();
    std::optional<HeadShown> head;
    try {
        head = ReadHead(*env_.db, keyNo_);
    } catch (const qz::sql::SqliteError& e) {
        message(std::string("データベースの読み込みに失敗しました。\n") + e.what(), 0);
        return false;
    }
    if (!head) {
        message(kNoHeaderText, 0, kNoHeaderTitle);
        return false;
    }
    ShowWhole(*at<QLineEdit>("TxtKensaYmd"), Q(head->kensaYmd));
    at<QLabel>("LblSend")->setText(Q(head->sendMsg));
    for (const char* name : {"TxtKanjyaid", "TxtShimei", "TxtShimeikana", "TxtBirth", "TxtAdd"})
        at<QLineEdit>(name)->clear();
    ClearOptions(*sexGroup_);
    // A header without a patient ID is valid: the patient boxes stay blank for the operator to
    // fill.
    if (!head->kanjyaId.empty()) {
        ShowWhole(*at<QLineEdit>("TxtKanjyaid"), Q(head->kanjyaId));
        showPatient(head->kanjyaId);
    }
    return true;
}

// Shared by loading and by the patient search. If the read fails, the message is shown and the
// empty array is displayed, so the boxes end up blank and do not keep another patient's data.
void FormKenshin9080::showPatient(const std::string& id)
{
    kanjyaKiou_.clear();
    std::array<std::string, 15> p{};
    try {
        p = qz::db::KanjyaGetAll(*env_.db, id);
    } catch (const qz::sql::SqliteError& e) {
        message(std::string("データベースの読み込みに失敗しました。\n") + e.what(), 0);
    }
    // SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU03..08 (address at 9), KOMOKU10..14 (history at 12).
    ShowWhole(*at<QLineEdit>("TxtShimei"), Q(p[0]));
    ShowWhole(*at<QLineEdit>("TxtShimeikana"), Q(p[1]));
    ShowWhole(*at<QLineEdit>("TxtBirth"), Q(p[3]));
    // Kept beside the boxes because showBody() and showItem() offer it as the history when the
    // record has none of its own.
    kanjyaKiou_ = p[12];
    // Without a sex in the patient data, the buttons and sexCd_ stay as they are.
    if (!p[2].empty()) {
        const int sex = IsNumeric(p[2]) ? static_cast<int>(Val(p[2])) : 0;
        ClearOptions(*sexGroup_);
        if (sex == 1 || sex == 2) {
            sexGroup_->button(sex)->setChecked(true);
            // Called before sexCd_ is overwritten, so that the old code can be compared. While
            // loading, the old code is empty and nothing is marked; in a search that goes from sex
            // 1 to sex 2 the form is marked as changed.
            onSexClicked(sex);
            sexCd_ = std::to_string(sex);
        } else {
            // Text that is not a number, or a number other than 1 and 2, leaves no button chosen.
            // The code "0" is not empty, so a later click on either button counts as a change.
            sexCd_ = "0";
        }
    }
    ShowWhole(*at<QLineEdit>("TxtAdd"), Q(p[9]));
}

// Runs through the stored rows and shows each value under its code, then fills three kinds of
// empty field from defaults: history from the patient, X-ray date from the examination date, and
// industrial physician from the settings. loaded_ keeps the values as stored, without these
// defaults.
void FormKenshin9080::showBody()
{
    BodyRows rows;
    try {
        rows = ReadBodyRows(*env_.db, keyNo_);
    } catch (const qz::sql::SqliteError& e) {
        message(std::string("データベースの読み込みに失敗しました。\n") + e.what(), 0);
        return;
    }
    loaded_ = StoredValues(rows);
    std::string code, value;
    for (const auto& [rowCode, rowValue] : rows) {
        // A row with an empty code belongs to the code of the row before it.
        if (!rowCode.empty())
            code = rowCode;
        if (!rowValue.empty()) {
            value = rowValue;
            showItem(code, value);
        }
        // The defaults are tested after the row's own value was shown, so a stored value wins. A
        // row for 9080010 with an empty value skips showItem(), and the patient's history is
        // offered here instead.
        if (code == "9080610" && at<QLineEdit>("TxtChestYMD")->text().isEmpty())
            ShowWhole(*at<QLineEdit>("TxtChestYMD"), at<QLineEdit>("TxtKensaYmd")->text());
        if (code == "9080010" && at<QLineEdit>("TxtKiou")->text().isEmpty())
            ShowWhole(*at<QLineEdit>("TxtKiou"), Q(kanjyaKiou_));
        if (code == "9080650" && at<SComboBox>("comboSangyo")->Text().isEmpty() && !sangyoDefault_.empty())
            SelectByText(*at<SComboBox>("comboSangyo"), sangyoDefault_);
    }
}

// Puts one stored value into its control through the binding and then does what that item
// additionally needs. A code the binding does not accept ends the call without effect.
void FormKenshin9080::showItem(const std::string& code, const std::string& value)
{
    if (!binding_->set(code, value))
        return;
    if (code == "9080010" && at<QLineEdit>("TxtKiou")->text().isEmpty())
        ShowWhole(*at<QLineEdit>("TxtKiou"), Q(kanjyaKiou_));
    else if (code == "9080610" && at<QLineEdit>("TxtChestYMD")->text().isEmpty())
        ShowWhole(*at<QLineEdit>("TxtChestYMD"), at<QLineEdit>("TxtKensaYmd")->text());
    else if (code == "9080650" && value.empty() && !sangyoDefault_.empty())
        SelectByText(*at<SComboBox>("comboSangyo"), sangyoDefault_);
    else if (code == "9080660") {
        // Only "1" and "2" are methods to record. applyHearing() runs for any value, so that
        // another one switches the four hearing boxes off.
        if (value == "1" || value == "2")
            onKensaClicked(value == "1" ? 1 : 2);
        applyHearing(value);
    }
}

// Sets captions and availability of the hearing boxes for the method: "1" uses all four, "2" the
// first two, anything else none. With method "2" the second box, TxtEar4000R, is captioned for the
// left ear, so its control name does not describe its content then.
void FormKenshin9080::applyHearing(const std::string& method)
{
    const bool audio = method == "1";
    const bool fork = method == "2";
    const char* captions[4] = {"", "", "", ""};
    if (audio) {
        captions[0] = "聴力 右1000Hz";
        captions[1] = "聴力 右4000Hz";
        captions[2] = "聴力 左1000Hz";
        captions[3] = "聴力 左4000Hz";
    } else if (fork) {
        captions[0] = "聴力(右)";
        captions[1] = "聴力(左)";
    }
    const char* boxes[] = {"TxtEar1000R", "TxtEar4000R", "TxtEar1000L", "TxtEar4000L"};
    for (int i = 0; i < 4; ++i) {
        at<QLabel>("LblEar" + std::to_string(i))->setText(QString::fromUtf8(captions[i]));
        const bool on = audio || (fork && i < 2);
        auto* box = at<QLineEdit>(boxes[i]);
        box->setEnabled(on);
        // A box that is switched off is also emptied, so a change from method "1" to "2" drops the
        // last two values and they cannot be stored unseen.
        if (!on)
            box->clear();
    }
}

// Records the first known sex and marks the form when a later choice differs from it. A differing
// click does not overwrite sexCd_ here; update() and showPatient() do that.
void FormKenshin9080::onSexClicked(int index)
{
    if (!sexCd_.empty()) {
        if (static_cast<int>(Val(sexCd_)) != index)
            markChanged();
    } else {
        sexCd_ = std::to_string(index);
    }
}

// Works like onSexClicked() for the hearing method. The first method recorded stays the one
// compared with until showHead() clears it.
void FormKenshin9080::onKensaClicked(int index)
{
    if (!oldOpKensa_.empty()) {
        if (static_cast<int>(Val(oldOpKensa_)) != index)
            markChanged();
    } else {
        oldOpKensa_ = std::to_string(index);
    }
}

// Fixes the path of this record's image and, when no such file exists yet, creates it from the
// template gazou.jpg. The error_code forms keep a failed copy from throwing; the picture then just
// stays empty.
void FormKenshin9080::prepareImage()
{
    const fs::path gazou = dataFolder_ / "gazou";
    imagePath_ = gazou / (qz::reports::ChestImageStem(fieldText("TxtKanjyaid"), fieldText("TxtKensaYmd")) + ".jpg");
    std::error_code ec;
    if (!fs::exists(imagePath_, ec) && fs::exists(gazou / "gazou.jpg", ec))
        fs::copy_file(gazou / "gazou.jpg", imagePath_, ec);
    showImage();
}

void FormKenshin9080::showImage()
{
    QPixmap pixmap(QString::fromStdString(imagePath_.string()));
    // A missing or unreadable file gives a null pixmap, and clearing the label keeps an earlier
    // image from staying on view.
    if (pixmap.isNull())
        picture_->clear();
    else
        picture_->setPixmap(pixmap.scaled(picture_->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Opens the record's image in the external program named in the settings, one at a time. While it
// runs, the update button is disabled and reject() keeps the form open; the finished handler
// enables the button again and reloads the picture.
void FormKenshin9080::editImage()
{
    if (editor_ && editor_->state() != QProcess::NotRunning)
        return;
    if (handOver_.imageEditor.empty()) {
        message("画像編集プログラムが設定されていません。", 0);
        return;
    }
    // The process object is made once and reused, so the finished handler is connected only once.
    if (!editor_) {
        editor_ = new QProcess(this);
        connect(editor_, &QProcess::finished, this, [this] {
            at<QPushButton>("BtnUpdate")->setEnabled(true);
            showImage();
        });
    }
    editor_->setProgram(QString::fromStdString(handOver_.imageEditor));
    editor_->setArguments({QString::fromStdString(imagePath_.string())});
    editor_->start();
    // A program that fails to start sends no finished signal. Returning here, before the update
    // button is disabled, keeps that button from staying locked.
    if (!editor_->waitForStarted(10000)) {
        message("画像編集プログラムを起動できませんでした。\n" + S(editor_->errorString()), 0);
        return;
    }
    markChanged();
    at<QPushButton>("BtnUpdate")->setEnabled(false);
}

// Replaces the record's image with a fresh copy of the template, after a question.
void FormKenshin9080::resetImage()
{
    if (!confirm("画像データを初期化します"))
        return;
    const fs::path tmpl = dataFolder_ / "gazou" / "gazou.jpg";
    std::error_code ec;
    // Checked before anything is removed, so a missing template leaves the present image
    // untouched.
    if (!fs::exists(tmpl, ec)) {
        message("画像の初期化に失敗しました。\n" + tmpl.string(), 0);
        return;
    }
    if (fs::exists(imagePath_, ec)) {
        // A write-protected file may refuse deletion, so the owner's write permission is added
        // first. remove() then sets ec anew, so the test below sees the result of the removal.
        fs::permissions(imagePath_, fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove(imagePath_, ec);
    }
    if (ec || !fs::copy_file(tmpl, imagePath_, fs::copy_options::overwrite_existing, ec)) {
        message("画像の初期化に失敗しました。\n" + ec.message(), 0);
        // The old image may be gone by now; the picture is reloaded to show what is really on
        // disk.
        showImage();
        return;
    }
    showImage();
    markChanged();
}

// Gives a control's text by name, for the header checks and the store. "OpSex" names a button
// group, not a widget at() could return as an edit or a list, so it is answered first with the id
// of the checked button, or empty when none is. An unknown name gives an empty text.
std::string FormKenshin9080::fieldText(std::string_view name) const
{
    if (name == "OpSex") {
        const int id = sexGroup_->checkedId();
        return id > 0 ? std::to_string(id) : std::string();
    }
    if (auto* e = at<QLineEdit>(name))
        return S(e->text());
    if (auto* c = at<SComboBox>(name))
        return S(c->Text());
    return {};
}

void FormKenshin9080::focusSelect(const std::string& name)
{
    if (name.empty())
        return;
    auto* e = at<QLineEdit>(name);
    if (!e)
        return;
    // The tab page is brought to the front first, since a box on a hidden page cannot take the
    // focus.
    ShowPageOf(e);
    e->selectAll();
    e->setFocus();
}

void FormKenshin9080::search()
{
    if (BlankText(fieldText("TxtKanjyaid"))) {
        message("患者IDを入力して下さい。", 0);
        focusSelect("TxtKanjyaid");
        return;
    }
    // Emptied before the read, so nothing of the former patient remains if the new ID is unknown.
    // sexCd_ is kept on purpose, as showPatient() compares the new sex with it.
    for (const char* name : {"TxtShimei", "TxtShimeikana", "TxtBirth", "TxtAdd"})
        at<QLineEdit>(name)->clear();
    ClearOptions(*sexGroup_);
    showPatient(fieldText("TxtKanjyaid"));
    // With no name found the operator goes on to type it; otherwise the examination date is next.
    focusSelect(fieldText("TxtShimei").empty() ? "TxtShimei" : "TxtKensaYmd");
}

// Checks the header, asks, stores the record and then reads it back as the new starting point. A
// failed check puts the focus on its field and stores nothing.
void FormKenshin9080::update()
{
    // The sex code is taken once the sex check has passed, also when a later check fails.
    const FieldText text = [this](std::string_view f) { return fieldText(f); };
    // The first four checks include the one for the sex. Once they pass, a button is chosen and
    // anything but 1 must be 2, so a change in the table's order has to keep that check among
    // these four.
    auto failed = RunHeaderChecks(k9080HeaderChecks.first(4), text);
    if (!failed) {
        sexCd_ = sexGroup_->checkedId() == 1 ? "1" : "2";
        failed = RunHeaderChecks(k9080HeaderChecks.subspan(4), text);
    }
    if (failed) {
        message(failed->message, 0);
        focusSelect(failed->focus);
        return;
    }
    const std::string sex = sexCd_;
    if (!confirm("検査データを更新します"))
        return;

    StoreRequest r;
    r.keyNo = keyNo_;
    r.patient.kanjyaId = Trim(fieldText("TxtKanjyaid"));
    r.patient.name = Trim(fieldText("TxtShimei"));
    r.patient.kana = Trim(fieldText("TxtShimeikana"));
    r.patient.sex = sex;
    r.patient.ymdText = fieldText("TxtKensaYmd");
    r.patient.birthYmd = Trim(fieldText("TxtBirth"));
    r.patient.komoku08 = Trim(fieldText("TxtAdd"));
    r.patient.komoku12 = Trim(fieldText("TxtKiou"));
    // The status depends on the judging physician alone: "20" when one is chosen, "10" when not.
    r.status = fieldText("comboIshi").empty() ? "10" : "20";
    r.line = {fieldText("TxtKensaYmd"), fieldText("TxtKanjyaid"), "9080", env_.kikiName};
    for (const ItemDef& d : k9080Items) {
        auto value = [](const auto& m, std::string_view code) {
            auto it = m.find(code);
            return it == m.end() ? std::string() : it->second;
        };
        // Each item carries three texts: the one in the control now, the one shown after loading
        // and the one stored. A code missing from either map counts as empty. The store needs all
        // three to tell an edited box from one left as loaded.
        r.items.push_back({d, binding_->get(d.code), value(shown_, d.code), value(loaded_, d.code)});
    }
    try {
        if (StoreRecord(*env_.db, r) == StoreResult::NoHeader) {
            message(kNoHeaderText, 0, kNoHeaderTitle);
            // Calls the base class directly, because without a header there is nothing left to
            // save and the closing question would be pointless.
            QDialog::reject();
            return;
        }
        loaded_ = StoredValues(ReadBodyRows(*env_.db, keyNo_));
    } catch (const qz::sql::SqliteError& e) {
        message(std::string(kStoreFailed) + "\n" + e.what(), 0);
        return;
    }
    // The boxes show the set as stored: a value the set took meanwhile (kept by the store for a
    // box left as loaded) is shown now, so that the next store starts from what the set holds.
    loadDone_ = false;
    for (const ItemDef& d : k9080Items) {
        auto it = loaded_.find(d.code);
        const std::string stored = it == loaded_.end() ? std::string() : it->second;
        if (binding_->get(d.code) != stored) binding_->set(d.code, stored);
    }
    loadDone_ = true;
    shown_ = binding_->snapshot();
    message(kStoredText, 2);
    dataEdited_ = true;
    // Cleared after the controls were set again, so a mark made on the way does not survive the
    // store.
    changed_ = false;
}

// Judges the values as they stand in the controls, stored or not, and selects the resulting grade
// in each list.
void FormKenshin9080::judge()
{
    const Judgement9080 j = KenshinHantei(tables_.Komoku9080Table, SexFromCode(sexCd_),
                                          [this](std::string_view code) { return binding_->get(code); });
    for (const Judged9080& l : j.lists)
        if (auto* c = at<SComboBox>(l.list))   // grade g is entry g + 1, after the blank one
            c->setListIndex(l.grade > 0 ? l.grade + 1 : -1);
    if (j.changed)
        markChanged();
}

// Starts the request for blood results by patient ID and examination date; the answer is handled
// in laboDone(). The ID has to be one LaboPatientId() accepts, otherwise the focus returns to its
// box.
void FormKenshin9080::fetchLabo()
{
    if (!env_.laboRequest) {
        message(kLaboNotAvailable, 2);
        return;
    }
    const auto id = LaboPatientId(fieldText("TxtKanjyaid"));
    if (!id) {
        message(kLaboIdNotNumber, 0);
        focusSelect("TxtKanjyaid");
        return;
    }
    std::string date;
    DateEdit(Trim(fieldText("TxtKensaYmd")), date, "1");
    // Disabled before the start, so that a second request cannot be made while one is waiting;
    // laboDone() enables it again.
    at<QPushButton>("BtnLaboGet")->setEnabled(false);
    laboWait_->start({handOver_.laboFolder, *id, date}, env_.laboRequest,
                     [this](const LaboOutcome& o) { laboDone(o); });
}

void FormKenshin9080::laboDone(const LaboOutcome& o)
{
    // Done first, so that every early return below leaves the button usable.
    at<QPushButton>("BtnLaboGet")->setEnabled(true);
    switch (o.kind) {
    case LaboOutcome::Kind::NoFolder: message(kLaboNoFolder, 2); return;
    case LaboOutcome::Kind::NoFile: message(kLaboNoFile, 2); return;
    case LaboOutcome::Kind::Unreadable: message(std::string(kLaboUnreadable) + "\n" + o.detail, 0); return;
    case LaboOutcome::Kind::Read: break;
    }
    if (o.content.count < 3) {
        message(kLaboNoData, 2);
        return;
    }
    bool updated = false;
    for (const LaboFill& f : LaboFills(tables_.Komoku9080Table, o.content)) {
        for (const LaboTarget& t : k9080LaboTargets) {
            if (t.itemName != f.itemName)
                continue;
            if (t.kind == LaboKind::Box) {
                auto* box = at<QLineEdit>(t.control);
                // Only empty boxes are filled, so a value already typed or stored is kept. The
                // lists below have no such test and take the fetched value each time.
                if (box->text().isEmpty()) {
                    ShowWhole(*box, Q(f.value));
                    updated = true;
                }
            } else {
                auto* list = at<SComboBox>(t.control);
                SelectByText(*list, TeiseiEdit(t.mode, f.value));
                // The new text is remembered as if it had been picked, so the list's own handler
                // compares the next pick with it.
                listTexts_[std::string(t.control)] = S(list->Text());
            }
            // The first target with the item's name is used and later ones with the same name are
            // not reached.
            break;
        }
    }
    // Marked even when no box was filled, because a list may have been set; the flag updated
    // follows the boxes alone and only selects the closing message.
    markChanged();
    message(updated ? kLaboUpdated : kLaboDone, 2);
}

// Hands over the record key, the printer and the sheet number, not the texts in the controls, so
// edits that were not stored are not part of the call. Cancelling the printer choice ends it
// without a message.
void FormKenshin9080::printSheet(int sheet)
{
    if (!confirm("健診診断書のデータを印刷します。"))
        return;
    if (!env_.choosePrinter || !env_.printSheet9080) {
        message("印刷は利用できません。", 0);
        return;
    }
    std::string printer;
    if (!env_.choosePrinter(printer))
        return;
    const auto [failed, title] = env_.printSheet9080(keyNo_, printer, sheet);
    if (!failed.empty())
        message(failed, 0, title);
}

// The common way out: QDialog also calls it for Esc and for the window's close button. A running
// image editor blocks closing altogether, while unsaved changes only lead to a question.
void FormKenshin9080::reject()
{
    if (editor_ && editor_->state() != QProcess::NotRunning) {
        message("画像編集中は画面を閉じられません。", 2);
        return;
    }
    if (changed_ && !confirm(kChangedCloseText))
        return;
    QDialog::reject();
}

// Icon 0 shows an error, any other number an information. An empty title is replaced by the
// general one. A prompter given in the environment takes the message in place of a dialog, which
// lets the form run without a screen dialog.
void FormKenshin9080::message(const std::string& text, int icon, const std::string& title)
{
    const MsgIcon kind = icon == 0 ? MsgIcon::Critical : MsgIcon::Information;
    const std::string& t = title.empty() ? env_.msgTitle : title;
    if (env_.prompter) {
        env_.prompter->Message(text, t, kind);
    } else {
        qz::detail::DialogPrompter screen(this);
        screen.Message(text, t, kind);
    }
}

// Uses the environment's prompter in the same way as message(); true means the operator agreed.
bool FormKenshin9080::confirm(const std::string& text)
{
    if (env_.prompter)
        return env_.prompter->Confirm(text, env_.msgTitle);
    qz::detail::DialogPrompter screen(this);
    return screen.Confirm(text, env_.msgTitle);
}

} // namespace qz::healthcheck
