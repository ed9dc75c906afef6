// The record windows' layout header names a member "slots", so it comes before any Qt header.
#include "main/detail/RecordLayout.h"
#include "main/entry/LabelWindows.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/labelframe/WpXPLab.h"
#include "base/database/Kanjya.h"
#include "main/detail/FormDataEdit.h"
#include "main/entry/EntryControls.h"
#include "main/entry/FormBarView.h"
#include "main/foundation/BarcodePrint.h"
#include "main/foundation/FormFont.h"
#include "main/foundation/PrintHelpers.h"
#include "base/ui/WaitPointer.h"
#include "base/foundation/Text.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>

namespace qz::entry {
namespace {

using qz::detail::twips::Place;
using qz::detail::twips::Rect;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The faces the lists sit on: the white label frames and the grey panel's body.
constexpr std::uint32_t kFrameOle = 0x00FFFFFF, kPanelOle = 0x00FBFDFB;

// A list's chosen item counted from 0, -1 when none is chosen.
int Chosen(const SComboBox* list) { return list->ListIndex() >= 1 ? list->ListIndex() - 1 : -1; }

// Caption, fixed border, font and the "ファイル(&F)" > "終了(&X)" menu; returns the menu's height.
int Frame(QDialog* window, const char* caption, int widthTwips, int heightTwips)
{
    qz::UseFormFont(*window);
    window->setWindowTitle(QString::fromUtf8(caption));
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                           Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    window->setFixedSize(widthTwips / 15, heightTwips / 15);
    auto* bar = new QMenuBar(window);
    bar->addMenu(QStringLiteral("ファイル(&F)"))->addAction(QStringLiteral("終了(&X)"), window, &QDialog::close);
    qz::detail::twips::KeepOpenOnEscape(window);   // the menu and the close box close it, not Esc
    const int h = bar->sizeHint().height();
    bar->setGeometry(0, 0, window->width(), h);
    return h;
}

void Place(QDialog* window, const LabelWindowContext& ctx)
{
    qz::detail::PlaceWindow(window, ctx.place);
}

// The "条件変更" panel's destination, printer and position boxes at `top` (twips) of `panel`.
OutputBoxes BuildOutputBoxes(QWidget* panel, int top, const char* positionCaption)
{
    OutputBoxes b;
    qz::detail::twips::Caption(panel, "出力先指定", Rect(120, top, 1200, 300));
    b.Op_POut[0] = Place<QRadioButton>(panel, Rect(1320, top, 1100, 300));
    b.Op_POut[0]->setText(QStringLiteral("プリンタ"));
    b.Op_POut[1] = Place<QRadioButton>(panel, Rect(2520, top, 1100, 300));
    b.Op_POut[1]->setText(QStringLiteral("画面"));
    b.Op_POut[0]->setAutoExclusive(false);
    b.Op_POut[1]->setAutoExclusive(false);
    for (int i = 0; i < 2; ++i)
        QObject::connect(b.Op_POut[i], &QRadioButton::toggled, panel, [b, i](bool on) {
            if (on) b.Op_POut[1 - i]->setChecked(false);
        });
    qz::detail::twips::Caption(panel, "プリンタ指定", Rect(120, top + 420, 1200, 300));
    b.WpXPPrint = LabelFrame(panel, "", Rect(1320, top + 390, 3300, 360));   // room for the name under its rim
    b.BtnPrint = qz::detail::twips::Button(panel, "参照", Rect(4740, top + 390, 960, 360));
    qz::detail::twips::Caption(panel, positionCaption, Rect(120, top + 840, 1800, 300));
    qz::detail::twips::Caption(panel, "X", Rect(1920, top + 840, 200, 300));
    b.TxtStartX = Place<QLineEdit>(panel, Rect(2160, top + 825, 900, 330));
    qz::detail::twips::Caption(panel, "Y", Rect(3180, top + 840, 200, 300));
    b.TxtStartY = Place<QLineEdit>(panel, Rect(3420, top + 825, 900, 330));
    b.TxtStartX->setMaxLength(50);
    b.TxtStartY->setMaxLength(50);
    return b;
}

void ShowOut(const OutputBoxes& b, const std::string& out)
{
    b.Op_POut[0]->setChecked(out == "0");
    b.Op_POut[1]->setChecked(out == "1");
}

bool ChooseWith(const LabelWindowContext& ctx, QWidget* parent, std::string& device)
{
    if (ctx.choosePrinter) return ctx.choosePrinter(device);
    return ChoosePrinter(parent, QStringLiteral("プリンタを選択して下さい。"), device);
}

// Runs `paint` on the label printer: the named one when installed (it then stays current), else
// the current one. False when the printer could not print.
bool PrintOn(const LabelWindowContext& ctx, const std::string& name, const std::function<bool(QPrinter&)>& paint)
{
    if (ctx.printer) return paint(*ctx.printer);
    QPrinter printer(QPrinter::HighResolution);
    SelectPrinter(name, *ctx.currentPrinter, printer);
    return paint(printer);
}

constexpr const char* kPrintFailed = "ラベルを印刷できませんでした。プリンタを確認して下さい。";

} // namespace

int OutputBoxes::out() const
{
    return Op_POut[0]->isChecked() ? 0 : Op_POut[1]->isChecked() ? 1 : -1;
}

// ---- FormBarcode ------------------------------------------------------------------------------

FormBarcode::FormBarcode(const qz::BarcodeSettings& held, LabelWindowContext ctx, qz::detail::Prompter* prompter,
                         QWidget* parent)
    : QDialog(parent), ctx_(std::move(ctx))
{
    if (!prompter) {
        ownPrompter_ = std::make_unique<qz::detail::DialogPrompter>(this);
        prompter = ownPrompter_.get();
    }
    prompt_ = prompter;
    qz::WaitPointer wait;
    const int top = Frame(this, "バーコード入力／印刷（出力）", 7110, 10380);
    auto* body = new QWidget(this);
    body->setGeometry(0, top, width(), height() - top);

    auto* preview = LabelFrame(body, "", Rect(120, 60, 6780, 1500));
    DispBarCode = new qz::BarcodeControl(preview);
    DispBarCode->move((preview->width() - DispBarCode->width()) / 2, 20);

    auto* frame = LabelFrame(body, "", Rect(120, 1620, 6780, 3300));
    qz::detail::twips::Caption(frame, "バーコード種別", Rect(120, 240, 1500, 300));
    ComboStyle = ChoiceList(frame, Rect(1680, 200, 2000, 330), 1, kFrameOle);
    qz::detail::twips::Caption(frame, "スタート", Rect(120, 780, 900, 300));
    ComboStart = ChoiceList(frame, Rect(120, 1080, 900, 330), 1, kFrameOle);
    qz::detail::twips::Caption(frame, "患者ID", Rect(1200, 780, 2000, 300));
    TxtID = Place<QLineEdit>(frame, Rect(1200, 1080, 3600, 330));
    TxtID->setMaxLength(50);
    qz::detail::twips::Caption(frame, "ストップ", Rect(4980, 780, 900, 300));
    ComboStop = ChoiceList(frame, Rect(4980, 1080, 900, 330), 1, kFrameOle);
    ChkDigit = Place<QCheckBox>(frame, Rect(120, 1620, 2400, 300));
    ChkDigit->setText(QStringLiteral("チェックデジット"));
    ChkShowData = Place<QCheckBox>(frame, Rect(2640, 1620, 2600, 300));
    ChkShowData->setText(QStringLiteral("データを表示しない。"));
    LblName = Place<QLabel>(frame, Rect(120, 2100, 4600, 330));
    BtnOut = qz::detail::twips::Button(frame, "作　成", Rect(4980, 2580, 1560, 480));

    // The panel's header strip takes its first 345 twips.
    auto* cond = qz::detail::twips::Panel(body, "条件変更", Rect(120, 5040, 6780, 4300));
    boxes = BuildOutputBoxes(cond, 480, "バーコード印字位置");
    qz::detail::twips::Caption(cond, "線 の 太 さ", Rect(120, 1740, 1500, 300));
    ComboLineWeight = ChoiceList(cond, Rect(1680, 1700, 1500, 330), 1, kPanelOle);
    qz::detail::twips::Caption(cond, "解 像 度 (dpi)", Rect(120, 2220, 1500, 300));
    ComboDpi = ChoiceList(cond, Rect(1680, 2180, 1500, 330), 1, kPanelOle);
    qz::detail::twips::Caption(cond, "配     置", Rect(120, 2700, 1500, 300));
    // The one list that also takes typed text.
    ComboAlign = ChoiceList(cond, Rect(1680, 2660, 2400, 330), 0, kPanelOle);
    ChkName = Place<QCheckBox>(cond, Rect(120, 3180, 2400, 300));
    ChkName->setText(QStringLiteral("氏名を印字する"));

    // The held settings, as the lists offer them.
    for (const char* s : kBarStyleNames) ComboStyle->AddItem(QString::fromUtf8(s));
    for (SComboBox* box : {ComboStart, ComboStop})
        for (const char* s : kBarStartStop) box->AddItem(QString::fromUtf8(s));
    for (const char* s : kBarLineWeights) ComboLineWeight->AddItem(QString::fromUtf8(s));
    for (const char* s : kBarDpiNames) ComboDpi->AddItem(QString::fromUtf8(s));
    for (const char* s : kBarAlignNames) ComboAlign->AddItem(QString::fromUtf8(s));
    const BarcodeChoices c = BarcodeChoicesFrom(held);
    ComboStyle->setListIndex(c.style + 1);   // a style outside the list chooses nothing
    ComboStart->setListIndex(std::max(1, ComboStart->FindItemText(Q(c.start), 2)));
    ComboStop->setListIndex(std::max(1, ComboStop->FindItemText(Q(c.stop), 2)));
    ChkDigit->setChecked(c.checkDigit);
    ChkShowData->setChecked(c.hideData);
    ChkName->setChecked(c.withName);
    ShowOut(boxes, c.out < 0 ? std::string() : std::to_string(c.out));
    boxes.WpXPPrint->SetCaption(Q(c.printer));
    boxes.TxtStartX->setText(Q(c.startX));
    boxes.TxtStartY->setText(Q(c.startY));
    ComboLineWeight->setListIndex(c.lineWeight + 1);
    ComboAlign->setListIndex(c.align + 1);
    ComboDpi->setListIndex(c.dpi + 1);
    DispBarCode->hide();   // nothing to show before the first 作成

    TxtID->installEventFilter(this);
    connect(BtnOut, &QmButtonXPSilver::Click, this, [this] { make(); });
    connect(boxes.BtnPrint, &QmButtonXPSilver::Click, this, &FormBarcode::choosePrinter);
    Place(this, ctx_);
    TxtID->setFocus();
}

FormBarcode::~FormBarcode() = default;

BarcodeChoices FormBarcode::choices() const
{
    BarcodeChoices c;
    c.style = Chosen(ComboStyle);
    c.start = S(ComboStart->Text());
    c.stop = S(ComboStop->Text());
    c.checkDigit = ChkDigit->isChecked();
    c.hideData = ChkShowData->isChecked();
    c.withName = ChkName->isChecked();
    c.out = boxes.out();
    c.printer = S(boxes.WpXPPrint->Caption());
    c.startX = S(boxes.TxtStartX->text());
    c.startY = S(boxes.TxtStartY->text());
    c.lineWeight = Chosen(ComboLineWeight);
    // The alignment list also takes typed text; a text that is none of its items centres the
    // label rather than handing the label an alignment it does not have.
    c.align = std::max(0, Chosen(ComboAlign));
    c.dpi = Chosen(ComboDpi);
    c.id = S(TxtID->text());
    c.name = S(LblName->text());
    return c;
}

void FormBarcode::lookUpName()
{
    const std::string id = qz::Trim(S(TxtID->text()));
    LblName->clear();
    if (id.empty()) return;
    qz::db::Patient p;
    if (ctx_.patient && ctx_.patient(id, p)) LblName->setText(Q(p.name));
    BtnOut->setFocus();
}

void FormBarcode::tell(const std::string& text)
{
    prompt_->Message(text, ctx_.msgTitle, qz::detail::MsgIcon::Critical);
}

bool FormBarcode::make()
{
    DispBarCode->hide();
    BarcodeChoices c = choices();
    const std::string problem = BarcodeInputCheck(c);
    // The character lists go back to their empty item once the ID has passed, for every type but NW-7.
    if (c.style != 4 && !qz::Trim(c.id).empty()) {
        ComboStart->setListIndex(1);
        ComboStop->setListIndex(1);
    }
    if (!problem.empty()) {
        tell(problem);
        return false;
    }
    qz::BarcodeLabel label = BarcodeFormLabel(c);
    if (!label.message.empty()) {
        tell(label.message);
        return false;
    }
    lastLabel = label;
    qz::BarcodeLabel preview = label;
    preview.left = preview.top = 0;
    DispBarCode->setLabel(preview);
    DispBarCode->show();
    if (!label.print) return true;
    if (!print(label)) tell(kPrintFailed);
    return true;
}

bool FormBarcode::print(const qz::BarcodeLabel& label)
{
    // The page is the label view of the choice (with the name line for 氏名を印字する), painted in twips.
    return PrintOn(ctx_, label.printer, [&](QPrinter& printer) { return qz::PrintBarcodeLabel(printer, label); });
}

void FormBarcode::choosePrinter()
{
    std::string device;
    if (ChooseWith(ctx_, this, device)) boxes.WpXPPrint->SetCaption(Q(device));
}

bool FormBarcode::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtID) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                lookUpName();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            auto* fe = static_cast<QFocusEvent*>(event);
            if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason)
                lookUpName();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- FormLabel --------------------------------------------------------------------------------

