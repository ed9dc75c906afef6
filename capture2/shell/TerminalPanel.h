#pragma once
// The serial terminal panel in the lower part of Ostrel2's window: the port-settings lists, a send
// side (text, mode, delimiter, format, clear, send), a receive side (text, mode, format, clear,
// automatic or manual refresh), the RTS/DTR lines with the CTS/DSR states, a connect box and the
// continuous-send values. It touches the port only through the controller, which lets its connect,
// purge and send act only while no protocol loop holds the port.
#include "capture2/port/PortSettings.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSocketNotifier;
class QWidget;

namespace qz::capture2 {

class Ostrel2Controller;

class TerminalPanel : public QObject {
    Q_OBJECT
public:
    // The panel's controls go onto `window` at their places.
    TerminalPanel(Ostrel2Controller& controller, QWidget* window);

    // The send bytes, the receive bytes and the bytes the send button prepared last.
    const std::string& SendBytes() const { return dataW_; }
    const std::string& ReceiveBytes() const { return dataR_; }
    const std::string& WriteQueue() const { return writeQueue_; }
    // What 連続送信 took when it was switched on.
    struct LoopValues {
        std::uint8_t min = 0, max = 0, value = 0;
        std::int32_t count = 0;
        float start = 0;  // seconds since midnight when 連続送信 was switched on
    };
    const LoopValues& Loop() const { return loop_; }

    QComboBox* PortList() const { return port_; }
    QComboBox* BaudList() const { return baud_; }
    QComboBox* SendMode() const { return modeW_; }
    QComboBox* ReceiveMode() const { return modeR_; }
    QComboBox* Delimiter() const { return delimiter_; }
    QComboBox* LoopMin() const { return vur_; }
    QComboBox* LoopMax() const { return max_; }
    QPlainTextEdit* SendText() const { return textW_; }
    QPlainTextEdit* ReceiveText() const { return textR_; }
    QPushButton* FormatW() const { return formatW_; }
    QPushButton* ClearW() const { return clearW_; }
    QPushButton* FormatR() const { return formatR_; }
    QPushButton* ClearR() const { return clearR_; }
    QPushButton* WriteButton() const { return write_; }
    QPushButton* UpdateR() const { return updateR_; }
    QCheckBox* AutoUpdate() const { return autoUpdate_; }
    QCheckBox* Connect() const { return connect_; }
    QCheckBox* Rts() const { return rts_; }
    QCheckBox* Dtr() const { return dtr_; }
    QCheckBox* LoopWrite() const { return loopWrite_; }
    QLabel* BytesW() const { return bytesW_; }
    QLabel* BytesR() const { return bytesR_; }
    QLabel* CtsLabel() const { return cts_; }
    QLabel* DsrLabel() const { return dsr_; }

    // The send text as typed becomes the send bytes (what leaving the text box does).
    void TakeSendText();
    // "CTS- ON"/"CTS-OFF", "DSR- ON"/"DSR-OFF" from the port.
    void ModemStatusShow();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Build(QWidget* w);
    void Wire();
    void ShowChoice();
    void TakeChoice();
    void PortState(bool connected);
    void DataSizeShow();
    void Received();
    void LoopWriteClicked(bool checked);

    Ostrel2Controller& controller_;
    std::string dataW_, dataR_, writeQueue_;
    QString receiveText_, textWOnFocus_, textROnFocus_;
    LoopValues loop_;
    bool showingChoice_ = false;

    QComboBox *port_, *baud_, *dataBits_, *parity_, *stopBits_, *handshake_, *timeOut_, *thread_;
    QComboBox *modeW_, *modeR_, *delimiter_, *vur_, *max_, *condition_;
    QPushButton *formatW_, *clearW_, *write_, *formatR_, *clearR_, *updateR_;
    QPlainTextEdit *textW_, *textR_;
    QCheckBox *autoUpdate_, *rts_, *dtr_, *connect_, *loopWrite_;
    QLabel *bytesW_, *bytesR_, *cts_, *dsr_;
    QSocketNotifier* incoming_ = nullptr;
};

} // namespace qz::capture2
