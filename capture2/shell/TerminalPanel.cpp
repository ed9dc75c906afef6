#include "capture2/shell/TerminalPanel.h"

#include "capture/shell/LogPane.h"
#include "capture2/loops/ByteConversions.h"
#include "capture2/shell/Ostrel2Controller.h"
#include "base/ui/WaitPointer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextCursor>
#include <QTime>

#include <algorithm>
#include <cstdio>

namespace qz::capture2 {

using shell::Twips;
using qz::WaitPointer;

namespace {

template <std::size_t N>
QComboBox* List(QWidget* w, const std::array<std::string_view, N>& entries, QRect r)
{
    auto* c = new QComboBox(w);
    for (std::string_view e : entries) c->addItem(QString::fromUtf8(e.data(), static_cast<int>(e.size())));
    c->setGeometry(r);
    return c;
}

// The data boxes hold at most 65,535 characters: what goes beyond is cut off.
constexpr int kDataTextMax = 65535;

QPlainTextEdit* DataText(QWidget* w, QRect r)
{
    auto* t = new QPlainTextEdit(w);
    QObject::connect(t, &QPlainTextEdit::textChanged, t, [t] {
        const QString text = t->toPlainText();
        if (text.size() <= kDataTextMax) return;
        QTextCursor c = t->textCursor();
        const int at = std::min(c.position(), kDataTextMax);
        t->setPlainText(text.left(kDataTextMax));
        c = t->textCursor();
        c.setPosition(at);
        t->setTextCursor(c);
    });
    t->setGeometry(r);
    t->setFont(QFont(QStringLiteral("Courier New"), 9));
    t->setLineWrapMode(QPlainTextEdit::NoWrap);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return t;
}

// A check box in button style: drawn as a push button that stays down while checked, and
// toggled by a click anywhere on it.
class ButtonCheck : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton o;
        o.initFrom(this);
        o.text = text();
        o.state |= (isChecked() || isDown()) ? (QStyle::State_Sunken | QStyle::State_On) : QStyle::State(QStyle::State_Raised);
        p.drawControl(QStyle::CE_PushButton, o);
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

QCheckBox* ButtonBox(QWidget* w, const QString& text, QRect r)
{
    auto* b = new ButtonCheck(text, w);
    b->setGeometry(r);
    return b;
}

QLabel* Count(QWidget* w, QRect r)
{
    auto* l = new QLabel(QStringLiteral("0"), w);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::Box);
    return l;
}

ByteMode Mode(const QComboBox* c) { return static_cast<ByteMode>(std::max(0, c->currentIndex())); }

std::string Utf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

} // namespace

TerminalPanel::TerminalPanel(Ostrel2Controller& controller, QWidget* window)
    : QObject(window), controller_(controller)
{
    Build(window);
    Wire();
    ShowChoice();
    PortState(controller_.PortConnected());
}

