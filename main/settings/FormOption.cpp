// The record windows' model header names a member "slots": it comes before any Qt header.
#include "base/ui/WaitPointer.h"
#include "main/detail/RecordLayout.h"
#include "main/foundation/PrintHelpers.h"
#include "main/settings/FormOption.h"
#include "main/foundation/TypingLimit.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/labelframe/WpXPLab.h"
#include "main/controls/tab/ucXTab.h"
#include "base/database/Kanjya.h"
#include "base/foundation/Settings.h"
#include "main/settings/SettingsFrames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qz::settings {
namespace {

using qz::detail::MsgIcon;
namespace twips = qz::detail::twips;

// The helper buttons keep the silver button's own light grey face.
constexpr std::uint32_t kPlainButtonColor = qz::button::kBlueBackColor;

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString U(const char* s) { return QString::fromUtf8(s); }

bool OpenWithDesktop(const std::string& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

bool PrintDialog(QWidget* parent, std::string& printer)
{
    return qz::ChoosePrinter(parent, QStringLiteral("プリンタを選択して下さい。"), printer);
}

} // namespace

FormOption::FormOption(qz::Settings& settings, FormOptionEnv env, QWidget* parent)
    : SettingsForm(settings, "全般的な設定", 11505, 10710, env.form, parent), env_(std::move(env))
{
    // The hourglass while the boxes are filled.
    qz::WaitPointer wait;
    if (!env_.openFile) env_.openFile = OpenWithDesktop;
    if (!env_.choosePrinter) env_.choosePrinter = PrintDialog;
    setWarnings([this] {
        for (const CheckFailure& m : model_.MissingFolders()) {
            if (prompter().Confirm(m.message, messageTitle())) continue;
            showBox(m.field);
            return false;
        }
        return true;
    });
    build();
    model_.Load(fileSettings());
    display(model_);
    tabs_->setActiveTab(0);
    box(Opt::HospName)->setFocus();
}

FormOption::~FormOption() = default;

void FormOption::build()
{
    auto* outer = new QVBoxLayout(body());
    controls::XPContainer* container = twips::Panel(body(), "設定", QRect());
    container->setObjectName(QStringLiteral("XPContainer1"));
    outer->addWidget(container);
    auto* inner = new QVBoxLayout(container);
    tabs_ = new qz::ucXTab(container);
    tabs_->ReadProperties(qz::ucXTab::WindowDesign());
    tabs_->setObjectName(QStringLiteral("ucXTabO"));
    tabs_->setTabCount(6);
    inner->addWidget(tabs_);
    auto* updateRow = new QHBoxLayout;
    updateRow->addStretch();
    QmButtonXPSilver* updateButton = silverButton(container, "更　新", QRect(), kUpdateButtonColor);
    updateButton->setObjectName(QStringLiteral("BtnUpdate"));
    updateRow->addWidget(updateButton);
    inner->addLayout(updateRow);
    connect(updateButton, &QPushButton::clicked, this, [this] { update(); });

    auto remember = [this](Opt opt, QWidget* w) {
        w->setObjectName(QString::fromLatin1(FieldOf(opt).key));
        boxes_[static_cast<std::size_t>(opt)] = w;
    };
    auto edit = [&](Opt opt, QWidget* parent, int maxLength = 0) {
        auto* e = new QLineEdit(parent);
        if (maxLength > 0) e->setMaxLength(maxLength);
        remember(opt, e);
        return e;
    };
    auto check = [&](Opt opt, QWidget* parent, const char* caption) {
        auto* c = new QCheckBox(U(caption), parent);
        remember(opt, c);
        return c;
    };
    auto list = [&](Opt opt, QWidget* parent) {
        auto* c = new SComboBox(parent);
        // The barcode kind, its start and stop characters, line weight and resolution take a
        // choice from the list only; the other lists also take typed text.
        const bool pickOnly = opt == Opt::BarStyle || opt == Opt::BarStart || opt == Opt::BarStop ||
                              opt == Opt::BarLineWeight || opt == Opt::BarDpi;
        c->setStyle(pickOnly ? 1 : 0);
        for (const ChoiceList::Choice& choice : OptionChoices(opt).choices()) c->AddItem(Q(choice.text));
        remember(opt, c);
        return c;
    };
    // A row of option buttons, one per entry of the key's choices.
    auto options = [&](Opt opt, QWidget* parent, const std::vector<const char*>& tips = {}) {
        auto* row = new QWidget(parent);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* g = new QButtonGroup(row);
        int i = 0;
        for (const ChoiceList::Choice& choice : OptionChoices(opt).choices()) {
            auto* b = new QRadioButton(Q(choice.text), row);
            if (i < static_cast<int>(tips.size())) b->setToolTip(U(tips[static_cast<std::size_t>(i)]));
            g->addButton(b, i++);
            layout->addWidget(b);
        }
        layout->addStretch();
        remember(opt, row);
        groups_[static_cast<std::size_t>(opt)] = g;
        return row;
    };
    // A printer label: a label frame whose caption is the printer's name.
    auto printer = [&](Opt opt, QWidget* parent, const char* buttonName) {
        auto* row = new QWidget(parent);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        controls::WpXPLab* caption = labelFrame(row, "", QRect());
        caption->setMinimumHeight(21);
        remember(opt, caption);
        layout->addWidget(caption, 1);
        QmButtonXPSilver* choose = silverButton(row, "参照", QRect(), kFolderButtonColor);
        choose->setObjectName(QString::fromLatin1(buttonName));
        connect(choose, &QPushButton::clicked, this, [this, opt] { choosePrinter(opt); });
        layout->addWidget(choose);
        return row;
    };
    auto folder = [&](Opt opt, QWidget* parent, const char* title) {
        auto* row = new QWidget(parent);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        QLineEdit* e = edit(opt, row);
        layout->addWidget(e, 1);
        layout->addWidget(addFolderButton(row, QRect(), e, title));
        return row;
    };
    auto button = [&](QWidget* parent, const char* caption, const char* name, void (FormOption::*action)()) {
        QmButtonXPSilver* b = silverButton(parent, caption, QRect(), kPlainButtonColor);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    int nextPage = 0;
    auto page = [&](const char* caption) {
        auto* w = new QWidget(tabs_);
        new QVBoxLayout(w);
        tabs_->setPage(nextPage, w);
        tabs_->setTabCaption(nextPage++, U(caption));
        return w;
    };
    auto frame = [](QWidget* tab, const char* caption) {
        controls::WpXPLab* g = LaidOutFrame(tab, caption);
        static_cast<QVBoxLayout*>(tab->layout())->addWidget(g);
        return g;
    };

    // 初期設定: two columns, so that every frame keeps its natural height in the fixed dialog.
    QWidget* tab = page("初期設定");
    {
        auto* columns = new QHBoxLayout();
        static_cast<QVBoxLayout*>(tab->layout())->addLayout(columns);
        auto column = [&] {
            auto* c = new QWidget(tab);
            auto* v = new QVBoxLayout(c);
            v->setContentsMargins(0, 0, 0, 0);
            columns->addWidget(c, 1);
            return c;
        };
        QWidget* left = column();
        QWidget* right = column();

        controls::WpXPLab* g = frame(left, "初期設定");
        auto* f = new QFormLayout(g);
        f->addRow(U("医療機関名"), edit(Opt::HospName, g, 50));
        f->addRow(U("医療機関コード"), edit(Opt::HospCD, g, 50));
        const std::array<std::string, 2> lines = LinkedProductLines(env_.linked);
        auto* qzb = new QLabel(U("QZ_Base情報"), g);
        qzb->setObjectName(QStringLiteral("Lbl_QZB"));
        qzb->setTextFormat(Qt::PlainText);
        f->addRow(qzb);
        for (int i = 0; i < 2; ++i) {
            auto* info = new QLabel(Q(lines[static_cast<std::size_t>(i)]), g);
            info->setObjectName(QStringLiteral("Lbl_QZBASE%1").arg(i + 1));
            info->setTextFormat(Qt::PlainText);
            info->setWordWrap(true);
            f->addRow(info);
        }

        g = frame(left, "起動時の処理");
        auto* v = new QVBoxLayout(g);
        v->addWidget(check(Opt::Open, g, "最小化する"));
        v->addWidget(check(Opt::Open2, g, "タスクトレイへ"));
        QCheckBox* wait = check(Opt::NaviDisp, g, "起動時にしばらくWiatさせる（COMポート確立までWait)");
        v->addWidget(wait);
        v->addWidget(check(Opt::DispStatus, g, "表示を通信状況のみとする"));

        g = frame(left, "終了時の処理");
        v = new QVBoxLayout(g);
        v->addWidget(check(Opt::Close, g, "削除済を消去する"));
        static_cast<QVBoxLayout*>(left->layout())->addStretch(1);

        g = frame(right, "画面表示関係");
        f = new QFormLayout(g);
        f->addRow(check(Opt::DispPos, g, "画面位置を指定する"));
        f->addRow(U("X"), edit(Opt::DispX, g));
        f->addRow(U("Y"), edit(Opt::DispY, g));
        f->addRow(new QLabel(U("ボタン表示名称"), g));
        f->addRow(U("QZ_Base"), edit(Opt::DispQZB, g));
        f->addRow(U("送　　　信"), edit(Opt::DispSend, g));
        f->addRow(U("削　　　除"), edit(Opt::DispDelete, g));
        f->addRow(U("印　　　刷"), edit(Opt::DispPrint, g));
        f->addRow(U("検査表示順"), list(Opt::ViewOrder, g));
        f->addRow(U("リストフォントサイズ"), list(Opt::ViewFont, g));
        f->addRow(U("ダブルクリック時の表示画面"), list(Opt::ViewDisp, g));
        f->addRow(U("起動時の表示画面（タブ）"), list(Opt::ViewDispInit, g));
        static_cast<QVBoxLayout*>(right->layout())->addStretch(1);
    }

    // 送信時設定
    tab = page("送信時設定");
    {
        controls::WpXPLab* g = frame(tab, "");
        auto* f = new QFormLayout(g);
        f->addRow(check(Opt::TaniSend, g, "送信時に単位を出力しない"));
        f->addRow(check(Opt::LogSave, g, "送信時に出力データを保存する"));
        f->addRow(check(Opt::ReSend, g, "再送時にメッセージを表示する"));
        f->addRow(check(Opt::NyouHantei, g, "尿検査で陽性を自動判定する"));
        f->addRow(check(Opt::ID0, g, "ID=0の場合でも指定フォルダに出力する(QZ_Base)"), edit(Opt::ID_Folder, g));
        f->addRow(U("QZ_Base出力時の会社名"), edit(Opt::KaisyaQZB, g));
        f->addRow(check(Opt::SendOther, g, "同一項目を同日2回以上出力する時、別項目にする"),
                  button(g, "項目指定", "BtnSendOther", &FormOption::openSendOther));
    }

    // 印刷設定
    tab = page("印刷設定");
    {
        controls::WpXPLab* g = frame(tab, "");
        auto* f = new QFormLayout(g);
        f->addRow(U("印刷モード"), list(Opt::PrintMode, g));
        f->addRow(check(Opt::TaniPrint, g, "印刷時に単位を出力しない"));
        f->addRow(check(Opt::FlgPrint, g, "印刷時に異常フラグを出力しない"));
    }

    // 患者情報設定
    tab = page("患者情報設定");
    {
        const char* readTitle = "患者情報の読取フォルダを選択してください。";
        controls::WpXPLab* g = frame(tab, "患者情報取得");
        auto* f = new QFormLayout(g);
        f->addRow(new QLabel(U("QZ_Baseでご利用の場合には設定の必要はございません。"), g));
        f->addRow(U("取得元1"), list(Opt::Patient, g));
        f->addRow(U("フォルダ"), folder(Opt::PathPatient, g, readTitle));
        f->addRow(U("ファイル"), edit(Opt::FilePatient, g));
        f->addRow(U("取得元2"), list(Opt::Patient2, g));
        f->addRow(U("フォルダ"), folder(Opt::PathPatient2, g, readTitle));
        f->addRow(U("ファイル"), edit(Opt::FilePatient2, g));

        g = frame(tab, "患者情報一括出力");
        f = new QFormLayout(g);
        f->addRow(U("出力形式"), list(Opt::PatientOut, g));
        f->addRow(U("フォルダ"), folder(Opt::PathPatientOut, g, "患者情報の出力フォルダを選択してください。"));
        f->addRow(U("ファイル"), edit(Opt::FilePatientOut, g));
        f->addRow(U("性　　別"), list(Opt::PatientOutSex, g));
        f->addRow(U("生年月日"), list(Opt::PatientOutBirth, g));
        QmButtonXPSilver* out = button(g, "一括出力", "BtnPatientOut", &FormOption::exportPatients);
        out->setEnabled(env_.db != nullptr);
        f->addRow(out);

        controls::WpXPLab* other = frame(tab, "");
        auto* v = new QVBoxLayout(other);
        v->addWidget(check(Opt::Animal, other, "動物病院での患者情報で種別を判別する"));
    }

    // バーコード
    tab = page("バーコード");
    {
        controls::WpXPLab* g = frame(tab, "バーコード");
        auto* f = new QFormLayout(g);
        f->addRow(U("バーコード種別"), list(Opt::BarStyle, g));
        f->addRow(U("スタートキャラクタ(NW-7のみ)"), list(Opt::BarStart, g));
        f->addRow(U("ストップキャラクタ(NW-7のみ)"), list(Opt::BarStop, g));
        f->addRow(check(Opt::BarCheck, g, "チェックデｨジットを使用する。"));
        f->addRow(check(Opt::BarName, g, "バーコードに氏名を表示する"));
        f->addRow(check(Opt::BarShowData, g, "データを表示しない。"));
        f->addRow(check(Opt::BarOrderOut, g, "オーダ受信時自動出力"));
        f->addRow(U("出  力  先  指  定"), options(Opt::BarOut, g));
        f->addRow(U("プ  リ  ン  タ  指  定"), printer(Opt::BarPrinter, g, "BtnPrint"));
        auto* xy = new QHBoxLayout;
        xy->addWidget(new QLabel(U("X"), g));
        xy->addWidget(edit(Opt::BarStartX, g, 50));
        xy->addWidget(new QLabel(U("Y"), g));
        xy->addWidget(edit(Opt::BarStartY, g, 50));
        f->addRow(U("バーコード印字位置"), xy);
        f->addRow(U("線 の 太 さ"), list(Opt::BarLineWeight, g));
        f->addRow(U("解 像 度 (dpi)"), list(Opt::BarDpi, g));
        f->addRow(U("配     置"), list(Opt::BarAlign, g));

        g = frame(tab, "【ラベル】");
        f = new QFormLayout(g);
        f->addRow(U("出  力  先  指  定"), options(Opt::LabelOut, g));
        f->addRow(U("プ  リ  ン  タ  指  定"), printer(Opt::LabelPrinter, g, "BtnPrintL"));
        xy = new QHBoxLayout;
        xy->addWidget(new QLabel(U("X"), g));
        xy->addWidget(edit(Opt::LabelStartX, g, 50));
        xy->addWidget(new QLabel(U("Y"), g));
        xy->addWidget(edit(Opt::LabelStartY, g, 50));
        f->addRow(U("ラベル印字位置"), xy);
    }

    // その他
    tab = page("その他");
    {
        controls::WpXPLab* g = frame(tab, "手入力関連");
        auto* f = new QFormLayout(g);
        f->addRow(check(Opt::Entry, g, "手入力を行う"), button(g, "項目編集", "qmButtonXPSilver1", &FormOption::openEntryEditor));
        f->addRow(check(Opt::Entry2, g, "手入力時画面表示時も他の画面も操作可能とする"));

        g = frame(tab, "その他");
        f = new QFormLayout(g);
        f->addRow(check(Opt::IDCLR, g, "患者ID手入力時に表示を入力後クリアする"));
        f->addRow(check(Opt::ReView, g, "再表示を自動で行う"));
        f->addRow(check(Opt::IDEntry, g, "ID入力をオーダ番号(受診No)とする"));
        f->addRow(U("追記時の日付初期値"),
                  options(Opt::YMDAdd, g, {"空白、e、f", "e、f、g", "a、b、c", "空白、a、b"}));
        f->addRow(check(Opt::DeleteDisp, g, "削除分は表示しない"));
        f->addRow(check(Opt::KensaSYA_R, g, "右クリックメニューに検査者を表示する"));
        f->addRow(check(Opt::KensaKaisu, g, "右クリックメニューに当日検査回数を表示する"));
        f->addRow(check(Opt::KensaGlu, g, "右クリックメニューに食前・食後血糖の振分を表示する"),
                  button(g, "項目編集", "qmButtonXPSilver3", &FormOption::openGluEditor));
        f->addRow(check(Opt::QZBaseNew, g, "QZ_Baseの表示を新しい画面で表示する"));
        f->addRow(check(Opt::KijyunInit, g, "性別情報がない場合の基準値取得の初期値を女性とする"));
        f->addRow(check(Opt::ApacheCheck, g, "Apacheのチェックを行わない（QZ_Base）"));
    }
    for (int i = 0; i < tabs_->TabCount(); ++i) static_cast<QVBoxLayout*>(tabs_->page(i)->layout())->addStretch();
}

QButtonGroup* FormOption::group(Opt opt) const { return groups_[static_cast<std::size_t>(opt)]; }

void FormOption::display(const OptionSettings& m)
{
    for (const OptField& f : OptionFields()) {
        QWidget* w = box(f.opt);
        switch (f.kind) {
        case OptKind::Text:
            if (auto* e = qobject_cast<QLineEdit*>(w)) qz::ShowWhole(*e, Q(m.text(f.opt)));
            else if (auto* l = qobject_cast<controls::WpXPLab*>(w)) l->SetCaption(Q(m.text(f.opt)));
            break;
        case OptKind::Check:
            static_cast<QCheckBox*>(w)->setChecked(m.checked(f.opt));
            break;
        case OptKind::List:
            static_cast<SComboBox*>(w)->setListIndex(m.choice(f.opt) < 0 ? -1 : m.choice(f.opt) + 1);
            break;
        case OptKind::Options: {
            // An exclusive group cannot show "none" once a button was on.
            QButtonGroup* g = group(f.opt);
            g->setExclusive(false);
            for (QAbstractButton* b : g->buttons()) b->setChecked(g->id(b) == m.choice(f.opt));
            g->setExclusive(true);
            break;
        }
        }
    }
}

OptionSettings FormOption::shown() const
{
    OptionSettings m = model_;
    for (const OptField& f : OptionFields()) {
        QWidget* w = box(f.opt);
        switch (f.kind) {
        case OptKind::Text:
            if (auto* e = qobject_cast<QLineEdit*>(w)) m.setText(f.opt, e->text().toStdString());
            else if (auto* l = qobject_cast<controls::WpXPLab*>(w)) m.setText(f.opt, l->Caption().toStdString());
            break;
        case OptKind::Check:
            m.setChecked(f.opt, static_cast<QCheckBox*>(w)->isChecked());
            break;
        case OptKind::List: {
            const int index = static_cast<SComboBox*>(w)->ListIndex();   // from 1, -1 for none
            m.setChoice(f.opt, index < 1 ? -1 : index - 1);
            break;
        }
        case OptKind::Options:
            m.setChoice(f.opt, group(f.opt)->checkedId());
            break;
        }
    }
    return m;
}

bool FormOption::update()
{
    model_ = shown();
    return save(model_.Checks(), [this] {
        std::vector<NtIni::Entry> entries = model_.Entries();
        display(model_);   // a kind without a check digit unticks its box
        return entries;
    });
}

void FormOption::openSendOther()
{
    const std::string path = (settings().DataFolder() / "QZ_SENDOTHER.DAT").string();
    if (!env_.openFile(path))
        prompter().Message("ファイルを開けませんでした。\n" + path, messageTitle(), MsgIcon::Error);
}

void FormOption::choosePrinter(Opt opt)
{
    std::string name;
    if (!env_.choosePrinter(this, name)) return;
    static_cast<controls::WpXPLab*>(box(opt))->SetCaption(Q(name));
}

void FormOption::openEntryEditor()
{
    if (!static_cast<QCheckBox*>(box(Opt::Entry))->isChecked()) {
        prompter().Message("手入力を行うにチェックが入ってません。", messageTitle(), MsgIcon::Error);
        return;
    }
    openEditor(env_.entryEditor);
}

void FormOption::openGluEditor()
{
    if (!static_cast<QCheckBox*>(box(Opt::KensaGlu))->isChecked()) {
        prompter().Message("右クリックメニューに食前・食後血糖の振分を表示する。", messageTitle(), MsgIcon::Error);
        return;
    }
    openEditor(env_.gluEditor);
}

void FormOption::openEditor(const std::function<void()>& editor)
{
    if (editor) editor();
    else prompter().Message("項目編集画面はこのシステムに組み込まれていません。", messageTitle(), MsgIcon::Information);
}

void FormOption::exportPatients()
{
    if (!env_.db) return;
    OptionSettings m = shown();
    qz::Settings& s = settings();
    // The export works on the held settings, which take the window's choices (the file does not).
    // A list gives the position of the entry it shows (-1 with nothing chosen), not the value stored
    // before.
    for (Opt o : {Opt::PatientOut, Opt::PathPatientOut, Opt::FilePatientOut, Opt::PatientOutSex, Opt::PatientOutBirth}) {
        const OptField& f = FieldOf(o);
        if (f.kind != OptKind::List) s.Set(f.section, f.key, m.text(o));
        else if (m.choice(o) < 0) s.Set(f.section, f.key, "-1");
        else s.Set(f.section, f.key, OptionChoices(o).choices().at(static_cast<std::size_t>(m.choice(o))).value);
    }
    const std::string kind = s.Get("User", "PatientOut");
    const std::string folder = s.Get("User", "PathPatientOut");
    if (folder.empty() || (kind != "2" && kind != "3")) return;
    if (!prompter().Confirm("患者情報を一括出力します。", messageTitle())) return;
    qz::db::CsvOutResult r = qz::db::CsvOutResult::WriteFailed;
    std::string error;
    try {
        r = qz::db::KanjyaCsvOut(*env_.db, kind, folder, s.Get("User", "FilePatientOut"), s.Get("User", "PatientOutSex"),
                                 s.Get("User", "PatientOutBirth"));
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (r == qz::db::CsvOutResult::Written)
        prompter().Message("患者出力完了しました。", messageTitle(), MsgIcon::Information);
    else if (r == qz::db::CsvOutResult::WriteFailed)
        prompter().Message("患者情報を出力できませんでした。\n" + folder + (error.empty() ? "" : "\n" + error),
                                    messageTitle(), MsgIcon::Error);
}

} // namespace qz::settings