FormLabel::FormLabel(const std::string& labelOut, const std::string& labelPrinter, const std::string& startX,
                     const std::string& startY, LabelWindowContext ctx, qz::detail::Prompter* prompter, QWidget* parent)
    : QDialog(parent), ctx_(std::move(ctx))
{
    if (!prompter) {
        ownPrompter_ = std::make_unique<qz::detail::DialogPrompter>(this);
        prompter = ownPrompter_.get();
    }
    prompt_ = prompter;
    qz::WaitPointer wait;
    const int top = Frame(this, "ラベル出力／印刷", 6975, 8235);
    auto* frame = LabelFrame(this, "ラベル出力／印刷", QRect(120 / 15, top + 60 / 15, 6735 / 15, (8235 - 120) / 15 - top));

    QFont big = font();
    big.setPointSizeF(12);
    int y = 360;
    for (QLabel** l : {&LblID, &LblKana, &LblName, &LblSex, &LblBirth}) {
        *l = Place<QLabel>(frame, Rect(240, y, 6240, 360));
        (*l)->setFont(big);
        (*l)->hide();
        y += 420;
    }
    TxtCmt = Place<QLineEdit>(frame, Rect(240, y, 6240, 360));
    TxtCmt->setMaxLength(50);
    TxtCmt->hide();
    qz::detail::twips::Caption(frame, "患者ID", Rect(240, 3120, 900, 300));
    TxtID = Place<QLineEdit>(frame, Rect(1200, 3080, 3000, 360));
    TxtID->setMaxLength(50);
    BtnOut = qz::detail::twips::Button(frame, "出 力", Rect(4440, 3020, 1560, 480));
    auto* cond = qz::detail::twips::Panel(frame, "条件変更", Rect(120, 3720, 6480, 1800));
    boxes = BuildOutputBoxes(cond, 480, "ラベル印字位置");

    ShowOut(boxes, labelOut);
    boxes.WpXPPrint->SetCaption(Q(labelPrinter));
    boxes.TxtStartX->setText(Q(startX));
    boxes.TxtStartY->setText(Q(startY));
    TxtID->installEventFilter(this);
    connect(BtnOut, &QmButtonXPSilver::Click, this, [this] { output(); });
    connect(boxes.BtnPrint, &QmButtonXPSilver::Click, this, &FormLabel::choosePrinter);
    Place(this, ctx_);
    TxtID->setFocus();
    wait.restore();
}