void TerminalPanel::Build(QWidget* w)
{
    auto label = [w](const char* text, QRect r) {
        auto* l = new QLabel(QString::fromUtf8(text), w);
        l->setGeometry(r);
        return l;
    };
    // The port-settings lists, down the left side under their caption.
    label("通信条件", Twips(240, 3720, 1035, 240));
    QStringList ports;
    for (int n = 1; n <= kPortCount; ++n) ports << QString::number(n);
    port_ = new QComboBox(w);
    port_->addItems(ports);
    port_->setGeometry(Twips(240, 3960, 1035, 300));
    baud_ = List(w, kBaudRates, Twips(240, 4290, 1035, 300));
    dataBits_ = List(w, kDataBits, Twips(240, 4620, 1035, 300));
    parity_ = List(w, kParityNames, Twips(240, 4950, 1035, 300));
    stopBits_ = List(w, kStopBitNames, Twips(240, 5280, 1035, 300));
    handshake_ = List(w, kHandshakeNames, Twips(240, 5610, 1035, 300));
    timeOut_ = List(w, kTimeOuts, Twips(240, 5940, 1035, 300));
    thread_ = new QComboBox(w);
    thread_->addItem(QStringLiteral("OFF"));
    thread_->setGeometry(Twips(1320, 5940, 900, 300));
    thread_->setEnabled(false);

    label("モード", Twips(2400, 3990, 600, 240));
    modeW_ = List(w, kModeNames, Twips(3000, 3960, 2250, 300));
    formatW_ = new QPushButton(QStringLiteral("整形"), w);
    formatW_->setGeometry(Twips(5280, 3960, 900, 345));
    clearW_ = new QPushButton(QStringLiteral("クリア"), w);
    clearW_->setGeometry(Twips(6240, 3960, 900, 345));
    label("デリミタ", Twips(2400, 4350, 900, 240));
    delimiter_ = List(w, kDelimiterNames, Twips(3330, 4320, 1125, 300));
    label("データサイズ", Twips(4560, 4350, 1200, 240));
    bytesW_ = Count(w, Twips(5760, 4320, 1200, 270));
    textW_ = DataText(w, Twips(2400, 4680, 5475, 735));
    write_ = new QPushButton(QStringLiteral("送  信"), w);
    write_->setGeometry(Twips(2400, 5400, 5355, 345));

    label("モード", Twips(2400, 5910, 585, 240));
    modeR_ = List(w, kModeNames, Twips(2985, 5880, 2250, 300));
    formatR_ = new QPushButton(QStringLiteral("整形"), w);
    formatR_->setGeometry(Twips(5970, 5835, 900, 345));
    clearR_ = new QPushButton(QStringLiteral("クリア"), w);
    clearR_->setGeometry(Twips(6975, 5835, 900, 345));
    textR_ = DataText(w, Twips(2400, 6270, 5475, 735));
    autoUpdate_ = ButtonBox(w, QStringLiteral("自動更新"), Twips(2400, 7110, 1500, 345));
    updateR_ = new QPushButton(QStringLiteral("更新"), w);
    updateR_->setGeometry(Twips(3990, 7110, 900, 345));
    label("データサイズ", Twips(5400, 7155, 1200, 240));
    bytesR_ = Count(w, Twips(6675, 7140, 1200, 270));

    // Beside the line-state labels on two lines: on one line above them it ran into the
    // time-out list and did not fit its width.
    label("制御 ・ モニター", Twips(240, 6360, 1035, 540))->setWordWrap(true);
    cts_ = new QLabel(QStringLiteral("----"), w);
    cts_->setGeometry(Twips(1320, 6360, 900, 180));
    cts_->setAlignment(Qt::AlignCenter);
    dsr_ = new QLabel(QStringLiteral("----"), w);
    dsr_->setGeometry(Twips(1320, 6720, 900, 180));
    dsr_->setAlignment(Qt::AlignCenter);
    rts_ = ButtonBox(w, QStringLiteral("RTS"), Twips(240, 6960, 990, 345));
    dtr_ = ButtonBox(w, QStringLiteral("DTR"), Twips(240, 7320, 990, 345));
    connect_ = ButtonBox(w, QStringLiteral("接  続"), Twips(2400, 7800, 2130, 345));

    label("送信データ自動生成", Twips(240, 7500, 2100, 240));
    label("最小値", Twips(240, 7800, 800, 240));
    label("最大値", Twips(240, 8175, 800, 240));
    label("送信条件", Twips(240, 8550, 800, 240));
    QStringList entries;
    for (int v = 0; v < 256; ++v) {
        char text[16];
        std::snprintf(text, sizeof text, "&H%02X (%03d)", v, v);
        entries << QString::fromLatin1(text);
    }
    vur_ = new QComboBox(w);
    vur_->addItems(entries);
    vur_->setGeometry(Twips(1095, 7770, 1275, 300));
    max_ = new QComboBox(w);
    max_->addItems(entries);
    max_->setCurrentIndex(255);
    max_->setGeometry(Twips(1095, 8145, 1275, 300));
    condition_ = List(w, kConditionNames, Twips(1095, 8520, 1275, 300));
    loopWrite_ = ButtonBox(w, QStringLiteral("連続送信"), Twips(2400, 8640, 2130, 345));
    // Port 1 is selected at first: the line controls wait for another port.
    connect_->setEnabled(false);
    rts_->setEnabled(false);
    dtr_->setEnabled(false);
}

