// The record windows' headers come first: their settings have a member named like a Qt keyword.
#include "base/ui/WaitPointer.h"
#include "main/detail/FormDataEdit.h"
#include "main/foundation/PrintHelpers.h"
#include "main/detail/RecordLayout.h"
#include "main/settings/FormKihon.h"
#include "main/foundation/TypingLimit.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/labelframe/LabelFramePaint.h"
#include "main/controls/labelframe/WpXPLab.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/controls/tab/ucXTab.h"
#include "main/database/KikiMaster.h"
#include "base/foundation/Settings.h"
#include "main/foundation/SystemQueries.h"
#include "base/foundation/Text.h"
#include "main/settings/SettingsFrames.h"
#include "main/settings/SlotRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace fs = std::filesystem;

namespace qz::settings {
namespace {

using qz::detail::MsgIcon;
namespace twips = qz::detail::twips;

// The frames of single instruments are one line high: their controls stand right of the caption.
void OneLineFrame(controls::WpXPLab* frame)
{
    const int captionWidth = QFontMetrics(frame->CaptionFont()).horizontalAdvance(frame->Caption());
    const int edge = controls::LabelFrameCaptionRect(100, 100).left();
    frame->setContentsMargins(edge + captionWidth + 8, 4, edge, 2);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The instrument list: typed characters find the instrument by its code (the item's text), also
// when the name of the current row was clicked.
class InstrumentList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    void keyboardSearch(const QString& search) override
    {
        const QModelIndex current = currentIndex();
        if (current.isValid() && current.column() != 0)
            selectionModel()->setCurrentIndex(current.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
        QTreeWidget::keyboardSearch(search);
    }
};

// One option button: its caption and the value the slot stores when it is set.
struct Option {
    const char* caption;
    const char* value;
};

const ChoiceList kBaudRates = ChoiceList::Of({"0", "75", "150", "300", "600", "1200", "1800", "2400", "4800",
                                               "7200", "9600", "14400", "19200", "38400", "57600", "115200"});
const ChoiceList kDataBits = ChoiceList::Of({"0", "4", "5", "6", "7", "8"});
const ChoiceList kParities({{"n", "なし"}, {"o", "奇数"}, {"e", "偶数"}, {"m", "マーク"}, {"s", "スペース"}, {"", ""}});
const ChoiceList kStopBits = ChoiceList::Of({"0", "1", "1.5", "2"});
const ChoiceList kHandshakes({{"N", "なし"}, {"X", "Xon/Xoff"}, {"R", "RTS/CTS"}, {"D", "DTR/DSR"}});
const ChoiceList kTimeOuts = ChoiceList::Of({"0", "100", "200", "500", "1000", "2000", "5000", "10000"});
const ChoiceList kOrderLinks({{"0", " "}, {"1", "QUALIS"}, {"2", "IPPO"}, {"3", "QZ_Base"}, {"4", "QZ_Box"},
                              {"5", "ヴェルサ市医師会健診"}, {"6", "東芝(TOSMEC)"}, {"7", "日立(HI-SEED)"},
                              {"8", "QZ_Order"}, {"9", "ユヤマ"}, {"10", "Dynamics"}, {"11", "Racco"}});
const ChoiceList kRefrecsHz({{"1", "1周波数"}, {"2", "2周波数"}, {"3", "3周波数"}});

const std::vector<Option> kYesNo = {{"する", "0"}, {"しない", "1"}};      // value 0 means yes
const std::vector<Option> kOnOff = {{"する", "1"}, {"しない", "0"}};      // value 1 means yes

// The second display name and its caption, by code.
const char* CrpCaption(const std::string& code)
{
    static const std::vector<std::pair<std::vector<std::string_view>, const char*>> rows = {
        {{"0020", "0021", "0170", "0171", "0280", "0281", "0490", "0491", "0590", "1170", "1171", "1230", "1231",
          "1290", "1291", "1292", "1320", "1321"}, "表示名称(CRP)"},
        {{"0070", "1670", "1671"}, "表示名称(ﾚﾌﾚｯｸｽ)"},
        {{"1680"}, "表示名称(語音聴力)"},
        {{"2210", "2630", "2640", "2670", "2700", "2720", "2750", "2920"}, "表示名称(眼圧)"}};
    for (const auto& [codes, caption] : rows)
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) return caption;
    return nullptr;
}

// The instrument-specific frames in placement order.
enum class FrameKind { Options, Folder, Text, Button, Ref };
struct FrameDef {
    const char* label;
    FrameKind kind;
    int col;
    std::vector<Option> options;
    std::vector<std::string_view> codes;
    int nonNumber = -1;          // button set when the value is no number (-1: none)
    const char* folderTitle = nullptr;
    bool keptOnReset = false;    // freeing a slot leaves it as it is
};

const std::vector<FrameDef>& Frames()
{
    static const std::vector<FrameDef> frames = {
        {"血液出力", FrameKind::Options, LaboOut, kYesNo,
         {"0150", "0230", "0260", "0310", "0400", "0540", "0690", "0720", "0750", "1020", "1150", "1820", "1990",
          "2110", "2120", "2170", "2180", "2210", "2330", "2340", "2341", "2390", "2630", "2640", "2670", "2700",
          "2720", "2740", "2750", "2920", "3060", "3120", "3130"}},
        {"通信方式", FrameKind::Options, Tusin, {{"単方向", "1"}, {"双方向", "2"}}, {"1210"}},
        {"鼻腔の単位", FrameKind::Options, Tani, {{"cmH20", "0"}, {"Pa", "1"}}, {"0260", "0380"}},
        {"出力モード(HbA1c)", FrameKind::Options, HbA1c, {{"JDS", "0"}, {"NGSP", "1"}}, {"0550"}},
        {"XMLファイル出力フォルダ(IDEXX用)", FrameKind::Folder, Path2, {}, {"1410"}, -1,
         "XMLファイルの出力フォルダを選択してください。"},
        {"出力形式", FrameKind::Options, OutPtnPdfJpg, {{"PDF", "0"}, {"JPG", "1"}}, {"1020", "2675", "2740"}},
        {"出力形式", FrameKind::Options, OutPtnCsvJpgPdf, {{"CSV", "0"}, {"JPG", "1"}, {"PDF", "2"}}, {"1450"}},
        {"出力形式", FrameKind::Options, OutPtnCsvTxt, {{"CSV", "0"}, {"TXT", "1"}}, {"1490"}},
        {"IPメッセージの出力", FrameKind::Options, OutIP, {{"しない", "0"}, {"する", "1"}}, {"1190"}},
        {"会社名", FrameKind::Text, Kaisya, {}, {"9015", "9016"}},
        {"ファイル形式", FrameKind::Options, InPtn, {{"横形式", "0"}, {"縦形式", "1"}}, {"1910"}},
        {"LOT", FrameKind::Options, LotPtn, {{"LOT4", "0"}, {"LOT5", "1"}}, {"1030"}},
        {"転送項目数", FrameKind::Options, DataCnt, {{"18項目", "18"}, {"19項目", "19"}}, {"1460"}},
        // The capture program waits for a lost or busy port only when ComWait is "1".
        {"COMポートがなくなった時の処理", FrameKind::Options, ComWait, {{"Waitして待機", "1"}, {"Waitしない", "0"}},
         {"1110", "1330", "1780"}},
        {"オーダ連携", FrameKind::Options, OrderXS, {{"しない", "0"}, {"する", "1"}},
         {"0980", "1160", "1190", "1730", "2190"}},
        {"通信プロトコル", FrameKind::Options, Protocol, {{"A", "0"}, {"B", "1"}, {"E", "2"}, {"H", "3"}}, {"2050"}},
        {"オーダ連携フォルダ", FrameKind::Folder, OrderPathRosyu, {}, {"2190", "2200"}, -1,
         "連携フォルダを選択してください。"},
        {"刺激条件", FrameKind::Ref, RefrecsShigeki, {{"片側", "0"}, {"両側", "1"}}, {"0070"}, -1, nullptr, true},
        {"検査項目設定", FrameKind::Button, 0, {}, {"1610", "2360", "2380", "2990", "3000", "3150"}},
        {"コメント出力", FrameKind::Options, Comment, kYesNo, {"2580", "2850"}, 1, nullptr, true},
        {"フォーマット", FrameKind::Options, FT01Format, {{"FT-01", "0"}, {"JMOIA", "1"}}, {"2620"}, 0},
        {"QZ_Varnetで患者ID手入力時、接続時に残っているデータを削除", FrameKind::Options, FileDelete, kYesNo,
         {"1040", "1045", "2650"}, 1},
        {"生データの出力", FrameKind::Options, MeisaiOut, {{"しない", "0"}, {"する", "1"}},
         {"2210", "2630", "2640", "2670", "2700", "2750", "2920"}},
        {"CSVファイルの読込み", FrameKind::Options, MostCSV, {{"しない", "0"}, {"する", "1"}}, {"2800"}},
        {"フォーマット", FrameKind::Options, EyeFormat, {{"NIDEK", "0"}, {"JOIA", "1"}}, {"3060"}},
        {"院外検査出力フォルダ", FrameKind::Folder, OutIngaiPath, {}, {"9017", "9018"}, -1,
         "出力フォルダを選択してください。"},
    };
    return frames;
}

bool Has(const std::vector<std::string_view>& codes, const std::string& code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The lists of the serial line's settings.
bool SerialLineColumn(int col)
{
    return col == BaudRate || col == DataBits || col == Parity || col == StopBits || col == Handshake ||
           col == TimeOut;
}

// A manual is looked up only for a four-digit code: the code comes from the settings file.
bool FourDigits(const std::string& code)
{
    return code.size() == 4 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// How many characters a slot's text box takes; 0: no limit.
int TypedLength(int col)
{
    switch (col) {
    case Name: case CrpName: case Name2: return 9;
    case Interval: return 4;
    case LocalIP: case RemoteIP: return 15;
    case LocalPort: case RemotePort: return 5;
    default: return 0;
    }
}

// The window's plain silver buttons keep the button's own light grey face.
constexpr std::uint32_t kPlainButtonColor = qz::button::kBlueBackColor;

// A pick-only list in the window's owner-drawn look.
SComboBox* NewList(QWidget* parent)
{
    auto* list = new SComboBox(parent);
    list->setStyle(1);
    return list;
}

} // namespace

// The window's controls: the groups of buttons, lists and fields each tied to a column.
struct FormKihon::Ui {
    struct Group {
        QButtonGroup* buttons;
        int col;
        std::vector<Option> options;
        int nonNumber;
    };
    struct Box {
        SComboBox* box;
        int col;
        const ChoiceList* choices;
        int noMatch;   // 1-based entry shown when no entry matches; 0 none
        ChoiceList shown;   // the entries as the list shows them for the current slot
    };
    struct Frame {
        QWidget* widget;
        const FrameDef* def;
    };
    std::array<controls::TobrenXPButton*, kSlotCount + 1> slotButtons{};
    std::array<QmButtonXPSilver*, kSlotCount + 1> clears{};
    std::array<int, kSlotCount + 1> schemes{};
    QTreeWidget* list = nullptr;
    QLabel *code = nullptr, *fullName = nullptr, *order = nullptr;
    qz::ucXTab* tabs = nullptr;
    std::vector<std::pair<QLineEdit*, int>> texts;
    std::vector<Group> groups;
    std::vector<Box> boxes;
    SComboBox* port = nullptr;
    QCheckBox* tcp = nullptr;
    controls::WpXPLab* printer = nullptr;
    QLabel* sound = nullptr;
    QLabel *crpLabel = nullptr, *name2Label = nullptr;
    QLineEdit *crp = nullptr, *name2 = nullptr;
    controls::WpXPLab* rosyu = nullptr;
    std::vector<Frame> frames;
};

FormKihon::FormKihon(qz::Settings& settings, KihonContext ctx, FormEnv env, QWidget* parent)
    : SettingsForm(settings, "機器設定", 13305, 10770, std::move(env), parent), ctx_(std::move(ctx)),
      ui_(std::make_unique<Ui>())
{
    // The hourglass while the list and the slots load.
    qz::WaitPointer wait;
    // The save's boxes carry the program's name; the instrument list's the program's title.
    setMessageTitle("QZ_Varnet");
    setQuestion("ご利用検査機器の更新を行います。");
    // A port that is not there may be a device plugged in later: the operator is asked, not refused.
    setWarnings([this] {
        for (int n = 1; n <= kSlotCount; ++n) {
            if (!table_.OpensSerialPort(n)) continue;
            const std::string device = SlotPortDevice(Trim(table_.cell(n, Port)));
            std::error_code ec;
            const bool there = ctx_.portExists ? ctx_.portExists(device) : fs::exists(device, ec);
            if (there) continue;
            if (prompter().Confirm("【" + table_.cell(n, FullName) + "】\nポート(" + device +
                                       ")が存在しておりません。\nこのまま更新しますか？",
                                   "QZ_Varnet"))
                continue;
            showField(n, Port);
            return false;
        }
        return true;
    });
    build();

    // The instrument list: every offered instrument of the master, in code order.
    try {
        for (const qz::db::KikiListEntry& e : qz::db::KikiList(*ctx_.db, this->settings().Get("User", "Option1")))
            new QTreeWidgetItem(ui_->list, {Q(e.code), Q(e.name)});
    } catch (const std::exception& e) {
        prompter().Message(e.what(), ProgramTitle(this->settings()) + " (KensaDisp)", MsgIcon::Error);
    }
    ui_->list->setSortingEnabled(true);
    ui_->list->sortByColumn(0, Qt::AscendingOrder);

    table_.Load(fileSettings());
    for (int n = 1; n <= kSlotCount; ++n) refreshButton(n, table_.inUse(n) ? 1 : 0);
    const int current = table_.currentSlot();
    if (current > 0) showSlot(current);
    else ui_->tabs->setEnabled(false);
    ui_->tabs->setActiveTab(0);
}

FormKihon::~FormKihon() = default;

// The window's controls, built part by part: the slot selection, then a builder per tab page. The
// tied controls (a text box, a group of option buttons, a list, a folder box) each write their
// column of the current slot when the operator changes them.
struct FormKihon::Builder {
    FormKihon& form;
    Ui& ui;

    QLineEdit* text(QWidget* parent, int col)
    {
        auto* e = new QLineEdit(parent);
        e->setObjectName(Q("col" + std::to_string(col)));
        if (int n = TypedLength(col)) e->setMaxLength(n);
        ui.texts.emplace_back(e, col);
        QObject::connect(e, &QLineEdit::textEdited, &form, [self = &form, col](const QString& t) { self->edit(col, S(t)); });
        return e;
    }

    controls::WpXPLab* group(QWidget* parent, const char* label, int col, const std::vector<Option>& options,
                             int nonNumber = -1)
    {
        controls::WpXPLab* box = LaidOutFrame(parent, label);
        box->setObjectName(Q("group" + std::to_string(col)));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(4, 0, 4, 0);
        auto* buttons = new QButtonGroup(box);
        for (size_t i = 0; i < options.size(); ++i) {
            auto* b = new QRadioButton(QString::fromUtf8(options[i].caption), box);
            buttons->addButton(b, static_cast<int>(i));
            row->addWidget(b);
        }
        row->addStretch();
        QObject::connect(buttons, &QButtonGroup::idClicked, &form,
                         [self = &form, col, options](int id) { self->edit(col, options[static_cast<size_t>(id)].value); });
        ui.groups.push_back({buttons, col, options, nonNumber});
        return box;
    }

    SComboBox* choices(QWidget* parent, int col, const ChoiceList& list, int noMatch)
    {
        SComboBox* box = NewList(parent);
        box->setObjectName(Q("col" + std::to_string(col)));
        const size_t at = ui.boxes.size();
        QObject::connect(box, &SComboBox::SelectionMade, &form, [self = &form, col, box, at](const QString&, int) {
            self->edit(col, self->choiceValue(box, self->ui_->boxes[at].shown,
                                              self->table_.cell(self->table_.currentSlot(), col)));
        });
        ui.boxes.push_back({box, col, &list, noMatch, list});
        return box;
    }

    QHBoxLayout* folder(QWidget* parent, int col, const char* title)
    {
        auto* row = new QHBoxLayout;
        QLineEdit* field = text(parent, col);
        QPushButton* browse = form.addFolderButton(parent, QRect(), field, title);
        browse->setObjectName(Q("browse" + std::to_string(col)));
        // Runs after the frame's picker has filled the box; a cancelled pick leaves it as it was.
        QObject::connect(browse, &QPushButton::clicked, &form,
                         [self = &form, field, col] { self->edit(col, S(field->text())); });
        row->addWidget(field, 1);
        row->addWidget(browse);
        return row;
    }

    // Slot selection: the instrument list, the ten slot buttons with their clear buttons.
    void selection(QWidget* page)
    {
        FormKihon* const self = &form;
        controls::XPContainer* select = twips::Panel(page, "検査機器選択", twips::Rect(120, 120, 12855, 5460));
        select->setObjectName(QStringLiteral("XPContainer4"));
        // The list starts below the container's caption bar, so the caption stays readable, and ends
        // above the labels along the bottom.
        ui.list = twips::Place<InstrumentList>(select, twips::Rect(120, 375, 6735, 4725));
        ui.list->setObjectName(QStringLiteral("LViewKiki"));
        ui.list->setHeaderLabels({QStringLiteral("No."), QStringLiteral("機器名称")});
        ui.list->header()->setStretchLastSection(false);   // the name column keeps its own width
        ui.list->setColumnWidth(0, 600 / 15);
        ui.list->setColumnWidth(1, 5850 / 15);
        ui.list->setRootIsDecorated(false);
        ui.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(ui.list, &QTreeWidget::itemDoubleClicked, self,
                         [self](QTreeWidgetItem* item, int) { self->addInstrument(item ? S(item->text(0)) : std::string()); });
        // Enter on the current row adds it as the double-click does, for an operator on the keys.
        twips::OnEnter(ui.list, [self] {
            if (QTreeWidgetItem* item = self->ui_->list->currentItem()) self->addInstrument(S(item->text(0)));
        });
        for (int n = 1; n <= kSlotCount; ++n) {
            const int top = 240 + 420 * (n - 1);
            ui.slotButtons[n] = twips::Place<controls::TobrenXPButton>(select, twips::Rect(7800, top, 4815, 330));
            ui.slotButtons[n]->setObjectName(QStringLiteral("XPB_Name%1").arg(n));
            QObject::connect(ui.slotButtons[n], &controls::TobrenXPButton::Click, self, [self, n] { self->showSlot(n); });
            ui.clears[n] = silverButton(select, "×", twips::Rect(7200, top, 375, 330), kPlainButtonColor);
            ui.clears[n]->setObjectName(QStringLiteral("BtnClear%1").arg(n));
            QObject::connect(ui.clears[n], &QPushButton::clicked, self, [self, n] { self->resetSlot(n); });
        }
        auto* clear = silverButton(select, "全てクリア", twips::Rect(7200, 4460, 2400, 375), kPlainButtonColor);
        clear->setObjectName(QStringLiteral("qmButtonXPSilver1"));
        QObject::connect(clear, &QPushButton::clicked, self, &FormKihon::clearAll);
        auto* update = silverButton(select, "更新", twips::Rect(9800, 4460, 2815, 375), kUpdateButtonColor);
        update->setObjectName(QStringLiteral("BtnUpd"));
        QObject::connect(update, &QPushButton::clicked, self, &FormKihon::save);
        ui.code = twips::Caption(select, "", twips::Rect(120, 5130, 900, 255));
        ui.fullName = twips::Caption(select, "", twips::Rect(1080, 5130, 4200, 255));
        ui.order = twips::Caption(select, "", twips::Rect(5400, 5130, 2200, 255));
        auto* manual = silverButton(select, "機器資料", twips::Rect(10800, 5040, 1815, 375), kPlainButtonColor);
        manual->setObjectName(QStringLiteral("BtnManual"));
        QObject::connect(manual, &QPushButton::clicked, self, &FormKihon::openManual);
    }

    // The print option with the chosen printer's name and its "参照" button.
    controls::WpXPLab* printFrame(QWidget* page)
    {
        FormKihon* const self = &form;
        controls::WpXPLab* print = group(page, "受信時プリントアウト", Print, kOnOff);
        ui.printer = SettingsForm::labelFrame(print, "", QRect());
        ui.printer->setObjectName(QStringLiteral("WpXPDevice"));
        ui.printer->setMinimumSize(80, 21);   // the printer's name, not a dot beside the buttons
        // A name longer than the label is cut at its start, so that its end (the file or the
        // queue) is what shows; the tool tip holds it whole.
        ui.printer->SetAlignment(1);
        auto* choosePrinter = silverButton(print, "参照", QRect(), kFolderButtonColor);
        choosePrinter->setObjectName(QStringLiteral("BtnPrint"));
        static_cast<QHBoxLayout*>(print->layout())->addWidget(ui.printer, 1);
        print->layout()->addWidget(choosePrinter);
        QObject::connect(choosePrinter, &QPushButton::clicked, self, [self] {
            std::string device;
            if (self->ctx_.pickPrinter) {
                device = self->ctx_.pickPrinter();
            } else {
                qz::ChoosePrinter(self, QStringLiteral("プリンタを選択して下さい。"), device);
            }
            if (device.empty()) return;
            self->edit(PDevice, device);
            const QString chosen = Q(self->table_.cell(self->table_.currentSlot(), PDevice));
            self->ui_->printer->SetCaption(chosen);
            self->ui_->printer->setToolTip(chosen);
        });
        return print;
    }

    // The sound option with the chosen sound file and its "参照" button.
    controls::WpXPLab* soundFrame(QWidget* page)
    {
        FormKihon* const self = &form;
        controls::WpXPLab* sound = group(page, "サ   ウ   ン   ド", Wav, {{"あり", "1"}, {"なし", "0"}});
        ui.sound = new QLabel(sound);
        ui.sound->setObjectName(QStringLiteral("LblSound"));
        auto* chooseSound = silverButton(sound, "参照", QRect(), kFolderButtonColor);
        chooseSound->setObjectName(QStringLiteral("BtnSound"));
        static_cast<QHBoxLayout*>(sound->layout())->addWidget(ui.sound, 1);
        sound->layout()->addWidget(chooseSound);
        QObject::connect(chooseSound, &QPushButton::clicked, self, [self] {
            const char* title = "サウンドファイルを指定して下さい。";
            std::string chosen = self->ctx_.pickSound
                ? self->ctx_.pickSound(title, self->ctx_.soundFolder.string())
                : S(QFileDialog::getOpenFileName(self, QString::fromUtf8(title), Q(self->ctx_.soundFolder.string()),
                                                 QStringLiteral("テキスト ファイル (*.wav)")));
            if (chosen.empty()) return;
            self->edit(WavFile, chosen);
            self->ui_->sound->setText(Q(self->table_.cell(self->table_.currentSlot(), WavFile)));
        });
        return sound;
    }

    // An order link: its list and its folder.
    controls::WpXPLab* orderFrame(QWidget* page, const char* label, int linkCol, int folderCol, const char* title)
    {
        controls::WpXPLab* order = LaidOutFrame(page, label);
        auto* orderRows = new QVBoxLayout(order);
        orderRows->setContentsMargins(4, 2, 4, 2);
        orderRows->addWidget(choices(order, linkCol, kOrderLinks, 0));
        orderRows->addWidget(new QLabel(QStringLiteral("連携フォルダ"), order));
        orderRows->addLayout(folder(order, folderCol, title));
        return order;
    }

    // Tab 0: start, send, display, log, print, entry and sound options; names; first order link.
    void basicTab(QWidget* page)
    {
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setSpacing(2);
        grid->addWidget(group(page, "患者ID入力方法", IDEntry,
                              {{"検査機器", "0"}, {"事後", "1"}, {"QZ_Varnet", "2"}, {"オーダ", "3"}, {"ラック", "4"}}),
                        0, 0, 1, 2);
        grid->addWidget(group(page, "起動時自動接続", Connect, kYesNo), 1, 0);
        grid->addWidget(group(page, "自   動   転   送", OutSend, kYesNo), 1, 1);
        grid->addWidget(group(page, "通信画面表示", DispLay, kOnOff), 2, 0);
        grid->addWidget(group(page, "出 力 モ ー ド", OutMode, {{"上書き", "0"}, {"追記", "1"}}), 2, 1);
        grid->addWidget(group(page, "受信ログ保存", Log, kOnOff), 3, 0);
        grid->addWidget(printFrame(page), 3, 1);
        controls::WpXPLab* add = group(page, "追加入力項目", AddEntry, kOnOff);
        add->layout()->addWidget(text(add, AddName));
        grid->addWidget(add, 4, 0);
        grid->addWidget(soundFrame(page), 4, 1);

        auto* right = new QGridLayout;
        right->addWidget(orderFrame(page, "オ ー ダ 連 携", OrderPT, OrderPath, "オーダ連携のフォルダを選択してください。"),
                         0, 0, 1, 2);
        right->addWidget(new QLabel(QStringLiteral("表示名称"), page), 1, 0);
        right->addWidget(text(page, Name), 1, 1);
        ui.crpLabel = new QLabel(page);
        ui.crp = text(page, CrpName);
        right->addWidget(ui.crpLabel, 2, 0);
        right->addWidget(ui.crp, 2, 1);
        ui.name2Label = new QLabel(QStringLiteral("鼻腔名称"), page);
        ui.name2 = text(page, Name2);
        right->addWidget(ui.name2Label, 3, 0);
        right->addWidget(ui.name2, 3, 1);
        right->setRowStretch(4, 1);
        grid->addLayout(right, 0, 2, 5, 1);
        grid->setColumnStretch(2, 1);
        for (QWidget* w : {static_cast<QWidget*>(ui.crpLabel), static_cast<QWidget*>(ui.crp),
                           static_cast<QWidget*>(ui.name2Label), static_cast<QWidget*>(ui.name2)})
            w->hide();
    }

    // The serial line's settings: the port (editable: a device the list does not offer, a
    // pseudo-terminal, is typed) and one list a line.
    controls::WpXPLab* serialFrame(QWidget* page)
    {
        FormKihon* const self = &form;
        controls::WpXPLab* rs = LaidOutFrame(page, "【RS-232C】");
        auto* grid = new QGridLayout(rs);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setVerticalSpacing(1);
        ui.port = new SComboBox(rs);
        ui.port->setObjectName(QStringLiteral("comboPort"));
        ui.port->setStyle(0);
        for (const std::string& p : form.ctx_.serialPorts) ui.port->AddItem(Q(p));
        auto storePort = [self](const QString& device) { self->edit(Port, SlotPortValue(S(device.trimmed()))); };
        QObject::connect(ui.port, &SComboBox::SelectionMade, self, [storePort](const QString& device, int) { storePort(device); });
        QObject::connect(ui.port->EditBox(), &QLineEdit::textEdited, self, storePort);
        struct LineRow {
            const char* label;
            QWidget* box;
            const char* unit;
        };
        const LineRow lines[] = {
            {"ポート", ui.port, ""},
            {"通信速度", choices(rs, BaudRate, kBaudRates, 1), "bps"},
            {"データビット", choices(rs, DataBits, kDataBits, 1), "bit"},
            {"ストップビット", choices(rs, StopBits, kStopBits, 1), "bit"},
            {"パリティー", choices(rs, Parity, kParities, 1), ""},
            {"フロー制御", choices(rs, Handshake, kHandshakes, 1), ""},
            {"タイムアウト", choices(rs, TimeOut, kTimeOuts, 1), "ms"},
        };
        int r = 0;
        for (const LineRow& l : lines) {
            grid->addWidget(new QLabel(QString::fromUtf8(l.label), rs), r, 0);
            grid->addWidget(l.box, r, 1);
            grid->addWidget(new QLabel(QString::fromUtf8(l.unit), rs), r++, 2);
        }
        return rs;
    }

    // The instrument's output folder and how often it is looked at.
    controls::WpXPLab* fileFrame(QWidget* page)
    {
        controls::WpXPLab* files = LaidOutFrame(page, "【ファイル出力】");
        auto* fileRows = new QGridLayout(files);
        fileRows->setContentsMargins(4, 2, 4, 2);
        fileRows->addWidget(new QLabel(QStringLiteral("機器からの出力フォルダ"), files), 0, 0);
        fileRows->addLayout(folder(files, InData, "検査機器の出力フォルダを選択してください。"), 0, 1, 1, 2);
        fileRows->addWidget(new QLabel(QStringLiteral("チェック間隔"), files), 1, 0);
        fileRows->addWidget(text(files, Interval), 1, 1);
        fileRows->addWidget(new QLabel(QStringLiteral("秒"), files), 1, 2);
        return files;
    }

    // The socket: used or not, both ends' addresses and ports, server or client.
    controls::WpXPLab* socketFrame(QWidget* page)
    {
        FormKihon* const self = &form;
        controls::WpXPLab* socket = LaidOutFrame(page, "【TCP/IP ソケット】");
        auto* socketRows = new QGridLayout(socket);
        socketRows->setContentsMargins(4, 2, 4, 2);
        socketRows->setVerticalSpacing(1);
        ui.tcp = new QCheckBox(QStringLiteral("TCP/IPソケットを使用する"), socket);
        ui.tcp->setObjectName(QStringLiteral("ChkTCP"));
        QObject::connect(ui.tcp, &QCheckBox::clicked, self, [self](bool on) { self->edit(TCPIP_Use, on ? "1" : "0"); });
        socketRows->addWidget(ui.tcp, 0, 0, 1, 4);
        socketRows->addWidget(new QLabel(QStringLiteral("IPアドレス(Local)"), socket), 1, 0);
        socketRows->addWidget(text(socket, LocalIP), 1, 1);
        socketRows->addWidget(new QLabel(QStringLiteral("ポート"), socket), 1, 2);
        socketRows->addWidget(text(socket, LocalPort), 1, 3);
        socketRows->addWidget(new QLabel(QStringLiteral("IPアドレス(Remote)"), socket), 2, 0);
        socketRows->addWidget(text(socket, RemoteIP), 2, 1);
        socketRows->addWidget(new QLabel(QStringLiteral("ポート"), socket), 2, 2);
        socketRows->addWidget(text(socket, RemotePort), 2, 3);
        socketRows->addWidget(group(socket, "使用形態", TCPIP, {{"サーバ(TCP)", "0"}, {"クライアント(TCP)", "1"}}),
                              3, 0, 1, 4);
        return socket;
    }

    // Tab 1: the serial line, the instrument's output folder and the socket.
    void lineTab(QWidget* page)
    {
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(4, 2, 4, 2);
        row->addWidget(serialFrame(page), 1);
        auto* right = new QVBoxLayout;
        right->addWidget(fileFrame(page));
        right->addWidget(socketFrame(page));
        row->addLayout(right, 2);
    }

    // The item-table button of the instruments that have one.
    QWidget* buttonFrame(QWidget* page, const FrameDef& def)
    {
        FormKihon* const self = &form;
        QmButtonXPSilver* b = silverButton(page, def.label, QRect(), kPlainButtonColor);
        b->setObjectName(QStringLiteral("BtnKomoku2360"));
        QObject::connect(b, &QPushButton::clicked, self, [self] {
            const std::string code = self->table_.cell(self->table_.currentSlot(), Mcd);
            static const std::vector<std::string_view> codes = {"2990", "2360", "3000", "3150", "1610", "2380"};
            if (Has(codes, code) && self->ctx_.itemTable) self->ctx_.itemTable(code);
        });
        b->setGeometry(twips::Rect(0, 0, 2400, 420));
        return b;
    }

    // A captioned frame of one line: option buttons (with the frequency list for the reflex
    // frame), a folder box or a text box.
    QWidget* lineFrame(QWidget* page, const FrameDef& def)
    {
        controls::WpXPLab* box = nullptr;
        if (def.kind == FrameKind::Options || def.kind == FrameKind::Ref) {
            box = group(page, def.label, def.col, def.options, def.nonNumber);
            if (def.kind == FrameKind::Ref) box->layout()->addWidget(choices(box, RefrecsHz, kRefrecsHz, 3));
        } else {
            box = LaidOutFrame(page, def.label);
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(4, 0, 4, 0);
            if (def.kind == FrameKind::Folder) row->addLayout(folder(box, def.col, def.folderTitle));
            else row->addWidget(text(box, def.col));
        }
        if (def.col == OrderPathRosyu) ui.rosyu = box;
        OneLineFrame(box);
        box->setGeometry(twips::Rect(0, 0, 5800, 465));
        return box;
    }

    // Tab 2: the frames of certain instruments, placed on a grid of twelve when shown.
    void framesTab(QWidget* page)
    {
        twips::Caption(page, "【機器個別設定】", twips::Rect(240, 480, 3000, 255));
        for (const FrameDef& def : Frames()) {
            QWidget* w = def.kind == FrameKind::Button ? buttonFrame(page, def) : lineFrame(page, def);
            w->hide();
            ui.frames.push_back({w, &def});
        }
    }

    // Tab 3: the second additional item and the second order link.
    void secondTab(QWidget* page)
    {
        auto* rows = new QVBoxLayout(page);
        rows->setContentsMargins(4, 2, 4, 2);
        controls::WpXPLab* add2 = group(page, "追加入力項目2", AddEntry2, kOnOff);
        add2->layout()->addWidget(text(add2, AddName2));
        rows->addWidget(add2);
        rows->addWidget(orderFrame(page, "オ ー ダ 連 携 ２", OrderPT2, OrderPath2, "オーダ連携2のフォルダを選択してください。"));
        rows->addStretch();
    }
};

void FormKihon::build()
{
    QWidget* const page = body();
    auto at = twips::Rect;
    Builder builder{*this, *ui_};
    builder.selection(page);
    auto* common = twips::Caption(page, "【共通設定】", at(120, 5400, 2000, 255));
    common->raise();

    ui_->tabs = twips::Place<qz::ucXTab>(page, at(120, 5640, 12855, 4245));
    ui_->tabs->ReadProperties(qz::ucXTab::WindowDesign());
    ui_->tabs->setObjectName(QStringLiteral("ucXTab5"));
    static const char* const captions[] = {"基本設定", "通信設定", "その他設定", "基本設定2"};
    void (Builder::*const fill[])(QWidget*) = {&Builder::basicTab, &Builder::lineTab, &Builder::framesTab,
                                               &Builder::secondTab};
    ui_->tabs->setTabCount(4);
    for (int t = 0; t < 4; ++t) {
        auto* tab = new QWidget;
        ui_->tabs->setPage(t, tab);
        ui_->tabs->setTabCaption(t, QString::fromUtf8(captions[t]));
        (builder.*fill[t])(tab);
    }
}

void FormKihon::edit(int col, const std::string& value)
{
    table_.edit(col, value);
}

void FormKihon::showLists(int n)
{
    const KikiSlotTable::Row& row = table_.row(n);
    for (Ui::Box& b : ui_->boxes) {
        const std::string& stored = row[b.col];
        if (!SerialLineColumn(b.col)) {
            b.shown = *b.choices;
            fillChoices(b.box, b.shown, stored);
            if (b.box->ListIndex() < 1) b.box->setListIndex(b.noMatch);
            continue;
        }
        // Every entry of the list, in its order. A stored value that no entry shows is shown as it
        // is, on an entry of its own: the first entry in its place would claim a setting the slot
        // does not have.
        b.shown = *b.choices;
        if (b.shown.IndexOf(stored) < 0) {
            std::vector<ChoiceList::Choice> entries = b.shown.choices();
            entries.push_back({stored, stored});
            b.shown = ChoiceList(std::move(entries));
        }
        fillChoices(b.box, b.shown, stored);
    }
}

void FormKihon::refreshButton(int n, int scheme)
{
    ui_->schemes[n] = scheme;
    ui_->slotButtons[n]->SetCaption(table_.inUse(n) ? Q(table_.cell(n, FullName)) : QString());
    ui_->slotButtons[n]->SetColorScheme(scheme);
}

int FormKihon::scheme(int n) const
{
    return ui_->schemes.at(n);
}

void FormKihon::showSlot(int n)
{
    table_.setCurrentSlot(n);
    // A free slot takes no edits: its controls are off until an instrument is put into it.
    if (!table_.inUse(n)) {
        ui_->tabs->setEnabled(false);
        return;
    }
    ui_->tabs->setEnabled(true);
    const KikiSlotTable::Row& row = table_.row(n);
    const std::string& code = row[Mcd];
    ui_->code->setText(Q(code));
    ui_->fullName->setText(Q(row[FullName]));
    ui_->order->setText(QStringLiteral("オーダKey: ") + Q(code));

    const char* crp = CrpCaption(code);
    ui_->crpLabel->setText(crp ? QString::fromUtf8(crp) : QString());
    ui_->crpLabel->setVisible(crp != nullptr);
    ui_->crp->setVisible(crp != nullptr);
    ui_->name2Label->setVisible(code == "0260");
    ui_->name2->setVisible(code == "0260");

    for (auto& [field, col] : ui_->texts) {
        if (int n = TypedLength(col)) field->setMaxLength(n);   // the box served another slot before
        qz::ShowWhole(*field, Q(row[col]));
    }
    showLists(n);
    ui_->port->setListIndex(-1);
    ui_->port->setText(Q(SlotPortDevice(row[Port])));
    for (const Ui::Group& g : ui_->groups) {
        g.buttons->setExclusive(false);
        for (QAbstractButton* b : g.buttons->buttons()) b->setChecked(false);
        g.buttons->setExclusive(true);
        // The column selects the button whose number it holds: "04" is "4".
        int set = -1;
        const std::string& stored = row[g.col];
        for (size_t i = 0; i < g.options.size(); ++i) {
            const std::string& v = g.options[i].value;
            if (stored == v || (qz::IsNumeric(stored) && qz::IsNumeric(v) && qz::Val(stored) == qz::Val(v)))
                set = static_cast<int>(i);
        }
        if (set < 0 && g.nonNumber >= 0 && !qz::IsNumeric(row[g.col])) set = g.nonNumber;
        if (set >= 0) g.buttons->button(set)->setChecked(true);
    }
    ui_->tcp->setChecked(row[TCPIP_Use] == "1");
    ui_->printer->SetCaption(Q(row[PDevice]));
    ui_->printer->setToolTip(Q(row[PDevice]));   // a long path is cut on the label
    ui_->sound->setText(Q(row[WavFile]));
    if (code == "2190") ui_->rosyu->SetCaption(QStringLiteral("オーダ連携フォルダ"));
    if (code == "2200") ui_->rosyu->SetCaption(QStringLiteral("患者情報連携フォルダ"));
    OneLineFrame(ui_->rosyu);

    // The frames of this code, on the places 1..12 in frame order (two columns of six).
    int place = 0;
    for (const Ui::Frame& f : ui_->frames) {
        f.widget->hide();
        if (!Has(f.def->codes, code)) continue;
        const int p = place++;
        f.widget->move(twips::Rect(p < 6 ? 600 : 6600, 960 + 480 * (p % 6), 0, 0).topLeft());
        f.widget->show();
    }
    ui_->tabs->setActiveTab(0);
}

bool FormKihon::markDuplicates()
{
    auto [a, b] = table_.duplicate();
    for (int n = 1; n <= kSlotCount; ++n) refreshButton(n, table_.inUse(n) ? 1 : 0);
    if (a == 0) return false;
    refreshButton(a, 2);
    refreshButton(b, 2);
    return true;
}

void FormKihon::tellDuplicates()
{
    if (markDuplicates()) prompter().Message("検査選択でダブリがあります。", ProgramTitle(settings()), MsgIcon::Error);
}

void FormKihon::addInstrument(const std::string& code)
{
    qz::db::KensaInitRow master{};
    bool found = false;
    try {
        found = !code.empty() && qz::db::KensaInitGet(*ctx_.db, code, master) == 0;
    } catch (const std::exception& e) {
        prompter().Message(e.what(), ProgramTitle(settings()), MsgIcon::Error);
    }
    if (found) {
        const int n = table_.addInstrument(code, master);
        if (n == 0) {
            prompter().Message("これ以上選択は出来ません。", ProgramTitle(settings()), MsgIcon::Error);
            return;
        }
        refreshButton(n, 1);
        showSlot(n);
    }
    tellDuplicates();
}

void FormKihon::resetSlot(int n)
{
    const std::string code = table_.reset(n);
    markDuplicates();
    for (const Ui::Frame& f : ui_->frames)
        if (!f.def->keptOnReset && Has(f.def->codes, code)) f.widget->hide();
    if (n == table_.currentSlot()) ui_->tabs->setEnabled(false);
}

void FormKihon::clearAll()
{
    table_.clearAll();
    for (int n = 1; n <= kSlotCount; ++n) refreshButton(n, 0);
    ui_->tabs->setEnabled(false);
}

void FormKihon::save()
{
    std::vector<FormCheck> checks;
    // Two slots of one instrument would share its capture program's files.
    checks.push_back([this]() -> std::optional<CheckFailure> {
        if (!markDuplicates()) return std::nullopt;
        return CheckFailure{"検査選択でダブリがあります。", ""};
    });
    // The check's error box is all it shows: the slot, tab and focus stay where the operator left
    // them. It may have tidied folder paths and intervals in the table; the controls keep what the
    // operator typed, so the value the message names is still there to correct.
    checks.push_back([this]() -> std::optional<CheckFailure> {
        const CheckResult failed = table_.InputItemCheck();
        if (failed.result == 0) return std::nullopt;
        return CheckFailure{failed.message, ""};
    });
    saved_ = SettingsForm::save(checks, [this] {
        std::vector<NtIni::Entry> entries;
        for (auto& e : table_.SaveEntries()) entries.push_back({e[0], e[1], e[2]});
        return entries;
    });
}

void FormKihon::showField(int n, int col)
{
    if (n != table_.currentSlot()) showSlot(n);
    // A chosen printer or sound file is shown on a label: its "参照" button is where it is changed.
    QWidget* control = col == Port      ? static_cast<QWidget*>(ui_->port)
                       : col == PDevice ? findChild<QWidget*>(QStringLiteral("BtnPrint"))
                       : col == WavFile ? findChild<QWidget*>(QStringLiteral("BtnSound"))
                                        : nullptr;
    if (!control && col >= 0) control = findChild<QWidget*>(Q("col" + std::to_string(col)));
    if (!control && col >= 0) control = findChild<QWidget*>(Q("group" + std::to_string(col)));
    if (!control) return;
    ShowPageOf(control);
    if (auto* list = qobject_cast<SComboBox*>(control)) control = list->EditBox();
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void FormKihon::openManual()
{
    const int n = table_.currentSlot();
    if (n == 0 || !table_.inUse(n)) return;
    const std::string code = table_.cell(n, Mcd);
    if (code.empty()) return;
    qz::WaitPointer wait;
    const fs::path manual = ctx_.manualFolder / (code + ".pdf");
    std::error_code ec;
    if (!FourDigits(code) || !fs::is_regular_file(manual, ec)) {
        wait.restore();
        prompter().Message("機器別取扱説明書が見つかりません。    ", "QZ_Varnet", MsgIcon::Information);
        return;
    }
    if (ctx_.openFile) ctx_.openFile(manual);
    else QDesktopServices::openUrl(QUrl::fromLocalFile(Q(manual.string())));
}

bool FormKihon::mayClose()
{
    if (closing_ || table_.changed() != "1") return true;
    return prompter().Confirm("変更がありますが画面を閉じてもよろしいですか。", "QZ_Varnet");
}

void FormKihon::reject()
{
    ui_->tabs->setActiveTab(0);
    if (!mayClose()) return;
    closing_ = true;
    QDialog::reject();
}

void FormKihon::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    closing_ = true;
    QDialog::closeEvent(event);
}

} // namespace qz::settings