FormLabel::~FormLabel() = default;

bool FormLabel::output()
{
    const std::string typed = S(TxtID->text());
    std::string problem = qz::Trim(typed).empty() ? "患者IDを入力して下さい。" : "";
    if (problem.empty())
        problem = LabelOutputCheck(boxes.out(), S(boxes.WpXPPrint->Caption()), S(boxes.TxtStartX->text()),
                                   S(boxes.TxtStartY->text()));
    if (!problem.empty()) {
        prompt_->Message(problem, ctx_.msgTitle, qz::detail::MsgIcon::Critical);
        return false;
    }
    for (QLabel* l : {LblID, LblKana, LblName, LblSex, LblBirth}) l->clear();
    qz::db::Patient p;
    const bool found = ctx_.patient && ctx_.patient(qz::Trim(typed), p);
    const PatientLabelData data = PatientLabelFor(typed, found ? &p : nullptr, S(TxtCmt->text()));
    if (found) {
        LblID->setText(Q(data.id));
        LblKana->setText(Q(data.kana));
        LblName->setText(Q(data.name));
        LblSex->setText(Q(data.sex));
        LblBirth->setText(Q(data.birth));
        for (QWidget* w : std::initializer_list<QWidget*>{LblID, LblKana, LblName, LblSex, LblBirth, TxtCmt}) w->show();
    }
    if (boxes.out() != 0) return false;
    const bool printed = PrintOn(ctx_, S(boxes.WpXPPrint->Caption()), [&](QPrinter& printer) {
        QPainter painter;
        if (!painter.begin(&printer)) return false;
        const double scale = printer.resolution() / 1440.0;
        painter.scale(scale, scale);
        PaintPatientLabel(painter, data);
        return painter.end();
    });
    if (!printed) {
        prompt_->Message(kPrintFailed, ctx_.msgTitle, qz::detail::MsgIcon::Critical);
        return false;
    }
    lastPrinted = data;
    TxtCmt->clear();
    return true;
}