void TerminalPanel::Wire()
{
    // The format and clear buttons and the mode lists show the hourglass while they work.
    connect(formatW_, &QPushButton::clicked, this, [this] {
        WaitPointer wait;
        dataW_ = ConvertToBinary(Utf8(textW_->toPlainText()), Mode(modeW_));
        textW_->setPlainText(FromUtf8(ConvertToText(dataW_, Mode(modeW_))));
        DataSizeShow();
    });
    connect(formatR_, &QPushButton::clicked, this, [this] {
        WaitPointer wait;
        dataR_ = ConvertToBinary(Utf8(textR_->toPlainText()), Mode(modeR_));
        textR_->setPlainText(FromUtf8(ConvertToText(dataR_, Mode(modeR_))));
        receiveText_ = textR_->toPlainText();
        DataSizeShow();
    });
    connect(clearW_, &QPushButton::clicked, this, [this] {
        WaitPointer wait;
        dataW_.clear();
        textW_->clear();
        controller_.PanelClearWrite();
        DataSizeShow();
    });
    connect(clearR_, &QPushButton::clicked, this, [this] {
        WaitPointer wait;
        dataR_.clear();
        textR_->clear();
        receiveText_.clear();
        // Discards what waits at the port, but never under a running loop.
        controller_.PanelClearRead();
        DataSizeShow();
    });
    connect(write_, &QPushButton::clicked, this, [this] {
        TakeSendText();
        if (dataW_.empty()) return;
        writeQueue_ = dataW_ + std::string(DelimiterBytes(delimiter_->currentIndex()));
        controller_.PanelSend(writeQueue_);
    });
    connect(updateR_, &QPushButton::clicked, this, [this] { textR_->setPlainText(receiveText_); });
    connect(autoUpdate_, &QCheckBox::toggled, this, [this](bool on) {
        textR_->setPlainText(receiveText_);
        updateR_->setEnabled(!on);
    });
    // Also when the port's close unchecks it: the lists come back.
    connect(loopWrite_, &QCheckBox::toggled, this, &TerminalPanel::LoopWriteClicked);
    connect(connect_, &QCheckBox::clicked, this, [this] {
        connect_->hide();
        TakeChoice();
        controller_.PanelConnect();
    });
    connect(rts_, &QCheckBox::clicked, this, [this](bool on) {
        controller_.SetRts(on);
        ModemStatusShow();
    });
    connect(dtr_, &QCheckBox::clicked, this, [this](bool on) {
        controller_.SetDtr(on);
        ModemStatusShow();
    });
    connect(port_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const bool other = index > 0;
        connect_->setEnabled(other);
        rts_->setEnabled(other);
        dtr_->setEnabled(other);
    });
    for (QComboBox* c : {port_, baud_, dataBits_, parity_, stopBits_, handshake_, timeOut_, delimiter_})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { TakeChoice(); });
    connect(modeW_, &QComboBox::currentIndexChanged, this, [this] {
        WaitPointer wait;
        textW_->setPlainText(FromUtf8(ConvertToText(dataW_, Mode(modeW_))));
    });
    connect(modeR_, &QComboBox::currentIndexChanged, this, [this] {
        WaitPointer wait;
        textR_->setPlainText(FromUtf8(ConvertToText(dataR_, Mode(modeR_))));
        receiveText_ = textR_->toPlainText();
    });
    textW_->installEventFilter(this);
    textR_->installEventFilter(this);
    connect(&controller_, &Ostrel2Controller::choiceChanged, this, &TerminalPanel::ShowChoice);
    connect(&controller_, &Ostrel2Controller::portChanged, this, &TerminalPanel::PortState);
}

void TerminalPanel::ShowChoice()
{
    const PortChoice& c = controller_.Choice();
    showingChoice_ = true;
    bool number = false;
    const int n = QString::fromStdString(c.port).toInt(&number);
    if (number && n >= 1 && n <= kPortCount) {
        port_->setCurrentIndex(n - 1);
    } else {
        // A device path the settings name: shown as an entry of its own at the end.
        const QString path = QString::fromStdString(c.port);
        int at = port_->findText(path);
        if (at < 0) {
            port_->addItem(path);
            at = port_->count() - 1;
        }
        port_->setCurrentIndex(at);
    }
    baud_->setCurrentIndex(c.baud);
    dataBits_->setCurrentIndex(c.dataBits);
    parity_->setCurrentIndex(c.parity);
    stopBits_->setCurrentIndex(c.stopBits);
    handshake_->setCurrentIndex(c.handshake);
    timeOut_->setCurrentIndex(c.timeOut);
    delimiter_->setCurrentIndex(c.delimiter);
    showingChoice_ = false;
}