void FormLabel::choosePrinter()
{
    std::string device;
    if (ChooseWith(ctx_, this, device)) boxes.WpXPPrint->SetCaption(Q(device));
}

bool FormLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtID) {
        const bool typed = !qz::Trim(S(TxtID->text())).empty();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
                if (typed) BtnOut->setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && typed) {
            auto* fe = static_cast<QFocusEvent*>(event);
            if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason)
                BtnOut->setFocus();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the patient label's page -----------------------------------------------------------------

QFont PatientLabelFont(double pointSize)
{
    QFont font = qz::NameLineFont();
    // The painter works in twips: 20 twips to the point.
    font.setPixelSize(static_cast<int>(pointSize * 20 + 0.5));
    return font;
}

void PaintPatientLabel(QPainter& painter, const PatientLabelData& data)
{
    painter.fillRect(QRectF(0, 0, kPatientLabelWidth, kPatientLabelHeight), Qt::white);
    painter.setPen(Qt::black);
    for (const LabelField& f : PatientLabelFields(data)) {
        painter.setFont(PatientLabelFont(f.pointSize));
        const int flags = Qt::AlignLeft | Qt::AlignTop | (f.box ? Qt::TextWordWrap : 0);
        painter.drawText(QRectF(f.left, f.top, f.width, f.height), flags, Q(f.text));
    }
}

QImage RenderPatientLabel(const PatientLabelData& data, int dpi)
{
    const double scale = dpi / 1440.0;
    QImage image(static_cast<int>(kPatientLabelWidth * scale + 0.5), static_cast<int>(kPatientLabelHeight * scale + 0.5),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    PaintPatientLabel(painter, data);
    painter.end();
    return image;
}

} // namespace qz::entry