void TerminalPanel::TakeChoice()
{
    if (showingChoice_) return;
    PortChoice c;
    c.port = Utf8(port_->currentText());
    c.baud = baud_->currentIndex();
    c.dataBits = dataBits_->currentIndex();
    c.parity = parity_->currentIndex();
    c.stopBits = stopBits_->currentIndex();
    c.handshake = handshake_->currentIndex();
    c.timeOut = timeOut_->currentIndex();
    c.delimiter = delimiter_->currentIndex();
    controller_.SetChoice(c);
}

void TerminalPanel::PortState(bool connected)
{
    for (QWidget* c : std::initializer_list<QWidget*>{port_, baud_, dataBits_, parity_, stopBits_, handshake_, timeOut_,
                                                      modeR_, formatR_})
        c->setEnabled(!connected);
    write_->setEnabled(connected);
    loopWrite_->setEnabled(connected);
    if (connected) {
        autoUpdate_->setChecked(true);
    } else {
        loopWrite_->setChecked(false);
        autoUpdate_->setChecked(false);
    }
    // Bytes that come while the panel, not a loop, holds the port show on the receive side.
    delete incoming_;
    incoming_ = nullptr;
    if (const int fd = controller_.PanelFd(); connected && fd >= 0) {
        incoming_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(incoming_, &QSocketNotifier::activated, this, &TerminalPanel::Received);
    }
    ModemStatusShow();
}

void TerminalPanel::Received()
{
    const std::string bytes = controller_.PanelRead();
    if (bytes.empty()) {
        // Readable without bytes: the device went away. Nothing more will come.
        if (incoming_) incoming_->setEnabled(false);
        return;
    }
    dataR_ += bytes;
    receiveText_ = FromUtf8(ConvertToText(dataR_, Mode(modeR_)));
    if (autoUpdate_->isChecked()) textR_->setPlainText(receiveText_);
    DataSizeShow();
}

void TerminalPanel::TakeSendText()
{
    if (textW_->toPlainText() == textWOnFocus_) return;
    textWOnFocus_ = textW_->toPlainText();
    dataW_ = ConvertToBinary(Utf8(textWOnFocus_), Mode(modeW_));
    DataSizeShow();
}

void TerminalPanel::LoopWriteClicked(bool checked)
{
    const auto min = static_cast<std::uint8_t>(vur_->currentIndex());
    const auto max = static_cast<std::uint8_t>(max_->currentIndex());
    if (checked) {
        if (max < min) {
            QMessageBox box(QMessageBox::Information, QStringLiteral("QZ_Varnet"),
                            QStringLiteral("最小値と最大値の関係が正しくありません。    "), QMessageBox::Ok,
                            loopWrite_->window());
            box.exec();
            loopWrite_->setChecked(false);
            return;
        }
        for (QComboBox* c : {vur_, max_, condition_}) c->setEnabled(false);
        loop_ = {min, max, min, 0, static_cast<float>(QTime(0, 0).msecsTo(QTime::currentTime())) / 1000.0f};
    } else {
        for (QComboBox* c : {vur_, max_, condition_}) c->setEnabled(true);
    }
}

void TerminalPanel::ModemStatusShow()
{
    cts_->setText(controller_.Cts() ? QStringLiteral("CTS- ON") : QStringLiteral("CTS-OFF"));
    dsr_->setText(controller_.Dsr() ? QStringLiteral("DSR- ON") : QStringLiteral("DSR-OFF"));
}

void TerminalPanel::DataSizeShow()
{
    bytesW_->setText(FromUtf8(GroupedCount(static_cast<std::int64_t>(dataW_.size()))));
    bytesR_->setText(FromUtf8(GroupedCount(static_cast<std::int64_t>(dataR_.size()))));
}

bool TerminalPanel::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == textW_) {
        if (e->type() == QEvent::FocusIn) textWOnFocus_ = textW_->toPlainText();
        if (e->type() == QEvent::FocusOut) TakeSendText();
    } else if (watched == textR_) {
        const bool live = autoUpdate_->isChecked() && controller_.PortConnected();
        if (e->type() == QEvent::FocusIn) {
            if (live) {
                autoUpdate_->setFocus();
                return false;
            }
            textROnFocus_ = textR_->toPlainText();
        }
        if (e->type() == QEvent::FocusOut && !live && textR_->toPlainText() != textROnFocus_) {
            dataR_ = ConvertToBinary(Utf8(textR_->toPlainText()), Mode(modeR_));
            DataSizeShow();
        }
    }
    return QObject::eventFilter(watched, e);
}

} // namespace qz::capture2
